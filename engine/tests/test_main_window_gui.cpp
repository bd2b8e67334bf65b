// The engine's and the designer's main window, offscreen, on the demo
// product's configuration (written by the demo generator) and on a larger
// configuration made from it: the tree of the lists, the standard spectra
// page with its curves, opening object windows from the tree, keys and menu
// entries, the close question through the user-interaction service, and a
// page printed to PDF whose rasterised page matches the screen drawing.
// Every window leaves its screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QToolBar>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/program_settings.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/tests/demo_main_window.h"
#include "engine/gui/view_output.h"
#include "engine/gui/program_windows.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/material.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_terms.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/view_page.h"
#include "views/view_pages.h"
#include "views/script_views.h"
#include "views/int_quant_view.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "integral_quantities/integral_quantities.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_main_window_gui", install_program_windows);

// Pixels of a clear colour (red, green or blue well above the others): the
// curves of the spectra page; frames and texts are black or grey.
int coloured_pixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int hi = std::max({c.red(), c.green(), c.blue()}), lo = std::min({c.red(), c.green(), c.blue()});
      if (hi - lo > 80) ++n;
    }
  return n;
}

// Pixels drawn in one pen colour (within a margin for antialiasing).
int pixels_of_colour(const QImage& image, QColor pen) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - pen.red()) < 60 && std::abs(c.green() - pen.green()) < 60 &&
          std::abs(c.blue() - pen.blue()) < 60)
        ++n;
    }
  return n;
}

}  // namespace

