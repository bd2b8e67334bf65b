// The configuration file body (blocks 0 to 54) and the slider block of the
// engine main window's configurations.

#include "engine/configuration_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "acquisition/device_list.h"
#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "fitting/fit_action.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "simulation/spectra_list.h"
#include "spectra/field_base.h"
#include "views/password_hash.h"
#include "views/view_pages.h"

namespace {


// Compares one generation number with the bound of a block. The reader builds it from the version
// of the file, the writer from the version being written, and the refusal check from the version
// asked for. `below` is the exact opposite of `from`, so a version falls on one side of a bound
// and never on both. The optional blocks carry no marker in the stream, so reader and writer must
// make the same tests in the same order; one differing bound shifts everything that follows.
struct gates {
  float g;
  bool above(long double b) const { return generation_above(g, b); }
  bool from(long double b) const { return generation_from(g, b); }
  bool below(long double b) const { return !generation_from(g, b); }
};

// These two are a pair: a text written by `write_string` is read back by `read_string`. The lock
// field of block 9 is the exception, it uses the short string routines with a limit of 30.
std::string read_string(object_stream& s) { return read_checked_stream_string(s); }
void write_string(object_stream& s, const std::string& text) { save_string_to_stream(text, s); }

// The default pens without touching the pens in force.
void default_pens(configuration_globals& g) {
  // `set_default_pen_values` works on the shared drawing state, so the pens in force are copied
  // first, the defaults are read out of that state, and the copy is put back at the end.
  const auto saved = drawing().pen_info;
  set_default_pen_values();
  for (int i = 0; i < pen_count; ++i) {
    g.pen_width[static_cast<std::size_t>(i)] = drawing().pen_info[static_cast<std::size_t>(i)].width;
    g.pen_colour[static_cast<std::size_t>(i)] = drawing().pen_info[static_cast<std::size_t>(i)].color;
  }
  drawing().pen_info = saved;
}

// A text of 30 random letters that opens no lock: the lock field of files
// whose lock is stored in its one-way form.
std::string lock_placeholder() {
  // `sizeof` counts the closing zero of the literal, hence the minus one below: 62 usable
  // characters, indices 0 to 61. The length of 30 fills the lock field, which the writer limits to
  // 30 characters.
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string s(30, 'x');
  for (char& c : s) c = letters[rd() % (sizeof(letters) - 1)];
  return s;
}

// Reads a timer interval and refuses the file when it is negative. Zero passes.
std::int32_t read_interval(object_stream& s) {
  const std::int32_t v = s.read_i32();
  if (v < 0) throw stream_error("negative timer interval");
  return v;
}

// Reads a parameter that is tied to a quantity of the model: first the binding (kind, object, sub
// and third index, parameter), then the parameter's own data. The binding is resolved through
// `list`, so the objects it points at must have been loaded from earlier blocks.
void read_bound_parameter(object_stream& s, Tfit_parameter_list& list, fit_parameter& p) {
  const fit_parameter_binding b = fit_parameter_binding::read(s);
  read_debug_info_message("before the_fit_parameters.set_dialog_fit_parameter " + std::to_string(b.kind) + " " +
                          std::to_string(b.object_index) + " " + std::to_string(b.sub_index));
  list.set_dialog_fit_parameter(p, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
  p.load_config(s);
}

// Counterpart of `read_bound_parameter`: binding first, then the parameter. The order is part of
// the file format.
void write_bound_parameter(object_stream& s, Tfit_parameter_list& list, const fit_parameter& p) {
  list.stored_binding(p).store(s);
  p.store_config(s);
}

// Kind -1 ties the parameter to nothing. The reader uses it where a file holds no binding, so that
// no binding of the previous configuration survives.
void unbind(Tfit_parameter_list& list, fit_parameter& p) { list.set_dialog_fit_parameter(p, -1, 1, 1, 1, 1); }

}  // namespace

// ---------------------------------------------------------------------------
// reading

void read_configuration_body(TVEXOR_98_main& main, object_stream& s, configuration_lists& L, engine_settings& S,
                             configuration_globals& G) {
  // The body is read strictly in file order into the lists `L`, the settings `S` and the globals
  // `G`. A block that the file's generation does not hold is skipped without reading a byte, and
  // mostly a default is set instead. Errors leave as exceptions, and the window's place in `root`
  // is held back until the end.
  const gates gen{file_object_version};
  read_debug_info_message("Object version of file: " + single_to_string(file_object_version, 10, 7));
  const root_part_record root = vexor_object::read_root_part(s);
  read_debug_info_message("File object version " + single_to_string(file_object_version, 10, 5));

  // block 1: the lock in its one-way form (reserved in older programs)
  std::string lock_form;
  // Files above 4.44 begin with the lock text, which is empty when there is no lock. It is only
  // kept here, because block 9 reads its own lock field into `vexor_password` later and would
  // overwrite it.
  if (gen.above(4.44L)) lock_form = read_string(s);
  if (!lock_form.empty() && !is_password_hash_form(lock_form)) {
    // A lock in the one-way notation that is damaged or asks for too many
    // hash rounds refuses the file rather than dropping the lock.
    std::string problem;
    // Called only for the problem text it may fill in. A text that raises no problem is let
    // through here, but it is not used as a lock later, since block 9 asks for the one-way form
    // again.
    password_stored_form(lock_form, problem);
    if (!problem.empty()) throw stream_error(problem);
  }
  // block 2
  read_debug_info_message("Call DF list load_config");
  L.the_df_list->load_config(s);
  read_debug_info_message("Done DF list load_config");
  // block 3: the single stack of the oldest files
  if (gen.below(1.63L)) {
    // The links to the owner, the dielectric function list and the stack list are set before
    // `load_config`. The stack stays in the local pointer until it is read completely, so an
    // exception destroys it and the list never holds a half-read stack.
    auto stack = std::make_unique<Tlayer_controller>("Standard");
    stack->owner = L.stacks.get();
    stack->the_df_list = L.the_df_list.get();
    stack->the_stacks = L.stacks.get();
    stack->load_config(s);
    L.stacks->the_list.push_back(std::move(stack));
  }
  // block 4
  if (file_object_version >= 1.5f) {
    // Masters, views and stacks follow each other in this order in the file. The bound 1.5 is
    // exact in binary floating point, so the plain comparison with the `float` version needs no
    // helper. A file from 1.5 up to just under 1.63 passes both this test and the one above, so it
    // holds the single stack as well as the list.
    L.masters->load_config(s);
    read_debug_info_message("Loading view list");
    L.views->load_config(s);
    read_debug_info_message("Loading view list done");
    L.stacks->load_config(s);
    read_debug_info_message("Stacks loading done");
  }
  // Runs for every generation, after both ways of loading stacks and before the spectra are read.
  L.stacks->update_after_loading();
  read_debug_info_message("stacks.update_after_loading finished");
  // block 5
  L.the_spectra->load_config(s);
  read_debug_info_message("the_spectra.load_config finished");
  // The number of fit parameters is fixed from here on for this read. Block 11 sizes the slider
  // places by it and has no count of its own in the file.
  L.the_fit_parameters->load_config(s);
  read_debug_info_message("the_fit_parameters.load_config finished");
  // blocks 6 and 7
  L.the_fit_parameters->gridfit_multidimensional = gen.above(2.61L) ? s.read_bool() : false;
  if (gen.above(3.27L)) {
    L.the_fit_parameters->gridfit_export_to_file = s.read_bool();
    L.the_fit_parameters->gridfit_filename = read_string(s);
  } else {
    L.the_fit_parameters->gridfit_export_to_file = false;
  }
  // block 8
  if (gen.above(1.6399L)) {
    L.fp_sets->load_config(s);
    // Goes through `read_interval`, so a negative value ends the load instead of reaching the
    // timer.
    S.fp_set_timer_interval = read_interval(s);
  }
  // block 9
  if (gen.above(1.68L)) {
    // At most 30 characters. For a file whose lock is in the one-way form this is the random
    // placeholder, which is replaced a few lines below.
    S.vexor_password = read_short_string(s, 30);
    S.toolbar_method = s.read_bool();
    S.toolbar_acquire = s.read_bool();
    S.toolbar_import = s.read_bool();
    S.toolbar_start = s.read_bool();
    S.toolbar_export = s.read_bool();
    S.toolbar_workbook = s.read_bool();
    S.toolbar_view = s.read_bool();
    // This flag sits between two others in the stream. A file above 1.68 but not above 1.69 does
    // not hold it, and the next byte then already belongs to `menu_visible`.
    if (gen.above(1.69L)) S.toolbar_autoscale = s.read_bool();
    S.menu_visible = s.read_bool();
  } else {
    S.vexor_password.clear();
    S.toolbar_method = true;
    S.toolbar_acquire = false;
    S.toolbar_import = S.toolbar_start = S.toolbar_export = S.toolbar_workbook = S.toolbar_view = true;
    S.toolbar_autoscale = S.toolbar_menu = true;
  }
  // Must come after block 9 in both of its branches, since each of them sets `vexor_password`. The
  // one-way text from block 1 then takes the place of the placeholder.
  if (!lock_form.empty() && is_password_hash_form(lock_form)) S.vexor_password = lock_form;
  // block 10
  if (gen.above(1.9L)) {
    S.show_sliders_after_loading = s.read_bool();
    S.show_spectra_after_loading = s.read_bool();
  }
  // block 11
  L.sliders.assign(static_cast<std::size_t>(L.the_fit_parameters->no_fit_parameters()), {});
  if (gen.above(1.8L)) {
    // Needs the fit parameters of block 5 and the flag of block 10, which is handed on as the wish
    // to show each slider. When this block is absent, the line above has already given each
    // parameter a closed place.
    L.read_slider_places(s, S.show_sliders_after_loading);
    L.distributions->load_config(s);
    read_debug_info_message("distributions.load_config finished");
  }
  // block 12
  s.read_u8();
  // block 13
  if (gen.from(2.1L)) {
    read_debug_info_message("Reading 2.1 info");
    S.parameter_variation_min = s.read_f32();
    S.parameter_variation_max = s.read_f32();
    S.parameter_variation_np = s.read_i32();
    // Files from 2.1 to just under 2.101 have the range and number of points but no binding, so
    // the parameter is untied instead of keeping its old target.
    if (gen.from(2.101L)) {
      read_debug_info_message("before parameter_variation_the_parameter.load_config ");
      read_bound_parameter(s, *L.the_fit_parameters, *L.parameter_variation_the_parameter);
      read_debug_info_message("parameter_variation_the_parameter.load_config finished");
    } else {
      unbind(*L.the_fit_parameters, *L.parameter_variation_the_parameter);
    }
    // A reserved number: the writer puts 0 here and the value is dropped. It must still be read to
    // keep the stream in step.
    s.read_i32();
    S.parameter_fluctuation_np = s.read_i32();
    // Neither array has a length in the file. Their sizes in `engine_settings` decide how much is
    // read and written, so changing a size changes the format.
    for (auto& t : S.rating_threshold) t = s.read_f32();
    for (auto& d : S.rating_description) d = read_string(s);
    for (int k = 0; k < 5; ++k)
      read_debug_info_message("Rating " + std::to_string(k + 1) + ": " + S.rating_description[static_cast<std::size_t>(k)]);
    S.show_rating_flag = s.read_bool();
    S.sample_description = read_string(s);
    read_debug_info_message("sample:" + S.sample_description);
    S.rating = read_string(s);
    S.username = read_string(s);
    read_debug_info_message("User: " + S.username);
    S.dummy1 = s.read_f32();
    S.dummy2 = s.read_f32();
    S.dummy3 = s.read_f32();
    S.dummy4 = s.read_f32();
    // The first of the four spare numbers carries the status bar flag: the writer stores -1 for
    // hidden and 0 for visible. Anything not below zero counts as visible.
    S.statusbar_visible = !(S.dummy1 < 0.0f);
    S.save_workbook = s.read_bool();
    // The flag tells whether a workbook follows in the stream. Its content goes into a window
    // object of its own in `L`, not into the program's workbook; the batch window below is treated
    // the same way.
    if (S.save_workbook) {
      L.workbook_block = std::make_unique<Treport_window>(&main);
      L.workbook_block->load_config(s);
    }
    S.save_batch_window = s.read_bool();
    if (S.save_batch_window) {
      L.batch_block = std::make_unique<Treport_window>(&main);
      L.batch_block->load_config(s);
    }
  }
  // block 14
  if (gen.from(2.11L)) {
    // The folder is read even when the program setting forbids changing it, because the bytes must
    // be consumed either way. An empty text is what the writer stores for the standard folder.
    const std::string folder = read_string(s);
    if (!program_wide_settings().do_not_change_database_when_loading_configuration) G.database_path = folder;
  } else if (!program_wide_settings().do_not_change_database_when_loading_configuration) {
    G.database_path.clear();
  }
  // block 15
  unbind(*L.the_fit_parameters, *L.parameter_animation_the_parameter);
  read_debug_info_message("hi0");
  if (gen.from(2.18L)) {
    // As with the other timer, a negative interval refuses the file. The binding further down
    // relies on the fit parameter list being loaded already.
    S.parameter_animation_interval = read_interval(s);
    S.parameter_animation_min = s.read_f32();
    S.parameter_animation_max = s.read_f32();
    S.parameter_animation_np = s.read_i32();
    read_bound_parameter(s, *L.the_fit_parameters, *L.parameter_animation_the_parameter);
    read_debug_info_message("before the_spectrometers.load_config");
    L.the_spectrometers->load_config(s);
    read_debug_info_message("the_spectrometers.load_config finished");
  } else {
    S.parameter_animation_interval = 200;
  }
  // blocks 16 and 17
  S.save_acquired_spectra = gen.from(2.2L) ? s.read_bool() : false;
  // The tests follow the order in the file, not the order of the generations: this 2.65 flag
  // stands before the 2.21 block. Sorting the tests by number would break the reading of existing
  // files.
  S.start_fit_after_acquire = gen.from(2.65L) ? s.read_bool() : false;
  // blocks 18 and 19
  if (gen.from(2.21L)) {
    read_debug_info_message("before the_functions.load_config!");
    L.the_functions->load_config(s);
    read_debug_info_message("the_functions.load_config finished!");
  }
  if (gen.from(3.46L)) {
    read_debug_info_message("before final_numbers.load_config!");
    L.final_numbers->load_config(s);
    read_debug_info_message("final_numbers.load_config finished!");
  }
  // block 20
  if (gen.from(2.31L)) {
    S.synchronize_batch_right = s.read_bool();
    S.synchronize_batch_bottom = s.read_bool();
    S.batch_control_always_on_top = s.read_bool();
  } else {
    S.synchronize_batch_right = S.synchronize_batch_bottom = S.batch_control_always_on_top = false;
  }
  // block 21
  if (gen.from(2.33L)) {
    // A text and a number that the writer fills with an empty string and 0. Both are read only to
    // move past them.
    read_string(s);
    s.read_i32();
  }
  // block 22
  if (gen.from(2.48L)) L.the_special_computations->load_config(s);
  // blocks 23 and 24
  if (gen.from(2.62L)) {
    S.automation_acquire = s.read_bool();
    S.automation_time_interval = s.read_i32();
    S.automation_maximum_time = s.read_i32();
    S.automation_autostart = s.read_bool();
    S.automation_logging = s.read_bool();
  } else {
    S.automation_time_interval = 1000;
    S.automation_maximum_time = 0;
    S.automation_step = 0;
    S.automation_autostart = S.automation_logging = false;
  }
  S.automation_cycle = gen.from(2.63L) ? s.read_bool() : false;
  // blocks 25 to 29
  G.font_string = gen.from(2.85L) ? read_string(s) : "Times New Roman";
  G.suppress_thickness_information_flag = gen.from(3.28L) ? s.read_bool() : false;
  G.suppress_material_information_flag = gen.from(3.62L) ? s.read_bool() : false;
  G.use_subscript_superscript_control_chars = gen.from(3.34L) ? s.read_bool() : true;
  // The defaults are set for every pen first. The file then replaces only pens 1 to 16, so pen 0
  // keeps its default, and files before 3.37 get defaults throughout.
  default_pens(G);
  if (gen.from(3.37L)) {
    for (std::size_t i = 1; i <= 16; ++i) {
      G.pen_width[i] = s.read_i32();
      G.pen_colour[i] = s.read_u32();
    }
  }
  read_debug_info_message("Font: " + G.font_string);
  // blocks 30 to 34
  if (gen.from(3.42L)) {
    S.exclude_optical_functions_from_fit = s.read_bool();
    S.exclude_int_quants_from_fit = s.read_bool();
  } else {
    S.exclude_optical_functions_from_fit = S.exclude_int_quants_from_fit = false;
  }
  S.export_rounded_values_in_ole = gen.from(3.45L) ? s.read_bool() : false;
  if (gen.from(3.55L)) {
    S.ostrand_import_path = read_string(s);
    S.wvase32_import_path = read_string(s);
    S.sentech_import_path = read_string(s);
    S.scan_import_path = read_string(s);
  } else {
    S.ostrand_import_path.clear();
    S.wvase32_import_path.clear();
    S.sentech_import_path.clear();
    S.scan_import_path.clear();
  }
  S.quenta_ngq_import_path = gen.from(3.69L) ? read_string(s) : std::string();
  S.tohospec_import_path = file_object_version >= 4.0f ? read_string(s) : std::string();
  // block 35: Kubelka-Munk fit parameters
  L.km_fit_layer = nullptr;
  if (gen.from(3.74L)) {
    // The order and the mixed widths matter here: six floats, three 32-bit numbers, one byte for
    // the unit, two 32-bit indices and two flags.
    S.km_fit_min = s.read_f32();
    S.km_fit_max = s.read_f32();
    S.km_fit_s_min = s.read_f32();
    S.km_fit_s_max = s.read_f32();
    S.km_fit_k_min = s.read_f32();
    S.km_fit_k_max = s.read_f32();
    S.km_fit_np = s.read_i32();
    S.km_grid_k = s.read_i32();
    S.km_grid_s = s.read_i32();
    S.km_fit_unit = s.read_u8();
    // The layer is stored as a pair of positions: the stack in the stack list and the layer within
    // that stack. -1 means no layer. The pair can be turned into a pointer at this place because
    // the stacks were read in block 4; with a negative index or no such stack the pointer stays
    // null.
    const std::int32_t stack_index = s.read_i32();
    const std::int32_t layer_index = s.read_i32();
    S.km_fit_grid = s.read_bool();
    S.km_fit_incl_nb = s.read_bool();
    if (stack_index > -1 && layer_index > -1)
      if (Tlayer_controller* st = L.stacks->stack(stack_index)) L.km_fit_layer = st->item(layer_index);
  } else {
    S.initialize_km_fit_parameters();
  }
  // blocks 36 to 47
  L.the_fit_parameters->user_defined_number_of_grid_points = gen.from(3.76L) ? s.read_i32() : 200;
  // Each of these lines reads its value only if the generation holds it and otherwise sets the
  // default, so nothing carries over from the configuration loaded before. The bounds are again in
  // file order: 4.19 stands before 3.84.
  S.time_threshold = gen.from(3.8L) ? s.read_f32() : 0.0f;
  S.max_fit_iterations = gen.from(4.19L) ? s.read_i32() : 0;
  S.tolerance = gen.from(3.84L) ? s.read_f32() : 1e-5f;
  if (gen.from(3.92L)) {
    G.honey_mode_global_mobility = s.read_f32();
    G.honey_mode_use_global_mobility = s.read_bool();
  } else {
    G.honey_mode_global_mobility = 0.02f;
    G.honey_mode_use_global_mobility = true;
  }
  S.no_fit_restarts = file_object_version >= 4.0f ? s.read_i32() : 0;
  S.merge_sample_name_and_index = gen.from(4.06L) ? s.read_bool() : false;
  if (gen.from(4.13L)) {
    S.sql_database_name = read_string(s);
    S.sql_database_description = read_string(s);
    S.sql_database_tags = read_string(s);
    S.sql_database_materials = read_string(s);
  } else {
    S.sql_database_name.clear();
    S.sql_database_description.clear();
    S.sql_database_tags.clear();
    S.sql_database_materials.clear();
  }
  if (gen.from(4.3L)) {
    S.automatic_substrate_update = s.read_bool();
    S.automatic_substrate_update_material = read_string(s);
    S.automatic_substrate_file_delete = s.read_bool();
    S.automatic_substrate_update_no_files_to_keep = s.read_i32();
  } else {
    S.automatic_substrate_update = false;
    S.automatic_substrate_update_material.clear();
    S.automatic_substrate_file_delete = true;
    S.automatic_substrate_update_no_files_to_keep = 100;
  }
  if (gen.from(4.47L)) {
    S.data_acquisition_series_no_points = s.read_i32();
    S.data_acquisition_series_delay_ms = s.read_i32();
  } else {
    S.data_acquisition_series_no_points = 10;
    S.data_acquisition_series_delay_ms = 2000;
  }
  G.ojl_model_minimum_gamma = gen.from(4.49L) ? s.read_f32() : 150.0f;
  if (gen.from(4.53L)) {
    S.quenta_51_path = read_string(s);
    S.quenta_51_pane_id = s.read_i32();
  } else {
    S.quenta_51_path.clear();
    S.quenta_51_pane_id = 0;
  }
  // block 48: SQL parameters
  if (gen.from(4.58L)) {
    const std::string connection = read_string(s);
    const std::string database = read_string(s);
    read_string(s);  // results query: written, not used on reading
    // An empty text in the file leaves the connection setting in force untouched, unlike the texts
    // of the other blocks, which are replaced even by an empty one.
    if (!connection.empty()) S.ado_connection_string = connection;
    if (!database.empty()) S.ado_default_database = database;
  }
  G.tec5_specific_ini_file = gen.from(4.59L) ? read_string(s) : std::string();
  if (gen.from(4.72L)) {
    S.measurement_series_product = read_string(s);
    S.measurement_series_sample = read_string(s);
    S.measurement_series_n = s.read_i32();
    S.measurement_series_count = s.read_i32();
  } else {
    S.measurement_series_product = S.measurement_series_sample = "---";
    S.measurement_series_n = S.measurement_series_count = 0;
  }
  // block 51: pre-fit script and global peaks
  if (gen.from(4.76L)) {
    S.pre_fit_script = read_string(s);
    // The count decides how many triples follow. With zero or less nothing more is read for the
    // peaks.
    const std::int32_t n = s.read_i32();
    if (n > 0) {
      // Each peak takes 12 bytes, three floats of 4 bytes, so a count of 3 asks for 36 bytes. The
      // check stands before the three `assign` calls, so that a damaged count is caught before
      // memory is requested for it.
      s.require(static_cast<std::size_t>(n), 12, "global peaks");
      G.global_peak_position.assign(static_cast<std::size_t>(n), 0.0f);
      G.global_peak_height.assign(static_cast<std::size_t>(n), 0.0f);
      G.global_peak_position_averaged.assign(static_cast<std::size_t>(n), 0.0f);
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        G.global_peak_position[i] = s.read_f32();
        G.global_peak_height[i] = s.read_f32();
        G.global_peak_position_averaged[i] = s.read_f32();
      }
    }
    G.global_peak_number_of = n;
  } else {
    S.pre_fit_script.clear();
    G.global_peak_number_of = 0;
    G.global_peak_position.clear();
    G.global_peak_height.clear();
    G.global_peak_position_averaged.clear();
  }
  S.skip_window_update_during_fit = gen.from(4.79L) ? s.read_bool() : false;
  if (gen.from(4.83L)) {
    S.external_ole_servers_wanted_number_of = s.read_i32();
    S.external_ole_servers_method = read_string(s);
  } else {
    S.external_ole_servers_wanted_number_of = 0;
    S.external_ole_servers_method.clear();
  }
  S.after_loading_script = gen.from(4.93L) ? read_string(s) : std::string();
  // The tail is read by the main window itself and is the counterpart of `write_tail`. After it
  // the stream must be at its end, so a new block has to be added to both sides.
  main.read_tail(s, L, S);
  // The window's place is taken only from a file that was read completely.
  if (!s.at_end()) throw stream_error("unexpected data after the last block");
  main.apply_root_part(root);
}

