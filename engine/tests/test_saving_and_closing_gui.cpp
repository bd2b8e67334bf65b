// Saving, closing and refusing as a person meets them in the engine's
// windows with the real dialogs: names typed without an extension saved with
// the chosen filter's one (and opened again), the close question ending the
// program with all its windows, a file that is no object file named as such,
// Cancel in the toolbar import changing nothing, and the title naming the
// sample after the toolbar export.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/program_settings.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "engine/engine_model.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/material.h"
#include "optical_constants/material_list.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

// Drives the engine's windows through their own dialogs and checks what is left on disk, in the
// model and on the screen. A test builds a model, shows its window, and fills a dialog_script with
// the answers in the order the dialogs will open. This has to happen before the command is
// triggered, because the command does not return to the test while a dialog waits for its answer.
// Afterwards expect_person_done compares the dialogs that came with those expected. The
// application's recent list and the program-wide settings outlive a test, so tests that change
// them put them back.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_saving_and_closing_gui", install_program_windows);

// The engine window on a 120 nm film whose reflectance takes part in the
// toolbar import.
struct engine_at_screen {
  // The order matters: the film must be in the stack before the spectrum is tied to it, and data
  // and plot are computed before the view and the window show them. The range of 300 to 900 nm
  // with 121 points gives a step of 5 nm.
  engine_at_screen() {
    add_constant_index_film(m, "oxide", 1.9f, 120.0f);
    TSpectrum_simulation& r = *m.the_spectra->spectrum(0);
    r.change_name("R");
    r.layer_stack = m.stacks->stack(0);
    r.set_range(300.0f, 900.0f, 121, spec_unit_type::nanometer);
    r.import_measured_data = true;
    m.update_data();
    m.update_plot();
    m.views->create_view_of_spectra();
    w = open_engine_window(m);
    w->resize(1100, 760);
    QApplication::processEvents();
  }
  void click(QAction* action) { click_toolbar_button(w.get(), action); }
  // The ASSERT leaves this helper but not the calling test. With an unknown id no dialog opens,
  // and the test goes on to its own checks, where the script that was never played shows up as a
  // second failure.
  void run(const char* id) {
    QAction* a = command_action(w.get(), id);
    ASSERT_NE(a, nullptr) << id;
    a->trigger();
    QApplication::processEvents();
  }
  // The model is declared before the window, so it is destroyed after it; the window was opened on
  // this model and must not outlive it.
  TVEXOR_98_main m;
  std::unique_ptr<Tv_vexor_98_main> w;
};

// Checks both directions: a dialog that was expected but never came leaves the script unfinished,
// and one that came without being expected is reported by name.
void expect_person_done(const dialog_script& person) {
  EXPECT_TRUE(person.finished());
  for (const std::string& u : person.unexpected) ADD_FAILURE() << "unexpected dialog: " << u;
}

}  // namespace

// The program's list of recent configurations as it was before a test that
// saves and opens them, put back afterwards.
struct recent_list_kept {
  // The list is copied rather than moved, so the program still finds it during the test.
  // Overwriting lets a copy left by an aborted run be replaced instead of making the constructor
  // throw.
  recent_list_kept() : file(file_in_application_directory("recent filenames.txt")), existed(fs::exists(file)) {
    if (existed) fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
  }
  // Where there was a list, the copy is renamed over whatever the test wrote; where there was
  // none, the test's list is deleted. The error code keeps a failing file operation from throwing
  // out of a destructor.
  ~recent_list_kept() {
    std::error_code ec;
    if (existed)
      fs::rename(kept, file, ec);
    else
      fs::remove(file, ec);
  }
  // Members are initialised in this order, and both the name of the copy and the test for
  // existence are computed from this path, so it has to stay first.
  fs::path file;
  fs::path kept = fs::path(file.string() + ".kept");
  bool existed;
};

