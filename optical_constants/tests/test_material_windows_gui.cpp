// The windows of the material models, offscreen: every term form opens from
// its term's edit and writes what was typed into the term; the model window
// shows the dielectric function and its term grid, where a changed
// oscillator position changes n and k; the spline editor adds nodes with the
// mouse. Each window leaves its screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/folders.h"
#include "core/plot_parameters.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "optical_constants/tests/material_test_windows.h"
#include "core/user_interaction.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"
#include "optical_constants/gui/material_list_windows.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/gui/term_forms.h"
#include "optical_constants/bergman_representation.h"
#include "optical_constants/spline_w95.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

// Runs during static initialization, before main, so the window environment is registered by the
// time the tests start. The pointer is never read; it only gives the call a place at namespace
// scope.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_material_windows_gui", install_material_test_windows, remove_material_test_windows);

// Looks an editor up by its Qt object name, which the term forms set to the caption of the
// parameter. The result is null when no editor bears that name, so a misspelt label shows up as a
// null pointer and not as a wrong editor.
QLineEdit* editor_labelled(Tterm_form& f, const QString& label) {
  return f.findChild<QLineEdit*>(label);
}

// A glass-like model: background 2.1 and an oscillator at 1000 1/cm.
std::unique_ptr<nv_df_model> glass_model() {
  auto m = std::make_unique<nv_df_model>("Glass model");
  // 301 points over 500..2000 1/cm give a step of 1500 / 300 = 5 1/cm, so 1000 and 1500, the two
  // positions the tests compare, both fall on grid points.
  m->set_range(500.0f, 2000.0f, 301, spec_unit_type::wavenumber);
  // Row 0 means that no row is selected, so the new terms are appended in order: the background
  // becomes term(0) and the oscillator term(1). The tests rely on these positions.
  m->suscept_list->grid_row = 0;
  m->suscept_list->new_item("Dielectric background");
  m->suscept_list->new_item("Harmonic oscillator");
  m->suscept_list->data_changed = true;
  m->update_data();
  m->auto_scale_graphics(true, true);
  return m;
}

void n_k_at(nv_df_model& m, float wavenumber, float& n, float& k) { m.get_n_kappa(wavenumber, n, k); }

}  // namespace

TEST(material_windows, every_term_form_opens_and_writes_what_was_typed) {
  install_scripted_person();
  nv_df_model model("Forms");
  // The type is the name under which the term is created, the caption the title its form must
  // bear. The two differ for some terms, such as "OJL interband transition" with the title "OJL
  // model", so neither can be derived from the other.
  struct tcase {
    const char* type;
    const char* caption;
    bool help;
  };
  const tcase cases[] = {
      {"Dielectric background", "Dielectric background", true}, {"Drude model", "Drude model", true},
      {"Harmonic oscillator", "Harmonic oscillator", true},     {"Brendel oscillator", "Brendel oscillator", true},
      {"OJL interband transition", "OJL model", true},          {"Free formula for imag. part", "Free formula", true},
      {"Campi-Coriasso model", "Campi-Coriasso model", true},   {"Tauc-Lorentz model", "Tauc-Lorentz model", true},
      {"Debye relaxation", "Debye relaxation", false}};
  for (const tcase& c : cases) {
    susceptibility* t = model.suscept_list->new_term(c.type);
    ASSERT_NE(t, nullptr) << c.type;
    std::string shot = std::string("term_form_") + c.type;
    // The type becomes part of a screenshot name, so blanks and dots turn into underscores: "Free
    // formula for imag. part" gives "term_form_Free_formula_for_imag__part". Hyphens stay.
    for (char& ch : shot)
      if (ch == ' ' || ch == '.') ch = '_';
    // The checks on the form sit in the handler and would pass unnoticed if no form opened; this
    // flag makes that case fail.
    bool seen = false;
    // The handler has to be registered before edit(), because edit() returns only after the form
    // has been answered.
    when_dialog<Tterm_form>(
        [&](Tterm_form& f) {
          seen = true;
          EXPECT_EQ(f.windowTitle(), c.caption);
          // isVisibleTo asks whether the button would show once the form does, so the answer does
          // not depend on whether the form itself is already on the screen.
          EXPECT_EQ(f.HelpBtn->isVisibleTo(&f), c.help) << c.type;
          EXPECT_EQ(f.findChildren<QLineEdit*>().size() > 0, true);
          // Forms label their name editor with or without a colon, so both object names are tried
          // before the test gives up.
          auto* name = f.findChild<QLineEdit*>(QString("Name"));
          if (!name) name = f.findChild<QLineEdit*>(QString("Name:"));
          ASSERT_NE(name, nullptr) << c.type;
          name->setText(QString("Edited ") + c.type);
          f.OKBtn->click();
        },
        shot);
    t->edit();
    EXPECT_TRUE(seen) << c.type;
    // The term stores the name as fitted_name returns it, so the expected text takes the same path
    // instead of being compared as typed.
    EXPECT_EQ(t->name, susceptibility::fitted_name(std::string("Edited ") + c.type));
  }
}

