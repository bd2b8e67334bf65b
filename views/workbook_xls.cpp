// xls 97 files of the workbook. Writing: BIFF8 records (workbook globals
// with fonts, number formats, cell formats, worksheet entries and the shared
// string table; one substream per worksheet with its cells) inside a
// compound file of 512-byte sectors. Reading: libfreexl.

#include <freexl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "views/workbook_files.h"

namespace {

// ---------------------------------------------------------------------------
// UTF-8 to UTF-16 code units (texts of the model are UTF-8).

std::u16string to_utf16(const std::string& utf8) {
  std::string s = sanitize_utf8(utf8);
  std::u16string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0, n = s.size();
  while (i < n) {
    std::uint32_t cp;
    unsigned char c = p[i];
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if ((c & 0xe0) == 0xc0) {
      cp = ((c & 0x1fu) << 6) | (p[i + 1] & 0x3fu);
      i += 2;
    } else if ((c & 0xf0) == 0xe0) {
      cp = ((c & 0x0fu) << 12) | ((p[i + 1] & 0x3fu) << 6) | (p[i + 2] & 0x3fu);
      i += 3;
    } else {
      cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3fu) << 12) | ((p[i + 2] & 0x3fu) << 6) | (p[i + 3] & 0x3fu);
      i += 4;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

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
  std::u16string t = to_utf16(text);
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
    std::u16string c = to_utf16(code);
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
    std::u16string name = to_utf16(sheet.name());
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
// Compound file (version 3, 512-byte sectors) holding one stream "Workbook".

constexpr std::uint32_t free_sector = 0xFFFFFFFF, end_of_chain = 0xFFFFFFFE, fat_sector = 0xFFFFFFFD,
                        difat_sector = 0xFFFFFFFC, no_stream = 0xFFFFFFFF;

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::vector<std::uint8_t> compound_file(std::vector<std::uint8_t> stream) {
  // Streams below 4096 bytes would belong in the mini stream; padding the
  // workbook stream keeps every byte in ordinary sectors.
  if (stream.size() < 4096) stream.resize(4096, 0);
  const std::size_t sector = 512;
  std::size_t n_stream = (stream.size() + sector - 1) / sector;
  std::size_t n_dir = 1, n_fat = 1, n_difat = 0;
  for (;;) {
    std::size_t total = n_stream + n_dir + n_fat + n_difat;
    std::size_t need_fat = (total + 127) / 128;
    std::size_t need_difat = need_fat > 109 ? (need_fat - 109 + 126) / 127 : 0;
    if (need_fat == n_fat && need_difat == n_difat) break;
    n_fat = need_fat;
    n_difat = need_difat;
  }
  std::size_t first_dir = n_stream, first_fat = n_stream + n_dir, first_difat = first_fat + n_fat;
  std::size_t total = first_difat + n_difat;
  std::vector<std::uint8_t> out(sector * (1 + total), 0);

  // Header.
  static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), signature, 8);
  put16(out, 24, 0x003E);
  put16(out, 26, 0x0003);
  put16(out, 28, 0xFFFE);
  put16(out, 30, 9);
  put16(out, 32, 6);
  put32(out, 44, static_cast<std::uint32_t>(n_fat));
  put32(out, 48, static_cast<std::uint32_t>(first_dir));
  put32(out, 56, 4096);
  put32(out, 60, end_of_chain);
  put32(out, 64, 0);
  put32(out, 68, n_difat ? static_cast<std::uint32_t>(first_difat) : end_of_chain);
  put32(out, 72, static_cast<std::uint32_t>(n_difat));
  for (std::size_t i = 0; i < 109; ++i)
    put32(out, 76 + 4 * i, i < n_fat ? static_cast<std::uint32_t>(first_fat + i) : free_sector);
  auto sector_at = [&](std::size_t id) { return sector * (1 + id); };

  // Stream data.
  std::memcpy(out.data() + sector_at(0), stream.data(), stream.size());

