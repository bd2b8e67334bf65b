// The field windows, offscreen: opened by show() through the installed
// window factory on a measured and a simulated reflectance spectrum and a
// dielectric function; keys, menus and dialogs act on the model; pictures
// go to PNG, SVG and PDF and the print goes to a PDF file, which is
// rasterised and compared with the data. Each window leaves its screenshot
// in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/gui/plot_parameter_dialog.h"
#include "core/plot_parameters.h"
#include "core/user_interaction.h"
#include "spectra/complex_field.h"
#include "spectra/spectrum.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/spectra_dialogs.h"
#include "spectra/gui/y_field_window.h"
#include "spectra/spectrum_formats.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/print_check.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"

namespace fs = std::filesystem;

namespace {

// The result is never read: the variable exists so that the registration runs during static
// initialisation, before any test starts. The lambda passes along the two installers that make
// show() open real windows.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_field_windows_gui", [] {
  install_object_windows();
  install_spectra_windows();
});

// Reflectance of a 500 nm film of index 1.46 on glass: fringes from 400 to 1000 nm.
std::vector<float> fringes(int n, double noise) {
  // The grid includes both ends: i = 0 gives 400 nm and i = n - 1 gives 1000 nm, so the 121 points
  // used below lie 5 nm apart. n must be at least 2, since the step divides by n - 1.
  std::vector<float> v;
  for (int i = 0; i < n; ++i) {
    const double lambda = 400.0 + 600.0 * i / (n - 1);
    // The cosine's phase is 4 pi n d / lambda, 3.65 turns at 400 nm and 1.46 turns at 1000 nm. The
    // exponential damps the fringes from an amplitude of 0.14 to about 0.07, so without noise the
    // values stay between 0.06 and 0.34.
    const double r = 0.20 + 0.14 * std::cos(4 * M_PI * 1.46 * 500.0 / lambda) * std::exp(-(lambda - 400) / 900);
    // The "noise" is a sine of the index and not a random number, so each run gets the same
    // spectrum and the comparisons with files and pictures are repeatable.
    v.push_back(static_cast<float>(r + noise * std::sin(i * 0.7)));
  }
  return v;
}

// The order matters: scaling reads the data, so it follows set_data, and the backup comes last so
// that it holds the finished title, decimals and ranges. The keys test returns to exactly this
// state with R.
std::unique_ptr<Tgeneric_y_field> measured_spectrum() {
  auto f = std::make_unique<Tgeneric_y_field>("Measured reflectance");
  f->set_data(400, 1000, fringes(121, 0.006));
  f->set_spectrum_axis();
  f->plotpara->title = "Measured reflectance";
  f->plotpara->y_axis->text = "Reflectance";
  f->plotpara->y_axis->decimals = 2;
  f->auto_scale_graphics(true, true);
  f->backup_plotparas();
  return f;
}

// The entries of the window's menu bar as it shows them, in order.
QStringList bar_entries(QMainWindow* w) {
  // Hidden entries are skipped, so a comparison with this list checks what a person sees and not
  // which actions merely exist.
  QStringList texts;
  for (QAction* a : w->menuBar()->actions())
    if (a->isVisible()) texts << a->text();
  return texts;
}

