#include "fitting/gui/batch_report.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text_routines.h"
#include "core/workbook_service.h"
#include "fitting/batch_fit.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

struct table_page_writer {
  QPdfWriter& pdf;
  QPainter& p;
  int page_width = 0, page_height = 0, line = 0, y = 0;
  bool first = true;

  void new_page() {
    if (!first) pdf.newPage();
    first = false;
    y = line * 2;
  }
  void title(const QString& text) {
    QFont f = p.font();
    f.setBold(true);
    f.setPointSizeF(14);
    p.setFont(f);
    p.drawText(QRect(0, y, page_width, line * 2), Qt::AlignLeft | Qt::AlignVCenter, text);
    f.setBold(false);
    f.setPointSizeF(9);
    p.setFont(f);
    y += line * 3;
  }
  // One row of cells with the given column widths; the first row of a table bold.
  void row(const std::vector<QString>& cells, const std::vector<int>& widths, bool bold = false) {
    if (y + line > page_height - line) new_page();
    QFont f = p.font();
    f.setBold(bold);
    p.setFont(f);
    int x = 0;
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
      const QRect r(x, y, widths[i], line);
      p.drawRect(r);
      // A text too long for its cell is set smaller, down to 6 points, and
      // only then cut with "...".
      const int room = widths[i] - line / 2;
      QFont cell = f;
      for (qreal size = f.pointSizeF(); size > 6.0 && QFontMetrics(cell, p.device()).horizontalAdvance(cells[i]) > room;)
        cell.setPointSizeF(size -= 0.5);
      p.setFont(cell);
      p.drawText(r.adjusted(line / 5, 0, -line / 5, 0),
                 (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(cells[i], Qt::ElideRight, room));
      x += widths[i];
    }
    f.setBold(false);
    p.setFont(f);
    y += line;
  }
};

}  // namespace

bool write_batch_report_pdf(Tbatch_control& b, const std::string& file_name, std::string& why,
                            const batch_sample_picture& picture) {
  if (!b.wb) {
    why = "there is no batch workbook";
    return false;
  }
  QPdfWriter pdf(q(file_name));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(300);
  pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  pdf.setTitle(QStringLiteral("Batch fit report"));
  QPainter p;
  if (!p.begin(&pdf)) {
    why = "the file " + file_name + " cannot be written";
    return false;
  }
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(9);
  p.setFont(f);
  QPen pen(Qt::black);
  pen.setWidth(2);
  p.setPen(pen);
  table_page_writer w{pdf, p};
  w.page_width = pdf.width();
  w.page_height = pdf.height();
  w.line = p.fontMetrics().height() * 3 / 2;
  w.new_page();

  const std::string R = batch_results_sheet;
  const int last = b.last_sample_column();
  const int samples = last - 1;
  w.title(QStringLiteral("Batch fit report"));
  int best = 0, worst = 0;
  float bd = 0, wd = 0;
  b.search_extrema(best, worst, bd, wd);
  const std::vector<int> two{w.page_width / 2, w.page_width / 2};
  w.row({QStringLiteral("Samples"), QString::number(samples)}, two);
  if (best > 0) {
    w.row({QStringLiteral("Smallest fit deviation"), q(b.cell(R, 2, best) + ": " + QString::number(bd, 'g', 6).toStdString())}, two);
    w.row({QStringLiteral("Largest fit deviation"), q(b.cell(R, 2, worst) + ": " + QString::number(wd, 'g', 6).toStdString())}, two);
  }
  w.y += w.line;

  // Statistics of the parameters over the samples with a fit deviation.
  w.title(QStringLiteral("Statistics of batch fit results"));
  // The number columns take a sixth of the page each, or the width of the
  // widest header ("Standard deviation") where that is more; the parameter
  // names take the rest.
  const std::vector<QString> headers{"Parameter", "Average", "Standard deviation", "Minimum", "Maximum"};
  QFont bold = p.font();
  bold.setBold(true);
  const QFontMetrics header_metrics(bold, &pdf);
  int number_column = w.page_width / 6;
  for (std::size_t i = 1; i < headers.size(); ++i)
    number_column = std::max(number_column, header_metrics.horizontalAdvance(headers[i]) + w.line);
  const std::vector<int> five{w.page_width - 4 * number_column, number_column, number_column, number_column,
                              number_column};
  w.row(headers, five, true);
  for (int j = 1; j <= b.P(); ++j) {
    const int r = b.parameter_row(j);
    std::vector<double> v;
    for (int c = 2; c <= last; ++c)
      if (!b.cell(R, b.fit_deviation_row(), c).empty() && b.wb->cell_contains_number(R, r, c))
        v.push_back(b.wb->read_cell_number(R, r, c));
    double mean = 0, sd = 0, lo = 0, hi = 0;
    if (!v.empty()) {
      lo = hi = v[0];
      for (double x : v) {
        mean += x / static_cast<double>(v.size());
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      for (double x : v) sd += (x - mean) * (x - mean);
      sd = v.size() > 1 ? std::sqrt(sd / static_cast<double>(v.size() - 1)) : 0.0;
    }
    auto num = [](double x) { return QString::number(x, 'g', 6); };
    w.row({q(b.cell(R, r, 1)), num(mean), num(sd), num(lo), num(hi)}, five);
  }

  // The "Results" table, six samples per page.
  // The functions block and the optical functions after one empty row.
  int last_row = b.functions_row();
  while (!b.cell(R, last_row + 1, 1).empty()) ++last_row;
  if (!b.cell(R, last_row + 2, 1).empty()) {
    last_row += 2;
    while (!b.cell(R, last_row + 1, 1).empty()) ++last_row;
  }
  for (int first = 2; first <= last; first += 6) {
    w.new_page();
    w.title(QStringLiteral("Results (samples %1 to %2)").arg(first - 1).arg(std::min(last, first + 5) - 1));
    const int cols = std::min(6, last - first + 1);
    std::vector<int> widths{w.page_width * 3 / 10};
    for (int c = 0; c < cols; ++c) widths.push_back(w.page_width * 7 / 10 / 6);
    for (int r = 1; r <= last_row; ++r) {
      std::vector<QString> cells{q(b.cell(R, r, 1))};
      bool any = !cells[0].isEmpty();
      for (int c = first; c < first + cols; ++c) {
        cells.push_back(q(trim(b.cell(R, r, c))));
        any = any || !cells.back().isEmpty();
      }
      if (any) w.row(cells, widths, r == 2);
    }
  }
  // One page per sample: its name above the picture of the restored model,
  // as wide as the page.
  if (picture)
    for (int c = 2; c <= last; ++c) {
      const QImage image = picture(c);
      if (image.isNull()) continue;
      w.new_page();
      w.title(QStringLiteral("Sample %1: %2").arg(c - 1).arg(q(trim(b.cell(R, 2, c)))));
      QSize size = image.size().scaled(w.page_width, w.page_height - w.y, Qt::KeepAspectRatio);
      p.drawImage(QRect(QPoint(0, w.y), size), image);
    }
  if (!p.end()) {
    why = "the file " + file_name + " could not be completed";
    return false;
  }
  return true;
}
