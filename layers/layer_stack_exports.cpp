// Layer stack databases and exports (operations of Tlayer_controller): the
// one-layer definitions of panes, foils and screen prints, coatings with
// their emissivity files, the Ocean XML file, and the wizard commands of the
// stack window that store their results there.

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/file_io.h"
#include "core/asked_numbers.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/xml_text.h"
#include "core/user_interaction.h"
#include "layers/foil_wizard.h"
#include "layers/glass_coating_wizard.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "layers/pane_wizard.h"
#include "layers/screenprint_wizard.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "optical_constants/imported_dielectric_function.h"

namespace fs = std::filesystem;

namespace {

// Read from the program settings at each call, so a database folder changed at run time is used by
// the next export.
std::string database_path() { return program_wide_settings().database_path; }

// The wording and subfolder in which the three one-layer exports differ;
// export_layer_as_database_entry holds the steps they share. The members point at string literals,
// so nothing has to be freed.
struct one_layer_texts {
  const char* folder;
  const char* caption;
  const char* prompt;
  const char* folder_title;
  const char* missing;
};

// Returns a reference to a static set, so callers may keep it. Screen prints are the default
// branch: a new database_kind without a case of its own would get the folder and texts of screen
// prints.
const one_layer_texts& texts_of(Tlayer_controller::database_kind kind) {
  static const one_layer_texts pane{"panes", "New pane", "Enter description of new pane in database: ",
                                    "Select folder for new pane",
                                    "Error: Database folder for panes could not be found!"};
  static const one_layer_texts foil{"foils", "New Foil", "Enter description of new foil in database: ",
                                    "Select folder for new foil",
                                    "Error: Database folder for foils could not be found!"};
  static const one_layer_texts print{"screenprints", "New screenprint",
                                     "Enter description of new screenprint in database: ",
                                     "Select folder for new screenprint",
                                     "Error: Database folder for screenprints could not be found!"};
  switch (kind) {
    case Tlayer_controller::database_kind::pane: return pane;
    case Tlayer_controller::database_kind::foil: return foil;
    default: return print;
  }
}

// 3 significant digits in exponent form with the shortest exponent: 3.80E-7.
std::string exponent_3(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2E", v);
  std::string s = buf;
  // Splits at the E and strips leading zeros from the exponent but keeps its last digit: 3.8e-7 is
  // printed as "3.80E-07", giving mantissa "3.80", sign "-" and digits "07", which become "7". The
  // sign stays also when it is a plus, so 0 gives "0.00E+0".
  const auto e = s.find('E');
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  const char sign = exponent[0];
  std::string digits = exponent.substr(1);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return mantissa + "E" + sign + digits;
}

// Five decimals without a negative zero: a tiny negative value such as -0.000001 is rounded to
// "-0.00000" and then written as "0.00000".
std::string fixed_5(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  std::string s = buf;
  if (s == "-0.00000") s = "0.00000";
  return s;
}

}  // namespace

// Grid rows count from 1 and items from 0, so row 1 is the first item, the top halfspace. Callers
// must be ready for null, and also for a layer type their dynamic_cast does not accept.
generic_layer* Tlayer_controller::selected_layer() const { return item(grid_row - 1); }

// Shared path of the pane, foil and screen print exports. The checks that need no user come first,
// so no dialog opens for an export that cannot succeed. A cancelled or blank description, or no
// chosen folder, ends it with false and without a message.
bool Tlayer_controller::export_layer_as_database_entry(database_kind kind, const std::string& name) {
  generic_layer* layer = selected_layer();
  if (!layer) return false;
  const one_layer_texts& t = texts_of(kind);
  // 1. Every material of the layer must be in the material database.
  if (!materials_in_database({layer})) return false;
  // 2. The database folder.
  const std::string folder = database_path() + "/" + t.folder;
  if (!is_folder(folder)) {
    show_error_message(t.missing);
    return false;
  }
  // 3. Description (with the thickness of an incoherent layer) and folder.
  std::string proposal = name;
  auto* simple = dynamic_cast<simple_layer*>(layer);
  // The thickness is held in cm, hence the factor 10 for mm and 10000 for microns: 0.4 becomes " 4
  // mm" for a pane, 0.0038 becomes " 38 microns" for a foil. Coherent layers and screen prints get
  // the bare name. This is only the text offered in the dialog; the user may change it.
  if (simple && !simple->coherent) {
    if (kind == database_kind::pane)
      proposal += " " + trim(single_to_string(10.0f * simple->thickness, 2, 0)) + " mm";
    else if (kind == database_kind::foil)
      proposal += " " + trim(single_to_string(10000.0f * simple->thickness, 4, 0)) + " microns";
  }
  const auto description = user_interaction_service().input_box(t.caption, t.prompt, proposal);
  if (!description || trim(*description).empty()) return false;
  const auto chosen = user_interaction_service().choose_folder(t.folder_title, folder + "/");
  if (!chosen || chosen->empty()) return false;
  // 4. "1" and the layer's info line.
  return export_layer_list_as_text({layer}, (fs::path(*chosen) / (*description + ".ls")).string(), true, false);
}

