// The import dialogs of the windows as a person meets them in Qt's own file
// dialog: under each format's filter the folder shows the files of that
// format, also for formats of several extensions (JCAMP "*.dx *.jdx *.jcm",
// Perkin-Elmer ASCII "*.asc *.sp").

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "engine/gui/program_windows.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "layers/glass_coating_wizard.h"
#include "layers/gui/layer_windows.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "layers/pane_wizard.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "optical_constants/nk_file_imports.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/ellipsometry_files.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "spectra/spectrum_formats.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_import_filters_gui", install_program_windows);

// A format as its table gives it: its text and its patterns joined by ';'.
struct format_row {
  std::string text, patterns;
};

template <class Table>
std::vector<format_row> rows_of(const Table& table) {
  std::vector<format_row> rows;
  for (const auto& e : table) rows.push_back({e.filter_text, e.pattern});
  return rows;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::vector<std::string> split_patterns(const std::string& patterns) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semicolon = patterns.find(';', from);
    out.push_back(patterns.substr(from, semicolon - from));
    if (semicolon == std::string::npos) return out;
    from = semicolon + 1;
  }
}

// "*.ext" matches a name ending in ".ext" (letter case aside), "*.*" any
// name with a point.
bool matches(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*") return name.find('.') != std::string::npos;
  const std::string tail = lower(pattern.substr(1));
  return name.size() > tail.size() && lower(name).compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// One sample file for each extension the tables name: "sample.jdx", ...
void write_sample_files(const fs::path& folder, const std::vector<std::vector<format_row>>& tables) {
  std::set<std::string> written;
  for (const auto& table : tables)
    for (const format_row& f : table)
      for (const std::string& p : split_patterns(f.patterns)) {
        if (p == "*.*" || !written.insert(lower(p)).second) continue;
        std::ofstream(folder / ("sample" + p.substr(1))) << "x\n";
      }
}

QStringList expected_files(const fs::path& folder, const format_row& f) {
  QStringList names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    for (const std::string& p : split_patterns(f.patterns))
      if (matches(name, p)) {
        names << QString::fromStdString(name);
        break;
      }
  }
  names.sort();
  return names;
}

QStringList listed_files(QFileDialog& d) {
  QStringList names;
  auto* view = d.findChild<QListView*>(QStringLiteral("listView"));
  if (!view || !view->model()) return names;
  const QModelIndex root = view->rootIndex();
  for (int r = 0; r < view->model()->rowCount(root); ++r) names << view->model()->index(r, 0, root).data().toString();
  names.sort();
  return names;
}

// Opens the window's import dialog with `open` and goes through its filters
// as a person does: each one chosen in the dialog must list the sample files
// of its format. Returns what went wrong, one line per filter.
std::vector<std::string> check_import_dialog(const std::string& window, const std::vector<format_row>& formats,
                                             const fs::path& folder, const std::function<void()>& open,
                                             const std::string& shot = {}) {
  std::vector<std::string> faults;
  bool seen = false;
  when_dialog<QFileDialog>([&](QFileDialog& d) {
    seen = true;
    d.setDirectory(QString::fromStdString(folder.string()));
    const QStringList filters = d.nameFilters();
    if (filters.size() != static_cast<int>(formats.size()))
      faults.push_back(window + ": " + std::to_string(filters.size()) + " filters for " +
                       std::to_string(formats.size()) + " formats");
    for (int i = 0; i < std::min<int>(filters.size(), static_cast<int>(formats.size())); ++i) {
      d.selectNameFilter(filters[i]);
      const QStringList expected = expected_files(folder, formats[static_cast<std::size_t>(i)]);
      (void)QTest::qWaitFor([&] { return listed_files(d) == expected; }, 3000);
      const QStringList listed = listed_files(d);
      if (listed != expected)
        faults.push_back(window + ", \"" + filters[i].toStdString() + "\" lists {" +
                         listed.join(QStringLiteral(" ")).toStdString() + "}, not {" +
                         expected.join(QStringLiteral(" ")).toStdString() + "}");
      if (!shot.empty() && formats[static_cast<std::size_t>(i)].patterns.find(';') != std::string::npos) {
        screenshot(&d, shot);
      }
    }
    d.reject();
  });
  open();
  QApplication::processEvents();
  if (!seen) faults.push_back(window + ": no file dialog");
  return faults;
}

