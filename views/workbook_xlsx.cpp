// xlsx files of the workbook: a zip container (minizip over a memory
// buffer) of XML parts, read with expat and written as generated text.

#include <expat.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "core/file_size_limit.h"
#include "core/text_encoding.h"
#include "views/workbook_formulas.h"
#include "views/workbook_files.h"

namespace {

// ---------------------------------------------------------------------------
// Zip container in memory.

struct memory_zip_file {
  // In a memory_zip_file exactly one of out and in is set: out when a container is built, in when
  // one is read. Neither buffer is owned here, so the caller's vector must outlive the zip handle
  // that works on it.
  std::vector<std::uint8_t>* out = nullptr;  // writing
  const std::uint8_t* in = nullptr;          // reading
  std::size_t size = 0;
  // Position of the next read or write. The callbacks keep it at or below size, because mem_seek
  // refuses a position past the end and mem_write raises size along with it.
  std::size_t pos = 0;
  bool error = false;
};

// minizip passes back whatever this returns as the stream of the later callbacks, so handing on
// the opaque pointer makes the memory_zip_file itself the stream. The file name and the mode play
// no part.
voidpf ZCALLBACK mem_open(voidpf opaque, const void*, int) { return opaque; }

// Returns a short count at the end of the buffer instead of failing, as fread does. With 10 bytes
// left, a request for 64 copies 10, and the next one returns 0.
uLong ZCALLBACK mem_read(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<memory_zip_file*>(stream);
  std::size_t avail = f->pos < f->size ? f->size - f->pos : 0;
  std::size_t n = std::min<std::size_t>(size, avail);
  const std::uint8_t* src = f->in ? f->in : (f->out ? f->out->data() : nullptr);
  if (n > 0 && src) std::memcpy(buf, src + f->pos, n);
  f->pos += n;
  return static_cast<uLong>(n);
}

// Overwrites at pos and grows the vector just as far as needed. minizip seeks back to fill in a
// local header once the sizes of a part are known, so a write may land in the middle, and the
// bytes after it must stay.
uLong ZCALLBACK mem_write(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* f = static_cast<memory_zip_file*>(stream);
  if (!f->out) {
    f->error = true;
    return 0;
  }
  if (f->pos + size > f->out->size()) f->out->resize(f->pos + size);
  std::memcpy(f->out->data() + f->pos, buf, size);
  f->pos += size;
  f->size = f->out->size();
  return size;
}

ZPOS64_T ZCALLBACK mem_tell(voidpf, voidpf stream) { return static_cast<memory_zip_file*>(stream)->pos; }

// Returns 0 on success and -1 on a refused move, leaving pos as it was.
long ZCALLBACK mem_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<memory_zip_file*>(stream);
  std::size_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = f->size; break;
    default: return -1;
  }
  // The first test keeps the sum in the second from wrapping round, since base is at most size as
  // well. The offset is unsigned, so a negative one arrives as a huge value and is refused; from
  // the end, only offset 0 passes.
  if (offset > f->size || base + offset > f->size) return -1;
  f->pos = base + offset;
  return 0;
}

// Nothing to release: the buffer belongs to the caller, and its bytes are still wanted after the
// container is closed.
int ZCALLBACK mem_close(voidpf, voidpf) { return 0; }
int ZCALLBACK mem_error(voidpf, voidpf stream) { return static_cast<memory_zip_file*>(stream)->error ? 1 : 0; }

// Bundles the callbacks with f as their shared state. f must stay at the same address as long as
// the zip handle lives, because the handle keeps this pointer and not a copy of the state.
zlib_filefunc64_def memory_functions(memory_zip_file* f) {
  zlib_filefunc64_def d{};
  d.zopen64_file = mem_open;
  d.zread_file = mem_read;
  d.zwrite_file = mem_write;
  d.ztell64_file = mem_tell;
  d.zseek64_file = mem_seek;
  d.zclose_file = mem_close;
  d.zerror_file = mem_error;
  d.opaque = f;
  return d;
}

// What a workbook may unpack and hold. A workbook from someone else holds
// results or measured data: at most what a measurement of the largest size
// (measurement_file_limit) holds. Its XML parts together unpack to at most
// four times that size (the markup around each value is about three times
// the value's text), and it holds at most one cell, and one shared string,
// per 64 bytes of such a measurement (1,048,576 of each, as many as a column
// of a sheet has rows) in at most 1024 worksheets. The parts are read and
// parsed piece by piece as they unpack, so a workbook beyond a limit is
// refused as soon as it passes it, before it holds the memory or the time.
constexpr std::uint64_t max_unpacked_bytes = 4 * measurement_file_limit.max_bytes;
// Same base as the byte limit: with 67,108,864 bytes allowed for a measurement, dividing by 64
// gives the 1,048,576 cells named above, and the unpacked limit is 256 MB.
constexpr std::uint64_t max_cells = measurement_file_limit.max_bytes / 64;
constexpr std::uint64_t max_shared_strings = measurement_file_limit.max_bytes / 64;
constexpr std::size_t max_sheets = 1024;

