/*
 * Turns measured x-y text into spectra on an equidistant grid. Line readers extract one pair from
 * a line, the importers for whole texts collect the pairs that could be read, and the resampling
 * step orders them, chooses a point count and interpolates linearly. Failures come back as an
 * empty optional or false, while their texts gather in an import_messages object that reaches the
 * user only through show(). Independently of this path, a token reader walks through a text number
 * by number and refuses further numbers after its first failure.
 */
#include "spectra/column_text_import.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/text_routines.h"

namespace {

constexpr char nbsp = '\xA0';  // no-break space of the 8-bit character set

// A no-break space typed in UTF-8 (C2 A0) counts as the 8-bit one.
std::string normalise_nbsp(std::string_view line) {
  std::string s;
  s.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The bounds test comes before the look at the next byte. A C2 at the very end, such as one
    // left by cutting a line at 255 bytes, is copied unchanged.
    if (line[i] == '\xC2' && i + 1 < line.size() && line[i + 1] == nbsp) {
      s.push_back(nbsp);
      ++i;
    } else {
      s.push_back(line[i]);
    }
  }
  return s;
}

std::string trim_blanks(std::string_view s) { return trim(s); }

std::string strip_leading(std::string_view s, char c) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == c) ++i;
  return std::string(s.substr(i));
}

std::string strip_trailing(std::string_view s, char c) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == c) --n;
  return std::string(s.substr(0, n));
}

// Position of the first separator, searched by character in the given order
// (the first character found at all wins, not the leftmost).
std::size_t find_separator(std::string_view s, std::string_view order) {
  // With the order comma, tab, blank, the text "1 2,3" is split at the comma at index 3, although
  // the blank at index 1 comes earlier.
  for (char c : order) {
    std::size_t p = s.find(c);
    if (p != std::string_view::npos) return p;
  }
  return std::string_view::npos;
}

bool parse_single(std::string_view text, float& value) { return number_from_string(text, value); }

