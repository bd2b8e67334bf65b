/*
 * Reads and writes a small record kept in rotating fixed regions, so that a damaged newest copy
 * leaves an older one readable. Reading takes the file's bytes in one go and picks the valid
 * region with the highest counter. Writing needs a successful open(), which scans the headers and
 * sets the counter that each write() then turns into a region and advances. Both sides share the
 * helpers that open the file, decode a header and compute the checksum, so the header layout has
 * to change in all of them together.
 */
#include "core/record_slot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error_text.h"
#include "core/file_io.h"

namespace {

constexpr char slot_magic[8] = {'R', 'S', 'L', 'O', 'T', '0', '0', '1'};
// Three regions of 16384 bytes make 49152 bytes, the size of a newly made file and the most a
// reader looks at.
constexpr std::size_t slot_file_bytes = record_slot_regions * record_slot_region_bytes;
// Counters from here on are taken as no write, so counting on never wraps.
constexpr std::uint64_t slot_counter_limit = std::uint64_t{1} << 62;

static_assert(record_slot_region_bytes % 4096 == 0);
// The header's fields lie at fixed offsets: magic at 0, counter at 8, length at 16, checksum at
// 20, together 24 bytes.
static_assert(record_slot_header_bytes == sizeof(slot_magic) + 8 + 4 + 4);

std::uint64_t get_u64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Starts at the most significant byte, so the result does not depend on the machine's byte
  // order: bytes 01 02 followed by six zeros give 0x0201, which is 513.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t get_u32(const unsigned char* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void put_u64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_u32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// CRC-32 (zlib's) of the header's counter and length, then the record.
std::uint32_t slot_checksum(const unsigned char* counter_and_length, const unsigned char* record, std::size_t size) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // The 12 bytes are the 8 of the counter and the 4 of the length, which lie next to each other in
  // the header. Covering them means a header from one write does not match the record of another.
  crc = ::crc32(crc, counter_and_length, 12);
  crc = ::crc32(crc, record, static_cast<uInt>(size));
  return static_cast<std::uint32_t>(crc);
}

// The counter of a region's header whose magic matches and whose counter is
// below the limit, whatever its checksum; nothing else.
bool region_counter(const unsigned char* region, std::size_t available, std::uint64_t& counter) {
  if (available < record_slot_header_bytes) return false;
  if (std::memcmp(region, slot_magic, sizeof(slot_magic)) != 0) return false;
  // The counter is set even where the limit then rejects it, so callers use it only after a true
  // result.
  counter = get_u64(region + 8);
  return counter < slot_counter_limit;
}

