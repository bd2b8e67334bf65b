// Round trips of automation calls over the Unix socket: a small property read
// and a call carrying a 1000-number array there and back. The server runs in
// a thread of its own with its own event loop, as an engine's main thread
// would serve it. Figures: microseconds per round trip (real time; pinned to
// one core, client and server share it).
//
// What limits the array call: the 4,000 number conversions of one round
// trip (the client writes and reads 1000 numbers, so does the server), about
// two thirds of it: std::to_chars for the shortest digits (the larger part)
// and std::from_chars; the rest is the fixed cost of a round trip (the small
// read: two event-loop wake-ups, two socket writes and reads), and copying
// some 20 kB of text each way. BM_automation_array_messages_1000 shows the
// conversions without the transport. Floor: the conversions at some 25 ns
// each plus the small read, about 150 us on one core at about 3 GHz.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/bench/automation_bench_fixture.h"

namespace {

// A small property and an array echo.
struct sample_members {
  void add_to(automation_server& server) {
    server.add_member("answer", member_kind::get, {}, [](const auto&) { return automation_value(42); });
    server.add_member("echo_array", member_kind::call, {argument_type::number_array},
                      [](const auto& a) { return a[0]; });
  }
};
using automation_fixture = automation_bench_fixture<sample_members>;

void BM_automation_small_get(benchmark::State& state) {
  automation_fixture f("bench-");
  if (!f.client) {
    state.SkipWithError("the automation server could not listen");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.client->get("answer"));
}
BENCHMARK(BM_automation_small_get);

void BM_automation_array_call_1000(benchmark::State& state) {
  automation_fixture f("bench-");
  if (!f.client) {
    state.SkipWithError("the automation server could not listen");
    return;
  }
  std::vector<double> values(1000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.001 * static_cast<double>(i) + 1.0 / 7.0;
  for (auto _ : state) benchmark::DoNotOptimize(f.client->call("echo_array", {values}));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_automation_array_call_1000);

// The messages of that call without the transport: the request and the
// reply of 1000 numbers, each written and read once.
void BM_automation_array_messages_1000(benchmark::State& state) {
  std::vector<double> values(1000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.001 * static_cast<double>(i) + 1.0 / 7.0;
  automation_request request;
  request.id = 1;
  request.member = "echo_array";
  request.args = {values};
  automation_reply reply;
  reply.id = 1;
  reply.value = values;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_request(encode_request(request)));
    benchmark::DoNotOptimize(decode_reply(encode_reply(reply)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_automation_array_messages_1000);

}  // namespace
