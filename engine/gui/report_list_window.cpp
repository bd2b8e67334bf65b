/*
 * Shows the pages of a report or a presentation as a list with a preview beside it. One class
 * serves both, and presentation_ chooses the list, the titles and the menu. The selected page is
 * kept in the list's own grid_row, counted from 1, which the grid writes and the preview and the
 * delete command read. Commands that change the pages end in update_grid, which refills the grid
 * and then draws the preview through showobject.
 */
#include "engine/gui/report_list_window.h"

#include <QAction>
#include <QEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>

#include "core/drawing_surface.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/message_board.h"
#include "core/user_interaction.h"
#include "engine/gui/presentation_output.h"
#include "engine/designer_model.h"
#include "views/picture_views.h"
#include "views/report_and_presentation.h"
#include "views/view_element.h"
#include "core/gui/qt_strings.h"

Tv_report_list_window::Tv_report_list_window(TPallax_designer& designer, bool presentation, QWidget* parent)
    : QMainWindow(parent), d_(designer), presentation_(presentation) {
  // Called before the menus are built, as their commands use d_.the_presentation directly.
  if (presentation_) d_.presentation();
  setWindowTitle(presentation_ ? QStringLiteral("Presentation") : QStringLiteral("PDF report"));
  setObjectName(presentation_ ? QStringLiteral("presentation_window") : QStringLiteral("report_window"));
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  grid = new QTableWidget(splitter);
  grid->setColumnCount(1);
  grid->setHorizontalHeaderLabels({QStringLiteral("Page")});
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  image_panel = new QWidget(splitter);
  image_panel->setMinimumSize(200, 120);
  report_image = new QLabel(image_panel);
  report_image->setFrameShape(QFrame::Box);
  // The panel also changes its size when the splitter is moved, which sends no resize event to
  // this window.
  image_panel->installEventFilter(this);
  splitter->addWidget(grid);
  splitter->addWidget(image_panel);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 4);
  setCentralWidget(splitter);
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // Row 0 of the grid is page 1 of the list. The row is -1 when no cell is current; grid_row
    // then stays as it was and only the preview is drawn.
    if (row >= 0) list().grid_row = row + 1;
    showobject();
  });
  build_menus();
  update_grid();
  resize(900, 480);
}

// Fetched anew on each call instead of being stored, so the window follows the list that the
// designer currently holds.
Treport_list& Tv_report_list_window::list() const {
  if (presentation_) return d_.presentation();
  return *d_.the_report;
}

void Tv_report_list_window::build_menus() {
  auto& ui = user_interaction_service();
  const QString file = QStringLiteral("File");
  command_table& t = commands_;
  if (!presentation_) {
    t.push_back({"file.new", QStringLiteral("New"), file, [this] {
                   d_.the_report->new_report();
                   update_grid();
                 }});
    t.push_back({"file.report_title", QStringLiteral("Report title"), file, [this] {
                   d_.the_report->edit_title();
                   showobject();
                 }});
    t.push_back({"file.generate_pdf", QStringLiteral("Generate PDF report"), file, [this, &ui] {
                   // A cancelled dialog gives no file name and the command ends without a message.
                   if (auto f = ui.save_file("PDF report", "PDF document (*.pdf)", "")) {
                     std::string error;
                     if (!generate_pdf_report(d_, *f, &error)) show_error_message(error);
                   }
                 }});
  } else {
    const char* filter = "QUOR project (*.mvq);;Text file (*.txt);;All files (*)";
    t.push_back({"file.open", QStringLiteral("Open"), file, [this, &ui, filter] {
                   if (auto f = ui.open_file_of_type("Open presentation", filter, "", 1)) {
                     // The path chosen here is a plain file, so both marks for other origins are
                     // cleared before the presentation is loaded.
                     d_.presentation_path_refers_to_database = d_.presentation_path_refers_to_website = false;
                     d_.the_presentation->load_presentation(f->path, f->filter_index);
                   }
                   update_grid();
                 }});
    t.push_back({"file.update", QStringLiteral("Update"), file, [this] {
                   // Every page's picture again from its configuration.
                   Tpresentation_list& p = *d_.the_presentation;
                   for (int i = 0; i < static_cast<int>(d_.presentation_page_names.size()); ++i) {
                     // Each page is selected and its configuration loaded before the picture is
                     // taken, since current_view_metafile() shows the configuration loaded at that
                     // moment.
                     d_.presentation_page_selected = i;
                     d_.update_presentation();
                     if (metafile_view* page = p.page_element(i)) {
                       // The ratio, the source and the empty mark change only when the new picture
                       // was accepted; otherwise the page keeps its previous entries.
                       if (page->the_metafile.assign(d_.current_view_metafile())) {
                         page->image_ratio = page->the_metafile.aspect_ratio();
                         page->source_file = "Memory stream";
                         page->empty = false;
                       }
                     }
                   }
                   update_grid();
                 }});
    t.push_back({"file.save_as", QStringLiteral("Save as ..."), file, [this, &ui, filter] {
                   if (auto f = ui.save_file("Save presentation", filter, ""))
                     if (!d_.the_presentation->save_presentation(*f))
                       show_error_message("Error: " + *f + " could not be written.");
                 }});
    t.push_back({"file.report", QStringLiteral("Report"), file, [this, &ui] {
                   if (auto f = ui.save_file("PDF document", "PDF document (*.pdf)", "")) {
                     std::string error;
                     // Only the first view page of each configuration is written. 297 / 210, about
                     // 1.414, is the ratio of an A4 sheet in landscape and applies to pages that
                     // are not in scaling mode 1.
                     if (!generate_pdf_presentation(d_, *f, false, 297.0 / 210.0, &error)) show_error_message(error);
                   }
                 }});
    t.push_back({"options.automatic_save", QStringLiteral("Automatically save configuration when presentation page changes"),
                 QStringLiteral("Options"),
                 [this] { d_.the_presentation->automatic_save_option = !d_.the_presentation->automatic_save_option; },
                 {}, {}, [this] { return d_.the_presentation->automatic_save_option; }});
  }
  t.push_back({"pages.delete", QStringLiteral("Delete page"), QStringLiteral("Pages"), [this] {
                 Treport_list& l = list();
                 // Pages count from 1, so an empty list fails the test for every value of grid_row
                 // and nothing is deleted.
                 if (l.grid_row >= 1 && l.grid_row <= l.element_count()) {
                   l.delete_item_no_question();
                   if (presentation_) d_.the_presentation->update_control_from_list();
                 }
                 update_grid();
               }});
  add_menu_commands(this, menuBar(), commands_);
}