TEST(main_window, opens_on_the_demo_configuration_with_the_tree_and_the_spectra_page) {
  install_headless();
  loaded_designer d = open_demo("main_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;

  // The page drawn by the window: the standard spectra page with R and T.
  ASSERT_GE(d.m->views->page_count(), 1);
  EXPECT_EQ(d.m->views->current_page()->object_name, "Spectrum view");
  const QImage screen = w.Image1->grab().toImage();
  EXPECT_GT(coloured_pixels(screen), 500) << "no curves on the spectra page";
  screenshot(&w, "engine_main_window_demo");
  // The demo carries a measurement beside its simulation: the simulated
  // curves in the default pen of simulated spectra (pen 4, blue), the
  // measured ones in that of measured spectra (pen 2, red).
  EXPECT_GT(pixels_of_colour(screen, QColor(0, 0, 255)), 150) << "no simulated curve in its pen";
  EXPECT_GT(pixels_of_colour(screen, QColor(255, 0, 0)), 150) << "no measured curve in its pen";

  // The tree: the lists in their order, the materials below their list.
  QStandardItem* root = w.tree->model().item(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(), "Objects");
  ASSERT_GE(root->rowCount(), 12);
  EXPECT_EQ(root->child(0)->text(), "Materials");
  EXPECT_EQ(root->child(1)->text(), "Layer stacks");
  EXPECT_EQ(root->child(2)->text(), "Spectra");
  EXPECT_TRUE(root->child(0)->font().bold());
  EXPECT_FALSE(root->child(3)->font().bold());
  EXPECT_NE(tree_item(w, "conducting oxide"), nullptr);
  EXPECT_NE(tree_item(w, "R"), nullptr);
  QTest::keyClick(&w, Qt::Key_O);
  EXPECT_TRUE(w.tree_shown());
  screenshot(&w, "engine_main_window_demo_tree");
  QTest::keyClick(&w, Qt::Key_O);
  EXPECT_FALSE(w.tree_shown());
}

TEST(main_window, picking_in_the_tree_embeds_the_object_window_and_releases_the_one_before) {
  install_headless();
  loaded_designer d = open_demo("main_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok);
  Tv_vexor_98_main& w = *d.w;
  w.show_object_tree();

  TSpectrum_simulation* r = d.m->the_spectra->spectrum(0);
  QStandardItem* r_item = tree_item(w, "R");
  ASSERT_NE(r_item, nullptr);
  w.object_treeview->setCurrentIndex(r_item->index());
  QApplication::processEvents();
  ASSERT_NE(r->window(), nullptr);
  EXPECT_EQ(w.last_object(), r);
  ASSERT_NE(w.embedded_window(), nullptr);
  EXPECT_TRUE(w.embedded_window()->isVisible());
  EXPECT_EQ(w.embedded_window()->parentWidget()->window(), &w);
  EXPECT_EQ(w.Panel4->text(), "R");
  screenshot(&w, "engine_main_window_tree_spectrum");

  // A material next: the spectrum's window is closed (its object frees it).
  QStandardItem* material = tree_item(w, "top coat");
  ASSERT_NE(material, nullptr);
  w.object_treeview->setCurrentIndex(material->index());
  QApplication::processEvents();
  EXPECT_EQ(r->window(), nullptr);
  EXPECT_NE(w.last_object(), r);

  // The root "Objects" has no object: nothing changes.
  vexor_object* before = w.last_object();
  w.object_treeview->setCurrentIndex(w.tree->model().item(0)->index());
  QApplication::processEvents();
  EXPECT_EQ(w.last_object(), before);

  // Back to the main view: the embedded window goes.
  w.show_object_tree();
  EXPECT_EQ(w.last_object(), nullptr);
  EXPECT_FALSE(w.tree_shown());
}

TEST(main_window, keys_and_menus_page_through_views_and_act_on_the_configuration) {
  install_headless();
  loaded_designer d = open_demo("main_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok);
  Tv_vexor_98_main& w = *d.w;
  TPallax_designer& m = *d.m;

  // A larger configuration: a second stack, four spectra, a page of the
  // optical constants.
  m.stacks->new_layer_stack();
  for (int i = 0; i < 2; ++i) m.the_spectra->new_item(type_name_rtatr);
  QAction* constants = command_action(&w, "view.create_of_optical_constants");
  ASSERT_NE(constants, nullptr);
  constants->trigger();
  ASSERT_EQ(m.views->page_count(), 2);
  EXPECT_EQ(m.views->grid_row, 1);  // the new page goes in front
  w.update_object_tree();
  EXPECT_NE(tree_item(w, "Optical constant view"), nullptr);
  screenshot(&w, "engine_main_window_optical_constants");

  // Right pages forward and wraps, Left backward; Ctrl or Alt alone do nothing.
  m.set_active_view_object(nullptr);
  QTest::keyClick(&w, Qt::Key_Right);
  EXPECT_EQ(m.views->grid_row, 2);
  QTest::keyClick(&w, Qt::Key_Right);
  EXPECT_EQ(m.views->grid_row, 1);
  QTest::keyClick(&w, Qt::Key_Left);
  EXPECT_EQ(m.views->grid_row, 2);
  QTest::keyClick(&w, Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(m.views->grid_row, 2);
  QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(m.views->grid_row, 1);

  // B hides and shows the toolbar, M the menu bar.
  QTest::keyClick(&w, Qt::Key_B);
  EXPECT_FALSE(w.Panel2->isVisible());
  QTest::keyClick(&w, Qt::Key_B);
  EXPECT_TRUE(w.Panel2->isVisible());
  QTest::keyClick(&w, Qt::Key_M);
  EXPECT_FALSE(w.menuBar()->isVisible());
  QTest::keyClick(&w, Qt::Key_M);
  EXPECT_TRUE(w.menuBar()->isVisible());

  // The toolbar's Workbook opens the program workbook's window.
  w.workbook_button->trigger();
  ASSERT_NE(w.workbook_window(), nullptr);
  EXPECT_TRUE(w.workbook_window()->isVisible());
  EXPECT_EQ(&w.workbook_window()->book(), m.program_workbook.get());
  w.workbook_window()->close();

  // No entry of the menus is greyed out as a command that is not built.
  for (QMenu* menu : w.findChildren<QMenu*>())
    for (QAction* a : menu->actions()) EXPECT_EQ(a->toolTip().indexOf("not built"), -1) << a->text().toStdString();
  QAction* range = command_action(&w, "range.range");  // the entry inside the menu "&Range"
  ASSERT_NE(range, nullptr);
  EXPECT_TRUE(range->isEnabled());
  QAction* km = command_action(&w, "actions.km_fit");
  ASSERT_NE(km, nullptr);
  EXPECT_TRUE(km->isEnabled());

  // "Data Factory" opens the program's one data factory; using it again
  // shows that same window.
  QAction* factory = command_action(&w, "tools.data_factory");
  ASSERT_NE(factory, nullptr);
  EXPECT_TRUE(factory->isEnabled());
  auto factory_windows = [] {
    int n = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->windowTitle().contains(QStringLiteral("Data factory"))) ++n;
    return n;
  };
  factory->trigger();
  QApplication::processEvents();
  EXPECT_EQ(factory_windows(), 1);
  factory->trigger();
  QApplication::processEvents();
  EXPECT_EQ(factory_windows(), 1);

  // The sample description through the options menu.
  auto& person = install_headless();
  person.queue_answer("sample 17");
  QAction* sample = command_action(&w, "options.sample_description");
  ASSERT_NE(sample, nullptr);
  sample->trigger();
  EXPECT_EQ(m.engine_settings::sample_description, "sample 17");
  EXPECT_EQ(w.sample_label->text(), "sample 17");

  // Script recovery: the script run after loading, and the busy flag of script views cleared.
  person.queue_answer("after load");
  QAction* after_loading = command_action(&w, "options.after_loading_script");
  ASSERT_NE(after_loading, nullptr);
  after_loading->trigger();
  EXPECT_EQ(m.after_loading_script, "after load");
  doing_something = true;
  QAction* recover = command_action(&w, "actions.recover_script_execution");
  ASSERT_NE(recover, nullptr);
  recover->trigger();
  EXPECT_FALSE(doing_something);
}

TEST(main_window, closing_asks_through_the_user_interaction_service) {
  auto& person = install_headless();
  program_wide_settings().do_not_ask_if_exit = false;
  TVEXOR_98_main m;
  Tv_vexor_98_main w(m);
  w.show();
  QApplication::processEvents();
  person.queue_answer("no");
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(person.log().size(), 1u);
  EXPECT_EQ(person.log()[0].text, "Are you sure to close the program? (All changes will be lost!)");
  person.queue_answer("yes");
  EXPECT_TRUE(w.close());
}

// The script command shows the workbook modally with its hint and waits
// until the person closes it; then the window is back to normal.
TEST(main_window, the_script_workbook_dialog_is_modal_with_its_hint_until_closed) {
  set_user_interaction_service(std::make_unique<scripted_person>());
  TVEXOR_98_main m;
  m.program_workbook->write_cell_text(m.program_workbook->active_sheet_name(), 1, 1, "thickness");
  m.program_workbook->write_cell_number(m.program_workbook->active_sheet_name(), 2, 1, 112.5);
  Tv_vexor_98_main w(m);
  w.resize(900, 600);
  w.show();
  QApplication::processEvents();
  bool modal = false, hint_shown = false;
  QString hint;
  QTimer::singleShot(100, [&] {
    Tv_report_window* book = w.workbook_window();
    ASSERT_NE(book, nullptr);
    modal = book->isVisible() && book->windowModality() == Qt::ApplicationModal;
    hint_shown = book->hints->isVisible();
    hint = book->hints->text();
    screenshot(book, "engine_workbook_modal_dialog");
    book->close();
  });
  m.sample_description = "before";
  EXPECT_TRUE(m.execute_script({"show workbook as modal dialog, Insert Sample B", "set sample description, after"}));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(hint_shown);
  EXPECT_EQ(hint, QStringLiteral("insert sample b"));
  EXPECT_EQ(m.sample_description, "after");
  // The window went on closing; the ordinary workbook window is not modal.
  QApplication::processEvents();
  w.show_workbook();
  ASSERT_NE(w.workbook_window(), nullptr);
  EXPECT_EQ(w.workbook_window()->windowModality(), Qt::NonModal);
  EXPECT_FALSE(w.workbook_window()->hints->isVisible());
  w.workbook_window()->close();
  install_headless();
}

TEST(main_window, a_page_printed_to_pdf_matches_the_screen_drawing) {
  auto& person = install_headless();
  loaded_designer d = open_demo("main_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok);
  TPallax_designer& m = *d.m;
  const fs::path dir = make_test_folder("main_window_pdf");

  // Page sizes of the PDF pages (units of 1/2500 inch).
  EXPECT_EQ(pdf_page_units(1.0), QSize(20669, 20669));
  EXPECT_EQ(pdf_page_units(297.0 / 210.0), QSize(29232, 20669));
  EXPECT_EQ(pdf_page_units(0.5), QSize(20669, 41338));
  EXPECT_FALSE(output_view_to_pdf(m, 0, (dir / "none.pdf").string(), 1.4));
  EXPECT_FALSE(output_view_to_pdf(m, 2, (dir / "none.pdf").string(), 1.4));

  // "Save view as PDF" writes the page to the file the person names in its
  // save dialog.
  const fs::path named = dir / "named.pdf";
  person.queue_answer(named.string());
  ASSERT_TRUE(trigger_command(d.w.get(), "actions.save_view_as_pdf"));
  ASSERT_TRUE(fs::exists(named));
  std::string head(5, '\0');
  std::ifstream(named, std::ios::binary).read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");

  const std::string pdf = (dir / "page.pdf").string();
  ASSERT_TRUE(output_view_to_pdf(m, 1, pdf, 297.0 / 210.0));
  const std::string out = (dir / "page").string();
  // 72 dots per inch: 842 x 595 pixels for the A4 landscape page.
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + out + "'").c_str()), 0);
  QImage printed(QString::fromStdString(out + ".png"));
  ASSERT_FALSE(printed.isNull());
  EXPECT_NEAR(printed.width(), 842, 1);
  EXPECT_NEAR(printed.height(), 595, 1);
  const QImage screen = render_view_image(*m.views->current_page(), printed.size());

  // The same drawing: curves on both, and block averages agree.
  const int curves_printed = coloured_pixels(printed), curves_screen = coloured_pixels(screen);
  EXPECT_GT(curves_screen, 500);
  EXPECT_NEAR(curves_printed, curves_screen, 0.35 * curves_screen);
  const QImage a = printed.convertToFormat(QImage::Format_RGB32)
                       .scaled(84, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage b = screen.convertToFormat(QImage::Format_RGB32)
                       .scaled(84, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double difference = 0.0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) difference += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
  difference /= a.width() * a.height();
  EXPECT_LT(difference, 6.0);
  printed.save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/engine_page_printed_to_pdf.png"));

  // All pages in one PDF; pictures by their extension.
  ASSERT_TRUE(output_all_views_to_pdf(m, (dir / "all.pdf").string()));
  EXPECT_TRUE(fs::file_size(dir / "all.pdf") > 0);
  std::string message;
  EXPECT_TRUE(save_view_to_picture(m, (dir / "page.JPG").string(), QSize(400, 283), &message)) << message;
  EXPECT_EQ(QImage(QString::fromStdString((dir / "page.JPG").string())).size(), QSize(400, 283));
  EXPECT_FALSE(save_view_to_picture(m, (dir / "page.bmp").string(), QSize(400, 283), &message));
  EXPECT_EQ(message, "No file generated - please select jpg or png file format!");
  EXPECT_FALSE(fs::exists(dir / "page.bmp"));
  EXPECT_FALSE(view_svg(m, QSize(400, 283)).isEmpty());
  fs::remove_all(dir);
}

// Drag and drop: the routing by the control under the mouse.
TEST(main_window, drops_route_a_material_onto_a_layer_and_parameters_onto_the_fit_list) {
  install_headless();
  loaded_designer d = open_demo("main_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok);
  Tv_vexor_98_main& w = *d.w;
  TPallax_designer& m = *d.m;
  w.show_object_tree();
  auto index_of = [&](const std::string& caption) {
    QStandardItem* item = tree_item(w, caption);
    return item ? item->index() : QModelIndex();
  };

  // A material dragged from the tree onto row 2 of the stack's grid (its
  // top coat layer) becomes that layer's material; the header row takes the
  // drop and changes nothing.
  Tlayer_controller* stack = m.stacks->stack(0);
  ASSERT_EQ(stack->item_count(), 5);
  auto* top_layer = dynamic_cast<simple_layer*>(stack->item(1));
  ASSERT_NE(top_layer, nullptr);
  const drag_source glass = w.dragged_source(index_of("float glass"));
  ASSERT_NE(glass.source, nullptr);
  EXPECT_EQ(glass.sub_item_index, -1);
  EXPECT_TRUE(process_dragdrop(m, glass, {drop_target::control::grid, stack, "", 0}, 5, 5));
  EXPECT_NE(&top_layer->df_ptr->df_object(), glass.source);
  EXPECT_TRUE(process_dragdrop(m, glass, {drop_target::control::grid, stack, "", 2}, 5, 30));
  EXPECT_EQ(&top_layer->df_ptr->df_object(), glass.source);

  // The fit parameter list's window: a material from the tree dropped on
  // its grid gives one parameter per parameter of each of its terms.
  m.the_fit_parameters->show_in_new_window();
  auto* list_window = dynamic_cast<QWidget*>(m.the_fit_parameters->window());
  ASSERT_NE(list_window, nullptr);
  auto* grid = list_window->findChild<QAbstractItemView*>();
  ASSERT_NE(grid, nullptr);
  QApplication::processEvents();
  const drag_source oxide = w.dragged_source(index_of("conducting oxide"));
  auto* model = dynamic_cast<nv_df_model*>(oxide.source);
  ASSERT_NE(model, nullptr);
  int expected = 0;
  for (int i = 0; i < model->suscept_list->term_count(); ++i)
    expected += model->suscept_list->term(i)->no_of_fit_parameters();
  ASSERT_GT(expected, 0);
  const int before = m.the_fit_parameters->no_fit_parameters();
  const QPoint centre = grid->viewport()->mapToGlobal(grid->viewport()->rect().center());
  EXPECT_TRUE(w.route_drop_at(oxide, grid->viewport(), centre));
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), before + expected);
  for (int i = before; i < before + expected; ++i) {
    EXPECT_EQ(m.the_fit_parameters->item(i)->mode, 1);  // susceptibility term
    EXPECT_EQ(m.the_fit_parameters->item(i)->df, oxide.source);
  }
  EXPECT_EQ(grid->model()->rowCount(), before + expected);  // the grid shows them

  // A whole stack adds the standard parameters of its layers only; one layer
  // (dragged from below its stack) all of that layer's parameters.
  const drag_source whole = w.dragged_source(index_of("Standard"));
  ASSERT_EQ(whole.source, stack);
  int standard = 0;
  for (int i = 0; i < stack->item_count(); ++i)
    for (int p = 1; p <= stack->item(i)->no_of_fit_parameters(); ++p) standard += stack->item(i)->fit_parameter_is_standard(p);
  int count = m.the_fit_parameters->no_fit_parameters();
  EXPECT_TRUE(w.route_drop_at(whole, grid->viewport(), centre));
  EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), count + standard);
  QStandardItem* stack_item = tree_item(w, "Standard");
  ASSERT_NE(stack_item, nullptr);
  ASSERT_GE(stack_item->rowCount(), 2);
  const drag_source one_layer = w.dragged_source(stack_item->child(1)->index());
  EXPECT_EQ(one_layer.source, stack);
  EXPECT_EQ(one_layer.sub_item_index, 1);
  count = m.the_fit_parameters->no_fit_parameters();
  EXPECT_TRUE(w.route_drop_at(one_layer, grid->viewport(), centre));
  EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), count + stack->item(1)->no_of_fit_parameters());
  screenshot(list_window, "engine_fit_parameters_after_drops");
  m.the_fit_parameters->hide();

  // A stack dropped on a spectrum's window becomes the spectrum's stack.
  Tlayer_controller* second = m.stacks->new_layer_stack();
  w.update_object_tree();
  TSpectrum_simulation* r = m.the_spectra->spectrum(0);
  r->show_in_new_window();
  auto* spectrum_window = dynamic_cast<QWidget*>(r->window());
  ASSERT_NE(spectrum_window, nullptr);
  QWidget* canvas = spectrum_window->findChild<graph_canvas*>();
  ASSERT_NE(canvas, nullptr);
  drag_source second_stack;
  second_stack.source = second;
  second_stack.sub_item_index = 0;
  w.route_drop_at(second_stack, canvas, canvas->mapToGlobal(canvas->rect().center()));
  EXPECT_EQ(r->layer_stack, second);

  // Nothing dragged, nothing done.
  EXPECT_FALSE(w.route_drop_at(drag_source{}, canvas, QPoint()));
  r->hide();
}