// Shifting by 20 bits divides by 1,048,576 and drops the remainder, so 268,435,456 bytes read "256
// MB".
std::string megabytes_text(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Counts what the reading of one workbook took against its limits and
// refuses it with the reason when it passes one.
class read_budget {
 public:
  // The total runs over the parts read through one zip_reader, so many small parts count like one
  // large part. A part that is read twice is counted twice.
  void unpacked(std::uint64_t bytes) {
    unpacked_ += bytes;
    if (unpacked_ > max_unpacked_bytes)
      throw std::runtime_error("it unpacks to more than " + megabytes_text(max_unpacked_bytes) + "; at most " +
                               megabytes_text(max_unpacked_bytes) + " are unpacked, so it was not read");
  }
  // Counts before it compares, so a workbook with exactly max_cells cells passes and the next cell
  // is refused. Cells without value or format count too, since each costs parsing time. The
  // exception starts inside an expat callback and reaches the caller through on_start and
  // parse_xml.
  void cell() {
    if (++cells_ > max_cells)
      throw std::runtime_error("it holds more than " + std::to_string(max_cells) + " cells; at most " +
                               std::to_string(max_cells) + " are read, so it was not read");
  }
  void shared_string() {
    if (++strings_ > max_shared_strings)
      throw std::runtime_error("it holds more than " + std::to_string(max_shared_strings) +
                               " shared strings; at most " + std::to_string(max_shared_strings) +
                               " are read, so it was not read");
  }
  // Static because the caller's list of worksheet entries is the count itself; nothing needs to be
  // summed up here.
  static void sheets(std::size_t count) {
    if (count > max_sheets)
      throw std::runtime_error("it holds more than " + std::to_string(max_sheets) + " worksheets; at most " +
                               std::to_string(max_sheets) + " are read, so it was not read");
  }

 private:
  std::uint64_t unpacked_ = 0, cells_ = 0, strings_ = 0;
};

// Opens a container over bytes that the caller keeps alive. The zip handle points at file_ inside
// this object, so the object has to stay where it was constructed. Call ok() before relying on the
// contents; has() is false for a container that did not open.
class zip_reader {
 public:
  explicit zip_reader(const std::vector<std::uint8_t>& bytes) {
    file_.in = bytes.data();
    file_.size = bytes.size();
    auto funcs = memory_functions(&file_);
    zip_ = unzOpen2_64("workbook", &funcs);
  }
  ~zip_reader() {
    if (zip_) unzClose(zip_);
  }
  bool ok() const { return zip_ != nullptr; }
  // The 2 asks minizip to ignore case in names. A hit also makes that part the current one of the
  // handle, which is what read_part opens next.
  bool has(const std::string& name) { return zip_ && unzLocateFile(zip_, name.c_str(), 2) == UNZ_OK; }
  read_budget& budget() { return budget_; }
  // Unpacks a part piece by piece into consume(data, size, last), counting
  // it against the budget. Throws std::runtime_error with the part's name on
  // any failure (and passes on what consume throws).
  void read_part(const std::string& name, const std::function<void(const char*, std::size_t, bool)>& consume) {
    if (!has(name)) throw std::runtime_error("part " + name + " is missing");
    if (unzOpenCurrentFile(zip_) != UNZ_OK) throw std::runtime_error("part " + name + " cannot be opened");
    // Closes the part when the budget or consume throws out of the loop. Without it the handle
    // would keep a part open that nobody reads any further.
    struct close_part {
      unzFile zip;
      ~close_part() {
        if (zip) unzCloseCurrentFile(zip);
      }
    } open{zip_};
    char buf[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip_, buf, sizeof buf)) > 0) {
      // Counted before the piece is handed on, so the piece that passes the limit is never parsed.
      // The overshoot is at most one buffer of 65,536 bytes.
      budget_.unpacked(static_cast<std::uint64_t>(n));
      consume(buf, static_cast<std::size_t>(n), false);
    }
    // Disarms the guard, because the close is done by hand here: minizip reports a checksum
    // mismatch of a fully read part only as the result of closing it.
    open.zip = nullptr;
    const int close_result = unzCloseCurrentFile(zip_);
    if (n < 0 || close_result == UNZ_CRCERROR) throw std::runtime_error("part " + name + " is damaged");
    // An empty last piece tells the consumer that the part is complete. It comes after the
    // checksum test, so a damaged part never gets its final call, although earlier pieces have
    // already been consumed by then.
    consume(buf, 0, true);
  }

 private:
  memory_zip_file file_;
  unzFile zip_ = nullptr;
  read_budget budget_;
};

// Builds a container in the caller's vector: construct, add each part, then finish. The vector is
// emptied at the start and must outlive the writer, and the writer must not move, since the zip
// handle points at file_.
class zip_writer {
 public:
  explicit zip_writer(std::vector<std::uint8_t>& out) {
    out.clear();
    file_.out = &out;
    auto funcs = memory_functions(&file_);
    zip_ = zipOpen2_64("workbook", APPEND_STATUS_CREATE, nullptr, &funcs);
  }
  // Acts only when finish was not called. Closing then still appends the directory to the vector,
  // but the result is lost, so success can be told from finish alone.
  ~zip_writer() {
    if (zip_) zipClose(zip_, nullptr);
  }
  bool add(const std::string& name, const std::string& data) {
    if (!zip_) return false;
    // A fixed date, 1 January 1980, the earliest a zip entry can hold. The clock thus leaves no
    // trace in the file, and the same parts give the same bytes.
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    // minizip has to know before the first byte whether the sizes of an entry need 64-bit fields,
    // so this is decided from the uncompressed length.
    bool large = data.size() >= 0xffffffffu;
    if (zipOpenNewFileInZip64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, large ? 1 : 0) != ZIP_OK)
      return false;
    std::size_t done = 0;
    while (done < data.size()) {
      // The length parameter of minizip is an unsigned int, so a long part goes in pieces of at
      // most 1 GiB. A part of 2.5 GiB takes three calls; an empty one takes none and is still a
      // valid entry.
      unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 1u << 30));
      if (zipWriteInFileInZip(zip_, data.data() + done, chunk) != ZIP_OK) return false;
      done += chunk;
    }
    return zipCloseFileInZip(zip_) == ZIP_OK;
  }
  // Writes the central directory, without which the bytes are no readable zip. The handle is
  // cleared whatever the result, so the destructor does not close it again and a later add returns
  // false.
  bool finish() {
    if (!zip_) return false;
    int r = zipClose(zip_, nullptr);
    zip_ = nullptr;
    return r == ZIP_OK && !file_.error;
  }

 private:
  memory_zip_file file_;
  zipFile zip_ = nullptr;
};

// ---------------------------------------------------------------------------
// XML reading: a thin SAX layer over expat with namespace prefixes dropped.

using xml_attributes = std::vector<std::pair<std::string, std::string>>;

// Files may bind the spreadsheet namespace to a prefix, so "x:row" and "row" both become "row" and
// the handlers compare plain names.
std::string local_name(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string(colon + 1) : std::string(name);
}