// A scratch folder that lives as long as the object. The process id keeps test programs running at
// the same time apart, but two objects in one process would share the folder and the first one
// destroyed would empty it for both, so a test holds just one.
struct temp_dir {
  fs::path path;
  temp_dir() {
    path = fs::temp_directory_path() / ("field_windows_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~temp_dir() { fs::remove_all(path); }
};

}  // namespace

TEST(field_windows, show_opens_nothing_without_a_factory_and_a_window_with_one) {
  auto f = measured_spectrum();
  object_window_factory none;
  // Without a factory show() must leave window() null instead of failing. The factory is
  // process-wide state, so it is installed again below before the test goes on, and later tests
  // depend on that too.
  set_object_window_factory(nullptr);
  f->show();
  EXPECT_EQ(f->window(), nullptr);
  install_object_windows();
  f->show();
  auto* w = dynamic_cast<Tv_generic_field*>(f->window());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Measured reflectance");
  for (const char* id : {"import.from_file", "export.to_file", "range", "graphics.to_png", "workbook.import_xy"})
    EXPECT_NE(command_action(w, id), nullptr) << id;
  // The table keeps the menu bar's order: the spectrum's menus between File and Report.
  EXPECT_EQ(bar_entries(w), QStringList({"&File", "&Import", "&Export", "Range", "Graphics", "Workbook", "&Report",
                                         "&Update", "&?"}));
  screenshot(w, "spectrum_window");
  // Closing it frees the window; a later show makes a new one.
  w->close();
  // Lets the events queued by the close run before the field is asked for its window. From here on
  // w must not be used, because the window it points to is gone.
  QApplication::processEvents();
  EXPECT_EQ(f->window(), nullptr);
  EXPECT_FALSE(f->visible());
  f->show();
  EXPECT_NE(f->window(), nullptr);
  // Unlike close(), hide() is expected to clear the window pointer at once, without a turn of the
  // event loop.
  f->hide();
  EXPECT_EQ(f->window(), nullptr);
}

TEST(field_windows, a_window_far_off_screen_comes_back) {
  auto f = measured_spectrum();
  const int sw = QApplication::primaryScreen()->geometry().width();
  // The left edge lies 1000 pixels beyond the primary screen. The window has to come back at a
  // tenth of the screen width, by integer division: 192 on a screen 1920 pixels wide.
  f->left = sw + 1000;
  f->top = 50;
  f->show();
  auto* w = dynamic_cast<QWidget*>(f->window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x(), sw / 10);
  f->hide();
}

TEST(field_windows, keys_move_zoom_and_scale_the_graph) {
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<QWidget*>(f->window());
  ASSERT_NE(w, nullptr);
  // x and y refer to the live axes, so each check below sees the latest state. This relies on
  // scaling and restoring writing into the same axis objects rather than replacing them.
  axis_object& x = *f->plotpara->x_axis;
  axis_object& y = *f->plotpara->y_axis;
  // Starting ranges, copied by value. The scaling adds 5 % of the width on each side, so x runs
  // from 370 to 1030.
  const float x0 = x.data_min, x1 = x.data_max, y0 = y.data_min, y1 = y.data_max;
  // A move shifts the range by a quarter of its width, 165 here, so the minimum goes from 370 to
  // 535. Zooming in by key also puts the minimum at 535, because it takes a quarter off each side;
  // hence the same expression in both checks.
  QTest::keyClick(w, Qt::Key_Right);
  EXPECT_NEAR(x.data_min, x0 + 0.25 * (x1 - x0), 1e-3);
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);  // Ctrl+A does nothing
  EXPECT_NEAR(x.data_min, x0 + 0.25 * (x1 - x0), 1e-3);
  QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);  // Alt+A scales both axes
  EXPECT_NEAR(x.data_min, x0, 1e-3);
  // H and X choose the axis that the following zoom keys act on. The x check after the first zoom
  // proves that only y has changed.
  QTest::keyClick(w, Qt::Key_H);  // zoom acts on y now
  QTest::keyClick(w, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_NEAR(y.data_min, y0 + 0.25 * (y1 - y0), 1e-4);
  EXPECT_NEAR(x.data_min, x0, 1e-3);
  QTest::keyClick(w, Qt::Key_X);
  QTest::keyClick(w, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_NEAR(x.data_min, x0 + 0.25 * (x1 - x0), 1e-3);
  QTest::keyClick(w, Qt::Key_R);  // back to the last accepted parameters
  EXPECT_NEAR(x.data_min, x0, 1e-3);
  EXPECT_NEAR(y.data_min, y0, 1e-4);
  // A Ctrl + left click in the middle of the graph halves both ranges around it.
  auto* tv = dynamic_cast<Tv_generic_vexor_object*>(f->window());
  QWidget* canvas = tv->canvas();
  // The canvas must have its final size before a data point is turned into a pixel, so the resize
  // is processed and painted first. Otherwise the click would go to a position of the old layout.
  w->resize(900, 650);
  QApplication::processEvents();
  canvas->repaint();
  QPoint centre;
  canvas->findChild<QWidget*>();
  // world_to_screen depends on the drawing area being set to this canvas, so the conversion runs
  // inside with_graph_area and hands the pixel out through centre.
  tv->canvas()->with_graph_area([&] {
    std::int32_t px = 0, py = 0;
    world_to_screen(0.5f * (x0 + x1), 0.5f * (y0 + y1), *f->plotpara, px, py);
    centre = QPoint(px, py);
  });
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
  EXPECT_NEAR(x.data_min, x0, 1e-3);  // without Ctrl nothing
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, centre);
  // The click falls on a whole pixel, so the new centre can miss the exact middle slightly. The
  // tolerance of 1 % of the old width, 6.6 nm, allows for that.
  EXPECT_NEAR(x.data_max - x.data_min, 0.5 * (x1 - x0), 0.01 * (x1 - x0));
  EXPECT_NEAR(0.5 * (x.data_max + x.data_min), 0.5 * (x0 + x1), 0.01 * (x1 - x0));
  // The status line reads the data under the mouse.
  QTest::mouseMove(canvas, centre);
  QApplication::processEvents();
  // The readout has the form "x, y" over the graph and is empty outside it, so a comma is enough
  // to show that the position was recognised.
  EXPECT_TRUE(tv->hint_label->text().contains(',')) << tv->hint_label->text().toStdString();
  f->hide();
}

