/*
 * Turns a secret into one line of hex text and back, using a key kept in a separate file.
 * Protecting fetches the key, creating it if needed, joins nonce, marker and secret in one buffer,
 * enciphers everything after the nonce and writes the hex behind the prefix. Opening undoes these
 * steps, never creates a key, and uses the marker to tell whether the key fits. Both directions
 * share one cipher routine, so buffer layout and starting block must agree between them or stored
 * values no longer open.
 */
#include "core/secret_protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace {

using key_bytes = std::array<std::uint8_t, 32>;
// The length is explicit because a view built from the literal alone would stop before the zero
// byte.
constexpr std::string_view check_marker("secret1\0", 8);  // tells a matching key

// n must lie between 1 and 31, since a shift by 32 is undefined. Example: 0x80000001 rotated by 7
// gives 0x80 | 0x40 = 0xC0.
std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Works in place; each step uses the result of the one before, so the order is fixed. The unsigned
// sums wrap at 2^32 as the cipher requires.
void quarter_round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  a += b; d ^= a; d = rotl(d, 16);
  c += d; b ^= c; b = rotl(b, 12);
  a += b; d ^= a; d = rotl(d, 8);
  c += d; b ^= c; b = rotl(b, 7);
}

// Built byte by byte, so neither the machine's byte order nor alignment matters: 01 02 03 04 gives
// 0x04030201.
std::uint32_t load_le(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string key_path(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder + secret_key_file_name;
  return folder + "/" + secret_key_file_name;
}

// read may deliver less than asked for, hence the loop. End of file before n bytes counts as
// failure.
bool read_exactly(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool write_exactly(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// A file shorter than 32 bytes yields no key; bytes after the first 32 are ignored.
std::optional<key_bytes> read_key(const std::string& folder) {
  const int fd = ::open(key_path(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  key_bytes key{};
  const bool ok = read_exactly(fd, key.data(), key.size());
  ::close(fd);
  if (!ok) return std::nullopt;
  return key;
}

void fill_random(std::uint8_t* p, std::size_t n) {
  std::random_device device;  // the kernel's random source
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(device() & 0xFF);
}

std::optional<key_bytes> read_or_make_key(const std::string& folder, std::string* error) {
  if (auto key = read_key(folder)) return key;
  const std::string path = key_path(folder);
  // O_EXCL lets only one of several programs starting together create the file, so none overwrites
  // a key another already uses.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    if (errno == EEXIST) {
      // Another program may have made the key since the first read. A file that exists but is too
      // short still ends in the error below and is not replaced.
      if (auto key = read_key(folder)) return key;
    }
    if (error) *error = "Cannot create the settings key " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  key_bytes key{};
  fill_random(key.data(), key.size());
  // The key is flushed to disk before use, so that no secret gets stored under a key that a crash
  // could still lose.
  const bool ok = write_exactly(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // A partly written file has to go: later calls would find it too short to read, yet already
  // existing.
  if (!ok) {
    ::unlink(path.c_str());
    if (error) *error = "Cannot write the settings key " + path;
    return std::nullopt;
  }
  return key;
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Fails on an odd length or any character that is not a hex digit; empty text gives an empty list,
// not a failure.
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = value(text[i]), lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace

void chacha20_xor(const std::uint8_t key[32], const std::uint8_t nonce[12], std::uint32_t counter, std::uint8_t* data,
                  std::size_t size) {
  // State layout: words 0 to 3 constants, 4 to 11 key, 12 block counter, 13 to 15 nonce.
  std::uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) input[4 + i] = load_le(key + 4 * i);
  for (int i = 0; i < 3; ++i) input[13 + i] = load_le(nonce + 4 * i);
  // One 64-byte key stream block per pass. 150 bytes from counter 1 use blocks 1, 2 and 3 for 64,
  // 64 and 22 bytes.
  for (std::size_t offset = 0; offset < size; offset += 64, ++counter) {
    input[12] = counter;
    std::uint32_t x[16];
    std::memcpy(x, input, sizeof x);
    // Each pass mixes the four columns, then the four diagonals, so ten passes make the 20 rounds.
    for (int round = 0; round < 10; ++round) {
      quarter_round(x[0], x[4], x[8], x[12]);
      quarter_round(x[1], x[5], x[9], x[13]);
      quarter_round(x[2], x[6], x[10], x[14]);
      quarter_round(x[3], x[7], x[11], x[15]);
      quarter_round(x[0], x[5], x[10], x[15]);
      quarter_round(x[1], x[6], x[11], x[12]);
      quarter_round(x[2], x[7], x[8], x[13]);
      quarter_round(x[3], x[4], x[9], x[14]);
    }
    std::uint8_t stream[64];
    for (int i = 0; i < 16; ++i) {
      // Adding the input state back keeps the rounds from being run backwards from the stream to
      // the key.
      const std::uint32_t w = x[i] + input[i];
      for (int b = 0; b < 4; ++b) stream[4 * i + b] = static_cast<std::uint8_t>(w >> (8 * b));
    }
    const std::size_t n = std::min<std::size_t>(64, size - offset);
    for (std::size_t i = 0; i < n; ++i) data[offset + i] ^= stream[i];
  }
}

std::optional<std::string> protect_secret(std::string_view plain, const std::string& key_folder, std::string* error) {
  // Returns before the key is touched, so an empty secret creates no key file.
  if (plain.empty()) return std::string();
  const auto key = read_or_make_key(key_folder, error);
  if (!key) return std::nullopt;
  // A fresh nonce for each call gives equal secrets different texts; a repeated nonce under one
  // key would repeat the key stream.
  std::vector<std::uint8_t> bytes(12);
  fill_random(bytes.data(), 12);
  bytes.insert(bytes.end(), check_marker.begin(), check_marker.end());
  bytes.insert(bytes.end(), plain.begin(), plain.end());
  chacha20_xor(key->data(), bytes.data(), 1, bytes.data() + 12, bytes.size() - 12);
  // A 3-byte secret makes 12 + 8 + 3 = 23 bytes, thus 46 hex digits after the 10-character prefix.
  return std::string(protected_secret_prefix) + to_hex(bytes);
}

std::string unprotect_secret(std::string_view line, const std::string& key_folder) {
  if (line.substr(0, protected_secret_prefix.size()) != protected_secret_prefix) return std::string(line);
  auto bytes = from_hex(line.substr(protected_secret_prefix.size()));
  const auto key = read_key(key_folder);
  // At least 20 bytes are needed, nonce plus marker, which also keeps the size arithmetic below
  // from wrapping.
  if (!bytes || !key || bytes->size() < 12 + check_marker.size()) return std::string(line);
  chacha20_xor(key->data(), bytes->data(), 1, bytes->data() + 12, bytes->size() - 12);
  const auto* text = reinterpret_cast<const char*>(bytes->data() + 12);
  // A wrong key turns the marker into noise. The line then goes back as it came, so the stored
  // text is not lost.
  if (std::string_view(text, check_marker.size()) != check_marker) return std::string(line);
  return std::string(text + check_marker.size(), bytes->size() - 12 - check_marker.size());
}
