// libFuzzer target: the engine's small text and settings files from
// arbitrary bytes.
//
// The first byte picks the reader:
//  0 the JSON fit-parameter exchange file, imported into three parameters;
//  1 a password file;
//  2 the sample description file of a folder;
//  3 the list of automation servers (progid_registry::load) and its keys;
//  4 the designer's "wanted_window_dimensions.ini";
//  5 a presentation's text list of page names, loaded by the designer;
//  6 the newest table of the automatic substrate update, taken into the
//    substrate material;
//  7 a Quenta production-table row turned into a spectrum: lines of
//    "column<TAB>value" (the value a number when it reads as one);
//  8 workbook cells (lines of tab-separated cells) read as x, n, k columns
//    from the cursor, with and without skipping rows that are no numbers
//    (resampled onto a grid of at most the table limit).
// Each is read or refused with a message; nothing may crash, read out of
// bounds or allocate beyond what the file holds. A JSON import sets no more
// parameters than there are, and only to finite values the text holds.
//
// The corpus test (engine/tests/test_fuzz_corpus_settings_texts.cpp)
// replays engine/fuzz/corpus/settings_texts through this entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "engine/automation_protocol.h"
#include "engine/automation_timer.h"
#include "engine/fit_parameter_json.h"
#include "engine/designer_model.h"
#include "engine/password_files.h"
#include "engine/progid_registry.h"
#include "engine/customer_databases.h"
#include "engine/sql_connection.h"
#include "engine/substrate_wizard.h"
#include "optical_constants/material_list.h"
#include "optical_constants/nk_file_imports.h"
#include "views/fuzz/workbook_cells.h"
#include "views/report_window.h"
#include "spectra/column_text_import.h"
#include "views/report_and_presentation.h"

namespace settings_texts_fuzz {

// Three fit parameters "a", "b", "c" and nothing else.
class three_parameters : public fit_parameter_sources {
 public:
  float values[3] = {1.0f, 2.0f, 3.0f};
  int no_materials() override { return 0; }
  material_class material_kind(int) override { return material_class::other; }
  int no_terms(int) override { return 0; }
  int material_position_by_name(const std::string&) override { return -1; }
  int term_position_by_name(int, const std::string&) override { return -1; }
  int term_parameter_index_by_name(int, int, const std::string&) override { return -1; }
  int no_stacks() override { return 0; }
  int no_layers(int) override { return 0; }
  int layer_running_index(int, int) override { return -1; }
  int no_spectra() override { return 0; }
  int no_master_parameters() override { return 0; }
  void new_fit_parameter(int, int, int, int, int) override {}
  void repaint_fit_parameter_grid() override {}
  bool object_command(const std::string&, const std::string&) override { return false; }
  void apply_fit_option_to_last_fitparameter(const std::string&) override {}
  int no_fit_parameters() override { return 3; }
  std::string fit_parameter_name(int i) override { return std::string(1, static_cast<char>('a' + i)); }
  float fit_parameter_value(int i) override { return values[i]; }
  void set_fit_parameter_value_by_index(int i, float value) override {
    if (i < 0 || i > 2) std::abort();
    values[i] = value;
  }
};

inline TPallax_designer& designer() {
  static TPallax_designer* d = [] {
    show_error_message_popups = false;
    auto* e = new TPallax_designer;
    vexor_object* substrate = e->the_df_list->new_item("Imported dielectric function");
    if (substrate) e->automatic_substrate_update_material = substrate->object_name;
    e->path_for_automatic_substrate_update = (fuzz_support::scratch() / "substrate").string();
    return e;
  }();
  return *d;
}

}  // namespace settings_texts_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace settings_texts_fuzz;
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick() % 9;
  switch (reader) {
    case 0: {
      three_parameters p;
      const std::string path = fuzz_support::scratch_file("test_json.json", in.rest_data(), in.rest_size());
      const int set = json_import_fit_parameters(p, path);
      if (set < 0 || set > 3) std::abort();
      break;
    }
    case 1: {
      std::string error;
      const auto text = read_password_from_file(fuzz_support::scratch_file("pw", in.rest_data(), in.rest_size()), &error);
      // n characters take 34 n bytes after the 754 bytes of the head.
      if (text && text->size() * 34 > in.rest_size()) std::abort();
      break;
    }
    case 2: {
      const std::string folder = (fuzz_support::scratch() / "sample").string();
      std::filesystem::create_directories(folder);
      const std::string name = std::filesystem::path(sample_info_file(folder)).filename().string();
      fuzz_support::scratch_file("sample/" + name, in.rest_data(), in.rest_size());
      sample_info info;
      load_sample_description_from_folder(folder, info);
      break;
    }
    case 3: {
      try {
        const progid_registry r =
            progid_registry::load(fuzz_support::scratch_file("automation_servers.ini", in.rest_data(), in.rest_size()));
        (void)r.executable("quor.colors");
        (void)r.arguments("quor.colors");
        (void)r.remote_command();
      } catch (const automation_error&) {
      }
      break;
    }
    case 4:
      designer().read_wanted_window_dimensions(
          fuzz_support::scratch_file("wanted_window_dimensions.ini", in.rest_data(), in.rest_size()));
      break;
    case 5: {
      TPallax_designer& d = designer();
      d.presentation().automatic_save_option = false;
      (void)d.presentation().load_text_file(fuzz_support::scratch_file("pages.txt", in.rest_data(), in.rest_size()));
      break;
    }
    case 7: {
      sql_rows rows;
      rows.rows.emplace_back();
      for (const std::string& line : split_text_lines(in.rest_text())) {
        const std::size_t tab = line.find('\t');
        rows.columns.push_back(line.substr(0, tab));
        const std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        double v = 0.0;
        if (double_from_string(value, v))
          rows.rows[0].emplace_back(v);
        else
          rows.rows[0].emplace_back(QString::fromStdString(value));
      }
      const halvar_spectrum spectrum = halvar_spectrum_of(rows, 0);
      if (spectrum.values.size() > rows.columns.size()) std::abort();
      break;
    }
    case 8: {
      Treport_window book;
      fuzz_support::fill_cells(book, in.rest_text());
      for (bool skip : {false, true}) {
        import_report report;
        const auto table = read_workbook_columns(book, skip, report);
        // The rows are resampled onto a grid of at most the table limit.
        if (table && (table->first.size() != table->second.size() ||
                      table->first.size() > static_cast<std::size_t>(nk_table_point_limit)))
          std::abort();
      }
      break;
    }
    default: {
      TPallax_designer& d = designer();
      (void)automatic_substrate_update_set_last_index(d, 1);
      fuzz_support::scratch_file("substrate/1.nk", in.rest_data(), in.rest_size());
      d.automatic_substrate_update_index = 0;
      (void)automatic_substrate_update_do_it(d);
      break;
    }
  }
  message_board().clear();
  return 0;
}
