/*
 * Turns the text of a JCAMP-DX or JASCO file into an ascending spectrum grid, or into messages
 * without data. The JCAMP path collects header records until a data table comes, splits its lines
 * into tokens, decodes them to unscaled values and then applies the header's factors and
 * positions. Below read_jcamp_blocks a fault is thrown as a refusal, which that function catches
 * and shows as a message. The decoder carries its running value and last difference from line to
 * line, so lines must be processed in file order. The JASCO path is one pass over header and rows
 * that returns at its first fault.
 */
#include "spectra/jcamp_jasco_files.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/text_routines.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// A carriage return or a 0x1A character counts as a blank, so one left at the end of a line does
// not make the line unreadable.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == 0x1A; }
// E and e fall into these ranges as well, so the same character is a digit in a compressed line
// and an exponent in an AFFN line; the callers' compressed flag decides which.
bool is_sqz(char c) { return c == '@' || (c >= 'A' && c <= 'I') || (c >= 'a' && c <= 'i'); }
bool is_dif(char c) { return c == '%' || (c >= 'J' && c <= 'R') || (c >= 'j' && c <= 'r'); }
bool is_dup(char c) { return (c >= 'S' && c <= 'Z') || c == 's'; }

// The signed digit a SQZ or DIF character stands for.
int compressed_digit(char c) {
  // Call it only with a character that passed is_sqz or is_dif, since the last return takes
  // whatever is left as 'j' to 'r'. 'C' gives 3, 'c' gives -3, 'K' gives 2 and 'k' gives -2.
  if (c == '@' || c == '%') return 0;
  if (c >= 'A' && c <= 'I') return c - 'A' + 1;
  if (c >= 'a' && c <= 'i') return -(c - 'a' + 1);
  if (c >= 'J' && c <= 'R') return c - 'J' + 1;
  return -(c - 'j' + 1);  // 'j' .. 'r'
}

// 'S' is 1, 'T' is 2 and so on to 'Z' for 8; 's' continues the row with 9.
int dup_count(char c) { return c == 's' ? 9 : c - 'S' + 1; }

// A data line without its "$$" comment.
std::string_view without_comment(std::string_view line) {
  const std::size_t c = line.find("$$");
  return c == std::string_view::npos ? line : line.substr(0, c);
}

// E and e are no evidence of compression because an AFFN exponent uses them too. A line whose only
// letters are E is therefore reported as uncompressed, which is why decode_xydata asks about all
// lines of a table before it reads one.
bool line_is_compressed(std::string_view line) {
  for (char c : without_comment(line))
    if ((is_sqz(c) && c != 'E' && c != 'e') || is_dif(c) || is_dup(c)) return true;
  return false;
}

// A blank line or one with only a comment gives an empty list, while a character that can start no
// value gives nullopt; callers skip the first and refuse the second.
std::optional<std::vector<jcamp_token>> tokens_of(std::string_view line, bool compressed) {
  line = without_comment(line);
  std::vector<jcamp_token> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (is_separator(c)) {
      ++i;
      continue;
    }
    const std::size_t end = find_next(line, i, compressed);
    // find_next returns its start when no value begins there. Without this exit the loop would
    // stay on the same character forever.
    if (end <= i) return std::nullopt;
    jcamp_token t;
    const std::string_view text = line.substr(i, end - i);
    // The tokenizer accepts "?" as a well-formed entry; it is the decoders that refuse it.
    if (c == '?') {
      t.form = jcamp_value_form::missing;
    } else if (compressed && is_sqz(c)) {
      t.form = jcamp_value_form::sqz;
      const int d = compressed_digit(c);
      // The letter supplies the sign and the leading digit, and the rest of the text follows
      // unchanged: "b23" becomes "-2" and "23", so "-223".
      t.digits = (d < 0 ? "-" : "") + std::to_string(std::abs(d)) + std::string(text.substr(1));
    } else if (compressed && is_dif(c)) {
      t.form = jcamp_value_form::dif;
      const int d = compressed_digit(c);
      t.digits = (d < 0 ? "-" : "") + std::to_string(std::abs(d)) + std::string(text.substr(1));
    } else if (compressed && is_dup(c)) {
      t.form = jcamp_value_form::dup;
      // Further digits extend the count in the same way: "V2" has 4 as its leading digit and means
      // 42.
      t.digits = std::to_string(dup_count(c)) + std::string(text.substr(1));
    } else if (c == '+' || c == '-' || c == '.' || is_digit(c)) {
      t.form = jcamp_value_form::affn;
      t.digits = std::string(text);
    } else {
      return std::nullopt;
    }
    out.push_back(std::move(t));
    i = end;
  }
  return out;
}

