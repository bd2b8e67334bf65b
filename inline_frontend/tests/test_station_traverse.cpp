// The traverse road of a scan head: the positions of one scan file spread
// over the engine instances N at a time, the first and other position
// parameter sets, one result per position, and an engine that ends in the
// middle of the scan, driven against scripted engines.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "core/message_board.h"
#include "inline_frontend/station.h"
#include "inline_frontend/tests/fake_engine.h"
#include "inline_frontend/tests/station_fixture.h"
#include "spectra/scan_data.h"

namespace fs = std::filesystem;

namespace {

// n positions at 10, 20, ... mm; 2 spectra of 3 points; value (position,
// spectrum, point) = 100 p + 10 s + w, so a handed spectrum names its position.
scan_data make_traverse_scan(std::int32_t n) {
  scan_data sc;
  sc.set_size(n, 2, 3);
  for (std::int32_t p = 0; p < n; ++p) {
    sc.positions[static_cast<std::size_t>(p)] = 10 * (p + 1);
    sc.sheet_resistance[static_cast<std::size_t>(p)] = 1.0f + static_cast<float>(p);
  }
  for (std::int32_t s = 0; s < 2; ++s) {
    sc.x_min[static_cast<std::size_t>(s)] = 400.0f;
    sc.x_max[static_cast<std::size_t>(s)] = 800.0f;
    sc.no_points[static_cast<std::size_t>(s)] = 3;
  }
  for (std::int32_t p = 0; p < n; ++p)
    for (std::int32_t s = 0; s < 2; ++s)
      for (std::int32_t w = 0; w < 3; ++w)
        sc.spectral_data[static_cast<std::size_t>(sc.the_index(p, s, w))] = static_cast<float>(100 * p + 10 * s + w);
  sc.time_of_measurement = 45000.5;
  return sc;
}

// A fit as an engine saw it: the position it was started on, the parameter
// set it held and its time threshold.
struct started_fit {
  int engine;
  int position;
  std::string set;
  float threshold;
};

class StationTraverse : public station_fixture {
 protected:
  StationTraverse() : station_fixture("station_traverse_test_", 5) {}
  void SetUp() override {
    station_fixture::SetUp();
    make_product("P1", {{"TR", "scn", 12.0f}});
    write_text(settings() / "first_position.fps", "first");
    write_text(settings() / "other_position.fps", "other");
    options.traverse = true;
    options.scan_poll_interval_ms = 0;
    message_board().clear();
    // Every engine records each start with what it held at that moment.
    factory.setup = [this](fake_engine_state& s, int index) {
      fake_engine_state* state = &s;
      s.on_call = [this, state, index](const std::string& member) {
        if (member != "start") return;
        started_fit f{index, -1, state->parameter_sets.empty() ? "" : state->parameter_sets.back(),
                      state->time_thresholds.empty() ? -1.0f : state->time_thresholds.back()};
        if (!state->spectra.empty()) f.position = static_cast<int>(state->spectra.back().values.at(0)) / 100;
        fits.push_back(f);
      };
      if (engine_setup) engine_setup(s, index);
    };
  }

  fs::path settings() const { return product_folder("P1") / "TR"; }
  fs::path head_folder(const std::string& sub) const { return product_folder("P1") / "measurements/TR" / sub; }
  std::string first_set() const { return (settings() / "first_position.fps").string(); }
  std::string other_set() const { return (settings() / "other_position.fps").string(); }

  void drop(std::int32_t positions) {
    ASSERT_TRUE(make_traverse_scan(positions).savetofile((head_folder("new") / "S9___pane.scn").string()));
  }
  // Result names of positions 0 .. n-1.
  static std::vector<std::string> result_names(int n, const std::string& prefix = "") {
    std::vector<std::string> v;
    for (int p = 0; p < n; ++p) v.push_back(prefix + "S9___0___" + std::to_string(10 * (p + 1)) + ".txt");
    std::sort(v.begin(), v.end());
    return v;
  }
  // The result files of the head's "analyzed" folder.
  std::vector<std::string> results() const {
    auto v = names_in(head_folder("analyzed"));
    v.erase(std::remove_if(v.begin(), v.end(), [](const std::string& n) { return n.size() < 4 || n.substr(n.size() - 4) != ".txt"; }),
            v.end());
    return v;
  }
  fs::path archive_day() const {
    for (const auto& e : fs::recursive_directory_iterator(root / "archive"))
      if (e.is_directory() && e.path().filename() == "TR") return e.path();
    return {};
  }

  std::vector<started_fit> fits;
  std::function<void(fake_engine_state&, int)> engine_setup;
};

TEST_F(StationTraverse, PositionsGoInBatchesOverTheInstancesWithTheFirstAndOtherSets) {
  struct layout {
    int instances, positions;
  };
  for (const layout l : {layout{3, 7}, layout{3, 3}, layout{2, 25}}) {
    SCOPED_TRACE(std::to_string(l.instances) + " instances, " + std::to_string(l.positions) + " positions");
    station.reset();
    factory.created.clear();
    fits.clear();
    fs::remove_all(product_folder("P1") / "measurements");
    for (const char* sub : {"new", "in progress", "analyzed"}) fs::create_directories(head_folder(sub));
    fs::remove_all(root / "archive");
    fs::create_directories(root / "archive");
    drop(l.positions);
    start(l.instances);
    ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));