// Callbacks of one reader. A member left empty is skipped, so a reader sets just those it needs.
// The text of one element may arrive in several pieces, so text has to append.
struct xml_handler {
  std::function<void(const std::string& name, const xml_attributes& attributes)> start;
  std::function<void(const std::string& name)> end;
  std::function<void(const char* text, int length)> text;
};

struct xml_context {
  xml_handler* handler;
  std::string error;  // an error raised by a handler
  XML_Parser parser;
};

// An exception must not travel through the C frames of expat. It is caught here, its text is kept
// in the context, and the parser is stopped for good, which makes XML_Parse fail; parse_xml then
// throws again with the kept text.
void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attrs) {
  auto* ctx = static_cast<xml_context*>(user);
  if (!ctx->handler->start) return;
  xml_attributes a;
  // expat hands over names and values as alternating pointers ended by a null, hence the step of
  // two. Prefixes stay on the attribute names, because relationship_id has to see them.
  for (int i = 0; attrs[i]; i += 2) a.emplace_back(attrs[i], attrs[i + 1]);
  try {
    ctx->handler->start(local_name(name), a);
  } catch (const std::exception& e) {
    ctx->error = e.what();
    XML_StopParser(ctx->parser, XML_FALSE);
  }
}

void XMLCALL on_end(void* user, const XML_Char* name) {
  auto* ctx = static_cast<xml_context*>(user);
  if (!ctx->handler->end) return;
  try {
    ctx->handler->end(local_name(name));
  } catch (const std::exception& e) {
    ctx->error = e.what();
    XML_StopParser(ctx->parser, XML_FALSE);
  }
}

void XMLCALL on_text(void* user, const XML_Char* s, int len) {
  auto* ctx = static_cast<xml_context*>(user);
  if (ctx->handler->text) ctx->handler->text(s, len);
}

// Parses a whole part as it unpacks; throws std::runtime_error naming the part.
void parse_xml(zip_reader& zip, const std::string& part_name, xml_handler& h) {
  // Naming the encoding overrides whatever the XML declaration of the part says, so its bytes are
  // read as UTF-8 in any case.
  XML_Parser p = XML_ParserCreate("UTF-8");
  if (!p) throw std::runtime_error("out of memory");
  // Frees the parser on each way out, including exceptions from read_part.
  struct free_parser {
    XML_Parser p;
    ~free_parser() { XML_ParserFree(p); }
  } owner{p};
  xml_context ctx{&h, {}, p};
  XML_SetUserData(p, &ctx);
  XML_SetElementHandler(p, on_start, on_end);
  XML_SetCharacterDataHandler(p, on_text);
  // This callback runs outside expat, so throwing from it is allowed; read_part closes the part on
  // the way. An error kept from a handler goes first, because expat itself would report just that
  // parsing was aborted.
  zip.read_part(part_name, [&](const char* data, std::size_t size, bool last) {
    if (XML_Parse(p, data, static_cast<int>(size), last ? 1 : 0) == XML_STATUS_OK) return;
    if (!ctx.error.empty()) throw std::runtime_error(part_name + ": " + ctx.error);
    throw std::runtime_error(part_name + ": " + XML_ErrorString(XML_GetErrorCode(p)) + " at line " +
                             std::to_string(XML_GetCurrentLineNumber(p)));
  });
}

// Compares without prefix and returns the first match, or null when there is none. The pointer
// leads into a, so it holds no longer than the handler call that received the attributes.
const std::string* attribute(const xml_attributes& a, const char* name) {
  for (const auto& [k, v] : a)
    if (local_name(k.c_str()) == name) return &v;
  return nullptr;
}

// Relationship id attribute (r:id in any prefix, not a plain "id").
const std::string* relationship_id(const xml_attributes& a) {
  for (const auto& [k, v] : a)
    if (k.find(':') != std::string::npos && local_name(k.c_str()) == "id") return &v;
  return nullptr;
}

// The whole text has to be a number: "12" gives 12, while "", "+12", "12 " and "1.5" throw, as
// does a value beyond 64 bits. Negative numbers pass, so callers check the range. what names the
// value in the message.
long long to_integer(const std::string& s, const char* what) {
  long long v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::runtime_error(std::string("invalid ") + what + " \"" + s + "\"");
  return v;
}

double to_double(const std::string& s) {
  double v = 0;
  if (!workbook_parse_number(s, v)) throw std::runtime_error("invalid number \"" + s + "\"");
  return v;
}

// "B3" -> row 2, column 1 (0-based); false when it is no cell reference.
bool parse_cell_reference(const std::string& ref, int& row, int& col) {
  std::size_t i = 0;
  long long c = 0, r = 0;
  while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
    // Letters are digits of a base-26 number without a zero, A = 1 to Z = 26. For "AB12" c goes 1,
    // then 1 * 26 + 2 = 28, which gives column 27 counted from 0; the row becomes 11.
    c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    // Tested inside the loop, as the row is below, so a very long reference stops before the
    // number can overflow.
    if (c > max_sheet_cols) return false;
    ++i;
  }
  // Letters alone or digits alone are no cell. Signs like the $ of "$A$1" fail as well, here or in
  // the digit loop. row and col stay untouched when the result is false.
  if (i == 0 || i == ref.size()) return false;
  for (; i < ref.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return false;
    r = r * 10 + (ref[i] - '0');
    if (r > max_sheet_rows) return false;
  }
  if (r < 1) return false;
  row = static_cast<int>(r - 1);
  col = static_cast<int>(c - 1);
  return true;
}

