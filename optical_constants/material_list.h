#pragma once
// The material list ("Materials"): owns every material of a configuration,
// creates materials from their type names, finds them by name and falls
// back to the vacuum material when a name cannot be resolved. Layers,
// fit parameters, mixtures and views reach the materials only through it.
//
// Items are materials of either form (form-based TDielectric_function or
// non-visual nv_dielectric_function and their descendants); the list is
// their owner. Names are not unique: a lookup takes the first material whose
// name equals the asked one without regard to case; the vacuum lookup takes
// the last material of type "Vacuum".
//
// Material types are created from the registry family `material_family`;
// each material unit adds its own types there (register_material_types adds
// those of the base, the vacuum, the gas and the n,k tables). A new material
// is appended at the end of the list with its type's initial name ("Vacuum",
// "Gas", "Add susceptibilities", otherwise "Dummy name").
//
// Stored as the list root stores every list (root part, column widths from
// 2.13, int16 count, per material its 31-byte type name and its data);
// loading is all or nothing and ends with update_after_loading of every
// material, so links between materials are resolved only when all exist.
//
// The material folder of the database (material_database_folder.h) is reached
// through the operations of the second block below.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/generic_list.h"
#include "optical_constants/material_database_folder.h"

class type_registry;
class TDF_Database;
struct nk_exchange_data;
class mix_parameters;

inline constexpr const char* material_family = "Tdf_list";
inline constexpr const char* type_name_material_list = "Dielectric function list";
inline constexpr const char* material_list_caption = "Materials";

class Tdf_list;

// Materials that keep a reference to the list (effective-medium mixtures)
// derive from this; new_item hands them the list, and they find their
// partners in it by position.
class material_list_member {
 public:
  virtual ~material_list_member() = default;
  virtual void set_df_list(Tdf_list* list) = 0;
  // The list it was handed (none before).
  virtual Tdf_list* material_list() const { return nullptr; }
};

// Effective-medium materials (effective_medium.h): the names of their
// host and particle materials (header lines 9 and 10 of the material folder),
// the list positions that update_after_loading turns into links, and the
// parameter object with the fraction and the two assignment flags.
class mixture_material_parts : public material_list_member {
 public:
  virtual std::string host_material_name() const = 0;
  virtual std::string particle_material_name() const = 0;
  virtual void set_part_positions(int host_position, int particle_position) = 0;
  virtual mix_parameters& mix_para() = 0;
};

// The name of a material of either form (the empty text for anything else).
std::string object_name(const vexor_object* obj);
// Whether an object is a material of either form.
bool is_material(const vexor_object* obj);

class Tdf_list : public Tgeneric_list {
 public:
  explicit Tdf_list(std::string name = material_list_caption);
  ~Tdf_list() override;

  // The entries of the type selection box, separators included.
  static const std::vector<std::string>& type_selection_items();

  // ----- lookup (case-insensitive, first match) -----
  int object_index(const std::string& the_name) const;
  bool object_exists(const std::string& name) override;
  vexor_object* object_from_name(const std::string& the_name) override;
  vexor_object* object_by_name(const std::string& name) override { return object_from_name(name); }
  // The material of that name, imported from the material database when it
  // is not in the list; otherwise the vacuum with the message
  // "DF <name> not in list or database - used vacuum DF instead!" (message
  // board when silent). check: the named material itself was found.
  vexor_object* pointer_to_df(const std::string& name, bool& check, bool silent);
  // The last material of type "Vacuum"; "Internal error - no vacuum df!"
  // and none when there is no such material. check is left unchanged.
  vexor_object* pointer_to_vacuum_df(bool& check);

  // ----- creation -----
  vexor_object* new_item(const std::string& new_type) override;
  // A new "Imported dielectric function" named new_name with the n and k of
  // the exchange data.
  vexor_object* generate_new_material_from_vav(const nk_exchange_data& data, const std::string& new_name);
  // A new mixture of two materials of the list: new_type 1 Maxwell-Garnett,
  // 2 Bruggeman, 3 Looyenga (anything else creates nothing). A partner name
  // that is not in the list leaves that link empty (position -1).
  vexor_object* generate_effective_medium(int new_type, const std::string& new_host_material,
                                          const std::string& new_particle_material, float new_volume_fraction,
                                          const std::string& new_name);
  // A copy of the selected material (its complete stored state).
  void duplicate_item() override;

  // ----- renaming and editing -----
  void rename_material_by_index(int the_index, const std::string& the_new_name);  // the_index from 1
  void rename_material_dialog(int the_index);
  void edit_item() override;
  // The list's caption stays "Materials" whatever the argument.
  void change_name(const std::string& name) override;

