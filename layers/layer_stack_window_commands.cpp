// The stack window's commands as operations of the stack (keys, menus, the
// database trees and what is dropped from them), so that a menu, a key, a
// script and a test end in the same code. The window (layers/gui) only
// forwards to them.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/folders.h"
#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/layer_dialogs.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_files.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "optical_constants/material_list.h"

namespace fs = std::filesystem;

namespace {

// Start folder handed to the open and save dialogs of the File menu commands at the end of this
// file.
std::string stack_folder() { return file_in_application_directory("layerstacks") + "/"; }

// The ".ls" definitions of a folder (sorted), then its subfolders with theirs.
void add_definitions(stack_tree_entry& root, const fs::path& folder, const std::string& folder_name,
                     const std::string& subfolder) {
  // The error_code overloads keep a missing or unreadable folder from throwing when it is opened:
  // the iterator then starts at its end and both lists stay empty.
  std::error_code ec;
  std::vector<fs::path> files, folders;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    // Folders and files are collected apart, so that the definitions can be listed before the
    // subfolders whatever order the directory delivers. Files with another extension than exactly
    // ".ls" are ignored here, including the ".txt" files that hold the hints.
    if (e.is_directory(ec)) folders.push_back(e.path());
    else if (e.is_regular_file(ec) && e.path().extension() == ".ls") files.push_back(e.path());
  }
  // Directory iteration has no guaranteed order; sorting gives the tree the same order at each
  // call.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : files) {
    stack_tree_entry d;
    d.what = stack_tree_entry::kind::definition;
    d.text = f.stem().string();
    // folder, subfolder and text together name the definition. drop_tree_entry() builds the path
    // again from these three, so they must stay the plain directory names and the stem without
    // ".ls".
    d.folder = folder_name;
    d.subfolder = subfolder;
    d.file = f.string();
    fs::path txt = f;
    // The hint file shares the stem of the definition: "ag.ls" takes its hint from "ag.txt" in the
    // same folder.
    txt.replace_extension(".txt");
    // The hint is the first line of the text file beside the definition;
    // only so much of it is read as a hint can show.
    std::error_code txt_ec;
    if (fs::is_regular_file(txt, txt_ec)) {
      std::ifstream in(txt, std::ios::binary);
      // The buffer is zeroed, so an empty or unreadable text file yields an empty hint. getline()
      // stores at most 1023 characters plus the terminating zero; a longer first line is cut there
      // and the remainder is never read.
      char hint[1024] = {};
      in.getline(hint, sizeof hint);
      d.hint = hint;
    }
    // The file is opened in binary mode, so a line ending of CR LF leaves the CR at the end of the
    // hint.
    if (!d.hint.empty() && d.hint.back() == '\r') d.hint.pop_back();
    root.children.push_back(std::move(d));
  }
  // The recursion ends here: the first call passes an empty subfolder, the nested call passes the
  // subfolder's name. A folder inside a subfolder is therefore collected above but not entered.
  if (!subfolder.empty()) return;  // one level of subfolders
  for (const fs::path& f : folders) {
    stack_tree_entry sub;
    sub.what = stack_tree_entry::kind::folder;
    sub.text = f.filename().string();
    sub.folder = folder_name;
    add_definitions(sub, f, folder_name, sub.text);
    root.children.push_back(std::move(sub));
  }
}

}  // namespace

// These names are also the keys of create_layer(), which compares them exactly, so a name changed
// here must be changed there too. The empty strings are separators and no layer types;
// stacks_tree() draws them as a line.
std::vector<std::string> layer_type_selection() {
  return {"Thin film",        "Thick layer",          "Simple layer",        "Halfspace",
          "",                 "Rough interface",      "Begin superlattice",  "End superlattice",
          "",                 "Variable thickness",   "Thickness averaging", "Concentration gradient",
          "Anisotropic layer", "Screen print",        "Scattering layer",    "",
          "Measured coating", "Plate (measured spectra)", "Glass coating (measured)"};
}

