#include "engine/customer_imports.h"

#include <filesystem>
#include <system_error>

#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/customer_files.h"
#include "engine/engine_model.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/instrument_text_formats.h"
#include "spectra/opus_zeiss_files.h"
#include "spectra/scan_data.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/pane_wizard.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/material_list.h"
#include "views/view_pages.h"
#include <algorithm>

namespace fs = std::filesystem;

namespace {

exsitu_import_dialog_handler& dialog_handler() {
  static exsitu_import_dialog_handler h;
  return h;
}
constexpr const char* all_files_filter = "All file types (*.*)";

std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }
// The file name without folder and without its last four characters.
std::string name_without_extension4(const std::string& path) {
  const std::string n = name_of(path);
  return n.size() > 4 ? n.substr(0, n.size() - 4) : std::string();
}

// The main window's generic open dialog, started in `folder` when it exists.
std::optional<std::string> open_in(const std::string& folder) {
  std::error_code ec;
  const std::string start = !folder.empty() && fs::is_directory(folder, ec) ? folder + "/" : std::string();
  auto chosen = user_interaction_service().open_file("Open", all_files_filter, start);
  // A folder is no choice of a file (an unattended service answers the start folder).
  if (chosen && (chosen->empty() || fs::is_directory(*chosen, ec))) return std::nullopt;
  return chosen;
}

std::optional<std::vector<std::string>> load_lines(const std::string& path) {
  std::string error;
  auto text = read_file_text(path, measurement_file_limit, &error);
  if (!text) {
    show_error_message(error.empty() ? "The file " + path + " could not be read." : error);
    return std::nullopt;
  }
  return lines_of_text(*text);
}

void update_command(TVEXOR_98_main& m) {
  m.update_data();
  m.update_plot();
}

// The file of an import chosen in the open dialog started in `folder`, which
// then remembers the file's folder. Without a choice the command says so and
// ends: "No file selected", and the data and plot are brought up to date.
std::optional<std::string> chosen_import_file(TVEXOR_98_main& m, std::string& folder) {
  auto file = open_in(folder);
  if (!file) {
    show_error_message(no_file_selected_message);
    update_command(m);
    return std::nullopt;
  }
  folder = folder_part_of(*file);
  return file;
}

template <class F>
void for_each_flagged_spectrum(TVEXOR_98_main& m, F f) {
  if (!m.the_spectra) return;
  for (int i = 0; i < m.the_spectra->count(); ++i) {
    TSpectrum_simulation* s = m.the_spectra->spectrum(i);
    if (s && s->import_measured_data) f(*s, i);
  }
}

std::string two_decimals(float v) { return trim(single_to_string(v, 10, 2)); }

// A spectrum took its measured data from a file: the file is noted (the fit
// results name it) and the spectrum's after-import action runs.
// A customer's table read into the measured data of s (values of the
// table's own layout, which declares no unit or quantity).
void took_values(TSpectrum_simulation& s, const std::string& file) {
  s.experiment->configuration_filename = file;
  s.after_import_action();
}

// A customer's file into the measured data of s by the spectrum's own import.
bool took(TSpectrum_simulation& s, const std::string& file, int format, int option = 0) {
  spectrum_import_result r = s.read_measured_file(file, format, option);
  const bool ok = s.take_measured_data(r);
  r.messages.show();
  if (ok) s.experiment->configuration_filename = file;
  return ok;
}

void set_sample(TVEXOR_98_main& m, const std::string& text) {
  m.engine_settings::sample_description = text;
  m.sample_label = text;
}

}  // namespace

void set_exsitu_import_dialog_handler(exsitu_import_dialog_handler handler) { dialog_handler() = std::move(handler); }

exsitu_import_answer proposed_exsitu_import_answer(const exsitu_import_request& request) {
  return exsitu_import_answer{request.sample, request.selected, request.merge, request.yt_text, request.yr_text};
}

std::optional<exsitu_import_answer> run_exsitu_import_dialog(const exsitu_import_request& request) {
  if (dialog_handler()) return dialog_handler()(request);
  return proposed_exsitu_import_answer(request);
}

