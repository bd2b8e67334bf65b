#pragma once
// Column text import and the one resampling rule by which every spectrum
// reader turns a list of (x, y) pairs into the equidistant grid of a
// spectrum (min + (max - min) i / (n - 1), i = 0 .. n - 1).
//
// Everything here works on neutral data (pair lists, grids, lines of text)
// and reports through an import_messages record instead of showing anything,
// so the same code serves the form-based and the non-visual spectrum, batch
// callers and tests. The field hooks show the messages.
//
// Resampling (variant A):
//   1. a list whose first x exceeds its last is reversed;
//   2. the pairs are sorted by ascending x, equal x keeping their order;
//   3. d = smallest difference of neighbouring x (starting from the range);
//   4. the grid gets trunc((x_last - x_first) / d) + 1 points, at most the
//      reader's limit;
//   5. min = x_first, max = x_last;
//   6. y_0 = y[0]; every further grid point interpolates linearly between
//      the two pairs that enclose it.
// A list without a positive step is refused, and the field then stays as it
// was, rather than getting values at positions that are not theirs: all x
// equal with "Problem with xy-import: data interval is zero!", an x given
// twice with "Problem with xy-import: x = 500 is given twice!" (", with
// y = 1 and y = 2" before the "!" when the two values differ), and in a list
// that is not sorted a fall with "Problem with xy-import: x falls from 800
// to 700!".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Messages of the readers, as the user sees them.
inline constexpr const char* zero_interval_message = "Problem with xy-import: data interval is zero!";
inline constexpr const char* invalid_position_message = "Problem with xy-import: a position is not a finite number!";
inline constexpr const char* not_enough_points_message = "Warning: not enough data points!";
inline constexpr const char* no_separator_message = "No separator between the x- and y-values has been identified!";
inline constexpr const char* wrong_point_count_message = "Number of data points incorrect !";
inline constexpr const char* input_failed_message = "Input operation failed !";

// Point limits of the readers.
inline constexpr std::int32_t import_point_limit = 10000;
inline constexpr std::int32_t xy_column_point_limit = 100000;  // import_xy of the form-based spectrum, xlsx

// What a reader wants shown: message boxes in order, and lines for the
// message board.
struct import_messages {
  std::vector<std::string> boxes;
  std::vector<std::string> board_lines;
  void box(std::string text) { boxes.push_back(std::move(text)); }
  void board(std::string text) { board_lines.push_back(std::move(text)); }
  void append(const import_messages& other);
  // Shows the boxes through show_error_message and appends the board lines.
  void show() const;
  bool empty() const { return boxes.empty() && board_lines.empty(); }
};

// Reads a measurement file of at most measurement_file_limit
// (core/file_size_limit.h). A file that cannot be read leaves a line on m's
// board: the refusal of a file beyond the limit, or "Cannot read <path>"
// with the reason; *retry is set when a second attempt may cure the failure
// (never for a refused file).
std::optional<std::vector<std::uint8_t>> read_measurement_bytes(const std::string& path, import_messages& m,
                                                                bool* retry = nullptr);
std::optional<std::string> read_measurement_text(const std::string& path, import_messages& m, bool* retry = nullptr);

// Data lines a reader leaves out: the first is named by its line number
// (from 1) with what was expected there, the others are only counted. No
// message quotes what a line holds (a file may hold anything, and its text
// travels on to automation clients), and a file with a fault on every line
// gives two messages, not one for each line.
class skipped_data_lines {
 public:
  explicit skipped_data_lines(std::string expected) : expected_(std::move(expected)) {}
  void add(std::size_t line_number) {
    if (count_++ == 0) first_ = line_number;
  }
  std::size_t count() const { return count_; }
  // "Line 17 holds no x-y pair (<expected> expected)."; empty without a skipped line.
  std::string first_message() const;
  // "12 further lines hold no x-y pair."; empty with fewer than two.
  std::string further_message() const;
  // Both, as lines of the message board.
  void report_on_board(import_messages& m) const;

 private:
  std::string expected_;
  std::size_t count_ = 0, first_ = 0;
};

// Pairs in file order; x and y always have the same length.
struct xy_pair_list {
  std::vector<float> x, y;
  void add(float xv, float yv) { x.push_back(xv); y.push_back(yv); }
  std::size_t size() const { return x.size(); }
};

// Values on an equidistant grid.
struct spectrum_grid {
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
};

