// The file dialogs as a person meets them: the name box starts empty (or
// with a real file name), never with the filter's pattern, so a typed name
// is the name written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <string>

#include "core/gui/qt_user_interaction.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/qt_test_environment.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new qt_test_environment<QApplication>("test_file_dialogs_gui", [] { QApplication::setStyle("Fusion"); }));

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

// A name typed without an extension is saved with that of the filter chosen
// in the dialog, so the file is listed and opened again under it; a name with
// an extension, or a filter of any file, keeps the name as typed.
TEST(FileDialogs, ASaveAddsTheChosenFiltersExtensionToANameTypedWithoutOne) {
  const std::string dir = make_test_folder("file_dialogs_extension");
  const char* const filter = "Configuration (*.oqd);;Old configuration (*.vx2 *.vx98);;All files (*)";
  struct save_case {
    const char* typed;
    int filter;  // chosen in the dialog, 1-based
    const char* saved;
  };
  const save_case cases[] = {
      {"disc 4", 1, "disc 4.oqd"},     {"disc 4", 2, "disc 4.vx2"},  {"disc 4", 3, "disc 4"},
      {"disc 4.oqd", 1, "disc 4.oqd"}, {"disc.vx98", 2, "disc.vx98"}, {"notes.txt", 1, "notes.txt"},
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
