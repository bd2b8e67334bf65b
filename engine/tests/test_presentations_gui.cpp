// The designer's presentations and PDF report: presentation files (".mvq",
// ".txt", ".qpj"), page switching with automatic saving and its backups,
// the report's pages, title and stored form, the metafile pictures of
// pages, and PDF documents whose rasterised pages (Debian poppler,
// pdftoppm) match the screen drawing of the same pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/file_access.h"
#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/tests/qt_test_environment.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/gui/presentation_output.h"
#include "engine/gui/view_output.h"
#include "engine/gui/report_list_window.h"
#include "core/tests/gui_test_support.h"
#include <QLabel>
#include <QTableWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include "engine/designer_model.h"
#include "views/emf_picture.h"
#include "views/picture_views.h"
#include "views/report_and_presentation.h"
#include "views/shape_views.h"
#include "views/text_views.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

const auto* qt_env = ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>("presentations"));

class Presentations : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_test_folder("presentations");
    environment_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    environment_.set("XDG_DATA_HOME", (dir_ / "data").string());
    person_ = &install_headless();
    message_board().clear();
    fs::create_directories(dir_ / "show");
    fs::create_directories(SCREENSHOT_DIR);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / "show" / name).string(); }
  bool told(const std::string& text) const {
    // Messages go to the board in an unattended run, else to the person.
    for (const auto& q : person_->log())
      if (q.text.find(text) != std::string::npos) return true;
    for (const auto& l : message_board().lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Errors go to the board; the setting is given back after the test.
  scoped_error_popups popups_{false};
  scoped_environment environment_;
  fs::path dir_;
  headless_interaction* person_ = nullptr;
};

struct page_look {
  float x_size, y_size;  // mm, scaling mode 1
  colorref colour;
  int left, top;
};
const page_look looks[3] = {{297, 210, make_rgb(220, 30, 30), 1000, 1500},
                            {210, 297, make_rgb(30, 160, 40), 5000, 2000},
                            {200, 200, make_rgb(40, 60, 210), 3000, 6000}};

// A configuration with one page: a coloured block, a frame and a text.
void make_page(TPallax_designer& d, const page_look& look, const std::string& caption) {
  d.views->clear();
  auto* page = static_cast<TView_list*>(d.views->new_item("View list"));
  page->scaling_mode = 1;
  page->x_size = look.x_size;
  page->y_size = look.y_size;
  page->aspect_ratio = look.x_size / look.y_size;
  auto* frame = static_cast<rectangle*>(page->new_item("Rectangle"));
  frame->left = 200;
  frame->top = 200;
  frame->width = 9600;
  frame->height = 9600;
  frame->brush_color = make_rgb(245, 245, 235);
  frame->pen_size = 3;
  auto* block = static_cast<rectangle*>(page->new_item("Rectangle"));
  block->left = look.left;
  block->top = look.top;
  block->width = 3000;
  block->height = 2500;
  block->brush_color = look.colour;
  auto* text = static_cast<text_view*>(page->new_item("Text view"));
  text->name = caption;
  text->left = 800;
  text->top = 300;
  text->height = 600;
  text->the_color = 0;
}

// Mean grey difference of two pictures on a coarse grid of block averages.
double mean_difference(const QImage& a, const QImage& b, int columns = 60) {
  const int rows = std::max(1, columns * a.height() / std::max(1, a.width()));
  const QImage x = a.convertToFormat(QImage::Format_RGB32).scaled(columns, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(columns, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double d = 0.0;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) d += std::abs(qGray(x.pixel(i, j)) - qGray(y.pixel(i, j)));
  return d / (columns * rows);
}

// Rasterises every page of a PDF at 72 dots per inch.
std::vector<QImage> rasterise(const std::string& pdf, const fs::path& folder) {
  const std::string out = (folder / "raster").string();
  std::vector<QImage> pages;
  if (std::system(("pdftoppm -r 72 -png '" + pdf + "' '" + out + "'").c_str()) != 0) return pages;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("raster", 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    pages.emplace_back(QString::fromStdString(f.string()));
    fs::remove(f);
  }
  return pages;
}

std::vector<std::uint8_t> bytes_of(const std::string& file) { return read_file_bytes(file).value_or(std::vector<std::uint8_t>{}); }

// Writes the three page configurations and the text presentation.
void write_show(Presentations& t, const std::function<std::string(const std::string&)>& path) {
  TPallax_designer maker;
  for (int k = 0; k < 3; ++k) {
    make_page(maker, looks[k], "Page " + std::to_string(k));
    ASSERT_TRUE(maker.save_configuration_file(path("page_" + std::to_string(k) + ".oqd")));
  }
  std::ofstream(path("show.txt")) << "page_0.oqd\npage_1.oqd\npage_2.oqd\n";
  (void)t;
}

}  // namespace

TEST(ReportPreview, PreviewKeepsItsAspectInsideThePanel) {
  struct row {
    int w, h;
    preview_rect expected;
  };
  const row rows[] = {{1000, 500, {83, 0, 833, 500}}, {500, 1000, {0, 350, 500, 300}}, {1000, 600, {0, 0, 1000, 600}}};
  for (const auto& r : rows) EXPECT_EQ(report_preview_rect(r.w, r.h), r.expected) << r.w << " x " << r.h;
  // The A4 rule at 2500 pixels per inch: 210 and 297 mm are 20669 and 29232 pixels.
  EXPECT_EQ(pdf_page_units(1.5), QSize(29232, 19488));
  EXPECT_EQ(pdf_page_units(0.707), QSize(20669, 29235));
  EXPECT_EQ(pdf_page_units(210.0 / 297.0), QSize(20669, 29232));
}

TEST_F(Presentations, TextAndProjectFilesLoadPagesAndSwitchByName) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  ASSERT_EQ(d.presentation_page_names, (std::vector<std::string>{"page_0.oqd", "page_1.oqd", "page_2.oqd"}));
  EXPECT_EQ(d.the_presentation->page_names(), d.presentation_page_names);
  EXPECT_EQ(d.presentation_path, (dir_ / "show").string() + "/");
  EXPECT_EQ(d.configuration_file, path("page_0.oqd"));
  // Names are found without regard to case; an unknown one changes nothing.
  EXPECT_TRUE(d.the_presentation->switch_to_page("PAGE_2.OQD"));
  EXPECT_EQ(d.configuration_file, path("page_2.oqd"));
  EXPECT_EQ(d.last_presentation_index, 2);
  EXPECT_FALSE(d.the_presentation->switch_to_page("page_9.oqd"));
  EXPECT_EQ(d.configuration_file, path("page_2.oqd"));

  // The object file keeps the pages, their pictures and the option.
  d.views->select_view(d.views->page(0)->object_name);
  ASSERT_TRUE(d.add_configuration_to_presentation("page_3.oqd"));
  EXPECT_EQ(d.presentation_page_names.size(), 4u);
  EXPECT_FALSE(d.the_presentation->page_element(3)->empty);
  d.the_presentation->automatic_save_option = true;
  ASSERT_TRUE(d.the_presentation->save_presentation(path("show.mvq")));
  const auto page_0 = bytes_of(path("page_0.oqd"));

  // A ".qpj" project opened as a configuration: the presentation and its
  // first page, the load itself answering false. The configuration that
  // was open is not saved over the first page.
  fs::copy_file(path("show.mvq"), path("show.qpj"));
  TPallax_designer e;
  make_page(e, looks[1], "Something else");
  EXPECT_FALSE(e.load_configuration_file(path("show.qpj")));
  ASSERT_TRUE(e.the_presentation);
  EXPECT_EQ(e.presentation_page_names, d.presentation_page_names);
  // The option is what it was before the project was opened.
  EXPECT_FALSE(e.the_presentation->automatic_save_option);
  EXPECT_EQ(e.configuration_file, path("page_0.oqd"));
  EXPECT_EQ(bytes_of(path("page_0.oqd")), page_0);
  EXPECT_FALSE(fs::exists(path("backup_page_0.oqd")));
  const auto thumb = e.the_presentation->page_element(3)->the_metafile.bytes();
  EXPECT_EQ(thumb, d.the_presentation->page_element(3)->the_metafile.bytes());

  // Stepping a presentation of the website kind downloads nothing without a server.
  e.presentation_path_refers_to_website = true;
  e.presentation_page_selected = 1;
  e.update_presentation();
  EXPECT_EQ(e.configuration_file, path("page_0.oqd"));
  EXPECT_TRUE(told("Download failed - sorry!"));
  // A missing page file says so with the name.
  e.presentation_path_refers_to_website = false;
  e.presentation_page_names[1] = "missing.oqd";
  e.update_presentation();
  EXPECT_TRUE(told("Loading of configuration failed!\\n\\r" + path("missing.oqd")));
}