// Resolves a relationship target against the folder of the part that owns it.
std::string resolve_target(const std::string& folder, const std::string& target) {
  // A leading slash means a path from the root of the package, so the folder is ignored:
  // "/xl/styles.xml" becomes "xl/styles.xml". Zip entry names carry no leading slash.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::vector<std::string> parts;
  // Appends the segments of one path, with ".." removing the last segment and "." or empty ones
  // skipped. Folder "xl/worksheets" and target "../styles.xml" give "xl/styles.xml". A ".." at the
  // root is dropped, so the result never starts with one.
  auto push_path = [&](const std::string& p) {
    std::size_t b = 0;
    while (b <= p.size()) {
      std::size_t e = p.find('/', b);
      if (e == std::string::npos) e = p.size();
      std::string seg = p.substr(b, e - b);
      if (seg == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!seg.empty() && seg != ".") {
        parts.push_back(seg);
      }
      b = e + 1;
    }
  };
  push_path(folder);
  push_path(target);
  std::string r;
  for (const auto& s : parts) r += (r.empty() ? "" : "/") + s;
  return r;
}

// The folder of a part inside the package ("" for a part at its root).
std::string part_folder_of(const std::string& part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

struct relationship {
  std::string type, target;
};

// Maps relationship ids to type and full part name. A container without this relationships part
// yields an empty map, not an error, and the callers fall back or complain themselves. When an id
// occurs twice, the later entry wins.
std::map<std::string, relationship> read_relationships(zip_reader& zip, const std::string& rels_name,
                                                       const std::string& folder) {
  std::map<std::string, relationship> rels;
  if (!zip.has(rels_name)) return rels;
  xml_handler h;
  h.start = [&](const std::string& name, const xml_attributes& a) {
    if (name != "Relationship") return;
    const std::string* id = attribute(a, "Id");
    const std::string* target = attribute(a, "Target");
    const std::string* type = attribute(a, "Type");
    const std::string* mode = attribute(a, "TargetMode");
    // External targets lie outside the package, so there is no part in the zip to resolve them to.
    if (!id || !target || (mode && *mode == "External")) return;
    rels[*id] = relationship{type ? *type : std::string(), resolve_target(folder, *target)};
  };
  parse_xml(zip, rels_name, h);
  return rels;
}

// Formats that files refer to by number without spelling out their code. An id not listed gives an
// empty code, so the cell is treated as having no number format.
std::string builtin_number_format(long long id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    default: return {};
  }
}

struct cell_style {
  std::string number_format;
  // Colour as 0xRRGGBB; a negative value means no fill.
  std::int32_t fill_rgb = -1;
};

// Returns one entry per xf of cellXfs, in file order, because the s attribute of a cell is an
// index into that list. Formats and fills are gathered first and joined after the parse. A missing
// part gives an empty list, which read_sheet treats as "no styles known".
std::vector<cell_style> read_styles(zip_reader& zip, const std::string& name) {
  std::vector<cell_style> styles;
  if (name.empty() || !zip.has(name)) return styles;
  std::map<long long, std::string> formats;
  std::vector<std::int32_t> fills;
  struct raw_xf {
    long long num_fmt = 0, fill = 0;
  };
  std::vector<raw_xf> xfs;
  // Elements of the same name stand in other places too: xf also in cellStyleXfs, fill also in
  // differential formats. Counting those would shift the indices that the cells and the xf entries
  // use.
  bool in_cell_xfs = false, in_fills = false;
  xml_handler h;
  h.start = [&](const std::string& el, const xml_attributes& a) {
    if (el == "numFmt") {
      const std::string* id = attribute(a, "numFmtId");
      const std::string* code = attribute(a, "formatCode");
      if (id && code) formats[to_integer(*id, "number format id")] = *code;
    } else if (el == "fills") {
      in_fills = true;
    } else if (el == "fill" && in_fills) {
      fills.push_back(-1);
    } else if (el == "fgColor" && in_fills && !fills.empty()) {
      const std::string* rgb = attribute(a, "rgb");
      // The value is usually eight digits with alpha first, so the last six are the colour:
      // "FFFFC000" gives 0xFFC000. Text that is no hex number is ignored, and a theme or indexed
      // colour has no rgb attribute, so it sets nothing.
      if (rgb && rgb->size() >= 6) {
        std::string hex = rgb->substr(rgb->size() - 6);
        unsigned v = 0;
        auto r = std::from_chars(hex.data(), hex.data() + 6, v, 16);
        if (r.ec == std::errc() && r.ptr == hex.data() + 6) fills.back() = static_cast<std::int32_t>(v);
      }
    } else if (el == "patternFill" && in_fills && !fills.empty()) {
      const std::string* type = attribute(a, "patternType");
      if (!type || *type != "solid") fills.back() = -2;  // no solid fill: no colour
    } else if (el == "cellXfs") {
      in_cell_xfs = true;
    } else if (el == "xf" && in_cell_xfs) {
      raw_xf x;
      if (const std::string* n = attribute(a, "numFmtId")) x.num_fmt = to_integer(*n, "number format id");
      if (const std::string* f = attribute(a, "fillId")) x.fill = to_integer(*f, "fill id");
      xfs.push_back(x);
    }
  };
  h.end = [&](const std::string& el) {
    if (el == "cellXfs") in_cell_xfs = false;
    if (el == "fills") in_fills = false;
  };
  parse_xml(zip, name, h);
  for (const auto& x : xfs) {
    cell_style s;
    auto f = formats.find(x.num_fmt);
    // A code spelled out in the file goes before the built-in one with the same id.
    s.number_format = f != formats.end() ? f->second : builtin_number_format(x.num_fmt);
    // A fill index out of range costs the cell just its colour; the file is still read.
    if (x.fill >= 0 && x.fill < static_cast<long long>(fills.size()) && fills[static_cast<std::size_t>(x.fill)] >= 0)
      s.fill_rgb = fills[static_cast<std::size_t>(x.fill)];
    styles.push_back(s);
  }
  return styles;
}