TEST(field_windows, pictures_and_the_print_follow_the_data) {
  temp_dir dir;
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<Tv_generic_field*>(f->window());
  ASSERT_NE(w, nullptr);
  const std::string png = (dir.path / "graph.png").string(), svg = (dir.path / "graph.svg").string(),
                    pdf = (dir.path / "graph.pdf").string(), printed = (dir.path / "printed.pdf").string();
  // The scripted person stands in for the file dialogs. Each answer is queued before its command
  // is triggered, because the command asks for the name while it runs.
  scripted_person& person = install_scripted_person();
  person.queue_answer(png);
  ASSERT_TRUE(trigger_command(w, "graphics.to_png"));
  person.queue_answer(svg);
  ASSERT_TRUE(trigger_command(w, "graphics.to_svg"));
  // This call takes the path directly and asks nobody. An answer queued for it would stay in the
  // queue and be handed to the print command instead.
  ASSERT_TRUE(w->export_pdf_to_file(pdf));
  person.queue_answer(printed);
  ASSERT_TRUE(trigger_command(w, "graphics.print_pdf"));
  QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.size(), QSize(650, 420));
  // The SVG is searched as text, so the title has to be written as characters and not as outlines.
  std::ifstream s(svg);
  const std::string svg_text((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg_text.find("<svg"), std::string::npos);
  EXPECT_NE(svg_text.find("Measured reflectance"), std::string::npos);

  // Rasterise both PDFs at 60 dpi and look for the curve at every 10th point.
  const axis_object& ax = *f->plotpara->x_axis;
  const axis_object& ay = *f->plotpara->y_axis;
  const colorref pen = drawing().pen_info[static_cast<std::size_t>(f->plotpara->pen_data)].color;
  const float page_h = f->reasonable_field_height();
  for (const std::string& file : {pdf, printed}) {
    SCOPED_TRACE(file);
    const std::string out = (dir.path / "page").string();
    // Needs the pdftoppm program on the search path. With -singlefile it writes exactly page.png,
    // which the second pass overwrites.
    const std::string command = "pdftoppm -r 60 -png -singlefile '" + file + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage page(QString::fromStdString(out + ".png"));
    ASSERT_FALSE(page.isNull());
    const double px_per_mm = 60.0 / 25.4;
    int found = 0, tried = 0;
    for (int i = 0; i < f->no_points; i += 10) {
      // Repeats the plot's own linear mapping from data to millimetres on the page. With an axis
      // at 50 mm of length 200 mm and the range 370 to 1030, the first point at 400 nm lies at
      // 59.1 mm, which is pixel 140 at 60 dpi.
      const double xm = ax.offset + ax.len * (f->xval(i) - ax.data_min) / (ax.data_max - ax.data_min);
      const double ym = ay.offset + ay.len * (f->yval(i) - ay.data_min) / (ay.data_max - ay.data_min);
      // Plot heights count up from the bottom of the page and image rows count down from the top,
      // hence page_h - ym. On a page 215 mm high, a point at 110 mm falls on row 248.
      const int cx = static_cast<int>(std::lround(xm * px_per_mm)), cy = static_cast<int>(std::lround((page_h - ym) * px_per_mm));
      ++tried;
      bool hit = false;
      // A point counts as found when one pixel of the 5 by 5 square around it is within 60 of the
      // pen in red, green and blue. This absorbs rounding and the softened edges of a thin line.
      for (int dy = -2; dy <= 2 && !hit; ++dy)
        for (int dx = -2; dx <= 2 && !hit; ++dx) {
          const QColor c = page.pixelColor(cx + dx, cy + dy);
          hit = std::abs(c.red() - red_of(pen)) < 60 && std::abs(c.green() - green_of(pen)) < 60 &&
                std::abs(c.blue() - blue_of(pen)) < 60;
        }
      if (hit) ++found;
    }
    // All 13 points, i = 0, 10 .. 120, have to be hit; a curve that is shifted or cut off at one
    // end fails.
    EXPECT_EQ(found, tried);
  }
  // Puts a plain headless service in place of the scripted person, so that queued answers and
  // logged messages do not reach the tests that follow.
  set_user_interaction_service(std::make_unique<headless_interaction>());
  f->hide();
}

