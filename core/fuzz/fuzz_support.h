#pragma once
// Helpers of the libFuzzer programs and of the corpus tests that replay them.
//
// scratch_file writes an input into a private temporary folder of the
// process (made once, removed when the process ends), for readers that only
// read files by name. fuzz_input hands out the leading selector bytes of an
// input and the rest as text or bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

class scratch_folder {
 public:
  scratch_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_scratch_XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
  }
  ~scratch_folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline const std::filesystem::path& scratch() {
  static scratch_folder folder;
  return folder.path();
}

// Writes the bytes to <scratch>/<name> and returns the full name.
inline std::string scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path p = scratch() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return p.string();
}

class fuzz_input {
 public:
  fuzz_input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next selector byte (0 when the input is used up).
  unsigned pick() { return pos_ < size_ ? data_[pos_++] : 0u; }
  std::string_view rest_text() const {
    return {reinterpret_cast<const char*>(data_) + pos_, size_ - pos_};
  }
  std::vector<std::uint8_t> rest_bytes() const { return {data_ + pos_, data_ + size_}; }
  const std::uint8_t* rest_data() const { return data_ + pos_; }
  std::size_t rest_size() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

}  // namespace fuzz_support
