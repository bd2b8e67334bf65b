// The material window and the mixture windows, offscreen: the "Property"
// menu switches the displayed quantity, the workbook items write and read
// x, n, k (and the complete table) through the program's workbook, the
// script commands import from it; the mixture form takes the fraction typed
// and materials dropped onto its labels, and the mixture's n and k follow.
// Each window leaves its screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/plot_parameters.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/null_workbook.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "optical_constants/tests/material_test_windows.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/effective_medium.h"
#include "optical_constants/gui/dielectric_function_window.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/gui/term_forms.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_background.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/spectra_dialogs.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_material_windows2_gui", install_material_test_windows, remove_material_test_windows);

// A sheet of texts, numbers written with their decimals.
class text_book : public null_workbook {
 public:
  std::map<std::pair<int, int>, std::string> cells;
  int at_row = 0, at_col = 0;  // the cursor, 0-based
  int row() const override { return at_row; }
  int col() const override { return at_col; }
  std::string active_sheet_name() const override { return "Sheet1"; }
  std::string read_cell_text(const std::string&, int r, int c) override {
    auto it = cells.find({r, c});
    return it == cells.end() ? std::string() : it->second;
  }
  double read_cell_number(const std::string& s, int r, int c) override {
    float v = 0;
    return number_from_string(trim(read_cell_text(s, r, c)), v) ? v : 0.0;
  }
  void write_cell_text(const std::string&, int r, int c, const std::string& t) override { cells[{r, c}] = t; }
  void write_cell_number_and_format(const std::string&, int r, int c, double v, int d) override {
    cells[{r, c}] = trim(single_to_string(static_cast<float>(v), 12, d));
  }
};

// n + ik of a tinted glass on 400..800 nm: n falls from 1.6 to 1.5, k from
// 0.022 to 0.002.
void fill_glass(nv_dielectric_function& m) {
  std::vector<float> e1, e2;
  for (int i = 0; i < 41; ++i) {
    const double lambda = 400.0 + 10.0 * i;
    const std::complex<double> nk(1.5 + 0.1 * (800 - lambda) / 400, 0.002 + 0.02 * (800 - lambda) / 400);
    e1.push_back(static_cast<float>((nk * nk).real()));
    e2.push_back(static_cast<float>((nk * nk).imag()));
  }
  m.set_data(400.0f, 800.0f, e1, e2);
  m.spectral_unit = spec_unit_type::nanometer;
}

// Accepts the range dialog that an import opens, as it stands.
void accept_next_range_dialog(const std::string& shot = {}) {
  when_dialog<Trange_dialog>([](Trange_dialog& d) { d.accept(); }, shot);
}

// Types into a table cell (row and column from 0) as a person does: the
// cell is picked, F2 opens its editor, Ctrl+A and the keys replace the text
// and Return commits it.
void type_into_cell(QTableWidget* grid, int row, int col, const QString& text) {
  grid->setCurrentCell(row, col);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_F2);
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr) << "F2 opened no editor";
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(30);  // the grid's deferred repaint
}

bool axis_holds(const axis_object& a, float value) {
  return std::min(a.data_min, a.data_max) <= value && value <= std::max(a.data_min, a.data_max);
}

}  // namespace

