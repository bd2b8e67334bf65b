// xls 97 files of the workbook. Writing: BIFF8 records (workbook globals
// with fonts, number formats, cell formats, worksheet entries and the shared
// string table; one substream per worksheet with its cells) inside a
// compound file of 512-byte sectors. Reading: the same records, read here
// with every length, count and offset checked.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/text_encoding.h"
#include "views/workbook_files.h"
#include "views/workbook_xls_container.h"

namespace {

class bytes_out {
 public:
  std::vector<std::uint8_t> b;
  void u8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xff);
    u8((v >> 8) & 0xff);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  void f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(static_cast<std::uint32_t>(bits));
    u32(static_cast<std::uint32_t>(bits >> 32));
  }
  void utf16(const std::u16string& s) {
    for (char16_t c : s) u16(c);
  }
  std::size_t size() const { return b.size(); }
};

// BIFF8 allows record bodies of 8224 bytes; some readers refuse a body of
// exactly that size, so the shared string table stays a little below it.
constexpr std::size_t max_record_body = 8216;

void record(bytes_out& stream, unsigned type, const bytes_out& body) {
  stream.u16(type);
  stream.u16(static_cast<unsigned>(body.size()));
  stream.b.insert(stream.b.end(), body.b.begin(), body.b.end());
}

void bof(bytes_out& s, unsigned kind) {
  bytes_out r;
  r.u16(0x0600);
  r.u16(kind);
  r.u16(0x0DBB);
  r.u16(0x07CC);
  r.u32(0);
  r.u32(6);
  record(s, 0x0809, r);
}

void eof(bytes_out& s) { record(s, 0x000A, bytes_out{}); }

// Excel keeps a cell text to 32767 characters.
std::u16string cell_text16(const std::string& text) {
  std::u16string t = utf8_to_utf16(text);
  if (t.size() > 32767) t.resize(32767);
  return t;
}

