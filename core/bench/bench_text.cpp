// Costs of the standard number text and the number readers, which every file
// writer and reader of spectra goes through once per value.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/text_routines.h"

namespace {

constexpr int text_batch = 1024;

std::vector<float> spectrum_like_values() {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-5, 105);
  std::vector<float> v(text_batch);
  for (auto& x : v) x = u(gen);
  return v;
}

// The fixed form per value: about 120 ns before the integer digit path
// (to_chars of 18 digits and string-built rounding), about 75 ns after on a
// loaded machine. What limits it now: the std::string returned per value and
// the 128-bit product; the floor of an integer formatter is ~10 ns.
void BM_single_to_string_fixed(benchmark::State& state) {
  const auto values = spectrum_like_values();
  const int decimals = static_cast<int>(state.range(0));
  for (auto _ : state)
    for (float x : values) benchmark::DoNotOptimize(single_to_string(x, 12, decimals));
  state.SetItemsProcessed(state.iterations() * text_batch);
}
BENCHMARK(BM_single_to_string_fixed)->Arg(4)->Arg(10);

void BM_single_to_string_exponent(benchmark::State& state) {
  const auto values = spectrum_like_values();
  for (auto _ : state)
    for (float x : values) benchmark::DoNotOptimize(single_to_string(x * 1e-9f, 15, -1));
  state.SetItemsProcessed(state.iterations() * text_batch);
}
BENCHMARK(BM_single_to_string_exponent);

void BM_number_from_string(benchmark::State& state) {
  std::vector<std::string> texts;
  for (float x : spectrum_like_values()) texts.push_back(single_to_string(x, 12, 6));
  for (auto _ : state)
    for (const auto& t : texts) {
      float v = 0;
      benchmark::DoNotOptimize(number_from_string(t, v));
      benchmark::DoNotOptimize(v);
    }
  state.SetItemsProcessed(state.iterations() * text_batch);
}
BENCHMARK(BM_number_from_string);

void BM_integer_from_string(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int i = 0; i < text_batch; ++i) texts.push_back(std::to_string(i * 7919 - 400000));
  for (auto _ : state)
    for (const auto& t : texts) {
      std::int32_t v = 0;
      benchmark::DoNotOptimize(integer_from_string(t, v));
      benchmark::DoNotOptimize(v);
    }
  state.SetItemsProcessed(state.iterations() * text_batch);
}
BENCHMARK(BM_integer_from_string);

void BM_item_from_string_comma(benchmark::State& state) {
  const std::string line = "400.5,0.123456,0.654321,12,abc,7.5e-3";
  for (auto _ : state)
    for (int i = 1; i <= 6; ++i) benchmark::DoNotOptimize(item_from_string_comma(line, i));
  state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_item_from_string_comma);

}  // namespace