TEST(material_window, property_menu_and_workbook_items_act_on_the_material) {
  install_scripted_person();
  text_book book;
  set_report_window(&book);
  nv_dielectric_function glass("Glass");
  fill_glass(glass);
  glass.auto_scale_graphics(true, true);
  glass.show();
  auto* w = dynamic_cast<Tv_dielectric_function*>(glass.window());
  ASSERT_NE(w, nullptr);
  w->resize(820, 580);
  // The non-visual material shows n and k at first, ticked in "Property".
  EXPECT_TRUE(w->display_items[1]->isChecked());
  QAction* conductivity = command_action(w, "property.electrical_conductivity");
  ASSERT_NE(conductivity, nullptr);
  EXPECT_EQ(conductivity->text(), "Eletrical conductivity");
  screenshot(w, "material_window_n_k");
  ASSERT_TRUE(trigger_command(w, "property.absorption_coefficient"));
  EXPECT_EQ(glass.display_quantity, 2);
  EXPECT_TRUE(w->display_items[2]->isChecked());
  EXPECT_FALSE(w->display_items[1]->isChecked());
  // alpha = 4 pi k / lambda: at 600 nm k = 0.012, alpha = 2513.3 1/cm.
  EXPECT_NEAR(glass.alpha[20], 4 * M_PI * 0.012 / 600e-7, 1.0);
  screenshot(w, "material_window_alpha");
  ASSERT_TRUE(trigger_command(w, "property.dielectric_function"));
  EXPECT_EQ(glass.display_quantity, 0);

  // "Export x, n, k" from the cursor cell B3 (0-based row 2, column 1).
  book.at_row = 2;
  book.at_col = 1;
  ASSERT_TRUE(trigger_command(w, "workbook.export_xnk"));
  EXPECT_EQ(book.cells[std::make_pair(3, 2)], "nm");
  EXPECT_EQ(book.cells[std::make_pair(3, 3)], "n");
  EXPECT_EQ(book.cells[std::make_pair(3, 4)], "k");
  EXPECT_EQ(book.cells[std::make_pair(4, 2)], "400.00");
  EXPECT_EQ(book.cells[std::make_pair(4, 3)], "1.60000");
  EXPECT_EQ(book.cells[std::make_pair(44, 4)], "0.00200");

  // "Import x, n, k" into another material from the first data row.
  nv_dielectric_function copy("Copy");
  copy.show();
  auto* cw = dynamic_cast<Tv_dielectric_function*>(copy.window());
  ASSERT_NE(cw, nullptr);
  book.at_row = 3;
  accept_next_range_dialog("material_import_range_dialog");
  ASSERT_TRUE(trigger_command(cw, "workbook.import_xnk"));
  ASSERT_EQ(copy.no_points, 41);
  EXPECT_NEAR(copy.min, 400.0f, 1e-3f);
  EXPECT_NEAR(copy.max, 800.0f, 1e-3f);
  float n = 0, k = 0;
  copy.get_n_kappa(1e7f / 600.0f, n, k);
  EXPECT_NEAR(n, 1.55f, 2e-5f);
  EXPECT_NEAR(k, 0.012f, 2e-5f);

  // The complete table: gaps, alpha and the energy loss of the first point.
  text_book all;
  set_report_window(&all);
  ASSERT_TRUE(trigger_command(w, "workbook.export_all"));
  EXPECT_EQ(all.cells[std::make_pair(1, 2)], "e1");
  EXPECT_EQ(all.cells[std::make_pair(1, 8)], "alpha [1/cm]");
  EXPECT_EQ(all.cells[std::make_pair(1, 10)], "energy loss");
  EXPECT_EQ(all.cells.count(std::make_pair(2, 4)), 0u);
  float alpha = 0, loss = 0;
  ASSERT_TRUE(number_from_string(all.cells[std::make_pair(2, 8)], alpha));
  EXPECT_NEAR(alpha, 4 * M_PI * 0.022 * 25000, 0.05);
  // loss = eps2 / |eps|^2 with eps = (1.6 + 0.022 i)^2.
  const std::complex<double> eps = std::pow(std::complex<double>(1.6, 0.022), 2);
  ASSERT_TRUE(number_from_string(all.cells[std::make_pair(2, 10)], loss));
  EXPECT_NEAR(loss, eps.imag() / std::norm(eps), 0.005);

  // The script command "import from workbook" reads x, n, k at the cursor.
  set_report_window(&book);
  nv_dielectric_function scripted("Scripted");
  book.at_row = 3;
  book.at_col = 1;
  accept_next_range_dialog();
  EXPECT_TRUE(scripted.object_command("SCRIPTED", "import from workbook"));
  EXPECT_EQ(scripted.no_points, 41);
  scripted.get_n_kappa(25000.0f, n, k);
  EXPECT_NEAR(n, 1.6f, 2e-5f);
  EXPECT_FALSE(scripted.object_command("other", "import from workbook"));
  copy.hide();
  glass.hide();
  set_report_window(nullptr);
}