// Builds the tree anew at each call, in a fixed order: the layer types, one root for each database
// folder that exists, and last the stacks of the configuration. The entries carry names and
// indices rather than pointers, so an index is good only as long as the list of stacks keeps its
// order.
std::vector<stack_tree_entry> Tlayer_controller::stacks_tree() const {
  std::vector<stack_tree_entry> roots;
  stack_tree_entry single;
  single.text = "New single layers";
  for (const std::string& t : layer_type_selection()) {
    stack_tree_entry e;
    e.what = stack_tree_entry::kind::new_layer;
    e.text = t.empty() ? "_________________" : t;
    // A separator shows the underscores as its text but keeps file empty, and by this
    // drop_tree_entry() knows that there is nothing to create.
    e.file = t;  // the type name
    single.children.push_back(std::move(e));
  }
  roots.push_back(std::move(single));
  // Without a database path the database roots are left out altogether; with one, a folder that
  // doesn't exist is skipped, so the number of roots varies.
  const std::string D = program_wide_settings().database_path;
  if (!D.empty()) {
    // The first of each pair is the directory name, which drop_tree_entry() compares and puts into
    // the path; the second is only the caption shown.
    for (const auto& [name, caption] : std::vector<std::pair<std::string, std::string>>{
             {"coatings", "Coatings"}, {"substrates", "Substrates"}, {"panes", "Panes"}, {"foils", "Foils"}, {"gases", "Gases"}}) {
      std::error_code ec;
      const fs::path folder = fs::path(D) / name;
      if (!fs::is_directory(folder, ec)) continue;
      stack_tree_entry root;
      root.text = caption;
      root.folder = name;
      add_definitions(root, folder, name, "");
      roots.push_back(std::move(root));
    }
  }
  stack_tree_entry own;
  own.text = "Stacks in this configuration";
  if (the_stacks)
    for (int i = 0; i < the_stacks->item_count(); ++i) {
      stack_tree_entry e;
      e.what = stack_tree_entry::kind::stack;
      e.index = i;
      // A position without a stack still gets an entry with empty text, so that the entries and
      // the stack indices stay in step.
      e.text = the_stacks->stack(i) ? the_stacks->stack(i)->object_name : std::string{};
      own.children.push_back(std::move(e));
    }
  roots.push_back(std::move(own));
  return roots;
}

// Both roots are always present, even if empty: the first holds the materials loaded in this
// configuration, addressed by index, the second those of the database, addressed by name.
std::vector<stack_tree_entry> Tlayer_controller::materials_tree() const {
  std::vector<stack_tree_entry> roots(2);
  roots[0].text = "Materials (this configuration)";
  roots[1].text = "Materials in database";
  if (the_df_list)
    for (int i = 0; i < the_df_list->item_count(); ++i) {
      stack_tree_entry e;
      e.what = stack_tree_entry::kind::material;
      e.index = i;
      e.text = the_df_list->the_list[static_cast<std::size_t>(i)]->object_name;
      roots[0].children.push_back(std::move(e));
    }
  // Only a Tdf_list knows a database folder. With another kind of list, or with an empty path, the
  // second root stays without children.
  if (auto* dfl = dynamic_cast<const Tdf_list*>(the_df_list); dfl && !dfl->filepath_database().empty()) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(dfl->filepath_database(), ec))
      if (f.path().extension() == ".oc") names.push_back(f.path().stem().string());
    // Sorted for a stable order. An entry needs only the name, since drop_tree_entry() asks the
    // material list for it when it is dropped.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      stack_tree_entry e;
      e.what = stack_tree_entry::kind::database_material;
      e.text = n;
      roots[1].children.push_back(std::move(e));
    }
  }
  return roots;
}

