#pragma once
// Keys of the kernels' remembered results: every input a result depends on,
// laid out value after value. A key is either written into a buffer or
// compared in place with a stored one, stopping at the first difference, so
// that checking a call against the last one writes nothing. Internal to the
// layers library.

#include <cstddef>
#include <cstring>
#include <vector>

namespace layers {

class memo_key_cursor {
 public:
  // Writes a key of `size` bytes into `key`.
  static memo_key_cursor writer(std::vector<unsigned char>& key, std::size_t size) {
    key.resize(size);
    memo_key_cursor c;
    c.out_ = key.data();
    return c;
  }
  // Compares with a stored key; a key of another size never matches.
  static memo_key_cursor comparer(const std::vector<unsigned char>& key, std::size_t size) {
    memo_key_cursor c;
    c.in_ = key.data();
    c.equal_ = key.size() == size;
    return c;
  }
  // Adds one value; false once the comparison has failed.
  template <class T>
  bool put(const T& value) {
    if (out_) {
      std::memcpy(out_, &value, sizeof value);
      out_ += sizeof value;
      return true;
    }
    if (equal_ && std::memcmp(in_, &value, sizeof value) != 0) equal_ = false;
    in_ += equal_ ? sizeof value : 0;
    return equal_;
  }
  bool equal() const { return equal_; }

 private:
  unsigned char* out_ = nullptr;
  const unsigned char* in_ = nullptr;
  bool equal_ = true;
};

}  // namespace layers