// Reads up to size bytes at offset at, fewer only where the file ends;
// false with errno set.
bool read_up_to(int fd, void* data, std::size_t size, std::size_t at, std::size_t& got) {
  got = 0;
  auto* p = static_cast<char*>(data);
  while (got < size) {
    // pread leaves the descriptor's file position alone, and a short read simply continues at the
    // next missing byte.
    const ssize_t n = ::pread(fd, p + got, size - got, static_cast<off_t>(at + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens path for reading or writing without following a link; refuses what
// is not a regular file. -1 with *error set (and errno that of the open
// where the open itself failed).
int open_slot_file(const std::string& path, int flags, std::string* error) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    set_error(error, e == ELOOP ? "Could not open " + path + ": it is a symbolic link."
                                : "Could not open " + path + ": " + std::strerror(e));
    // Building the message may change errno, and record_slot_writer::open() tells a missing file
    // from other failures by it.
    errno = e;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = errno;
    ::close(fd);
    set_error(error, S_ISREG(st.st_mode) ? "Could not open " + path + ": " + std::strerror(e)
                                         : "Could not open " + path + ": it is not a regular file.");
    return -1;
  }
  // Regular files never block; the flag only kept a FIFO from stopping the open.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

record_slot_reading record_slot_from_bytes(std::string_view bytes) {
  record_slot_reading best;
  const std::size_t size = std::min(bytes.size(), slot_file_bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t r = 0; r < record_slot_regions; ++r) {
    const std::size_t start = r * record_slot_region_bytes;
    if (start >= size) break;
    const unsigned char* region = data + start;
    const std::size_t available = std::min(size - start, record_slot_region_bytes);
    std::uint64_t counter = 0;
    if (!region_counter(region, available, counter)) continue;
    const std::uint32_t length = get_u32(region + 16);
    // region_counter() has already required a full header, so the subtraction cannot wrap. A file
    // cut to 100 bytes leaves 76 for the record, and a length of 77 skips the region before the
    // checksum would read past the end.
    if (length > record_slot_capacity || length > available - record_slot_header_bytes) continue;
    const unsigned char* record = region + record_slot_header_bytes;
    if (slot_checksum(region + 8, record, length) != get_u32(region + 20)) continue;
    // With regions holding counters 6, 4 and 5 the first one stays the best. Should two valid
    // regions carry the same counter, the earlier region wins.
    if (best.found && counter <= best.counter) continue;
    best.found = true;
    best.counter = counter;
    best.bytes.assign(reinterpret_cast<const char*>(record), length);
  }
  return best;
}

bool read_record_slot(const std::string& path, record_slot_reading& out, std::string* error) {
  const int fd = open_slot_file(path, O_RDONLY, error);
  if (fd < 0) return false;
  std::string bytes(slot_file_bytes, '\0');
  std::size_t got = 0;
  if (!read_up_to(fd, bytes.data(), bytes.size(), 0, got)) {
    const int e = errno;
    ::close(fd);
    set_error(error, "Could not read " + path + ": " + std::strerror(e));
    return false;
  }
  ::close(fd);
  // Cut to what was read, so that the zero filling of a short file is not taken for file content.
  bytes.resize(got);
  out = record_slot_from_bytes(bytes);
  return true;
}

record_slot_writer::~record_slot_writer() { close(); }

bool record_slot_writer::open(const std::string& path, std::string* error) {
  // An object that is already open lets go of its old file first, even if opening the new one then
  // fails.
  close();
  int fd = open_slot_file(path, O_RDWR, error);
  if (fd < 0 && errno == ENOENT) {
    const std::string zeros(slot_file_bytes, '\0');
    std::string why;
    const new_file_outcome made = save_new_file_atomically(path, zeros, &why);
    // name_taken: another writer made it meanwhile; open what is there.
    if (made != new_file_outcome::saved && made != new_file_outcome::name_taken) {
      set_error(error, why);
      return false;
    }
    fd = open_slot_file(path, O_RDWR, error);
  }
  if (fd < 0) return false;

  // The next counter follows every header of the file, torn ones included.
  std::uint64_t highest = 0;
  for (std::size_t r = 0; r < record_slot_regions; ++r) {
    unsigned char header[record_slot_header_bytes];
    std::size_t got = 0;
    if (!read_up_to(fd, header, sizeof(header), r * record_slot_region_bytes, got)) {
      const int e = errno;
      ::close(fd);
      set_error(error, "Could not read " + path + ": " + std::strerror(e));
      return false;
    }
    std::uint64_t counter = 0;
    // Counters 6, 4 and 5 make the next write 7, which goes to region 1 and replaces 4, the
    // oldest. A file of zeros has no magic, so highest stays 0 and the first write is number 1.
    if (region_counter(header, got, counter) && counter > highest) highest = counter;
  }
  if (highest + 1 >= slot_counter_limit) {
    ::close(fd);
    set_error(error, "Could not write " + path + ": its write counter is used up.");
    return false;
  }
  // The members are set only after every check has passed; a failed open() leaves the object
  // closed.
  fd_ = fd;
  path_ = path;
  next_counter_ = highest + 1;
  return true;
}

bool record_slot_writer::write(std::string_view bytes, std::string* error) {
  if (fd_ < 0) {
    set_error(error, "Could not write the record: no slot file is open.");
    return false;
  }
  // This bound also keeps the region's write inside its 16384 bytes and lets the length fit its
  // 32-bit field.
  if (bytes.size() > record_slot_capacity) {
    set_error(error, "Could not write " + path_ + ": the record of " + std::to_string(bytes.size()) +
                         " bytes is longer than the " + std::to_string(record_slot_capacity) + " bytes a slot holds.");
    return false;
  }
  if (next_counter_ >= slot_counter_limit) {
    set_error(error, "Could not write " + path_ + ": its write counter is used up.");
    return false;
  }
  // Only the header and the record are written. Bytes of a longer, older record may remain behind
  // them, and the stored length keeps readers away from those.
  std::string region(record_slot_header_bytes + bytes.size(), '\0');
  auto* p = reinterpret_cast<unsigned char*>(region.data());
  std::memcpy(p, slot_magic, sizeof(slot_magic));
  put_u64(p + 8, next_counter_);
  put_u32(p + 16, static_cast<std::uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(p + record_slot_header_bytes, bytes.data(), bytes.size());
  // Computed last, since it reads the counter, length and record back from the buffer. It does not
  // cover its own four bytes.
  put_u32(p + 20, slot_checksum(p + 8, p + record_slot_header_bytes, bytes.size()));
  // Counter 7 gives index 1 and so file offset 16384.
  const std::size_t index = static_cast<std::size_t>(next_counter_ % record_slot_regions);
  if (!write_all_at(fd_, region.data(), region.size(), static_cast<std::int64_t>(index * record_slot_region_bytes))) {
    set_error(error, "Could not write " + path_ + ": " + std::strerror(errno));
    return false;
  }
  // Advanced only after a complete write: a retry after a failure reuses the same counter and
  // region, and does not touch the other two.
  ++next_counter_;
  return true;
}

bool record_slot_writer::flush(std::string* error) {
  if (fd_ < 0) {
    set_error(error, "Could not flush the record: no slot file is open.");
    return false;
  }
  while (::fdatasync(fd_) != 0) {
    if (errno == EINTR) continue;
    set_error(error, "Could not flush " + path_ + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// May be called repeatedly; it returns the object to its initial state, ready for another open().
// It does not flush, so a caller that needs the last write on disk calls flush() before.
void record_slot_writer::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  next_counter_ = 1;
}