// Carries out a drop on the grid row, counted from 1. The result tells whether the stack took the
// entry. The early returns (row out of range, a stack dropped on itself, no simple layer, no
// material found) leave before the index and the plot are updated.
bool Tlayer_controller::drop_tree_entry(const stack_tree_entry& e, int row) {
  if (row < 1 || row > item_count()) return false;
  // Must precede the switch: neither new_layer_inside() nor import_text_as_stack() is handed the
  // row, and the importer inserts at grid_row.
  grid_row = row;
  bool done = false;
  switch (e.what) {
    case stack_tree_entry::kind::new_layer:
      done = !e.file.empty() && new_layer_inside(e.file) != nullptr;
      break;
    case stack_tree_entry::kind::definition: {
      // The question is put only for coatings, substrates and panes. For foils and gases the &&
      // stops before the dialog and inverse stays false.
      const bool ask = e.folder == "coatings" || e.folder == "substrates" || e.folder == "panes";
      const bool inverse = ask && user_interaction_service().confirm("Layer stack", "Inverse?", false);
      // The path follows from the current database path, not from e.file. An entry "ag" in
      // subfolder "silver" of "coatings" gives coatings/silver/ag.ls below the database path.
      fs::path file = fs::path(program_wide_settings().database_path) / e.folder;
      if (!e.subfolder.empty()) file /= e.subfolder;
      file /= e.text + ".ls";
      done = import_text_as_stack(file.string(), inverse, false, false);
      break;
    }
    case stack_tree_entry::kind::stack: {
      Tlayer_controller* other = the_stacks ? the_stacks->stack(e.index) : nullptr;
      // A stack that contained itself would have no end when its layers are expanded. Only the
      // direct case is tested at this place.
      if (other == this) {
        show_error_message("Error! You cannot enter a layer stack as a sublayer in itself.");
        return false;
      }
      done = add_sublayer(row, other);
      break;
    }
    case stack_tree_entry::kind::material:
    case stack_tree_entry::kind::database_material: {
      // Rows count from 1, items from 0: row 3 is item 2. Only a simple_layer or a kind derived
      // from it has a material to replace; for other layers the drop is refused.
      auto* layer = dynamic_cast<simple_layer*>(item(row - 1));
      if (!layer) return false;
      dielectric_function_link* df = nullptr;
      if (e.what == stack_tree_entry::kind::material) {
        df = layer_materials::at(the_df_list, e.index);
      } else {
        bool found = false;
        // A database material is requested by name through the material list, with silent off.
        // What comes back may be null, which the test below catches before the layer is touched.
        df = layer_materials::pointer_to_df(the_df_list, e.text, found, false);
      }
      if (!df) return false;
      // The layer keeps a plain pointer to an object owned by the material list.
      // simple_layer::delete_ok() is the counterpart that refuses to delete a material in use.
      layer->df_ptr = df;
      layer->name_update();
      data_changed = true;
      done = true;
      break;
    }
    default: break;
  }
  update_layer_index();
  update_plot();
  return done;
}

// Turns a bare name into a tree entry and lets drop_tree_entry() do the work. The name counts as a
// database material unless the loaded list has it. The loop doesn't stop at a match, so of several
// materials with the same name the last one is taken.
bool Tlayer_controller::drop_material_name(const std::string& name, int row) {
  stack_tree_entry e;
  e.what = stack_tree_entry::kind::database_material;
  e.text = name;
  if (the_df_list)
    for (int i = 0; i < the_df_list->item_count(); ++i)
      if (the_df_list->the_list[static_cast<std::size_t>(i)]->object_name == name) {
        e.what = stack_tree_entry::kind::material;
        e.index = i;
      }
  return drop_tree_entry(e, row);
}

// ----- keys -----

bool Tlayer_controller::key_f4_f5(bool f4, int col) {
  generic_layer* layer = selected_layer();
  if (!layer) return false;
  bool acted = false;
  if (col == 5) {
    // The special kinds are tested first and simple_layer last, so that the plain coherence switch
    // reaches only layers that no branch above has claimed.
    if (auto* m = dynamic_cast<Plate_measured*>(layer)) {
      m->flipped = !m->flipped;
      // Flipping a measured plate also sets it to coherent, whatever it was before.
      m->coherent = true;
      acted = true;
    } else if (auto* sc = dynamic_cast<scattering_layer*>(layer)) {
      sc->coherent = false;
      show_error_message("Scattering layers must be incoherent at present - sorry, you have no choice here!");
      acted = true;
    } else if (auto* inc = dynamic_cast<sub_layer_stack*>(layer)) {
      inc->inverted = !inc->inverted;
      acted = true;
    } else if (auto* s = dynamic_cast<simple_layer*>(layer)) {
      s->coherent = !s->coherent;
      acted = true;
    }
  } else if (col == 2) {
    auto* s = dynamic_cast<simple_layer*>(layer);
    const int n = the_df_list ? the_df_list->item_count() : 0;
    if (s && n > 0) {
      int i = layer_materials::index_of(the_df_list, s->df_ptr);
      // Wraps around at both ends. With n = 4, F4 goes from 3 to 0 and F5 from 0 to 3. A material
      // not in the list has index -1: F4 then starts at 0 and F5 at n - 1.
      i = f4 ? (i + 1) % n : (i <= 0 ? n - 1 : i - 1);
      if (dielectric_function_link* df = layer_materials::at(the_df_list, i)) {
        s->df_ptr = df;
        s->name_update();
        acted = true;
      }
    }
  }
  if (acted) {
    data_changed = true;
    if (use_treeview && my_tree_node) update_my_tree_node();
    update_plot();
  }
  return acted;
}

// ----- menus -----