// Returns one string per si element, empty ones included, because cells refer to strings by
// position. The text runs of a rich string are joined, so runs "ab" and "cd" give "abcd" and their
// formatting is dropped.
std::vector<std::string> read_shared_strings(zip_reader& zip, const std::string& name) {
  std::vector<std::string> strings;
  if (name.empty() || !zip.has(name)) return strings;
  bool in_si = false, in_t = false;
  int phonetic_depth = 0;
  xml_handler h;
  h.start = [&](const std::string& el, const xml_attributes&) {
    if (el == "si") {
      zip.budget().shared_string();
      in_si = true;
      strings.emplace_back();
    } else if (el == "rPh") {
      // rPh holds the reading aid of East Asian text. Its t elements are not part of the cell's
      // text, so they are skipped while the depth is above 0.
      ++phonetic_depth;
    } else if (el == "t" && in_si && phonetic_depth == 0) {
      in_t = true;
    }
  };
  h.end = [&](const std::string& el) {
    if (el == "si") in_si = false;
    if (el == "rPh") --phonetic_depth;
    if (el == "t") in_t = false;
  };
  h.text = [&](const char* s, int len) {
    if (in_t && !strings.empty()) strings.back().append(s, static_cast<std::size_t>(len));
  };
  parse_xml(zip, name, h);
  return strings;
}

// Streams one worksheet part into sheet. The start handler notes position, type and style of a
// cell, the text handler fills the buffers, and the end of c puts them together. strings and
// styles must have been read before, since the cells index into them.
void read_sheet(zip_reader& zip, const std::string& name, worksheet& sheet, const std::vector<std::string>& strings,
                const std::vector<cell_style>& styles) {
  // Positions for rows and cells that leave out their r attribute, which the format allows. Both
  // start one before the first, so that adding 1 gives index 0.
  int current_row = -1, current_col = -1;
  bool in_cell = false;
  enum class capture { none, value, formula, inline_text } cap = capture::none;
  std::string type, value, formula, inline_text;
  bool has_value = false, has_formula = false;
  long long style = 0;
  int cell_row = 0, cell_col = 0;

  xml_handler h;
  h.start = [&](const std::string& el, const xml_attributes& a) {
    if (el == "row") {
      const std::string* r = attribute(a, "r");
      if (r) {
        long long v = to_integer(*r, "row number");
        if (v < 1 || v > max_sheet_rows) throw std::runtime_error("row number " + *r + " out of range");
        current_row = static_cast<int>(v - 1);
      } else {
        // A row without number follows the one before it: after row 5 it is row 6, index 5.
        ++current_row;
      }
      current_col = -1;
    } else if (el == "c") {
      zip.budget().cell();
      in_cell = true;
      const std::string* r = attribute(a, "r");
      // The cell's own reference decides its place, even against the row around it. Without one it
      // goes to the next column, so a cell after "C5" in that row lands in column D.
      if (r) {
        if (!parse_cell_reference(*r, cell_row, cell_col)) throw std::runtime_error("invalid cell reference \"" + *r + "\"");
      } else {
        cell_row = std::max(current_row, 0);
        cell_col = current_col + 1;
        if (cell_col >= max_sheet_cols) throw std::runtime_error("too many cells in a row");
      }
      current_col = cell_col;
      const std::string* t = attribute(a, "t");
      type = t ? *t : "n";
      const std::string* s = attribute(a, "s");
      style = s ? to_integer(*s, "style index") : 0;
      // The buffers are shared by the cells of the sheet, so leftovers of the previous cell have
      // to go before the new one is filled.
      value.clear();
      formula.clear();
      inline_text.clear();
      has_value = has_formula = false;
    } else if (in_cell && el == "v") {
      cap = capture::value;
      has_value = true;
    } else if (in_cell && el == "f") {
      cap = capture::formula;
      has_formula = true;
    } else if (in_cell && el == "t") {
      // Text of an inline string, which sits in t inside the cell. Several runs add up in the same
      // buffer, as it is cleared only at the next c.
      cap = capture::inline_text;
    } else if (el == "col") {
      const std::string* mn = attribute(a, "min");
      const std::string* mx = attribute(a, "max");
      const std::string* w = attribute(a, "width");
      const std::string* custom = attribute(a, "customWidth");
      // Only widths set by hand are taken over; defaults that a program wrote out are left aside.
      if (mn && mx && w && custom && (*custom == "1" || *custom == "true")) {
        long long lo = to_integer(*mn, "column"), hi = to_integer(*mx, "column");
        double width = to_double(*w);
        // Columns count from 1 in the file and from 0 in the model, so min 2 and max 4 set keys 1
        // to 3. A range of more than 256 columns is skipped whole: such a range describes the rest
        // of the sheet, and would add an entry for each of its columns.
        if (lo >= 1 && hi >= lo && hi <= max_sheet_cols && hi - lo < 256)
          for (long long c = lo; c <= hi; ++c) sheet.column_widths()[static_cast<int>(c - 1)] = width;
      }
    }
  };
  h.text = [&](const char* s, int len) {
    switch (cap) {
      case capture::value: value.append(s, static_cast<std::size_t>(len)); break;
      case capture::formula: formula.append(s, static_cast<std::size_t>(len)); break;
      case capture::inline_text: inline_text.append(s, static_cast<std::size_t>(len)); break;
      default: break;
    }
  };
  h.end = [&](const std::string& el) {
    // Ends the capture, so white space between elements does not get into a buffer.
    if (el == "v" || el == "f" || el == "t") {
      cap = capture::none;
      return;
    }
    if (el != "c") return;
    in_cell = false;
    workbook_cell c;
    // The result of the cell.
    bool is_number = false;
    double number = 0;
    std::string text;
    bool has_content = true;
    // Turns the type and the raw text into either a number or a text. A shared string without
    // index counts as no content, and an index beyond the list throws, because the text it stands
    // for cannot be known.
    if (type == "s") {
      if (!has_value) {
        has_content = false;
      } else {
        long long idx = to_integer(value, "shared string index");
        if (idx < 0 || idx >= static_cast<long long>(strings.size()))
          throw std::runtime_error("shared string index " + value + " out of range");
        text = strings[static_cast<std::size_t>(idx)];
      }
    } else if (type == "inlineStr") {
      text = inline_text;
    } else if (type == "str" || type == "e" || type == "d") {
      // Formula text results, error values such as "#DIV/0!" and ISO dates are all kept as the
      // text in the file. A formula alone counts as content, even when no result was stored.
      text = value;
      has_content = has_value || has_formula;
    } else if (type == "b") {
      if (has_value) {
        is_number = true;
        number = (value == "1" || value == "true") ? 1.0 : 0.0;
      } else {
        has_content = false;
      }
    } else {
      if (has_value) {
        is_number = true;
        number = to_double(value);
      } else {
        has_content = false;
      }
    }
    // In a shared formula the first cell carries the text and the others an empty f element that
    // refers to it. Those others are not expanded: they are kept as plain cells with their stored
    // result.
    bool shared_formula_reference = has_formula && formula.empty();
    if (has_formula && !shared_formula_reference) {
      // Keeps the stored result beside the formula, which write_xlsx falls back on when the
      // formula cannot be evaluated.
      c.kind = cell_kind::formula;
      c.formula = formula;
      c.result_is_number = is_number;
      c.number = number;
      c.text = text;
    } else if (!has_content) {
      c.kind = cell_kind::empty;
    } else if (is_number) {
      c.kind = cell_kind::number;
      c.number = number;
    } else {
      c.kind = cell_kind::text;
      c.text = text;
    }
    // An index past the list means a damaged file, except when no styles were read at all: then
    // the index is ignored and the cell keeps its value without format.
    if (style < 0 || (style > 0 && style >= static_cast<long long>(styles.size()) && !styles.empty()))
      throw std::runtime_error("style index " + std::to_string(style) + " out of range");
    // Index 0 is the default format and is not looked up. "General" is the same as having no
    // format, so it is stored as an empty code.
    if (style > 0 && style < static_cast<long long>(styles.size())) {
      c.number_format = styles[static_cast<std::size_t>(style)].number_format;
      if (c.number_format == "General") c.number_format.clear();
      c.fill_rgb = styles[static_cast<std::size_t>(style)].fill_rgb;
    }
    // An empty cell is worth keeping only for its format, such as a fill; otherwise it takes no
    // room in the sheet.
    if (c.kind == cell_kind::empty && !c.has_format()) return;
    workbook_cell* target = sheet.cell_for_writing(cell_row, cell_col);
    // Without a target for this position the cell is dropped and reading goes on.
    if (target) *target = std::move(c);
  };
  parse_xml(zip, name, h);
}