namespace {

// The stack's pane wizard, created when the stack has none yet (kept by the
// stack); a new wizard makes the material list's database the current
// material database, so that its result goes where the materials come from.
Tpane_wizard& pane_wizard_of(TVEXOR_98_main& m, Tlayer_controller& stack) {
  if (!stack.the_pane_wizard) {
    stack.the_pane_wizard = std::make_unique<Tpane_wizard>();
    if (m.the_df_list && !m.the_df_list->filepath_database().empty()) {
      // The list's folder is "<database>/materials/".
      const fs::path materials = fs::path(m.the_df_list->filepath_database()).parent_path();
      program_wide_settings().database_path = materials.parent_path().string();
    }
  }
  return *stack.the_pane_wizard;
}

// A spectrum read for the wizard's inversion window, then both axes scaled.
void scaled_after_reading(Tgeneric_y_field& field, bool read) {
  if (read) field.auto_scale_graphics(true, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Ostrand
// ---------------------------------------------------------------------------

namespace {

void save_ostrand_positions(TVEXOR_98_main& m, const std::vector<std::string>& entries) {
  m.ostrand_no_positions = static_cast<std::int32_t>(entries.size());
  const std::vector<int> numbers = ostrand_position_numbers(entries);
  m.ostrand_positions.assign(numbers.begin(), numbers.end());
}

void ostrand_import(TVEXOR_98_main& m, bool insitu, bool pane_wizard) {
  const auto file = open_in(m.ostrand_import_path);
  if (!file) return;
  program_settings& settings = program_wide_settings();
  m.ostrand_import_path = folder_part_of(*file);
  auto lines = load_lines(*file);
  if (lines) {
    if (m.the_spectra) m.the_spectra->delete_all_ostrand_r_t_measurements();
    ostrand_layout layout =
        ostrand_positions(*lines, insitu, settings.ostrand_exsitu_YT_maximum, settings.ostrand_exsitu_YR_minimum);
    for (const std::string& message : layout.messages) show_error_message(message);
    if (layout.position_row >= 0 && layout.first_position_column > 0)
      m.ostrand_first_position_column = layout.first_position_column;
    if (layout.ok) {
      save_ostrand_positions(m, layout.entries);
      exsitu_import_request request;
      request.file_name = *file;
      request.sample = name_without_extension4(*file);
      request.positions = layout.entries;
      const int n = static_cast<int>(layout.entries.size());
      request.selected = settings.ostrand_exsitu_default_position_index < n
                             ? std::max(0, settings.ostrand_exsitu_default_position_index)
                             : (n > 0 ? 0 : -1);
      request.merge = settings.ostrand_exsitu_default_merge;
      request.yt_text = two_decimals(settings.ostrand_exsitu_YT_maximum);
      request.yr_text = two_decimals(settings.ostrand_exsitu_YR_minimum);
      const auto answer = run_exsitu_import_dialog(request);
      if (answer) {
        const int p = answer->selected;
        settings.ostrand_exsitu_default_samplename = answer->sample;
        settings.ostrand_exsitu_default_position_index = p;
        settings.ostrand_exsitu_default_merge = answer->merge;
        m.ostrand_last_file = *file;
        const std::string entry = p >= 0 && p < n ? layout.entries[static_cast<std::size_t>(p)] : std::string();
        if (!pane_wizard) {
          for_each_flagged_spectrum(m, [&](TSpectrum_simulation& s, int) {
            if (s.is_ellipsometry()) return;
            if (ostrand_exsitu_import(*s.experiment, *file, s.object_name, p, m.ostrand_first_position_column))
              took_values(s, *file);
          });
          set_sample(m, answer->merge ? answer->sample + ", Pos. " + entry : answer->sample);
          float v = 0.0f;
          if (number_from_string(trim(answer->yt_text), v)) settings.ostrand_exsitu_YT_maximum = v;
          if (number_from_string(trim(answer->yr_text), v)) settings.ostrand_exsitu_YR_minimum = v;
        } else if (!m.stacks || m.stacks->item_count() == 0) {
          show_error_message(no_stack_for_pane_wizard_message);
        } else {
          // The two spectra of the chosen position go to the first stack's wizard.
          Tpane_wizard& wizard = pane_wizard_of(m, *m.stacks->stack(0));
          TMainWindow& w = *wizard.nk_inversion_window;
          const int column = m.ostrand_first_position_column;
          scaled_after_reading(*w.refl, ostrand_exsitu_import(*w.refl, *file, "Reflectance coating", p, column));
          scaled_after_reading(*w.trans, ostrand_exsitu_import(*w.trans, *file, "Transmittance", p, column));
          wizard.current_step = 1;
          wizard.show();
          wizard.update();
        }
      }
    }
  }
  update_command(m);
}

}  // namespace

void import_all_spectra_from_ostrand_exsitu_file(TVEXOR_98_main& m, bool pane_wizard) {
  ostrand_import(m, false, pane_wizard);
}

void import_all_spectra_from_ostrand_insitu_file(TVEXOR_98_main& m) { ostrand_import(m, true, false); }

void export_simulated_spectra_to_ostrand_exsitu_file(TVEXOR_98_main& m) {
  const auto file = user_interaction_service().save_file("Save", "CSV file (*.csv);;All (*.*)", "");
  if (!file) return;
  std::string path = *file;
  if (fs::path(path).extension().empty()) path += ".csv";
  std::vector<named_spectrum_values> blocks;
  for (const char* name : {"Reflectance glass", "Reflectance coating", "Transmittance"}) {
    if (!m.the_spectra) break;
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(i);
      if (!s || !equal_ignoring_case(s->object_name, name)) continue;
      named_spectrum_values b{name, {}};
      for (int nm : ostrand_export_wavelengths()) b.values.push_back(s->interpol(1e7f / static_cast<float>(nm)));
      blocks.push_back(std::move(b));
    }
  }
  std::string error;
  if (!save_file_atomically(path, ostrand_exsitu_export_text(blocks), &error))
    show_error_message(error.empty() ? "The file " + path + " could not be written." : error);
}

// ---------------------------------------------------------------------------
// Quenta NGQ and IIC
// ---------------------------------------------------------------------------

namespace {

void quenta_exsitu(TVEXOR_98_main& m, bool iic) {
  const auto file = chosen_import_file(m, m.quenta_ngq_import_path);
  if (!file) return;
  program_settings& settings = program_wide_settings();
  if (auto lines = load_lines(*file)) {
    const std::vector<std::string> positions = quenta_positions(*lines);
    save_ostrand_positions(m, positions);
    exsitu_import_request request;
    request.caption = "Quenta NGQ import";
    request.file_name = *file;
    request.sample = name_of(*file);
    request.positions = positions;
    const int n = static_cast<int>(positions.size());
    request.selected = n == 0 ? -1
                       : settings.ostrand_exsitu_default_position_index < n
                           ? std::max(0, settings.ostrand_exsitu_default_position_index)
                           : 0;
    request.merge = settings.ostrand_exsitu_default_merge;
    request.show_thresholds = false;
    if (const auto answer = run_exsitu_import_dialog(request)) {
      const int p = answer->selected;
      settings.ostrand_exsitu_default_merge = answer->merge;
      settings.ostrand_exsitu_default_position_index = p;
      m.ostrand_last_file = *file;
      for_each_flagged_spectrum(m, [&](TSpectrum_simulation& s, int) {
        if (s.is_ellipsometry()) return;
        const bool ok = iic ? quenta_IIC_exsitu_import(*s.experiment, *file, s.object_name, p)
                            : quenta_exsitu_import(*s.experiment, *file, s.object_name, p);
        if (ok) took_values(s, *file);
      });
      const std::string entry = p >= 0 && p < n ? positions[static_cast<std::size_t>(p)] : std::string();
      const std::string plate = quenta_plate_number(answer->sample);
      set_sample(m, answer->merge ? plate + ", Pos. " + entry : plate);
    }
  }
  update_command(m);
}

}  // namespace

void quenta_ngq_import(TVEXOR_98_main& m) { quenta_exsitu(m, false); }
void quenta_IIC_exsitu_import(TVEXOR_98_main& m) { quenta_exsitu(m, true); }

// ---------------------------------------------------------------------------
// Quenta CSV extraction
// ---------------------------------------------------------------------------

namespace {

constexpr const char* quenta_csv_extraction = "Quenta CSV extraction";

bool write_files(const std::string& folder, const std::vector<single_spectrum_file>& files) {
  create_folder(folder);
  for (const single_spectrum_file& f : files) {
    std::string error;
    if (!save_file_atomically((fs::path(folder) / f.name).string(), f.contents, &error)) {
      show_error_message(error.empty() ? "The file " + f.name + " could not be written." : error);
      return false;
    }
  }
  return true;
}

void report_refused(int refused) {
  if (refused > 0)
    message_board_message("Quenta CSV extraction: " + std::to_string(refused) +
                          " spectra were not written because their names would leave the output folder.");
}

// Every csv file of every subfolder of root into the output folder.
void extract_tree(const std::string& root, const std::string& output, std::optional<int> pane_id) {
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return;
  if (!write_files(output, {})) return;
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_directory()) folders.push_back(e.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    std::vector<fs::path> csv;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.is_regular_file() && lower_case(e.path().extension().string()) == ".csv") csv.push_back(e.path());
    std::sort(csv.begin(), csv.end());
    for (const fs::path& file : csv) {
      auto text = read_file_text_or_show_refusal(file.string(), measurement_file_limit, refusal_shown::as_error);
      if (!text) continue;
      int refused = 0;
      const auto files = quenta_result_channel_files(lines_of_text(*text), pane_id, &refused);
      report_refused(refused);
      if (!write_files(output, files)) return;
    }
  }
}

}  // namespace

