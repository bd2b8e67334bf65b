// The readers and editors that once split lines, cut names and translated
// words each in their own way now share core's rules; these tables run the
// callers side by side where the old copies differed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/settings_pairs.h"
#include "core/tests/scoped_environment.h"
#include "core/text_encoding.h"
#include "core/tests/test_folder.h"
#include "core/word_table.h"
#include "engine/engine_model.h"
#include "engine/password_files.h"
#include "fitting/fit_parameter.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/parameter_value_files.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/susceptibility_terms.h"
#include "views/view_drawing.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Two named parameters for the value files.
struct two_parameters : fit_parameter_values {
  std::vector<float> values{0.0f, 0.0f};
  int no_fit_parameters() const override { return 2; }
  std::string fit_parameter_name(int i) const override { return i == 0 ? "first" : "second"; }
  float fit_parameter_value(int i) const override { return values[static_cast<std::size_t>(i)]; }
  float fit_parameter_factor(int) const override { return 1.0f; }
  void set_fit_parameter_best_value(int i, float v) override { values[static_cast<std::size_t>(i)] = v; }
};

class SharedTextRules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_test_folder("engine_shared_text_rules");
    // The recent list lives in the application folder: this test's own.
    config_home.emplace("XDG_CONFIG_HOME", (dir / "config").string());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
    config_home.reset();
  }
  fs::path dir;
  std::optional<scoped_environment_variable> config_home;
};

// Every reader ends a line at CR LF, LF or a lone CR, and a final break
// starts no further line: a file written on any system reads alike.
TEST_F(SharedTextRules, EveryReaderEndsLinesAtCrLfLfAndCrAlike) {
  TVEXOR_98_main m;
  for (const std::string br : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(br));
    // Settings pairs.
    EXPECT_EQ(settings_lines_from_bytes("a=1" + br + "b=2" + br),
              (settings_lines{"a=1", "b=2"}));
    // The notes of a mixture: host, an empty line, particle.
    std::string host, particle;
    split_mixture_object_notes("air" + br + br + "silver" + br, host, particle);
    EXPECT_EQ(host, "air");
    EXPECT_EQ(particle, "silver");
    // A file of fit parameter values: name line, value line.
    const fs::path values = dir / "values.fpv";
    write_text(values, "first" + br + "1.5" + br + "second" + br + "2.5" + br);
    two_parameters p;
    ASSERT_TRUE(fpv_import(values.string(), p));
    EXPECT_EQ(p.values, (std::vector<float>{1.5f, 2.5f}));
    // The list of recent configurations (empty lines are no names).
    write_text(file_in_application_directory("recent filenames.txt"),
               "/one.vx2" + br + br + "/two.vx2" + br);
    m.update_menu();
    EXPECT_EQ(m.filenames, (std::vector<std::string>{"/one.vx2", "/two.vx2"}));
  }
}

// Names cut to their 30 characters keep whole characters: a name within the
// count comes back as it was, even when it ends in a cut sequence, and the
// characters of a password survive its file.
TEST_F(SharedTextRules, NamesAreCutAtWholeCharactersAndKeepACutEnding) {
  const std::string a29(29, 'a');
  struct name_case {
    std::string text, kept;
  };
  const std::vector<name_case> cases{
      {a29 + "\xE2\x82\xAC" "b", a29 + "\xE2\x82\xAC"},  // the 30th character is the euro sign
      {a29 + "\xE2\x82", a29 + "\xE2\x82"},              // a cut sequence ends the text: kept
      {"\xF0\x9F\x98\x80" "x", "\xF0\x9F\x98\x80" "x"},  // four bytes, one character
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    fit_parameter parameter;
    ASSERT_TRUE(parameter.accept_value(2, c.text));
    EXPECT_EQ(parameter.short_name, c.kept) << "fit parameter";
    fp_set set;
    ASSERT_TRUE(set.accept_value(1, c.text));
    EXPECT_EQ(set.name, c.kept) << "fit parameter set";
    EXPECT_EQ(susceptibility::fitted_name(c.text), c.kept) << "susceptibility";
    if (!is_valid_utf8(c.text)) continue;  // a password file stores characters: a cut one reads back as U+FFFD
    const std::string file = (dir / "password.bin").string();
    ASSERT_TRUE(write_password_to_file(c.text, file));
    EXPECT_EQ(read_password_from_file(file), c.text) << "password file";
  }
}

// Windows translate their captions whenever a table is loaded; texts of the
// model (views, graph axes) only while translation is switched on.
TEST_F(SharedTextRules, CaptionsTranslateWithATableTextsOnlyWhenSwitchedOn) {
  sprachen table;
  table.new_word("Name:");
  table.set_wort(1, 1, "Label:");
  sprachen* const kept_table = translations;
  const bool kept_switch = use_translations;
  const int kept_language = language;
  language = 1;
  struct state {
    sprachen* table;
    bool on;
    const char* caption;
    const char* text;
  };
  for (const state& s : {state{nullptr, true, "Name:", "Name:"}, state{&table, false, "Label:", "Name:"},
                         state{&table, true, "Label:", "Label:"}}) {
    translations = s.table;
    use_translations = s.on;
    EXPECT_EQ(caption_translation("Name:"), s.caption);
    EXPECT_EQ(translate("Name:"), s.text);
    EXPECT_EQ(translated_text("Name:"), s.text);
    EXPECT_EQ(translating(), s.table && s.on);
    EXPECT_EQ(caption_translation("Unknown"), "Unknown");
  }
  translations = kept_table;
  use_translations = kept_switch;
  language = kept_language;
}

}  // namespace