// The y text of a line whose x already reads as xv: with cut, only what
// stands before a further separator. x and y change only when y reads too.
bool finish_xy_pair(std::string rest, std::string_view order, bool cut, float xv, float& x, float& y) {
  // With cut, "5;7" is reduced to "5" before it is parsed; without it the whole rest goes to the
  // number parser.
  if (cut) {
    std::size_t p = find_separator(rest, order);
    if (p != std::string::npos) rest.resize(p);
  }
  float yv = 0;
  if (!parse_single(rest, yv)) return false;
  x = xv;
  y = yv;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

void import_messages::append(const import_messages& other) {
  boxes.insert(boxes.end(), other.boxes.begin(), other.boxes.end());
  board_lines.insert(board_lines.end(), other.board_lines.begin(), other.board_lines.end());
}

std::string skipped_data_lines::first_message() const {
  if (count_ == 0) return {};
  return "Line " + std::to_string(first_) + " holds no x-y pair (" + expected_ + " expected).";
}

// Counts the lines after the first one: count_ 2 gives "1 further line holds", count_ 3 gives "2
// further lines hold".
std::string skipped_data_lines::further_message() const {
  if (count_ < 2) return {};
  return std::to_string(count_ - 1) + (count_ == 2 ? " further line holds" : " further lines hold") + " no x-y pair.";
}

void skipped_data_lines::report_on_board(import_messages& m) const {
  if (count_ == 0) return;
  m.board(first_message());
  if (count_ > 1) m.board(further_message());
}

// All board lines go out before the first box.
void import_messages::show() const {
  for (const auto& line : board_lines) message_board_message(line);
  for (const auto& text : boxes) show_error_message(text);
}

// On failure the result is empty and the reason is on the board. *retry is written only then,
// false for a file over the size limit and true otherwise, so the caller has to initialise it.
std::optional<std::vector<std::uint8_t>> read_measurement_bytes(const std::string& path, import_messages& m,
                                                                bool* retry) {
  std::string error;
  bool too_large = false;
  auto bytes = read_file_bytes(path, measurement_file_limit, &error, &too_large);
  if (!bytes) {
    m.board(too_large ? error : "Cannot read " + path + (error.empty() ? std::string() : ": " + error));
    if (retry) *retry = !too_large;
  }
  return bytes;
}

std::optional<std::string> read_measurement_text(const std::string& path, import_messages& m, bool* retry) {
  auto bytes = read_measurement_bytes(path, m, retry);
  if (!bytes) return std::nullopt;
  // The bytes are taken over one by one without any conversion of the character set.
  return std::string(bytes->begin(), bytes->end());
}

// Works in double and rounds once at the end. The caller must rule out xl == xr, which would
// divide by zero. Example: xl 2, xr 4, x 2.5, yl 20, yr 40 gives 25.
float interpolate(float xl, float xr, float x, float yl, float yr) {
  return static_cast<float>(static_cast<double>(yl) + (static_cast<double>(x) - xl) *
                                                          (static_cast<double>(yr) - yl) /
                                                          (static_cast<double>(xr) - xl));
}

namespace {

// Has to hold before sorting, because a NaN breaks the ordering that std::stable_sort relies on,
// and an infinite end would spoil the range. The y values are not tested.
bool positions_finite(const xy_pair_list& p) {
  return std::all_of(p.x.begin(), p.x.end(), [](float v) { return std::isfinite(v); });
}

void reverse_if_descending(xy_pair_list& p) {
  // Only the two ends are compared, so the list must not be empty, and a list that merely wavers
  // in between is left to the sort.
  if (p.x.front() > p.x.back()) {
    std::reverse(p.x.begin(), p.x.end());
    std::reverse(p.y.begin(), p.y.end());
  }
}

// Ascending by x; pairs with equal x keep their order.
void sort_pairs(xy_pair_list& p) {
  if (std::is_sorted(p.x.begin(), p.x.end())) return;
  // x and y lie in separate vectors, so an index list is sorted and both are rebuilt from it;
  // sorting x alone would tear the pairs apart.
  std::vector<std::size_t> order(p.x.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p.x[a] < p.x[b]; });
  xy_pair_list s;
  s.x.reserve(order.size());
  s.y.reserve(order.size());
  for (std::size_t i : order) s.add(p.x[i], p.y[i]);
  p = std::move(s);
}

// Step 6 onto n grid points from p.x.front() to p.x.back().
spectrum_grid fill_grid(const xy_pair_list& p, std::int32_t n) {
  // Needs ascending x, at least two pairs and n of at least 2, which both callers ensure. With x
  // 0, 1, 3, y 5, 7, 11 and n 4, the grid point 2 lies between the last two pairs and gets 9.
  spectrum_grid g;
  g.min = p.x.front();
  g.max = p.x.back();
  g.values.assign(static_cast<std::size_t>(n), 0.0f);
  g.values[0] = p.y[0];
  const std::size_t last = p.x.size() - 1;
  std::size_t j = 1;
  for (std::int32_t i = 1; i < n; ++i) {
    // Derived from i anew each time instead of adding a step, so errors do not accumulate.
    const float xv = static_cast<float>((static_cast<double>(g.max) - g.min) * i / (n - 1) + g.min);
    while (j < last && p.x[j] < xv) ++j;
    // Guards interpolate against a zero interval; resample_pairs_same_count lets repeated x
    // through to here.
    if (p.x[j] == p.x[j - 1])
      g.values[static_cast<std::size_t>(i)] = p.y[j];
    else
      g.values[static_cast<std::size_t>(i)] = interpolate(p.x[j - 1], p.x[j], xv, p.y[j - 1], p.y[j]);
  }
  return g;
}

// At least two pairs, all at finite positions; else the message box says
// which is missing.
// Why a list of at least two pairs has no positive step: no x range (all
// x equal), or (unsorted lists) the first fall, or an x given twice.
std::string step_problem_message(const xy_pair_list& p) {
  // The whole list is searched for a fall before repeated positions are looked at, so x values 1,
  // 3, 3, 2 report the fall from 3 to 2 and not the double 3.
  const auto number = [](float v) { return general_number_text(v, 7); };
  if (std::all_of(p.x.begin(), p.x.end(), [&](float x) { return x == p.x.front(); })) return zero_interval_message;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (p.x[i] < p.x[i - 1])
      return "Problem with xy-import: x falls from " + number(p.x[i - 1]) + " to " + number(p.x[i]) + "!";
  }
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (p.x[i] != p.x[i - 1]) continue;
    std::string text = "Problem with xy-import: " + position_given_twice_text(p.x[i]);
    // NaN differs from itself, so two NaN values need the extra test to count as equal; the y
    // values are quoted only when they differ.
    if (p.y[i] != p.y[i - 1] && !(std::isnan(p.y[i]) && std::isnan(p.y[i - 1])))
      text += ", with y = " + number(p.y[i - 1]) + " and y = " + number(p.y[i]);
    return text + "!";
  }
  return zero_interval_message;
}

