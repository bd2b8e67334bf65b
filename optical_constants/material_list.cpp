/*
 * Keeps the list of optical materials: it creates them by type name through a shared registry,
 * finds them by name and passes grid, loading and display steps on to them. The list owns its
 * items; callers get raw pointers that end with the item. Creation runs through new_item, which
 * links the material to the list, the grid rows and the tree, and loading and duplicating build on
 * it. Lookups that must deliver a material go through pointer_to_df, which tries the database
 * import and then falls back to the vacuum material. Materials come in two class forms without a
 * common typed interface here, so helpers try both casts.
 */
#include "optical_constants/material_list.h"

#include <algorithm>
#include <mutex>

#include "core/file_name_helpers.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/text_routines.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/fluorescent_material.h"
#include "optical_constants/bergman_representation.h"
#include "optical_constants/effective_medium.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/looyenga_mixture.h"
#include "optical_constants/maxwell_garnett_mixture.h"
#include "optical_constants/nk_file_imports.h"
#include "optical_constants/additive_mixture.h"
#include "optical_constants/bruggeman_mixture.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/gas.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "optical_constants/master_model.h"
#include "optical_constants/vacuum.h"

namespace {

// Calls f with the material as its own form; false for anything else.
template <class F>
bool with_material(vexor_object* obj, F f) {
  // f is compiled once for each of the two classes, so whatever it uses must exist in both. A null
  // obj fails both casts and gives false, which lets callers pass a lookup result unchecked.
  if (auto* nv = dynamic_cast<nv_dielectric_function*>(obj)) {
    f(*nv);
    return true;
  }
  if (auto* form = dynamic_cast<TDielectric_function*>(obj)) {
    f(*form);
    return true;
  }
  return false;
}

// The initial name of a new material of a type.
std::string initial_name(const std::string& type) {
  // These three types lend their own name to the new material. The vacuum depends on it:
  // clear_except_vacuum spares items by the name "Vacuum".
  if (type == "Vacuum" || type == "Gas" || type == "Add susceptibilities") return type;
  return "Dummy name";
}

// A model material of either form (Kramers-Kronig and master models are
// models too); none for anything else.
template <class F>
bool with_model(vexor_object* obj, F f) {
  if (auto* nv = dynamic_cast<nv_df_model*>(obj)) {
    f(*nv);
    return true;
  }
  if (auto* form = dynamic_cast<Tdf_model*>(obj)) {
    f(*form);
    return true;
  }
  return false;
}

// The model and mixture families, whose grid follows the global settings.
bool follows_global_range(vexor_object* obj) {
  // The mixture test is a cast to a separate parts class, so a new mixture type takes part in the
  // global range as soon as it derives from that class.
  return dynamic_cast<nv_df_model*>(obj) || dynamic_cast<Tdf_model*>(obj) ||
         dynamic_cast<mixture_material_parts*>(obj);
}

// Fits classes that can be built from the name alone; types needing more have their own register
// function.
template <class Material>
void add_material_type(type_registry& registry, const char* type_name) {
  registry.add(material_family, type_name, [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<Material>(name);
  });
}

}  // namespace

// A null pointer is allowed: the cast in is_material then yields null and the result is an empty
// name.
std::string object_name(const vexor_object* obj) { return is_material(obj) ? obj->object_name : std::string(); }

bool is_material(const vexor_object* obj) { return dynamic_cast<const dielectric_function_link*>(obj) != nullptr; }

// ---------------------------------------------------------------------------

Tdf_list::Tdf_list(std::string name) : Tgeneric_list(std::move(name)) {
  // The registry is shared by all lists, so the types are entered once however many lists are
  // built. This must come before new_item below, which already looks up "Vacuum" in it.
  static std::once_flag registered;
  std::call_once(registered, [] { register_material_types(object_types()); });
  type_spec = type_name_material_list;
  object_name = material_list_caption;
  // Each list starts with a vacuum, because pointer_to_df needs one to hand out when a material
  // cannot be found.
  new_item("Vacuum");
}

Tdf_list::~Tdf_list() = default;

// The browser is built on first use and kept by the list. Its folder is compared on each call, so
// a database path changed in between is picked up here and not at the moment of the change.
TDF_Database& Tdf_list::database_browser() {
  if (!my_DF_Database) {
    my_DF_Database = std::make_unique<TDF_Database>();
    my_DF_Database->owner = this;
  }
  // A folder chosen since: the browser lists it and names it.
  if (my_DF_Database->path_to_database != material_folder_) my_DF_Database->set_database_folder(database_path_);
  return *my_DF_Database;
}

