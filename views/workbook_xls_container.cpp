/*
 * Wraps the workbook stream in a compound file for writing and extracts it again for reading. The
 * writer first settles how many sectors each part needs, then fills one zeroed buffer in the order
 * header, stream, directory, allocation table and extra table locations. The reader goes from the
 * header to the allocation table, from there to the directory, and then follows the chain of the
 * stream it found. Both address sector `id` at (id + 1) times the sector size, because the header
 * takes the first place. The reader reports a bad structure by throwing xls_error, whose text
 * read_xls puts into its message.
 */
#include "views/workbook_xls_container.h"

#include <cstring>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Compound file (version 3, 512-byte sectors) holding one stream "Workbook".

constexpr std::uint32_t free_sector = 0xFFFFFFFF, end_of_chain = 0xFFFFFFFE, fat_sector = 0xFFFFFFFD,
                        difat_sector = 0xFFFFFFFC, no_stream = 0xFFFFFFFF;

// Writes the low byte first whatever the byte order of the machine. The bytes are overwritten in
// place, so `b` must already reach to `at` + 4.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> compound_file(std::vector<std::uint8_t> stream) {
  // Streams below 4096 bytes would belong in the mini stream; padding the
  // workbook stream keeps every byte in ordinary sectors.
  if (stream.size() < 4096) stream.resize(4096, 0);
  const std::size_t sector = 512;
  std::size_t n_stream = (stream.size() + sector - 1) / sector;
  std::size_t n_dir = 1, n_fat = 1, n_difat = 0;
  // The allocation table also has entries for its own sectors and for the extra location sectors,
  // so the counts are repeated until they agree. With 127 stream sectors the first total is 129,
  // which needs 2 table sectors; the next total of 130 still needs 2, and the loop ends.
  for (;;) {
    std::size_t total = n_stream + n_dir + n_fat + n_difat;
    std::size_t need_fat = (total + 127) / 128;
    // The header holds 109 table locations and each extra sector 127 more plus a link. 110 table
    // sectors need one extra sector, 237 need two.
    std::size_t need_difat = need_fat > 109 ? (need_fat - 109 + 126) / 127 : 0;
    if (need_fat == n_fat && need_difat == n_difat) break;
    n_fat = need_fat;
    n_difat = need_difat;
  }
  std::size_t first_dir = n_stream, first_fat = n_stream + n_dir, first_difat = first_fat + n_fat;
  std::size_t total = first_difat + n_difat;
  // The zero fill also supplies the header fields not set below and the rest of a partly used last
  // stream sector.
  std::vector<std::uint8_t> out(sector * (1 + total), 0);

  // Header.
  static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), signature, 8);
  put16(out, 24, 0x003E);
  put16(out, 26, 0x0003);
  put16(out, 28, 0xFFFE);
  // Sector sizes are stored as powers of two: 9 means 512 bytes, and the 6 below means 64-byte
  // mini sectors.
  put16(out, 30, 9);
  put16(out, 32, 6);
  put32(out, 44, static_cast<std::uint32_t>(n_fat));
  put32(out, 48, static_cast<std::uint32_t>(first_dir));
  put32(out, 56, 4096);
  // There is no mini stream, so its table has an empty chain and a count of 0.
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
    // The length is in bytes and includes a closing zero character: "Workbook" gives 2 * (8 + 1) =
    // 18.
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
  // The size recorded is the padded one, so a short workbook is read back with zero bytes after
  // its last record.
  dir_entry(1, u"Workbook", 2, no_stream, 0, static_cast<std::uint32_t>(stream.size()));
  dir_entry(2, u"", 0, no_stream, 0, 0);
  dir_entry(3, u"", 0, no_stream, 0, 0);

  // Allocation table.
  std::vector<std::uint32_t> fat(n_fat * 128, free_sector);
  // The stream lies in consecutive sectors, so each entry names the next one. For 8 sectors,
  // entries 0 to 6 hold 1 to 7 and entry 7 holds the end mark.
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
      // The numbering continues after the header's 109: the first extra sector starts at table
      // sector 109, the second at 236.
      std::size_t fat_index = 109 + d * 127 + k;
      put32(out, at + 4 * k, fat_index < n_fat ? static_cast<std::uint32_t>(first_fat + fat_index) : free_sector);
    }
    put32(out, at + 508, d + 1 < n_difat ? static_cast<std::uint32_t>(first_difat + d + 1) : end_of_chain);
  }
  return out;
}