TEST(main_window, integral_quantity_rows_dragged_onto_pages_become_integral_quantity_views) {
  headless_interaction& answers = install_headless();
  loaded_designer d = open_demo("main_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok);
  Tv_vexor_98_main& w = *d.w;
  TPallax_designer& m = *d.m;
  ASSERT_NE(m.int_quants, nullptr);
  integral_quantity* q = m.int_quants->new_item("Light transmittance (D65)");
  ASSERT_NE(q, nullptr);
  q->nickname = "Tvis";
  if (m.int_quants->the_spectra->spectrum_count() > 1)
    q->the_spectrum_object = m.int_quants->the_spectra->spectrum(1);  // the transmittance
  m.update_data();
  TView_list* page = m.views->current_page();
  ASSERT_NE(page, nullptr);
  const int before = page->element_count();

  // A row dropped onto the page image: a new element at the mouse that shows the quantity.
  const QPoint at(60, 40);
  EXPECT_TRUE(route_iq_row_drop(q, w.Image1, w.Image1->mapToGlobal(at)));
  ASSERT_EQ(page->element_count(), before + 1);
  auto* view = dynamic_cast<int_quant_view*>(page->element(before));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->the_quantity, q);
  EXPECT_EQ(view->column_name(1), "Tvis");
  EXPECT_NEAR(view->left * pixel_factor_x, at.x(), 1.0);
  EXPECT_NEAR(view->top * pixel_factor_y, at.y(), 1.0);
  w.view_update();
  QApplication::processEvents();
  screenshot(&w, "main_window_integral_quantity_view");

  // A row dropped onto the page's element grid: another element, bound to the quantity.
  drag_source row;
  row.quantity_row = true;
  row.quantity = q;
  EXPECT_TRUE(process_dragdrop(m, row, {drop_target::control::grid, page, "", 1}, 5, 5));
  ASSERT_EQ(page->element_count(), before + 2);
  EXPECT_EQ(dynamic_cast<int_quant_view*>(page->element(before + 1))->the_quantity, q);
  // An empty row: the element is made, the message says no quantity was bound.
  answers.clear_log();
  row.quantity = nullptr;
  EXPECT_TRUE(process_dragdrop(m, row, {drop_target::control::grid, page, "", 1}, 5, 5));
  bool told = false;
  for (const auto& l : answers.log()) told |= l.text == "New object of type Integral quantity view not found!";
  EXPECT_TRUE(told);
  // Nothing dragged: nothing made.
  EXPECT_FALSE(process_dragdrop(m, drag_source{}, {drop_target::control::grid, page, "", 1}, 5, 5));
  EXPECT_EQ(page->element_count(), before + 3);

  // The quantity shown on the page cannot be deleted from its list.
  const int count = m.int_quants->item_count();
  for (int i = 0; i < count; ++i)
    if (m.int_quants->item(i) == q) m.int_quants->grid_row = i + 1;
  m.int_quants->delete_item();
  EXPECT_EQ(m.int_quants->item_count(), count);
}