  // Directory: root entry and the workbook stream.
  auto dir_entry = [&](std::size_t index, const std::u16string& name, std::uint8_t type, std::uint32_t child,
                       std::uint32_t start, std::uint32_t size) {
    std::size_t at = sector_at(first_dir) + 128 * index;
    for (std::size_t k = 0; k < name.size(); ++k) put16(out, at + 2 * k, name[k]);
    put16(out, at + 64, name.empty() ? 0 : static_cast<unsigned>(2 * (name.size() + 1)));
    out[at + 66] = type;
    out[at + 67] = 1;
    put32(out, at + 68, no_stream);
    put32(out, at + 72, no_stream);
    put32(out, at + 76, child);
    put32(out, at + 116, start);
    put32(out, at + 120, size);
  };
  dir_entry(0, u"Root Entry", 5, 1, end_of_chain, 0);
  dir_entry(1, u"Workbook", 2, no_stream, 0, static_cast<std::uint32_t>(stream.size()));
  dir_entry(2, u"", 0, no_stream, 0, 0);
  dir_entry(3, u"", 0, no_stream, 0, 0);

  // Allocation table.
  std::vector<std::uint32_t> fat(n_fat * 128, free_sector);
  for (std::size_t i = 0; i < n_stream; ++i)
    fat[i] = i + 1 < n_stream ? static_cast<std::uint32_t>(i + 1) : end_of_chain;
  fat[first_dir] = end_of_chain;
  for (std::size_t i = 0; i < n_fat; ++i) fat[first_fat + i] = fat_sector;
  for (std::size_t i = 0; i < n_difat; ++i) fat[first_difat + i] = difat_sector;
  for (std::size_t i = 0; i < fat.size(); ++i) put32(out, sector_at(first_fat) + 4 * i, fat[i]);

  // Extra allocation-table locations beyond the 109 of the header.
  for (std::size_t d = 0; d < n_difat; ++d) {
    std::size_t at = sector_at(first_difat + d);
    for (std::size_t k = 0; k < 127; ++k) {
      std::size_t fat_index = 109 + d * 127 + k;
      put32(out, at + 4 * k, fat_index < n_fat ? static_cast<std::uint32_t>(first_fat + fat_index) : free_sector);
    }
    put32(out, at + 508, d + 1 < n_difat ? static_cast<std::uint32_t>(first_difat + d + 1) : end_of_chain);
  }
  return out;
}