// ok is set anew by each call, so it has to be tested before the next token is read. A value that
// parses but is not finite also counts as a failure.
double token_value(const jcamp_token& t, bool& ok) {
  double v = 0;
  std::string text = t.digits;
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  ok = double_from_string(text, v) && std::isfinite(v);
  return v;
}

// Header records of one block, labels normalised.
using jcamp_header = std::map<std::string, std::string>;

// Applied to the labels and also to the table kind after the equals sign, so "JCAMP-DX" is looked
// up as "JCAMPDX" and "(xy..xy)" is matched as "(XY..XY)".
std::string normalised_label(std::string_view label) {
  std::string out;
  for (char c : label)
    if (c != ' ' && c != '-' && c != '/' && c != '_' && c != '\t') out += c;
  return upper_case(out);
}

// Missing and unreadable both give nullopt here; required_header_number looks for the key first so
// that its message can tell them apart.
std::optional<double> header_number(const jcamp_header& h, const char* key) {
  const auto it = h.find(key);
  if (it == h.end()) return std::nullopt;
  double v = 0;
  if (!double_from_string(trim(it->second), v)) return std::nullopt;
  return v;
}

std::string header_text(const jcamp_header& h, const char* key) {
  const auto it = h.find(key);
  return it == h.end() ? std::string() : trim(it->second);
}

// Thrown by the decoding functions and not derived from a standard exception, so block_of and the
// functions under it have to run inside the try block of read_jcamp_blocks.
struct refusal {
  std::string message;
};

refusal header_refusal(const std::string& what) { return refusal{std::string(jcamp_header_damaged) + what}; }

// A header number a table cannot do without: its label is named when it is
// missing or not a finite number.
double required_header_number(const jcamp_header& h, const char* key) {
  if (h.find(key) == h.end()) throw header_refusal(std::string("the label ##") + key + " is missing.");
  const std::optional<double> v = header_number(h, key);
  if (!v || !std::isfinite(*v)) throw header_refusal(std::string("##") + key + " is not a finite number.");
  return *v;
}

// A header number with a default for a missing label; a label that is
// there must hold a finite number.
double optional_header_number(const jcamp_header& h, const char* key, double missing) {
  return h.find(key) == h.end() ? missing : required_header_number(h, key);
}

// Digitised tables often give a point twice: a pair that repeats an earlier
// one exactly is one point. The same x with another value stays and is
// refused by the resampling, which names it.
xy_pair_list without_repeated_pairs(xy_pair_list list) {
  std::set<std::pair<float, float>> seen;
  xy_pair_list out;
  // The comparison is made on the narrowed Single values, so two pairs that differ only beyond
  // that precision are one point too. The first occurrence stays in its place.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (seen.emplace(list.x[i], list.y[i]).second) out.add(list.x[i], list.y[i]);
  return out;
}

// No spectrum of this program comes near it; it keeps a damaged table from
// taking all memory.
constexpr std::size_t jcamp_point_limit = 10000000;

