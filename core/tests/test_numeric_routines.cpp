/*
 * Checks the collected error list, the colour helpers, the numeric functions and the file and page
 * naming helpers, mostly against tables of values worked out by hand. The error list lives in
 * globals, so its fixture empties them around each test and installs a headless service whose log
 * shows what the user would have seen. The remaining tests keep no state between them. Calls such
 * as basics::atan2 are qualified to keep them apart from the std functions that serve as
 * reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include "core/numeric_routines.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class error_list : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier service comes back through previous_, which TearDown needs to reinstall it;
    // headless_ is not to be used after that.
    headless_ = &install_headless(&previous_);
    error_messages_clear();
  }
  void TearDown() override {
    error_messages_clear();
    set_user_interaction_service(std::move(previous_));
  }
  headless_interaction* headless_ = nullptr;
  std::unique_ptr<user_interaction> previous_;
};

TEST_F(error_list, EmptyListShowsNothing) {
  EXPECT_EQ(error_messages_number_of, 0);
  EXPECT_EQ(error_messages_get_all_messages(), "");
  error_messages_show_messages();
  EXPECT_TRUE(headless_->log().empty());
}

TEST_F(error_list, CollectsShowsAndClears) {
  error_messages_add(3, 7, "Lamp failure");
  error_messages_add(4, 1, "Shutter stuck");
  // Text, type and classification are parallel lists with one index per message: type[1] is the 4
  // of the second call, classification[0] the 7 of the first.
  EXPECT_EQ(error_messages_number_of, 2);
  EXPECT_EQ(error_messages_type[1], 4);
  EXPECT_EQ(error_messages_classification[0], 7);
  // The separator is line feed then carriage return, and it stands only between messages, not
  // after the last.
  EXPECT_EQ(error_messages_get_all_messages(), "Lamp failure\n\rShutter stuck");

  error_messages_show_messages();
  const auto log = headless_->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Lamp failure\n\rShutter stuck");
  EXPECT_EQ(error_messages_number_of, 2);  // showing keeps the list

  error_messages_clear();
  EXPECT_EQ(error_messages_number_of, 0);
  EXPECT_TRUE(error_messages_text.empty());
  EXPECT_TRUE(error_messages_type.empty());
  EXPECT_TRUE(error_messages_classification.empty());
}

TEST(Colours, BytesOfPlainAndSystemColours) {
  std::uint8_t r, g, b;
  // Red sits in the lowest byte: 0x00332211 splits into red 0x11, green 0x22 and blue 0x33.
  rgb_from_color(0x00332211, r, g, b);
  EXPECT_EQ(r, 0x11);
  EXPECT_EQ(g, 0x22);
  EXPECT_EQ(b, 0x33);
  EXPECT_EQ(r_from_color(0x000000FF), 255);
  EXPECT_EQ(g_from_color(0x0000FF00), 255);
  EXPECT_EQ(b_from_color(0x00FF0000), 255);
  // button face, the default row colour of list grids
  const auto button_face = static_cast<std::int32_t>(0xFF00000Fu);
  // A top byte of 0xFF marks a system colour, whose low byte is an index and not a red value.
  // Without the lookup red would come out as 15 here, not 240.
  rgb_from_color(button_face, r, g, b);
  EXPECT_EQ(r, 240);
  EXPECT_EQ(g, 240);
  EXPECT_EQ(b, 240);
  EXPECT_EQ(color_to_rgb(static_cast<std::int32_t>(0xFF000005u)), 0x00FFFFFF);  // window background
}

TEST(Colours, LightIsHalfwayToWhite) {
  // The mean with 255 is cut to a whole number: (0 + 255) / 2 = 127 = 0x7F and (128 + 255) / 2 =
  // 191 = 0xBF. White stays white.
  EXPECT_EQ(color_light(0x00000000), 0x007F7F7F);
  EXPECT_EQ(color_light(0x00FFFFFF), 0x00FFFFFF);
  // r 0 -> 127, g 0x80 -> 191, b 0xFF -> 255
  EXPECT_EQ(color_light(0x00FF8000), 0x00FFBF7F);
}

struct impression_case {
  float a, b;
  const char* english;
  const char* german;
};

TEST(Colours, Impression) {
  // In the mixed greens the stronger component is named first: (-12, -10) is green-blue and (-5,
  // -10) blue-green. At the tie (-5, 5) yellow leads.
  const impression_case cases[] = {
      {-3, 0, "Neutral", "Neutral"},
      {0, 0, "Neutral", "Neutral"},
      {-12, -10, "Green-blue", "Grün-Blau"},
      {-5, -10, "Blue-green", "Blau-Grün"},
      {-5, 5, "Yellow-green", "Gelb-grün"},
      {-10, 5, "Green-yellow", "Grün-Gelb"},
      {-5, 0, "Green", "Grün"},
      {2, -9, "Violet", "Violett"},
      {2, 0, "Red", "Rot"},
      {2, 5, "Orange", "Orange"},
      {0, 5, "Yellow", "Gelb"},
      {1, -9, "Blue", "Blau"},
      {-3, -8, "Neutral", "Neutral"},  // thresholds are strict
      {1, 1, "Neutral", "Neutral"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_impression(50, c.a, c.b), c.english) << c.a << " " << c.b;
    EXPECT_EQ(color_impression_german(50, c.a, c.b), c.german) << c.a << " " << c.b;
  }
  EXPECT_EQ(color_impression(0, -12, -10), color_impression(100, -12, -10));  // L* takes no part
}

TEST(NumericRoutines, Atan2Quadrants) {
  struct atan_case {
    float y, x;
    double expected;
  };
  // The table covers the four quadrants and the axes, where y / x alone fails: x = 0 would divide
  // by zero, and (-1, -1) would look like (1, 1). The origin is defined as 0.
  const atan_case cases[] = {{0, -1, pi},        {0, 0, 0},          {1, 1, pi / 4},      {-1, -1, -3 * pi / 4},
                             {1, -1, 3 * pi / 4}, {-1, 0, -pi / 2},  {1, 0, pi / 2},      {-2, 3, std::atan(-2.0 / 3)}};
  for (const auto& c : cases) EXPECT_NEAR(basics::atan2(c.y, c.x), c.expected, 1e-6) << c.y << " " << c.x;
  // The fixed seed repeats the same 1000 pairs in each run, so a failure can be reproduced.
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-5, 5);
  for (int n = 0; n < 1000; ++n) {
    const float y = u(gen), x = u(gen);
    EXPECT_NEAR(basics::atan2(y, x), std::atan2(y, x), 1e-6);
  }
}

TEST(NumericRoutines, SiTanAndEmission) {
  // The function is sin(x) / x, which is 0 / 0 at the origin; there the limit 1 is expected.
  EXPECT_EQ(si(0), 1.0f);
  EXPECT_EQ(si(1e-6f), 1.0f);
  EXPECT_EQ(si(-1e-7f), 1.0f);
  EXPECT_FLOAT_EQ(si(1), static_cast<float>(std::sin(1.0)));
  EXPECT_NEAR(si(static_cast<float>(pi)), 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(si(static_cast<float>(pi / 2)), static_cast<float>(2 / pi));

  // The argument is in degrees, unlike that of std::tan.
  EXPECT_FLOAT_EQ(basics::tan(45), 1.0f);
  EXPECT_FLOAT_EQ(basics::tan(-45), -1.0f);
  EXPECT_EQ(basics::tan(0), 0.0f);
  EXPECT_FLOAT_EQ(basics::tan(60), std::sqrt(3.0f));

  // 300 K black body: 5.670373e-8 * 8.1e9 = 459.3002 W/m^2
  EXPECT_FLOAT_EQ(grey_body_emission_t_eps(300, 1), 459.300213f);
  // Emission is proportional to the second argument, so 0.5 halves the 459.3002 of the black body.
  EXPECT_FLOAT_EQ(grey_body_emission_t_eps(300, 0.5f), 229.650106f);
  EXPECT_EQ(grey_body_emission_t_eps(0, 1), 0.0f);
}

TEST(NumericRoutines, RandomGaussHasTheRequestedMeanAndDeviation) {
  constexpr int n = 200000;
  double sum = 0, sum2 = 0;
  int within_one_sigma = 0;
  for (int k = 0; k < n; ++k) {
    const double v = random_gauss(5, 2);
    sum += v;
    sum2 += v * v;
    // This share tells a normal distribution from others with the same mean and deviation; a
    // uniform one would have about 0.577 inside one sigma.
    if (std::fabs(v - 5) < 2) ++within_one_sigma;
  }
  const double mean = sum / n;
  const double sd = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(mean, 5.0, 0.03);  // about 7 standard errors
  EXPECT_NEAR(sd, 2.0, 0.03);
  // The test sets no seed, so the bounds must hold for any sequence. The standard error of this
  // share is about 0.001, a tenth of the tolerance.
  EXPECT_NEAR(static_cast<double>(within_one_sigma) / n, 0.6827, 0.01);
  EXPECT_EQ(random_gauss(3, 0), 3.0f);
}

TEST(NumericRoutines, CopyPointTakesColourAndCoordinatesOnly) {
  struct point {
    std::int16_t color;
    float x, y;
    int object_type;
  };
  const point source{5, 1.5f, -2.5f, 1};
  // The differing object_type of 8 shows that the copy goes member by member and not by whole
  // assignment.
  point target{2, 0, 0, 8};
  copy_point(target, source);
  EXPECT_EQ(target.color, 5);
  EXPECT_EQ(target.x, 1.5f);
  EXPECT_EQ(target.y, -2.5f);
  EXPECT_EQ(target.object_type, 8);
}

TEST(NamingRoutines, HelpFileBesideTheExecutable) {
  // The link /proc/self/exe exists on Linux only. parent_path drops the final slash, which is
  // added again because the expected names are built by plain joining.
  const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  // The folder depends on where the test binary lies, so the expectation is chosen at run time:
  // beyond 115 characters even the short name is expected to be replaced by a question mark.
  if (folder.size() + 13 > 128) {
    EXPECT_EQ(MakeHelpfileName("help.chm"), folder + "?");
  } else {
    EXPECT_EQ(MakeHelpfileName("help.chm"), folder + "help.chm");
    EXPECT_EQ(MakeHelpfileName(std::string(200, 'x')), folder + "?");  // would not fit the buffer
  }
}

TEST(NamingRoutines, DinA4Pixels) {
  struct page_case {
    double aspect;
    std::int32_t w, h;
  };
  // Height is width divided by aspect. Above 1 the width is 29232, so 1.5 gives 19488; up to 1 it
  // is 20669, so 0.5 gives 41338. An aspect of 0 yields a square instead of a division by zero.
  const page_case cases[] = {{1, 20669, 20669},  {2, 29232, 14616},  {0.5, 20669, 41338},
                             {1.5, 29232, 19488}, {29232.0 / 20669, 29232, 20669}, {0, 20669, 20669}};
  for (const auto& c : cases) {
    std::int32_t w = 0, h = 0;
    set_dina4_pixels(w, h, c.aspect);
    EXPECT_EQ(w, c.w) << c.aspect;
    EXPECT_EQ(h, c.h) << c.aspect;
  }
}

TEST(NamingRoutines, IpAddressCountsDotsOnly) {
  EXPECT_FALSE(string_is_ip_address("1.2.3"));
  // Three dots are enough, whatever stands between them, so letters pass as well.
  EXPECT_TRUE(string_is_ip_address("a.b.c.d"));
  EXPECT_TRUE(string_is_ip_address("192.168.0.1"));
  EXPECT_FALSE(string_is_ip_address("1.2.3.4.5"));
  EXPECT_FALSE(string_is_ip_address(""));
}

}  // namespace
