// The file dialogs as a person meets them: the name box starts empty (or
// with a real file name), never with the filter's pattern, so a typed name
// is the name written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_access.h"
#include "core/gui/qt_user_interaction.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const environment = add_window_test_environment("test_file_dialogs_gui");

QLineEdit* name_box(QFileDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Types into the dialog's name box and presses Enter, as a person does.
void type_name_and_enter(QFileDialog& d, const QString& text) {
  QLineEdit* box = name_box(d);
  ASSERT_NE(box, nullptr);
  box->setFocus();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

TEST(FileDialogs, TheNameBoxStartsEmptyForAPatternAndTakesTheTypedName) {
  const std::string dir = make_test_folder("file_dialogs");
  qt_user_interaction ui;
  QString box_text = QStringLiteral("not seen");
  QString folder;
  when_dialog<QFileDialog>(
      [&](QFileDialog& d) {
        box_text = name_box(d) ? name_box(d)->text() : QStringLiteral("no name box");
        folder = d.directory().absolutePath();
        type_name_and_enter(d, QStringLiteral("result.csv"));
      },
      "file_dialog_export_csv");
  const auto chosen = ui.save_file_of_type("Export spectrum", "x-y format (*.xy);;Comma separated text file (*.csv)",
                                           dir + "/*.csv", 2);
  EXPECT_EQ(box_text, "");
  EXPECT_EQ(fs::path(folder.toStdString()), fs::path(dir));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(fs::path(chosen->path), fs::path(dir) / "result.csv");
  EXPECT_EQ(chosen->filter_index, 2);

  // A real file name is offered as it is.
  when_dialog<QFileDialog>([&](QFileDialog& d) {
    box_text = name_box(d) ? name_box(d)->text() : QString();
    d.reject();
  });
  EXPECT_FALSE(ui.save_file("Save", "Standard (*.std)", dir + "/sample 7.std").has_value());
  EXPECT_EQ(box_text, "sample 7.std");
  fs::remove_all(dir);
}

// A name that does not end in one of the chosen filter's patterns is saved
// with that filter's extension, so the file is listed and opened again under
// it: also a name with a point in it ("disc 4.5", "glass 2.1 mm"), which Qt
// takes for a name with an extension. A name that ends in one of the
// patterns (in any case), or a filter of any file, keeps the name as typed.
TEST(FileDialogs, ASaveAddsTheChosenFiltersExtensionToANameTypedWithoutOne) {
  const std::string dir = make_test_folder("file_dialogs_extension");
  const char* const filter = "Configuration (*.oqd);;Old configuration (*.vx2 *.vx98);;All files (*)";
  struct save_case {
    const char* typed;
    int filter;  // chosen in the dialog, 1-based
    const char* saved;
  };
  const save_case cases[] = {
      {"disc 4", 1, "disc 4.oqd"},          {"disc 4", 2, "disc 4.vx2"},
      {"disc 4", 3, "disc 4"},              {"disc 4.oqd", 1, "disc 4.oqd"},
      {"disc.vx98", 2, "disc.vx98"},        {"DISC 5.OQD", 1, "DISC 5.OQD"},
      {"disc 4.5", 1, "disc 4.5.oqd"},      {"glass 2.1 mm", 2, "glass 2.1 mm.vx2"},
      {"disc 4.5", 3, "disc 4.5"},          {"notes.txt", 1, "notes.txt.oqd"},
      {"disc.vx98", 1, "disc.vx98.oqd"},    {"disc 6.", 1, "disc 6.oqd"},
  };
  qt_user_interaction ui;
  for (const save_case& c : cases) {
    SCOPED_TRACE(c.typed);
    when_dialog<QFileDialog>([&](QFileDialog& d) {
      // The person picks the filter in the dialog, then types the name.
      d.selectNameFilter(d.nameFilters().value(c.filter - 1));
      type_name_and_enter(d, QString::fromUtf8(c.typed));
    });
    const auto chosen = ui.save_file_of_type("Save configuration", filter, dir + "/", 1);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(fs::path(chosen->path), fs::path(dir) / c.saved);
    EXPECT_EQ(chosen->filter_index, c.filter);
  }
  // The plain save dialog as well, with its only filter.
  when_dialog<QFileDialog>([&](QFileDialog& d) { type_name_and_enter(d, QStringLiteral("view 1")); });
  const auto pdf = ui.save_file("Save view as PDF", "PDF document (*.pdf)", dir + "/");
  ASSERT_TRUE(pdf.has_value());
  EXPECT_EQ(fs::path(*pdf), fs::path(dir) / "view 1.pdf");
  fs::remove_all(dir);
}

// The question before replacing a file asks about the file that is saved:
// "coat 2.5" typed under the configuration filter replaces "coat 2.5.oqd"
// only after a Yes.
TEST(FileDialogs, ADottedNameAsksBeforeReplacingTheFileItIsSavedAs) {
  const std::string dir = make_test_folder("file_dialogs_replace");
  std::ofstream(fs::path(dir) / "coat 2.5.oqd") << "earlier";
  qt_user_interaction ui;
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    QString question;
    QPointer<QFileDialog> dialog;
    dialog_script person;
    // The question comes while Return is handled: Return is pressed once the
    // step that typed the name is over.
    person
        .then<QFileDialog>([&](QFileDialog& d) {
          dialog = &d;
          QLineEdit* box = name_box(d);
          ASSERT_NE(box, nullptr);
          box->setFocus();
          QTest::keyClicks(box, QStringLiteral("coat 2.5"));
          QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
        })
        .then<QMessageBox>([&](QMessageBox& box) {
          question = box.text();
          box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
          // After No the dialog stays open; the person cancels it.
          if (!yes)
            QTimer::singleShot(0, [&dialog] {
              if (dialog) dialog->reject();
            });
        });
    const auto chosen = ui.save_file("Save configuration", "Configuration (*.oqd)", dir + "/");
    EXPECT_TRUE(person.finished());
    EXPECT_TRUE(person.unexpected.empty()) << person.unexpected.front();
    EXPECT_TRUE(question.contains(QStringLiteral("coat 2.5.oqd"))) << question.toStdString();
    EXPECT_EQ(chosen.has_value(), yes);
    if (chosen) {
      EXPECT_EQ(fs::path(*chosen), fs::path(dir) / "coat 2.5.oqd");
    }
  }
  fs::remove_all(dir);
}

// A dialog whose suggestion names no folder starts in the folder last used
// for that kind of file in this session, else in the folder of the
// configuration in use, else in the home folder: never in the working folder
// the program was started from (a source checkout, say).
TEST(FileDialogs, ADialogWithoutAFolderStartsWhereThePersonWorks) {
  const fs::path dir = make_test_folder("file_dialogs_start");
  for (const char* sub : {"checkout", "configurations", "exports", "home"}) fs::create_directories(dir / sub);
  std::ofstream(dir / "configurations" / "disc.oqd") << "configuration";
  const fs::path started_in = fs::current_path();
  fs::current_path(dir / "checkout");
  const scoped_environment_variable home("HOME", (dir / "home").string());
  auto& source = open_configuration_source();
  const auto saved_source = source;

  qt_user_interaction ui;
  // Opens a dialog, notes its folder and name box, and types `name` there
  // (or cancels when it is empty); the path chosen.
  auto run = [&](bool save, const char* filter, const std::string& suggested, const char* name, fs::path& folder,
                 QString& box_text, const std::string& shot = {}) {
    when_dialog<QFileDialog>([&, name](QFileDialog& d) {
      folder = fs::path(d.directory().absolutePath().toStdString());
      box_text = name_box(d) ? name_box(d)->text() : QString();
      if (*name) {
        name_box(d)->clear();
        type_name_and_enter(d, QString::fromUtf8(name));
      } else {
        d.reject();
      }
    }, shot);
    const auto chosen = save ? ui.save_file("Save", filter, suggested) : ui.open_file("Open", filter, suggested);
    return chosen ? fs::path(*chosen) : fs::path();
  };
  fs::path folder;
  QString box;
  const char* const csv = "Comma separated text file (*.csv)";
  const char* const configuration = "Configuration (*.oqd);;All files (*)";

  // No configuration in use and nothing used yet: the home folder.
  source = nullptr;
  run(true, csv, "", "", folder, box);
  EXPECT_EQ(folder, dir / "home");

  // With a configuration in use: its folder, with a suggested bare name in
  // the name box; the typed name is saved there.
  source = [&] { return configuration_origin_of((dir / "configurations" / "disc.oqd").string()); };
  EXPECT_EQ(run(true, csv, "result.csv", "result.csv", folder, box, "file_dialog_in_configuration_folder"),
            dir / "configurations" / "result.csv");
  EXPECT_EQ(folder, dir / "configurations");
  EXPECT_EQ(box, "result.csv");
  EXPECT_EQ(run(false, configuration, "", "", folder, box), fs::path());
  EXPECT_EQ(folder, dir / "configurations");

  // A csv file saved in another folder: the next csv dialog starts there, a
  // dialog of configurations still in the configuration's folder, and a
  // suggestion with a folder of its own where it says.
  when_dialog<QFileDialog>([&](QFileDialog& d) { type_file_name(d, (dir / "exports" / "r1.csv").string()); });
  EXPECT_TRUE(ui.save_file("Export", csv, "*.csv").has_value());
  run(true, csv, "*.csv", "", folder, box);
  EXPECT_EQ(folder, dir / "exports");
  EXPECT_EQ(box, "");
  run(true, configuration, "disc 2.oqd", "", folder, box);
  EXPECT_EQ(folder, dir / "configurations");
  EXPECT_EQ(box, "disc 2.oqd");
  run(true, csv, (dir / "home" / "r2.csv").string(), "", folder, box);
  EXPECT_EQ(folder, dir / "home");

  source = saved_source;
  fs::current_path(started_in);
  fs::remove_all(dir);
}