// ---------------------------------------------------------------------------
// writing

void write_configuration_body(TVEXOR_98_main& m, object_stream& s) {
  // Writes the blocks in exactly the order `read_configuration_body` expects, gated by
  // `program_object_version`, which therefore decides the generation of the result. Most values
  // come from the main window, but fonts, pens and some model flags come straight from the shared
  // globals.
  const gates gen{program_object_version};
  m.write_root_part(s);
  // A clear lock of an older file is converted to its one-way form now.
  if (!m.vexor_password.empty() && !is_password_hash_form(m.vexor_password))
    m.vexor_password = password_hash_form(m.vexor_password);
  // After the conversion above any lock that is not empty is in its one-way form, so this is true
  // for every locked configuration.
  const bool hashed_lock = !m.vexor_password.empty();
  if (gen.above(4.44L)) write_string(s, hashed_lock ? m.vexor_password : std::string());
  m.the_df_list->store_config(s);
  // Takes the first stack without testing for it. `configuration_save_refusal` turns down a
  // generation below 1.63 when there is no stack, so it has to be asked before writing.
  if (gen.below(1.63L)) m.stacks->stack(0)->store_config(s);
  if (program_object_version >= 1.5f) {
    m.masters->store_config(s);
    m.views->store_config(s);
    m.stacks->store_config(s);
  }
  m.the_spectra->store_config(s);
  m.the_fit_parameters->store_config(s);
  if (gen.above(2.61L)) s.write_bool(m.the_fit_parameters->gridfit_multidimensional);
  if (gen.above(3.27L)) {
    s.write_bool(m.the_fit_parameters->gridfit_export_to_file);
    write_string(s, m.the_fit_parameters->gridfit_filename);
  }
  if (gen.above(1.6399L)) {
    m.fp_sets->store_config(s);
    s.write_i32(m.fp_set_timer_interval);
  }
  if (gen.above(1.68L)) {
    // The one-way form goes into block 1 only. This field gets 30 random characters instead, so
    // the lock cannot be read from it and a reader that knows only this field still finds a lock
    // rather than an empty one.
    write_short_string(s, hashed_lock ? lock_placeholder() : m.vexor_password, 30);
    // The order of this list is the file order and must match the reads of block 9 one by one.
    for (bool b : {m.toolbar_method, m.toolbar_acquire, m.toolbar_import, m.toolbar_start, m.toolbar_export,
                   m.toolbar_workbook, m.toolbar_view})
      s.write_bool(b);
    if (gen.above(1.69L)) s.write_bool(m.toolbar_autoscale);
    s.write_bool(m.menu_visible);
  }
  if (gen.above(1.9L)) {
    s.write_bool(m.show_sliders_after_loading);
    s.write_bool(m.show_spectra_after_loading);
  }
  if (gen.above(1.8L)) {
    m.write_slider_places(s);
    m.distributions->store_config(s);
  }
  // Block 12 is a single byte with the fixed value 1; the reader ignores it.
  s.write_u8(1);
  if (gen.from(2.1L)) {
    s.write_f32(m.parameter_variation_min);
    s.write_f32(m.parameter_variation_max);
    s.write_i32(m.parameter_variation_np);
    if (gen.from(2.101L)) write_bound_parameter(s, *m.the_fit_parameters, *m.parameter_variation_the_parameter);
    s.write_i32(0);
    s.write_i32(m.parameter_fluctuation_np);
    for (float t : m.rating_threshold) s.write_f32(t);
    for (const auto& d : m.rating_description) write_string(s, d);
    s.write_bool(m.show_rating_flag);
    // The qualified name selects the member of the `engine_settings` base, which is the one the
    // reader fills through `S`.
    write_string(s, m.engine_settings::sample_description);
    write_string(s, m.rating);
    write_string(s, m.username);
    s.write_f32(m.statusbar_visible ? 0.0f : -1.0f);
    s.write_f32(m.dummy2);
    s.write_f32(m.dummy3);
    s.write_f32(m.dummy4);
    s.write_bool(m.save_workbook);
    // The flag is already in the stream when the workbook is stored. Were a failure passed over,
    // the file would announce a block it does not hold, so the whole save ends with an exception.
    // The batch window follows the same rule.
    if (m.save_workbook && !m.program_workbook->store_config(s)) throw stream_error("the workbook could not be stored");
    s.write_bool(m.save_batch_window);
    if (m.save_batch_window && !m.the_batch_control->store_config(s))
      throw stream_error("the batch window could not be stored");
  }
  if (gen.from(2.11L)) {
    const std::string& path = program_wide_settings().database_path;
    const std::string standard = file_in_executable_directory("database");
    // The standard folder, compared without regard to case, is stored as an empty text, so the
    // file does not carry the path of this installation. Any other folder is written as it stands.
    write_string(s, lower_case(path) == lower_case(standard) ? std::string() : path);
  }
  if (gen.from(2.18L)) {
    s.write_i32(m.parameter_animation_interval);
    s.write_f32(m.parameter_animation_min);
    s.write_f32(m.parameter_animation_max);
    s.write_i32(m.parameter_animation_np);
    write_bound_parameter(s, *m.the_fit_parameters, *m.parameter_animation_the_parameter);
    m.the_spectrometers->store_config(s);
  }
  if (gen.from(2.2L)) s.write_bool(m.save_acquired_spectra);
  if (gen.from(2.65L)) s.write_bool(m.start_fit_after_acquire);
  if (gen.from(2.21L)) m.the_functions->store_config(s);
  if (gen.from(3.46L)) m.final_numbers->store_config(s);
  if (gen.from(2.31L)) {
    s.write_bool(m.synchronize_batch_right);
    s.write_bool(m.synchronize_batch_bottom);
    s.write_bool(m.batch_control_always_on_top);
  }
  if (gen.from(2.33L)) {
    write_string(s, {});
    s.write_i32(0);
  }
  if (gen.from(2.48L)) m.the_special_computations->store_config(s);
  if (gen.from(2.62L)) {
    s.write_bool(m.automation_acquire);
    s.write_i32(m.automation_time_interval);
    s.write_i32(m.automation_maximum_time);
    s.write_bool(m.automation_autostart);
    s.write_bool(m.automation_logging);
  }
  if (gen.from(2.63L)) s.write_bool(m.automation_cycle);
  // From here to the pens the values in force are written, while the reader collects them in `G`
  // and leaves the drawing state alone.
  if (gen.from(2.85L)) write_string(s, drawing().font_string);
  if (gen.from(3.28L)) s.write_bool(suppress_thickness_information_flag);
  if (gen.from(3.62L)) s.write_bool(suppress_material_information_flag);
  if (gen.from(3.34L)) s.write_bool(drawing().use_subscript_superscript_control_chars);
  if (gen.from(3.37L)) {
    // Pen 0 is not part of the format; the loop bounds must stay equal to those of the reader.
    for (std::size_t i = 1; i <= 16; ++i) {
      s.write_i32(drawing().pen_info[i].width);
      s.write_u32(drawing().pen_info[i].color);
    }
  }
  if (gen.from(3.42L)) {
    s.write_bool(m.exclude_optical_functions_from_fit);
    s.write_bool(m.exclude_int_quants_from_fit);
  }
  if (gen.from(3.45L)) s.write_bool(m.export_rounded_values_in_ole);
  if (gen.from(3.55L)) {
    write_string(s, m.ostrand_import_path);
    write_string(s, m.wvase32_import_path);
    write_string(s, m.sentech_import_path);
    write_string(s, m.scan_import_path);
  }
  if (gen.from(3.69L)) write_string(s, m.quenta_ngq_import_path);
  if (program_object_version >= 4.0f) write_string(s, m.tohospec_import_path);
  if (gen.from(3.74L)) {
    s.write_f32(m.km_fit_min);
    s.write_f32(m.km_fit_max);
    s.write_f32(m.km_fit_s_min);
    s.write_f32(m.km_fit_s_max);
    s.write_f32(m.km_fit_k_min);
    s.write_f32(m.km_fit_k_max);
    s.write_i32(m.km_fit_np);
    s.write_i32(m.km_grid_k);
    s.write_i32(m.km_grid_s);
    s.write_u8(m.km_fit_unit);
    // With no layer chosen, or with one that belongs to no stack, both indices are written as -1,
    // and the reader then ends up with no layer.
    Tlayer_controller* st = m.km_fit_layer ? m.the_layer_controller_of_layer(m.km_fit_layer) : nullptr;
    s.write_i32(st ? m.the_layer_controller_index(st) : -1);
    s.write_i32(st ? m.the_layer_index(m.km_fit_layer) : -1);
    s.write_bool(m.km_fit_grid);
    s.write_bool(m.km_fit_incl_nb);
  }
  if (gen.from(3.76L)) s.write_i32(m.the_fit_parameters->user_defined_number_of_grid_points);
  if (gen.from(3.8L)) s.write_f32(m.time_threshold);
  if (gen.from(4.19L)) s.write_i32(m.max_fit_iterations);
  if (gen.from(3.84L)) s.write_f32(m.tolerance);
  if (gen.from(3.92L)) {
    s.write_f32(honey_mode_global_mobility);
    s.write_bool(honey_mode_use_global_mobility);
  }
  if (program_object_version >= 4.0f) s.write_i32(m.no_fit_restarts);
  if (gen.from(4.06L)) s.write_bool(m.merge_sample_name_and_index);
  if (gen.from(4.13L)) {
    write_string(s, m.sql_database_name);
    write_string(s, m.sql_database_description);
    write_string(s, m.sql_database_tags);
    write_string(s, m.sql_database_materials);
  }
  if (gen.from(4.3L)) {
    s.write_bool(m.automatic_substrate_update);
    write_string(s, m.automatic_substrate_update_material);
    s.write_bool(m.automatic_substrate_file_delete);
    s.write_i32(m.automatic_substrate_update_no_files_to_keep);
  }
  if (gen.from(4.47L)) {
    s.write_i32(m.data_acquisition_series_no_points);
    s.write_i32(m.data_acquisition_series_delay_ms);
  }
  if (gen.from(4.49L)) s.write_f32(ojl_model_minimum_gamma);
  if (gen.from(4.53L)) {
    write_string(s, m.quenta_51_path);
    s.write_i32(m.quenta_51_pane_id);
  }
  if (gen.from(4.58L)) {
    write_string(s, m.ado_connection_string);
    write_string(s, m.ado_default_database);
    write_string(s, m.ado_results_query);
  }
  if (gen.from(4.59L)) write_string(s, tec5_specific_ini_file);
  if (gen.from(4.72L)) {
    write_string(s, m.engine_settings::measurement_series_product);
    write_string(s, m.engine_settings::measurement_series_sample);
    s.write_i32(m.engine_settings::measurement_series_n);
    s.write_i32(m.engine_settings::measurement_series_count);
  }
  if (gen.from(4.76L)) {
    write_string(s, m.pre_fit_script);
    // Works on one copy of the globals, so the count and the three lists come from the same
    // moment. A negative count is raised to 0.
    const configuration_globals g = configuration_globals::current();
    const std::int32_t n = std::max<std::int32_t>(0, g.global_peak_number_of);
    s.write_i32(n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      // The lists may be shorter than the count. Missing entries are written as 0, because the
      // reader expects three floats for each counted peak: with a count of 3 and only 2 heights,
      // the third height becomes 0.
      s.write_f32(i < g.global_peak_position.size() ? g.global_peak_position[i] : 0.0f);
      s.write_f32(i < g.global_peak_height.size() ? g.global_peak_height[i] : 0.0f);
      s.write_f32(i < g.global_peak_position_averaged.size() ? g.global_peak_position_averaged[i] : 0.0f);
    }
  }
  if (gen.from(4.79L)) s.write_bool(m.skip_window_update_during_fit);
  if (gen.from(4.83L)) {
    // The number asked for, not the number running (a cap or a failed start
    // must not shrink what the file asks for).
    s.write_i32(m.external_ole_servers_wanted_number_of);
    write_string(s, m.external_ole_servers_method);
  }
  if (gen.from(4.93L)) write_string(s, m.after_loading_script);
  // Last step, matching `read_tail`; nothing may be written after it, since the reader refuses
  // left-over data.
  m.write_tail(s);
}