// "Help" of a term form opens the page of its help context from the help
// folder beside the program, or says which page is not there.
TEST(material_windows, term_form_help_opens_the_page_of_its_context_or_names_the_missing_one) {
  // A person whose desktop opens every page it is given.
  scripted_person& person = install_scripted_person();
  person.desktop_opens = true;
  // Paths compare element by element as text, without a look at the disk. The normal form removes
  // "." and ".." parts that would make the comparison with the opened page fail.
  const fs::path manual = fs::path(file_in_executable_directory("help")).lexically_normal();
  fs::create_directories(manual);
  const fs::path page = manual / "term_2211.html";
  // The temporary stream is destroyed at the end of this statement, so the page is written and
  // closed before a form looks for it.
  std::ofstream(page) << "<html>dielectric background</html>";

  nv_df_model model("Help");
  struct tcase {
    const char* type;
    const char* page;  // the page the form names
    bool installed;
  };
  for (const tcase& c : {tcase{"Dielectric background", "term_2211.html", true},
                         tcase{"Harmonic oscillator", "term_2212.html", false},
                         tcase{"Tauc-Lorentz model", "term_2224.html", false}}) {
    susceptibility* t = model.suscept_list->new_term(c.type);
    ASSERT_NE(t, nullptr) << c.type;
    // Opened pages and messages pile up in the same person over the loop; clearing both makes the
    // count of 1 and the first log entry belong to this term alone.
    person.opened.clear();
    person.clear_log();
    QString caption;
    when_dialog<Tterm_form>([&](Tterm_form& f) {
      // The title is kept outside the handler because the form is finished when edit() returns,
      // and the message about a missing page must bear the same title.
      caption = f.windowTitle();
      QTest::mouseClick(f.HelpBtn, Qt::LeftButton);
      // Help leaves the form open, so Cancel is needed to let edit() return.
      f.CancelBtn->click();
    });
    t->edit();
    if (c.installed) {
      ASSERT_EQ(person.opened.size(), 1u) << c.type;
      // The desktop receives a URL, not a path; it is turned back into a local file name before
      // the comparison.
      EXPECT_EQ(fs::path(QUrl(QString::fromStdString(person.opened[0])).toLocalFile().toStdString()), page);
    } else {
      EXPECT_TRUE(person.opened.empty()) << c.type;
      const auto log = person.log();
      ASSERT_FALSE(log.empty()) << c.type;
      EXPECT_EQ(log.front().caption, caption.toStdString());
      EXPECT_EQ(log.front().text, std::string("The online help page ") + c.page + " is not installed.");
    }
  }
  fs::remove(page);
  // With an error code, remove reports a folder that is not empty instead of throwing, so a help
  // folder with other pages survives and the test still passes.
  std::error_code ec;
  fs::remove(manual, ec);  // only when no other page is there
}

TEST(material_windows, an_oscillator_moved_in_its_form_changes_n_and_k) {
  install_scripted_person();
  auto m = glass_model();
  auto* osc = dynamic_cast<damp_harm_osc*>(m->suscept_list->term(1));
  ASSERT_NE(osc, nullptr);
  float n0 = 0, k0 = 0;
  n_k_at(*m, 1000.0f, n0, k0);
  when_dialog<Tterm_form>([](Tterm_form& f) {
    QLineEdit* e = editor_labelled(f, "Resonance frequency");
    ASSERT_NE(e, nullptr);
    e->setText("1500");
    f.OKBtn->click();
  });
  // Grid rows count from 1 while term() counts from 0: row 2 is term(1), the oscillator.
  m->suscept_list->grid_row = 2;
  m->suscept_list->edit_item();
  EXPECT_EQ(osc->omega_to, 1500.0f);
  // The form has only written the new position into the term; the optical constants are
  // recalculated here before they are read again.
  m->update_data();
  float n1 = 0, k1 = 0;
  n_k_at(*m, 1000.0f, n1, k1);
  // Away from the resonance now: less absorption at 1000 1/cm.
  EXPECT_LT(k1, 0.5f * k0);
  // The second reading tells a moved oscillator from a weakened one: absorption must fall below
  // half of the old value at 1000 1/cm and exceed that half at 1500 1/cm.
  float n2 = 0, k2 = 0;
  n_k_at(*m, 1500.0f, n2, k2);
  EXPECT_GT(k2, 0.5f * k0);

  // An entry that is no number: "Incorrect values" and the form again; Cancel ends it.
  int shown = 0;
  // The handler for the second form is registered from within the first, after the click on OK, so
  // each form meets its own answer. One refused entry and one Cancel make shown equal to 2.
  std::function<void(Tterm_form&)> wrong = [&](Tterm_form& f) {
    ++shown;
    editor_labelled(f, "Resonance frequency")->setText("abc");
    f.OKBtn->click();
    when_dialog<Tterm_form>([&](Tterm_form& again) {
      ++shown;
      again.CancelBtn->click();
    });
  };
  when_dialog<Tterm_form>(wrong);
  osc->edit();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(osc->omega_to, 1500.0f);
}

