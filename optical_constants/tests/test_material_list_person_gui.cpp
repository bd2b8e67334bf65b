// The material list and material windows as a person meets them, offscreen
// with the real Qt dialogs: Cancel in any question of "Export" writes
// nothing into the material folder, an n,k table whose first line names its
// columns imports in the unit that line declares without error boxes, the
// list's rows follow a material that its import renamed, and a mixture's
// parameter window opens on the screen. Each leaves its screenshot in the
// build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/message_board.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "optical_constants/tests/material_test_windows.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "optical_constants/gui/dielectric_function_window.h"
#include "optical_constants/gui/material_list_windows.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/material_list.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/spectra_dialogs.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_material_list_person_gui", install_material_test_windows, remove_material_test_windows);

// Types an answer into an input box and presses Return.
void answer(QInputDialog& d, const QString& text) {
  auto* edit = d.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// Clicks the Cancel button of a dialog.
void click_cancel(QDialog& d) {
  auto* buttons = d.findChild<QDialogButtonBox*>();
  QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
  if (!cancel) {
    ADD_FAILURE() << "no Cancel in " << d.windowTitle().toStdString();
    d.reject();
    return;
  }
  QTest::mouseClick(cancel, Qt::LeftButton);
}

// Runs the event loop until the script has taken every dialog (or a while passed).
void wait_for(const dialog_script& script) {
  for (int i = 0; i < 300 && !script.finished(); ++i) QTest::qWait(10);
  EXPECT_TRUE(script.finished());
  for (const auto& u : script.unexpected) ADD_FAILURE() << "unexpected dialog: " << u;
}

// An imported material of constant n = 1.5 on 300..2500 nm.
nv_dielectric_function* add_glass(Tdf_list& list, const char* name) {
  auto* m = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  if (!m) return nullptr;
  m->change_name(name);
  m->set_data(300.0f, 2500.0f, {2.25f, 2.25f}, {0.0f, 0.0f});
  m->spectral_unit = spec_unit_type::nanometer;
  return m;
}

std::vector<std::string> board_lines_since(std::size_t first) {
  const auto lines = message_board().lines();
  return first < lines.size() ? std::vector<std::string>(lines.begin() + static_cast<long>(first), lines.end())
                              : std::vector<std::string>{};
}

}  // namespace

// Export asks for the object generation, the author and a comment. Cancel at
// any of the three writes neither the object file nor the header; the three
// answered write both, with the answers in the header.
TEST(material_list_person, cancel_in_any_export_question_writes_nothing) {
  real_dialogs dialogs;
  const fs::path db = make_test_folder("material_export_cancel");
  fs::create_directories(db / "materials");
  Tdf_list list;
  list.set_database_path(db.string());
  ASSERT_NE(add_glass(list, "Float glass"), nullptr);
  list.show();
  auto* w = dynamic_cast<Tv_df_list*>(list.window());
  ASSERT_NE(w, nullptr);
  w->resize(700, 360);
  QApplication::processEvents();
  const fs::path object_file = db / "materials" / "Float glass.b";
  const fs::path header_file = db / "materials" / "Float glass.oc";
  const QString answers[3] = {QStringLiteral("4.98"), QStringLiteral("Lab"), QStringLiteral("plate")};
  const char* shots[3] = {"material_export_cancel_generation", "material_export_cancel_author",
                          "material_export_cancel_comment"};
  for (int cancel_at = 0; cancel_at <= 3; ++cancel_at) {
    SCOPED_TRACE("cancel at question " + std::to_string(cancel_at + 1));
    // The person picks the glass row, then "Export".
    const QRect cell = w->grid->visualItemRect(w->grid->item(1, 1));
    QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // Questions after the cancelled one are not asked: the script ends there.
    dialog_script script;
    for (int q = 0; q < 3 && q <= cancel_at; ++q)
      script.then<QInputDialog>([&, q, cancel_at](QInputDialog& d) {
        if (q == cancel_at) {
          screenshot(&d, shots[q]);
          click_cancel(d);
        } else {
          answer(d, answers[q]);
        }
      });
    click_menu_bar_entry(w, command_action(w, "export"));
    wait_for(script);
    if (cancel_at < 3) {
      EXPECT_FALSE(fs::exists(object_file));
      EXPECT_FALSE(fs::exists(header_file));
    }
  }
  ASSERT_TRUE(fs::exists(object_file));
  ASSERT_TRUE(fs::exists(header_file));
  std::ifstream in(header_file);
  const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(header.find("Lab"), std::string::npos);
  EXPECT_NE(header.find("plate"), std::string::npos);
  list.hide();
  fs::remove_all(db);
}