// Returns the reason why the current configuration does not fit into files of the given
// generation, or an empty text when it does. The first reason found wins. It compares the contents
// with the bounds used by the writer, so a bound changed there must be changed here too.
std::string configuration_save_refusal(TVEXOR_98_main& m, float generation) {
  const gates gen{generation};
  const std::string g = generation_text(generation);
  if (gen.below(1.63L) && m.stacks->item_count() == 0) return "Error exporting old file: No default layer stack found";
  // Under 1.5 the writer leaves out masters, views and the stack list and stores just the first
  // stack. Without this refusal the rest would be lost silently.
  if (generation < 1.5f &&
      (m.stacks->item_count() > 1 || m.masters->no_masters() > 0 || m.views->page_count() > 0))
    return "The configuration cannot be saved for generation " + g +
           ": files of that generation hold one layer stack and no master parameters or views.";
  // The same bound as the fit parameter set block of the writer, 1.6399, tested the other way
  // round.
  if (!gen.above(1.6399L) && m.fp_sets->no_fp_sets() > 0)
    return "The configuration cannot be saved for generation " + g +
           ": files of that generation hold no fit parameter sets.";
  // Up to 4.44 there is no field for the one-way form, and the short lock field would hold only
  // the random placeholder that no password opens. Hence the refusal names 4.45 as the first
  // usable generation.
  if (!m.vexor_password.empty() && !gen.above(4.44L))
    return "The configuration cannot be saved for generation " + g +
           " with its configuration lock: save it for generation 4.45 or newer, or remove the lock first.";
  return {};
}