// (X++(Y..Y)): the y values in file order, unscaled, with the y checks
// verified and removed.
std::vector<double> decode_xydata(const std::vector<std::string_view>& lines) {
  bool compressed = false;
  // One compressed line makes the whole table compressed. Otherwise a line such as "400 E5" would
  // be read with an exponent rule while its neighbours use E as the digit 5.
  for (auto l : lines) compressed = compressed || line_is_compressed(l);
  std::vector<double> ys;
  bool previous_ended_dif = false;
  // These values outlive the line loop: a DIF or DUP token at the start of a line continues from
  // the last value of the line before.
  double prev = 0, last_dif = 0;
  bool last_was_dif = false;
  for (auto l : lines) {
    std::optional<std::vector<jcamp_token>> tokens = compressed ? process_line(l) : process_line_424(l);
    if (!tokens) throw refusal{jcamp_bad_value_message};
    if (tokens->empty()) continue;
    // The first token is the abscissa; it is not used beyond its syntax.
    bool ok = true;
    // An abscissa has nothing before it to differ from or to repeat, so DIF and DUP forms are
    // refused here.
    if ((*tokens)[0].form != jcamp_value_form::affn && (*tokens)[0].form != jcamp_value_form::sqz)
      throw refusal{jcamp_bad_value_message};
    token_value((*tokens)[0], ok);
    if (!ok) throw refusal{jcamp_bad_value_message};
    std::vector<double> line_values;
    bool line_dif = false;
    for (std::size_t k = 1; k < tokens->size(); ++k) {
      const jcamp_token& t = (*tokens)[k];
      switch (t.form) {
        case jcamp_value_form::missing:
          throw refusal{jcamp_bad_value_message};
        case jcamp_value_form::affn:
        case jcamp_value_form::sqz: {
          prev = token_value(t, ok);
          if (!ok) throw refusal{jcamp_bad_value_message};
          line_values.push_back(prev);
          last_was_dif = false;
          break;
        }
        case jcamp_value_form::dif: {
          // A difference needs an earlier value, on this line or a previous one; the first y of a
          // table cannot be a DIF.
          if (line_values.empty() && ys.empty()) throw refusal{jcamp_bad_value_message};
          last_dif = token_value(t, ok);
          if (!ok) throw refusal{jcamp_bad_value_message};
          prev += last_dif;
          line_values.push_back(prev);
          last_was_dif = true;
          break;
        }
        case jcamp_value_form::dup: {
          const double n = token_value(t, ok);
          if (!ok || n < 1 || (line_values.empty() && ys.empty())) throw refusal{jcamp_bad_value_message};
          // Tested before the values are added, so a huge repeat count is refused without taking
          // memory, and the count is small enough for the int conversion below.
          if (n > static_cast<double>(jcamp_point_limit) - static_cast<double>(ys.size() + line_values.size()))
            throw refusal{jcamp_count_message};
          // The count includes the value already stored, hence the start at 1. After a DIF it is
          // the difference that repeats: in "1 A0KT", A0 gives 10, K adds 2 for 12, and T (2) adds
          // one more step to 14.
          for (int r = 1; r < static_cast<int>(n); ++r) {
            if (last_was_dif) prev += last_dif;
            line_values.push_back(prev);
          }
          break;
        }
      }
      // A DUP leaves last_was_dif alone, so a line that ends in a repeated difference still
      // requires a y check on the next line.
      line_dif = last_was_dif;
    }
    if (previous_ended_dif && !line_values.empty()) {
      // The y check: the first value repeats the last of the previous line.
      const double expected = ys.back();
      // Summed differences may carry rounding errors, so the match allows 1e-9 relative to the
      // value, or 1e-9 absolute for values below 1: around 5000 a deviation of 0.000005 passes.
      // Both sides are still unscaled, so YFACTOR has no influence.
      if (std::fabs(line_values.front() - expected) > 1e-9 * std::max(1.0, std::fabs(expected)))
        throw refusal{jcamp_check_message};
      line_values.erase(line_values.begin());
    }
    if (ys.size() + line_values.size() > jcamp_point_limit) throw refusal{jcamp_count_message};
    ys.insert(ys.end(), line_values.begin(), line_values.end());
    // A line with an abscissa alone has no first y to check, so the pending check passes on to the
    // next line with values.
    if (tokens->size() > 1) previous_ended_dif = line_dif;
  }
  return ys;
}

// (XY..XY): pairs in AFFN.
std::vector<double> decode_pairs(const std::vector<std::string_view>& lines) {
  // The numbers form one flat list x, y, x, y over all lines, so a pair may be split by a line
  // end; only the total has to be even.
  std::vector<double> v;
  for (auto l : lines) {
    std::optional<std::vector<jcamp_token>> tokens = process_line_424(l);
    if (!tokens) throw refusal{jcamp_bad_value_message};
    for (const auto& t : *tokens) {
      bool ok = true;
      if (t.form != jcamp_value_form::affn) throw refusal{jcamp_bad_value_message};
      v.push_back(token_value(t, ok));
      if (!ok) throw refusal{jcamp_bad_value_message};
    }
  }
  if (v.size() % 2 != 0) throw refusal{jcamp_count_message};
  return v;
}

