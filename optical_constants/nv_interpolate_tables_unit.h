#pragma once
// "Interpolate n and k tables": a material whose optical constants depend on
// one quantity (an alloy composition, a process value). It holds n tables
// and k tables, each measured for one value of that quantity, and the
// current value, the master parameter, which is its single fit parameter.
// At every grid point x_i (as a wavenumber nu_i):
//   n = interpolation over the parameter of the n tables at nu_i, k likewise
//   eps1 = n^2 - k^2, eps2 = 2 n k
// The set rule: no table gives 0; one table gives its value; a parameter at
// or below the first table's (at or above the last one's) gives that
// table's value; otherwise linear in the parameter between the first table
// whose parameter is at or above it and the table before. Each table is
// read linearly in x on its own grid, with its end values beyond its ends.
//
// Stored after the dielectric-function part:
//   master_parameter Single | master_parameter_name stream string
//   | n table set | k table set
// A table set is
//   grid min Single | grid max Single | grid points int32 | grid unit u8
//   | table count int32 | per table: name (stream string), parameter Single,
//     unit u8, min Single, max Single, N int32, N Singles

#include <cstdint>
#include <string>
#include <vector>

#include "optical_constants/nv_dielectric_function_unit.h"

class type_registry;

inline constexpr const char* type_name_interpolate_tables = "Interpolate n and k tables";

// One table: values on its own equidistant grid, and its parameter.
struct nk_parameter_table {
  std::string name;
  float parameter = 0.0f;
  spec_unit_type spectral_unit = spec_unit_type::nanometer;
  float min = 300.0f, max = 2500.0f;
  std::vector<float> values;
  // Value at a wavenumber (1/cm): linear on the grid, end values outside.
  float interpol(float wavenumber) const;
};

// The tables of one quantity (n or k), ordered by parameter.
class nk_table_set {
 public:
  std::vector<nk_parameter_table> tables;
  // The grid the set was given (the material's).
  float min = 300.0f, max = 2500.0f;
  std::int32_t no_points = 0;
  spec_unit_type spectral_unit = spec_unit_type::nanometer;

  void clear() { tables.clear(); }
  void add(nk_parameter_table table) { tables.push_back(std::move(table)); }
  // Orders the tables by ascending parameter (equal parameters keep their order).
  void sort();
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit);
  float get_interpolated_value(float p, float wavenumber) const;

  void store(object_stream& stream) const;
  // Throws stream_error on a stream that cannot hold the record.
  static nk_table_set read(object_stream& stream);
};

class nv_interpolate_tables : public nv_dielectric_function {
 public:
  explicit nv_interpolate_tables(std::string name = {});

  float master_parameter = 0.0f;
  std::string master_parameter_name;
  nk_table_set n_tables, k_tables;

  // Recomputes eps on the grid from the tables at the master parameter.
  void update_data() override;

  int no_of_fit_parameters() override { return 1; }
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;

  // Adds the material's current eps as a new table (n and k); asks for the
  // table's parameter ("Enter master parameter of new n and k table: ")
  // until it reads as a number, which also becomes the master parameter.
  // False when no number was given (an unattended run never repeats).
  bool shift_imported_data_to_n_and_k_tables(const std::string& table_name);
  // The same with the parameter given.
  void add_current_data_as_table(const std::string& table_name, float parameter);
  // Menu "New n and k table": imports the file with the reader of the
  // filter index, lets the range dialog confirm the unit, then adds it.
  bool import_new_table(const std::string& file, int filter_index);
  // Replaces all tables by those of a Woollam alloy file (after the user
  // agreed). False when nothing was imported.
  bool import_all_tables_from_woollam_file(const std::string& file);
  // Reads the alloy text itself (no question); false on a bad header.
  bool read_woollam_alloy_text(const std::string& text);
  // "set value" and "change name" of the menu "Master parameter".
  bool edit_master_parameter();
  void edit_master_parameter_name();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};

// Adds "Interpolate n and k tables" to the material list's family.
void register_interpolate_tables_types(type_registry& registry);
