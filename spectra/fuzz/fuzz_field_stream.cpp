// libFuzzer target: loads a field from arbitrary bytes.
//
// Input: one byte choosing the field class (value mod 8), then an object
// stream as a file holds it: the Single generation, then the field's data.
// Every load must either succeed with a consistent field (arrays as long as
// the point count) that stores and reloads to the same bytes, or fail with
// stream_error and leave the field exactly as it was. Anything else aborts.
//
// The corpus regression test (spectra/tests/test_fuzz_corpus_fields.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "spectra/complex_field.h"
#include "spectra/xy_field.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"

namespace field_stream_fuzz {

inline constexpr int field_kinds = 8;

inline std::unique_ptr<vexor_object> make_field(int kind) {
  switch (kind % field_kinds) {
    case 0: return std::make_unique<Tgeneric_y_field>("fuzz");
    case 1: return std::make_unique<nv_generic_y_field>("fuzz");
    case 2: return std::make_unique<Ty_field>("fuzz");
    case 3: return std::make_unique<nv_y_field>("fuzz");
    case 4: return std::make_unique<Tgeneric_complex_field>("fuzz");
    case 5: return std::make_unique<nv_generic_complex_field>("fuzz");
    case 6: return std::make_unique<Tgeneric_xy_field>("fuzz");
    default: return std::make_unique<nv_generic_xy_field>("fuzz");
  }
}

// The object's data at the current program generation.
inline std::vector<std::uint8_t> stored_bytes(vexor_object& o) {
  object_stream s;
  o.store_config(s);
  return s.take_bytes();
}

inline bool consistent(vexor_object& o) {
  auto* f = dynamic_cast<field_base*>(&o);
  if (!f || f->no_points < 0) return false;
  const auto n = static_cast<std::size_t>(f->no_points);
  if (auto* y = dynamic_cast<Tgeneric_y_field*>(&o)) return y->y_data.size() == n;
  if (auto* y = dynamic_cast<nv_generic_y_field*>(&o)) return y->y_data.size() == n;
  if (auto* c = dynamic_cast<Tgeneric_complex_field*>(&o))
    return c->real_data.size() == n && c->imag_data.size() == n;
  if (auto* c = dynamic_cast<nv_generic_complex_field*>(&o))
    return c->real_data.size() == n && c->imag_data.size() == n;
  if (auto* x = dynamic_cast<Tgeneric_xy_field*>(&o)) return x->x_data.size() == n && x->y_data.size() == n;
  if (auto* x = dynamic_cast<nv_generic_xy_field*>(&o)) return x->x_data.size() == n && x->y_data.size() == n;
  return false;
}

// 0 always (libFuzzer convention); aborts on a broken invariant.
inline int run_one(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const float saved_file_generation = file_object_version;
  std::unique_ptr<vexor_object> field = make_field(data[0]);
  const std::vector<std::uint8_t> before = stored_bytes(*field);

  object_stream s(std::vector<std::uint8_t>(data + 1, data + size));
  if (!read_generation(s)) return 0;
  bool loaded = false;
  try {
    field->load_config(s);
    loaded = true;
  } catch (const stream_error&) {
  }
  if (!loaded) {
    if (stored_bytes(*field) != before) std::abort();  // a failed load changed the field
  } else {
    if (!consistent(*field)) std::abort();
    // What was loaded stores and reloads to the same bytes.
    const std::vector<std::uint8_t> once = stored_bytes(*field);
    std::unique_ptr<vexor_object> again = make_field(data[0]);
    file_object_version = program_object_version;
    object_stream back(once);
    try {
      again->load_config(back);
    } catch (const stream_error&) {
      std::abort();
    }
    if (stored_bytes(*again) != once) std::abort();
  }
  file_object_version = saved_file_generation;
  return 0;
}

}  // namespace field_stream_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    show_error_message_popups = false;  // no boxes while fuzzing
    return true;
  }();
  (void)quiet;
  return field_stream_fuzz::run_one(data, size);
}
