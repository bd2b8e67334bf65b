#pragma once
// The layer mix ("Layer mix"): the weighted sum of the spectra that several
// layer stacks give under the spectrum's one set of measuring conditions,
//   y_i = sum_k w_k v_k(x_i),
// v_k the value of stack k at point i exactly as an "R,T,ATR" spectrum
// computes it (type, angle or angle list, polarisation, ATR element, then
// the manipulation formula). The weights are not normalised: 0.3 and 0.7
// mix, 1 and 1 add. Deviation: mean of W d^2 (W the weight formula, 1
// without), d = y - measured; no penalty formula, no smoothing.
//
// Tlayer_list holds the stacks with their weights; it serves the layer mix
// and the ellipsometry stack average. Stored as a list block (root part,
// column widths from 2.13, int16 count), per entry the stack's int32
// position in the stack list (-1 none) and the Single weight.

#include <memory>
#include <string>

#include "simulation/entry_list.h"
#include "simulation/rtatr_spectrum.h"

class Tlayer_controller;
class Tlayer_stack_list;

inline constexpr const char* type_name_layer_mix = "Layer mix";

class tlayer_entry : public nv_generic_vexor_object {
 public:
  tlayer_entry();
  Tlayer_controller* the_layer_stack = nullptr;  // not owned
  float weight = 1.0f;
  std::int32_t index = -1;
};

class Tlayer_list : public entry_list<tlayer_entry> {
 public:
  explicit Tlayer_list(std::string name = "Layer list");

  Tlayer_stack_list* the_layer_stack_list = nullptr;  // not owned

  using entry_list::entry;  // 1-based, none outside
  // Appends an entry for a stack with weight 1 (a dropped stack).
  tlayer_entry* add_stack(Tlayer_controller* stack, float weight = 1.0f);
  // 1-based; 0 / nothing / empty outside 1 .. count.
  float get_weight(int i) const;
  void set_weight(int i, float value);
  std::string get_stack_name(int i) const;  // "Weight of " + stack caption
  // Entries that use a stack lose it (the stack is being deleted).
  void forget_stack(const Tlayer_controller* stack);

  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  void gridSetEditText(int col, int row, const std::string& text) override;
  void store_action(int i, object_stream& stream) override;
  void load_action(int i, object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

// A spectrum over the stacks of a layer list (the layer mix on the
// R,T,ATR spectrum, the ellipsometry stack average on the ellipsometry
// spectrum). Fit parameters: those of the spectrum simulation (1 the angle,
// 2 .. 7 C1 .. C6), then 7 + k the weight of entry k ("Weight of " + stack
// name, 4 decimals). A stack of the list cannot be deleted. Stored: the
// base spectrum's record, the layer list block, an end byte.
template <class Spectrum>
class layer_list_spectrum : public Spectrum {
 public:
  // The list is named after the spectrum: name + list_suffix.
  layer_list_spectrum(std::string name, const char* list_suffix);
  ~layer_list_spectrum() override;

  std::unique_ptr<Tlayer_list> the_layer_list;

  int no_of_fit_parameters() override { return 7 + the_layer_list->item_count(); }
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  bool delete_ok(vexor_object& object) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};

extern template class layer_list_spectrum<TSpectrum_simulation>;

class Tlayer_average : public layer_list_spectrum<TSpectrum_simulation> {
 public:
  explicit Tlayer_average(std::string name = "Dummy name");
  ~Tlayer_average() override;

  void recalc() override;
  // After loading the mix points at no stack of its own.
  void load_config(object_stream& stream) override;
};