    // Batch b gives position N b + k to instance k; the positions of the
    // first batch fit with the first set, all later ones with the other set.
    ASSERT_EQ(static_cast<int>(fits.size()), l.positions);
    for (int j = 0; j < l.positions; ++j) {
      const auto& f = fits[static_cast<std::size_t>(j)];
      EXPECT_EQ(f.position, j);
      EXPECT_EQ(f.engine, j % l.instances);
      EXPECT_EQ(f.set, j < l.instances ? first_set() : other_set()) << "position " << j;
      EXPECT_EQ(f.threshold, 12.0f);
    }
    // The other set is put once per instance, after the first batch.
    for (int k = 0; k < l.instances; ++k) {
      const auto& sets = factory.created[static_cast<std::size_t>(k)]->parameter_sets;
      std::vector<std::string> expected{first_set()};
      if (l.positions > l.instances) expected.push_back(other_set());
      EXPECT_EQ(sets, expected) << "instance " << k;
      // The engine recalculates before its result is read.
      EXPECT_EQ(factory.created[static_cast<std::size_t>(k)]->count("update_plot"),
                factory.created[static_cast<std::size_t>(k)]->starts);
    }
    EXPECT_EQ(results(), result_names(l.positions));
    EXPECT_EQ(names_in(product_folder("P1") / "measurements/new_results"), result_names(l.positions, "TR___"));
    EXPECT_EQ(names_in(head_folder("analyzed")).size(), static_cast<std::size_t>(l.positions) + 1);  // + the scan
    EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S9___pane.scn"));
    EXPECT_TRUE(names_in(head_folder("in progress")).empty());
  }
}

TEST_F(StationTraverse, AResultNamesItsPositionAcrossThePane) {
  drop(2);
  start(2);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  const auto text = lines_of(head_folder("analyzed") / "S9___0___20.txt");
  ASSERT_EQ(text.size(), 16u);
  EXPECT_EQ(text[6], "---");
  EXPECT_EQ(text[10], "TR");
  EXPECT_EQ(text[11], "S9");
  EXPECT_EQ(text[12], "0");
  EXPECT_EQ(text[13], "20");
  EXPECT_EQ(text[14], "-100000");
  EXPECT_EQ(text[15], "Modul updates in fit routine: 42");
  // Instance 1 fitted position 1: its spectra came from there with its sheet resistance.
  const auto& engine = *factory.created[1];
  ASSERT_EQ(engine.spectra.size(), 2u);
  EXPECT_EQ(engine.spectra[0].values, (std::vector<float>{100, 101, 102}));
  EXPECT_EQ(engine.spectra[1].values, (std::vector<float>{110, 111, 112}));
  EXPECT_EQ(engine.sheet_resistances, (std::vector<float>{2.0f, 2.0f}));
}

// 25 positions on two instances; the second engine's process ends while it
// fits its third position. It is started again, configured with the set of
// the positions it now fits, and every position gets exactly one result.
TEST_F(StationTraverse, AnEngineThatEndsMidScanLosesNoPosition) {
  engine_setup = [](fake_engine_state& s, int index) {
    if (index != 1) return;
    s.fit_polls = 2;
    fake_engine_state* state = &s;
    s.on_call = [state, previous = s.on_call](const std::string& member) {
      if (previous) previous(member);
      if (member == "fitting" && state->starts == 3 && state->running) state->dead = true;
    };
  };
  drop(25);
  start(2);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));

  ASSERT_EQ(factory.created.size(), 3u);  // the ended engine was replaced
  EXPECT_EQ(factory.created[2]->configurations.size(), 1u);
  EXPECT_EQ(results(), result_names(25));
  EXPECT_EQ(names_in(product_folder("P1") / "measurements/new_results"), result_names(25, "TR___"));
  // Position 5, lost with the engine, was fitted again with the other set.
  int position_5 = 0;
  for (const auto& f : fits) {
    if (f.position != 5) continue;
    ++position_5;
    EXPECT_EQ(f.set, other_set());
    EXPECT_EQ(f.threshold, 12.0f);
  }
  EXPECT_EQ(position_5, 2);
  // The replacement was configured before its first fit.
  const auto& replacement = *factory.created[2];
  EXPECT_EQ(replacement.parameter_sets.front(), other_set());
  EXPECT_EQ(replacement.time_thresholds.front(), 12.0f);

  // The archive holds the scan file and every position's result.
  const fs::path archive = archive_day();
  ASSERT_FALSE(archive.empty());
  auto archived = names_in(archive);
  EXPECT_TRUE(std::count(archived.begin(), archived.end(), "S9___pane.scn"));
  archived.erase(std::remove(archived.begin(), archived.end(), "S9___pane.scn"), archived.end());
  EXPECT_EQ(archived, result_names(25));
  EXPECT_TRUE(names_in(head_folder("in progress")).empty());
  EXPECT_EQ(station->pending_filings(), 0);
}

// An engine that fails the same position again and again: the file stays
// in "new" and after the allowed attempts goes to "failed"; nothing waits
// in "in progress".
TEST_F(StationTraverse, APositionThatKeepsFailingLeavesTheScanFileToFailed) {
  engine_setup = [](fake_engine_state& s, int) {
    s.fail_on = "import_measured_spectrum_via_variant";
    s.fail_kind = engine_error::kind::refused;
  };
  options.hand_over_attempts = 2;
  drop(3);
  start(1);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }, 10));
  EXPECT_EQ(names_in(head_folder("failed")), std::vector<std::string>{"S9___pane.scn"});
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(board_has("could not be analysed"));
}

TEST_F(StationTraverse, AScanWithoutPositionsIsFiledWithoutResults) {
  drop(0);
  start(2);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"S9___pane.scn"});
  EXPECT_TRUE(fits.empty());
}

}  // namespace