// Damage is reported by throwing; nullopt comes only from a resampling that gave no grid.
std::optional<jcamp_block> block_of(const jcamp_header& h, const std::string& table_kind,
                                    const std::vector<std::string_view>& lines, import_messages& messages) {
  jcamp_block b;
  b.title = header_text(h, "TITLE");
  b.x_units = header_text(h, "XUNITS");
  b.y_units = header_text(h, "YUNITS");
  const double yfactor = optional_header_number(h, "YFACTOR", 1.0);
  const double xfactor = optional_header_number(h, "XFACTOR", 1.0);
  std::optional<double> npoints;
  if (h.find("NPOINTS") != h.end()) npoints = required_header_number(h, "NPOINTS");
  const bool pairs = table_kind.find("XY..XY") != std::string::npos;
  if (pairs) {
    const std::vector<double> v = decode_pairs(lines);
    xy_pair_list list;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
      b.x.push_back(v[i] * xfactor);
      b.y.push_back(v[i + 1] * yfactor);
      list.add(static_cast<float>(b.x.back()), static_cast<float>(b.y.back()));
    }
    // NPOINTS is compared with the pairs as written, before repeated ones are dropped, because the
    // header counts them all. b.x and b.y keep the repeats as well; only the grid is built without
    // them.
    if (npoints && *npoints != static_cast<double>(b.x.size())) throw refusal{jcamp_count_message};
    if (list.size() < 2) throw refusal{jcamp_count_message};
    std::optional<spectrum_grid> g =
        resample_pairs(without_repeated_pairs(std::move(list)), resampling_options{}, messages);
    if (!g) return std::nullopt;
    b.grid = std::move(*g);
    return b;
  }
  // Both are read before the table is decoded, so a missing label is reported ahead of any damage
  // in the data. XFACTOR is not applied to them.
  const double first = required_header_number(h, "FIRSTX");
  const double last = required_header_number(h, "LASTX");
  b.y = decode_xydata(lines);
  for (auto& y : b.y) y *= yfactor;
  const std::size_t n = b.y.size();
  // At least two points are needed also because the step below divides by n - 1.
  if ((npoints && *npoints != static_cast<double>(n)) || n < 2) throw refusal{jcamp_count_message};
  b.x.resize(n);
  // Positions come from the header alone: with FIRSTX 400, LASTX 800 and 5 points the step is 100.
  // The abscissas in the lines are not compared with them.
  for (std::size_t i = 0; i < n; ++i) b.x[i] = first + static_cast<double>(i) * (last - first) / (n - 1);
  b.grid.min = static_cast<float>(first);
  b.grid.max = static_cast<float>(last);
  b.grid.values.resize(n);
  for (std::size_t i = 0; i < n; ++i) b.grid.values[i] = static_cast<float>(b.y[i]);
  // A finite double can still be too large for the grid's Single, so the limits are tested again
  // after narrowing.
  if (!std::isfinite(b.grid.min)) throw header_refusal("##FIRSTX lies beyond the range of a Single.");
  if (!std::isfinite(b.grid.max)) throw header_refusal("##LASTX lies beyond the range of a Single.");
  // A table from 4000 down to 400 is turned round for the grid only; b.x and b.y stay in file
  // order.
  if (b.grid.min > b.grid.max) {
    std::swap(b.grid.min, b.grid.max);
    std::reverse(b.grid.values.begin(), b.grid.values.end());
  }
  return b;
}

}  // namespace

// Returning start unchanged is the signal that no value begins there; tokens_of relies on it.
// Otherwise the result is at least start + 1, and in "12-34" the first value ends at index 2,
// where the sign opens the next.
std::size_t find_next(std::string_view line, std::size_t start, bool compressed) {
  if (start >= line.size()) return start;
  std::size_t i = start;
  const char c = line[i];
  if (c == '?') return i + 1;
  const bool affn_start = c == '+' || c == '-' || c == '.' || is_digit(c);
  if (!affn_start && !(compressed && (is_sqz(c) || is_dif(c) || is_dup(c)))) return start;
  ++i;
  // A value holds one point at most, so "1.2.3" splits into "1.2" and ".3". A DUP count takes
  // none.
  bool seen_point = c == '.';
  while (i < line.size()) {
    const char d = line[i];
    if (is_digit(d)) {
      ++i;
    } else if (d == '.' && !seen_point && !(compressed && is_dup(c))) {
      seen_point = true;
      ++i;
    } else if (affn_start && !compressed && (d == 'E' || d == 'e')) {
      // An exponent: E, an optional sign and at least one digit.
      std::size_t j = i + 1;
      if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
      // Without a digit after it the E is not consumed: "5E" ends after the 5, and the E left over
      // then makes tokens_of refuse the line.
      if (j >= line.size() || !is_digit(line[j])) break;
      while (j < line.size() && is_digit(line[j])) ++j;
      i = j;
      break;
    } else {
      break;
    }
  }
  return i;
}