TEST(material_windows, unattended_forms_answer_cancel_at_once) {
  // The service is shared by the whole program and replaces the scripted person of an earlier
  // test. The other tests here install their own person first, so this one does not disturb them.
  set_user_interaction_service(std::make_unique<headless_interaction>());
  damp_harm_osc osc;
  osc.omega_to = 700.0f;
  osc.edit();  // would block if a form opened
  EXPECT_EQ(osc.omega_to, 700.0f);
}

TEST(material_windows, model_window_and_its_term_grid_edit_the_model) {
  install_scripted_person();
  auto m = glass_model();
  m->show();
  auto* w = dynamic_cast<Tv_df_model*>(m->window());
  ASSERT_NE(w, nullptr);
  w->resize(900, 650);
  EXPECT_NE(command_action(w, "susceptibilities"), nullptr);
  EXPECT_NE(command_action(w, "recalc"), nullptr);
  EXPECT_NE(command_action(w, "range"), nullptr);
  screenshot(w, "material_model_window");

  ASSERT_TRUE(trigger_command(w, "susceptibilities"));
  auto* g = dynamic_cast<Tv_susceptibility_controller*>(m->suscept_list->window());
  ASSERT_NE(g, nullptr);
  ASSERT_GE(g->grid->rowCount(), 2);
  // The table widget counts rows from 0 without a heading, so row 1 here is term(1), which the
  // list itself calls grid_row 2. Column 2 holds the type, and the value of parameter j lies in
  // column 2 + 2 j: the resonance frequency, parameter 1, is in column 4.
  EXPECT_EQ(g->grid->item(1, 2)->text(), "Harmonic oscillator");
  EXPECT_EQ(g->grid->item(1, 3)->text().trimmed().isEmpty(), false);
  EXPECT_TRUE(g->grid->item(1, 4)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(g->grid->item(1, 3)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(g->Type_selection->itemText(0), "Dielectric background");
  screenshot(g, "susceptibility_grid_window");

  // The resonance frequency typed into its value cell moves the absorption.
  float n0 = 0, k0 = 0;
  n_k_at(*m, 1000.0f, n0, k0);
  // Setting the text of a cell raises the same change signal as typing. No update_data follows,
  // unlike in the form test, so the edit must reach n and k through the window alone.
  g->grid->item(1, 4)->setText("1500");
  auto* osc = dynamic_cast<damp_harm_osc*>(m->suscept_list->term(1));
  EXPECT_EQ(osc->omega_to, 1500.0f);
  float n1 = 0, k1 = 0;
  n_k_at(*m, 1000.0f, n1, k1);
  EXPECT_LT(k1, 0.5f * k0);
  EXPECT_NE(n1, n0);

  // New from the type box appends a Drude term (no row selected).
  m->suscept_list->grid_row = 0;
  // The list's grid_row and the current cell of the table are separate states; both are cleared so
  // that neither names a row to insert at.
  g->grid->setCurrentCell(-1, -1);
  g->Type_selection->setCurrentText("Drude model");
  g->New_button->trigger();
  EXPECT_EQ(m->suscept_list->term_count(), 3);
  EXPECT_EQ(g->grid->rowCount(), 3);
  // Sorting by name through the "Actions" menu.
  ASSERT_TRUE(trigger_command(g, "actions.sort_susceptibilities"));
  // Sorting may move the oscillator away from position 1, so from here on only the order of the
  // names counts, checked on the first two of the three terms.
  EXPECT_EQ(m->suscept_list->term(0)->name <= m->suscept_list->term(1)->name, true);
  // A drag from a value cell carries that one parameter.
  m->suscept_list->grid_row = 1;
  m->suscept_list->grid_col = 4;
  // Column 4 belongs to parameter (4 - 2) / 2 = 1, which is the third field of the text separated
  // by semicolons. value(2) yields an empty string when the field is absent, so a short text fails
  // the comparison instead of ending the program.
  EXPECT_EQ(g->drag_text().split(';').value(2), "1");
  screenshot(w, "material_model_window_after_edit");
  m->suscept_list->hide();
  m->hide();
}

TEST(material_windows, spline_editor_adds_nodes_with_the_mouse) {
  install_scripted_person();
  Tspline_field f("Spline");
  f.set_data(0.0f, 10.0f, std::vector<float>(201, 0.0f));
  ASSERT_TRUE(f.set_nodes({{1.0f, 0.5f}, {5.0f, 1.5f}, {9.0f, 0.5f}}));
  f.auto_scale_graphics(true, true);
  // The axis is set after auto_scale_graphics, which would otherwise put its own range in place of
  // 0..2. The highest node, at 1.5, stays inside the frame.
  f.plotpara->y_axis->data_min = 0.0f;
  f.plotpara->y_axis->data_max = 2.0f;
  f.update_point_list();
  f.show();
  auto* w = dynamic_cast<Tv_spline_field*>(f.window());
  ASSERT_NE(w, nullptr);
  w->resize(800, 600);
  // The resize has to be processed and the canvas painted at its new size before the clicks, whose
  // positions are computed from the canvas width and height.
  QApplication::processEvents();
  w->canvas()->repaint();
  QAction* add_point = command_action(w, "points.add");
  QAction* move_point = command_action(w, "points.move");
  ASSERT_TRUE(add_point && move_point);
  EXPECT_TRUE(move_point->isChecked());
  add_point->trigger();
  EXPECT_EQ(f.action, Tspline_field::action_add);
  EXPECT_TRUE(add_point->isChecked());
  EXPECT_FALSE(move_point->isChecked());
  // A click in the middle of the graph adds a node there.
  QWidget* c = w->canvas();
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, c->height() / 2));
  EXPECT_EQ(f.number_of_nodes(), 4);
  // A click outside the frame (the corner) adds none.
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(f.number_of_nodes(), 4);
  screenshot(w, "spline_editor_window");
  ASSERT_TRUE(trigger_command(w, "points.delete_all"));
  // Deleting all nodes does not empty the spline: the count goes from 4 to 3, and the editor
  // returns from adding to moving.
  EXPECT_EQ(f.number_of_nodes(), 3);
  EXPECT_EQ(f.action, Tspline_field::action_move);
  f.hide();

  // The spectral density of a Bergman material in the same window.
  // It opens fitted to its curve, which runs above the stored 0..2; the
  // stored range of a closed spectral density stays as it was.
  Tbergman_df b("Bergman");
  // Read before show(), which fits the axis to the curve and overwrites the stored maximum.
  const float stored_max = b.spectral->plotpara->y_axis->data_max;
  // Both limits start at 0, so the range to be covered includes the zero line even when all values
  // are positive.
  float lo = 0, hi = 0;
  for (float v : b.spectral->y_data) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Without a curve above the stored maximum, the check after show() would hold even if the axis
  // were never fitted.
  ASSERT_GT(hi, stored_max);
  b.spectral->show();
  auto* sw = dynamic_cast<Tv_spline_field*>(b.spectral->window());
  ASSERT_NE(sw, nullptr);
  EXPECT_GE(b.spectral->plotpara->y_axis->data_max, hi);
  EXPECT_LE(b.spectral->plotpara->y_axis->data_min, lo);
  sw->resize(800, 600);
  screenshot(sw, "spectral_density_window");
  b.spectral->hide();
}