bool Tlayer_controller::check_click() {
  // Reset before the preparation, so that an earlier failure doesn't decide the outcome of this
  // check.
  configuration_still_ok = true;
  if (prepare_layer_list(true)) return true;
  show_error_message("Error in preparation of layer stack");
  return false;
}

void Tlayer_controller::flip_part_click() {
  auto& ui = user_interaction_service();
  const auto top = ask_integer(ui, "Flip layerstack", "top layer", "2");
  if (!top) return;
  // The preset numbers leave out the first and the last layer: a stack of 5 offers 2 to 4. The max
  // keeps the preset at 2 or above for very short stacks.
  const auto bottom = ask_integer(ui, "Flip layerstack", "bottom layer", std::to_string(std::max(2, item_count() - 1)));
  if (!bottom) return;
  // The user counts layers from 1, flip_layerstack() from 0.
  flip_layerstack(*top - 1, *bottom - 1);
  update_plot();
}

bool Tlayer_controller::set_scattering_loss_formula_click() {
  formula_dialog_values v;
  v.explanation = "Z refers to the depth within the layer stack, measured in nm.";
  v.formula_label = "Y(X,Z,C1,...,C6)=";
  // The dialog works on copies, so that a cancelled edit leaves the formula, its values and its
  // names as they were.
  std::string f = scattering_loss_formula;
  std::array<float, 6> values = scattering_loss_parameter_value;
  std::array<std::string, 6> names = scattering_loss_parameter_name;
  if (!edit_formula_parameters(v, f, values, names)) return false;
  scattering_loss_formula = f;
  scattering_loss_parameter_value = values;
  scattering_loss_parameter_name = names;
  // Takes no arguments and works from the members, hence it must follow the three assignments.
  compute_scattering_loss_formula();
  data_changed = true;
  return true;
}

void Tlayer_controller::use_scattering_loss_formula_click() {
  use_scattering_loss_formula = !use_scattering_loss_formula;
  data_changed = true;
}

bool Tlayer_controller::fluctuation_click() {
  auto* layer = dynamic_cast<simple_layer*>(selected_layer());
  if (!layer) return false;
  const float before_range = layer->fl_variation_range;
  const int before_type = layer->fl_type, before_range_type = layer->fl_range_type;
  layer->edit_fluctuation();
  // A cancelled dialog and one confirmed without a change look the same here: all three fields are
  // equal to the saved ones, so the data is not marked as changed.
  if (layer->fl_variation_range == before_range && layer->fl_type == before_type &&
      layer->fl_range_type == before_range_type)
    return false;
  for (auto& item : the_list)
    if (item.get() != layer && item->type_spec == "Thin film")
      if (auto* film = dynamic_cast<simple_layer*>(item.get())) {
        film->fl_type = layer->fl_type;
        film->fl_range_type = layer->fl_range_type;
        film->fl_variation_range = layer->fl_variation_range;
      }
  data_changed = true;
  update_plot();
  return true;
}

void Tlayer_controller::divide_all_measured_plate_spectra_by_100() {
  for (auto& item : the_list) {
    // The type_id is what makes the static_cast valid. An inverted coating is only a wrapper; its
    // spectra belong to the_original, so the division is applied there, and only if that is a
    // measured plate.
    if (item->type_id == plate_measured_id) static_cast<measured_coating*>(item.get())->divide_measured_spectra_by_100();
    else if (auto* inv = dynamic_cast<inverted_measured_coating*>(item.get()))
      if (inv->the_original && inv->the_original->type_id == plate_measured_id)
        inv->the_original->divide_measured_spectra_by_100();
  }
  update_plot();
}

// ----- File menu -----

bool Tlayer_controller::open_as_text_click() {
  auto& ui = user_interaction_service();
  const bool clear_stack = ui.confirm("Layer stack", "Clear Stack before loading?", false);
  const bool inverse = ui.confirm("Layer stack", "Inverse?", false);
  const auto choice = ui.open_file_of_type(
      "Import layer stack definition",
      "Layer Stack (text file) (*.ls);;Layer Stack (binary file) (*.lsb);;Layer stack (binary file) with protection "
      "(*.lsp);;DNS file (*.dns);;Customer format 1 (*.txt)",
      stack_folder(), 1);
  if (!choice || choice->path.empty()) return false;
  const std::string ext = fs::path(choice->path).extension().string();
  bool ok = false;
  // filter_index counts from 1 in the order of the filter string, so reordering the filters breaks
  // this test. The DNS and customer filters win over the extension. Otherwise the extension
  // decides: "a.lsb" is read as binary even under the text filter, and an unknown extension is
  // read as text.
  if (choice->filter_index == 4 || ext == ".dns") ok = import_dns(choice->path);
  else if (choice->filter_index == 5 || ext == ".txt") ok = import_customer_format_1(choice->path);
  else if (ext == ".lsb" || ext == ".lsp") ok = import_binary_as_stack(choice->path, inverse, clear_stack, false);
  else ok = import_text_as_stack(choice->path, inverse, clear_stack, false);
  update_plot();
  return ok;
}