TEST_F(Presentations, AutomaticSavingKeepsOneBackupPerPageAndOffWritesNothing) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "show")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  const auto page_0 = bytes_of(path("page_0.oqd"));
  // Off: switching writes no file.
  for (const char* name : {"page_1.oqd", "page_2.oqd", "page_0.oqd"}) d.the_presentation->switch_to_page(name);
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(bytes_of(path("page_0.oqd")), page_0);

  // On: the page left is saved, its previous file kept as "backup_" + name.
  d.the_presentation->automatic_save_option = true;
  d.views->page(0)->object_name = "changed on page 0";
  d.the_presentation->switch_to_page("page_1.oqd");
  EXPECT_EQ(bytes_of(path("backup_page_0.oqd")), page_0);
  TPallax_designer check;
  ASSERT_TRUE(check.load_configuration_file(path("page_0.oqd")));
  EXPECT_EQ(check.views->page(0)->object_name, "changed on page 0");
  for (const char* name : {"page_2.oqd", "page_0.oqd", "page_1.oqd", "page_0.oqd"}) d.the_presentation->switch_to_page(name);
  auto after = listing();
  EXPECT_EQ(after, (std::vector<std::string>{"backup_page_0.oqd", "backup_page_1.oqd", "backup_page_2.oqd", "page_0.oqd",
                                             "page_1.oqd", "page_2.oqd", "show.txt"}));
}