std::string quenta_csv_folder_refusal(TVEXOR_98_main& m, const std::string& folder) {
  return m.file_write_refusal(quenta_csv_extraction, folder);
}

void extract_single_spectra_from_quenta_csv_files_by_pane_id(TVEXOR_98_main& m, int pane_id) {
  if (m.quenta_51_path_search) {
    const auto folder = user_interaction_service().choose_folder("Select Quenta spectra folder", m.quenta_51_path);
    m.quenta_51_path = folder ? *folder : std::string();
  }
  if (m.quenta_51_path.empty()) return;
  // The stored folder (the configuration's own, or one picked) keeps to the
  // permitted folders: it is read and written through the folder checked.
  if (const std::string refusal = quenta_csv_folder_refusal(m, m.quenta_51_path); !refusal.empty()) {
    message_board_message(refusal);
    return;
  }
  const checked_reads reads(quenta_csv_extraction, m.configuration_in_use());
  const checked_writes writes(quenta_csv_extraction, m.configuration_in_use());
  extract_tree(m.quenta_51_path, (fs::path(m.quenta_51_path) / std::to_string(pane_id)).string(), pane_id);
}

void extract_single_spectra_from_quenta_csv_files(TVEXOR_98_main& m) {
  const auto folder = user_interaction_service().choose_folder("Select Quenta spectra folder", "");
  if (!folder || folder->empty()) return;
  const checked_reads reads(quenta_csv_extraction, m.configuration_in_use());
  const checked_writes writes(quenta_csv_extraction, m.configuration_in_use());
  extract_tree(*folder, (fs::path(*folder) / "single files").string(), std::nullopt);
}