TEST(material_window, mixture_forms_take_dropped_materials_and_the_fraction) {
  install_scripted_person();
  Tdf_list list;
  auto* glass = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  glass->change_name("Glass");
  glass->set_data(300.0f, 2500.0f, {2.25f, 2.25f}, {0.0f, 0.0f});
  glass->spectral_unit = spec_unit_type::nanometer;
  // A Drude metal: eps = 1 - wp^2 / (w^2 + i w g), hbar wp = 8.9 eV, hbar g = 0.07 eV.
  auto* gold = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  gold->change_name("Gold");
  std::vector<float> g1, g2;
  for (int i = 0; i <= 220; ++i) {
    const double w = 1239.84 / (300.0 + 10.0 * i);
    const std::complex<double> e = 1.0 - 8.9 * 8.9 / std::complex<double>(w * w, w * 0.07);
    g1.push_back(static_cast<float>(e.real()));
    g2.push_back(static_cast<float>(e.imag()));
  }
  gold->set_data(300.0f, 2500.0f, g1, g2);
  gold->spectral_unit = spec_unit_type::nanometer;
  vexor_object* mix = list.new_item("Maxwell-Garnett model");
  mix->change_name("Gold in glass");
  auto* field = dynamic_cast<TDielectric_function*>(mix);
  ASSERT_NE(field, nullptr);
  field->set_range(300.0f, 700.0f, 201, spec_unit_type::nanometer);
  mix->show();
  auto* w = dynamic_cast<Tv_mix_df*>(mix->window());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(trigger_command(w, "parameters"));
  Tmix_parameter_form* f = w->form();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->vf_caption->text(), "Volume fraction f:");
  EXPECT_EQ(f->matrix_label->text(), "none");
  EXPECT_FALSE(f->drop_material(true, "Nothing"));
  EXPECT_FALSE(f->drop_material(true, "Gold in glass"));
  // A real drop of the list's drag data onto the host label.
  QMimeData data;
  data.setData(material_mime_type, QByteArray("Glass"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f->matrix_label, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f->matrix_label, &drop);
  EXPECT_EQ(f->matrix_label->text(), "Glass");
  ASSERT_TRUE(f->drop_material(false, "Gold"));
  EXPECT_EQ(f->particle_label->text(), "Gold");
  f->vf_edit->clear();
  QTest::keyClicks(f->vf_edit, "0.1");
  EXPECT_FLOAT_EQ(f->para.volume_fraction, 0.1f);
  // Maxwell Garnett: e = e_m (e_p + 2 e_m + 2 f (e_p - e_m)) / (e_p + 2 e_m - f (e_p - e_m)),
  // the partners read at the mixture's point 100 (500 nm).
  float pr = 0, pi = 0;
  gold->interpol(1e7f / 500.0f, pr, pi);
  const std::complex<double> em(2.25, 0.0), ep(pr, pi);
  auto mg = [&](double fr) { return em * (ep + 2.0 * em + 2.0 * fr * (ep - em)) / (ep + 2.0 * em - fr * (ep - em)); };
  EXPECT_NEAR(field->real_data[100], mg(0.1).real(), 1e-4);
  EXPECT_NEAR(field->imag_data[100], mg(0.1).imag(), 1e-4);
  // A larger fraction raises k of the mixture.
  float n1 = 0, k1 = 0, n2 = 0, k2 = 0;
  field->get_n_kappa(1e7f / 500.0f, n1, k1);
  f->vf_edit->clear();
  QTest::keyClicks(f->vf_edit, "0.2");
  field->get_n_kappa(1e7f / 500.0f, n2, k2);
  EXPECT_GT(k2, k1);
  EXPECT_NEAR(field->imag_data[100], mg(0.2).imag(), 1e-4);
  w->resize(820, 580);
  // As the Graphics menu's automatic scaling does after the edits.
  mix->auto_scale_graphics(true, true);
  screenshot(w, "mixture_window");
  screenshot(f, "mixture_parameter_form");
  // 1.5 is no fraction: the edit shows "0.0" and the fraction is 0.
  f->vf_edit->clear();
  QTest::keyClicks(f->vf_edit, "1.5");
  EXPECT_EQ(f->vf_edit->text(), "0.0");
  EXPECT_EQ(f->para.volume_fraction, 0.0f);
  mix->hide();

  // The Bruggeman and additive forms name their labels their own way.
  vexor_object* b = list.new_item("Bruggeman model");
  b->change_name("Bruggeman");
  b->show();
  auto* bw = dynamic_cast<Tv_mix_df*>(b->window());
  ASSERT_NE(bw, nullptr);
  bw->show_parameters();
  EXPECT_EQ(bw->form()->matrix_caption->text(), "Matrix material: ");
  ASSERT_TRUE(bw->form()->drop_material(true, "Glass"));
  ASSERT_TRUE(bw->form()->drop_material(false, "Gold"));
  bw->form()->vf_edit->clear();
  QTest::keyClicks(bw->form()->vf_edit, "0.3");
  // The Bruggeman result solves f (e_p - e)/(e_p + 2e) + (1 - f)(e_m - e)/(e_m + 2e) = 0.
  auto* bf = dynamic_cast<nv_dielectric_function*>(b);
  float br = 0, bi = 0;
  gold->interpol(bf->wavenumber_from_point(5), br, bi);
  const std::complex<double> ep5(br, bi);
  const std::complex<double> e(bf->real_data[5], bf->imag_data[5]);
  const std::complex<double> res = 0.3 * (ep5 - e) / (ep5 + 2.0 * e) + 0.7 * (em - e) / (em + 2.0 * e);
  EXPECT_LT(std::abs(res), 1e-4);
  screenshot(bw->form(), "bruggeman_parameter_form");
  b->hide();
  vexor_object* a = list.new_item("Add susceptibilities");
  a->show();
  auto* aw = dynamic_cast<Tv_mix_df*>(a->window());
  ASSERT_NE(aw, nullptr);
  aw->show_parameters();
  EXPECT_EQ(aw->form()->matrix_caption->text(), "Material 1:");
  EXPECT_EQ(aw->form()->particle_caption->text(), "Material 2: ");
  a->hide();
}