TEST(saving, names_typed_without_an_extension_get_the_chosen_filters_and_open_again) {
  const fs::path dir = make_test_folder("save_extension");
  // Declared before the engine so that it is destroyed after it: what the engine writes to the
  // list up to its end is undone too.
  const recent_list_kept recent;
  engine_at_screen e;
  real_dialogs dialogs;

  // "Save as..." of the configuration, the name typed bare.
  {
    dialog_script person;
    person.then<QFileDialog>([&](QFileDialog& d) { type_file_name(d, (dir / "run 1").string()); });
    e.run("file.save_as");
    expect_person_done(person);
  }
  EXPECT_TRUE(fs::exists(dir / "run 1.vx2"));
  // The bare name must not exist beside the one with the extension, which would mean that the file
  // was written twice or under the typed name.
  EXPECT_FALSE(fs::exists(dir / "run 1"));
  // The Open dialog lists it under its filter, and it opens.
  {
    QStringList listed;
    dialog_script person;
    person.then<QFileDialog>([&](QFileDialog& d) {
      d.setDirectory(QString::fromStdString(dir.string()));
      // What the dialog lists under its first filter.
      const auto listing = [&] {
        QStringList names;
        // Finds the list inside Qt's own file dialog by its object name; a native dialog of the
        // platform would have no such child.
        auto* view = d.findChild<QListView*>(QStringLiteral("listView"));
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
          names << view->model()->index(row, 0, root).data().toString();
        return names;
      };
      (void)QTest::qWaitFor([&] { return !listing().isEmpty(); }, 3000);
      // Qt's file model fills in the background, so the wait above polls for up to 3 seconds until
      // a row appears. If none does, the list stays empty and the check for "run 1.vx2" below
      // fails.
      listed = listing();
      type_file_name(d, (dir / "run 1.vx2").string());
    });
    // Emptied so that a path left over from saving cannot satisfy the check after opening.
    e.m.configuration_file.clear();
    e.run("file.open");
    expect_person_done(person);
    EXPECT_TRUE(listed.contains(QStringLiteral("run 1.vx2")));
    EXPECT_EQ(fs::path(e.m.configuration_file), dir / "run 1.vx2");
  }

  // "Save view as PDF".
  {
    dialog_script person;
    person.then<QFileDialog>([&](QFileDialog& d) { type_file_name(d, (dir / "view 1").string()); });
    e.run("actions.save_view_as_pdf");
    expect_person_done(person);
  }
  ASSERT_TRUE(fs::exists(dir / "view 1.pdf"));
  {
    std::ifstream pdf(dir / "view 1.pdf", std::ios::binary);
    // Five zero bytes to begin with: a file shorter than that leaves some of them standing and the
    // comparison with the PDF signature fails.
    std::string head(5, '\0');
    pdf.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
  }

  // The spectrum window's export, the comma separated format chosen.
  {
    TSpectrum_simulation& r = *e.m.the_spectra->spectrum(0);
    r.show();
    QApplication::processEvents();
    auto* window = dynamic_cast<QWidget*>(r.window());
    ASSERT_NE(window, nullptr);
    dialog_script person;
    person.then<QFileDialog>([&](QFileDialog& d) {
      // The filter is found by the start of its text, so the file patterns that follow the name do
      // not matter here. The extension .csv expected below comes from this choice, as the name is
      // typed without one.
      for (const QString& f : d.nameFilters())
        if (f.startsWith(QStringLiteral("Comma separated"))) d.selectNameFilter(f);
      screenshot(&d, "save_spectrum_as_csv");
      type_file_name(d, (dir / "R export").string());
    });
    // The format's options as they are.
    person.then<QDialog>([](QDialog& d) { d.accept(); });
    QAction* to_file = command_action(window, "export.to_file");
    ASSERT_NE(to_file, nullptr);
    to_file->trigger();
    QApplication::processEvents();
    expect_person_done(person);
    r.hide();
  }
  EXPECT_TRUE(fs::exists(dir / "R export.csv"));
  EXPECT_FALSE(fs::exists(dir / "R export"));
  fs::remove_all(dir);
}

TEST(closing, yes_to_the_close_question_closes_every_window_of_the_program) {
  program_settings& settings = program_wide_settings();
  // The settings are shared by the whole process. The question has to be switched on for this
  // test, whatever the setting was, and the old value is put back at the end.
  const bool saved = settings.do_not_ask_if_exit;
  settings.do_not_ask_if_exit = false;
  engine_at_screen e;
  // The person opened "Simulated Spectra" and a spectrum.
  e.m.the_spectra->show();
  e.m.the_spectra->spectrum(0)->show();
  QApplication::processEvents();
  // Gathers the visible windows besides the engine's own. At least two must be there, the spectra
  // list and the spectrum, or the test would prove nothing about closing further windows.
  std::vector<QWidget*> opened;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != e.w.get()) opened.push_back(w);
  ASSERT_GE(opened.size(), 2u);
  screenshot(e.w.get(), "close_question_before");
  real_dialogs dialogs;
  QString question;
  dialog_script person;
  person.then<QMessageBox>([&](QMessageBox& box) {
    question = box.text();
    screenshot(&box, "close_question");
    box.button(QMessageBox::Yes)->click();
  });
  // QWidget::close returns false when the window refuses to close, so this also shows that Yes was
  // taken as consent.
  EXPECT_TRUE(e.w->close());
  QApplication::processEvents();
  expect_person_done(person);
  EXPECT_TRUE(question.startsWith(QStringLiteral("Are you sure to close the program?")));
  std::vector<std::string> still_open;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) still_open.push_back(w->windowTitle().toStdString());
  // The text after << is evaluated only when the check fails, which means the vector has an
  // element and front() is valid.
  EXPECT_TRUE(still_open.empty()) << still_open.front();
  settings.do_not_ask_if_exit = saved;
}