TEST(material_windows, material_list_window_offers_the_types_and_drags_materials) {
  install_scripted_person();
  Tdf_list list;
  for (const char* name : {"Float glass", "Silver"}) {
    vexor_object* m = list.new_item("Dielectric function model");
    m->change_name(name);
  }
  list.show();
  auto* w = dynamic_cast<Tv_df_list*>(list.window());
  ASSERT_NE(w, nullptr);
  w->resize(700, 360);
  EXPECT_EQ(w->windowTitle(), "Materials");
  EXPECT_EQ(w->Type_selection->itemText(0), "Dielectric function model");
  EXPECT_EQ(w->Type_selection->itemText(2), "");  // a separator line
  // Separator lines count as entries of the box, so the 15 includes them; a new material type or
  // separator changes this number and may shift the indices above.
  EXPECT_EQ(w->Type_selection->count(), 15);
  for (const char* id : {"export", "import", "database"}) EXPECT_NE(command_action(w, id), nullptr) << id;
  EXPECT_FALSE(w->NewDatabase1->isEnabled());  // no material folder set
  EXPECT_EQ(w->grid->rowCount(), 3);
  // The vacuum that each new list brings along takes row 1, so the first added material is in row
  // 2.
  list.grid_row = 2;
  EXPECT_EQ(w->drag_name(), "Float glass");
  screenshot(w, "material_list_window");
  // "Delete all" keeps the vacuum.
  w->Deleteall1->trigger();
  EXPECT_EQ(list.item_count(), 1);
  EXPECT_EQ(list.the_list[0]->type_spec, "Vacuum");
  list.hide();
}

