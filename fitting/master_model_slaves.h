#pragma once
// The slave parameter list of a master-model material
// (optical_constants/master_model.h): the fit subsystem's slave
// list, bound to the model's term list. register_master_model_slaves()
// installs it as the list of every master model created afterwards; the
// engine calls it at start-up, before materials are created or loaded.

#include <array>

#include "fitting/fitting_services.h"
#include "fitting/slave_list.h"
#include "optical_constants/master_model.h"

class master_model_slave_list : public nv_slave_parameter_list,
                                public master_slave_list,
                                public slave_parameter_host {
 public:
  explicit master_model_slave_list(nv_master_model& model);

  nv_master_model& model() { return model_; }

  // ----- master_slave_list -----
  vexor_object& list_object() override { return *this; }
  void compute_slaves(const std::array<float, master_count>& masters, bool parse_anew) override;
  bool parameter_is_slave(int term_position, int parameter_number) const override {
    return nv_slave_parameter_list::parameter_is_slave(term_position, parameter_number);
  }
  int slave_count() const override { return item_count(); }

  // ----- slave_parameter_host: the model's term list -----
  int slave_host_term_count() const override;
  fit_object* slave_host_term(int position) override;
  int slave_host_term_position(const fit_object* term) const override;
  std::string slave_host_term_name(int position) const override;

 private:
  nv_master_model& model_;
};

void register_master_model_slaves();