// Automatic saving writes the page left as the open configuration writes
// any file: nothing into a folder outside the permitted ones, and from a
// configuration of an untrusted folder no page into a trusted folder.
TEST_F(Presentations, AutomaticSavingKeepsToThePermittedFolders) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  fs::create_directories(dir_ / "mail");
  const std::string received = (dir_ / "mail" / "received.oqd").string();
  {
    TPallax_designer other;
    make_page(other, looks[1], "Received");
    ASSERT_TRUE(other.save_configuration_file(received));
  }
  struct keep_trusted_folders {
    std::string folders = program_wide_settings().trusted_configuration_folders;
    ~keep_trusted_folders() { program_wide_settings().trusted_configuration_folders = folders; }
  } kept;
  struct row {
    const char* situation;
    std::string trusted;
    const char* reason;
  };
  for (const row& r : {row{"outside", "", "lies outside the configuration's folder"},
                       row{"trusted", (dir_ / "show").string(), "does not write configurations into a trusted folder"}}) {
    SCOPED_TRACE(r.situation);
    program_wide_settings().trusted_configuration_folders = r.trusted;
    TPallax_designer d;
    ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
    d.the_presentation->automatic_save_option = true;
    const auto page_0 = bytes_of(path("page_0.oqd"));
    // The configuration open when the page is left comes from elsewhere.
    ASSERT_TRUE(d.load_configuration_file(received));
    person_->clear_log();
    message_board().clear();
    d.the_presentation->switch_to_page("page_1.oqd");
    EXPECT_TRUE(told(r.reason));
    EXPECT_TRUE(told("The page page_0.oqd was not saved."));
    EXPECT_EQ(bytes_of(path("page_0.oqd")), page_0);
    EXPECT_FALSE(fs::exists(path("backup_page_0.oqd")));
    EXPECT_EQ(d.configuration_file, path("page_1.oqd"));
  }
}

