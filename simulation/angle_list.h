#pragma once
// The angle distribution of a spectrum: angles of incidence (degrees, 0 to
// 180) with weights. When it holds entries, a spectrum's recalculation
// replaces its single angle by the weighted sum of the results at all listed
// angles; the weights are not normalised anywhere.
//
// Stored as a list block (root part, column widths from 2.13, int16 count),
// then per entry: angle Single, weight Single (no type names).

#include <memory>
#include <string>

#include "simulation/entry_list.h"

class tangle_entry : public nv_generic_vexor_object {
 public:
  tangle_entry();
  float angle = 0.0f;
  float weight = 1.0f;
};

class Tangle_list : public entry_list<tangle_entry> {
 public:
  explicit Tangle_list(std::string name = "Angle distribution");

  // Entry k counted from 1; 0 outside 1 .. count.
  float get_angle(int k) const;
  float get_weight(int k) const;
  // Entry k counted from 1; nothing outside 1 .. count.
  void set_angle(int k, float value);
  void set_weight(int k, float value);
  int get_no_points() const { return item_count(); }
  // Appends entries (angle 0, weight 1) or removes the last ones until n remain.
  void set_no_points(int n);

  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  // Column 1 takes an angle from 0 to 180, column 2 a weight of at least 0;
  // other entries are ignored.
  void gridSetEditText(int col, int row, const std::string& text) override;
  void store_action(int i, object_stream& stream) override;
  void load_action(int i, object_stream& stream) override;
  void load_config(object_stream& stream) override;
};