// ---------------------------------------------------------------------------
// Writing.

std::string cell_reference(int row, int col) {
  std::string letters;
  int c = col + 1;
  while (c > 0) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    c = (c - 1) / 26;
  }
  return letters + std::to_string(row + 1);
}

// The shortest text that reads back as the same double, with a point in any locale: 0.1 gives
// "0.1". An infinite value would give "inf", which is no number in the file, so number cells are
// tested for it first.
std::string number_xml(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string attribute_text(const std::string& s) { return xml_escape(s); }

// Tells whether a string needs xml:space="preserve", without which readers may trim blanks at its
// ends.
bool needs_space_preserve(const std::string& s) {
  if (s.empty()) return false;
  auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
  return blank(s.front()) || blank(s.back()) || s.find('\n') != std::string::npos;
}

// Puts a full alpha in front, as the file stores ARGB: 0x0000FF gives "FF0000FF". read_styles
// takes the last six digits back.
std::string hex_rgb(std::int32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "FF%06X", static_cast<unsigned>(rgb) & 0xffffffu);
  return buf;
}

}  // namespace

std::string xml_escape(const std::string& text) {
  // The text is made valid UTF-8 first, because one malformed byte would make the whole part
  // unreadable for an XML parser. Bytes of 0x80 and above can then be copied as they are.
  const std::string clean = valid_utf8(text);
  std::string out;
  out.reserve(clean.size() + 16);
  for (char ch : clean) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Line ends and tabs go out as character references, since a parser turns a raw carriage
      // return into a newline, and raw newlines and tabs in attribute values into spaces. Sheet
      // names and format codes are written as attributes.
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default:
        // Control characters cannot stand in XML 1.0 at all.
        if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
    }
  }
  return out;
}