TEST(field_windows, the_print_needs_the_programs_paper) {
  temp_dir dir;
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<Tv_generic_field*>(f->window());
  ASSERT_NE(w, nullptr);
  scripted_person& person = install_scripted_person();
  expect_printing_needs_the_programs_paper(*w, person, dir.path / "printer.pdf");
  // The page size belongs to the shared drawing state, not to the window, so it is saved here and
  // put back at the end for later tests.
  const float width = drawing().pagewidth, height = drawing().pageheight;

  // The window's own print (its printer dialog, accepted) goes through the
  // same check: a page no printer has is refused with the same message.
  drawing().pagewidth = 123.0f;
  drawing().pageheight = 77.0f;
  // Empties the log of what the first part left there, so that the last message can only come from
  // print_graph.
  person.clear_log();
  // The timer has to be set before print_graph, which blocks in its modal dialog; the dialog's own
  // event loop then fires it. accept is invoked by name, so the test does not depend on the
  // dialog's class.
  QTimer::singleShot(200, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) QMetaObject::invokeMethod(dialog, "accept");
  });
  w->print_graph();
  ASSERT_FALSE(person.log().empty());
  EXPECT_EQ(person.log().back().text, printer_paper_message);
  drawing().pagewidth = width;
  drawing().pageheight = height;
  set_user_interaction_service(std::make_unique<headless_interaction>());
  f->hide();
}

TEST(field_windows, clipboard_text_round_trips_through_the_system_clipboard) {
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<QWidget*>(f->window());
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
  const QString text = QApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith("VEXOR data")) << text.left(40).toStdString();
  // The target is an empty field of another class, so the text itself has to carry the number of
  // points, the range and the values.
  auto g = std::make_unique<nv_generic_y_field>("Copy");
  g->show();
  auto* gw = dynamic_cast<QWidget*>(g->window());
  ASSERT_NE(gw, nullptr);
  QTest::keyClick(gw, Qt::Key_V, Qt::ControlModifier);
  // Stops the test on a mismatch, because the loop below reads g at indices taken from f.
  ASSERT_EQ(g->no_points, f->no_points);
  EXPECT_NEAR(g->max, 1000.0f, 1e-3);
  for (int i = 0; i < f->no_points; i += 20) EXPECT_NEAR(g->yval(i), f->yval(i), 1e-4);
  g->auto_scale_graphics(true, true);
  screenshot(gw, "nv_spectrum_window");
  g->hide();
  f->hide();
}

TEST(field_windows, plot_parameter_dialog_edits_the_graph) {
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<Tv_generic_vexor_object*>(f->window());
  install_scripted_person();
  // The handler is registered before the command, since the command returns only once the dialog
  // is closed.
  when_dialog<Tplotparameter_dialog>(
      [](Tplotparameter_dialog& d) {
        d.title->setText("Film on glass");
        // A negative number of decimals marks a logarithmic axis. The 2 becomes -3, that is -(2 +
        // 1), and a second click has to bring back the 2 rather than lose the setting.
        d.y.log->click();  // decimals 2 -> -3, factor and ticks hidden
        EXPECT_EQ(d.y.decimals->text().trimmed(), "-3");
        EXPECT_FALSE(d.y.factor->isVisible());
        d.y.log->click();
        EXPECT_EQ(d.y.decimals->text().trimmed(), "2");
        d.y.minimum->setText("0.05");
        d.OKBtn->click();
      },
      "plot_parameter_dialog");
  ASSERT_TRUE(trigger_command(w, "graphics.edit_parameters"));
  EXPECT_EQ(f->plotpara->title, "Film on glass");
  EXPECT_NEAR(f->plotpara->y_axis->data_min, 0.05, 1e-6);
  // Accepting the dialog also renews the backup, so R would now return to the edited title and
  // minimum, not to the first ones.
  EXPECT_EQ(f->plotpara_bu->title, "Film on glass");
  set_user_interaction_service(std::make_unique<headless_interaction>());
  f->hide();
}