// Automatic saving writes the backup and the page through the folder it
// checked, and so does a PDF document: a folder switched for a link to a
// home folder after the check gets nothing written there.
TEST_F(Presentations, AutomaticSavingWritesThroughTheFolderThatWasChecked) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  const fs::path home = dir_ / "home";
  fs::create_directories(home);
  std::ofstream(home / "page_0.oqd") << "mine";
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  d.the_presentation->automatic_save_option = true;
  d.views->page(0)->object_name = "changed on page 0";
  const auto page_0 = bytes_of(path("page_0.oqd"));
  bool switched = false;
  between_check_and_write() = [&](const std::string&) {
    if (switched) return;
    switched = true;
    fs::rename(dir_ / "show", dir_ / "show_checked");
    fs::create_symlink(home, dir_ / "show");
  };
  message_board().clear();
  person_->clear_log();
  d.the_presentation->switch_to_page("page_1.oqd");
  between_check_and_write() = nullptr;
  ASSERT_TRUE(switched);
  EXPECT_TRUE(told("no longer the folder that was checked"));
  std::vector<std::string> in_home;
  for (const auto& e : fs::directory_iterator(home)) in_home.push_back(e.path().filename().string());
  EXPECT_EQ(in_home, std::vector<std::string>{"page_0.oqd"});
  EXPECT_EQ(bytes_of((home / "page_0.oqd").string()), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  fs::remove(dir_ / "show");
  fs::rename(dir_ / "show_checked", dir_ / "show");
  EXPECT_EQ(bytes_of(path("page_0.oqd")), page_0);

  // A PDF document (written by Qt by name) goes the same way.
  ASSERT_TRUE(d.load_configuration_file(path("page_0.oqd")));
  const fs::path out = dir_ / "show" / "out";
  fs::create_directories(out);
  std::string error;
  ASSERT_TRUE(output_all_views_to_pdf(d, (out / "views.pdf").string(), &error)) << error;
  fs::remove(out / "views.pdf");
  switched = false;
  between_check_and_write() = [&](const std::string&) {
    switched = true;
    fs::rename(out, dir_ / "show" / "out_checked");
    fs::create_symlink(home, out);
  };
  EXPECT_FALSE(output_all_views_to_pdf(d, (out / "views.pdf").string(), &error));
  between_check_and_write() = nullptr;
  ASSERT_TRUE(switched);
  EXPECT_NE(error.find("no longer the folder that was checked"), std::string::npos) << error;
  in_home.clear();
  for (const auto& e : fs::directory_iterator(home)) in_home.push_back(e.path().filename().string());
  EXPECT_EQ(in_home, std::vector<std::string>{"page_0.oqd"});
  EXPECT_TRUE(fs::is_empty(dir_ / "show" / "out_checked"));
}