const std::vector<std::string>& Tdf_list::type_selection_items() {
  static const std::vector<std::string> items = {
      "Dielectric function model", "Imported dielectric function", "", "Master model", "Interpolate n and k tables",
      "", "Maxwell-Garnett model", "Bruggeman model", "Looyenga model", "Bergman representation", "",
      "Add susceptibilities", "", "Vacuum", "Gas"};
  return items;
}

// The caller owns the result. It can be null, which new_item checks.
std::unique_ptr<vexor_object> Tdf_list::create_item(const std::string& type_name, const std::string& name) {
  return object_types().create(material_family, type_name, name);
}

// ----- lookup -----

int Tdf_list::object_index(const std::string& the_name) const {
  // Upper and lower case do not matter, and with duplicate names the first one wins. The result
  // counts from 0, with -1 for not found: in a list of Vacuum and Gas, "gas" gives 1. Grid rows
  // and the rename methods count from 1 instead.
  const std::string wanted = upper_case(the_name);
  for (std::size_t i = 0; i < the_list.size(); ++i)
    if (is_material(the_list[i].get()) && upper_case(the_list[i]->object_name) == wanted) return static_cast<int>(i);
  return -1;
}

bool Tdf_list::object_exists(const std::string& name) { return object_index(name) >= 0; }

vexor_object* Tdf_list::object_from_name(const std::string& the_name) {
  const int i = object_index(the_name);
  return i < 0 ? nullptr : the_list[static_cast<std::size_t>(i)].get();
}

// The returned pointer alone does not tell success: when the material is missing it is the vacuum,
// and check stays false. Callers that read or change the material must test check first. The
// import runs before the lookup, so asking for a name may add a material to the list.
vexor_object* Tdf_list::pointer_to_df(const std::string& name, bool& check, bool silent) {
  check = false;
  if (database_import_flexible(name)) {
    if (vexor_object* found = object_from_name(name)) {
      check = true;
      return found;
    }
  }
  // The vacuum lookup ignores its argument, so check remains false here.
  vexor_object* vacuum = pointer_to_vacuum_df(check);
  const std::string text = "DF " + name + " not in list or database - used vacuum DF instead!";
  if (silent)
    message_board_message(text);
  else
    show_error_message(text);
  return vacuum;
}

vexor_object* Tdf_list::pointer_to_vacuum_df(bool& /*check*/) {
  vexor_object* vacuum = nullptr;
  // The test is on the type, so a renamed vacuum is still found. There is no early exit: with
  // several vacuums the last one is returned.
  for (auto& item : the_list)
    if (item->type_spec == type_name_vacuum) vacuum = item.get();
  if (!vacuum) show_error_message("Internal error - no vacuum df!");
  return vacuum;
}

// ----- creation -----

vexor_object* Tdf_list::new_item(const std::string& new_type) {
  // The raw pointer is taken before the item is moved into the list and stays valid afterwards,
  // since the list stores owning pointers and growing it does not move the materials themselves.
  std::unique_ptr<vexor_object> item = create_item(new_type, initial_name(new_type));
  vexor_object* raw = item.get();
  if (item) {
    item->owner = this;
    if (auto* member = dynamic_cast<material_list_member*>(raw)) member->set_df_list(this);
    the_list.push_back(std::move(item));
  }
  // The grid has one row more than there are items: with 3 materials row_count must reach 4.
  if (row_count < item_count() + 1) ++row_count;
  if (!raw) {
    const std::string text = "Warning: Object of type " + new_type + " could not be created!";
    // During loading an unknown type must stop the whole load, because the stream position would
    // no longer fit the next item. Otherwise a message and a null result are enough.
    if (loading_items_) throw object_load_error(text);
    show_error_message(text);
    return nullptr;
  }
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  return raw;
}

vexor_object* Tdf_list::generate_new_material_from_vav(const nk_exchange_data& data, const std::string& new_name) {
  auto* m = dynamic_cast<nv_dielectric_function*>(new_item(type_name_imported_df));
  if (!m) return nullptr;
  m->change_name(new_name);
  absorb_vav_data(*m, data);
  return m;
}