TEST(opening, a_file_that_is_no_object_file_is_named_so_in_the_object_windows) {
  const fs::path dir = make_test_folder("open_no_object_file");
  const std::string png = (dir / "view.png").string();
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // A well-formed picture, so the refusal cannot be put down to a damaged file.
  ASSERT_TRUE(picture.save(QString::fromStdString(png)));
  const std::string text = (dir / "notes.txt").string();
  std::ofstream(text) << "thickness 120 nm\n";

  TVEXOR_98_main m;
  auto* material = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  ASSERT_NE(material, nullptr);
  material->change_name("glass");
  material->set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  TSpectrum_simulation& spectrum = *m.the_spectra->spectrum(0);
  real_dialogs dialogs;
  struct open_case {
    vexor_object* object;
    std::string file;
  };
  // The material window gets both a binary and a text file, the spectrum window the picture, so
  // the message is checked for two kinds of object.
  const open_case cases[] = {{material, png}, {material, text}, {&spectrum, png}};
  for (const open_case& c : cases) {
    SCOPED_TRACE(c.object->object_name + " " + c.file);
    c.object->show();
    QApplication::processEvents();
    auto* window = dynamic_cast<QWidget*>(c.object->window());
    ASSERT_NE(window, nullptr);
    QString message;
    dialog_script person;
    person.then<QFileDialog>([&](QFileDialog& d) { type_file_name(d, c.file); });
    person.then<QMessageBox>([&](QMessageBox& box) {
      message = box.text();
      if (c.object == material && c.file == png) screenshot(&box, "material_open_picture");
      box.accept();
    });
    QAction* open = command_action(window, "file.open");
    ASSERT_NE(open, nullptr);
    open->trigger();
    // Keeps the event loop running for a moment, so that a further dialog opening late is still
    // caught as unexpected.
    QTest::qWait(100);
    expect_person_done(person);
    EXPECT_TRUE(message.contains(QStringLiteral("is not an object file of this program"))) << message.toStdString();
    // A foreign file must not be taken for an object file of another program version, which would
    // send the person looking for a different program.
    EXPECT_FALSE(message.contains(QStringLiteral("younger than program version"))) << message.toStdString();
    c.object->hide();
  }
  fs::remove_all(dir);
}

TEST(toolbar, cancel_in_the_first_file_dialog_of_the_import_keeps_the_sample_description) {
  engine_at_screen e;
  e.m.engine_settings::sample_description = "disc 3";
  e.w->refresh_labels();
  // A copy of the measured values, taken before the import, to compare with afterwards.
  const std::vector<float> before = e.m.the_spectra->spectrum(0)->experiment->y_data;
  real_dialogs dialogs;
  dialog_script person;
  // The new description is confirmed before the file dialog is cancelled. "disc 4" has therefore
  // already been entered when the import ends, and must still not replace "disc 3" in the model or
  // on the label.
  person.then<QInputDialog>([](QInputDialog& d) {
    d.setTextValue(QStringLiteral("disc 4"));
    d.accept();
  });
  person.then<QFileDialog>([](QFileDialog& d) { d.reject(); });
  e.click(e.w->import_button);
  QTest::qWait(100);
  expect_person_done(person);
  EXPECT_EQ(e.m.engine_settings::sample_description, "disc 3");
  EXPECT_EQ(e.w->sample_label->text().toStdString(), "disc 3");
  EXPECT_EQ(e.m.the_spectra->spectrum(0)->experiment->y_data, before);
  screenshot(e.w.get(), "toolbar_import_cancelled");
}

TEST(toolbar, the_title_names_the_sample_after_the_export) {
  const fs::path dir = make_test_folder("export_title");
  const recent_list_kept recent;
  const std::string file = (dir / "disc.vx2").string();
  engine_at_screen e;
  ASSERT_TRUE(e.m.save_configuration_file(file, 1));
  e.w->load_configuration(file);
  const QString title = e.w->windowTitle();
  // Makes sure that the title shows the file name first; otherwise the last check could pass
  // without the export having changed anything.
  ASSERT_TRUE(title.contains(QStringLiteral("disc.vx2"))) << title.toStdString();
  e.m.engine_settings::sample_description = "disc 4";
  real_dialogs dialogs;
  dialog_script person;
  // A new sheet: the person lets the header be written.
  person.then<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  e.click(e.w->the_export_button);
  expect_person_done(person);
  // The title names the sample whose column was written.
  EXPECT_EQ(e.w->windowTitle().toStdString(), "disc 4");
  screenshot(e.w.get(), "toolbar_export_title");
  // The export may have opened a workbook window, which is closed here before its folder is
  // removed.
  if (QWidget* book = e.w->workbook_window()) book->close();
  fs::remove_all(dir);
}