TEST(material_windows, database_browser_window_lists_selects_and_chooses) {
  install_scripted_person();
  // The process number keeps test runs at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("browser_window_" + std::to_string(::getpid()));
  fs::create_directories(root / "materials");
  {
    // This list ends with its block, before the browser is created, so the browser has to find the
    // materials in the database folder.
    Tdf_list list;
    list.set_database_path(root.string());
    for (const char* name : {"Aluminium", "Float glass", "Gold"}) {
      auto* m = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
      m->change_name(name);
      std::vector<float> re, im;
      for (int i = 0; i < 50; ++i) {
        const double lambda = 300.0 + 2200.0 * i / 49;
        // Names with the initial F get a transparent glass, the others a metal, stored as eps = (n
        // + i k)^2. At 300 nm the glass has n = 1.5 + 3000 / 90000 = 1.533 and eps = 2.351; the
        // metals have n = 0.65 and k = 2.75, so eps = -7.14 + 3.575 i.
        const double n = name[0] == 'F' ? 1.5 + 3000.0 / (lambda * lambda) : 0.5 + lambda / 2000.0;
        const double k = name[0] == 'F' ? 0.0 : 2.0 + lambda / 400.0;
        re.push_back(static_cast<float>(n * n - k * k));
        im.push_back(static_cast<float>(2 * n * k));
      }
      m->set_data(300.0f, 2500.0f, re, im);
      m->spectral_unit = spec_unit_type::nanometer;
      m->auto_scale_graphics(true, true);
      ASSERT_TRUE(list.database_export_single(list.object_index(name), "", true));
    }
  }
  TDF_Database browser;
  browser.set_database_folder(root.string());
  browser.show();
  auto* w = dynamic_cast<Tv_DF_Database*>(browser.window());
  ASSERT_NE(w, nullptr);
  w->resize(1000, 650);
  EXPECT_EQ(w->StringGrid->rowCount(), 3);
  EXPECT_EQ(w->StringGrid->item(1, 0)->text(), "Float glass");
  EXPECT_FALSE(w->selection_panel->isVisible());
  // Letters select by initial; the panel follows.
  QTest::keyClick(w->StringGrid, Qt::Key_G);
  // The browser object and its window each have a name_label; checking both shows that the
  // selection reached the object and the panel.
  EXPECT_EQ(browser.name_label, "Gold");
  EXPECT_EQ(w->name_label->text(), "Gold");
  w->StringGrid->setCurrentCell(1, 0);
  EXPECT_EQ(browser.name_label, "Float glass");
  EXPECT_EQ(w->type_label->text(), "Imported dielectric function");
  screenshot(w, "material_browser_window");
  w->show_original->setChecked(false);
  EXPECT_FALSE(browser.show_original_graph);
  screenshot(w, "material_browser_window_n_k");
  browser.hide();

  // The modal selection: "Ok" answers the selected material.
  QTimer::singleShot(50, [&] {
    // Waits for the window in at most 200 rounds of up to 10 ms each, about 2 s in total, so a
    // dialog that never appears ends in a failed assertion and not in an endless loop.
    for (int tries = 0; tries < 200 && !browser.window(); ++tries) QApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* m = dynamic_cast<Tv_DF_Database*>(browser.window());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->selection_panel->isVisible());
    screenshot(m, "material_browser_selection");
    m->StringGrid->setCurrentCell(0, 0);
    m->ok_button->click();
  });
  EXPECT_EQ(browser.material_selected_from_database(), "Aluminium");
  // The flag must be down again after the answer, or the browser would still count as a modal
  // dialog.
  EXPECT_FALSE(browser.dialog_is_model);
  fs::remove_all(root);
}
