// The object tree of the engine main window beside the stack window, and the
// start configuration, as a new user meets them offscreen: the tree follows
// layers added and deleted in the stack window and materials renamed and
// moved in the material list, shows its names whole and lets its splitter
// move while a wide object window is embedded; the start configuration's
// spectra resolve the fringes of a thin film. Screenshots go into the build
// folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/list_window.h"
#include "core/gui/object_window.h"
#include "core/plot_parameters.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/engine_model.h"
#include "layers/gui/layer_windows.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/gui/dielectric_function_window.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_background.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_object_tree_windows_gui", install_program_windows);

#ifdef ENGINE_TEMPLATE_FOLDER
const fs::path start_template = fs::path(ENGINE_TEMPLATE_FOLDER) / "start.vx2";
#else
const fs::path start_template;
#endif

// A material of constant refractive index n over the spectra's range.
vexor_object* constant_index_material(TVEXOR_98_main& m, const std::string& name, float n) {
  auto* model = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
  if (!model) return nullptr;
  model->change_name(name);
  model->set_range(3000.0f, 55000.0f, 261, spec_unit_type::wavenumber);
  auto* term = dynamic_cast<const_refr_index*>(model->suscept_list->new_term("Constant refractive index"));
  if (!term) return nullptr;
  term->the_value = n;
  model->suscept_list->data_changed = true;
  model->update_data();
  return model;
}

// The texts of the tree nodes below the object's node, in order.
QStringList tree_children(Tv_vexor_98_main& w, const vexor_object* object) {
  QStringList texts;
  QStandardItem* item = w.tree->item_of(object);
  if (!item) return texts;
  for (int r = 0; r < item->rowCount(); ++r) texts << item->child(r)->text();
  return texts;
}

// What the stack grid shows of each layer: its type and its material.
QStringList grid_layers(Tv_layer_controller& sw) {
  QStringList texts;
  for (int r = 0; r < sw.grid->rowCount(); ++r)
    texts << (sw.grid->item(r, 1)->text() + " " + sw.grid->item(r, 2)->text()).trimmed();
  return texts;
}