// Picks the generation for a save. The extension .vx98, in any case, goes before the filter chosen
// in the dialog; a filter without an entry here gives the program's current generation.
float configuration_save_generation(const std::string& file_name, int filter_index) {
  if (lower_case(std::filesystem::path(file_name).extension().string()) == ".vx98") return generation_vx98;
  switch (filter_index) {
    case 2: return generation_2_2;
    case 3: return generation_2_0;
    case 4: {
      // The typed number must be above 0, so the 0 returned when no number was given cannot be
      // mistaken for an entry. The caller has to test for it.
      const auto v = ask_single("VEXOR version", "Enter VEXOR version for saving the configuration: ", "2.0",
                                {.minimum = 0.0, .minimum_excluded = true});
      // The small addition lifts the number just over the typed one: 2.0 becomes about 2.00001, so
      // rounding to `float` does not drop it under the bound it names.
      return v ? *v + 1e-05f : 0.0f;
    }
    default: return program_object_version;
  }
}

// Writes one number per fit parameter, 1 for a slider that is shown and 0 otherwise, and the
// position only after a 1. Three parameters with just the second slider open at left 100, top 40
// give 0, 1, 100, 40, 0. A slider that exists but is hidden counts as closed.
void configuration_lists::write_slider_places(object_stream& s) const {
  for (int i = 0; i < the_fit_parameters->no_fit_parameters(); ++i) {
    const fit_parameter_slider* slider = the_fit_parameters->item(i)->the_slider.get();
    const bool open = slider && slider->shown();
    s.write_i32(open ? 1 : 0);
    if (open) {
      s.write_i32(slider->left());
      s.write_i32(slider->top());
    }
  }
}