TEST(field_windows, range_dialog_and_file_export_import) {
  temp_dir dir;
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<Tv_generic_vexor_object*>(f->window());
  scripted_person& person = install_scripted_person();
  // Range: the unit to micron and a new grid.
  when_dialog<Trange_dialog>(
      [](Trange_dialog& d) {
        // 0.4 to 1.0 micron is the old range of 400 to 1000 nm in the new unit, so the grid keeps
        // its meaning and its 121 points.
        d.Minimum_editor->setText("0.4");
        d.maximum_editor->setText("1.0");
        d.Unit_editor->setCurrentText("micron");
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      "range_dialog");
  ASSERT_TRUE(trigger_command(w, "range"));
  EXPECT_EQ(f->spectral_unit, spec_unit_type::micron);
  EXPECT_FLOAT_EQ(f->min, 0.4f);
  EXPECT_EQ(f->no_points, 121);
  // Export to a standard file (the parameter dialog confirms), import into a new spectrum.
  const std::string file = (dir.path / "copy.std").string();
  // One export asks two things: the file name, answered from the queue, and the format options,
  // confirmed by the handler below. Both have to be ready before the command starts.
  person.queue_answer(file);
  when_dialog<Tio_paras_dialog>([](Tio_paras_dialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); },
                                "export_parameter_dialog");
  ASSERT_TRUE(trigger_command(w, "export.to_file"));
  ASSERT_TRUE(fs::exists(file));
  auto g = std::make_unique<Tgeneric_y_field>("Imported");
  g->show();
  person.queue_answer(file);
  when_dialog<Trange_dialog>([](Trange_dialog& d) {
    EXPECT_FALSE(d.Minimum_editor->isEnabled());  // after an import only the unit
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(trigger_command(dynamic_cast<QWidget*>(g->window()), "import.from_file"));
  ASSERT_EQ(g->no_points, 121);
  for (int i = 0; i < 121; i += 30) EXPECT_NEAR(g->yval(i), f->yval(i), 1e-4);
  // The field remembers the full path of the file, not just its name.
  EXPECT_EQ(g->last_import_file, file);
  set_user_interaction_service(std::make_unique<headless_interaction>());
  g->hide();
  f->hide();
}

// The options box of an export is titled by the format chosen: a person who
// picked the comma-separated file is not told "x-y format".
TEST(field_windows, the_export_options_box_is_titled_by_the_format_chosen) {
  temp_dir dir;
  auto f = measured_spectrum();
  f->show();
  auto* w = dynamic_cast<Tv_generic_vexor_object*>(f->window());
  scripted_person& person = install_scripted_person();
  struct format_case {
    int filter_index;
    const char* file;
    const char* title;
    bool commas;
  };
  const format_case cases[] = {
      {5, "spectrum.csv", "Comma separated text file", true},
      {2, "spectrum.xy", "x-y format (spreadsheet)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The scripted answer supplies only a file name, so the format is chosen through the
    // remembered filter index: 5 for the comma-separated file and 2 for x-y.
    f->last_export_filter_index = static_cast<decltype(f->last_export_filter_index)>(c.filter_index);
    const std::string file = (dir.path / c.file).string();
    person.queue_answer(file);
    // The title is copied out while the dialog is open, because the dialog is not available for
    // the check after the command has returned.
    QString title;
    when_dialog<Tio_paras_dialog>(
        [&title](Tio_paras_dialog& d) {
          title = d.windowTitle();
          d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        std::string("export_options_") + c.file);
    ASSERT_TRUE(trigger_command(w, "export.to_file"));
    EXPECT_EQ(title.toStdString(), c.title);
    std::ifstream in(file);
    std::string first;
    // Fails on a missing or empty file. The first line then shows that the chosen format also
    // shaped the contents, and not just the title of the box.
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_EQ(first.find(',') != std::string::npos, c.commas) << first;
  }
  set_user_interaction_service(std::make_unique<headless_interaction>());
  f->hide();
}

TEST(field_windows, complex_field_window_shows_both_parts) {
  for (int mode : {0, 10}) {
    auto f = std::make_unique<Tgeneric_complex_field>("SiO2 dielectric function");
    std::vector<float> re, im;
    for (int i = 0; i < 200; ++i) {
      // The steps of 3 reach the resonance exactly at i = 100. There the real part is back at 2.1
      // and the imaginary part peaks near 250000 / (40 * 700) = 8.9, so the two curves differ
      // clearly in the picture.
      const double w = 400.0 + 3.0 * i;  // 1/cm, a Lorentz oscillator at 700 1/cm
      const double w0 = 700, wp = 500, g = 40;
      const double d = (w0 * w0 - w * w) * (w0 * w0 - w * w) + g * g * w * w;
      re.push_back(static_cast<float>(2.1 + wp * wp * (w0 * w0 - w * w) / d));
      im.push_back(static_cast<float>(wp * wp * g * w / d));
    }
    // 997 is the last abscissa of the loop, 400 + 3 * 199. An end of 1000 would stretch the grid
    // and shift the oscillator.
    f->set_data(400, 997, re, im);
    f->spectral_unit = spec_unit_type::wavenumber;
    f->set_spectrum_axis();
    f->plotpara_real->title = "Dielectric function";
    f->plotpara_real->y_axis->text = "Real and imaginary part";
    // Set before the scaling, which depends on it: in mode 0 the imaginary part takes a copy of
    // the real part's parameters, in mode 10 it gets a y range of its own.
    f->plotpara_imag->frame_mode = static_cast<std::int16_t>(mode);
    f->plotpara_imag->y_axis->text = "Imaginary part";
    f->auto_scale_graphics(true, true);
    f->show();
    auto* w = dynamic_cast<Tv_generic_field*>(f->window());
    ASSERT_NE(w, nullptr);
    EXPECT_NE(command_action(w, "graphics.imaginary_parameters"), nullptr);
    screenshot(w, mode == 0 ? "complex_field_window" : "complex_field_window_mode10");
    f->hide();
  }
}

TEST(field_windows, formula_field_window_computes_from_its_editor) {
  scripted_person& p = install_scripted_person();
  Ty_field f("Simulated reflectance");
  f.set_data(400, 800, std::vector<float>(5, 0.0f));
  f.show();
  auto* w = dynamic_cast<QWidget*>(f.window());
  ASSERT_NE(w, nullptr);
  auto* editor = w->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "X");
  EXPECT_EQ(f.formula_editor, "X");
  ASSERT_TRUE(trigger_command(w, "formula.go"));
  // X stands for the abscissa of each point, so the five values become 400, 500 .. 800.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(f.yval(i), 400.0f + 100.0f * i);
  editor->clear();
  // Y stands for the present value, so each run works on the result of the last one: 800 becomes
  // 1600 at the last point. Return in the editor has to compute just as the menu command does.
  QTest::keyClicks(editor, "Y*2");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FLOAT_EQ(f.yval(4), 1600.0f);
  // Typing in the editor does not move the graph.
  const float x0 = f.plotpara->x_axis->data_min;
  QTest::keyClick(editor, Qt::Key_Left);
  EXPECT_EQ(f.plotpara->x_axis->data_min, x0);
  editor->setText("Y*(");
  ASSERT_TRUE(trigger_command(w, "formula.go"));
  // Had the previous formula run again, this value would be 3200. A formula that cannot be read
  // must change nothing and be reported.
  EXPECT_FLOAT_EQ(f.yval(4), 1600.0f);  // values kept
  bool reported = false;
  for (const auto& q : p.log()) reported |= q.text.find("Error in formula") != std::string::npos;
  EXPECT_TRUE(reported);
  // A reflectance-like formula for the screenshot.
  f.set_data(400, 1000, std::vector<float>(121, 0.0f));
  editor->setText("0.2+0.14*COS(4*3.14159*1.46*500/X)*EXP(-(X-400)/900)");
  // QLineEdit emits textEdited only for a person's edits and not for setText, so the signal is
  // sent by hand to let the new formula reach whatever follows the typing.
  editor->textEdited(editor->text());
  ASSERT_TRUE(trigger_command(w, "formula.go"));
  f.auto_scale_graphics(true, true);
  screenshot(w, "formula_field_window");
  f.hide();
  set_user_interaction_service(std::make_unique<headless_interaction>());
}

// The x-y field window: a haze curve written through "Export" (the format
// dialog asks the widths), read back through "Import" into a new field, and
// columns from the workbook's items.
TEST(field_windows, xy_field_window_exports_and_imports_files) {
  temp_dir dir;
  scripted_person& person = install_scripted_person();
  nv_generic_xy_field f("Haze");
  std::vector<float> x, y;
  for (int i = 0; i < 40; ++i) {
    // The abscissa runs from 380 to 965 nm in steps that grow from about 5.3 to 24.7 nm. A file
    // that kept only the two ends and the count could not reproduce it.
    const float nm = 380.0f + 10.0f * static_cast<float>(i * i) / 39.0f * 1.0f + 5.0f * i;  // not equidistant
    x.push_back(nm);
    y.push_back(static_cast<float>(2.0 * std::pow(550.0 / nm, 4)));  // Rayleigh-like haze in %
  }
  ASSERT_TRUE(f.set_data(x, y));
  f.spectral_unit = spec_unit_type::nanometer;
  f.set_spectrum_axis();
  f.plotpara->title = "Haze";
  f.plotpara->y_axis->text = "Haze [%]";
  f.auto_scale_graphics(true, true);
  f.show();
  auto* w = dynamic_cast<QWidget*>(f.window());
  ASSERT_NE(w, nullptr);
  for (const char* id : {"import.from_file", "export.to_file", "workbook.import_xy", "workbook.export_xy",
                         "workbook.import_xy_rows"})
    EXPECT_NE(command_action(w, id), nullptr) << id;
  w->resize(760, 520);
  screenshot(w, "xy_field_window");

  const std::string file = (dir.path / "haze.std").string();
  person.queue_answer(file);
  when_dialog<Tio_paras_dialog>([](Tio_paras_dialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(trigger_command(w, "export.to_file"));
  ASSERT_TRUE(fs::exists(file));
  nv_generic_xy_field g("Imported haze");
  // The unit is set on the new field beforehand: this import is given no dialog handler, unlike
  // the spectrum's import, which asks for the unit.
  g.spectral_unit = spec_unit_type::nanometer;
  g.show();
  person.queue_answer(file);
  ASSERT_TRUE(trigger_command(dynamic_cast<QWidget*>(g.window()), "import.from_file"));
  ASSERT_EQ(g.no_points, 40);
  // Checks points 0, 13, 26 and 39, so both ends are included, and compares x as well as y because
  // the grid is uneven.
  for (int i = 0; i < 40; i += 13) {
    EXPECT_NEAR(g.xval(i), x[static_cast<std::size_t>(i)], 1e-4);
    EXPECT_NEAR(g.yval(i), y[static_cast<std::size_t>(i)], 1e-4);
  }
  set_user_interaction_service(std::make_unique<headless_interaction>());
  g.hide();
  f.hide();
}

// The import dialog's filters in the file dialog's form: every pattern of a
// format reaches the dialog on its own, so a folder of ".jdx" files shows
// its files under "JCAMP format".
TEST(field_windows, import_filters_list_every_pattern_of_a_format) {
  const std::string filter = file_dialog_filter(import_format_table(spectrum_family::form_based));
  for (const char* expected : {"JCAMP format (*.dx *.jdx *.jcm)", "Perkin-Elmer ASCII format (*.asc *.sp)",
                               "VEXOR standard format (*.std)"})
    EXPECT_NE(filter.find(expected), std::string::npos) << expected;
  // Searches for ";*" and not for a single ";", because Qt separates whole filters by ";;"
  // followed by a name. Inside the brackets the patterns have to be separated by spaces.
  EXPECT_EQ(filter.find(';' + std::string("*")), std::string::npos) << "a pattern joined by ';' matches no file";
}