// new_type selects the mixture: 1 Maxwell-Garnett, 2 Bruggeman, 3 Looyenga. Any other value
// returns null before anything is added to the list.
vexor_object* Tdf_list::generate_effective_medium(int new_type, const std::string& new_host_material,
                                                  const std::string& new_particle_material, float new_volume_fraction,
                                                  const std::string& new_name) {
  vexor_object* m = nullptr;
  bool expected = false;
  switch (new_type) {
    case 1:
      m = new_item("Maxwell-Garnett model");
      expected = dynamic_cast<Tmwg_df*>(m) != nullptr;
      break;
    case 2:
      m = new_item("Bruggeman model");
      expected = dynamic_cast<nv_brugge_df*>(m) != nullptr;
      break;
    case 3:
      m = new_item("Looyenga model");
      expected = dynamic_cast<Tlooy_df*>(m) != nullptr;
      break;
    default:
      return nullptr;
  }
  auto* mixture = dynamic_cast<mixture_material_parts*>(m);
  if (!expected || !mixture || the_list.empty() || the_list.back().get() != m) return nullptr;
  m->change_name(new_name);
  // The parts are given as list positions counted from 0; a host or particle name that is not in
  // the list is passed on as -1.
  mixture->set_part_positions(object_index(new_host_material), object_index(new_particle_material));
  mix_parameters& para = mixture->mix_para();
  para.matrix = true;
  para.particle = true;
  para.volume_fraction = new_volume_fraction;
  // The edit text is kept in step with the number just stored.
  if (auto* form = dynamic_cast<TGeneric_Para_mix_df*>(&para))
    form->vf_edit = trim(single_to_string(new_volume_fraction, 14, -1));
  // Runs after positions, flags and volume fraction are set, so that it works on the finished
  // mixture.
  m->update_after_loading();
  para.update_display();
  return m;
}

// Copies through the material's own object file format in memory, so each type takes along exactly
// what it saves. The bytes are taken before the new item exists; if that fails, the list is
// unchanged.
void Tdf_list::duplicate_item() {
  vexor_object* original = item_of_row(grid_row);
  if (!is_material(original)) return;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = original->object_file_bytes();
  } catch (const std::exception& e) {
    show_error_message(std::string("Error - file not created!\n") + e.what());
    return;
  }
  vexor_object* copy = new_item(original->type_spec);
  if (!copy) return;
  std::string error;
  if (!copy->read_object_file_bytes(bytes, &error)) {
    the_list.pop_back();  // the copy could not take the state: no half copy stays
    if (row_count > 2) --row_count;
    show_error_message("Error: the material could not be copied! " + error);
    // new_item may already have given the dropped copy a tree node, so the tree is built again
    // from the remaining items.
    rebuild_tree_node();
    return;
  }
  copy->update_after_loading();
  rebuild_tree_node();
}

// ----- renaming and editing -----

void Tdf_list::rename_material_by_index(int the_index, const std::string& the_new_name) {
  // The index counts from 1: 1 is the first material, and 0 or anything beyond the item count is
  // ignored.
  if (the_index < 1 || the_index > item_count()) return;
  the_list[static_cast<std::size_t>(the_index - 1)]->change_name(the_new_name);
}

void Tdf_list::rename_material_dialog(int the_index) {
  if (the_index < 1 || the_index > item_count()) return;
  const std::string current = the_list[static_cast<std::size_t>(the_index - 1)]->object_name;
  const auto answer = user_interaction_service().input_box("New material name", "Enter new name: ", current);
  // When the dialog is cancelled the current name is passed on, so change_name still runs but with
  // the same name.
  rename_material_by_index(the_index, answer ? *answer : current);
}

void Tdf_list::edit_item() {
  vexor_object* item = item_of_row(grid_row);
  if (!item) return;
  if (auto* gas = dynamic_cast<nv_gas*>(item))
    gas->edit_gas_properties();
  else
    item->show();
}

void Tdf_list::change_name(const std::string& /*name*/) {
  // The list has a fixed caption, so the requested name is ignored.
  object_name = material_list_caption;
  if (use_treeview && my_tree_node) my_tree_node->set_text(object_name);
}

// ----- all materials or one by name -----

void Tdf_list::set_all_ranges(float new_min, float new_max, std::int32_t new_np, spec_unit_type new_unit) {
  // Materials outside the model and mixture families keep their own grid. The second cast is
  // needed because the family test says nothing about the field interface that carries set_range.
  for (auto& item : the_list)
    if (follows_global_range(item.get()))
      if (auto* f = dynamic_cast<field_base*>(item.get())) f->set_range(new_min, new_max, new_np, new_unit);
}