// The sheets are generated first, because writing their cells fills the tables of styles and
// shared strings that the later parts list. Nothing goes into out before all parts exist as text.
// On failure out is empty and error is set.
bool write_xlsx(const workbook_model& book, std::vector<std::uint8_t>& out, std::string& error) {
  // Styles: one cell format per distinct (number format, fill) pair.
  std::map<std::string, int> custom_formats;  // format code -> id
  std::map<std::int32_t, int> fill_ids;       // rgb -> fill index
  std::map<std::pair<int, int>, int> xf_ids;  // (format id, fill id) -> xf index
  // Entry 0 is the default format, used by cells without an s attribute, so the formats found
  // later start at index 1.
  std::vector<std::pair<int, int>> xfs{{0, 0}};
  std::map<std::string, int> shared;  // string -> index
  std::vector<const std::string*> shared_list;
  std::size_t string_references = 0;

  // Returns the xf index of a cell and registers its format on first use. The first cell with
  // format "0.00" and fill 0x0000FF gets format id 164, fill 2 and xf 1; a second cell with the
  // same pair gets 1 again.
  auto style_of = [&](const workbook_cell& c) -> int {
    if (!c.has_format()) return 0;
    int fmt = 0;
    if (!c.number_format.empty()) {
      auto it = custom_formats.find(c.number_format);
      // Ids below 164 belong to built-in formats, so custom ones count from there.
      if (it == custom_formats.end()) it = custom_formats.emplace(c.number_format, 164 + static_cast<int>(custom_formats.size())).first;
      fmt = it->second;
    }
    int fill = 0;
    if (c.fill_rgb >= 0) {
      auto it = fill_ids.find(c.fill_rgb);
      // Fills 0 and 1 are fixed by the format, none and gray125, and are written below ahead of
      // the colours, so the first colour is number 2.
      if (it == fill_ids.end()) it = fill_ids.emplace(c.fill_rgb, 2 + static_cast<int>(fill_ids.size())).first;
      fill = it->second;
    }
    auto key = std::make_pair(fmt, fill);
    auto it = xf_ids.find(key);
    if (it == xf_ids.end()) {
      it = xf_ids.emplace(key, static_cast<int>(xfs.size())).first;
      xfs.push_back(key);
    }
    return it->second;
  };
  // Gives equal texts one index and counts each use: "a", "b", "a" return 0, 1, 0, with 3
  // references to 2 strings, which become count and uniqueCount of the table.
  auto string_index = [&](const std::string& s) {
    ++string_references;
    auto it = shared.find(s);
    if (it == shared.end()) {
      it = shared.emplace(s, static_cast<int>(shared_list.size())).first;
      // Points at the key inside the map. Nodes of std::map do not move on later inserts, so the
      // pointers stay good until the table is written; a container that relocates its elements
      // would break them.
      shared_list.push_back(&it->first);
    }
    return it->second;
  };

  // A workbook whose first sheet is empty opens on the first sheet that
  // holds cells.
  std::size_t opening_sheet = 0;
  if (!book.sheets.empty() && book.sheets.front().empty())
    for (std::size_t i = 1; i < book.sheets.size(); ++i)
      if (!book.sheets[i].empty()) {
        opening_sheet = i;
        break;
      }

  std::vector<std::string> sheet_xml;
  // Has to be a reference: the opening sheet is recognised by comparing addresses, which a copy
  // would never match.
  for (const worksheet& sheet : book.sheets) {
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    x += "<dimension ref=\"A1:" + cell_reference(sheet.last_used_row(), sheet.last_used_col()) + "\"/>";
    if (opening_sheet > 0)
      x += std::string("<sheetViews><sheetView") + (&sheet == &book.sheets[opening_sheet] ? " tabSelected=\"1\"" : "") +
           " workbookViewId=\"0\"/></sheetViews>";
    if (!sheet.column_widths().empty()) {
      x += "<cols>";
      for (const auto& [col, width] : sheet.column_widths())
        x += "<col min=\"" + std::to_string(col + 1) + "\" max=\"" + std::to_string(col + 1) + "\" width=\"" +
             number_xml(width) + "\" customWidth=\"1\"/>";
      x += "</cols>";
    }
    x += "<sheetData>";
    // Row currently open, -1 before the first. A row element is opened when the row number
    // changes, so cells() has to deliver the cells row by row, or one row would be written in
    // several pieces.
    int open_row = -1;
    for (const auto& [k, c] : sheet.cells()) {
      int r = worksheet::key_row(k), col = worksheet::key_col(k);
      // Skipped before its row is opened, so such a cell leaves no empty row element behind.
      if (c.kind == cell_kind::empty && !c.has_format()) continue;
      if (r != open_row) {
        if (open_row >= 0) x += "</row>";
        x += "<row r=\"" + std::to_string(r + 1) + "\">";
        open_row = r;
      }
      int style = style_of(c);
      std::string head = "<c r=\"" + cell_reference(r, col) + "\"";
      // Index 0 is what a reader assumes without the attribute, so it is left out.
      if (style) head += " s=\"" + std::to_string(style) + "\"";
      switch (c.kind) {
        case cell_kind::empty: x += head + "/>"; break;
        case cell_kind::text: x += head + " t=\"s\"><v>" + std::to_string(string_index(c.text)) + "</v></c>"; break;
        case cell_kind::number:
          if (std::isfinite(c.number))
            x += head + "><v>" + number_xml(c.number) + "</v></c>";
          else  // the file format holds no infinite numbers: keep the text that reads back
            x += head + " t=\"s\"><v>" + std::to_string(string_index(workbook_number_text(c.number))) + "</v></c>";
          break;
        // Three outcomes, in this order: a freshly evaluated number, the stored finite number, or
        // the stored text marked as a string result. The formula text in the file carries no
        // leading "=", so "=A1+B1" is written as "A1+B1".
        case cell_kind::formula: {
          std::string f = c.formula;
          if (!f.empty() && f[0] == '=') f.erase(0, 1);
          // The value the formula has now goes with it, for readers that do
          // not compute.
          if (const auto now = evaluate_cell_formula(sheet, f))
            x += head + "><f>" + xml_escape(f) + "</f><v>" + number_xml(*now) + "</v></c>";
          else if (c.result_is_number && std::isfinite(c.number))
            x += head + "><f>" + xml_escape(f) + "</f><v>" + number_xml(c.number) + "</v></c>";
          else
            x += head + " t=\"str\"><f>" + xml_escape(f) + "</f><v>" + xml_escape(c.text) + "</v></c>";
          break;
        }
      }
    }
    if (open_row >= 0) x += "</row>";
    x += "</sheetData></worksheet>";
    sheet_xml.push_back(std::move(x));
  }

  std::string content_types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  // Sheet i is number i + 1 in its file name, here as in the relationships and in the names of the
  // zip entries below; the three places have to agree.
  for (std::size_t i = 0; i < book.sheets.size(); ++i)
    content_types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  content_types += "</Types>";

  std::string root_rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";

  std::string workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  if (opening_sheet > 0)
    workbook += "<bookViews><workbookView activeTab=\"" + std::to_string(opening_sheet) + "\"/></bookViews>";
  workbook += "<sheets>";
  std::string workbook_rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    workbook += "<sheet name=\"" + attribute_text(book.sheets[i].name()) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    workbook_rels += "<Relationship Id=\"rId" + n +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  // Sheets take rId1 up to their count and the two shared parts follow: with 3 sheets, styles is
  // rId4 and shared strings rId5.
  std::size_t next = book.sheets.size() + 1;
  workbook += "</sheets></workbook>";
  workbook_rels += "<Relationship Id=\"rId" + std::to_string(next) +
                   "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                   "Target=\"styles.xml\"/>";
  workbook_rels += "<Relationship Id=\"rId" + std::to_string(next + 1) +
                   "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                   "Target=\"sharedStrings.xml\"/></Relationships>";

  std::string styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  if (!custom_formats.empty()) {
    styles += "<numFmts count=\"" + std::to_string(custom_formats.size()) + "\">";
    for (const auto& [code, id] : custom_formats)
      styles += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + attribute_text(code) + "\"/>";
    styles += "</numFmts>";
  }
  styles += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>";
  // The map runs by colour, but the xf entries refer to fills by position, so the colours are put
  // back in the order of their ids. If 0xFF0000 got id 2 and then 0x0000FF id 3, the map lists
  // blue first, while red has to be written first.
  std::vector<std::int32_t> fills_in_order(fill_ids.size());
  for (const auto& [rgb, id] : fill_ids) fills_in_order[static_cast<std::size_t>(id - 2)] = rgb;
  styles += "<fills count=\"" + std::to_string(2 + fills_in_order.size()) +
            "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
  for (std::int32_t rgb : fills_in_order)
    styles += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + hex_rgb(rgb) +
              "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
  styles += "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  styles += "<cellXfs count=\"" + std::to_string(xfs.size()) + "\">";
  // Written in the order of registration, since the s attributes already in the sheet text are
  // positions in this list.
  for (const auto& [fmt, fill] : xfs) {
    styles += "<xf numFmtId=\"" + std::to_string(fmt) + "\" fontId=\"0\" fillId=\"" + std::to_string(fill) +
              "\" borderId=\"0\" xfId=\"0\"";
    if (fmt) styles += " applyNumberFormat=\"1\"";
    if (fill) styles += " applyFill=\"1\"";
    styles += "/>";
  }
  styles += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>";

  std::string strings =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
      std::to_string(string_references) + "\" uniqueCount=\"" + std::to_string(shared_list.size()) + "\">";
  // Same order as the indices already written into the cells.
  for (const std::string* s : shared_list) {
    strings += needs_space_preserve(*s) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    strings += xml_escape(*s);
    strings += "</t></si>";
  }
  strings += "</sst>";

  zip_writer zip(out);
  // Stops at the first part that fails; the loop below then adds no sheets either.
  bool ok = zip.add("[Content_Types].xml", content_types) && zip.add("_rels/.rels", root_rels) &&
            zip.add("xl/workbook.xml", workbook) && zip.add("xl/_rels/workbook.xml.rels", workbook_rels) &&
            zip.add("xl/styles.xml", styles) && zip.add("xl/sharedStrings.xml", strings);
  for (std::size_t i = 0; ok && i < sheet_xml.size(); ++i)
    ok = zip.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet_xml[i]);
  // finish comes first in the expression so that it runs even after a failed add. The container is
  // then closed before out is cleared, and the writer's destructor no longer writes into it.
  ok = zip.finish() && ok;
  if (!ok) {
    error = "the xlsx container could not be written";
    out.clear();
  }
  return ok;
}