std::string extract_single_spectra_from_single_quenta_csv_file(TVEXOR_98_main& m) {
  const auto file = user_interaction_service().open_file("Open", all_files_filter, "");
  if (!file) return {};
  const auto lines = load_lines(*file);
  if (!lines) return {};
  const quenta_block_split split = quenta_block_layout_files(*lines);
  if (!split.head_found) return {};
  if (m.views) m.views->set_label("quenta pane id", split.pane_id);
  if (!safe_file_name_part(split.pane_id)) {
    show_error_message("The pane id \"" + split.pane_id + "\" cannot name a folder - no spectra written.");
    return {};
  }
  report_refused(split.refused);
  const std::string output = (fs::path(folder_part_of(*file)) / split.pane_id).string();
  if (!write_files(output, split.files)) return {};
  return output;
}

// ---------------------------------------------------------------------------
// Scan, Woollam, WVASE32, TohoSpec3100, Sentech
// ---------------------------------------------------------------------------

void import_all_spectra_from_scan_file(TVEXOR_98_main& m) {
  const auto file = chosen_import_file(m, m.scan_import_path);
  if (!file) return;
  scan_data cube;
  try {
    cube.loadfromfile(*file);
  } catch (const std::exception& e) {
    show_error_message(e.what());
    update_command(m);
    return;
  }
  program_settings& settings = program_wide_settings();
  exsitu_import_request request;
  request.caption = "Import from scan file";
  request.file_name = *file;
  request.sample = name_without_extension4(*file);
  for (std::int32_t p : cube.positions) request.positions.push_back(std::to_string(p));
  const int n = static_cast<int>(request.positions.size());
  request.selected = n == 0 ? -1
                     : settings.ostrand_exsitu_default_position_index < n
                         ? std::max(0, settings.ostrand_exsitu_default_position_index)
                         : 0;
  request.merge = settings.ostrand_exsitu_default_merge;
  request.show_thresholds = false;
  const auto answer = run_exsitu_import_dialog(request);
  if (answer && answer->selected >= 0 && answer->selected < n) {
    const int p = answer->selected;
    settings.ostrand_exsitu_default_samplename = answer->sample;
    settings.ostrand_exsitu_default_position_index = p;
    settings.ostrand_exsitu_default_merge = answer->merge;
    int missing = 0;
    for_each_flagged_spectrum(m, [&](TSpectrum_simulation& s, int k) {
      if (!s.is_ellipsometry()) {
        if (k >= cube.no_spectra) {
          ++missing;
          return;
        }
        const int points = cube.no_points[static_cast<std::size_t>(k)];
        std::vector<float> values;
        for (int j = 0; j < points; ++j)
          values.push_back(cube.spectral_data[static_cast<std::size_t>(cube.the_index(p, k, j))]);
        s.experiment->set_range(cube.x_min[static_cast<std::size_t>(k)], cube.x_max[static_cast<std::size_t>(k)],
                                points, s.experiment->spectral_unit);
        s.experiment->set_values(std::move(values));
      }
      s.after_import_action();
    });
    if (missing > 0)
      show_error_message("The scan file holds fewer spectra than the configuration: " + std::to_string(missing) +
                         " spectra kept their measured data.");
    m.import_measured_sheet_resistance(cube.sheet_resistance[static_cast<std::size_t>(p)]);
    set_sample(m, answer->merge ? answer->sample + ", Pos. " + request.positions[static_cast<std::size_t>(p)]
                                : answer->sample);
  }
  update_command(m);
}