struct resampling_options {
  std::int32_t max_points = import_point_limit;
  bool reverse_descending = true;  // step 1
  bool sort = true;                // step 2
};

// yl + (x - xl) (yr - yl) / (xr - xl), in Single.
float interpolate(float xl, float xr, float x, float yl, float yr);

// "x = 500 is given twice": the words by which the readers name a position
// that a list holds twice.
std::string position_given_twice_text(float x);

// Steps 1 to 6. Needs at least two pairs; refuses a non-positive step and
// non-finite positions (the message goes to `messages`).
std::optional<spectrum_grid> resample_pairs(xy_pair_list pairs, const resampling_options& options,
                                            import_messages& messages);

// Steps 1, 2, 5 and 6 with one grid point per pair (readers that keep the
// file's count); a step of zero width is refused likewise.
std::optional<spectrum_grid> resample_pairs_same_count(xy_pair_list pairs, bool reverse_descending,
                                                       import_messages& messages);

// ---------------------------------------------------------------------------
// Lines of text
// ---------------------------------------------------------------------------

// Splits a text at CR LF, LF or CR. A final line break adds no empty line.
std::vector<std::string> split_text_lines(std::string_view text);
// The same lines as views into `text`.
std::vector<std::string_view> split_text_line_views(std::string_view text);

// The lines of split_text_line_views one after another, without a list
// (a long file's reader walks them once).
class text_line_cursor {
 public:
  explicit text_line_cursor(std::string_view text) : text_(text) {}
  // The next line into `line`; false after the last.
  bool next(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    const std::size_t end = text_.find_first_of("\r\n", position_);
    if (end == std::string_view::npos) {
      line = text_.substr(position_);
      position_ = text_.size();
      return true;
    }
    line = text_.substr(position_, end - position_);
    position_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Line acceptance of the spectrum's x-y text reader: lines of more than 3
// characters (cut at 255), semicolons separate columns and make commas
// decimal marks; otherwise the first comma, tab, blank or no-break space
// separates. column: 0 or 1 the first column after x, k >= 2 the k-th.
bool spectrum_xy_line(std::string_view line, int column, float& x, float& y);

// Line acceptance of the multi-column reader: whole lines, leading blanks
// removed; separator ';' (then commas are decimal marks), ',', tab, blank
// (with_semicolons false: no semicolon rule, as the x-y field reads).
// *no_separator is set when the line held none.
bool multi_xy_line(std::string_view line, int column, bool with_semicolons, float& x, float& y, bool* no_separator);

// Line acceptance of typed x-y lines (the memo): more than 3 characters,
// separator ',', tab, blank or no-break space; y is the whole remainder.
bool memo_xy_line(std::string_view line, float& x, float& y, bool* no_separator);

// Line acceptance of the x-y field's text reader: as memo_xy_line, but y is
// cut before a further separator.
bool xy_field_text_line(std::string_view line, float& x, float& y);

// ---------------------------------------------------------------------------
// Readers of whole texts. All of them change nothing on failure: the caller
// applies the result only when one is returned.
// ---------------------------------------------------------------------------

// import_xy: count accepted lines, at least 3 ("Warning: not enough data
// points!" with a line feed, a carriage return and the file name), then
// resampling up to max_points.
std::optional<spectrum_grid> import_xy_text(std::string_view text, int column, std::int32_t max_points,
                                            const std::string& file_name, import_messages& messages);

// import_multi_xy: the multi-column rule, at most 10000 points; a line
// without separator is reported on the board (separator_in_box: in a box).
std::optional<spectrum_grid> import_multi_xy_text(std::string_view text, int column, bool separator_in_box,
                                                  import_messages& messages);

// import_from_memo: typed lines, at most 10000 points; every line without a
// separator is reported with the line.
std::optional<spectrum_grid> import_memo_lines(const std::vector<std::string>& lines, import_messages& messages);

// Reading numbers the way the run-time library reads a text file: blanks,
// tabs and line ends before a number are skipped, the number ends at the
// next blank, tab or line end. A failed read marks the reader failed.
class number_text_reader {
 public:
  explicit number_text_reader(std::string_view text) : text_(text) {}
  bool read_single(float& value);
  bool read_integer(std::int32_t& value);
  // Skips the rest of the current line and its line end.
  void skip_line();
  // The rest of the current line (without its line end), and moves past it.
  std::string read_line();
  bool failed() const { return failed_; }
  bool at_end() const { return pos_ >= text_.size(); }

 private:
  std::string_view next_token();
  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};