bool pairs_usable(const xy_pair_list& pairs, import_messages& messages) {
  // Lists of unequal length get the same message as short ones; later steps index both with one
  // counter.
  if (pairs.size() < 2 || pairs.x.size() != pairs.y.size()) {
    messages.box(not_enough_points_message);
    return false;
  }
  if (!positions_finite(pairs)) {
    messages.box(invalid_position_message);
    return false;
  }
  return true;
}

}  // namespace

std::string position_given_twice_text(float x) { return "x = " + general_number_text(x, 7) + " is given twice"; }

std::optional<spectrum_grid> resample_pairs(xy_pair_list pairs, const resampling_options& options,
                                            import_messages& messages) {
  if (!pairs_usable(pairs, messages)) return std::nullopt;
  // Reversal comes before the sort, which keeps equal x in the order it finds them.
  if (options.reverse_descending) reverse_if_descending(pairs);
  if (options.sort) sort_pairs(pairs);
  const std::size_t n = pairs.size();
  // d becomes the smallest step between neighbours, starting from the full range. A repeated x
  // makes it 0, and a fall in an unsorted list makes it negative; both are refused below.
  double d = static_cast<double>(pairs.x[n - 1]) - pairs.x[0];
  for (std::size_t i = 1; i < n; ++i) d = std::min(d, static_cast<double>(pairs.x[i]) - pairs.x[i - 1]);
  if (!(d > 0)) {
    messages.box(step_problem_message(pairs));
    return std::nullopt;
  }
  const double range = static_cast<double>(pairs.x[n - 1]) - pairs.x[0];
  // The number of smallest steps that fit into the range, plus one, is the point count: x 0, 1, 3
  // has d 1 and range 3, hence 4 points. It stays a double until it is compared with the limit,
  // because a tiny step can give a count beyond the int32 range.
  const double steps = std::trunc(range / d);
  // At least 2, since fill_grid divides by the point count minus one.
  const std::int32_t limit = std::max<std::int32_t>(options.max_points, 2);
  const std::int32_t points = steps + 1 >= limit ? limit : static_cast<std::int32_t>(steps) + 1;
  return fill_grid(pairs, points);
}