void import_all_spectra_from_woollam_dat_file(TVEXOR_98_main& m) {
  const auto file = open_in(m.ostrand_import_path);
  if (!file) return;
  m.ostrand_import_path = folder_part_of(*file);
  if (auto lines = load_lines(*file)) {
    exsitu_import_request request;
    request.caption = "Woollam import";
    request.file_name = *file;
    request.sample = name_without_extension4(*file);
    request.show_thresholds = false;
    request.woollam_layout = true;
    request.positions = woollam_positions(*lines);
    request.selected = request.positions.empty() ? -1 : 0;
    const auto answer = run_exsitu_import_dialog(request);
    if (answer && answer->selected >= 0 && answer->selected < static_cast<int>(request.positions.size())) {
      const std::string position = request.positions[static_cast<std::size_t>(answer->selected)];
      m.engine_settings::sample_description = answer->merge ? answer->sample + " (" + position + ")" : answer->sample;
      if (m.the_spectra) m.the_spectra->import_ellipsometry_data_from_woollam_lines(woollam_lines_of_position(*lines, position));
    }
  }
  update_command(m);
}

namespace {

void wvase32_like(TVEXOR_98_main& m, std::string& folder_field, bool tohospec) {
  if (auto answer = user_interaction_service().input_box("Sample ID", "Enter the sample description",
                                                        m.engine_settings::sample_description))
    set_sample(m, *answer);
  const auto file = chosen_import_file(m, folder_field);
  if (!file) return;
  for_each_flagged_spectrum(m, [&](TSpectrum_simulation& s, int) {
    if (auto* e = dynamic_cast<TEllipsometry*>(&s)) {
      e->import_wvase32_elli(*file);
      return;
    }
    took(s, *file, tohospec ? 26 : 17);
  });
  update_command(m);
}

}  // namespace

void import_all_spectra_from_wvase32_ascii_file(TVEXOR_98_main& m) { wvase32_like(m, m.wvase32_import_path, false); }
void import_all_spectra_from_tohospec3100_ascii_file(TVEXOR_98_main& m) {
  wvase32_like(m, m.tohospec_import_path, true);
}

void import_all_spectra_from_sentech_spectraray_files(TVEXOR_98_main& m) {
  const auto file = chosen_import_file(m, m.sentech_import_path);
  if (!file) return;
  const std::string folder = m.sentech_import_path;
  const std::string sample = sentech_sample_name(*file);
  set_sample(m, sample);
  for_each_flagged_spectrum(m, [&](TSpectrum_simulation& s, int) {
    if (auto* e = dynamic_cast<TEllipsometry*>(&s)) {
      e->import_from_spectraray_spc_file((fs::path(folder) / ("E_" + sample + ".spc")).string());
      return;
    }
    std::string prefix;
    if (s.object_name == "R") prefix = "R_";
    if (s.object_name == "T") prefix = "T_";
    if (prefix.empty()) return;
    const std::string path = (fs::path(folder) / (prefix + sample + ".csv")).string();
    took(s, path, 2, 1);
  });
  update_command(m);
}