// The shared string table, split into CONTINUE records as BIFF8 requires: a
// string header never splits, and character data continued in a new record
// starts with its option byte again.
void shared_string_table(bytes_out& s, const std::vector<std::u16string>& strings, std::uint32_t total) {
  std::vector<bytes_out> records(1);
  records[0].u32(total);
  records[0].u32(static_cast<std::uint32_t>(strings.size()));
  for (const auto& str : strings) {
    // Texts of Latin-1 characters are stored with one byte a character, as
    // Excel stores them; others as UTF-16.
    bool wide = std::any_of(str.begin(), str.end(), [](char16_t c) { return c > 0xff; });
    std::size_t unit = wide ? 2 : 1;
    // A text that does not fit into the current record but fits into a
    // fresh one starts a new record: fewer texts are split, and freexl reads
    // a text split across more than two records wrongly.
    std::size_t whole = 3 + unit * str.size();
    if (records.back().size() + whole > max_record_body &&
        (whole <= max_record_body || records.back().size() + 3 + unit > max_record_body))
      records.emplace_back();
    bytes_out* cur = &records.back();
    cur->u16(static_cast<unsigned>(str.size()));
    cur->u8(wide ? 0x01 : 0x00);
    std::size_t done = 0;
    while (done < str.size()) {
      std::size_t room = (max_record_body - cur->size()) / unit;
      if (room == 0) {
        records.emplace_back();
        cur = &records.back();
        cur->u8(wide ? 0x01 : 0x00);
        room = (max_record_body - 1) / unit;
      }
      std::size_t n = std::min(room, str.size() - done);
      for (std::size_t k = 0; k < n; ++k) {
        if (wide)
          cur->u16(str[done + k]);
        else
          cur->u8(str[done + k]);
      }
      done += n;
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) record(s, i == 0 ? 0x00FC : 0x003C, records[i]);
}

std::vector<std::uint8_t> workbook_stream(const workbook_model& book, std::string& warning) {
  // Number formats and cell formats: XF 0..14 are style formats, 15 the
  // default cell format, 16 onward one per custom number format.
  std::map<std::string, int> format_ids;
  for (const auto& sheet : book.sheets)
    for (const auto& [k, c] : sheet.cells())
      if (!c.number_format.empty() && !format_ids.count(c.number_format))
        format_ids.emplace(c.number_format, 164 + static_cast<int>(format_ids.size()));
  std::map<int, int> xf_of_format;
  int next_xf = 16;
  for (const auto& [code, id] : format_ids) xf_of_format[id] = next_xf++;

  // Shared strings.
  std::map<std::string, std::uint32_t> string_ids;
  std::vector<std::u16string> strings;
  std::uint32_t string_total = 0;
  auto string_id = [&](const std::string& text) {
    ++string_total;
    auto it = string_ids.find(text);
    if (it == string_ids.end()) {
      it = string_ids.emplace(text, static_cast<std::uint32_t>(strings.size())).first;
      strings.push_back(cell_text16(text));
    }
    return it->second;
  };

  // Worksheet substreams first (their string ids fill the table).
  std::size_t dropped = 0;
  std::vector<bytes_out> sheets;
  for (const auto& sheet : book.sheets) {
    bytes_out s;
    bof(s, 0x0010);
    for (const auto& [col, width] : sheet.column_widths()) {
      if (col >= max_xls_cols) continue;
      bytes_out r;
      r.u16(static_cast<unsigned>(col));
      r.u16(static_cast<unsigned>(col));
      double w = std::clamp(width * 256.0, 0.0, 65535.0);
      r.u16(static_cast<unsigned>(std::lround(w)));
      r.u16(15);
      r.u16(0);
      r.u16(0);
      record(s, 0x007D, r);
    }
    int max_row = -1, max_col = -1;
    bytes_out cells;
    for (const auto& [k, c] : sheet.cells()) {
      int row = worksheet::key_row(k), col = worksheet::key_col(k);
      if (c.kind == cell_kind::empty) continue;
      if (row >= max_xls_rows || col >= max_xls_cols) {
        ++dropped;
        continue;
      }
      int xf = 15;
      if (!c.number_format.empty()) xf = xf_of_format[format_ids[c.number_format]];
      bool numeric = c.kind == cell_kind::number || (c.kind == cell_kind::formula && c.result_is_number);
      bytes_out r;
      r.u16(static_cast<unsigned>(row));
      r.u16(static_cast<unsigned>(col));
      r.u16(static_cast<unsigned>(xf));
      if (numeric && std::isfinite(c.number)) {
        r.f64(c.number);
        record(cells, 0x0203, r);
      } else {
        r.u32(string_id(numeric ? workbook_number_text(c.number) : c.text));
        record(cells, 0x00FD, r);
      }
      max_row = std::max(max_row, row);
      max_col = std::max(max_col, col);
    }
    bytes_out dim;
    dim.u32(0);
    dim.u32(static_cast<std::uint32_t>(max_row + 1));
    dim.u16(0);
    dim.u16(static_cast<unsigned>(max_col + 1));
    dim.u16(0);
    record(s, 0x0200, dim);
    s.b.insert(s.b.end(), cells.b.begin(), cells.b.end());
    bytes_out window;
    window.u16(&sheet == &book.sheets.front() ? 0x06B6 : 0x02B6);
    window.u16(0);
    window.u16(0);
    window.u16(0x40);
    window.u16(0);
    window.u16(0);
    window.u16(0);
    window.u16(0);
    window.u16(0);
    record(s, 0x023E, window);
    eof(s);
    sheets.push_back(std::move(s));
  }
  if (dropped > 0)
    warning = std::to_string(dropped) + " cells beyond row 65536 or column 256 do not fit into an xls 97 file";

  // Workbook globals; the worksheet entries point at the substreams that
  // follow, so their offsets are patched once the globals are complete.
  bytes_out g;
  bof(g, 0x0005);
  {
    bytes_out r;
    r.u16(1200);  // texts are UTF-16
    record(g, 0x0042, r);
  }
  {
    bytes_out r;
    r.u16(0);
    r.u16(0);
    r.u16(0x4000);
    r.u16(0x2000);
    r.u16(0x0038);
    r.u16(0);
    r.u16(0);
    r.u16(1);
    r.u16(0x0258);
    record(g, 0x003D, r);
  }
  for (int i = 0; i < 5; ++i) {
    bytes_out r;
    r.u16(200);
    r.u16(0);
    r.u16(0x7FFF);
    r.u16(400);
    r.u16(0);
    r.u8(0);
    r.u8(0);
    r.u8(0);
    r.u8(0);
    std::u16string name = u"Arial";
    r.u8(static_cast<unsigned>(name.size()));
    r.u8(0x01);
    r.utf16(name);
    record(g, 0x0031, r);
  }
  for (const auto& [code, id] : format_ids) {
    bytes_out r;
    std::u16string c = utf8_to_utf16(code);
    if (c.size() > 255) c.resize(255);
    r.u16(static_cast<unsigned>(id));
    r.u16(static_cast<unsigned>(c.size()));
    r.u8(0x01);
    r.utf16(c);
    record(g, 0x041E, r);
  }
  auto xf = [&](int format, bool style) {
    bytes_out r;
    r.u16(0);
    r.u16(static_cast<unsigned>(format));
    r.u16(style ? 0xFFF5 : 0x0001);
    r.u8(0x20);
    r.u8(0);
    r.u8(0);
    r.u8(style ? 0 : (format ? 0x04 : 0));
    r.u32(0);
    r.u32(0);
    r.u16(0x20C0);
    record(g, 0x00E0, r);
  };
  for (int i = 0; i < 15; ++i) xf(0, true);
  xf(0, false);
  for (const auto& [id, x] : xf_of_format) xf(id, false);
  {
    bytes_out r;
    r.u16(0x8000);
    r.u8(0);
    r.u8(0xFF);
    record(g, 0x0293, r);
  }
  std::vector<std::size_t> offset_positions;
  for (const auto& sheet : book.sheets) {
    bytes_out r;
    r.u32(0);
    r.u8(0);
    r.u8(0);
    std::u16string name = utf8_to_utf16(sheet.name());
    if (name.size() > 255) name.resize(255);
    r.u8(static_cast<unsigned>(name.size()));
    r.u8(0x01);
    r.utf16(name);
    offset_positions.push_back(g.size() + 4);
    record(g, 0x0085, r);
  }
  shared_string_table(g, strings, string_total);
  eof(g);

  std::size_t offset = g.size();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    std::uint32_t pos = static_cast<std::uint32_t>(offset);
    for (int k = 0; k < 4; ++k) g.b[offset_positions[i] + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(pos >> (8 * k));
    offset += sheets[i].size();
  }
  for (auto& s : sheets) g.b.insert(g.b.end(), s.b.begin(), s.b.end());
  return std::move(g.b);
}

// ---------------------------------------------------------------------------
// Reading. Every count, length, offset and chain of the file is checked
// against the bytes that are there before it is used, so a damaged or
// crafted file is refused with a message and never read out of bounds, and
// nothing is allocated beyond what the file itself holds.

// One BIFF record: its type and where its body lies in the stream.
struct biff_record {
  unsigned type = 0;
  std::size_t body = 0, length = 0;
};

constexpr unsigned rec_bof = 0x0809, rec_eof = 0x000A, rec_continue = 0x003C;

// The record at `pos`, or false at the end of the stream.
bool record_at(const std::vector<std::uint8_t>& w, std::size_t pos, biff_record& r) {
  if (pos + 4 > w.size()) return false;
  r.type = le16(w, pos);
  r.length = le16(w, pos + 2);
  r.body = pos + 4;
  if (r.body + r.length > w.size()) throw xls_error("a record runs past the end of the workbook stream");
  return true;
}

// A record and the CONTINUE records after it, read as one run of bytes.
// Character data that reaches the end of a part goes on after a new option
// byte at the start of the next part, as BIFF8 stores it.
class record_reader {
 public:
  record_reader(const std::vector<std::uint8_t>& w, const biff_record& first) : w_(w) {
    parts_.push_back({first.body, first.length});
    biff_record r;
    for (std::size_t pos = first.body + first.length; record_at(w, pos, r) && r.type == rec_continue;
         pos = r.body + r.length)
      parts_.push_back({r.body, r.length});
    pos_ = first.body;
  }
  bool at_end() {
    settle();
    return left() == 0;
  }
  std::uint32_t u8() {
    settle();
    if (left() == 0) throw xls_error("a record is too short");
    return w_[pos_++];
  }
  std::uint32_t u16() {
    const std::uint32_t lo = u8();
    return lo | (u8() << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | (u16() << 16);
  }
  void skip(std::uint64_t n) {
    while (n > 0) {
      settle();
      if (left() == 0) throw xls_error("a record is too short");
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, left()));
      pos_ += k;
      n -= k;
    }
  }
  // `count` characters, one or two bytes each as the option byte says.
  std::string chars(std::size_t count, bool wide) {
    std::u16string units;
    while (units.size() < count) {
      if (left() == 0) {
        if (part_ + 1 >= parts_.size()) throw xls_error("a text runs past its record");
        pos_ = parts_[++part_].first;
        if (left() == 0) throw xls_error("a text runs past its record");
        wide = (w_[pos_++] & 0x01) != 0;
      }
      const std::size_t unit = wide ? 2 : 1;
      const std::size_t n = std::min(count - units.size(), left() / unit);
      if (n == 0) throw xls_error("a text character is split between records");
      for (std::size_t k = 0; k < n; ++k, pos_ += unit)
        units.push_back(static_cast<char16_t>(wide ? le16(w_, pos_) : w_[pos_]));
    }
    return utf16_to_utf8(units);
  }
  // A text with a 16-bit count and its option byte (XLUnicodeString).
  std::string text16() {
    const std::size_t count = u16();
    return chars(count, (u8() & 0x01) != 0);
  }

 private:
  std::size_t left() const { return parts_[part_].first + parts_[part_].second - pos_; }
  // Moves into the next part when this one is used up (outside of texts).
  void settle() {
    while (left() == 0 && part_ + 1 < parts_.size()) pos_ = parts_[++part_].first;
  }
  const std::vector<std::uint8_t>& w_;
  std::vector<std::pair<std::size_t, std::size_t>> parts_;
  std::size_t part_ = 0, pos_ = 0;
};