void Tdf_list::set_all_no_points(std::int32_t new_np) {
  for (auto& item : the_list)
    if (follows_global_range(item.get()))
      if (auto* f = dynamic_cast<field_base*>(item.get())) f->change_no_points(new_np);
}

void Tdf_list::remove_weak_oscillators(const std::string& the_material, float the_threshold) {
  // An unknown name or a material that is no model does nothing, as the helper accepts null.
  with_model(object_from_name(the_material), [&](auto& model) { model.remove_weak_oscillators(the_threshold); });
}

void Tdf_list::set_spectral_range_of_object(const std::string& the_material_name, float new_spectral_minimum,
                                            float new_spectral_maximum, std::int32_t new_number_of_points,
                                            const std::string& new_spectral_unit_string) {
  // Unlike set_all_ranges this has no family restriction: any named material with a field grid
  // gets the new range.
  if (auto* f = dynamic_cast<field_base*>(object_from_name(the_material_name)))
    f->set_range(new_spectral_minimum, new_spectral_maximum, new_number_of_points,
                 unit_from_string(new_spectral_unit_string));
}

void Tdf_list::update_all_df() {
  for (auto& item : the_list) item->update_data();
}

void Tdf_list::update_plot() {
  if (display_blocked) return;
  for (auto& item : the_list) item->update_plot();
}

void Tdf_list::update_lists() {
  // Items go first, then the base class updates the list itself.
  for (auto& item : the_list) item->update_lists();
  Tgeneric_list::update_lists();
}

void Tdf_list::recalc_all_DFs() {
  for (auto& item : the_list)
    if (auto* f = dynamic_cast<field_base*>(item.get())) f->recalc();
}

void Tdf_list::update_after_loading() {
  for (auto& item : the_list) item->update_after_loading();
}

float Tdf_list::get_deposition_rate(const std::string& material) {
  bool check = false;
  vexor_object* m = pointer_to_df(material, check, true);
  // Without this test the rate of the substituted vacuum would be returned as that of the missing
  // material.
  if (!check) return 0.0f;
  if (auto* nv = dynamic_cast<nv_dielectric_function*>(m)) return nv->deposition_rate;
  show_error_message("Error - material " + material + " not found. No deposition rate available.");
  return 0.0f;
}

void Tdf_list::set_deposition_rate(const std::string& material, float value) {
  bool check = false;
  vexor_object* m = pointer_to_df(material, check, true);
  // The pointer may be the substituted vacuum here, and writing to it would change the rate of a
  // different material.
  if (!check) return;
  if (auto* nv = dynamic_cast<nv_dielectric_function*>(m))
    nv->deposition_rate = value;
  else
    show_error_message("Error - material " + material + " not found. No deposition rate set.");
}

void Tdf_list::substrate_update(const std::string& the_material, const std::string& the_file) {
  auto* nv = dynamic_cast<nv_dielectric_function*>(object_from_name(the_material));
  if (!nv) return;
  import_nk_table(*nv, the_file);
  // Set after the import, so the name holds whatever the import did to it. The lookup ignores
  // case, so the material also takes the caller's spelling: "Glass" addressed as "glass" is
  // renamed to "glass".
  nv->change_name(the_material);
  if (nv->plotpara_real) nv->plotpara_real->title = file_name_part(the_file);
}

void Tdf_list::load_n_k(const std::string& the_name, const std::string& filename) {
  with_material(object_from_name(the_name), [&](auto& m) { import_nk_table(m, filename); });
}

void Tdf_list::load_object_from_binary_file(const std::string& the_name, const std::string& filename) {
  vexor_object* m = object_from_name(the_name);
  if (!m) return;
  // Copied before reading, because the file can bring its own object name. After a successful read
  // the old name is put back, so that lookups by name keep finding this material.
  const std::string name = m->object_name;
  bool ok = false;
  if (auto* nv = dynamic_cast<nv_dielectric_function*>(m)) {
    ok = nv->import_object_content_from_binary_file(filename);
  } else {
    m->configuration_filename = filename;
    ok = m->load_configuration();
  }
  if (ok && m->object_name != name) m->change_name(name);
}