// A file in the system temporary folder, removed when it goes out of scope
// (freexl reads files by name only).
class temporary_file {
 public:
  temporary_file() {
    std::string pattern = (std::filesystem::temp_directory_path() / "workbook_XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkstemp(buf.data());
    if (fd_ >= 0) path_ = buf.data();
  }
  ~temporary_file() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool write(const std::vector<std::uint8_t>& bytes) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The compound file structure that freexl relies on without checking all of
// it: a damaged header or directory makes it read beyond its own buffers.
// Returns what is wrong, or nothing when every sector that the allocation
// table, the directory, the mini stream and the workbook stream use lies
// inside the file and every chain ends.
std::string compound_file_problem(const std::vector<std::uint8_t>& b) {
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  constexpr std::uint32_t end = 0xFFFFFFFEu;
  const unsigned major = u16(26), shift = u16(30);
  if (u16(28) != 0xFFFE) return "byte order mark";
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return "sector size";
  if (u16(32) != 6) return "mini sector size";
  const std::size_t sector = std::size_t{1} << shift;
  if (b.size() < 2 * sector) return "no sector";
  // Whole sectors after the header sector.
  const std::size_t sectors = b.size() / sector - 1;
  auto at = [&](std::uint32_t id) { return (static_cast<std::size_t>(id) + 1) * sector; };
  const std::size_t per_sector = sector / 4;

  // Allocation table sectors: 109 in the header, the rest in a DIFAT chain.
  const std::uint32_t n_fat = u32(44);
  if (n_fat == 0 || n_fat > sectors) return "allocation table size";
  std::vector<std::uint32_t> fat_sectors;
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < n_fat; ++i) fat_sectors.push_back(u32(76 + 4 * i));
  std::uint32_t difat = u32(68);
  for (std::size_t steps = 0; fat_sectors.size() < n_fat; ++steps) {
    if (difat >= sectors || steps > sectors) return "allocation table locations";
    for (std::size_t k = 0; k + 1 < per_sector && fat_sectors.size() < n_fat; ++k)
      fat_sectors.push_back(u32(at(difat) + 4 * k));
    difat = u32(at(difat) + sector - 4);
  }
  std::vector<std::uint32_t> fat;
  fat.reserve(fat_sectors.size() * per_sector);
  for (std::uint32_t id : fat_sectors) {
    if (id >= sectors) return "allocation table sector";
    for (std::size_t k = 0; k < per_sector; ++k) fat.push_back(u32(at(id) + 4 * k));
  }
  // Length of the chain from `first` in sectors; 0 when it leaves the file,
  // loops or does not end.
  auto chain = [&](std::uint32_t first, const std::vector<std::uint32_t>& table, std::size_t limit) -> std::size_t {
    std::size_t n = 0;
    for (std::uint32_t id = first; id != end; id = table[id]) {
      if (id >= limit || id >= table.size() || ++n > limit) return 0;
    }
    return n;
  };

  // Directory: names of at most 32 characters, streams inside the file.
  const std::uint32_t first_dir = u32(48);
  const std::size_t dir_sectors = chain(first_dir, fat, sectors);
  if (dir_sectors == 0) return "directory";
  const std::uint32_t cutoff = u32(56);
  std::uint32_t root_start = end;
  std::uint64_t root_size = 0;
  struct stream_entry {
    std::uint32_t start;
    std::uint64_t size;
    bool workbook;
  };
  std::vector<stream_entry> small, large;
  std::uint32_t id = first_dir;
  for (std::size_t s = 0; s < dir_sectors; ++s, id = fat[id]) {
    for (std::size_t e = 0; e < sector / 128; ++e) {
      const std::size_t entry = at(id) + 128 * e;
      const unsigned name_bytes = u16(entry + 64), type = b[entry + 66];
      if (name_bytes > 64 || name_bytes % 2 != 0) return "directory entry name";
      if (type == 0) continue;
      const std::uint32_t start = u32(entry + 116);
      // Version 3 files keep only the low 32 bits of a stream size.
      const std::uint64_t size = major == 3 ? u32(entry + 120) : (u32(entry + 120) | (std::uint64_t{u32(entry + 124)} << 32));
      if (type == 5) {
        if (s != 0 || e != 0) return "root entry";
        root_start = start;
        root_size = size;
      } else if (type == 2 && size > 0) {
        bool workbook = name_bytes == 18;
        for (std::size_t k = 0; workbook && k < 8; ++k) workbook = u16(entry + 2 * k) == static_cast<unsigned>("Workbook"[k]);
        (size < cutoff ? small : large).push_back({start, size, workbook});
      }
    }
  }
  if (root_start == end && root_size > 0) return "mini stream";
  for (const auto& st : large) {
    std::size_t n = chain(st.start, fat, sectors);
    if (n == 0 || n * sector < st.size) return "stream outside the file";
    if (!st.workbook) continue;
    // Every worksheet entry of the workbook globals must point at the start
    // of a worksheet; freexl loses track of its cells otherwise.
    std::vector<std::uint8_t> w;
    std::uint32_t sid = st.start;
    for (std::size_t k = 0; k < n; ++k, sid = fat[sid])
      w.insert(w.end(), b.begin() + static_cast<long>(at(sid)), b.begin() + static_cast<long>(at(sid) + sector));
    w.resize(static_cast<std::size_t>(st.size));
    auto w16 = [&](std::size_t p) { return static_cast<unsigned>(w[p] | (w[p + 1] << 8)); };
    for (std::size_t p = 0; p + 4 <= w.size();) {
      const unsigned type = w16(p), length = w16(p + 2);
      if (type == 0x000A || p + 4 + length > w.size()) break;
      if (type == 0x0085 && length >= 4) {
        const std::size_t bof = w16(p + 4) | (static_cast<std::size_t>(w16(p + 6)) << 16);
        if (bof + 4 > w.size() || w16(bof) != 0x0809) return "worksheet position";
      }
      p += 4 + length;
    }
  }
  if (small.empty()) return {};
  // Mini stream: 64-byte sectors inside the root entry's stream.
  const std::size_t root_sectors = chain(root_start, fat, sectors);
  if (root_sectors == 0 || root_sectors * sector < root_size) return "mini stream outside the file";
  std::vector<std::uint32_t> mini_fat;
  const std::size_t mini_fat_sectors = chain(u32(60), fat, sectors);
  id = u32(60);
  for (std::size_t s = 0; s < mini_fat_sectors; ++s, id = fat[id])
    for (std::size_t k = 0; k < per_sector; ++k) mini_fat.push_back(u32(at(id) + 4 * k));
  const std::size_t mini_sectors = static_cast<std::size_t>(root_size / 64);
  for (const auto& st : small) {
    std::size_t n = chain(st.start, mini_fat, mini_sectors);
    if (n == 0 || n * 64 < st.size) return "small stream outside the file";
  }
  return {};
}

std::string freexl_message(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND: return "file not found";
    case FREEXL_INSUFFICIENT_MEMORY: return "not enough memory";
    case FREEXL_CRAFTED_FILE: return "the file is severely damaged";
    default: return "not a valid xls 97 file (code " + std::to_string(code) + ")";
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
  if (std::string problem = compound_file_problem(bytes); !problem.empty()) {
    error = "not a valid xls 97 file (damaged compound file: " + problem + ")";
    return false;
  }
  temporary_file file;
  if (!file.write(bytes)) {
    error = "no temporary file could be written";
    return false;
  }
  const void* handle = nullptr;
  int rc = freexl_open(file.path().c_str(), &handle);
  struct closer {
    const void* h;
    ~closer() {
      if (h) freexl_close(h);
    }
  } close_it{handle};
  if (rc != FREEXL_OK) {
    error = freexl_message(rc);
    return false;
  }
  unsigned int biff = 0, password = 0, sheet_count = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_VERSION, &biff) != FREEXL_OK || biff != FREEXL_BIFF_VER_8) {
    error = "not an xls 97 file (older spreadsheet version)";
    return false;
  }
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
    error = "the file is protected by a password";
    return false;
  }
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheet_count) != FREEXL_OK || sheet_count == 0) {
    error = "the file holds no worksheet";
    return false;
  }
  workbook_model result;
  result.sheets.clear();
  result.version = workbook_file_version::xls97;
  for (unsigned short i = 0; i < sheet_count; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || freexl_select_active_worksheet(handle, i) != FREEXL_OK) {
      error = "worksheet " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
    result.sheets.emplace_back(name ? std::string(name) : std::string());
    worksheet& sheet = result.sheets.back();
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
      error = "worksheet " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
    for (unsigned int r = 0; r < rows && r < static_cast<unsigned>(max_xls_rows); ++r) {
      for (unsigned short c = 0; c < cols && c < max_xls_cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
          error = "cell " + std::to_string(r + 1) + "/" + std::to_string(c + 1) + " cannot be read";
          return false;
        }
        workbook_cell cell;
        switch (v.type) {
          case FREEXL_CELL_INT:
            cell.kind = cell_kind::number;
            cell.number = v.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            cell.kind = cell_kind::number;
            cell.number = v.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            cell.kind = cell_kind::text;
            cell.text = v.value.text_value ? v.value.text_value : "";
            break;
          default: continue;
        }
        *sheet.cell_for_writing(static_cast<int>(r), c) = std::move(cell);
      }
    }
  }
  book = std::move(result);
  return true;
}