// Page names come from the presentation file. Automatic saving writes only
// files right in the presentation folder: a name with folders, or a page or
// backup that is a symbolic link out of the folder, is refused with a
// message and the file outside stays as it was.
TEST_F(Presentations, AutomaticSavingWritesNothingOutsideThePresentationFolder) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  const fs::path victim = dir_ / "victim.oqd";
  std::ofstream(victim) << "kept";
  fs::create_symlink(victim, dir_ / "show" / "link.oqd");
  fs::create_symlink(victim, dir_ / "show" / "backup_page_1.oqd");
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  d.the_presentation->automatic_save_option = true;
  const std::string hostile[] = {"../escaped.oqd", "../../escaped.oqd", "..", "sub/../../escaped.oqd", "link.oqd",
                                 "", "..\\escaped.oqd"};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    message_board().clear();
    person_->clear_log();
    d.presentation_page_names = {name, "page_0.oqd"};
    d.last_presentation_index = 0;
    d.presentation_page_selected = 1;
    d.update_presentation();
    EXPECT_TRUE(told("is no file in the presentation folder"));
    EXPECT_FALSE(fs::exists(dir_ / "escaped.oqd"));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escaped.oqd"));
    EXPECT_EQ(bytes_of(victim.string()), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
  }
  // A page whose backup name is a link out of the folder: neither the page
  // nor the file the link names is written.
  const auto page_1 = bytes_of(path("page_1.oqd"));
  d.presentation_page_names = {"page_0.oqd", "page_1.oqd", "page_2.oqd"};
  d.last_presentation_index = 1;
  d.presentation_page_selected = 2;
  d.update_presentation();
  EXPECT_TRUE(told("is no file in the presentation folder"));
  EXPECT_EQ(bytes_of(victim.string()), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
  EXPECT_EQ(bytes_of(path("page_1.oqd")), page_1);
  // A plain page name is still saved, with its backup.
  d.views->page(0)->object_name = "changed on page 2";
  d.last_presentation_index = 2;
  d.presentation_page_selected = 0;
  d.update_presentation();
  EXPECT_TRUE(fs::exists(path("backup_page_2.oqd")));
  TPallax_designer check;
  ASSERT_TRUE(check.load_configuration_file(path("page_2.oqd")));
  EXPECT_EQ(check.views->page(0)->object_name, "changed on page 2");
}