  // ----- all materials or one by name -----
  // Only model materials (Kramers-Kronig and master models included) and
  // mixtures take the new grid; tables, vacuum, gas and n,k tables keep theirs.
  void set_all_ranges(float new_min, float new_max, std::int32_t new_np, spec_unit_type new_unit);
  void set_all_no_points(std::int32_t new_np);
  // remove_weak_oscillators of the named model material; other materials and
  // unknown names are left alone.
  void remove_weak_oscillators(const std::string& the_material, float the_threshold);
  void set_spectral_range_of_object(const std::string& the_material_name, float new_spectral_minimum,
                                    float new_spectral_maximum, std::int32_t new_number_of_points,
                                    const std::string& new_spectral_unit_string);
  virtual void update_all_df();
  void update_plot() override;
  void update_lists() override;
  void recalc_all_DFs();
  void update_after_loading() override;
  float get_deposition_rate(const std::string& material);
  void set_deposition_rate(const std::string& material, float value);
  void substrate_update(const std::string& the_material, const std::string& the_file);
  void load_n_k(const std::string& the_name, const std::string& filename);
  void load_object_from_binary_file(const std::string& the_name, const std::string& filename);
  // Removes every material not named exactly "Vacuum".
  void clear_except_vacuum();

  // ----- requests forwarded to the materials -----
  bool fill_field(const std::string& field_name, int np, float min, float max, spec_unit_type the_unit,
                  std::vector<float>& f) override;
  // The material whose name equals the_object exactly answers the request.
  bool evaluate_string(const std::string& the_object, const std::string& the_argument, float& the_number) override;
  bool object_command(const std::string& the_object, const std::string& the_command) override;
  void save_object_data_to_workbook(int index) override;

  // ----- list view -----
  int list_view_no_rows() override { return item_count(); }
  int list_view_no_columns() override { return 1; }
  void list_view_header(int column, std::string& text) override;
  float list_view_column_offset_fraction(int column) override { return column == 2 ? 0.5f : 0.0f; }
  float list_view_column_width_fraction(int /*column*/) override { return 1.0f; }
  int list_view_column_alignment(int /*column*/) override { return -1; }

  // ----- persistence -----
  void load_config(object_stream& stream) override;
  void load_action(int i, object_stream& stream) override;

  // ----- the material folder (material_database_folder.cpp) -----
  // The folder ("<database path>/materials/"), empty until set.
  std::string filepath_database() const { return material_folder_; }
  // Takes the program-wide database path (nothing when it is empty).
  void update_database_path();
  // Sets the folder directly (the database path it lies in).
  void set_database_path(const std::string& database_path);
  bool material_exists_in_database(const std::string& name) const;
  bool df_in_database(const std::string& name) const;
  bool database_import_flexible(const std::string& name);
  bool database_import_file(const std::string& name);
  // ----- the SQL tables (through the configuration database) -----
  // The configuration database the SQL operations use (none: they answer
  // false and write nothing).
  void set_sql_store(material_sql_store* store) { sql_store_ = store; }
  material_sql_store* sql_store() const { return sql_store_; }
  // Draws a material's picture as PNG bytes (installed by the programs that
  // have windows; without it the picture row holds no picture).
  std::function<std::string(vexor_object&)> material_picture;
  // The engine's user name, written as the author of exports (none: asked).
  std::function<std::string()> author_name;
  bool df_in_database_sql(const std::string& name);
  std::string get_type_of_sql_material(const std::string& name);
  virtual bool database_import_sql(const std::string& name);
  bool database_import_single_sql(const std::string& name, bool mixed_df, vexor_object*& mixed_df_ptr,
                                  std::string& name_matrix, std::string& name_particle);
  bool database_export_single_sql(int index, const std::string& caption_box, bool silent);
  void database_export_action_sql(bool silent);
  // Creates one material from the folder; for a mixture also its host and
  // particle names.
  bool database_import_single(const std::string& name, bool mixed_df, vexor_object*& mixed_df_ptr,
                              std::string& name_matrix, std::string& name_particle);
  // Writes the material at 0-based index into the folder.
  bool database_export_single(int index, const std::string& caption_box, bool silent);
  // Exports the selected material, asking for the object generation
  // unless silent.
  void database_export_action(bool silent);
  // Menu "Import": asks for a name and imports it from the folder.
  void Import1Click();
  // The material database browser of this list ("Database"), made when it
  // is first asked for; it follows the list's material folder.
  TDF_Database& database_browser();

 protected:
  std::unique_ptr<vexor_object> create_item(const std::string& type_name, const std::string& name) override;

 private:
  std::string material_folder_;
  std::string database_path_;  // the database folder the material folder lies in
  material_sql_store* sql_store_ = nullptr;
  // The author of an export: the engine's user name, asked when empty;
  // nothing after Cancel.
  std::optional<std::string> export_author(const std::string& caption, bool silent);
  // Asks for the object generation of an export; false after Cancel or when
  // the question cannot be answered (unattended with a bad default).
  bool ask_export_generation(float& generation);
  // Set when the person cancelled a question of the last single export.
  bool export_cancelled_ = false;
  // Imports a mixture's parts and links them; the shared end of both imports.
  bool link_mixture_parts(vexor_object* mixed, const std::string& host, const std::string& particle);
  std::unique_ptr<TDF_Database> my_DF_Database;
};

// Adds the material types of this subsystem to the material family:
// "Imported dielectric function", "Dielectric function model", "Master model",
// "Interpolate n and k tables", "KKR dielectric function", "KKR dielectric
// function (II)", "Vacuum", "Gas", "Maxwell-Garnett model", "Bruggeman model",
// "Add susceptibilities", "Looyenga model".
void register_material_types(type_registry& registry);
