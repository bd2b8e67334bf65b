/*
 * Keeps the cells of a worksheet in one sorted map and turns them into text, either as the plain
 * value or through a number format. Lookups never create a cell, while cell_for_writing does. The
 * text methods recompute a formula on every call and store nothing, so they see the present cells.
 * The free functions below do the number work: one writes, one parses, and apply_number_format
 * goes back to the plain number text for a format it does not handle.
 */
#include "views/workbook_model.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "views/workbook_formulas.h"

const workbook_cell* worksheet::cell(int row, int col) const {
  if (row < 0 || col < 0) return nullptr;
  auto it = cells_.find(make_key(row, col));
  return it == cells_.end() ? nullptr : &it->second;
}

// Looking up a missing key inserts an empty cell, which then counts for last_used_row and
// last_used_col even if nothing is written to it. The pointer stays valid while other cells are
// added or erased.
workbook_cell* worksheet::cell_for_writing(int row, int col) {
  if (row < 0 || col < 0 || row >= max_sheet_rows || col >= max_sheet_cols) return nullptr;
  return &cells_[make_key(row, col)];
}

void worksheet::erase(int row, int col) {
  if (row < 0 || col < 0) return;
  cells_.erase(make_key(row, col));
}

// The name stays. The selection goes back to one area at the first cell rather than to no area,
// because its first entry is the cell cursor.
void worksheet::clear() {
  cells_.clear();
  widths_.clear();
  selection_.assign(1, cell_area{});
}

std::string worksheet::value_text(int row, int col) const {
  const workbook_cell* c = cell(row, col);
  if (!c) return {};
  switch (c->kind) {
    case cell_kind::empty: return {};
    case cell_kind::text: return c->text;
    case cell_kind::number: return workbook_number_text(c->number);
    case cell_kind::formula:
      // The value the formula has now; a formula this program cannot
      // compute keeps the result it was read with.
      if (const auto v = evaluate_cell_formula(*this, c->formula)) return workbook_number_text(*v);
      return c->result_is_number ? workbook_number_text(c->number) : c->text;
  }
  return {};
}

std::string worksheet::formatted_text(int row, int col) const {
  const workbook_cell* c = cell(row, col);
  if (!c) return {};
  if (c->kind == cell_kind::formula) {
    std::optional<double> v = evaluate_cell_formula(*this, c->formula);
    // A numeric result read with the formula goes through the number format just as a computed one
    // does; a text result is returned further down.
    if (!v && c->result_is_number) v = c->number;
    if (v) return c->number_format.empty() ? workbook_number_text(*v) : apply_number_format(*v, c->number_format);
    // Never blank: a formula without a value shows itself.
    return c->text.empty() ? "=" + c->formula : c->text;
  }
  if (c->kind == cell_kind::number && !c->number_format.empty()) return apply_number_format(c->number, c->number_format);
  return value_text(row, col);
}

int worksheet::last_used_row() const {
  if (cells_.empty()) return 0;
  // The row fills the upper 32 bits of the key, so the greatest key lies in the last row. Columns
  // have no such order, so last_used_col has to scan every cell.
  return key_row(cells_.rbegin()->first);
}

int worksheet::last_used_col() const {
  int last = 0;
  for (const auto& [k, c] : cells_) last = std::max(last, key_col(k));
  return last;
}

std::string workbook_number_text(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back exactly, at most 24
  // characters for a double, so buf cannot run out.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool workbook_parse_number(const std::string& text, double& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e) return false;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  // from_chars accepts no leading plus sign, so it is skipped here.
  if (*first == '+') ++first;
  if (first == last) return false;
  // Words such as "inf" and "nan" are texts here; INF is how an infinite
  // number is written, so it reads back.
  std::string_view rest(first, static_cast<std::size_t>(last - first));
  if (rest == "INF" || rest == "-INF") {
    value = rest[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  // Checked first because from_chars would take "inf" and "nan" as numbers.
  for (char ch : rest)
    if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == 'e' || ch == 'E' || ch == '+')) return false;
  double v = 0;
  auto r = std::from_chars(first, last, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as 0, overflow as infinity, as the platform's reader does.
    v = std::strtod(std::string(first, last).c_str(), nullptr);
  } else if (r.ec != std::errc() || r.ptr != last) {
    return false;
  }
  // Reached on success alone; after a refusal the caller's value is unchanged.
  value = v;
  return true;
}

std::string decimals_format(int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  return "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

// Works through the format from its end: percent sign, exponent, then the decimals of the
// mantissa. For example 0.256 with "0.0%" becomes 25.6 with one decimal and gives "25.6%".
std::string apply_number_format(double v, const std::string& format) {
  if (format.empty() || format == "General" || format == "general") return workbook_number_text(v);
  if (std::isnan(v) || std::isinf(v)) return workbook_number_text(v);
  std::string f = format;
  bool percent = !f.empty() && f.back() == '%';
  if (percent) {
    f.pop_back();
    v *= 100.0;
  }
  std::size_t e = f.find_first_of("eE");
  std::string mantissa = e == std::string::npos ? f : f.substr(0, e);
  // Commas and # are accepted but add no grouping: 1234.5 with "#,##0.00" gives "1234.50". For
  // other characters the factor 100 is taken back before the plain text is written.
  for (char ch : mantissa)
    if (ch != '0' && ch != '#' && ch != '.' && ch != ',') return workbook_number_text(percent ? v / 100.0 : v);
  std::size_t point = mantissa.find('.');
  int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  char buf[400];
  if (e != std::string::npos) {
    std::snprintf(buf, sizeof buf, "%.*E", decimals, v);
    std::string s = buf;
    // C writes at least two exponent digits, as the format "E+00" asks.
    if (point != std::string::npos && decimals == 0) {
      std::size_t ep = s.find('E');
      s.insert(ep, ".");
    }
    return s;
  }
  // Fixed notation writes every digit before the point, so huge values use the shortest form
  // instead.
  if (std::fabs(v) >= 1e300) return workbook_number_text(v);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // snprintf uses the C locale's point: the program never changes LC_NUMERIC,
  // but guard against a comma all the same.
  for (char& ch : s)
    if (ch == ',') ch = '.';
  // A small negative value can round to zero: -0.001 with "0.00" prints as "-0.00" and loses its
  // sign here.
  if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("0.", 1) == std::string::npos)) s.erase(0, 1);
  if (point != std::string::npos && decimals == 0) s += ".";
  if (percent) s += "%";
  return s;
}
