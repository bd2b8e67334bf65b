// The trigger device: threshold comparison, the two script cycles, sleep and
// wake up, the dialog and storage by generation.
#include <gtest/gtest.h>

#include "acquisition/device_list.h"
#include "acquisition/trigger.h"
#include "core/generations.h"
#include "core/object_stream.h"

namespace {

struct fired_list {
  nv_spectrometer_list list;
  std::vector<std::string> runs;
  zamp_trigger* t = nullptr;
  fired_list() {
    list.run_script_by_name = [this](const std::string& s) { runs.push_back(s); };
    t = dynamic_cast<zamp_trigger*>(list.new_item("Trigger"));
  }
};

}  // namespace

TEST(Trigger, ThresholdSidesAndCycles) {
  fired_list f;
  ASSERT_NE(f.t, nullptr);
  EXPECT_EQ(f.t->type_spec, "ZAMP trigger");
  ASSERT_TRUE(f.t->apply_dialog("5", "5", "low", "A\nB\nC", true));
  f.list.execute_triggers();  // 5 is not above 5
  f.t->formula = "5.5";
  for (int i = 0; i < 4; ++i) f.list.execute_triggers();
  EXPECT_EQ(f.runs, (std::vector<std::string>{"low", "A", "B", "C", "A"}));
  EXPECT_EQ(f.t->trigger_count_below, 0);
  // Sleep keeps the indices; wake up goes on with the next name.
  EXPECT_TRUE(f.list.object_command("zamp TRIGGER ", " Sleep"));
  f.list.execute_triggers();
  EXPECT_EQ(f.runs.size(), 5u);
  EXPECT_TRUE(f.list.object_command("ZAMP trigger", "wake up"));
  f.list.execute_triggers();
  EXPECT_EQ(f.runs.back(), "B");
  // The base commands do not reach the trigger.
  EXPECT_FALSE(f.list.object_command("ZAMP trigger", "acquire"));
  // A formula that does not parse is infinite: above.
  f.t->formula = "(((";
  f.list.execute_triggers();
  EXPECT_EQ(f.runs.back(), "C");
  // A threshold that is no number changes nothing.
  EXPECT_FALSE(f.t->apply_dialog("1", "abc", "", "", false));
  EXPECT_TRUE(f.t->active);
}

TEST(Trigger, StorageByGeneration) {
  struct row {
    float generation;
    bool has_active, has_lists;
  };
  for (const row& r : {row{4.0f, false, false}, row{4.1f, true, false}, row{4.2f, true, true}}) {
    zamp_trigger a;
    ASSERT_TRUE(a.apply_dialog("2*3", "4", "b1\nb2", "a1\na2\na3", false));
    program_object_version = r.generation;
    object_stream s;
    a.store_config(s);
    s.seek(0);
    file_object_version = r.generation;
    zamp_trigger b;
    b.load_config(s);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(b.formula, "2*3");
    EXPECT_EQ(b.threshold, 4.0f);
    EXPECT_EQ(b.active, !r.has_active);
    EXPECT_EQ(b.scripts_above_threshold.size(), r.has_lists ? 3u : 1u) << r.generation;
    EXPECT_EQ(b.scripts_below_threshold[0], "b1");
    EXPECT_EQ(b.scripts_above_threshold[0], "a1");
  }
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
}
