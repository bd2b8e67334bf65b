// Measured data reaching the engine window as a person brings them in: the
// toolbar's Import with the real dialogs (every format on offer, Cancel
// ending the import, files that declare their own format), the status bar
// following every new measurement, the fit results saved as a workbook, and
// a file that is no configuration named as such when it is opened.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/qt_user_interaction.h"
#include "core/message_board.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/engine_automation.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "engine/engine_model.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/gui/workbook_window.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_measured_import_gui", install_program_windows);

std::string instrument_file(const std::string& name) {
  return (fs::path(TEST_DATA_DIR) / ".." / ".." / ".." / "spectra" / "tests" / "data" / "formats" / name)
      .lexically_normal()
      .string();
}

// An engine window with a reflectance and a transmittance spectrum of a
// 150 nm film, both taking part in the import, from 250 to 800 nm.
struct engine_window {
  engine_window() {
    add_constant_index_film(m, "titania", 2.3f, 150.0f);
    TSpectrum_simulation* r = m.the_spectra->spectrum(0);
    r->change_name("R");
    auto* t = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item(type_name_rtatr));
    t->change_name("T");
    t->spectrum_type = 1;
    for (TSpectrum_simulation* s : {r, t}) {
      s->layer_stack = m.stacks->stack(0);
      s->set_range(250.0f, 800.0f, 111, spec_unit_type::nanometer);
      s->import_measured_data = true;
    }
    m.update_data();
    m.update_plot();
    m.views->create_view_of_spectra();
    w = std::make_unique<Tv_vexor_98_main>(m);
    w->resize(1100, 760);
    w->show();
    QApplication::processEvents();
  }
  ~engine_window() { w.reset(); }
  TSpectrum_simulation& spectrum(int i) { return *m.the_spectra->spectrum(i); }
  // Clicks a toolbar button as a person does.
  void click(QAction* action) { click_toolbar_button(w.get(), action); }
  // The status bar after the window's redraw tick.
  std::string status() {
    QTest::qWait(650);
    return w->deviation_label->text().toStdString() + " | " + w->rating_label->text().toStdString();
  }
  // The status bar after an explicit update of the whole configuration.
  std::string status_after_update() {
    m.update_data();
    m.update_plot();
    w->refresh_labels();
    return w->deviation_label->text().toStdString() + " | " + w->rating_label->text().toStdString();
  }
  TVEXOR_98_main m;
  std::unique_ptr<Tv_vexor_98_main> w;
};

// A Perkin-Elmer ASCII file of reflectance in percent, 400 to 800 nm.
void write_percent_reflectance(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "PE UV       SUBTECH     SPECTRUM    ASCII       PEDS        4.00        -1\r\n"
       "#HDR\r\nsample 7\r\n#GR\r\nnm\r\n%R\r\n1.0\r\n0.0\r\n#DATA\r\n";
  for (int nm = 400; nm <= 800; nm += 10) f << nm << ".000000\t" << 40.0 + 20.0 * (nm - 400) / 400.0 << "\r\n";
}

const char* const xy_filter = "xy-format (spreadsheet) (*.*)";