void Tv_report_list_window::update_grid() {
  Treport_list& l = list();
  // Filling the grid would otherwise call the currentCellChanged handler, which writes grid_row
  // and redraws the preview. The preview is drawn once at the end instead.
  grid->blockSignals(true);
  grid->setRowCount(l.element_count());
  for (int i = 0; i < l.element_count(); ++i) grid->setItem(i, 0, new QTableWidgetItem(qs(l.element(i)->name)));
  // Brings the row into the list and then down to a count from 0: a grid_row of 5 with four pages
  // gives row 3. For an empty list the upper limit is 1, which keeps the clamp valid, and no cell
  // is selected.
  const int row = std::clamp(l.grid_row, 1, std::max(1, l.element_count())) - 1;
  if (l.element_count() > 0) grid->setCurrentCell(row, 0);
  grid->blockSignals(false);
  showobject();
}

void Tv_report_list_window::showobject() {
  // The preview keeps height / width = 0.6 inside its panel.
  const preview_rect r = report_preview_rect(image_panel->width(), image_panel->height());
  // A very small panel could give a size of 0, and an image of that size cannot be painted on, so
  // both sides are at least 1 pixel.
  report_image->setGeometry(r.left, r.top, std::max(1, r.width), std::max(1, r.height));
  QImage image(std::max(1, r.width), std::max(1, r.height), QImage::Format_RGB32);
  image.fill(Qt::white);
  Treport_list& l = list();
  const int index = l.grid_row - 1;
  // Without a selected page or without a picture the image stays white.
  if (index >= 0 && index < l.element_count() && l.page_element(index)) {
    QPainter painter(&image);
    qt_drawing_surface surface(painter);
    drawing_target_scope scope(&surface, &surface, 0, 0, image.width(), image.height());
    // The same scale of 10000 units as on paper: a preview 600 pixels wide has the factor 0.06.
    pixel_factor_x = 0.0001f * static_cast<float>(image.width());
    pixel_factor_y = 0.0001f * static_cast<float>(image.height());
    l.draw_preview(index, surface);
  }
  // The painter went out of scope with the block above, so the image is finished before it is
  // copied into the pixmap.
  report_image->setPixmap(QPixmap::fromImage(image));
}

void Tv_report_list_window::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  showobject();
}

bool Tv_report_list_window::eventFilter(QObject* watched, QEvent* event) {
  // The preview follows the size of its panel.
  if (watched == image_panel && event->type() == QEvent::Resize) showobject();
  // The resize event is only observed and passed on, so the panel still handles it itself.
  return QMainWindow::eventFilter(watched, event);
}
