// libFuzzer target: reads ".3d" plot parameter files from arbitrary bytes.
//
// Every read must either succeed, after which the parameters store and read
// back to the same bytes, or fail and leave both objects exactly as they
// were. Anything else aborts.
//
// The corpus regression test (spectra/tests/test_fuzz_corpus_plot_3d.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "spectra/plot_3d_files.h"

namespace plot_3d_fuzz {

inline std::vector<std::uint8_t> bytes_of(const xy_plotparameter_object& p, const axis_object& a) {
  object_stream s;
  p.store_config(s);
  a.store_config(s);
  return s.bytes();
}

}  // namespace plot_3d_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  xy_plotparameter_object para;
  axis_object axis;
  axis.set_layout("Parameter", "p-axis", "", 1, 0, 1, 0.2f, 35, 150);
  const std::vector<std::uint8_t> before = plot_3d_fuzz::bytes_of(para, axis);
  if (!read_3d_plot_parameters(bytes, para, axis)) {
    if (plot_3d_fuzz::bytes_of(para, axis) != before) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> stored = plot_3d_fuzz::bytes_of(para, axis);
  xy_plotparameter_object again;
  axis_object again_axis;
  if (!read_3d_plot_parameters(stored, again, again_axis)) std::abort();
  if (plot_3d_fuzz::bytes_of(again, again_axis) != stored) std::abort();
  return 0;
}
