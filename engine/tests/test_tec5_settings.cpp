// The tec5 menu actions: the mode accepts 0 to 3 only, the files take the
// answer; a cancelled box changes nothing.

#include <gtest/gtest.h>

#include <memory>

#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "engine/tec5_settings.h"
#include "engine/engine_model.h"

namespace {

TEST(Tec5Settings, MenuActionsSetTheModeAndTheIniFiles) {
  auto ui = std::make_unique<headless_interaction>();
  headless_interaction* answers = ui.get();
  auto previous = set_user_interaction_service(std::move(ui));
  auto& s = program_wide_settings();
  const auto saved_mode = s.tec5_default_initialize_mode;
  const auto saved_file = s.tec5_default_ini_file;
  const auto saved_specific = tec5_specific_ini_file;

  s.tec5_default_initialize_mode = 1;
  // An answer that is no mode is told why and asked again; the second
  // answer then decides. An unanswered box keeps the preset.
  struct row {
    const char* answer;
    const char* again;
    bool changed;
    int mode;
    std::size_t questions;  // and messages
  };
  for (const row r : {row{"3", nullptr, true, 3, 1}, row{"4", "2", true, 2, 3}, row{"-1", nullptr, false, 2, 3},
                      row{"two", "1", true, 1, 3}, row{" 0 ", nullptr, true, 0, 1},
                      row{"<cancel>", nullptr, false, 0, 1}}) {
    const std::size_t asked = answers->log().size();
    answers->queue_answer(r.answer);
    if (r.again) answers->queue_answer(r.again);
    EXPECT_EQ(set_tec5_ini_mode(), r.changed) << r.answer;
    EXPECT_EQ(s.tec5_default_initialize_mode, r.mode) << r.answer;
    EXPECT_EQ(answers->log().size() - asked, r.questions) << r.answer;
  }
  ASSERT_FALSE(answers->log().empty());
  EXPECT_EQ(answers->log().front().caption, "Tec5 initialization");
  // A stored mode outside 0..3 as preset: the unattended answer (the preset)
  // ends the question instead of asking forever.
  s.tec5_default_initialize_mode = 7;
  EXPECT_FALSE(set_tec5_ini_mode());
  EXPECT_EQ(s.tec5_default_initialize_mode, 7);

  answers->queue_answer("/opt/tec5/default.ini");
  EXPECT_TRUE(set_tec5_default_ini_file());
  EXPECT_EQ(s.tec5_default_ini_file, "/opt/tec5/default.ini");
  answers->queue_answer("<cancel>");
  EXPECT_FALSE(set_tec5_default_ini_file());
  EXPECT_EQ(s.tec5_default_ini_file, "/opt/tec5/default.ini");

  tec5_specific_ini_file.clear();
  answers->queue_answer("/data/line4/tec5.ini");
  EXPECT_TRUE(set_tec5_specific_ini_file());
  EXPECT_EQ(tec5_specific_ini_file, "/data/line4/tec5.ini");

  s.tec5_default_initialize_mode = saved_mode;
  s.tec5_default_ini_file = saved_file;
  tec5_specific_ini_file = saved_specific;
  set_user_interaction_service(std::move(previous));
}

}  // namespace
