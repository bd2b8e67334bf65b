// Re-running a pane: the head copies the pane's measurement files back to
// "new", the station analyses its samples again and their new results
// replace the earlier ones in "analyzed" and "new_results".

#include <gtest/gtest.h>

#include "inline_frontend/tests/station_fixture.h"

namespace fs = std::filesystem;

namespace {

class StationReRun : public station_fixture {
 protected:
  StationReRun() : station_fixture("station_re_run_test_", 20) {}
  fs::path head_folder(const std::string& sub) const { return product_folder("P1") / "measurements/H1" / sub; }
  fs::path new_results() const { return product_folder("P1") / "measurements/new_results"; }
  void drop(const std::string& sample, int x) {
    for (const char* channel : {"R", "T"})
      write_text(head_folder("new") / (sample + "___" + channel + "___" + std::to_string(x) + "___20___0.dat"),
                 "400 0.5\n500 0.6\n600 0.7\n");
  }
  bool analysed(const std::string& result) {
    return fs::exists(head_folder("analyzed") / result) && names_in(head_folder("new")).empty() &&
           names_in(head_folder("in progress")).empty() && station->pending_filings() == 0;
  }
};

TEST_F(StationReRun, APaneRunAgainReplacesItsResults) {
  make_product("P1", {{"H1", "dat", 30.0f}});
  start();
  drop("PANE3", 10);
  drop("PANE3", 30);
  drop("PANE4", 10);
  ASSERT_TRUE(tick_until([&] { return analysed("PANE3___30___20___0.txt") && analysed("PANE4___10___20___0.txt"); }));
  EXPECT_EQ(lines_of(head_folder("analyzed") / "PANE3___10___20___0.txt")[1], "100.5");
  EXPECT_EQ(names_in(new_results()).size(), 3u);

  // The engine now fits other values; pane 3 is run again while its first
  // results still wait in "new_results".
  for (auto& e : factory.created) e->parameters = {{"thickness", 120.25}, {"n", 1.5}};
  station->heads()[0].re_run_pane("PANE3");
  EXPECT_EQ(names_in(head_folder("new")).size(), 4u);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty() && station->pending_filings() == 0 &&
                                      names_in(head_folder("in progress")).empty(); }));
  for (const char* result : {"PANE3___10___20___0.txt", "PANE3___30___20___0.txt"}) {
    EXPECT_EQ(lines_of(head_folder("analyzed") / result)[1], "120.25") << result;
    EXPECT_EQ(lines_of(new_results() / (std::string("H1___") + result))[1], "120.25") << result;
  }
  // The other pane keeps its result; nothing is left under a temporary name.
  EXPECT_EQ(lines_of(head_folder("analyzed") / "PANE4___10___20___0.txt")[1], "100.5");
  EXPECT_EQ(names_in(new_results()).size(), 3u);
  // The measurement files are in "analyzed" once each.
  EXPECT_EQ(names_in(head_folder("analyzed")).size(), 6u + 3u + 1u);  // spectra, results, last.txt
}

}  // namespace