double f64_at(const std::vector<std::uint8_t>& w, std::size_t at) {
  const std::uint64_t bits = le32(w, at) | (std::uint64_t{le32(w, at + 4)} << 32);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// An RK number: a float's high 30 bits or a 30-bit integer, maybe / 100.
double rk_value(std::uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 0x01) ? v / 100.0 : v;
}

// Dates and times are numbers of days in a date or time format; they are
// read as texts "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
enum class date_kind { none, date, time, date_time };

date_kind kind_of_format(unsigned id, const std::map<unsigned, std::string>& formats) {
  if ((id >= 14 && id <= 17)) return date_kind::date;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return date_kind::time;
  if (id == 22) return date_kind::date_time;
  const auto it = formats.find(id);
  if (it == formats.end()) return date_kind::none;
  bool date = false, time = false, quoted = false, bracket = false;
  for (char c : it->second) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '[') bracket = true;
    else if (!quoted && c == ']') bracket = false;
    else if (quoted || bracket) continue;
    else if (c == 'y' || c == 'Y' || c == 'd' || c == 'D') date = true;
    else if (c == 'h' || c == 'H' || c == 's' || c == 'S') time = true;
  }
  return date && time ? date_kind::date_time : date ? date_kind::date : time ? date_kind::time : date_kind::none;
}

