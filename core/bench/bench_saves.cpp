// Groups of small files saved together, as the station files a result: eight
// files of 1 kB in four folders written, flushed, named and their folders
// flushed, by one or four writer threads at once (each in folders of its
// own), with the flushes one after the other or side by side on flush
// workers. Counter: groups per second over all writers. The folders are made
// below TMPDIR, so that a disk and a RAM file system can be compared.
//   BM_saves_flushed_together/W/F  W writers, F flush workers (0: none)
// On the development machine's disk the workers gave 700 -> 900 groups/s
// with one writer and 1050 -> 1700 with four; on tmpfs, where a flush waits
// for nothing, they cost more than they save (6000 -> 5600 and 22700 ->
// 16400), which for the station's filing is a few microseconds a result.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/flush_workers.h"
#include "core/saves_flushed_together.h"

namespace fs = std::filesystem;

namespace {

// Saves one group into the four folders of a writer, the names made new by n.
void save_group(const std::vector<fs::path>& folders, int n, flush_workers* workers) {
  static const std::string bytes(1000, 'x');
  saves_flushed_together saves(workers);
  std::vector<saves_flushed_together::entry> entries;
  for (int k = 0; k < 8; ++k)
    entries.push_back(
        saves.write((folders[static_cast<std::size_t>(k % 4)] / (std::to_string(n) + "_" + std::to_string(k))).string(),
                    bytes));
  saves.flush();
  for (const auto e : entries) saves.replace(e);
  saves.flush_folders();
}

void BM_saves_flushed_together(benchmark::State& state) {
  const int writers = static_cast<int>(state.range(0));
  const auto worker_count = static_cast<std::size_t>(state.range(1));
  const fs::path root = fs::temp_directory_path() / ("bench_saves_" + std::to_string(::getpid()));
  std::vector<std::vector<fs::path>> folders(static_cast<std::size_t>(writers));
  for (int w = 0; w < writers; ++w)
    for (int f = 0; f < 4; ++f) {
      folders[static_cast<std::size_t>(w)].push_back(root / std::to_string(w) / std::to_string(f));
      fs::create_directories(folders[static_cast<std::size_t>(w)].back());
    }
  std::unique_ptr<flush_workers> workers = worker_count ? std::make_unique<flush_workers>(worker_count) : nullptr;
  constexpr int groups_per_writer = 50;
  int round = 0;
  double groups = 0.0, seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
      threads.emplace_back([&, w] {
        for (int g = 0; g < groups_per_writer; ++g)
          save_group(folders[static_cast<std::size_t>(w)], round * groups_per_writer + g, workers.get());
      });
    for (auto& t : threads) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    groups += writers * groups_per_writer;
    ++round;
  }
  state.counters["groups_per_second"] = groups / seconds;
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_saves_flushed_together)
    ->Args({1, 0})
    ->Args({1, 2})
    ->Args({4, 0})
    ->Args({4, 8})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