std::optional<std::vector<jcamp_token>> process_line(std::string_view line) { return tokens_of(line, true); }

std::optional<std::vector<jcamp_token>> process_line_424(std::string_view line) { return tokens_of(line, false); }

std::optional<std::vector<jcamp_block>> read_jcamp_blocks(std::string_view text, import_messages& messages) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::vector<jcamp_block> blocks;
  jcamp_header header;
  try {
    std::size_t i = 0;
    while (i < lines.size()) {
      const std::string_view line = lines[i];
      const std::string trimmed = trim(line);
      // Lines outside a data table that do not begin a record, such as further lines of a long
      // text record, are passed over.
      if (trimmed.rfind("##", 0) != 0) {
        ++i;
        continue;
      }
      const std::size_t eq = trimmed.find('=');
      // A record without an equals sign gets an empty label, which matches none of the names
      // looked up.
      const std::string label = normalised_label(trimmed.substr(2, eq == std::string::npos ? 0 : eq - 2));
      std::string value = eq == std::string::npos ? std::string() : trimmed.substr(eq + 1);
      value = std::string(without_comment(value));
      ++i;
      // Each block starts with its title, so values of the block before, such as its YFACTOR,
      // cannot reach this one. The title itself is stored further down, after the clearing.
      if (label == "TITLE") header.clear();
      if (label == "XYDATA" || label == "XYPOINTS") {
        const std::string kind = normalised_label(value);
        // The views point into lines, which must stay unchanged until block_of has decoded them.
        std::vector<std::string_view> data;
        while (i < lines.size() && trim(lines[i]).rfind("##", 0) != 0) data.push_back(lines[i++]);
        // A table of another kind is skipped with its data and is no error; if no other table is
        // found, the message about missing data follows.
        if (kind.find("X++(Y..Y)") != std::string::npos || kind.find("XY..XY") != std::string::npos) {
          std::optional<jcamp_block> b = block_of(header, kind, data, messages);
          if (!b) return std::nullopt;
          blocks.push_back(std::move(*b));
        }
        continue;
      }
      header[label] = value;
    }
  } catch (const refusal& r) {
    messages.box(r.message);
    return std::nullopt;
  }
  if (blocks.empty()) {
    messages.box(jcamp_no_data_message);
    return std::nullopt;
  }
  return blocks;
}

bool is_jcamp_text(std::string_view text) {
  text_line_cursor cursor(text);
  std::string_view line;
  bool first = true, title = false, version = false;
  while (cursor.next(line)) {
    const std::string trimmed = trim(line);
    if (first && trimmed.empty()) continue;
    const bool record = trimmed.rfind("##", 0) == 0 && trimmed.find('=') != std::string::npos;
    // The very first line with content decides: column data before any record ends the test at
    // once.
    if (first && !record) return false;
    first = false;
    if (!record) continue;
    const std::string label = normalised_label(std::string_view(trimmed).substr(2, trimmed.find('=') - 2));
    if (label == "XYDATA" || label == "XYPOINTS" || label == "PEAKTABLE" || label == "END") break;
    title = title || label == "TITLE";
    version = version || label == "JCAMPDX";
    if (title && version) return true;
  }
  return false;
}