std::string date_text(double serial, date_kind kind, bool from_1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return workbook_number_text(serial);
  long long days = static_cast<long long>(std::floor(serial));
  long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  // The civil date of the day count from the workbook's epoch (1899-12-30,
  // or 1904-01-01).
  using namespace std::chrono;
  const sys_days epoch = from_1904 ? sys_days{year{1904} / January / 1} : sys_days{year{1899} / December / 30};
  const year_month_day date{epoch + std::chrono::days{days}};
  const long long y = static_cast<int>(date.year()), m = static_cast<unsigned>(date.month()),
                  d = static_cast<unsigned>(date.day());
  char buf[96];
  if (kind == date_kind::date)
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
  else if (kind == date_kind::time)
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  return buf;
}

struct sheet_entry {
  std::size_t position = 0;
  std::string name;
};

struct workbook_globals {
  std::size_t end = 0;  // where the globals end in the stream
  std::vector<sheet_entry> sheets;
  std::vector<std::string> strings;
  std::map<unsigned, std::string> formats;
  std::vector<date_kind> xf_dates;
  bool from_1904 = false;
};

workbook_globals read_globals(const std::vector<std::uint8_t>& w) {
  biff_record r;
  if (!record_at(w, 0, r) || r.type != rec_bof || r.length < 4) throw xls_error("no workbook globals");
  if (le16(w, r.body) != 0x0600) throw xls_error("older spreadsheet version");
  workbook_globals g;
  std::vector<unsigned> xf_formats;
  std::size_t pos = r.body + r.length;
  for (;;) {
    if (!record_at(w, pos, r)) throw xls_error("the workbook globals do not end");
    pos = r.body + r.length;
    if (r.type == rec_eof) break;
    switch (r.type) {
      case 0x002F: throw xls_error("protected");
      case 0x0022:  // DATEMODE
        if (r.length >= 2) g.from_1904 = le16(w, r.body) == 1;
        break;
      case 0x0085: {  // BOUNDSHEET8
        record_reader in(w, r);
        sheet_entry e;
        e.position = in.u32();
        in.u8();  // visibility
        const unsigned type = in.u8();
        const std::size_t count = in.u8();
        e.name = in.chars(count, (in.u8() & 0x01) != 0);
        if (type == 0) g.sheets.push_back(std::move(e));
        break;
      }
      case 0x041E: {  // FORMAT
        record_reader in(w, r);
        const unsigned id = in.u16();
        g.formats[id] = in.text16();
        break;
      }
      case 0x00E0:  // XF
        if (r.length < 4) throw xls_error("a cell format is too short");
        xf_formats.push_back(le16(w, r.body + 2));
        break;
      case 0x00FC: {  // SST and its CONTINUE records
        record_reader in(w, r);
        in.u32();  // references in the workbook
        const std::uint32_t unique = in.u32();
        while (g.strings.size() < unique && !in.at_end()) {
          const std::size_t count = in.u16();
          const unsigned options = in.u8();
          const std::uint32_t runs = (options & 0x08) ? in.u16() : 0;
          const std::uint32_t phonetic = (options & 0x04) ? in.u32() : 0;
          g.strings.push_back(in.chars(count, (options & 0x01) != 0));
          in.skip(4ull * runs + phonetic);
        }
        break;
      }
      default: break;
    }
  }
  for (unsigned f : xf_formats) g.xf_dates.push_back(kind_of_format(f, g.formats));
  g.end = pos;
  return g;
}