bool board_says(const std::string& part) {
  for (const std::string& line : message_board().lines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(measured_import, the_toolbar_import_offers_every_format_and_reads_files_that_declare_theirs) {
  const fs::path dir = make_test_folder("toolbar_import");
  const std::string r_file = (dir / "sample7_R.asc").string();
  write_percent_reflectance(r_file);
  const std::string t_file = instrument_file("jcamp/dupinc1.jdx");  // absorbance
  ASSERT_TRUE(fs::exists(t_file));
  engine_window e;
  ASSERT_EQ(e.status(), "Deviation: --- | ");
  message_board().clear();
  real_dialogs dialogs;
  QStringList filters;
  std::vector<std::string> captions;
  dialog_script person;
  person.then<QInputDialog>([](QInputDialog& d) {
    d.setTextValue(QStringLiteral("disc 4"));
    d.accept();
  });
  for (const std::string& file : {r_file, t_file})
    person.then<QFileDialog>([&, file](QFileDialog& d) {
      filters = d.nameFilters();
      captions.push_back(d.windowTitle().toStdString());
      if (captions.size() == 1) screenshot(&d, "toolbar_import_file_dialog");
      // The person takes the x-y columns for both, as in the report.
      d.selectNameFilter(QString::fromUtf8(xy_filter));
      type_file_name(d, file);
    });
  e.click(e.w->import_button);
  EXPECT_TRUE(person.finished());
  EXPECT_TRUE(person.unexpected.empty()) << person.unexpected.front();

  // Every import format of the spectrum window is on offer.
  EXPECT_EQ(filters.size(), 27);
  EXPECT_TRUE(filters.contains("JCAMP format (*.dx *.jdx *.jcm)"));
  EXPECT_TRUE(filters.contains("Perkin-Elmer ASCII format (*.asc *.sp)"));
  EXPECT_TRUE(filters.contains("Excel 2007 (*.xlsx)"));
  EXPECT_EQ(captions, (std::vector<std::string>{"Import measured data: R", "Import measured data: T"}));

  // The percent reflectance arrives as fractions: 40 % at 400 nm, 60 % at 800 nm.
  const Tgeneric_y_field& r = *e.spectrum(0).experiment;
  EXPECT_NEAR(r.interpol(1e7f / 400.0f), 0.40f, 1e-4f);
  EXPECT_NEAR(r.interpol(1e7f / 800.0f), 0.60f, 1e-4f);
  // The absorbance file becomes transmittance T = 10^-A: A = 1.1663 at 250 nm
  // (the file's first point), A = 3.3747 at its largest.
  const Tgeneric_y_field& t = *e.spectrum(1).experiment;
  EXPECT_NEAR(t.y_data.front(), std::pow(10.0, -1.1663), 1e-5);
  float smallest = 1.0f;
  for (float v : t.y_data) smallest = std::min(smallest, v);
  EXPECT_NEAR(smallest, std::pow(10.0, -3.3747), 1e-5);
  EXPECT_TRUE(board_says("declares itself as JCAMP format"));
  EXPECT_TRUE(board_says("declares itself as Perkin-Elmer ASCII format"));
  EXPECT_TRUE(board_says("converted to transmittance T = 10^-A"));
  EXPECT_EQ(e.w->sample_label->text(), "disc 4");

  // The status bar shows the new deviation at once, as an update would.
  const std::string shown = e.status();
  EXPECT_NE(shown, "Deviation: --- | ");
  EXPECT_EQ(shown, e.status_after_update());
  screenshot(e.w.get(), "toolbar_import_done");
  fs::remove_all(dir);
}

TEST(measured_import, cancelling_a_file_dialog_of_the_toolbar_import_ends_the_import) {
  const fs::path dir = make_test_folder("toolbar_import_cancel");
  engine_window e;
  const std::vector<float> t_before = e.spectrum(1).experiment->y_data;
  real_dialogs dialogs;
  int file_dialogs = 0;
  dialog_script person;
  person.then<QInputDialog>([](QInputDialog& d) { d.accept(); });
  person.then<QFileDialog>([&](QFileDialog& d) {
    ++file_dialogs;
    d.reject();
  });
  e.click(e.w->import_button);
  QTest::qWait(300);
  EXPECT_TRUE(person.finished());
  // No dialog for T follows the cancelled one for R.
  EXPECT_TRUE(person.unexpected.empty()) << person.unexpected.front();
  EXPECT_EQ(file_dialogs, 1);
  EXPECT_EQ(e.spectrum(1).experiment->y_data, t_before);
  fs::remove_all(dir);
}

TEST(measured_import, every_new_measurement_updates_the_status_bar_like_an_edit) {
  const fs::path dir = make_test_folder("status_after_import");
  const std::string r_file = (dir / "sample7_R.asc").string();
  write_percent_reflectance(r_file);
  engine_window e;
  ASSERT_EQ(e.status(), "Deviation: --- | ");
  // From the automation: the measurement of the reflectance spectrum.
  std::string error;
  ASSERT_TRUE(e.m.automation_target().import_measured_data(0, r_file, 9, error)) << error;
  const std::string after_automation = e.status();
  EXPECT_NE(after_automation, "Deviation: --- | ");
  EXPECT_EQ(after_automation, e.status_after_update());
  // From the spectrum's own import: a second file with other values.
  const std::string other = (dir / "other.xy").string();
  {
    std::ofstream f(other);
    for (int nm = 300; nm <= 800; nm += 5) f << nm << " " << 0.1 + 0.0004 * (nm - 300) << "\n";
  }
  ASSERT_TRUE(e.spectrum(0).import_measured_file(other, 2));
  const std::string after_file = e.status();
  EXPECT_NE(after_file, after_automation);
  EXPECT_EQ(after_file, e.status_after_update());
  fs::remove_all(dir);
}

TEST(measured_import, the_fit_results_saved_as_a_workbook_are_numbers_on_the_first_sheet) {
  const fs::path dir = make_test_folder("fit_results_xlsx");
  engine_window e;
  e.m.engine_settings::sample_description = "disc 4";
  real_dialogs dialogs;
  dialog_script person;
  // A new sheet: the person lets the header be written.
  person.then<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  e.click(e.w->the_export_button);
  ASSERT_TRUE(person.finished());
  Tv_report_window* book = e.w->workbook_window();
  ASSERT_NE(book, nullptr);
  QAction* save_as = command_action(book, "file.save_as");
  ASSERT_NE(save_as, nullptr);
  const std::string file = (dir / "results.xlsx").string();
  person.then<QFileDialog>([&](QFileDialog& d) { type_file_name(d, file); });
  save_as->trigger();
  ASSERT_TRUE(person.finished());
  EXPECT_TRUE(person.unexpected.empty()) << person.unexpected.front();
  ASSERT_TRUE(fs::exists(file));

  auto part = [&](const char* name) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QString::fromStdString(file), QString::fromUtf8(name)});
    EXPECT_TRUE(unzip.waitForFinished(20000));
    return unzip.readAllStandardOutput().toStdString();
  };
  // One sheet, the results: no empty "Sheet1" in front of them.
  const std::string workbook = part("xl/workbook.xml");
  EXPECT_NE(workbook.find("<sheet name=\"Fit results\" sheetId=\"1\""), std::string::npos) << workbook;
  EXPECT_EQ(workbook.find("Sheet1"), std::string::npos) << workbook;
  // The deviation (row 4, column B) is a number cell showing 7 decimals.
  const std::string sheet = part("xl/worksheets/sheet1.xml");
  const std::size_t b4 = sheet.find("<c r=\"B4\"");
  ASSERT_NE(b4, std::string::npos) << sheet;
  const std::string cell = sheet.substr(b4, sheet.find("</c>", b4) - b4);
  EXPECT_EQ(cell.find("t=\"s\""), std::string::npos) << cell;
  EXPECT_EQ(cell.find("t=\"str\""), std::string::npos) << cell;
  const std::size_t v = cell.find("<v>");
  ASSERT_NE(v, std::string::npos);
  EXPECT_NEAR(std::stod(cell.substr(v + 3)), e.m.fit_deviation(), 1e-6);
  EXPECT_NE(part("xl/styles.xml").find("formatCode=\"0.0000000\""), std::string::npos);
  fs::remove_all(dir);
}