// A block number below 1 means the first. Blocks are counted by their spectra, so a block without
// a readable table takes no number.
spectrum_import_result read_jcamp_text(std::string_view text, int block) {
  spectrum_import_result r;
  std::optional<std::vector<jcamp_block>> blocks = read_jcamp_blocks(text, r.messages);
  if (!blocks) return r;
  const std::size_t k = block < 1 ? 0 : static_cast<std::size_t>(block - 1);
  if (k >= blocks->size()) {
    r.messages.box("The JCAMP-DX file holds " + std::to_string(blocks->size()) + " spectra; spectrum " +
                   std::to_string(block) + " does not exist.");
    return r;
  }
  jcamp_block& b = (*blocks)[k];
  spectrum_import data;
  data.grid = std::move(b.grid);
  data.x_axis_unit_text = b.x_units;
  data.y_axis_text = b.y_units;
  // The ordinate stays unset when the file names none, instead of being set to an empty text.
  if (!trim(b.y_units).empty()) data.ordinate = b.y_units;
  // r.data is filled only after this test, so a refused unit leaves a result with messages and no
  // data.
  if (!take_x_unit_text(data, b.x_units, r.messages)) return r;
  r.data = std::move(data);
  return r;
}

// ---------------------------------------------------------------------------
// JASCO
// ---------------------------------------------------------------------------

namespace {

constexpr const char* jasco_help = "\n\x13Please ask Orvane for help.";

// The value after a key: separators (tab, comma, blanks) after the key
// removed, then trimmed.
std::string jasco_value(std::string_view line, std::size_t key_length) {
  // Keys are matched by prefix and separators may be mixed: for "DELTAX\t-0.5" with length 6 the
  // result is "-0.5".
  std::string_view v = line.substr(std::min(key_length, line.size()));
  while (!v.empty() && (v.front() == ',' || v.front() == '\t' || v.front() == ' ' || v.front() == '='))
    v.remove_prefix(1);
  return trim(v);
}

// The two numbers of a data line (blanks, tabs or a comma between them).
bool jasco_pair(std::string_view line, float& x, float& y) {
  // Only the first two columns count; a third one is ignored. "400, 0.25" is cut at the comma,
  // then comma and blank are skipped together.
  const std::string t = trim(line);
  const std::size_t sep = t.find_first_of(" \t,");
  if (sep == std::string::npos) return false;
  std::string_view rest = std::string_view(t).substr(sep);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == ',')) rest.remove_prefix(1);
  const std::size_t end = rest.find_first_of(" \t,");
  return number_from_string(t.substr(0, sep), x) && number_from_string(trim(rest.substr(0, end)), y);
}

}  // namespace

