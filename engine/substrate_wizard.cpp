#include "engine/substrate_wizard.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "engine/customer_files.h"
#include "engine/engine_model.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/material_list.h"
#include "optical_constants/nk_file_imports.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;

namespace {

// The index file holds one number.
constexpr file_size_limit index_file_limit{std::uint64_t{1} << 20, "index file"};

std::string folder(TVEXOR_98_main& m) { return m.path_for_automatic_substrate_update; }

void make_sure_folder_exists(TVEXOR_98_main& m) {
  std::error_code ec;
  if (!folder(m).empty()) fs::create_directories(folder(m), ec);
}

TSpectrum_simulation* spectrum_named(TVEXOR_98_main& m, const std::string& name) {
  if (!m.the_spectra) return nullptr;
  for (int i = 0; i < m.the_spectra->count(); ++i)
    if (TSpectrum_simulation* s = m.the_spectra->spectrum(i); s && equal_ignoring_case(s->object_name, name)) return s;
  return nullptr;
}

void copy_measured(const TSpectrum_simulation& from, Tgeneric_y_field& to) {
  const Tgeneric_y_field& e = *from.experiment;
  to.set_range(e.min, e.max, e.no_points, e.spectral_unit);
  to.set_values(e.values());
}

std::string fixed(double v, int width, int decimals) { return single_to_string(static_cast<float>(v), width, decimals); }

}  // namespace

bool generate_new_substrate(TVEXOR_98_main& m, const std::string& reflectance, const std::string& transmittance,
                            const std::string& thickness_micron, const std::string& minimum,
                            const std::string& maximum, const std::string& points, const std::string& unit) {
  TMainWindow inversion;
  const TSpectrum_simulation* r = spectrum_named(m, reflectance);
  if (!r) {
    show_error_message("Reflectance spectrum could not be copied - no action!");
    return false;
  }
  copy_measured(*r, *inversion.refl);
  const TSpectrum_simulation* t = spectrum_named(m, transmittance);
  if (!t) {
    show_error_message("Transmittance spectrum could not be copied - no action!");
    return false;
  }
  copy_measured(*t, *inversion.trans);
  float d = 0, lo = 0, hi = 0;
  std::int32_t n = 0;
  for (auto [text, value] : {std::pair{&thickness_micron, &d}, {&minimum, &lo}, {&maximum, &hi}})
    if (!number_from_string(trim(*text), *value)) {
      show_error_message(*text + " could not be converted to a number.");
      return false;
    }
  if (!integer_from_string(trim(points), n) || n < 1) {
    show_error_message(points + " could not be converted to a number.");
    return false;
  }
  inversion.thickness = d;
  inversion.set_range(lo, hi, n, unit_from_string(trim(unit)));
  inversion.correct_reflectance_in_selected_range = m.automatic_substrate_update_do_correction;
  inversion.correct_reflectance_range_min = m.automatic_substrate_update_correction_range_min;
  inversion.correct_reflectance_range_max = m.automatic_substrate_update_correction_range_max;
  inversion.Calculate_df();

  std::string table;
  for (std::int32_t i = 0; i < inversion.no_points; ++i) {
    const std::complex<double> nk = std::sqrt(std::complex<double>(inversion.real_data[static_cast<std::size_t>(i)],
                                                                    inversion.imag_data[static_cast<std::size_t>(i)]));
    table += fixed(inversion.xval(i), 12, 4) + " " + fixed(nk.real(), 12, 6) + " " + fixed(nk.imag(), 12, 9) + " \r\n";
  }
  const int index = automatic_substrate_update_last_index(m) + 1;
  std::string error;
  if (!save_file_atomically(automatic_substrate_table_file(m, index), table, &error) ||
      !automatic_substrate_update_set_last_index(m, index)) {
    show_error_message(error.empty() ? "The substrate table could not be written." : error);
    return false;
  }
  automatic_substrate_update_delete_files(m, index);
  return true;
}

void generate_new_substrate_correction_range(TVEXOR_98_main& m, const std::string& minimum, const std::string& maximum) {
  auto take = [](const std::string& text, float& value) {
    if (!number_from_string(trim(text), value)) {
      value = 0.0f;
      show_error_message("Error in setting correction range: " + text + " could not be converted to a number.");
    }
  };
  take(minimum, m.automatic_substrate_update_correction_range_min);
  take(maximum, m.automatic_substrate_update_correction_range_max);
  m.automatic_substrate_update_do_correction = true;
}

void generate_new_substrate_reset_correction_range(TVEXOR_98_main& m) {
  m.automatic_substrate_update_do_correction = false;
}

std::string automatic_substrate_table_file(TVEXOR_98_main& m, int index) {
  return (fs::path(folder(m)) / (std::to_string(index) + ".nk")).string();
}

int automatic_substrate_update_last_index(TVEXOR_98_main& m) {
  make_sure_folder_exists(m);
  const auto text = read_file_text_or_show_refusal((fs::path(folder(m)) / "last_index.txt").string(), index_file_limit,
                                                   refusal_shown::on_board);
  if (!text) return 0;
  std::int32_t index = 0;
  const auto lines = lines_of_text(*text);
  if (lines.empty() || !integer_from_string(trim(lines[0]), index)) return 0;
  return index;
}

bool automatic_substrate_update_set_last_index(TVEXOR_98_main& m, int index) {
  make_sure_folder_exists(m);
  return save_file_atomically((fs::path(folder(m)) / "last_index.txt").string(), std::to_string(index) + "\r\n");
}

std::string automatic_substrate_update_file(TVEXOR_98_main& m) {
  return automatic_substrate_table_file(m, automatic_substrate_update_last_index(m));
}

void automatic_substrate_update_delete_files(TVEXOR_98_main& m, int index) {
  const int keep = m.automatic_substrate_update_no_files_to_keep;
  for (int i = index - keep; i > 0; --i) {
    std::error_code ec;
    if (!fs::remove(automatic_substrate_table_file(m, i), ec)) break;
  }
}

bool automatic_substrate_update_do_it(TVEXOR_98_main& m) {
  const int index = automatic_substrate_update_last_index(m);
  if (index <= m.automatic_substrate_update_index) return false;
  m.automatic_substrate_update_index = index;
  if (!m.the_df_list) return false;
  auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->object_by_name(m.automatic_substrate_update_material));
  if (!df) {
    message_board_message("Automatic substrate update: no table material named " + m.automatic_substrate_update_material);
    return false;
  }
  std::string error;
  bool too_large = false;
  const auto text = read_file_text_or_show_refusal(automatic_substrate_table_file(m, index), optical_table_file_limit,
                                                   refusal_shown::on_board, &error, &too_large);
  if (!text) {
    if (!too_large) message_board_message("Automatic substrate update: " + error);
    return false;
  }
  // The table in the material's own spectral unit (the tables carry none).
  std::vector<float> x, re, im;
  for (const std::string& line : lines_of_text(*text)) {
    float a = 0, n = 0, k = 0;
    if (!number_from_string(blank_tab_item(line, 1), a) || !number_from_string(blank_tab_item(line, 2), n) ||
        !number_from_string(blank_tab_item(line, 3), k))
      continue;
    x.push_back(a);
    const std::complex<double> eps = std::complex<double>(n, k) * std::complex<double>(n, k);
    re.push_back(static_cast<float>(eps.real()));
    im.push_back(static_cast<float>(eps.imag()));
  }
  if (x.size() < 2) return false;
  df->set_data(x.front(), x.back(), std::move(re), std::move(im));
  df->data_changed = true;
  return true;
}