// Clicks the node of the object in the tree, as a person picks it.
void click_node(Tv_vexor_98_main& w, const vexor_object* object) {
  QStandardItem* item = w.tree->item_of(object);
  ASSERT_NE(item, nullptr);
  w.object_treeview->scrollTo(item->index());
  const QRect r = w.object_treeview->visualRect(item->index());
  QTest::mouseClick(w.object_treeview->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  QApplication::processEvents();
}

void click_grid_row(Tv_layer_controller& sw, int row) {
  const QRect cell = sw.grid->visualItemRect(sw.grid->item(row - 1, 1));
  QTest::mouseClick(sw.grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Drags the splitter's handle sideways by dx pixels with the mouse.
void drag_handle(QSplitter* splitter, int dx) {
  QSplitterHandle* handle = splitter->handle(1);
  // The handle moves under the mouse: the points are fixed on the screen.
  const QPoint from = handle->mapToGlobal(handle->rect().center());
  auto local = [handle](QPoint global) { return handle->mapFromGlobal(global); };
  QMouseEvent press(QEvent::MouseButtonPress, local(from), from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  for (int step = 1; step <= 4; ++step) {
    const QPoint at = from + QPoint(dx * step / 4, 0);
    QMouseEvent move(QEvent::MouseMove, local(at), at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
  }
  const QPoint to = from + QPoint(dx, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, local(to), to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &release);
  QApplication::processEvents();
}

// Every top-level list name of the tree is drawn whole inside the tree.
void expect_list_names_whole(Tv_vexor_98_main& w) {
  QStandardItem* root = w.tree->model().item(0);
  ASSERT_NE(root, nullptr);
  const int visible = w.object_treeview->viewport()->width();
  for (int r = 0; r < root->rowCount(); ++r) {
    QStandardItem* item = root->child(r);
    const QRect rect = w.object_treeview->visualRect(item->index());
    const int needed = QFontMetrics(item->font()).horizontalAdvance(item->text());
    EXPECT_LE(rect.left() + needed, visible) << item->text().toStdString() << " is cut at " << visible << " px";
  }
}

struct start_engine {
  std::unique_ptr<TVEXOR_98_main> m;
  std::unique_ptr<Tv_vexor_98_main> w;
};

start_engine open_start() {
  start_engine e;
  e.m = std::make_unique<TVEXOR_98_main>();
  if (!e.m->load_configuration_file(start_template.string())) {
    e.m.reset();
    return e;
  }
  e.w = std::make_unique<Tv_vexor_98_main>(*e.m);
  e.w->resize(1100, 760);
  e.w->show();
  QApplication::processEvents();
  return e;
}

}  // namespace

TEST(object_tree, follows_layers_added_and_deleted_in_the_embedded_stack_window) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  headless_interaction& ui = install_headless();
  start_engine e = open_start();
  ASSERT_TRUE(e.m) << "the start configuration did not load";
  Tv_vexor_98_main& w = *e.w;
  TVEXOR_98_main& m = *e.m;
  ASSERT_NE(constant_index_material(m, "titania", 2.4f), nullptr);
  w.update_object_tree();
  w.show_object_tree();
  ASSERT_TRUE(w.tree_shown());
  Tlayer_controller* stack = m.stacks->stack(0);
  ASSERT_NE(stack, nullptr);
  w.object_treeview->expand(w.tree->item_of(m.stacks.get())->index());
  w.object_treeview->expand(w.tree->item_of(stack)->index());
  click_node(w, stack);
  auto* sw = dynamic_cast<Tv_layer_controller*>(w.embedded_window());
  ASSERT_NE(sw, nullptr) << "picking the stack's node embedded no stack window";
  ASSERT_EQ(grid_layers(*sw).size(), 3);
  EXPECT_EQ(tree_children(w, stack), grid_layers(*sw));

  // New on the glass (row 2): the film goes above it, in the grid and the tree.
  click_grid_row(*sw, 2);
  sw->type_selection->setCurrentText(QStringLiteral("Thin film"));
  QTest::mouseClick(sw->new_button, Qt::LeftButton);
  ASSERT_EQ(stack->item_count(), 4);
  EXPECT_EQ(stack->item(1)->type_spec, "Thin film");
  EXPECT_EQ(tree_children(w, stack), grid_layers(*sw)) << "the tree's order is not the grid's";
  // A second film, then the first one deleted again.
  click_grid_row(*sw, 2);
  QTest::mouseClick(sw->new_button, Qt::LeftButton);
  ASSERT_EQ(stack->item_count(), 5);
  click_grid_row(*sw, 3);
  QTest::mouseClick(sw->delete_button, Qt::LeftButton);
  ASSERT_EQ(stack->item_count(), 4);
  EXPECT_EQ(tree_children(w, stack), grid_layers(*sw)) << "a deleted layer stayed in the tree";
  // The stack window stays embedded and its node stays picked.
  EXPECT_EQ(w.embedded_window(), sw);
  EXPECT_EQ(object_tree_nodes::object_of(w.object_treeview->currentIndex()), stack);
  // The tree's names are read whole beside the wide stack window.
  expect_list_names_whole(w);
  screenshot(&w, "layer_stack_window_new_and_delete");

  // Every node of an object still opens that object's window.
  click_node(w, m.the_df_list.get());
  EXPECT_NE(w.embedded_window(), nullptr);
  EXPECT_EQ(w.last_object(), m.the_df_list.get());
  click_node(w, stack);
  EXPECT_EQ(w.last_object(), stack);
  EXPECT_TRUE(ui.log().empty()) << ui.log().front().text;
}

TEST(object_tree, follows_materials_renamed_and_moved_in_the_material_list) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  install_headless();
  start_engine e = open_start();
  ASSERT_TRUE(e.m) << "the start configuration did not load";
  Tv_vexor_98_main& w = *e.w;
  TVEXOR_98_main& m = *e.m;
  ASSERT_NE(constant_index_material(m, "titania", 2.4f), nullptr);
  w.update_object_tree();
  w.show_object_tree();
  Tlayer_controller* stack = m.stacks->stack(0);
  click_node(w, m.the_df_list.get());
  auto* lw = dynamic_cast<Tv_generic_list*>(w.embedded_window());
  ASSERT_NE(lw, nullptr) << "picking the material list's node embedded no list window";
  auto names = [&] {
    QStringList list;
    for (const auto& item : m.the_df_list->the_list) list << QString::fromStdString(item->object_name);
    return list;
  };
  const int glass_row = static_cast<int>(names().indexOf("glass")) + 1;
  ASSERT_GE(glass_row, 1);
  // The person renames "glass" in its name cell.
  lw->grid->setCurrentCell(glass_row - 1, 1);
  lw->grid->setFocus();
  QTest::keyClick(lw->grid, Qt::Key_F2);
  QLineEdit* editor = nullptr;
  for (QLineEdit* ed : lw->grid->viewport()->findChildren<QLineEdit*>())
    if (ed->isVisible()) editor = ed;
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QStringLiteral("float glass"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(names().indexOf("float glass") + 1, glass_row);
  EXPECT_EQ(tree_children(w, m.the_df_list.get()), names());
  EXPECT_TRUE(tree_children(w, stack).contains(QStringLiteral("Thick layer float glass")))
      << tree_children(w, stack).join(", ").toStdString();
  // "Up" moves the last material one place up: the tree follows.
  const int last = m.the_df_list->item_count();
  lw->grid->setCurrentCell(last - 1, 1);
  ASSERT_TRUE(trigger_command(lw, "toolbar.up"));
  QApplication::processEvents();
  EXPECT_EQ(names().indexOf("titania") + 1, last - 1);
  EXPECT_EQ(tree_children(w, m.the_df_list.get()), names());
  EXPECT_EQ(w.embedded_window(), lw);
  // A material made with "New" gets its node; picked, its window opens on
  // its own range.
  lw->Type_selection->setCurrentText(QStringLiteral("Dielectric function model"));
  m.the_df_list->grid_row = 0;
  lw->New_button->trigger();
  QApplication::processEvents();
  ASSERT_EQ(m.the_df_list->item_count(), last + 1);
  vexor_object* made = m.the_df_list->the_list.back().get();
  EXPECT_EQ(tree_children(w, m.the_df_list.get()), names());
  click_node(w, made);
  ASSERT_NE(dynamic_cast<Tv_dielectric_function*>(w.embedded_window()), nullptr);
  auto* material = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(made);
  ASSERT_NE(material, nullptr);
  const axis_object& x = *material->plotpara_real->x_axis;
  EXPECT_LT(x.data_min, x.data_max);
  EXPECT_LE(x.data_min, std::min(material->min, material->max));
  EXPECT_GE(x.data_max, std::max(material->min, material->max));
  screenshot(&w, "object_tree_new_material");
}

TEST(object_tree, keeps_its_names_readable_and_its_splitter_moves_beside_a_wide_window) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  install_headless();
  start_engine e = open_start();
  ASSERT_TRUE(e.m) << "the start configuration did not load";
  Tv_vexor_98_main& w = *e.w;
  w.show_object_tree();
  click_node(w, e.m->stacks->stack(0));
  ASSERT_NE(dynamic_cast<Tv_layer_controller*>(w.embedded_window()), nullptr);
  QApplication::processEvents();
  auto* splitter = w.object_treeview->parentWidget()->parentWidget();
  auto* sp = qobject_cast<QSplitter*>(splitter);
  ASSERT_NE(sp, nullptr);
  expect_list_names_whole(w);
  const int tree_before = sp->sizes().value(0);
  EXPECT_GE(tree_before, 160);
  // Dragged to the right and back to the left, the splitter follows the mouse.
  drag_handle(sp, 150);
  const int wider = sp->sizes().value(0);
  EXPECT_NEAR(wider, tree_before + 150, 12) << "the splitter did not move to the right";
  drag_handle(sp, -100);
  EXPECT_NEAR(sp->sizes().value(0), wider - 100, 12) << "the splitter did not move to the left";
  screenshot(&w, "object_tree_beside_the_stack_window");
}

TEST(object_tree, a_spectrum_window_taken_out_of_the_tree_gets_its_frame_and_place_back) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  install_headless();
  start_engine e = open_start();
  ASSERT_TRUE(e.m) << "the start configuration did not load";
  Tv_vexor_98_main& w = *e.w;
  TVEXOR_98_main& m = *e.m;
  vexor_object* spectrum = m.the_spectra->spectrum(0);
  ASSERT_NE(spectrum, nullptr);
  // Its own place, where it opens outside the tree (on the screen).
  spectrum->left = 100;
  spectrum->top = 60;
  spectrum->width = 640;
  spectrum->height = 480;
  // First shown inside the tree, then another node picked.
  w.show_object_tree();
  click_node(w, spectrum);
  ASSERT_NE(w.embedded_window(), nullptr);
  ASSERT_EQ(w.embedded_window(), dynamic_cast<QWidget*>(spectrum->window()));
  screenshot(&w, "object_tree_with_the_spectrum_window");
  click_node(w, m.the_df_list.get());
  w.show_object_tree();  // back to the page image
  // Opened from the spectra list: Edit on its row.
  ASSERT_TRUE(trigger_command(&w, "objects.spectra"));
  QApplication::processEvents();
  auto* list = dynamic_cast<Tv_generic_list*>(m.the_spectra->window());
  ASSERT_NE(list, nullptr);
  list->grid->setCurrentCell(0, 1);
  ASSERT_TRUE(trigger_command(list, "toolbar.edit"));
  QApplication::processEvents();
  auto* sw = dynamic_cast<QWidget*>(spectrum->window());
  ASSERT_NE(sw, nullptr);
  EXPECT_TRUE(sw->isVisible());
  EXPECT_TRUE(sw->isWindow());
  EXPECT_FALSE(sw->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the window has no frame";
  // At its own place, moved left only as far as its width needs to stay on the screen.
  const int screen_right = sw->screen()->availableGeometry().right() + 1;
  EXPECT_EQ(sw->pos(), QPoint(std::min(100, screen_right - sw->frameGeometry().width()), 60))
      << "the window is not at its own place";
  EXPECT_EQ(sw->height(), 480);
  screenshot(sw, "spectrum_window_taken_out_of_the_tree");
}

TEST(start_configuration, resolves_the_fringes_of_a_thin_film_on_its_glass) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  install_headless();
  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(start_template.string())) << m.last_load_error;
  // 100 nm of n = 2 on the 1 mm glass (n = 1.52, incoherent) of the start stack.
  auto* film_material = dynamic_cast<dielectric_function_link*>(constant_index_material(m, "film", 2.0f));
  ASSERT_NE(film_material, nullptr);
  Tlayer_controller* stack = m.stacks->stack(0);
  ASSERT_EQ(stack->item_count(), 3);
  stack->grid_row = 2;
  auto* film = dynamic_cast<simple_layer*>(stack->new_item("Thin film"));
  ASSERT_NE(film, nullptr);
  film->df_ptr = film_material;
  film->thickness = 100e-7f;  // cm
  m.update_data();
  const TSpectrum_simulation* s = m.the_spectra->spectrum(0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->spectral_unit, spec_unit_type::nanometer);
  ASSERT_GE(s->no_points, 200) << "too few points to show thin-film fringes";
  ASSERT_EQ(s->y_data.size(), static_cast<std::size_t>(s->no_points));

  // Closed form: the film (Airy sum) on the glass's front face, then the
  // glass's back face added incoherently: R = R1 + (1 - R1)^2 Rb / (1 - R1 Rb).
  const double n1 = 2.0, n2 = 1.52, d_nm = 100.0;
  const double r01 = (1 - n1) / (1 + n1), r12 = (n1 - n2) / (n1 + n2);
  const double rb = std::pow((n2 - 1) / (n2 + 1), 2);
  auto closed_form = [&](double lambda_nm) {
    const std::complex<double> phase = std::polar(1.0, -4 * std::numbers::pi * n1 * d_nm / lambda_nm);
    const double r1 = std::norm((r01 + r12 * phase) / (1.0 + r01 * r12 * phase));
    return r1 + (1 - r1) * (1 - r1) * rb / (1 - r1 * rb);
  };
  const double step = (s->max - s->min) / (s->no_points - 1);
  int lowest = -1;
  for (std::int32_t i = 0; i < s->no_points; ++i) {
    const double lambda = s->min + i * step;
    EXPECT_NEAR(s->y_data[static_cast<std::size_t>(i)], closed_form(lambda), 2e-3) << lambda << " nm";
    if (lambda > 330 && lambda < 470 && (lowest < 0 || s->y_data[static_cast<std::size_t>(i)] <
                                                           s->y_data[static_cast<std::size_t>(lowest)]))
      lowest = i;
  }
  // The half-wave film is absent at 400 nm: there R is the bare glass's 0.0817.
  ASSERT_GE(lowest, 0);
  EXPECT_NEAR(s->min + lowest * step, 400.0, step);
  EXPECT_NEAR(s->y_data[static_cast<std::size_t>(lowest)], 2 * rb / (1 + rb), 2e-3);
}