// A public csv of gold: the first line names the columns and declares the
// unit of the positions. The import shows no error box, says on the board
// that it took the line as the columns' names, and the range dialog offers
// the declared micron; n and k read back at the file's own rows.
TEST(material_list_person, an_nk_csv_with_a_header_line_imports_in_the_unit_it_declares) {
  real_dialogs dialogs;
  const fs::path folder = make_test_folder("material_nk_csv_header");
  const std::string file = (folder / "gold.csv").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << "\"Wavelength, \xC2\xB5m\",n,k\n"
           "0.5,0.97,1.87\n0.6,0.25,2.98\n0.7,0.16,3.95\n0.8,0.17,4.86\n0.9,0.19,5.74\n1.0,0.22,6.6\n";
  }
  Tdf_list list;
  auto* gold = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  ASSERT_NE(gold, nullptr);
  gold->spectral_unit = spec_unit_type::nanometer;
  gold->show();
  auto* w = dynamic_cast<Tv_dielectric_function*>(gold->window());
  ASSERT_NE(w, nullptr);
  w->resize(800, 560);
  const std::size_t board_before = message_board().lines().size();
  std::string offered_unit;
  dialog_script script;
  script
      .then<QFileDialog>([&](QFileDialog& d) {
        d.selectNameFilter(QStringLiteral("n and k from data table (x, n, k) (*.txt)"));
        type_file_name(d, file);
      })
      .then<Trange_dialog>([&](Trange_dialog& d) {
        offered_unit = d.Unit_editor->currentText().toStdString();
        screenshot(&d, "material_nk_csv_range_dialog");
        d.accept();
      })
      .then<QInputDialog>([&](QInputDialog& d) { answer(d, QStringLiteral("Gold")); });
  ASSERT_TRUE(trigger_command(w, "import.from_file"));
  wait_for(script);
  EXPECT_EQ(offered_unit, "micron");
  EXPECT_EQ(gold->spectral_unit, spec_unit_type::micron);
  EXPECT_FLOAT_EQ(gold->min, 0.5f);
  EXPECT_FLOAT_EQ(gold->max, 1.0f);
  // n and k at the rows of the file.
  const double rows[][3] = {{0.6, 0.25, 2.98}, {0.8, 0.17, 4.86}, {1.0, 0.22, 6.6}};
  for (const auto& r : rows) {
    float n = 0, k = 0;
    gold->get_n_kappa(static_cast<float>(1e4 / r[0]), n, k);
    EXPECT_NEAR(n, r[1], 1e-3) << r[0];
    EXPECT_NEAR(k, r[2], 1e-3) << r[0];
  }
  bool told = false;
  for (const std::string& line : board_lines_since(board_before))
    told |= line.find("Wavelength") != std::string::npos && line.find("header") != std::string::npos;
  EXPECT_TRUE(told) << "no board line about the header";
  gold->auto_scale_graphics(true, true);
  screenshot(w, "material_nk_csv_imported");
  gold->hide();
  fs::remove_all(folder);
}

// A new material is "Dummy name" in the list; its import names it. The list
// window, open beside it, shows the new name at once and after Update.
TEST(material_list_person, the_list_rows_follow_a_material_its_import_renamed) {
  real_dialogs dialogs;
  const fs::path folder = make_test_folder("material_list_rename");
  const std::string file = (folder / "silica.txt").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << "400,1.470,0\n500,1.462,0\n600,1.458,0\n700,1.455,0\n";
  }
  Tdf_list list;
  list.show();
  auto* lw = dynamic_cast<Tv_df_list*>(list.window());
  ASSERT_NE(lw, nullptr);
  lw->resize(640, 320);
  // "New" with the type box on "Imported dielectric function".
  lw->Type_selection->setCurrentText(QStringLiteral("Imported dielectric function"));
  click_toolbar_button(lw, command_action(lw, "toolbar.new"));
  ASSERT_EQ(list.item_count(), 2);
  ASSERT_EQ(lw->grid->item(1, 1)->text(), "Dummy name");
  vexor_object* m = list.the_list[1].get();
  m->show();
  auto* mw = dynamic_cast<Tv_dielectric_function*>(m->window());
  ASSERT_NE(mw, nullptr);
  dialog_script script;
  script
      .then<QFileDialog>([&](QFileDialog& d) {
        d.selectNameFilter(QStringLiteral("n and k from data table (x, n, k) (*.txt)"));
        type_file_name(d, file);
      })
      .then<Trange_dialog>([](Trange_dialog& d) { d.accept(); })
      .then<QInputDialog>([&](QInputDialog& d) { answer(d, QStringLiteral("Fused silica")); });
  ASSERT_TRUE(trigger_command(mw, "import.from_file"));
  wait_for(script);
  EXPECT_EQ(m->object_name, "Fused silica");
  EXPECT_EQ(lw->grid->item(1, 1)->text(), "Fused silica");
  ASSERT_TRUE(trigger_command(lw, "update"));
  EXPECT_EQ(lw->grid->item(1, 1)->text(), "Fused silica");
  screenshot(lw, "material_list_after_import_rename");
  m->hide();
  list.hide();
  fs::remove_all(folder);
}

// A Bruggeman mixture whose window was stored low on the screen: the window
// and its parameter window open wholly on the screen.
TEST(material_list_person, a_mixture_window_and_its_parameter_window_open_on_the_screen) {
  real_dialogs dialogs;
  Tdf_list list;
  ASSERT_NE(add_glass(list, "Glass"), nullptr);
  vexor_object* b = list.new_item("Bruggeman model");
  ASSERT_NE(b, nullptr);
  b->change_name("Glass with gold");
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Where a larger screen left it: its top 100 pixels above the bottom.
  b->left = screen.width() / 3;
  b->top = screen.bottom() - 100;
  b->show();
  auto* w = dynamic_cast<Tv_mix_df*>(b->window());
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().y() << " of " << screen.height();
  click_menu_bar_entry(w, command_action(w, "parameters"));
  QApplication::processEvents();
  Tmix_parameter_form* form = w->form();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(screen.contains(form->frameGeometry()))
      << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width() << "x"
      << form->frameGeometry().height() << " on " << screen.width() << "x" << screen.height();
  screenshot(form, "bruggeman_parameter_window_on_screen");
  form->hide();
  b->hide();
}
