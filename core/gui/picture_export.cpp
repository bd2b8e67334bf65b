#include "core/gui/picture_export.h"

#include <QBuffer>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/gui/qt_drawing_surface.h"

namespace {

// Draws on an active painter over an area of width x height pixels.
void draw_on(QPainter& painter, const plot_drawing& draw, int width, int height, bool fit_to_page) {
  qt_drawing_surface surface(painter);
  drawing_target_scope scope(&surface, &surface, 0, 0, width, height);
  drawing_state& d = drawing();
  if (fit_to_page) {
    painter.fillRect(0, 0, width, height, Qt::white);
    fit_area_to_page(5);
  }
  d.paint_mode = 1;
  select_pen(1);
  if (draw) draw();
}

bool save_buffer(const std::string& file_name, const QByteArray& bytes, std::string* error) {
  if (bytes.isEmpty()) {
    if (error) *error = "Nothing was drawn for " + file_name;
    return false;
  }
  return save_file_atomically(file_name, bytes.constData(), static_cast<std::size_t>(bytes.size()), error);
}

}  // namespace

QImage render_plot_image(const plot_drawing& draw, int width, int height) {
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  draw_on(painter, draw, image.width(), image.height(), true);
  painter.end();
  return image;
}

bool export_png_to_file(const std::string& file_name, const plot_drawing& draw, int width, int height,
                        std::string* error) {
  const QImage image = render_plot_image(draw, width, height);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    if (error) *error = "The PNG picture could not be encoded";
    return false;
  }
  buffer.close();
  return save_buffer(file_name, bytes, error);
}

QByteArray render_plot_svg(const plot_drawing& draw, int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setTitle(QString::fromUtf8("Graph"));
  QPainter painter;
  if (!painter.begin(&svg)) return {};
  painter.fillRect(0, 0, width, height, Qt::white);
  draw_on(painter, draw, width, height, false);
  painter.end();
  buffer.close();
  return bytes;
}

bool export_svg_to_file(const std::string& file_name, const plot_drawing& draw, int width, int height,
                        std::string* error) {
  const QByteArray bytes = render_plot_svg(draw, width, height);
  if (bytes.isEmpty()) {
    if (error) *error = "The SVG picture could not be made";
    return false;
  }
  return save_buffer(file_name, bytes, error);
}

bool export_pdf_to_file(const std::string& file_name, const plot_drawing& draw, std::string* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    const drawing_state& d = drawing();
    pdf.setResolution(pdf_export_dpi);
    const bool landscape = d.pagewidth > d.pageheight;
    const QSizeF portrait_size(std::min(d.pagewidth, d.pageheight), std::max(d.pagewidth, d.pageheight));
    pdf.setPageLayout(QPageLayout(QPageSize(portrait_size, QPageSize::Millimeter),
                                  landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    pdf.setCreator(QString::fromUtf8("Graph export"));
    QPainter painter;
    if (!painter.begin(&pdf)) {
      if (error) *error = "The PDF page could not be started";
      return false;
    }
    const int w = pdf.width(), h = pdf.height();
    draw_on(painter, draw, w, h, false);
    painter.end();
  }
  buffer.close();
  return save_buffer(file_name, bytes, error);
}

bool printer_paper_is_program_paper(const QPrinter& printer) {
  const QSizeF mm = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
  return std::lround(mm.width()) == std::lround(drawing().pagewidth) &&
         std::lround(mm.height()) == std::lround(drawing().pageheight);
}

bool print_plot(QPrinter& printer, const plot_drawing& draw, std::string* error) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error) *error = "The printer could not be started";
    return false;
  }
  const QRect page = painter.viewport();
  draw_on(painter, draw, page.width(), page.height(), true);
  painter.end();
  return true;
}

bool print_plot_to_pdf_file(const std::string& file_name, const plot_drawing& draw, std::string* error) {
  // The printer writes into a temporary file beside the target, which then
  // replaces it, so that a failed print leaves an older file as it was.
  return save_file_atomically_through(
      file_name,
      [&](const std::string& temporary, std::string* why) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(temporary));
        const drawing_state& d = drawing();
        const bool landscape = d.pagewidth > d.pageheight;
        const QSizeF portrait_size(std::min(d.pagewidth, d.pageheight), std::max(d.pagewidth, d.pageheight));
        printer.setPageLayout(QPageLayout(QPageSize(portrait_size, QPageSize::Millimeter),
                                          landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0)));
        return print_plot(printer, draw, why);
      },
      error);
}