// With DELTAX, FIRSTX and LASTX all present the header fixes the grid and the rows supply y; if
// one is missing, the x column is used instead.
spectrum_import_result read_jasco_text(std::string_view text) {
  spectrum_import_result r;
  const std::vector<std::string> lines = split_text_lines(text);
  std::optional<double> deltax, firstx, lastx;
  std::optional<std::int32_t> npoints;
  bool nanometres = false;
  std::optional<spec_unit_type> other_unit;
  std::optional<std::string> x_axis_unit_text, y_units;
  std::size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Keys must stand at the very start of the line in capitals; header lines with other keys are
    // ignored.
    if (l.compare(0, 6, "XYDATA") == 0) break;
    double v = 0;
    if (l.compare(0, 6, "DELTAX") == 0) {
      if (!double_from_string(jasco_value(l, 6), v)) {
        r.messages.box(std::string("Error: DELTA not recognized!") + jasco_help);
        return r;
      }
      deltax = v;
    } else if (l.compare(0, 6, "FIRSTX") == 0) {
      if (!double_from_string(jasco_value(l, 6), v)) {
        r.messages.box(std::string("Error: FIRSTX not recognized!") + jasco_help);
        return r;
      }
      firstx = v;
    } else if (l.compare(0, 5, "LASTX") == 0) {
      if (!double_from_string(jasco_value(l, 5), v)) {
        r.messages.box(std::string("Error: LASTX not recognized!") + jasco_help);
        return r;
      }
      lastx = v;
    } else if (l.compare(0, 7, "NPOINTS") == 0) {
      std::int32_t n = 0;
      if (!integer_from_string(jasco_value(l, 7), n)) {
        r.messages.box(std::string("Error: NPOINTS not recognized!") + jasco_help);
        return r;
      }
      npoints = n;
    } else if (l.compare(0, 6, "YUNITS") == 0) {
      if (const std::string v = jasco_value(l, 6); !v.empty()) y_units = v;
    } else if (l.compare(0, 6, "XUNITS") == 0) {
      // Nanometres become the field's unit; another unit is converted to it.
      const std::string unit = jasco_value(l, 6);
      // The unit line comes before there is a grid to attach it to, so a temporary import takes
      // the unit and its parts are copied into the result at the end.
      spectrum_import declared;
      if (!take_x_unit_text(declared, unit, r.messages)) return r;
      nanometres = declared.x_unit == spec_unit_type::nanometer;
      other_unit = nanometres ? std::nullopt : declared.x_unit;
      x_axis_unit_text = declared.x_axis_unit_text;
    }
  }
  if (i == lines.size()) {
    r.messages.box("The JASCO file holds no data: the XYDATA line is missing.");
    return r;
  }
  if (!deltax || !firstx || !lastx) {
    // Exports without the step give x on every row: the pairs go through
    // the grid resampling.
    xy_pair_list pairs;
    for (++i; i < lines.size() && !trim(lines[i]).empty(); ++i) {
      // NPOINTS is only an upper limit on this path: rows beyond it are not read.
      if (npoints && static_cast<std::int32_t>(pairs.x.size()) >= *npoints) break;
      float x = 0, y = 0;
      if (!jasco_pair(lines[i], x, y)) {
        r.messages.box("The JASCO file is damaged: line " + std::to_string(i + 1) + " holds no x-y pair.");
        return r;
      }
      pairs.x.push_back(x);
      pairs.y.push_back(y);
    }
    if (pairs.x.size() < 2) {
      r.messages.box("The JASCO file holds no data: fewer than two x-y pairs follow the XYDATA line.");
      return r;
    }
    std::optional<spectrum_grid> grid = resample_pairs(std::move(pairs), resampling_options{}, r.messages);
    if (!grid) return r;
    spectrum_import data;
    data.grid = std::move(*grid);
    // Nanometres go into unit and any other recognised unit into x_unit; at most one of the two is
    // set.
    if (nanometres) data.unit = spec_unit_type::nanometer;
    data.x_unit = other_unit;
    data.x_axis_unit_text = x_axis_unit_text;
    data.ordinate = y_units;
    r.data = std::move(data);
    return r;
  }
  // Only the sign of DELTAX is used, to give the direction of the rows, and 0 has none.
  if (*deltax == 0) {
    r.messages.box("The JASCO file holds no data: its DELTAX is 0.");
    return r;
  }
  std::vector<float> values;
  for (++i; i < lines.size() && !trim(lines[i]).empty(); ++i) {
    if (npoints && static_cast<std::int32_t>(values.size()) >= *npoints) break;
    float x = 0, y = 0;
    // The x of each row must be a readable number but is then dropped, since the positions come
    // from FIRSTX and LASTX.
    if (!jasco_pair(lines[i], x, y)) {
      r.messages.box("The JASCO file is damaged: line " + std::to_string(i + 1) + " holds no x-y pair.");
      return r;
    }
    values.push_back(y);
  }
  // Without NPOINTS the rows read are the count. With it the loop has stopped at that number at
  // the latest, so after the next test values holds exactly n entries; a count of 0 or less fails
  // as below 2.
  const std::int32_t n = npoints.value_or(static_cast<std::int32_t>(values.size()));
  if (n < 2 || static_cast<std::int32_t>(values.size()) < n) {
    r.messages.box("The JASCO file is damaged: it ends before the " + std::to_string(n) +
                   " data points its header gives.");
    return r;
  }
  spectrum_grid g;
  // With DELTAX -1, FIRSTX 800 and LASTX 400 the grid runs from 400 to 800, and the reversal below
  // puts the value for 400 first.
  g.min = static_cast<float>(*deltax > 0 ? *firstx : *lastx);
  g.max = static_cast<float>(*deltax > 0 ? *lastx : *firstx);
  if (!std::isfinite(g.min) || !std::isfinite(g.max)) {
    r.messages.box("The JASCO file is damaged: FIRSTX or LASTX is not a finite number.");
    return r;
  }
  g.values = std::move(values);
  if (*deltax < 0) std::reverse(g.values.begin(), g.values.end());
  spectrum_import data;
  data.grid = std::move(g);
  if (nanometres) data.unit = spec_unit_type::nanometer;
  data.x_unit = other_unit;
  data.x_axis_unit_text = x_axis_unit_text;
  data.ordinate = y_units;
  r.data = std::move(data);
  return r;
}