// The cells of one worksheet, from its BOF record to its EOF record
// (substreams nested in it, such as charts, are passed over), which must
// come before `limit`, where the next worksheet starts.
void read_sheet(const std::vector<std::uint8_t>& w, const workbook_globals& g, const sheet_entry& e,
                std::size_t limit, worksheet& sheet) {
  biff_record r;
  if (!record_at(w, e.position, r) || r.type != rec_bof) throw xls_error("worksheet position");
  std::size_t pos = r.body + r.length;
  int nested = 0;
  workbook_cell* pending_text = nullptr;  // a formula whose text result follows
  auto put = [&](std::uint32_t row, std::uint32_t col) -> workbook_cell* {
    if (row >= static_cast<std::uint32_t>(max_xls_rows) || col >= static_cast<std::uint32_t>(max_xls_cols))
      return nullptr;
    workbook_cell* c = sheet.cell_for_writing(static_cast<int>(row), static_cast<int>(col));
    *c = workbook_cell{};
    return c;
  };
  auto number = [&](std::uint32_t row, std::uint32_t col, std::uint32_t xf, double v) {
    workbook_cell* c = put(row, col);
    if (!c) return;
    const date_kind k = xf < g.xf_dates.size() ? g.xf_dates[xf] : date_kind::none;
    if (k != date_kind::none) {
      c->kind = cell_kind::text;
      c->text = date_text(v, k, g.from_1904);
    } else {
      c->kind = cell_kind::number;
      c->number = v;
    }
  };
  auto text = [&](std::uint32_t row, std::uint32_t col, std::string t) {
    if (workbook_cell* c = put(row, col)) {
      c->kind = cell_kind::text;
      c->text = std::move(t);
    }
  };
  for (;;) {
    if (pos >= limit || !record_at(w, pos, r)) throw xls_error("a worksheet does not end before the next one");
    pos = r.body + r.length;
    if (r.type == rec_bof) {
      ++nested;
      continue;
    }
    if (r.type == rec_eof) {
      if (nested-- == 0) break;
      continue;
    }
    if (nested > 0) continue;
    const std::size_t b = r.body, n = r.length;
    auto need = [&](std::size_t bytes) {
      if (n < bytes) throw xls_error("a cell record is too short");
    };
    if (r.type != 0x0207) pending_text = nullptr;
    switch (r.type) {
      case 0x00FD: {  // LABELSST
        need(10);
        const std::uint32_t index = le32(w, b + 6);
        if (index >= g.strings.size()) throw xls_error("a cell refers to a shared text that is not there");
        text(le16(w, b), le16(w, b + 2), g.strings[index]);
        break;
      }
      case 0x0203:  // NUMBER
        need(14);
        number(le16(w, b), le16(w, b + 2), le16(w, b + 4), f64_at(w, b + 6));
        break;
      case 0x027E:  // RK
        need(10);
        number(le16(w, b), le16(w, b + 2), le16(w, b + 4), rk_value(le32(w, b + 6)));
        break;
      case 0x00BD: {  // MULRK
        need(6);
        const std::uint32_t row = le16(w, b), first = le16(w, b + 2);
        for (std::size_t k = 0; 4 + 6 * k + 6 <= n - 2; ++k)
          number(row, first + static_cast<std::uint32_t>(k), le16(w, b + 4 + 6 * k), rk_value(le32(w, b + 6 + 6 * k)));
        break;
      }
      case 0x0204: {  // LABEL
        need(8);
        record_reader in(w, r);
        in.skip(6);
        text(le16(w, b), le16(w, b + 2), in.text16());
        break;
      }
      case 0x0205:  // BOOLERR: booleans as 0 and 1, errors left out
        need(8);
        if (w[b + 7] == 0) number(le16(w, b), le16(w, b + 2), 0xFFFF, w[b + 6] ? 1.0 : 0.0);
        break;
      case 0x0006: {  // FORMULA: its result
        need(20);
        const std::uint32_t row = le16(w, b), col = le16(w, b + 2);
        if (le16(w, b + 12) != 0xFFFF) {
          number(row, col, le16(w, b + 4), f64_at(w, b + 6));
        } else if (w[b + 6] == 0) {
          pending_text = put(row, col);
        } else if (w[b + 6] == 1) {
          number(row, col, 0xFFFF, w[b + 8] ? 1.0 : 0.0);
        } else if (w[b + 6] == 3) {
          text(row, col, {});
        }
        break;
      }
      case 0x0207:  // STRING: the text result of the formula before it
        if (pending_text) {
          record_reader in(w, r);
          pending_text->kind = cell_kind::text;
          pending_text->text = in.text16();
          pending_text = nullptr;
        }
        break;
      case 0x0221:  // ARRAY, SHRFMLA and TABLE may stand between FORMULA and STRING
      case 0x04BC:
      case 0x0236:
        break;
      default: pending_text = nullptr; break;
    }
  }
}

}  // namespace