TEST(measured_import, opening_a_picture_as_configuration_says_it_is_no_configuration_file) {
  const fs::path dir = make_test_folder("open_picture");
  const std::string png = (dir / "view.png").string();
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(png)));
  // A configuration of a later generation: 9.5 in its head.
  const std::string newer = (dir / "later.vx2").string();
  {
    std::ofstream f(newer, std::ios::binary);
    const float generation = 9.5f;
    f.write(reinterpret_cast<const char*>(&generation), 4);
    f << std::string(200, '\0');
  }
  engine_window e;
  real_dialogs dialogs;
  QAction* open = command_action(e.w.get(), "file.open");
  ASSERT_NE(open, nullptr);
  struct open_case {
    std::string file;
    const char* says;
    const char* never;
  };
  const open_case cases[] = {
      {png, "not a configuration file", "younger than program version"},
      {newer, "younger than program version", "not a configuration file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QString message;
    dialog_script person;
    person.then<QFileDialog>([&](QFileDialog& d) { type_file_name(d, c.file); });
    person.then<QMessageBox>([&](QMessageBox& box) {
      message = box.text();
      screenshot(&box, std::string("open_refused_") + fs::path(c.file).extension().string().substr(1));
      box.accept();
    });
    open->trigger();
    QTest::qWait(100);
    EXPECT_TRUE(person.finished());
    EXPECT_TRUE(person.unexpected.empty()) << person.unexpected.front();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    EXPECT_FALSE(message.contains(QString::fromUtf8(c.never))) << message.toStdString();
  }
  fs::remove_all(dir);
}
