#pragma once
// The master model ("Master model"): a dielectric function model with six
// model-wide numbers C1..C6 (the masters) and a list of slave parameters.
// Each slave drives one parameter of one term of the model's list; before
// every computation it gets a value from the masters (a formula in C1..C6, or
// without a formula a lookup table over C1), which is written into the term.
//
// Fit parameters are numbered in the model's own way:
//   1..6   the masters C1..C6 (value d_n, decimals dig_n, name names[n]);
//   7..    the free (not slave-driven) parameters of the terms in list
//          order, term after term and within a term by parameter number.
//
// The slave parameter list belongs to the fit subsystem (fitting/), which
// depends on this one. The model therefore sees it only through
// master_slave_list, and the fit subsystem installs the maker of its list
// (set_master_slave_list_maker) at start-up. Without a maker the model keeps
// an empty list of the same stored form that refuses to read slaves.
//
// Stored after the model part (material part and term list): d1..d6
// Singles | dig1..dig6 bytes | names 6 x 31-byte short strings | the slave
// list as a list stores itself | end byte 0 (ignored when read). Loading is
// all or nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "optical_constants/dielectric_model.h"

inline constexpr const char* type_name_master_model = "Master model";
inline constexpr std::size_t master_count = 6;
inline constexpr std::size_t master_name_capacity = 30;
inline constexpr colour_value master_parameter_colour = 0x00C0C0C0;  // silver

class nv_master_model;

// What the master model needs of its slave parameter list.
class master_slave_list {
 public:
  virtual ~master_slave_list() = default;
  // The list as a model object: name, owner, stream, window and tree node.
  virtual vexor_object& list_object() = 0;
  // Every slave in list order: its value from the masters (formula parsed
  // again when it changed, or always when parse_anew), written into its term.
  virtual void compute_slaves(const std::array<float, master_count>& masters, bool parse_anew) = 0;
  // Whether a slave drives parameter `parameter_number` of the term at
  // `term_position` (from 0).
  virtual bool parameter_is_slave(int term_position, int parameter_number) const = 0;
  virtual int slave_count() const = 0;
};

using master_slave_list_maker = std::function<std::unique_ptr<master_slave_list>(nv_master_model&)>;
// Installs the maker of the slave lists of new master models; returns the
// previous one. An empty maker restores the built-in empty list.
master_slave_list_maker set_master_slave_list_maker(master_slave_list_maker maker);

class nv_master_model : public nv_df_model {
 public:
  explicit nv_master_model(std::string name = {});
  ~nv_master_model() override;

  std::array<float, master_count> d{};                          // C1..C6
  std::array<std::uint8_t, master_count> dig{4, 4, 4, 4, 4, 4};  // decimals shown
  std::array<std::string, master_count> names;                  // at most 30 characters

  master_slave_list& slave_parameters() { return *slave_parameters_; }

  // ----- running numbers -----
  int no_of_fit_parameters() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  // Masters and numbers outside the terms set the model's data-changed
  // mark; a term parameter does not (the fit parameter marks the list).
  void set_fit_parameter(int n, float value) override;
  // Sum over the terms of their free parameters.
  virtual int no_of_model_parameters();
  virtual bool parameter_is_slave(int i, int j);
  // Term i's parameters minus the slave-driven ones; name and value of its
  // k-th free parameter (empty and 0 when there is none).
  int number_of_fit_parameters_of_susceptibility(int i) override;
  std::string name_of_fit_parameter_of_susceptibility(int i, int k) override;
  float value_of_fit_parameter_of_susceptibility(int i, int k) override;
  // Silver for a master, the term's colour for a term parameter, the
  // model's colour below 1 and black beyond the last free parameter.
  colour_value get_parameter_color(int n);
  colour_value cell_color(int column, int n);
  // Running number -> term (none for a master), the inner term of a nested
  // Kramers-Kronig model (none otherwise) and the parameter number.
  void get_subobject_and_parameter_index(int n, susceptibility*& term, susceptibility*& inner_term,
                                         int& parameter_number);
  // Term and parameter number -> running number (no term: a master).
  int get_parameter_index_counted_through(int parameter_number, const susceptibility* term);

  // ----- computation -----
  // Slaves (formulas parsed when changed), term preparation, the sum at
  // every grid point (0 + 0i for an empty list); sets the data-changed mark.
  void recalc() override;
  // Recalculates when the term list or the model is marked changed.
  void update_data() override;
  // Slaves (formulas always parsed anew), preparation, the sum at x.
  void calculate_explicitly(float wavenumber, float& re, float& im) override;

  // ----- master parameter dialog -----
  // Takes the dialog's entries in order (six values, six decimals, six
  // names cut to 30 characters), each stored as soon as it is read; false
  // when a number did not convert (the dialog is then filled again).
  bool accept_master_entries(const std::array<std::string, master_count>& values,
                             const std::array<std::string, master_count>& decimals,
                             const std::array<std::string, master_count>& new_names);
  // The texts the dialog shows: values (width 12, dig_n decimals), decimals.
  std::array<std::string, master_count> master_value_texts() const;
  void show_slave_parameters();

  void create_treeview_item(object_tree_node*& parent) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // True while the model reads itself: its slaves are read anew with its
  // terms then, and the term list may replace terms they drive.
  bool reading_terms_with_slaves() const { return reading_; }

 private:
  bool reading_ = false;
  // The free parameter numbers j of term i in order.
  int free_parameter(int i, int k);
  void compute_slaves(bool parse_anew);

  std::unique_ptr<master_slave_list> slave_parameters_;
};
