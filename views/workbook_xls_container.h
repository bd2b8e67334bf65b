#pragma once
// The compound file that holds the "Workbook" stream of an xls 97 file:
// written with 512-byte sectors, read with every sector, chain and length
// checked against the bytes that are there.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A damaged or unsupported xls 97 file; the text names the fault.
class xls_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Little-endian numbers of the file; the caller has checked the bounds.
inline std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

// The compound file holding `stream` as its one stream "Workbook".
std::vector<std::uint8_t> compound_file(std::vector<std::uint8_t> stream);
// The stream "Workbook" of a compound file; throws xls_error when the file
// is damaged.
std::vector<std::uint8_t> workbook_stream_of(const std::vector<std::uint8_t>& b);