bool Tlayer_controller::export_layer_as_pane(const std::string& name) {
  const bool ok = export_layer_as_database_entry(database_kind::pane, name);
  // database_changed may be unset, so it is tested before the call; it is called only when the
  // entry was really written.
  if (ok && database_changed) database_changed();
  return ok;
}
bool Tlayer_controller::export_layer_as_foil(const std::string& name) {
  return export_layer_as_database_entry(database_kind::foil, name);
}
bool Tlayer_controller::export_layer_as_screenprint(const std::string& name) {
  return export_layer_as_database_entry(database_kind::screenprint, name);
}

// Writes the whole stack, not just the selected layer, as a binary .lsb file, then optionally a
// small .emi text file with the same base name in a parallel folder tree. The selected row only
// decides which layer takes the entered name.
bool Tlayer_controller::export_layer_as_coating(const std::string& /*name*/) {
  const std::string coatings = database_path() + "/coatings";
  if (!is_folder(coatings)) {
    show_error_message("Error: Database folder for coatings could not be found!");
    return false;
  }
  auto& ui = user_interaction_service();
  const auto description = ui.input_box("New coating", "Enter description of new coating in database: ", "");
  if (!description || trim(*description).empty()) return false;
  // Only a Glass_coating takes the description as its coating name. With another layer type
  // selected the export goes on without naming anything.
  if (auto* g = dynamic_cast<Glass_coating*>(selected_layer())) g->set_coating_name(*description);
  const auto chosen = ui.choose_folder("Select folder for new coating", coatings + "/");
  if (!chosen || chosen->empty()) return false;
  // The chosen folder's place below the coatings folder.
  std::error_code ec;
  // With coatings/soft/a chosen, relative is "soft/a" and the emissivity file goes to
  // emissivity/soft/a. Both paths are normalised first, because the comparison is made purely on
  // their text and does not look at the disk.
  fs::path relative = fs::path(*chosen).lexically_normal().lexically_relative(fs::path(coatings).lexically_normal());
  // For the coatings folder itself ("."), or a folder outside it (".." in front), the subpath is
  // dropped and the .emi file goes directly into the emissivity folder. Keeping ".." would lead
  // the path out of that folder.
  if (relative.empty() || relative == "." || relative.string().starts_with("..")) relative.clear();
  // The first false leaves out the halfspaces, the same argument that export_stack_to_sql fills
  // with with_halfspaces.
  if (!export_stack_as_binary((fs::path(*chosen) / (*description + ".lsb")).string(), false, "", false, 1.0f, ""))
    return false;
  const auto emissivity = ui.input_box("New coating", "Enter normal emissivity: ", "0.03");
  // The emissivity is optional: after a cancel or an empty entry the coating is stored without an
  // .emi file. The entry is written as typed, followed by a line "normal". A failed write is
  // reported but does not turn the result into false, since the stack file already exists.
  if (emissivity && !emissivity->empty()) {
    const fs::path folder = fs::path(database_path()) / "emissivity" / relative;
    fs::create_directories(folder, ec);
    std::string error;
    if (!save_file_atomically((folder / (*description + ".emi")).string(), *emissivity + "\r\nnormal\r\n", &error))
      show_error_message("The emissivity file could not be written!\n\r" + error);
  }
  if (database_changed) database_changed();
  return true;
}

// ---------------------------------------------------------------------------
// The configuration database
// ---------------------------------------------------------------------------