// Reads what `write_slider_places` wrote, with the number of entries taken from the fit parameter
// list, which must be loaded first. `show` is the same for all sliders of the file.
void configuration_lists::read_slider_places(object_stream& s, bool show) {
  sliders.assign(static_cast<std::size_t>(the_fit_parameters->no_fit_parameters()), {});
  for (int i = 0; i < the_fit_parameters->no_fit_parameters(); ++i) {
    // Any value other than 1 means closed, and no position follows it. The place then keeps the
    // state given by `assign`.
    if (s.read_i32() != 1) continue;
    slider_place& place = sliders[static_cast<std::size_t>(i)];
    place.open = true;
    place.left = s.read_i32();
    place.top = s.read_i32();
    place.show = show;
    // The slider is only created here. Position and visibility wait in `sliders` until
    // `place_sliders` applies them.
    the_fit_parameters->item(i)->create_slider(the_fit_parameters.get());
  }
}

// Second half of loading the sliders, to be called after `read_slider_places`. It matches places
// and parameters by index, so the order of the parameters must not change in between.
void configuration_lists::place_sliders() {
  // The shorter of the two lists sets the limit, so parameters added or removed since the reading
  // cannot lead past the end of either.
  const int n = std::min(the_fit_parameters->no_fit_parameters(), static_cast<int>(sliders.size()));
  for (int i = 0; i < n; ++i) {
    const slider_place& place = sliders[static_cast<std::size_t>(i)];
    fit_parameter_slider* slider = the_fit_parameters->item(i)->the_slider.get();
    if (!place.open || !slider) continue;
    // An open slider gets its stored position even if it is not to be shown, so it appears there
    // when it is opened later.
    slider->place(place.left, place.top);
    if (place.show) slider->show();
  }
}