// ---------------------------------------------------------------------------
// Window text, workbook, OPUS
// ---------------------------------------------------------------------------

void import_all_spectra_from_window_text_file(TVEXOR_98_main& m) {
  const auto file = chosen_import_file(m, m.sentech_import_path);
  if (!file) return;
  set_sample(m, name_of(*file));
  for_each_flagged_spectrum(m, [&](TSpectrum_simulation& s, int) {
    if (s.is_ellipsometry()) return;
    const std::string name = lower_case(s.object_name);
    const int choice = name == "transmission" ? 1 : name == "reflectance front" ? 2 : name == "reflectance back" ? 3 : 0;
    if (choice == 0) return;
    took(s, *file, 20 + choice);
  });
  update_command(m);
}

void import_pane_wizard_spectra_from_window_text_file(TVEXOR_98_main& m, int stack_number, int layer_row) {
  const auto file = open_in(m.sentech_import_path);
  if (file) {
    m.sentech_import_path = folder_part_of(*file);
    if (!m.stacks || m.stacks->item_count() == 0) {
      show_error_message(no_stack_for_pane_wizard_message);
    } else if (stack_number <= m.stacks->item_count()) {
      // Stacks count from 1; 0 or less means the first one.
      Tlayer_controller& stack = *m.stacks->stack(stack_number >= 1 ? stack_number - 1 : 0);
      Tpane_wizard& wizard = pane_wizard_of(m, stack);
      TMainWindow& w = *wizard.nk_inversion_window;
      // Column choice 2 is the front reflectance, 1 the transmission.
      scaled_after_reading(*w.refl, import_spectrum_into(*w.refl, *file, 22, 0, spectrum_family::form_based));
      scaled_after_reading(*w.trans, import_spectrum_into(*w.trans, *file, 21, 0, spectrum_family::form_based));
      wizard.current_step = 1;
      if (layer_row >= 0) stack.grid_row = layer_row;
      wizard.update();
      stack.start_pane_wizard();
    }
  }
  update_command(m);
}

void import_all_spectra_from_workbook_block(TVEXOR_98_main& m) {
  workbook_service* book = m.workbook();
  if (book && m.the_spectra) {
    for (int k = 0; k < m.the_spectra->count(); ++k) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(k);
      if (!s) continue;
      spectrum_import_result r = import_workbook_offset(*book, k);
      s->take_measured_data(r);
      r.messages.show();
    }
  }
  m.update_plot();
}

void import_all_spectra_from_workbook_column(TVEXOR_98_main& m) {
  workbook_service* book = m.workbook();
  if (book && m.the_spectra) {
    const std::string sheet = book->active_sheet_name();
    const int start_row = book->row() + 1;
    const int column = book->col() + 1;
    int r = 0;
    for (int k = 0; k < m.the_spectra->count(); ++k) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(k);
      if (!s) continue;
      spectrum_import_result result = import_workbook_columns(*book, sheet, start_row + r, column, column + 1);
      s->take_measured_data(result);
      result.messages.show();
      r += s->experiment->no_points;
      ++r;
      const int last = book->last_row() + 1;
      while (start_row + r <= last && !book->cell_is_empty(sheet, start_row + r, column)) ++r;
    }
  }
  m.update_plot();
}

void import_opus_partial(TVEXOR_98_main& m, const std::string& spectrum_name, const std::string& file_name,
                         float wanted_min, float wanted_max) {
  if (!m.the_spectra) return;
  for (int i = 0; i < m.the_spectra->count(); ++i) {
    TSpectrum_simulation* s = m.the_spectra->spectrum(i);
    if (!s || s->object_name != spectrum_name) continue;
    std::string error;
    auto bytes = read_file_bytes(file_name, measurement_file_limit, &error);
    if (!bytes) {
      show_error_message("The file " + file_name + " could not be read: " + error);
      return;
    }
    spectrum_import_result r =
        read_opus_bytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), wanted_min,
                        wanted_max);
    s->take_measured_data(r);
    r.messages.show();
    return;
  }
}