// Keeps the number of pairs as the number of grid points instead of deriving it from the smallest
// step. Repeated x are therefore allowed, as long as the first and last position differ after
// sorting.
std::optional<spectrum_grid> resample_pairs_same_count(xy_pair_list pairs, bool reverse_descending,
                                                       import_messages& messages) {
  if (!pairs_usable(pairs, messages)) return std::nullopt;
  if (reverse_descending) reverse_if_descending(pairs);
  sort_pairs(pairs);
  if (!(pairs.x.back() > pairs.x.front())) {
    messages.box(zero_interval_message);
    return std::nullopt;
  }
  return fill_grid(pairs, static_cast<std::int32_t>(pairs.size()));
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

std::vector<std::string> split_text_lines(std::string_view text) {
  // The strings are copies, so the result may outlive the text.
  const std::vector<std::string_view> views = split_text_line_views(text);
  return {views.begin(), views.end()};
}

// The views point into the caller's text, which must stay alive and unchanged while they are used.
std::vector<std::string_view> split_text_line_views(std::string_view text) {
  std::vector<std::string_view> lines;
  text_line_cursor cursor(text);
  for (std::string_view line; cursor.next(line);) lines.push_back(line);
  return lines;
}

// Column 1 is the first y after x. For "400;1;2;3" and column 3 the loop drops two fields and
// reads y as 3. When false is returned, x and y are unchanged.
bool spectrum_xy_line(std::string_view raw, int column, float& x, float& y) {
  std::string line = normalise_nbsp(raw.substr(0, 255));
  // The length is tested before trimming, so surrounding blanks count.
  if (line.size() <= 3) return false;
  line = strip_leading(trim_blanks(line), nbsp);
  // When both signs occur, the semicolon separates and the comma is a decimal sign: "400,5;1,2"
  // becomes "400.5;1.2" and yields 400.5 and 1.2.
  if (line.find(';') != std::string::npos && line.find(',') != std::string::npos)
    line = replace_commas_by_periods(line);
  static constexpr std::string_view order{";,\t \xA0", 5};
  std::size_t sep = find_separator(line, order);
  if (sep == std::string::npos) return false;
  float xv = 0;
  if (!parse_single(trim_blanks(std::string_view(line).substr(0, sep)), xv)) return false;
  std::string rest = trim_blanks(std::string_view(line).substr(sep + 1));
  for (int k = 2; k <= column; ++k) {
    std::size_t p = find_separator(rest, order);
    if (p == std::string::npos) return false;
    // Trimming after every separator lets a run of blanks count as one gap.
    rest = trim_blanks(std::string_view(rest).substr(p + 1));
  }
  return finish_xy_pair(std::move(rest), order, true, xv, x, y);
}

// *no_separator becomes true only for a line with content but without a separator, so callers can
// tell it from an empty line or an unreadable number, which also return false.
bool multi_xy_line(std::string_view raw, int column, bool with_semicolons, float& x, float& y, bool* no_separator) {
  if (no_separator) *no_separator = false;
  if (raw.empty()) return false;
  // Only blanks are removed here; a leading tab stays and acts as a separator.
  std::string line = strip_leading(raw, ' ');
  if (line.empty()) return false;
  std::string_view order = with_semicolons ? std::string_view(";,\t ") : std::string_view(",\t ");
  if (with_semicolons && line.find(';') != std::string::npos && line.find(',') != std::string::npos)
    line = replace_commas_by_periods(line);
  std::size_t sep = find_separator(line, order);
  if (sep == std::string::npos) {
    if (no_separator) *no_separator = true;
    return false;
  }
  float xv = 0;
  if (!parse_single(std::string_view(line).substr(0, sep), xv)) return false;
  // The limit of 255 applies to the text after the first separator, not to the whole line.
  std::string rest = trim_blanks(std::string_view(line).substr(sep + 1, 255));
  for (int k = 2; k <= column; ++k) {
    std::size_t p = find_separator(rest, order);
    if (p == std::string::npos) return false;
    rest.erase(0, p + 1);  // not trimmed again: a blank after a separator empties the field
  }
  return finish_xy_pair(std::move(rest), order, true, xv, x, y);
}

namespace {

// The memo and x-y field rule; cut_y: cut y before a further separator.
bool comma_first_line(std::string_view raw, bool cut_y, float& x, float& y, bool* no_separator) {
  if (no_separator) *no_separator = false;
  std::string line = normalise_nbsp(raw.substr(0, 255));
  if (line.size() <= 3) return false;
  line = strip_leading(trim_blanks(line), nbsp);
  // The semicolon is missing from this order, so it does not separate fields here.
  static constexpr std::string_view order{",\t \xA0", 4};
  std::size_t sep = find_separator(line, order);
  if (sep == std::string::npos) {
    if (no_separator) *no_separator = true;
    return false;
  }
  float xv = 0;
  if (!parse_single(std::string_view(line).substr(0, sep), xv)) return false;
  std::string rest = line.substr(sep + 1);
  rest = strip_leading(strip_leading(rest, ' '), nbsp);
  rest = strip_trailing(strip_trailing(rest, ' '), nbsp);
  return finish_xy_pair(std::move(rest), order, cut_y, xv, x, y);
}

}  // namespace

// Everything after the first separator must read as y: from "1,2,3" the text "2,3" is handed to
// the parser, where xy_field_text_line would cut it to "2".
bool memo_xy_line(std::string_view line, float& x, float& y, bool* no_separator) {
  return comma_first_line(line, false, x, y, no_separator);
}

bool xy_field_text_line(std::string_view line, float& x, float& y) {
  return comma_first_line(line, true, x, y, nullptr);
}

// ---------------------------------------------------------------------------
// Whole texts
// ---------------------------------------------------------------------------

std::optional<spectrum_grid> import_xy_text(std::string_view text, int column, std::int32_t max_points,
                                            const std::string& file_name, import_messages& messages) {
  xy_pair_list pairs;
  for (const auto& line : split_text_lines(text)) {
    float x = 0, y = 0;
    // Lines that give no pair, such as headings, are passed over without a message.
    if (spectrum_xy_line(line, column, x, y)) pairs.add(x, y);
  }
  // Three pairs are required here, although the resampling itself would accept two.
  if (pairs.size() <= 2) {
    messages.box(std::string(not_enough_points_message) + "\n\r" + file_name);
    return std::nullopt;
  }
  resampling_options options;
  options.max_points = max_points;
  return resample_pairs(std::move(pairs), options, messages);
}

// Each line without a separator adds its own message, to the boxes or to the board as
// separator_in_box says. These messages remain even if the import succeeds.
std::optional<spectrum_grid> import_multi_xy_text(std::string_view text, int column, bool separator_in_box,
                                                  import_messages& messages) {
  xy_pair_list pairs;
  for (const auto& line : split_text_lines(text)) {
    float x = 0, y = 0;
    bool no_separator = false;
    if (multi_xy_line(line, column, true, x, y, &no_separator))
      pairs.add(x, y);
    else if (no_separator)
      separator_in_box ? messages.box(no_separator_message) : messages.board(no_separator_message);
  }
  if (pairs.size() <= 2) {
    messages.box(not_enough_points_message);
    return std::nullopt;
  }
  return resample_pairs(std::move(pairs), resampling_options{}, messages);
}

// The box quotes the offending line. A line that has a separator but an unreadable number is
// skipped silently.
std::optional<spectrum_grid> import_memo_lines(const std::vector<std::string>& lines, import_messages& messages) {
  xy_pair_list pairs;
  for (const auto& line : lines) {
    float x = 0, y = 0;
    bool no_separator = false;
    if (memo_xy_line(line, x, y, &no_separator))
      pairs.add(x, y);
    else if (no_separator)
      messages.box(std::string(no_separator_message) + "\n\rThe line that caused the error is this: " + line);
  }
  if (pairs.size() <= 2) {
    messages.box(not_enough_points_message);
    return std::nullopt;
  }
  return resample_pairs(std::move(pairs), resampling_options{}, messages);
}

// ---------------------------------------------------------------------------

std::string_view number_text_reader::next_token() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                 text_[pos_] == '\n'))
    ++pos_;
  // The token ends in front of its delimiter, which is not consumed. At the end of the text the
  // token is empty, which the number readers treat as a failure.
  const std::size_t start = pos_;
  while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != '\r' &&
         text_[pos_] != '\n')
    ++pos_;
  return text_.substr(start, pos_ - start);
}

// Once a read has failed, all later number reads fail too, so a caller can do several in a row and
// test the last result. value is changed only on success.
bool number_text_reader::read_single(float& value) {
  if (failed_) return false;
  std::string_view token = next_token();
  float v = 0;
  if (token.empty() || !number_from_string(token, v)) {
    failed_ = true;
    return false;
  }
  value = v;
  return true;
}

bool number_text_reader::read_integer(std::int32_t& value) {
  if (failed_) return false;
  std::string_view token = next_token();
  std::int32_t v = 0;
  if (token.empty() || !integer_from_string(token, v)) {
    failed_ = true;
    return false;
  }
  value = v;
  return true;
}

void number_text_reader::skip_line() {
  while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
  // Accepts CR LF as one line end as well as a single CR or LF.
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
}

// Returns the rest of the current line. After a number at the end of a line this is an empty
// string: for "5", line feed, "abc", read_single gives 5, the first read_line gives "" and the
// second "abc". The end of the text also gives "", and an earlier failed number read does not
// matter.
std::string number_text_reader::read_line() {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
  std::string line(text_.substr(start, pos_ - start));
  skip_line();
  return line;
}