bool write_xls(const workbook_model& book, std::vector<std::uint8_t>& out, std::string& error) {
  try {
    std::string warning;
    out = compound_file(workbook_stream(book, warning));
    error = warning;
    return true;
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    out.clear();
    return false;
  }
}

bool read_xls(const std::vector<std::uint8_t>& bytes, workbook_model& book, std::string& error) {
  static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() < 512 || std::memcmp(bytes.data(), signature, 8) != 0) {
    error = "not an xls 97 file (no compound file header)";
    return false;
  }
  std::vector<std::uint8_t> stream;
  try {
    stream = workbook_stream_of(bytes);
  } catch (const xls_error& e) {
    const std::string what = e.what();
    error = what == "older spreadsheet version" ? "not an xls 97 file (older spreadsheet version)"
                                                : "not a valid xls 97 file (damaged compound file: " + what + ")";
    return false;
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    return false;
  }
  try {
    const workbook_globals globals = read_globals(stream);
    if (globals.sheets.empty()) {
      error = "the file holds no worksheet";
      return false;
    }
    workbook_model result;
    result.sheets.clear();
    result.version = workbook_file_version::xls97;
    // Worksheets lie one after the other behind the globals, so that every
    // record is read once.
    std::vector<std::size_t> starts;
    for (const sheet_entry& e : globals.sheets) starts.push_back(e.position);
    std::sort(starts.begin(), starts.end());
    if (starts.front() < globals.end || std::adjacent_find(starts.begin(), starts.end()) != starts.end())
      throw xls_error("worksheet position");
    for (const sheet_entry& e : globals.sheets) {
      const auto next = std::upper_bound(starts.begin(), starts.end(), e.position);
      result.sheets.emplace_back(e.name);
      read_sheet(stream, globals, e, next == starts.end() ? stream.size() : *next, result.sheets.back());
    }
    book = std::move(result);
    return true;
  } catch (const xls_error& e) {
    const std::string what = e.what();
    if (what == "protected") error = "the file is protected by a password";
    else if (what == "older spreadsheet version") error = "not an xls 97 file (older spreadsheet version)";
    else error = "not a valid xls 97 file (" + what + ")";
    return false;
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    return false;
  }
}