// Opens the object's window and runs one of its commands (no events are
// handled in between: the dialog's person waits for the command's dialog).
void trigger(vexor_object& object, const char* id) {
  object.show();
  auto* window = dynamic_cast<QWidget*>(object.window());
  ASSERT_NE(window, nullptr) << object.object_name;
  QAction* a = command_action(window, id);
  ASSERT_NE(a, nullptr) << id;
  a->trigger();
}

void expect_no_faults(const std::vector<std::string>& faults) {
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace

TEST(import_filters, every_window_lists_the_files_of_each_format_under_its_filter) {
  const fs::path dir = make_test_folder("import_filters");
  const auto spectra = rows_of(import_format_table(spectrum_family::form_based));
  const auto nv_spectra = rows_of(import_format_table(spectrum_family::non_visual));
  const auto nk = rows_of(material_import_formats());
  const auto ellipsometry = rows_of(ellipsometry_import_formats());
  write_sample_files(dir, {spectra, nv_spectra, nk, ellipsometry});
  real_dialogs dialogs;

  // The spectrum window of a spectrum.
  {
    Tgeneric_y_field field("measured");
    field.set_range(400.0f, 800.0f, 41, spec_unit_type::nanometer);
    expect_no_faults(check_import_dialog("spectrum window", spectra, dir, [&] { trigger(field, "import.from_file"); }));
    field.hide();
  }

  // The R,T,ATR spectrum window's import of the measurement.
  {
    TVEXOR_98_main m;
    TSpectrum_simulation& s = *m.the_spectra->spectrum(0);
    expect_no_faults(check_import_dialog("R,T,ATR window", spectra, dir, [&] { trigger(s, "import.from_file"); }));
    s.hide();
  }

  // The ellipsometry window.
  {
    TEllipsometry e("70");
    expect_no_faults(
        check_import_dialog("ellipsometry window", ellipsometry, dir, [&] { trigger(e, "import.from_file"); }));
    e.hide();
  }

  // The n,k import of a material of interpolated tables.
  {
    nv_interpolate_tables tables("InGaN");
    tables.set_range(400.0f, 800.0f, 81, spec_unit_type::nanometer);
    expect_no_faults(check_import_dialog("n,k import", nk, dir, [&] { trigger(tables, "import.new_table"); }));
    tables.hide();
  }

  // The measured-coating window: its three spectra and its three tables.
  {
    Tmeasured_coating_data d;
    d.set_range(320.0f, 2500.0f, 200, spec_unit_type::nanometer);
    d.change_no_points(200);
    for (const char* id : {"import.transmittance", "import.reflectance_top", "import.reflectance_bottom",
                           "import.table_t_rtop_rbottom", "import.table_rtop_t_rbottom", "import.table_rtop_rbottom_t"})
      expect_no_faults(check_import_dialog(std::string("coating spectra window, ") + id, spectra, dir,
                                           [&] { trigger(d, id); },
                                           id == std::string("import.transmittance") ? "import_filter_coating_jcamp"
                                                                                     : ""));
    d.hide();
  }

  // The glass-coating wizard at its import step, and the pane wizard at its first.
  {
    auto owner = create_layer("Glass coating (measured)");
    Tglass_coating_wizard wizard;
    wizard.my_coating = dynamic_cast<Glass_coating*>(owner.get());
    ASSERT_NE(wizard.my_coating, nullptr);
    wizard.my_coating->my_data->set_range(350.0f, 1800.0f, 146, spec_unit_type::nanometer);
    wizard.my_coating->my_data->change_no_points(146);
    wizard.restart();
    wizard.show();
    auto* w = dynamic_cast<Tv_wizard*>(wizard.window());
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    QTest::mouseClick(w->right_button, Qt::LeftButton);
    QTest::mouseClick(w->right_button, Qt::LeftButton);
    ASSERT_TRUE(w->action_button->isVisible());
    expect_no_faults(check_import_dialog("glass-coating wizard", spectra, dir,
                                         [&] { QTest::mouseClick(w->action_button, Qt::LeftButton); },
                                         "import_filter_wizard_jcamp"));
    wizard.hide();
  }
  {
    Tpane_wizard pane;
    pane.current_step = 1;
    pane.update();
    pane.show();
    auto* w = dynamic_cast<Tv_wizard*>(pane.window());
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    w->sync();
    ASSERT_TRUE(w->action_button->isVisible());
    expect_no_faults(check_import_dialog("pane wizard", spectra, dir,
                                         [&] { QTest::mouseClick(w->action_button, Qt::LeftButton); }));
    pane.hide();
  }
  fs::remove_all(dir);
}