bool Tlayer_controller::load_coating_between_existing_halfspaces() {
  auto& ui = user_interaction_service();
  const bool inverse = ui.confirm("Layer stack", "Inverse?", false);
  const auto file = ui.open_file("Load coating",
                                 "Layer Stack (text file) (*.ls);;Layer Stack (binary file) (*.lsb);;Layer stack "
                                 "(binary file) with protection (*.lsp)",
                                 stack_folder());
  if (!file || file->empty()) return false;
  // Between the halfspaces: before the bottom one.
  grid_row = std::max(2, item_count());
  const std::string ext = fs::path(*file).extension().string();
  // The stack is not cleared by the import (third argument false), because the halfspaces around
  // the coating have to stay.
  const bool ok = ext == ".lsb" || ext == ".lsp" ? import_binary_as_stack(*file, inverse, false, false)
                                                 : import_text_as_stack(*file, inverse, false, false);
  update_plot();
  return ok;
}

bool Tlayer_controller::import_coating_with_user_interaction() {
  // Must come first: the insertion row in the next call is derived from item_count(), which has to
  // be that of the reduced stack.
  delete_stack_keeping_halfspaces();
  return load_coating_between_existing_halfspaces();
}

bool Tlayer_controller::save_as_text_click() {
  auto& ui = user_interaction_service();
  const auto choice = ui.save_file_of_type("Save layer stack definition",
                                           "Layer stack (text file) (*.ls);;Layer stack (binary file) (*.lsb);;Layer "
                                           "stack (binary file) with protection (*.lsp);;Depositon sequence (*.dns)",
                                           stack_folder(), 1);
  if (!choice || choice->path.empty()) return false;
  std::string fn = choice->path;
  static const char* extensions[] = {".ls", ".lsb", ".lsp", ".dns"};
  const int index = choice->filter_index;
  // An extension is added only if the name has none: "coat" saved with filter 2 becomes
  // "coat.lsb". The array follows the order of the filters, which count from 1.
  if (index >= 1 && index <= 4 && fs::path(fn).extension().empty()) fn += extensions[index - 1];
  bool ok = false;
  switch (index) {
    case 1: ok = export_stack_as_text(fn, false); break;
    case 2: ok = export_stack_as_binary(fn, false, "", false, 1.0f, ""); break;
    case 3: {
      const auto protection = ask_stack_protection(ui);
      // Declining the protection dialog cancels the saving; nothing has been written by then.
      if (!protection) return false;
      ok = export_stack_as_binary(fn, false, "protected", true, protection->magic_number, protection->password);
      break;
    }
    case 4: ok = save_dns(fn); break;
    default: return false;
  }
  // The callback may be unset. It is told because the file may have gone into a folder whose
  // contents are on display.
  if (database_changed) database_changed();
  return ok;
}

bool Tlayer_controller::save_as_text_incl_hs_click() {
  const auto file = user_interaction_service().save_file("Save As Text incl. HS", "Layer stack (text file) (*.ls)",
                                                         stack_folder());
  if (!file || file->empty()) return false;
  std::string fn = *file;
  if (fs::path(fn).extension().empty()) fn += ".ls";
  return export_stack_as_text(fn, true);
}

bool Tlayer_controller::save_turning_superlattices_click() {
  const auto file = user_interaction_service().save_file(
      "Save layer stack definition, turning superlattices into thin films", "Layer stack (text file) (*.ls)",
      stack_folder());
  if (!file || file->empty()) return false;
  std::string fn = *file;
  if (fs::path(fn).extension().empty()) fn += ".ls";
  // Writes the list of simple layers instead of the stack's own definition, which is how a
  // superlattice ends up as single thin films.
  return export_simple_layer_list_as_text(fn, false, false);
}

bool Tlayer_controller::export_dns_click() {
  const auto file = user_interaction_service().save_file("Export DNS", "Depositon sequence (*.dns)", stack_folder());
  if (!file || file->empty()) return false;
  std::string fn = *file;
  if (fs::path(fn).extension().empty()) fn += ".dns";
  return save_dns(fn);
}
