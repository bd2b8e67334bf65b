#include "engine/gui/view_output.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/gui/picture_export.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/text_routines.h"
#include "engine/engine_model.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

bool encode_to_file(const QImage& image, const char* format, const std::string& file_name) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) return false;
  buffer.close();
  return save_file_atomically(file_name, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QPageLayout pdf_page_layout(QSize units) {
  const QSizeF mm(units.width() * 25.4 / pdf_resolution, units.height() * 25.4 / pdf_resolution);
  return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

bool write_pdf_document(const std::string& file_name, const std::vector<QSize>& sizes,
                        const std::function<void(std::size_t, QPainter&, int, int)>& draw, const QString& creator,
                        std::string* error) {
  if (sizes.empty()) {
    if (error) *error = "There is no page to write.";
    return false;
  }
  std::string why;
  // Qt writes the document by name: into a temporary file of the folder
  // that was checked, named through the open folder.
  const checked_writes checked("PDF document");
  const bool ok = save_file_atomically_through(
      file_name,
      [&](const std::string& temporary, std::string*) {
        QPdfWriter writer(QString::fromStdString(temporary));
        writer.setResolution(pdf_resolution);
        writer.setCreator(creator);
        writer.setPageLayout(pdf_page_layout(sizes[0]));
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
          if (i > 0) {
            writer.setPageLayout(pdf_page_layout(sizes[i]));
            writer.newPage();
          }
          draw(i, painter, painter.device()->width(), painter.device()->height());
        }
        return painter.end();
      },
      &why);
  if (!ok) {
    if (error) *error = refusal_or(why, "The PDF document " + file_name + " could not be written.");
    return false;
  }
  return true;
}

void draw_view_page(TView_list& page, QPainter& painter, int width, int height) {
  painter.fillRect(0, 0, width, height, Qt::white);
  qt_drawing_surface surface(painter);
  drawing_target_scope scope(&surface, &surface, 0, 0, width, height);
  pixel_factor_x = 0.0001f * static_cast<float>(width);
  pixel_factor_y = 0.0001f * static_cast<float>(height);
  page.compute_data_before_draw();
  page.draw(surface);
}

QImage render_view_image(TView_list& page, QSize size) {
  QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  draw_view_page(page, painter, image.width(), image.height());
  painter.end();
  return image;
}

QSize pdf_page_units(double a) {
  if (!(a > 0.0) || !std::isfinite(a)) a = 297.0 / 210.0;
  const int width = a <= 1.0 ? 20669 : 29232;
  return QSize(width, static_cast<int>(std::lround(width / a)));
}

bool output_view_to_pdf(TVEXOR_98_main& m, int page_number, const std::string& file_name, double screen_aspect) {
  if (page_number < 1 || page_number > m.views->page_count()) return false;
  TView_list* page = m.views->page(page_number - 1);
  const double a = page->scaling_mode == 1 ? page->aspect_ratio : screen_aspect;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) QThread::msleep(500);
    if (write_pdf_document(file_name, {pdf_page_units(a)},
                           [page](std::size_t, QPainter& p, int w, int h) { draw_view_page(*page, p, w, h); },
                           QStringLiteral("optics engine"), nullptr))
      return true;
  }
  return false;
}

bool output_all_views_to_pdf(TVEXOR_98_main& m, const std::string& file_name, std::string* error) {
  if (m.views->page_count() == 0) return false;
  std::vector<TView_list*> pages;
  for (int i = 0; i < m.views->page_count(); ++i) pages.push_back(m.views->page(i));
  const std::vector<QSize> sizes(pages.size(), pdf_page_units(pages.front()->aspect_ratio));
  return write_pdf_document(
      file_name, sizes, [&pages](std::size_t i, QPainter& p, int w, int h) { draw_view_page(*pages[i], p, w, h); },
      QStringLiteral("optics engine"), error);
}

bool save_view_to_picture(TVEXOR_98_main& m, const std::string& file_name, QSize size, std::string* message) {
  const std::string extension = lower_case(std::filesystem::path(file_name).extension().string());
  const char* format = extension == ".jpg" ? "JPEG" : extension == ".png" ? "PNG" : nullptr;
  if (!format) {
    if (message) *message = "No file generated - please select jpg or png file format!";
    return false;
  }
  TView_list* page = m.views->current_page();
  if (!page) {
    if (message) *message = "No view defined yet - nothing to save!";
    return false;
  }
  m.update_plot();
  if (!encode_to_file(render_view_image(*page, size), format, file_name)) {
    if (message) *message = "The picture " + file_name + " could not be written.";
    return false;
  }
  return true;
}

QByteArray view_svg(TVEXOR_98_main& m, QSize screen_size) {
  TView_list* page = m.views->current_page();
  if (!page) return {};
  QSize size(10 * std::max(1, screen_size.width()), 10 * std::max(1, screen_size.height()));
  if (m.views->scaling_mode() > 0 && m.views->aspect_ratio() > 0.0f)
    size = QSize(20000, static_cast<int>(std::lround(20000.0 / m.views->aspect_ratio())));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(QString::fromStdString(page->object_name));
  QPainter painter;
  if (!painter.begin(&svg)) return {};
  draw_view_page(*page, painter, size.width(), size.height());
  painter.end();
  return bytes;
}

bool print_view(TVEXOR_98_main& m, QPrinter& printer, std::string* message) {
  TView_list* page = m.views->current_page();
  if (!page) {
    if (message) *message = "No view defined yet - nothing to print!";
    return false;
  }
  if (!printer_paper_is_program_paper(printer)) {
    if (message) *message = "Printer paper dimensions different from program paper dimensions! Do printer setup!";
    return false;
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (message) *message = "The printer could not be started.";
    return false;
  }
  const QRect r = painter.viewport();
  draw_view_page(*page, painter, r.width(), r.height());
  painter.end();
  return true;
}