// Follows the relationships from the package root to the workbook part and from there to the
// sheets, strings and styles. Errors below arrive as exceptions and end as false with a text in
// error; book is then unchanged.
bool read_xlsx(const std::vector<std::uint8_t>& bytes, workbook_model& book, std::string& error) {
  try {
    zip_reader zip(bytes);
    if (!zip.ok()) throw std::runtime_error("not an xlsx file (no zip container)");
    // The usual name, kept when the root relationships are missing or name no office document. The
    // types are compared by their ending, so the namespace in front of it does not matter.
    std::string workbook_part = "xl/workbook.xml";
    for (const auto& [id, rel] : read_relationships(zip, "_rels/.rels", ""))
      if (rel.type.ends_with("/officeDocument")) workbook_part = rel.target;
    if (!zip.has(workbook_part)) throw std::runtime_error("not an xlsx file (no workbook part)");
    std::string folder = part_folder_of(workbook_part);
    // The relationships of a part lie in a _rels folder beside it, under its name plus ".rels":
    // "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
    std::string rels_name = (folder.empty() ? "" : folder + "/") + "_rels/" +
                            workbook_part.substr(workbook_part.rfind('/') == std::string::npos ? 0 : workbook_part.rfind('/') + 1) +
                            ".rels";
    auto rels = read_relationships(zip, rels_name, folder);

    struct sheet_entry {
      std::string name, part;
    };
    std::vector<sheet_entry> entries;
    xml_handler h;
    // Collects the sheets in the order of the workbook part, which is the order of the tabs; the
    // map of relationships is sorted by id and could not give it.
    h.start = [&](const std::string& el, const xml_attributes& a) {
      if (el != "sheet") return;
      const std::string* name = attribute(a, "name");
      const std::string* rid = relationship_id(a);
      if (!name || !rid) throw std::runtime_error("worksheet entry without name or relationship");
      auto it = rels.find(*rid);
      if (it == rels.end()) throw std::runtime_error("worksheet \"" + *name + "\" has no part");
      entries.push_back({*name, it->second.target});
      // Checked with each entry, so a part with too many sheets stops the parse right at the first
      // one beyond the limit.
      read_budget::sheets(entries.size());
    };
    parse_xml(zip, workbook_part, h);
    if (entries.empty()) throw std::runtime_error("the workbook holds no worksheet");

    // Both parts are optional: a name left empty makes the readers below return empty lists.
    std::string strings_part, styles_part;
    for (const auto& [id, rel] : rels) {
      if (rel.type.ends_with("/sharedStrings")) strings_part = rel.target;
      if (rel.type.ends_with("/styles")) styles_part = rel.target;
    }
    auto strings = read_shared_strings(zip, strings_part);
    auto styles = read_styles(zip, styles_part);

    workbook_model result;
    result.sheets.clear();
    result.version = workbook_file_version::xlsx;
    for (const auto& e : entries) {
      // Added before its part is looked up, so an entry whose part is not in the container still
      // keeps its name and its place among the tabs.
      result.sheets.emplace_back(e.name);
      // Chart sheets and other non-worksheet parts show as empty worksheets.
      if (zip.has(e.part)) read_sheet(zip, e.part, result.sheets.back(), strings, styles);
    }
    // The model of the caller is replaced only here, after each sheet was read without an error.
    book = std::move(result);
    return true;
  } catch (const std::bad_alloc&) {
    // A fixed text in place of the library's own wording. This handler has to stand before the
    // general one, because std::bad_alloc derives from std::exception.
    error = "not enough memory";
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}
