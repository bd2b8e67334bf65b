#pragma once
// Fit parameter sets: the stages of a global fit. Each set names a fit
// parameter file (".fps", without folder) and the thresholds and tolerance
// the fit uses while that file is active. The engine main window owns one
// list of them ("Fit parameter sets"); it loads set grid_row, starts the fit
// and moves on to the next set when the fit has ended.
//
// Record of one set (no type name in the list):
//   name (length byte and 30 characters) | time_threshold, deviation_threshold,
//   tolerance Single | filename 256 bytes (byte k the low byte of character k,
//   zero-terminated) | above generation 2.26: color_in_list int32
// Characters of a file name beyond 8 bits do not survive storing.

#include <cstdint>
#include <string>

#include "core/nv_generic_list.h"

inline constexpr long double gate_fp_set_colour = 2.26L;

class fp_set : public nv_generic_vexor_object {
 public:
  fp_set();

  std::string name;  // at most 30 characters
  float time_threshold = 10.0f;         // s
  float deviation_threshold = 0.0001f;
  float tolerance = 0.00001f;
  std::string filename;                 // at most 255 characters
  std::string reason_to_stop;           // not stored

  static constexpr std::size_t name_capacity = 30;
  static constexpr std::size_t filename_bytes = 256;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Column 1 name (cut to 30 characters), 2 time, 3 deviation, 4 tolerance
  // (taken only when the whole text is a number), 5 file name. True when
  // the value was taken.
  virtual bool accept_value(int column, const std::string& text);
  virtual std::string string_out(int column) const;
  virtual void change_parameter();
  virtual bool ok() { return true; }
  bool delete_ok(vexor_object& /*object*/) override { return true; }
};

class nv_fp_set_list : public nv_generic_list {
 public:
  explicit nv_fp_set_list(std::string name = "Fit parameter sets");

  // Appends a set with the defaults and shows the list.
  virtual fp_set* new_fp_set();
  vexor_object* new_item(const std::string& type_name) override;

  int no_fp_sets() const { return item_count(); }
  // Set i counted from 1; none outside 1 .. count.
  fp_set* set(int i) const;

  // Stores the stop reason as that of the set at grid_row.
  void fit_stop_reason(const std::string& text);
  // Empty outside 1 .. count.
  std::string reason_to_stop(int i) const;
  std::string fp_set_name(int i) const;

  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  // A grid edit of set `row`; true (and the list marked changed) when the set
  // took the value.
  bool gridSetEditText(int col, int row, const std::string& text);
  void delete_item() override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
};
