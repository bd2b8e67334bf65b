/*
 * Lets the general slave parameter list work on one master model by answering its questions about
 * host terms from the model's susceptibility list.
 */
#include "fitting/master_model_slaves.h"

master_model_slave_list::master_model_slave_list(nv_master_model& model)
    : nv_slave_parameter_list("Slave parameters"), model_(model) {
  // The list is its own host: the base class reaches the model's terms through the slave_host_
  // methods below.
  the_df_model = this;
  owner = &model;
}

// The flags must be set before the base class computes, since they mark each slave's formula as
// changed. Without parse_anew they stay as they are.
void master_model_slave_list::compute_slaves(const std::array<float, master_count>& masters, bool parse_anew) {
  if (parse_anew)
    for (int i = 1; i <= item_count(); ++i) slave(i)->function_changed = true;
  nv_slave_parameter_list::compute_slaves(masters);
}

int master_model_slave_list::slave_host_term_count() const { return model_.suscept_list->term_count(); }

fit_object* master_model_slave_list::slave_host_term(int position) { return model_.suscept_list->term(position); }

int master_model_slave_list::slave_host_term_position(const fit_object* term) const {
  return model_.suscept_list->index_of_object(dynamic_cast<const susceptibility*>(term));
}

std::string master_model_slave_list::slave_host_term_name(int position) const {
  const susceptibility* t = model_.suscept_list->term(position);
  return t ? t->name : std::string();
}

void register_master_model_slaves() {
  set_master_slave_list_maker(
      [](nv_master_model& model) -> std::unique_ptr<master_slave_list> {
        return std::make_unique<master_model_slave_list>(model);
      });
}
