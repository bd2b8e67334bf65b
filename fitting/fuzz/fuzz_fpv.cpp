// libFuzzer target: fit parameter value files (".fpv") from arbitrary bytes.
//
// The file is imported into three parameters "a", "b", "c" (factors 1, 100
// and 0.5). It sets no more values than there are parameters, and the text
// our writer makes of the parameters afterwards imports again to the same
// values (within the writer's digits). Nothing may crash, read out of bounds or allocate beyond what the
// file holds.
//
// The corpus test (fitting/tests/test_fuzz_corpus_fpv.cpp) replays
// fitting/fuzz/corpus/fpv through this entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "fitting/parameter_value_files.h"

namespace fpv_fuzz {

class three_parameters : public fit_parameter_values {
 public:
  float best[3] = {1.0f, 0.02f, 8.0f};
  const float factor[3] = {1.0f, 100.0f, 0.5f};
  int no_fit_parameters() const override { return 3; }
  std::string fit_parameter_name(int i) const override { return std::string(1, static_cast<char>('a' + i)); }
  float fit_parameter_value(int i) const override { return factor[i] * best[i]; }
  float fit_parameter_factor(int i) const override { return factor[i]; }
  void set_fit_parameter_best_value(int i, float value) override {
    if (i < 0 || i > 2) std::abort();
    best[i] = value;
  }
};

}  // namespace fpv_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fpv_fuzz;
  show_error_message_popups = false;
  three_parameters p;
  std::string error;
  (void)fpv_import(fuzz_support::scratch_file("values.fpv", data, size), p, &error);
  // What we write of finite values reads back to the same text.
  bool finite = true;
  for (float v : p.best) finite = finite && std::isfinite(v) && std::fabs(v) < 1e30f;
  if (finite) {
    const std::string text = fpv_text(p);
    three_parameters q;
    if (fpv_import(fuzz_support::scratch_file("again.fpv", reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size()),
                   q, &error) != true)
      std::abort();
    for (int i = 0; i < 3; ++i)
      if (!(std::fabs(q.best[i] - p.best[i]) <= 1e-5f * std::fabs(p.best[i]) + 1e-30f)) std::abort();
  }
  message_board().clear();
  return 0;
}
