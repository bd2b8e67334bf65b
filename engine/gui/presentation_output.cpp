/*
 * Draws report pages and view pages through a QPainter and writes them to PDF documents. The
 * report is drawn page by page from pictures already held in its list, all on sheets of one
 * format. The presentation has to load each configuration before its view pages can be drawn, so
 * loading and writing run in one loop with a single painter. Both functions return false with a
 * message when there is nothing to write or writing fails.
 */
#include "engine/gui/presentation_output.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/gui/qt_drawing_surface.h"
#include "engine/gui/view_output.h"
#include "engine/designer_model.h"
#include "views/picture_views.h"
#include "views/report_and_presentation.h"
#include "views/view_element.h"
#include "views/view_pages.h"

void draw_report_page(Treport_list& report, int index, QPainter& painter, int width, int height) {
  // Filled before the page is looked up, so an index without a picture gives a white page.
  painter.fillRect(0, 0, width, height, Qt::white);
  metafile_view* page = report.page_element(index);
  if (!page) return;
  qt_drawing_surface surface(painter);
  drawing_target_scope scope(&surface, &surface, 0, 0, width, height);
  // Positions are in ten-thousandths of the page. At a width of 2000 pixels the factor is 0.2, so
  // the picture's 9200 units take 1840 pixels and start at pixel 80.
  pixel_factor_x = 0.0001f * static_cast<float>(width);
  pixel_factor_y = 0.0001f * static_cast<float>(height);
  if (!report.the_title.name.empty()) {
    report.the_title.top = 0;
    report.the_title.height = 300;
    page->left = 400;
    page->top = 400;
    page->width = 9200;
    page->height = 5200;
    report.the_title.draw(surface);
  } else {
    page->left = 0;
    page->top = 0;
  }
  if (report.draw_with_comments)
    page->draw_with_comment(surface);
  else
    page->draw(surface);
}

bool generate_pdf_report(TPallax_designer& d, const std::string& file_name, std::string* error) {
  // Also makes page(0) below valid, whose aspect ratio sets the sheet for every report page.
  if (d.views->page_count() == 0 || d.the_report->element_count() == 0) {
    if (error) *error = "There is no page to write.";
    return false;
  }
  const QSize units = pdf_page_units(d.views->page(0)->aspect_ratio);
  Treport_list& report = *d.the_report;
  std::vector<QSize> sizes(static_cast<std::size_t>(report.element_count()), units);
  return write_pdf_document(
      file_name, sizes,
      [&](std::size_t i, QPainter& p, int w, int h) { draw_report_page(report, static_cast<int>(i), p, w, h); },
      QStringLiteral("optics designer"), error);
}

bool generate_pdf_presentation(TPallax_designer& d, const std::string& file_name, bool all_view_pages,
                               double screen_aspect, std::string* error) {
  if (!d.the_presentation) {
    if (error) *error = "There is no presentation.";
    return false;
  }
  // One pass: each configuration is loaded once (so automatic saving
  // saves each page once) and its pages are drawn while it is loaded.
  int written = 0;
  std::string why;
  // The pages go to a temporary name handed in by the helper; the result of the lambda decides
  // whether the document is complete.
  const bool ok = save_file_atomically_through(
      file_name,
      [&](const std::string& temporary, std::string*) {
        bool fine = true;
        QPdfWriter writer(QString::fromStdString(temporary));
        writer.setResolution(pdf_resolution);
        writer.setCreator(QStringLiteral("optics designer"));
        QPainter painter;
        const int pages = static_cast<int>(d.presentation_page_names.size());
        for (int i = 0; i < pages && fine; ++i) {
          d.presentation_page_selected = i;
          d.update_presentation();
          // A configuration without view pages gives 0 in both cases, and the loop moves on to the
          // next one.
          const int n = all_view_pages ? d.views->page_count() : std::min(1, d.views->page_count());
          for (int v = 0; v < n && fine; ++v) {
            TView_list* page = d.views->page(v);
            const double a = all_view_pages || page->scaling_mode == 1 ? page->aspect_ratio : screen_aspect;
            // The layout is set before begin() or newPage(), because it applies to the page that
            // is started next. This lets sheets of different orientation follow each other.
            writer.setPageLayout(pdf_page_layout(pdf_page_units(a)));
            if (written == 0)
              fine = painter.begin(&writer);
            else
              fine = writer.newPage();
            if (!fine) break;
            d.update_plot();
            draw_view_page(*page, painter, painter.device()->width(), painter.device()->height());
            ++written;
          }
        }
        // Ending the painter completes the PDF, so it must happen before the helper takes over the
        // file. written above 0 means that the painter was started.
        if (written > 0 && !painter.end()) fine = false;
        return fine && written > 0;
      },
      &why);
  if (!ok) {
    if (error) *error = written == 0 ? "There is no page to write." : "The PDF document " + file_name + " could not be written.";
    return false;
  }
  return true;
}
