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
// The tables are two collectors owned by the material (created hidden with
// it; its "Tables" menu shows them): the n tables and the k tables, entry j
// of each being table j on its own grid with its parameter. Edits made in
// their windows are what the material interpolates.
//
// Stored after the dielectric-function part:
//   master_parameter Single | master_parameter_name stream string
//   | the n collector's record | the k collector's record
// Records written before the tables became collectors hold, in place of
// each collector, a table set: grid min Single | grid max Single | grid
// points int32 | grid unit u8 | table count int32 | per table: name (stream
// string), parameter Single, unit u8, min Single, max Single, N int32,
// N Singles; they are read into the collectors. A record whose grid has
// more points than its file holds four-byte values is refused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "optical_constants/imported_dielectric_function.h"

class Tcollector_main;
class type_registry;

inline constexpr const char* type_name_interpolate_tables = "Interpolate n and k tables";

class nv_interpolate_tables : public nv_dielectric_function {
 public:
  explicit nv_interpolate_tables(std::string name = {});
  ~nv_interpolate_tables() override;

  float master_parameter = 0.0f;
  std::string master_parameter_name;
  std::unique_ptr<Tcollector_main> n_tables, k_tables;

  // Appends one table (n and k on its own grid) to both collectors and
  // sorts each by parameter.
  void add_table(const std::string& name, float parameter, spec_unit_type unit, float table_min, float table_max,
                 const std::vector<float>& n, const std::vector<float>& k);
  // Menus "n" and "k" of "Tables": the collector captioned "<name>: n tables"
  // (": k tables"), shown.
  void show_n_tables();
  void show_k_tables();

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
