/*
 * Checks master_parameter: its stored bytes in several file generations, typed values, its two
 * faces as a fit parameter, and the fluctuation of its value. Writing follows the program's
 * generation and reading follows file_object_version, so the helpers set each for a limited scope.
 * The fluctuation calls start from a backup of the value, which has to be taken before the first
 * of them. The dialog is replaced by a scripted one, so editing runs without a window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/generations.h"
#include "core/master_parameters.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"

namespace {

// Every stored field differs from its default, so a field lost in writing or reading shows up in
// the comparison.
master_parameter sample() {
  master_parameter p;
  p.the_value = 12.5f;
  p.name = "thickness";
  p.decimals = 3;
  p.color_in_list = 0x00FF00;
  p.fl_variation_range = 7.5f;
  p.fl_type = 1;
  p.fl_range_type = 1;
  return p;
}

object_stream written_at(float generation, const master_parameter& p) {
  // The override lasts until the function returns, so only this write happens at the given
  // generation.
  generation_override g(generation);
  object_stream s;
  p.store_config(s);
  return s;
}

// Sets the generation that load_config takes for the file and puts the earlier one back at the end
// of the scope, also when the load throws. It needs a named variable: a temporary would restore
// the old value before the load runs.
struct file_generation {
  explicit file_generation(float g) : saved(file_object_version) { file_object_version = g; }
  ~file_generation() { file_object_version = saved; }
  float saved;
};

TEST(MasterParameter, CreationDefaults) {
  const master_parameter p;
  EXPECT_EQ(p.the_value, 0.0f);
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.decimals, 0);
  EXPECT_FALSE(p.data_changed);
  EXPECT_EQ(p.color_in_list, 0xFFFFFF);
  EXPECT_EQ(p.fl_variation_range, 0.0f);
  EXPECT_EQ(p.fl_type, 0);
  EXPECT_EQ(p.fl_range_type, 0);
}

TEST(MasterParameter, StreamLayoutOfTheCurrentGeneration) {
  const object_stream s = written_at(program_object_version, sample());
  const std::vector<std::uint8_t>& b = s.bytes();
  // 55 bytes: the value, the name as a length byte and 30 characters, the decimals, the colour,
  // and three fluctuation fields of 4 bytes each. So the decimals start at 4 + 31 = 35, the colour
  // at 39 and the last field at 51.
  ASSERT_EQ(b.size(), 4u + 31u + 4u + 4u + 12u);
  EXPECT_EQ(b[0], 0x00);  // 12.5f = 0x41480000
  EXPECT_EQ(b[3], 0x41);
  EXPECT_EQ(b[4], 9);     // name length byte
  EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 14), "thickness");
  EXPECT_EQ(b[35], 3);    // decimals
  EXPECT_EQ(b[39], 0x00); // colour 0x00FF00, little-endian
  EXPECT_EQ(b[40], 0xFF);
  EXPECT_EQ(b[51], 1);    // fl_range_type

  object_stream in(s.bytes());
  file_generation g(program_object_version);
  master_parameter q;
  q.load_config(in);
  // Reading has to stop exactly where writing ended. A parameter followed by other records in a
  // stream would otherwise shift everything behind it.
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(q.the_value, 12.5f);
  EXPECT_EQ(q.name, "thickness");
  EXPECT_EQ(q.decimals, 3);
  EXPECT_EQ(q.color_in_list, 0x00FF00);
  EXPECT_EQ(q.fl_variation_range, 7.5f);
  EXPECT_EQ(q.fl_type, 1);
  EXPECT_EQ(q.fl_range_type, 1);
}

TEST(MasterParameter, GenerationGatesOfColourAndFluctuation) {
  struct gate_case {
    float generation;
    std::size_t size;
    bool colour, fluctuation;
  };
  // 2.25 is exact as a Single (no colour); 2.26 holds the colour; a Single
  // 2.68 lies above 2.68, so a file of generation 2.68 holds everything.
  const gate_case cases[] = {{2.0f, 39, false, false},
                             {2.25f, 39, false, false},
                             {2.26f, 43, true, false},
                             {2.67f, 43, true, false},
                             {2.68f, 55, true, true},
                             {4.98001f, 55, true, true}};
  for (const auto& c : cases) {
    const object_stream s = written_at(c.generation, sample());
    EXPECT_EQ(s.size(), c.size) << c.generation;
    object_stream in(s.bytes());
    file_generation g(c.generation);
    master_parameter q = sample();
    // The target starts with values that are neither stored nor default. A load from an older
    // generation has to reset the fields the file lacks, not leave what was there before.
    q.color_in_list = 123;
    q.fl_type = 5;
    q.load_config(in);
    EXPECT_TRUE(in.at_end()) << c.generation;
    EXPECT_EQ(q.name, "thickness");
    EXPECT_EQ(q.color_in_list, c.colour ? 0x00FF00 : 0xFFFFFF) << c.generation;
    EXPECT_EQ(q.fl_variation_range, c.fluctuation ? 7.5f : 0.0f) << c.generation;
    EXPECT_EQ(q.fl_type, c.fluctuation ? 1 : 0) << c.generation;
    EXPECT_EQ(q.fl_range_type, c.fluctuation ? 1 : 0) << c.generation;
  }
}

TEST(MasterParameter, HandMadeOldFileWithNameBytesBeyondItsLength) {
  // Generation 2.26: value 2.0, name "ab" followed by leftover bytes, decimals 1, colour.
  std::vector<std::uint8_t> bytes = {0x00, 0x00, 0x00, 0x40, 2, 'a', 'b', 'z', 'z'};
  // Fills the name field up to its 31 bytes. The length byte says 2, so neither "zz" nor the row
  // of q may get into the name, yet all of it has to be skipped to reach the decimals at byte 35.
  bytes.resize(4 + 31, 'q');
  // Two 4-byte numbers, low byte first: decimals 1 and colour 0x1234.
  for (std::uint8_t v : {1, 0, 0, 0, 0x34, 0x12, 0, 0}) bytes.push_back(v);
  object_stream in(bytes);
  file_generation g(2.26f);
  master_parameter p;
  p.load_config(in);
  EXPECT_EQ(p.the_value, 2.0f);
  EXPECT_EQ(p.name, "ab");
  EXPECT_EQ(p.decimals, 1);
  EXPECT_EQ(p.color_in_list, 0x1234);
  EXPECT_TRUE(in.at_end());
}

TEST(MasterParameter, ShortStreamLeavesTheParameterUnchanged) {
  object_stream full = written_at(program_object_version, sample());
  std::vector<std::uint8_t> bytes = full.bytes();
  // The cut falls into the very last field, so everything before it can be read. The name, value
  // and colour stay as they were only because nothing is assigned until the whole record has been
  // read.
  bytes.resize(bytes.size() - 2);
  object_stream in(bytes);
  file_generation g(program_object_version);
  master_parameter p;
  p.name = "kept";
  p.the_value = 3;
  EXPECT_THROW(p.load_config(in), stream_error);
  EXPECT_EQ(p.name, "kept");
  EXPECT_EQ(p.the_value, 3.0f);
  EXPECT_EQ(p.color_in_list, 0xFFFFFF);
}

TEST(MasterParameter, AcceptValue) {
  master_parameter p;
  EXPECT_TRUE(p.accept_value(1, " 1.5"));
  EXPECT_EQ(p.the_value, 1.5f);
  // A decimal comma is refused and the value from the call before is kept.
  EXPECT_FALSE(p.accept_value(1, "1,5"));
  EXPECT_EQ(p.the_value, 1.5f);
  EXPECT_TRUE(p.accept_value(2, std::string(40, 'n')));
  EXPECT_EQ(p.name, std::string(30, 'n'));
  EXPECT_TRUE(p.accept_value(2, "Dicke \xC3\xBC" + std::string(30, 'x')));  // counts characters, not bytes
  // "Dicke " and the two-byte character make 7 characters, so 23 of the 30 x are left within the
  // limit of 30.
  EXPECT_EQ(p.name, "Dicke \xC3\xBC" + std::string(23, 'x'));
  // Decimals are read as a whole number and may be hexadecimal with a leading $: 1F is 31. The
  // text "1.0" is refused although its value is whole.
  EXPECT_TRUE(p.accept_value(3, "$1F"));
  EXPECT_EQ(p.decimals, 31);
  EXPECT_FALSE(p.accept_value(3, "1.0"));
  EXPECT_EQ(p.decimals, 31);
  // Only columns 1 to 3 can be edited: value, name and decimals.
  EXPECT_FALSE(p.accept_value(4, "1"));
  EXPECT_FALSE(p.accept_value(0, "1"));
}

TEST(MasterParameter, FitParameterFaces) {
  master_parameter p;
  p.name = "thickness";
  p.decimals = 4;
  p.set_fit_parameter(1, 50.0f);
  p.set_fit_parameter(2, 3.0f);
  // Index 2 is the fluctuation range, and the other numbers used here reach the value, so 7
  // overwrites the 50 set through index 1.
  p.set_fit_parameter(7, 60.0f);
  EXPECT_EQ(p.the_value, 60.0f);
  EXPECT_EQ(p.fl_variation_range, 3.0f);
  float v = 0;
  int d = 0;
  p.get_fit_parameter(2, v, d);
  EXPECT_EQ(v, 3.0f);
  // The range is shown with 2 decimals, whatever the parameter's own setting of 4 is.
  EXPECT_EQ(d, 2);
  p.get_fit_parameter(1, v, d);
  EXPECT_EQ(v, 60.0f);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(p.get_name(2), "thickness (fluctuation)");
  EXPECT_EQ(p.get_name(1), "thickness");
  EXPECT_EQ(p.get_name(0), "thickness");
}

TEST(MasterParameter, FluctuationEndsAndRestore) {
  struct end_case {
    float b, r;
    int range_type;
    float hi, lo;
  };
  // In percent the range scales with the value: 20 % of 10 is 2, giving 12 and 8. As an absolute
  // range it gives 10 + 20 = 30 and 10 - 20 = -10, which becomes 0.
  const end_case cases[] = {
      {10, 20, 0, 12, 8},   // percent
      {10, 20, 1, 30, 0},   // absolute, the lower end clamped at 0
      {5, 10, 1, 15, 0},    // 5 - 10 would be -5
      {5, 10, 7, 5, 5},     // unknown range type: unchanged
  };
  for (const auto& c : cases) {
    master_parameter p;
    p.the_value = c.b;
    p.fl_variation_range = c.r;
    p.fl_range_type = c.range_type;
    p.fl_type = 1;  // the ends do not depend on the distribution
    p.fl_backup_values();
    p.fl_hi_value();
    p.fl_hi_value();  // from the backup, not from the last value
    EXPECT_FLOAT_EQ(p.the_value, c.hi);
    // The lower end also starts from the backup. Taken from the upper end just set, the first case
    // would give 9.6 instead of 8.
    p.fl_lo_value();
    EXPECT_FLOAT_EQ(p.the_value, c.lo);
    p.fl_original_value();
    EXPECT_EQ(p.the_value, c.b);
    p.fl_hi_value();
    p.fl_restore_values();
    EXPECT_EQ(p.the_value, c.b);
  }
  // Unknown settings leave the value, apart from the clamp at 0.
  master_parameter n;
  // With an unknown range type the value would stay at -4, but the clamp still applies and makes
  // it 0.
  n.the_value = -4;
  n.fl_range_type = 3;
  n.fl_backup_values();
  n.fl_hi_value();
  EXPECT_EQ(n.the_value, 0.0f);
}

TEST(MasterParameter, RandomFluctuationDistributions) {
  // A fixed seed gives the same draws in each run, so the statistical bounds below cannot fail now
  // and then by chance.
  equation::runtime_random_seed(11);
  master_parameter p;
  p.the_value = 10;
  p.fl_variation_range = 20;
  p.fl_backup_values();
  // The start values lie beyond any possible draw, so the first one replaces both.
  float lo = 100, hi = -100;
  for (int i = 0; i < 5000; ++i) {
    p.fl_random_values();
    lo = std::min(lo, p.the_value);
    hi = std::max(hi, p.the_value);
  }
  EXPECT_GE(lo, 8.0f);
  EXPECT_LE(hi, 12.0f);
  // The range is 8 to 12. With 5000 equally distributed draws some have to come within 0.1 of each
  // end; a narrower distribution would pass the two checks above but not these.
  EXPECT_LT(lo, 8.1f);
  EXPECT_GT(hi, 11.9f);

  // Gaussian in percent: sigma = b r / 100.
  p.the_value = 100;
  p.fl_variation_range = 10;
  p.fl_type = 1;
  // The new value needs a new backup, or the draws would still be centred on 10.
  p.fl_backup_values();
  double sum = 0, sum2 = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    p.fl_random_values();
    sum += p.the_value;
    sum2 += double(p.the_value) * p.the_value;
  }
  const double mean = sum / n;
  // Sigma is 100 * 10 / 100 = 10, so the mean of 20000 draws scatters by about 10 / sqrt(20000) =
  // 0.07. The tolerance of 0.5 is wide against that.
  EXPECT_NEAR(mean, 100, 0.5);
  EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 10, 0.5);

  // Gaussian, absolute, around 0: never below 0.
  p.the_value = 0;
  p.fl_range_type = 1;
  p.fl_variation_range = 1;
  p.fl_backup_values();
  // About half of the draws around 0 would be negative, so the clamp is used many times here.
  for (int i = 0; i < 1000; ++i) {
    p.fl_random_values();
    EXPECT_GE(p.the_value, 0.0f);
  }
  // An unknown distribution leaves the value.
  p.the_value = 3;
  p.fl_type = 4;
  p.fl_random_values();
  // The last backup holds 0, so a 3 shows that the value was neither drawn anew nor reset to the
  // backup.
  EXPECT_EQ(p.the_value, 3.0f);
}

TEST(MasterParameter, FluctuationInfoString) {
  master_parameter p;
  p.name = "thickness";
  p.the_value = 100.5f;
  p.decimals = 1;
  p.fl_variation_range = 20;
  EXPECT_EQ(p.fluctuation_info_string(),
            "Master parameter thickness  Current value:      100.5   Fluctuation range:  20.00%"
            "   Equal distribution");
  p.fl_type = 1;
  p.fl_range_type = 1;
  // An absolute range has no percent sign, as it is in the unit of the value itself.
  EXPECT_EQ(p.fluctuation_info_string(),
            "Master parameter thickness  Current value:      100.5   Fluctuation range:  20.00"
            "   Gaussian distribution");
}

// Notes what it was filled with and answers with preset choices, so a test can check both
// directions of the exchange.
class scripted_dialog : public fluctuation_dialog {
 public:
  std::vector<std::string> filled;
  int filled_type = -1, filled_range_type = -1;
  bool ok = true;
  int type = 1, range_type = 1;
  std::string text = "2.5";
  void fill_controls(const std::string& pname, const std::string& pvalue, const std::string& prange,
                     const std::string& punit, int the_type, int the_variation_type) override {
    filled = {pname, pvalue, prange, punit};
    filled_type = the_type;
    filled_range_type = the_variation_type;
  }
  bool show_modal() override { return ok; }
  int selected_type() const override { return type; }
  int selected_range_type() const override { return range_type; }
  std::string range_text() const override { return text; }
  bool for_all() const override { return false; }
};

TEST(MasterParameter, EditFluctuation) {
  master_parameter p;
  p.name = "gap";
  p.the_value = 1.25f;
  p.decimals = 2;
  p.fl_variation_range = 5;
  scripted_dialog d;
  p.edit_fluctuation(d);
  // The value is padded to 10 characters and uses the parameter's decimals; the range is padded to
  // 6 and has 2 decimals.
  EXPECT_EQ(d.filled, (std::vector<std::string>{"gap", "      1.25", "  5.00", ""}));
  EXPECT_EQ(d.filled_type, 0);
  EXPECT_EQ(d.filled_range_type, 0);
  EXPECT_EQ(p.fl_type, 1);
  EXPECT_EQ(p.fl_range_type, 1);
  EXPECT_EQ(p.fl_variation_range, 2.5f);

  // Cancel changes nothing.
  d.ok = false;
  d.type = 0;
  d.text = "9";
  p.edit_fluctuation(d);
  EXPECT_EQ(p.fl_type, 1);
  EXPECT_EQ(p.fl_variation_range, 2.5f);
}

TEST(MasterParameter, EditFluctuationKeepsTheRangeOnATypingError) {
  // The messages can be read back only from the headless service, so the test stops if another one
  // is installed.
  auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(headless, nullptr);
  headless->clear_log();
  master_parameter p;
  p.name = "gap";
  p.fl_variation_range = 5;
  scripted_dialog d;
  for (const char* bad : {"abc", "1,5"}) {
    d.text = bad;
    p.edit_fluctuation(d);
    EXPECT_EQ(p.fl_variation_range, 5.0f) << bad;
    EXPECT_EQ(p.fl_type, 1);  // the selections still apply
  }
  const auto log = headless->log();
  // One message for each wrong text, so log[1] belongs to "1,5".
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].text.find("\"1,5\" is not a number"), std::string::npos) << log[1].text;
}

}  // namespace