void Tdf_list::clear_except_vacuum() {
  // Goes backwards so that a deletion does not shift the items still to be visited. Deleting works
  // on the selected grid row, which is index plus 1: with Vacuum, A and B, row 3 (B) goes first,
  // then row 2 (A), and Vacuum stays. The comparison is by exact name, not by type.
  for (int i = item_count() - 1; i >= 0; --i) {
    if (the_list[static_cast<std::size_t>(i)]->object_name == "Vacuum") continue;
    grid_row = i + 1;
    delete_item_no_question();
  }
  grid_row = 1;
  rebuild_tree_node();
}

// ----- requests -----

bool Tdf_list::fill_field(const std::string& field_name, int np, float min, float max, spec_unit_type the_unit,
                          std::vector<float>& f) {
  // The first material that recognises the field name fills f and ends the search, so the list
  // order decides between several.
  for (auto& item : the_list)
    if (item->fill_field(field_name, np, min, max, the_unit, f)) return true;
  return false;
}

bool Tdf_list::evaluate_string(const std::string& the_object, const std::string& the_argument, float& the_number) {
  for (auto& item : the_list) {
    // The name must match exactly here, including case, unlike in object_index.
    if (item->object_name != the_object) continue;
    // True means that a material of this name took the request, not that it understood the
    // argument; the_number is whatever evaluate_request left in it.
    if (with_material(item.get(), [&](auto& m) { m.evaluate_request(the_argument, the_number); })) return true;
  }
  return false;
}

bool Tdf_list::object_command(const std::string& the_object, const std::string& the_command) {
  // Each item compares the object name itself; the search ends at the first one that reports the
  // command as handled.
  for (auto& item : the_list)
    if (item->object_command(the_object, the_command)) return true;
  return false;
}

void Tdf_list::save_object_data_to_workbook(int index) {
  // This index counts from 0, unlike that of the rename methods.
  if (index < 0 || index >= item_count()) return;
  the_list[static_cast<std::size_t>(index)]->export_data_to_workbook();
}

void Tdf_list::list_view_header(int column, std::string& text) {
  text = column == 1 ? "Materials" : column == 2 ? "Type" : "";
}

// ----- persistence -----

void Tdf_list::load_config(object_stream& stream) {
  refuse_reading_over_items_in_use(*this);  // layers and mixtures point at the materials
  Tgeneric_list::load_config(stream);       // all or nothing
  // The fixed caption is set again after the base class has loaded the list.
  object_name = material_list_caption;
  // Follows only when all materials are present, since a mixture refers to other members of the
  // list.
  update_after_loading();
}

void Tdf_list::load_action(int i, object_stream& stream) {
  // Each material is stored as its type name followed by its own data, so the name has to be read
  // first to create the object that can read the rest.
  const std::string type_name = read_type_name(stream);
  new_item(type_name);
  // The data must go into the item at position i; if creation did not fill that position, loading
  // stops instead of reading into a wrong material.
  if (i < 0 || i >= item_count()) throw object_load_error("Material " + std::to_string(i) + " of the list is missing");
  vexor_object& m = *the_list[static_cast<std::size_t>(i)];
  m.load_config(stream);
  // The tree node was made by new_item with the initial name, before the stored name was read.
  m.update_my_tree_node();
}

// ---------------------------------------------------------------------------

void register_material_types(type_registry& registry) {
  // The type names are also the keys written in saved lists: load_action reads one and creates the
  // material from it. Renaming a key here makes stored materials of that type unloadable.
  registry.add(material_family, type_name_imported_df, [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<nv_dielectric_function>(name);
  });
  add_material_type<nv_df_model>(registry, type_name_df_model);
  add_material_type<nv_master_model>(registry, type_name_master_model);
  register_interpolate_tables_types(registry);
  add_material_type<nv_KKR_df>(registry, type_name_kkr_df);
  add_material_type<TKKR_df_zero>(registry, type_name_kkr_df_zero);
  registry.add(material_family, type_name_vacuum, [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<nv_vacuum>(name);
  });
  register_gas_types(registry);
  // These literal names are repeated in type_selection_items and generate_effective_medium and
  // must stay the same in all places, or the lookup in the registry fails.
  add_material_type<Tmwg_df>(registry, "Maxwell-Garnett model");
  add_material_type<nv_brugge_df>(registry, "Bruggeman model");
  add_material_type<nv_add_df>(registry, "Add susceptibilities");
  add_material_type<Tlooy_df>(registry, "Looyenga model");
  register_fluorescent_material_type(registry);
  register_bergman_type(registry);
}