TEST_F(Presentations, PresentationPdfPagesMatchTheScreenDrawingOfTheirConfigurations) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  const std::string pdf = path("show.pdf");
  std::string error;
  ASSERT_TRUE(generate_pdf_presentation(d, pdf, false, 1.4, &error)) << error;
  fs::create_directories(dir_ / "raster");
  const auto pages = rasterise(pdf, dir_ / "raster");
  ASSERT_EQ(pages.size(), 3u);
  // A4 at 72 dots per inch in the orientation of each page: 842 x 595,
  // 595 x 842, 595 x 595.
  const QSize sizes[3] = {{842, 595}, {595, 842}, {595, 595}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(pages[k].width(), sizes[k].width(), 1) << k;
    EXPECT_NEAR(pages[k].height(), sizes[k].height(), 1) << k;
    TPallax_designer screen;
    ASSERT_TRUE(screen.load_configuration_file(path("page_" + std::to_string(k) + ".oqd")));
    const QImage drawn = render_view_image(*screen.views->page(0), pages[k].size());
    EXPECT_LT(mean_difference(pages[k], drawn), 4.0) << "page " << k;
    // The block sits where the screen has it, in its colour.
    const int cx = (looks[k].left + 1500) * pages[k].width() / 10000, cy = (looks[k].top + 1250) * pages[k].height() / 10000;
    const QColor c = pages[k].pixelColor(cx, cy);
    EXPECT_NEAR(c.red(), red_of(looks[k].colour), 12) << k;
    EXPECT_NEAR(c.green(), green_of(looks[k].colour), 12) << k;
    EXPECT_NEAR(c.blue(), blue_of(looks[k].colour), 12) << k;
    pages[k].save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/presentation_pdf_page_" + std::to_string(k) + ".png"));
  }
  // A cancelled or impossible document leaves nothing behind.
  EXPECT_FALSE(generate_pdf_presentation(d, (dir_ / "no" / "x.pdf").string(), false, 1.4));
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(Presentations, ReportPagesKeepTheMainViewAndPrintAsOnScreen) {
  TPallax_designer d;
  make_page(d, looks[0], "Report page");
  d.views->grid_row = 1;
  EXPECT_EQ(d.the_report->element_count(), 0);
  ASSERT_TRUE(d.add_page_to_report());
  ASSERT_TRUE(d.add_page_to_report());
  ASSERT_TRUE(d.add_page_to_report());
  ASSERT_EQ(d.the_report->element_count(), 3);
  EXPECT_EQ(d.the_report->element(0)->name, "1");
  EXPECT_EQ(d.the_report->element(2)->name, "3");

  // The metafile of the main view plays back as the page itself.
  metafile_view* picture = d.the_report->page_element(0);
  picture->keep_aspect_ratio = false;
  d.the_report->place_for_preview(0);
  ASSERT_EQ(picture->width, 10000);
  const QSize size(842, 595);
  QImage played(size, QImage::Format_RGB32);
  {
    QPainter p(&played);
    draw_report_page(*d.the_report, 0, p, size.width(), size.height());
  }
  const QImage original = render_view_image(*d.views->page(0), size);
  EXPECT_LT(mean_difference(played, original), 4.0);

  // The PDF report: its pages rasterised match the screen drawing of them.
  d.the_report->the_title.name = "Coating report";
  const std::string pdf = path("report.pdf");
  // The report window's "Generate PDF report" writes the report to the file
  // the person names in its save dialog.
  person_->queue_answer(pdf);
  {
    Tv_report_list_window w(d, false);
    QAction* generate = command_action(&w, "file.generate_pdf");
    ASSERT_NE(generate, nullptr);
    generate->trigger();
  }
  ASSERT_TRUE(fs::exists(pdf));
  fs::create_directories(dir_ / "raster");
  const auto pages = rasterise(pdf, dir_ / "raster");
  ASSERT_EQ(pages.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(pages[k].width(), 842, 1);
    QImage screen(pages[k].size(), QImage::Format_RGB32);
    {
      QPainter p(&screen);
      draw_report_page(*d.the_report, k, p, screen.width(), screen.height());
    }
    EXPECT_LT(mean_difference(pages[k], screen), 4.0) << k;
  }
  // With the title, the picture lies below it at (400, 400).
  EXPECT_EQ(picture->left, 400);
  EXPECT_EQ(picture->height, 5200);
  pages[0].save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/report_pdf_page_1.png"));
  // Without view pages there is no report.
  d.views->clear();
  EXPECT_FALSE(generate_pdf_report(d, path("none.pdf")));
  EXPECT_FALSE(fs::exists(path("none.pdf")));
}

TEST_F(Presentations, PdfDocumentsLeaveFilesBesideThemAsTheyWere) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  d.views->grid_row = 1;
  ASSERT_TRUE(d.add_page_to_report());
  // A file of the name a writer might give its partial document, and an
  // older document that is replaced whole.
  const std::vector<std::uint8_t> mine{'m', 'i', 'n', 'e'};
  for (const std::string name : {"show.pdf", "report.pdf"}) {
    ASSERT_TRUE(save_file_atomically(path(name + ".part"), mine));
    ASSERT_TRUE(save_file_atomically(path(name), mine));
  }
  std::string error;
  ASSERT_TRUE(generate_pdf_presentation(d, path("show.pdf"), false, 1.4, &error)) << error;
  ASSERT_TRUE(generate_pdf_report(d, path("report.pdf"), &error)) << error;
  for (const std::string name : {"show.pdf", "report.pdf"}) {
    EXPECT_EQ(bytes_of(path(name + ".part")), mine) << name;
    const auto pdf = bytes_of(path(name));
    ASSERT_GT(pdf.size(), 4u) << name;
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF") << name;
  }
  // No temporary file is left beside them.
  for (const auto& entry : fs::directory_iterator(dir_ / "show"))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(Presentations, StoredFormsKeepTitleAndOptionByGeneration) {
  TPallax_designer d;
  make_page(d, looks[2], "Stored");
  Tpresentation_list& p = d.presentation();
  p.add_page("a.oqd", d.current_view_metafile());
  p.the_title.name = "Title";
  p.automatic_save_option = true;
  object_stream now;
  p.store_config(now);
  object_stream old;
  {
    generation_override g(3.3f);
    p.store_config(old);
  }
  EXPECT_LT(old.size(), now.size());
  Tpresentation_list a, b;
  now.seek(0);
  {
    const float saved = file_object_version;
    file_object_version = program_object_version;
    a.load_config(now);
    file_object_version = 3.3f;
    old.seek(0);
    b.the_title.name = "kept?";
    b.load_config(old);
    file_object_version = saved;
  }
  EXPECT_EQ(a.the_title.name, "Title");
  EXPECT_TRUE(a.automatic_save_option);
  EXPECT_EQ(a.page_names(), std::vector<std::string>{"a.oqd"});
  EXPECT_EQ(a.page_element(0)->the_metafile.bytes(), p.page_element(0)->the_metafile.bytes());
  EXPECT_EQ(b.the_title.name, "");
  EXPECT_TRUE(b.automatic_save_option);
  // A damaged presentation file leaves the list as it was.
  std::ofstream(path("bad.mvq"), std::ios::binary) << "not a presentation";
  EXPECT_FALSE(p.load_presentation(path("bad.mvq"), 1));
  EXPECT_EQ(p.page_names(), std::vector<std::string>{"a.oqd"});
}

