// Cost of reading a 100,000-line x-y text file into a spectrum: line rules,
// sorting check and resampling onto the grid (the form-based reader's limit
// of 100,000 points), and of the standard format in both directions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text_routines.h"
#include "spectra/column_text_import.h"
#include "spectra/spectrum_formats.h"

namespace {

// 100,000 lines "x;y" with decimal commas, descending, as instruments write them.
std::string xy_file_text() {
  std::string s = "Wavelength;Reflectance\r\n";
  for (int i = 0; i < 100000; ++i) {
    const float x = 2500.0f - 0.02f * static_cast<float>(i);
    const float y = static_cast<float>(0.5 + 0.4 * std::sin(i * 1e-3));
    std::string line = single_to_string(x, 0, 2) + ";" + single_to_string(y, 0, 5);
    std::replace(line.begin(), line.end(), '.', ',');
    s += line + "\r\n";
  }
  return s;
}

void BM_import_xy_100000_lines(benchmark::State& state) {
  const std::string text = xy_file_text();
  for (auto _ : state) {
    import_messages messages;
    auto grid = import_xy_text(text, 0, xy_column_point_limit, "bench.csv", messages);
    benchmark::DoNotOptimize(grid);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_import_xy_100000_lines)->Unit(benchmark::kMillisecond);

// Writing and reading back 100,000 points of the standard text format, in
// ms per file. Pinned to one core of a loaded 8-core EPYC (load ~25-45, about
// 3 GHz, best of 5): 70-79 ms CPU before the integer fixed form and the
// allocation-free line check, 43-46 ms after; 16-28 ms since the whole-file
// check walks the lines instead of listing them (the list of 100,000 line
// views was fresh memory every time: page faults and copies, a third of the
// time). What limits it now: the reader parses every number twice (the
// whole-file check names the first bad line before anything is read, then
// the read itself, each ~20 ns through from_chars), and the writer's ~75 ns
// per value (std::string per number, the 128-bit digit product). Floor:
// from_chars once plus an integer formatter, about 10-15 ms.
void BM_standard_format_100000_points(benchmark::State& state) {
  spectrum_record r;
  r.min = 400;
  r.max = 2400;
  for (int i = 0; i < 100000; ++i) r.values.push_back(static_cast<float>(std::cos(i * 1e-3)));
  for (auto _ : state) {
    const std::string text = standard_text(r, 10, 5);
    auto back = read_standard_text(text, 1);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_standard_format_100000_points)->Unit(benchmark::kMillisecond);

}  // namespace