bool Tlayer_controller::export_stack_to_sql(bool with_halfspaces) {
  // Without a stack list or a store attached to it, the export ends silently before anything is
  // asked.
  layer_stack_sql_store* store = the_stacks ? the_stacks->sql_store : nullptr;
  if (!store) return false;
  auto& ui = user_interaction_service();
  // The generation to write (the binary writer adds 0.00001 itself).
  const auto asked =
      ask_single(ui, "Object generation", "Enter object generation for saving the layer stack (use 2 digits): ",
                 trim(single_to_string(program_object_version, 10, 2)), {.minimum = 0.0, .minimum_excluded = true});
  if (!asked) return false;
  const float generation = *asked;
  std::vector<generic_layer*> layers;
  const int n = item_count();
  // With 5 items this collects indices 0 to 4 with the halfspaces and 1 to 3 without. A stack of
  // just two halfspaces gives an empty list in the second case.
  for (int i = with_halfspaces ? 0 : 1; i <= (with_halfspaces ? n - 1 : n - 2); ++i)
    layers.push_back(the_list[static_cast<std::size_t>(i)].get());
  const std::vector<std::string> missing = materials_missing_in_sql(layers);
  // One message for each missing material, so that the user sees the full list before the export
  // is given up.
  for (const std::string& name : missing)
    show_error_message("Error: " + name + " not in database!\n\r\n\rLayer stack will not be saved.");
  if (!missing.empty()) return false;
  const auto description =
      ui.input_box("Save layer stack to database", "Enter name of layer stack in database: ", object_name);
  if (!description) return false;
  const auto tag = ui.input_box("Save layer stack to database", "Enter tags for layer stack search: ", "");
  // Only a cancel stops here; an empty tag is passed on to the store.
  if (!tag) return false;
  // The unprotected binary stack file, written through a temporary file
  // of the per-user folder.
  const std::string file = temporary_filename_in_user_folder();
  if (file.empty()) return false;
  const bool written = export_stack_as_binary(file, with_halfspaces, "Dummy", false, 1.0f, "", generation, false);
  std::string error;
  // The file is read back under the size limit for object files. It must be read before the
  // removal below, which runs whether or not writing and reading succeeded, so no temporary file
  // is meant to stay behind.
  const auto bytes = written ? read_file_bytes(file, object_file_limit, &error) : std::nullopt;
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing; the result is ignored because
  // the data are already in memory.
  fs::remove(file, ec);
  if (!bytes) {
    // Shown only when the file was written but could not be read back; for a failed write this
    // method adds no message of its own.
    if (written) show_error_message("Error: The layer stack could not be stored in the database!\n\r" + error);
    return false;
  }
  const std::string data(bytes->begin(), bytes->end());
  if (!store->store_layer_stack(*description, *tag, data, &error)) {
    show_error_message("Error: The layer stack could not be stored in the database!\n\r" + error);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Ocean XML
// ---------------------------------------------------------------------------

std::string Tlayer_controller::ocean_xml(const std::string& material_name) {
  // Builds the text in memory from the current layer list, which must have been prepared with
  // prepare_layer_list_new beforehand, as ocean_export does. It writes 6 tables of 19 angles with
  // 81 wavelengths each, 9234 values, so the time is spent in the optical calculation of the inner
  // loop.
  const std::string eol = "\r\n";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + eol;
  out += "<oceanroot version=\"3.2.6\">" + eol;
  // The name is free user text; without the escaping an ampersand or a quote in it would break the
  // attribute.
  out += "\t<material type=\"specular\" name=\"" + xml_escaped(material_name) + "\" transparent=\"true\">" + eol;
  out += "\t\t<intlaw type=\"poltabulated\" name=\"intlaw\">" + eol;
  struct kind {
    const char* name;
    bool from_back, transmittance;
    std::uint8_t pol;
  };
  // Each row selects the side of incidence, reflectance or transmittance, and the polarisation
  // index handed to compute_r_t. Transmittance is tabulated for front incidence only, reflectance
  // for both sides.
  const kind kinds[] = {{"ers", false, false, 0}, {"irs", true, false, 0}, {"ts", false, true, 0},
                        {"erp", false, false, 1}, {"irp", true, false, 1}, {"tp", false, true, 1}};
  for (const kind& k : kinds) {
    out += std::string("\t\t\t<avspectrum name=\"") + k.name + "\" scale=\"angle\">" + eol;
    // Angles run from 0 to 90 degrees in steps of 5. The spectra are named 1 to 19, so angle 30 (a
    // = 6) is spectrum "7"; the angle itself is not written.
    for (int a = 0; a <= 18; ++a) {
      const float angle = 5.0f * static_cast<float>(a);
      out += "\t\t\t\t<spectrum type=\"tabulated\" name=\"" + std::to_string(a + 1) + "\">" + eol;
      std::string line = "\t\t\t\t\t";
      for (int i = 0; i <= 80; ++i) {
        // 380 to 780 nm in steps of 5, converted to wavenumbers in 1/cm: i = 24 gives 500 nm and
        // 20000. Three significant digits in exponent_3 are just enough for this grid; a finer
        // step such as 0.5 nm would print neighbouring points alike.
        const double wavelength_nm = 380.0 + 5.0 * i;
        const auto wavenumber = static_cast<float>(1e7 / wavelength_nm);
        // At 90 degrees nothing is calculated: the grazing limit, reflectance 1 and transmittance
        // 0, is written directly. The comparison with 0.01 tells this angle from the others.
        double value = k.transmittance ? 0.0 : 1.0;
        if (std::fabs(angle - 90.0f) > 0.01f) {
          // Incidence from the back is expressed by angles above 90: 30 degrees from the back
          // becomes 150.
          const float incidence = k.from_back ? 180.0f - angle : angle;
          // Must come before compute_r_t and with the same wavenumber and angle, as it sets up the
          // layers for exactly this pair.
          prepare_wavenumber_new(wavenumber, incidence);
          float R = 0.0f, T = 0.0f;
          compute_r_t(wavenumber, incidence, k.pol, R, T);
          value = k.transmittance ? T : R;
        }
        // Wavelengths are written in metres, each followed by its value, with tabs between them:
        // 380 nm starts the line with "3.80E-7".
        line += exponent_3(wavelength_nm * 1e-9) + "\t" + fixed_5(value) + "\t";
      }
      out += line + "\n\r" + eol;
      out += "\t\t\t\t</spectrum>" + eol;
    }
    out += "\t\t\t</avspectrum>" + eol;
  }
  out += "\t\t</intlaw>" + eol;
  out += "\t</material>" + eol;
  out += "</oceanroot>" + eol;
  return out;
}

bool Tlayer_controller::ocean_export() {
  auto& ui = user_interaction_service();
  const auto file = ui.save_file("Ocean export", "Ocean XML file (*.ocxml);;All files (*.*)", "*.ocxml");
  if (!file || file->empty()) return false;
  std::string fn = *file;
  // Only a name without an extension gets .ocxml: "glass" becomes "glass.ocxml", while "glass.xml"
  // stays as it is.
  if (fs::path(fn).extension().empty()) fn += ".ocxml";
  const auto name = ui.input_box("Ocean material name", "Enter material name: ", "");
  if (!name) return false;
  configuration_still_ok = true;
  // Prepared once for the whole export, after the dialogs, so a cancel costs no calculation.
  // ocean_xml relies on this list and does not check it.
  if (!prepare_layer_list_new()) {
    show_error_message("The layer stack could not be prepared; nothing was exported.");
    return false;
  }
  std::string error;
  if (!save_file_atomically(fn, ocean_xml(*name), &error)) {
    show_error_message("The Ocean file could not be written!\n\r" + error);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Wizard commands
// ---------------------------------------------------------------------------

namespace {

// A new material of the list from a wizard's result: grid and both eps arrays.
template <class Source>
dielectric_function_link* append_material(object_list* list, const Source& source) {
  // Gives null when the list is no Tdf_list or the new item has another type; the wizards then
  // return before they touch the layer. Source can be any type with min, max, no_points,
  // spectral_unit, real_data and imag_data.
  auto* dfl = dynamic_cast<Tdf_list*>(list);
  if (!dfl) return nullptr;
  auto* m = dynamic_cast<nv_dielectric_function*>(dfl->new_item(type_name_imported_df));
  if (!m) return nullptr;
  // The range is set before the data, with the same limits in both calls, so that grid and arrays
  // describe the same points.
  m->set_range(source.min, source.max, source.no_points, source.spectral_unit);
  m->set_data(source.min, source.max, source.real_data, source.imag_data);
  m->set_display_quantity(1);
  return m;
}

// Names the new material (asked), stores it in the material database with
// the comment; the name it got.
std::string store_new_material(object_list* list, dielectric_function_link* df, const std::string& comment) {
  auto* dfl = dynamic_cast<Tdf_list*>(list);
  vexor_object& m = df->df_object();
  const auto answer = user_interaction_service().input_box("New material in database",
                                                           "Enter the name of the new material: ", "---");
  // After a cancel or a blank answer the material keeps the name it got when it was created, and
  // it is stored under that name.
  if (answer && !trim(*answer).empty()) m.change_name(trim(*answer));
  if (auto* material = dynamic_cast<nv_dielectric_function*>(&m)) material->database_comment = comment;
  if (dfl) {
    const int index = dfl->index_of(&m);
    // A material not found in the list is not exported, yet its name is still returned.
    if (index >= 0) dfl->database_export_single(index, "DF of", false);
  }
  // Read back from the object, so the caller gets the name in force whether or not the user
  // entered one.
  return m.object_name;
}

}  // namespace

// Takes thickness and material from the wizard into the selected layer and then offers the layer
// for the pane database. Unlike the foil and screen print wizards it appends no material itself
// but looks one up by the name the wizard's window holds.
bool Tlayer_controller::start_pane_wizard() {
  auto* layer = dynamic_cast<simple_layer*>(selected_layer());
  if (!layer || layer->coherent) {
    show_error_message("Pane wizard only applicable to incoherent layers");
    return false;
  }
  // Created at first use and kept, so the wizard object is reused by later calls.
  if (!the_pane_wizard) the_pane_wizard = std::make_unique<Tpane_wizard>();
  if (!the_pane_wizard->run_modally()) return false;
  TMainWindow& w = *the_pane_wizard->nk_inversion_window;
  bool found = false;
  // When the lookup yields nothing, the layer keeps its former material and only the thickness
  // below changes.
  if (auto* df = layer_materials::pointer_to_df(the_df_list, w.the_df->object_name, found, false)) layer->df_ptr = df;
  // Microns to cm: 4000 becomes 0.4, which the pane export then proposes as "4 mm".
  layer->thickness = static_cast<float>(0.0001 * w.thickness);
  // The result is not used: if the user cancels the database entry, the layer still keeps its new
  // values and the wizard counts as completed.
  export_layer_as_pane("Test");
  update_plot();
  return true;
}

bool Tlayer_controller::start_pane_wizard_for_indexed_layer(int row) {
  // The row counts like grid_row, from 1, so row 2 is the layer below the top halfspace. The
  // selection stays on this row afterwards.
  grid_row = row;
  return start_pane_wizard();
}

bool Tlayer_controller::start_glass_coating_wizard() {
  auto* layer = dynamic_cast<Glass_coating*>(selected_layer());
  if (!layer) {
    show_error_message("Error!\n\rGlass coating wizard only applicable to objects of type \"Glass coating (measured)!\"");
    return false;
  }
  if (!the_glass_coating_wizard) the_glass_coating_wizard = std::make_unique<Tglass_coating_wizard>();
  // Set before every run, because the kept wizard would otherwise still point at the layer of an
  // earlier call.
  the_glass_coating_wizard->my_coating = layer;
  if (!the_glass_coating_wizard->run_modally()) return false;
  layer->my_data->auto_scale_graphics(true, true);
  export_layer_as_coating("");
  update_plot();
  return true;
}

bool Tlayer_controller::start_foil_wizard() {
  auto* layer = dynamic_cast<simple_layer*>(selected_layer());
  if (!layer) {
    show_error_message("Foil wizard not applicable to this type of layer");
    return false;
  }
  if (layer->coherent) {
    show_error_message("Foil wizard only applicable to incoherent layers");
    return false;
  }
  if (!the_foil_wizard) the_foil_wizard = std::make_unique<Tfoil_wizard>();
  if (!the_foil_wizard->run_modally()) return false;
  // Done before the layer is changed: if the material cannot be created, the layer keeps both its
  // thickness and its material.
  dielectric_function_link* df = append_material(the_df_list, *the_foil_wizard->my_imported_df);
  if (!df) return false;
  layer->thickness = 0.0001f * the_foil_wizard->thickness;
  layer->df_ptr = df;
  // The material has to be stored before export_layer_as_foil, which refuses a layer whose
  // materials are not in the database. The returned name becomes the start of the proposed
  // description, for example the name followed by " 38 microns".
  const std::string name = store_new_material(the_df_list, df, "New foil material");
  if (database_changed) database_changed();
  export_layer_as_foil(name);
  update_plot();
  return true;
}

bool Tlayer_controller::start_screenprint_wizard() {
  // Needs the screen_print type itself, not just a simple layer, because the area fraction is set
  // below.
  auto* layer = dynamic_cast<screen_print*>(selected_layer());
  if (!layer || layer->coherent) {
    show_error_message("Screenprint wizard only applicable to incoherent layers of type \"Screen print\"");
    return false;
  }
  if (!the_screenprint_wizard) the_screenprint_wizard = std::make_unique<Tscreenprint_wizard>();
  if (!the_screenprint_wizard->run_modally()) return false;
  dielectric_function_link* df = append_material(the_df_list, *the_screenprint_wizard->my_imported_df);
  if (!df) return false;
  layer->df_ptr = df;
  layer->area_fraction = the_screenprint_wizard->area_fraction;
  // The wizard already delivers cm here, so the factor 0.0001 of the other wizards is not applied.
  layer->thickness = static_cast<float>(the_screenprint_wizard->print_thickness_cm());
  // As with foils, the material is stored first so that the database check of the export can find
  // it.
  const std::string name = store_new_material(the_df_list, df, "New screenprint material");
  if (database_changed) database_changed();
  export_layer_as_screenprint(name);
  update_plot();
  return true;
}