TEST_F(Presentations, ReportAndPresentationWindowsShowTheirPagesAndPreview) {
  write_show(*this, [this](const std::string& n) { return path(n); });
  TPallax_designer d;
  ASSERT_TRUE(d.load_presentation(path("show.txt"), 2));
  d.views->grid_row = 1;
  ASSERT_TRUE(d.add_page_to_report());
  d.the_presentation->switch_to_page("page_1.oqd");
  d.views->grid_row = 1;
  ASSERT_TRUE(d.add_page_to_report());
  d.the_report->the_title.name = "Coating report";
  {
    Tv_report_list_window w(d, false);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "PDF report");
    ASSERT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.grid->item(1, 0)->text(), "2");
    w.grid->setCurrentCell(1, 0);
    QApplication::processEvents();
    EXPECT_EQ(d.the_report->grid_row, 2);
    // The preview keeps height / width 0.6 in its panel; the page lies under the title.
    const QRect r = w.report_image->geometry();
    EXPECT_NEAR(static_cast<double>(r.height()) / r.width(), 0.6, 0.01);
    EXPECT_EQ(d.the_report->element(1)->left, 400);
    EXPECT_EQ(d.the_report->element(1)->width, 9200);
    const QImage preview = w.report_image->pixmap().toImage();
    int coloured = 0;
    for (int y = 0; y < preview.height(); y += 2)
      for (int x = 0; x < preview.width(); x += 2) {
        const QColor c = preview.pixelColor(x, y);
        if (c.green() > 120 && c.red() < 80) ++coloured;
      }
    EXPECT_GT(coloured, 50);  // the green block of page 1
    screenshot(&w, "engine_pdf_report_window");
  }
  {
    Tv_report_list_window w(d, true);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Presentation");
    ASSERT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(w.grid->item(2, 0)->text(), "page_2.oqd");
    // "Update" draws every page's picture from its configuration.
    EXPECT_TRUE(d.the_presentation->page_element(0)->empty);
    ASSERT_TRUE(trigger_command(&w, "file.update"));
    EXPECT_FALSE(d.the_presentation->page_element(0)->empty);
    EXPECT_EQ(d.configuration_file, path("page_2.oqd"));
    w.grid->setCurrentCell(1, 0);
    QApplication::processEvents();
    ASSERT_TRUE(trigger_command(&w, "options.automatic_save"));
    EXPECT_TRUE(d.the_presentation->automatic_save_option);
    screenshot(&w, "engine_presentation_window");
  }
}