// The stream "Workbook" of a compound file: its sectors must lie inside the
// file, its chain end, and the mini stream hold it when it is a small one.
std::vector<std::uint8_t> workbook_stream_of(const std::vector<std::uint8_t>& b) {
  // The header fields reach up to byte 511 and are read before the size check below; read_xls
  // passes on only files of at least 512 bytes.
  auto u16 = [&](std::size_t at) { return le16(b, at); };
  auto u32 = [&](std::size_t at) { return le32(b, at); };
  constexpr std::uint32_t end = 0xFFFFFFFEu;
  const unsigned major = u16(26), shift = u16(30);
  if (u16(28) != 0xFFFE) throw xls_error("byte order mark");
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) throw xls_error("sector size");
  if (u16(32) != 6) throw xls_error("mini sector size");
  const std::size_t sector = std::size_t{1} << shift;
  // At least one whole sector must follow the header. The division below drops an incomplete last
  // sector, so an id below `sectors` lies wholly inside the file.
  if (b.size() < 2 * sector) throw xls_error("no sector");
  // Whole sectors after the header sector.
  const std::size_t sectors = b.size() / sector - 1;
  auto at = [&](std::uint32_t id) { return (static_cast<std::size_t>(id) + 1) * sector; };
  const std::size_t per_sector = sector / 4;

  // Allocation table sectors: 109 in the header, the rest in a DIFAT chain.
  const std::uint32_t n_fat = u32(44);
  // Table sectors are themselves sectors of the file, which bounds the count and with it the
  // memory reserved below.
  if (n_fat == 0 || n_fat > sectors) throw xls_error("allocation table size");
  std::vector<std::uint32_t> fat_sectors;
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < n_fat; ++i) fat_sectors.push_back(u32(76 + 4 * i));
  std::uint32_t difat = u32(68);
  for (std::size_t steps = 0; fat_sectors.size() < n_fat; ++steps) {
    // The end mark is larger than the sector count, so a location chain that ends too early is
    // refused here too.
    if (difat >= sectors || steps > sectors) throw xls_error("allocation table locations");
    for (std::size_t k = 0; k + 1 < per_sector && fat_sectors.size() < n_fat; ++k)
      fat_sectors.push_back(u32(at(difat) + 4 * k));
    difat = u32(at(difat) + sector - 4);
  }
  std::vector<std::uint32_t> fat;
  fat.reserve(fat_sectors.size() * per_sector);
  for (std::uint32_t id : fat_sectors) {
    if (id >= sectors) throw xls_error("allocation table sector");
    for (std::size_t k = 0; k < per_sector; ++k) fat.push_back(u32(at(id) + 4 * k));
  }
  // Length of the chain from `first` in sectors; 0 when it leaves the file,
  // loops or does not end.
  auto chain = [&](std::uint32_t first, const std::vector<std::uint32_t>& table, std::size_t limit) -> std::size_t {
    std::size_t n = 0;
    for (std::uint32_t id = first; id != end; id = table[id]) {
      // A chain without repeats cannot be longer than `limit`, so a higher count means a loop. A
      // nonzero result lets the later walks follow the same chain without checking again.
      if (id >= limit || id >= table.size() || ++n > limit) return 0;
    }
    return n;
  };

  // Directory: names of at most 32 characters; the root entry and the
  // workbook stream.
  const std::uint32_t first_dir = u32(48);
  const std::size_t dir_sectors = chain(first_dir, fat, sectors);
  if (dir_sectors == 0) throw xls_error("directory");
  const std::uint32_t cutoff = u32(56);
  std::uint32_t root_start = end, book_start = end;
  std::uint64_t root_size = 0, book_size = 0;
  bool found = false, old_book = false;
  auto named = [&](std::size_t entry, unsigned name_bytes, const char* name) {
    if (name_bytes != 2 * (std::strlen(name) + 1)) return false;
    for (std::size_t k = 0; name[k]; ++k)
      if (u16(entry + 2 * k) != static_cast<unsigned char>(name[k])) return false;
    return true;
  };
  std::uint32_t id = first_dir;
  for (std::size_t s = 0; s < dir_sectors; ++s, id = fat[id]) {
    for (std::size_t e = 0; e < sector / 128; ++e) {
      const std::size_t entry = at(id) + 128 * e;
      const unsigned name_bytes = u16(entry + 64), type = b[entry + 66];
      // The name field is 64 bytes long, so this keeps the comparison in `named` inside the entry.
      if (name_bytes > 64 || name_bytes % 2 != 0) throw xls_error("directory entry name");
      if (type == 0) continue;
      const std::uint32_t start = u32(entry + 116);
      // Version 3 files keep only the low 32 bits of a stream size.
      const std::uint64_t size =
          major == 3 ? u32(entry + 120) : (u32(entry + 120) | (std::uint64_t{u32(entry + 124)} << 32));
      if (type == 5) {
        if (s != 0 || e != 0) throw xls_error("root entry");
        root_start = start;
        root_size = size;
      } else if (type == 2 && !found && named(entry, name_bytes, "Workbook")) {
        found = true;
        book_start = start;
        book_size = size;
      } else if (type == 2 && named(entry, name_bytes, "Book")) {
        old_book = true;
      }
    }
  }
  // read_xls compares the text "older spreadsheet version" to choose its message, so both places
  // must change together.
  if (!found) throw xls_error(old_book ? "older spreadsheet version" : "no workbook stream");
  if (book_size == 0) throw xls_error("empty workbook stream");

  std::vector<std::uint8_t> out;
  if (book_size >= cutoff) {
    const std::size_t n = chain(book_start, fat, sectors);
    // The chain must hold at least `book_size` bytes, so the resize at the end only cuts off the
    // unused tail: 5000 bytes in ten 512-byte sectors are copied as 5120 and cut.
    if (n == 0 || n * sector < book_size) throw xls_error("stream outside the file");
    out.reserve(n * sector);
    for (std::uint32_t sid = book_start; sid != end; sid = fat[sid])
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at(sid)),
                 b.begin() + static_cast<std::ptrdiff_t>(at(sid) + sector));
  } else {
    // A small stream: 64-byte sectors inside the root entry's stream.
    const std::size_t root_sectors = chain(root_start, fat, sectors);
    // Together with the mini sector count taken from `root_size`, this keeps the index into
    // `root_chain` below within range.
    if (root_sectors == 0 || root_sectors * sector < root_size) throw xls_error("mini stream outside the file");
    std::vector<std::uint32_t> mini_fat;
    // A result of 0 is not refused here: the mini table stays empty, and the chain lookup below
    // then gives 0 and throws.
    const std::size_t mini_fat_sectors = chain(u32(60), fat, sectors);
    id = u32(60);
    for (std::size_t s = 0; s < mini_fat_sectors; ++s, id = fat[id])
      for (std::size_t k = 0; k < per_sector; ++k) mini_fat.push_back(u32(at(id) + 4 * k));
    const std::size_t mini_sectors = static_cast<std::size_t>(root_size / 64);
    const std::size_t n = chain(book_start, mini_fat, mini_sectors);
    if (n == 0 || n * 64 < book_size) throw xls_error("small stream outside the file");
    std::vector<std::uint32_t> root_chain;
    for (std::uint32_t sid = root_start; sid != end; sid = fat[sid]) root_chain.push_back(sid);
    for (std::uint32_t m = book_start; m != end; m = mini_fat[m]) {
      const std::size_t offset = static_cast<std::size_t>(m) * 64;
      // Mini sector 10 starts at offset 640 of the root stream; with 512-byte sectors that is byte
      // 128 of the second sector in its chain.
      const std::size_t pos = at(root_chain[offset / sector]) + offset % sector;
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(pos),
                 b.begin() + static_cast<std::ptrdiff_t>(pos + 64));
    }
  }
  out.resize(static_cast<std::size_t>(book_size));
  return out;
}