TEST(material_window, the_graph_follows_edits_until_the_person_sets_a_scale) {
  install_scripted_person();
  // A coating of constant index 1.4 on 400 .. 800 nm, shown as n and k.
  nv_df_model m("coating");
  m.set_range(400.0f, 800.0f, 201, spec_unit_type::nanometer);
  m.suscept_list->grid_row = 0;
  auto* index = dynamic_cast<const_refr_index*>(m.suscept_list->new_term("Constant refractive index"));
  ASSERT_NE(index, nullptr);
  index->the_value = 1.4f;
  m.suscept_list->data_changed = true;
  m.update_data();
  m.set_display_quantity(1);
  m.auto_scale_graphics(true, true);
  const axis_object& y = *m.plotpara_real->y_axis;
  ASSERT_TRUE(axis_holds(y, 1.4f));
  ASSERT_FALSE(axis_holds(y, 2.0f)) << "the starting scale already shows n = 2";

  m.show();
  auto* w = dynamic_cast<Tv_df_model*>(m.window());
  ASSERT_NE(w, nullptr);
  w->resize(800, 500);
  ASSERT_TRUE(trigger_command(w, "susceptibilities"));
  auto* terms = dynamic_cast<Tv_susceptibility_controller*>(m.suscept_list->window());
  ASSERT_NE(terms, nullptr);
  // n0 = 2 typed into the term's value cell: n = 2, k = 0 at every wavelength.
  type_into_cell(terms->grid, 0, 4, QStringLiteral("2"));
  float n = 0, k = 0;
  m.get_n_kappa(1e7f / 600.0f, n, k);
  EXPECT_NEAR(n, 2.0f, 1e-4f);
  EXPECT_NEAR(k, 0.0f, 1e-6f);
  EXPECT_TRUE(axis_holds(y, 2.0f)) << "n = 2 is off the axis " << y.data_min << " .. " << y.data_max;
  EXPECT_LT(std::max(y.data_min, y.data_max), 4.0f) << "the axis does not sit on its data";
  // Autoscaled, the curves keep a margin of 5 % of their range (0 .. 2) from
  // the frame: n = 2 is not drawn on the frame's top edge, k = 0 not on its foot.
  EXPECT_NEAR(std::max(y.data_min, y.data_max), 2.1f, 1e-3f);
  EXPECT_NEAR(std::min(y.data_min, y.data_max), -0.1f, 1e-3f);
  EXPECT_TRUE(axis_holds(*m.plotpara_real->x_axis, 400.0f));
  EXPECT_TRUE(axis_holds(*m.plotpara_real->x_axis, 800.0f));
  EXPECT_FALSE(w->scaled_by_hand());
  screenshot(w, "material_window_after_edit");

  // The person moves the graph with the arrow key: the scale is the person's
  // from now on, and the next edit keeps it.
  QTest::keyClick(w, Qt::Key_Up);
  const float hand_min = y.data_min, hand_max = y.data_max;
  type_into_cell(terms->grid, 0, 4, QStringLiteral("3"));
  m.get_n_kappa(1e7f / 600.0f, n, k);
  EXPECT_NEAR(n, 3.0f, 1e-4f);
  EXPECT_TRUE(w->scaled_by_hand());
  EXPECT_EQ(y.data_min, hand_min);
  EXPECT_EQ(y.data_max, hand_max);
  m.suscept_list->hide();
  m.hide();
}

