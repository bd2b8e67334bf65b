// Round trips of the engine's own members over the Unix socket: the `fitting`
// poll a station sends while a fit runs, and the import of a 1000-point
// measured spectrum by variant. The members are registered on a stand-in
// engine; the server runs in a thread of its own with its own event loop.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/automation_members.h"
#include "engine/bench/automation_bench_fixture.h"
#include "engine/tests/test_members_fake_engine.h"

namespace {

// The engine's members on a stand-in engine with the spectra R and T.
struct engine_members {
  fake_engine engine;
  void add_to(automation_server& server) {
    engine.spectra = {{"R"}, {"T"}};
    register_automation_members(server, engine);
  }
};
using members_fixture = automation_bench_fixture<engine_members>;

void BM_member_fitting_round_trip(benchmark::State& state) {
  members_fixture f("bench-members-");
  if (!f.client) {
    state.SkipWithError("server did not start");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.client->call("fitting").to_boolean());
}
BENCHMARK(BM_member_fitting_round_trip)->Unit(benchmark::kMicrosecond);

void BM_member_import_1000_point_spectrum_by_variant(benchmark::State& state) {
  members_fixture f("bench-members-");
  if (!f.client) {
    state.SkipWithError("server did not start");
    return;
  }
  std::vector<double> values(1000);
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = 0.5 + 1e-4 * static_cast<double>(k);
  for (auto _ : state)
    f.client->call("import_measured_spectrum_via_variant", {2, 300.0, 2500.0, 1000, "nm", values});
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_member_import_1000_point_spectrum_by_variant)->Unit(benchmark::kMicrosecond);

}  // namespace
