#pragma once
// A file with a fixed place for one small record that is rewritten in place,
// for a writer that must have the record on disk before it goes on and
// rewrites it several times for each piece of work (the station's filing
// records). Writing it costs one flush of a file that exists, where a record
// saved as a new file costs a new file, its rename, a flush of its folder
// and, once it is removed, a freed file that the file system keeps aside.
//
// The file holds `record_slot_regions` regions of `record_slot_region_bytes`
// each (4 KiB aligned, so that no two share a disk block). Write n goes to
// region n % regions: a header (magic "RSLOT001", the write's counter n as
// 64-bit little-endian, the record's length as 32-bit little-endian, the
// CRC-32 of counter, length and record) and the record. The record read is
// the one of the region with the highest counter whose checksum holds, so a
// write cut off by a stop (a torn region) leaves the writes before it as
// they were. An empty record marks the slot free. A caller that flushes the
// writes it relies on therefore reads after any stop either its last
// flushed record or one written after it, as long as it writes no more
// than record_slot_regions - 1 records after a flush before it flushes
// again (the next one goes into the flushed record's region; a torn write
// that a writer finds on opening counts as one of them).
//
// The file is the program's own, but it lies in a folder others may write:
// reading it trusts no length or counter in it and reads no more than the
// regions' bytes; a counter of 2^62 or more is taken as no write at all, so
// that counting on from one never wraps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t record_slot_region_bytes = 16384;
constexpr std::size_t record_slot_regions = 3;
// The bytes of a region's header, and the longest record a slot file holds.
constexpr std::size_t record_slot_header_bytes = 24;
constexpr std::size_t record_slot_capacity = record_slot_region_bytes - record_slot_header_bytes;

struct record_slot_reading {
  bool found = false;         // some region holds a whole record
  std::uint64_t counter = 0;  // its write's counter
  std::string bytes;          // the record; empty: the slot is free
};

// The latest whole record of a slot file's bytes (only the regions' bytes
// are looked at; a shorter file has fewer regions).
record_slot_reading record_slot_from_bytes(std::string_view bytes);
// The same for the file at path. False, with *error saying why, when the
// file cannot be opened or read (a missing file among them); a file without
// a whole record reads as found = false.
bool read_record_slot(const std::string& path, record_slot_reading& out, std::string* error = nullptr);

// Writes one slot file. Not copyable; closes the file when it goes.
class record_slot_writer {
 public:
  record_slot_writer() = default;
  record_slot_writer(const record_slot_writer&) = delete;
  record_slot_writer& operator=(const record_slot_writer&) = delete;
  ~record_slot_writer();

  // Opens the slot file at path (no link followed) for writing. Where there
  // is none it is made first, all regions zero, saved as a new file (core's
  // atomic save: on disk with its folder flushed before it has its name).
  // The next write's counter follows the highest counter in a header of the
  // file (whatever its checksum), so that a write never goes into the region
  // of the record a torn write left as the latest. False with *error.
  bool open(const std::string& path, std::string* error = nullptr);
  bool is_open() const { return fd_ >= 0; }
  // Writes bytes as the next record (into the region after the last
  // written), not flushed. False with *error when bytes are longer than
  // record_slot_capacity or cannot be written.
  bool write(std::string_view bytes, std::string* error = nullptr);
  // The open descriptor, for a caller that flushes it together with other
  // files (fsync of it puts every write so far on disk); -1 when not open.
  int fd() const { return fd_; }
  // Puts every write so far on disk (fdatasync). False with *error.
  bool flush(std::string* error = nullptr);
  void close();

 private:
  int fd_ = -1;
  std::string path_;
  std::uint64_t next_counter_ = 1;
};