TEST(material_window, a_new_material_opens_on_its_data) {
  install_scripted_person();
  Tdf_list list;
  list.show();
  auto* lw = dynamic_cast<Tv_generic_list*>(list.window());
  ASSERT_NE(lw, nullptr);
  // Every kind of material the person can make from the list's type box.
  for (int t = 0; t < lw->Type_selection->count(); ++t) {
    const QString type = lw->Type_selection->itemText(t);
    if (type.isEmpty()) continue;
    lw->Type_selection->setCurrentIndex(t);
    list.grid_row = 0;
    const int before = list.item_count();
    lw->New_button->trigger();
    if (list.item_count() != before + 1) continue;  // a type that asks first
    vexor_object* made = list.the_list.back().get();
    auto* material = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(made);
    if (!material) continue;
    made->show();
    if (!dynamic_cast<Tv_dielectric_function*>(made->window())) {
      made->hide();
      continue;
    }
    SCOPED_TRACE(type.toStdString());
    const axis_object& x = *material->plotpara_real->x_axis;
    EXPECT_LT(x.data_min, x.data_max) << "the axis runs backwards";
    const float first = std::min(material->min, material->max), last = std::max(material->min, material->max);
    if (last > first) {
      EXPECT_LE(x.data_min, first + 1e-3f * (last - first));
      EXPECT_GE(x.data_max, last - 1e-3f * (last - first));
    }
    if (t == 0) {
      auto* mw = dynamic_cast<QWidget*>(made->window());
      mw->resize(800, 500);
      screenshot(mw, "material_window_new_material");
    }
    made->hide();
  }
  list.hide();
}
