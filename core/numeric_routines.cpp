/*
 * Supplies shared helpers that need little or no state: an error list, colour conversion, small
 * maths functions and file or page naming. The error list lives in four parallel globals that are
 * filled by adding, joined into one text for display and emptied only by clearing. Colour
 * functions first pass through color_to_rgb, so system colours and plain values take the same path
 * to channels. The normal-distribution functions share one generator behind a mutex, created on
 * first use. The rest compute their result from their arguments, apart from the help file name,
 * which also depends on where the executable lies.
 */
#include "core/numeric_routines.h"
#include "core/physical_constants.h"
#include "core/random_gauss_seed.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

#include "core/user_interaction.h"

// ---------------------------------------------------------------------------
// Error-message list

std::int32_t error_messages_number_of = 0;
std::vector<std::int32_t> error_messages_type;
std::vector<std::int32_t> error_messages_classification;
std::vector<std::string> error_messages_text;

// The three vectors grow together, so index k refers to the same message in each of them.
void error_messages_add(std::int32_t this_type, std::int32_t this_classification, const std::string& this_text) {
  error_messages_type.push_back(this_type);
  error_messages_classification.push_back(this_classification);
  error_messages_text.push_back(this_text);
  // The count is taken from the vector instead of being incremented, so it agrees with the stored
  // texts after each call.
  error_messages_number_of = static_cast<std::int32_t>(error_messages_text.size());
}

void error_messages_clear() {
  error_messages_type.clear();
  error_messages_classification.clear();
  error_messages_text.clear();
  error_messages_number_of = 0;
}

std::string error_messages_get_all_messages() {
  std::string all;
  for (std::size_t k = 0; k < error_messages_text.size(); ++k) {
    // The separator goes between entries only: texts "a" and "b" give "a\n\rb", with nothing after
    // the last one.
    if (k > 0) all += "\n\r";
    all += error_messages_text[k];
  }
  return all;
}

void error_messages_show_messages() {
  if (error_messages_text.empty()) return;
  user_interaction_service().show_message("", error_messages_get_all_messages(), message_kind::error);
}

// ---------------------------------------------------------------------------
// Colours

namespace {

// Red sits in the lowest byte, so rgb(1, 2, 3) is 0x030201. Nothing is masked, so each argument
// has to lie in 0 to 255 or it spills into the neighbouring channel.
constexpr std::int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Default values of the system colours, by index (0 scroll bar ... 30 menu
// bar); unknown indices resolve to black.
constexpr std::array<std::int32_t, 31> system_colors = {
    rgb(200, 200, 200), rgb(0, 0, 0),       rgb(153, 180, 209), rgb(191, 205, 219), rgb(240, 240, 240),
    rgb(255, 255, 255), rgb(100, 100, 100), rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(180, 180, 180), rgb(244, 247, 252), rgb(171, 171, 171), rgb(0, 120, 215),   rgb(255, 255, 255),
    rgb(240, 240, 240), rgb(160, 160, 160), rgb(109, 109, 109), rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(255, 255, 255), rgb(105, 105, 105), rgb(227, 227, 227), rgb(0, 0, 0),       rgb(255, 255, 225),
    rgb(0, 0, 0),       rgb(0, 102, 204),   rgb(185, 209, 234), rgb(215, 228, 242), rgb(0, 120, 215),
    rgb(240, 240, 240)};

// Both language tables are filled by position, so a new or moved name here must be changed at the
// same place in each table.
struct impression_names {
  const char *neutral, *green, *green_blue, *blue_green, *green_yellow, *yellow_green, *red, *orange, *violet,
      *yellow, *blue;
};

constexpr impression_names english = {"Neutral", "Green", "Green-blue", "Blue-green", "Green-yellow", "Yellow-green",
                                      "Red",     "Orange", "Violet",    "Yellow",     "Blue"};
constexpr impression_names german = {"Neutral", "Grün",    "Grün-Blau", "Blau-Grün", "Grün-Gelb", "Gelb-grün",
                                     "Rot",     "Orange", "Violett",   "Gelb",      "Blau"};

// Thresholds compared strictly; later steps overwrite earlier names.
std::string impression(float a, float b, const impression_names& n) {
  std::string name = n.neutral;
  // The three ranges of a do not overlap, so one block at most changes the name; -3 and 1
  // themselves belong to the middle range. Values of b from -8 to 1 keep the plain name of the
  // block.
  if (a < -3.0f) {
    name = n.green;
    // The larger magnitude leads the name: a = -12, b = -10 gives green_blue, while a = -5, b =
    // -10 gives blue_green.
    if (b < -8.0f) name = a < b ? n.green_blue : n.blue_green;
    // Here a is negative and b positive, so a is negated to compare sizes: a = -5 gives
    // green_yellow with b = 3 and yellow_green with b = 7.
    if (b > 1.0f) name = -a > b ? n.green_yellow : n.yellow_green;
  }
  if (a > 1.0f) {
    name = n.red;
    if (b > 1.0f) name = n.orange;
    if (b < -8.0f) name = n.violet;
  }
  if (a >= -3.0f && a <= 1.0f) {
    if (b > 1.0f) name = n.yellow;
    if (b < -8.0f) name = n.blue;
  }
  return name;
}

}  // namespace

std::int32_t color_to_rgb(std::int32_t color) {
  // The shift below needs an unsigned value; shifting a negative signed colour would copy the sign
  // bit and never equal 0xFF.
  const auto u = static_cast<std::uint32_t>(color);
  if ((u >> 24) == 0xFFu) {
    // Only the low byte selects the entry: 0xFF00000F gives index 15, which resolves to rgb(240,
    // 240, 240).
    const std::uint32_t index = u & 0xFFu;
    return index < system_colors.size() ? system_colors[index] : 0;
  }
  return color;
}

std::uint8_t r_from_color(std::int32_t color) { return static_cast<std::uint8_t>(color_to_rgb(color) & 0xFF); }
std::uint8_t g_from_color(std::int32_t color) {
  return static_cast<std::uint8_t>((color_to_rgb(color) >> 8) & 0xFF);
}
std::uint8_t b_from_color(std::int32_t color) {
  return static_cast<std::uint8_t>((color_to_rgb(color) >> 16) & 0xFF);
}

void rgb_from_color(std::int32_t color, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  r = r_from_color(color);
  g = g_from_color(color);
  b = b_from_color(color);
}

std::int32_t color_light(std::int32_t color) {
  std::uint8_t r, g, b;
  rgb_from_color(color, r, g, b);
  // The sums are formed as int, so they cannot wrap at 255: a channel of 100 becomes 355 / 2 =
  // 177, and 255 stays 255.
  return rgb((r + 255) / 2, (g + 255) / 2, (b + 255) / 2);
}

std::string color_impression(float /*l_star*/, float a_star, float b_star) {
  return impression(a_star, b_star, english);
}

std::string color_impression_german(float /*l_star*/, float a_star, float b_star) {
  return impression(a_star, b_star, german);
}

// ---------------------------------------------------------------------------
// Numeric routines

namespace {
constexpr double pi_d = 3.14159265358979323846;
}

float basics::atan2(float y, float x) {
  if (x > 0.0f) return static_cast<float>(std::atan(static_cast<double>(y) / x));
  // atan alone cannot tell opposite quadrants apart, so half a turn is added or removed. For y =
  // -1, x = -1 it gives pi/4, and subtracting pi yields -3pi/4; y = 0 takes the other branch and
  // yields pi.
  if (x < 0.0f) {
    const double p = std::atan(static_cast<double>(y) / x);
    return static_cast<float>(y < 0.0f ? p - pi_d : p + pi_d);
  }
  if (y < 0.0f) return static_cast<float>(-pi_d / 2);
  if (y > 0.0f) return static_cast<float>(pi_d / 2);
  return 0.0f;
}

float basics::tan(float x_deg) {
  const double a = static_cast<double>(x_deg) * pi_d / 180.0;
  // At 90 degrees the double cosine is tiny but not zero, because pi is rounded, so the result is
  // a huge finite number.
  return static_cast<float>(std::sin(a) / std::cos(a));
}

float si(float x) {
  // Avoids 0/0 at x = 0; this close to zero the quotient equals 1 within float precision anyway.
  if (std::fabs(x) <= 1e-6f) return 1.0f;
  return static_cast<float>(std::sin(static_cast<double>(x)) / x);
}

namespace {
struct gauss_source {
  std::mutex guard;
  std::mt19937_64 generator{
      static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count())};
  std::normal_distribution<double> normal{0.0, 1.0};
};
// The function-local static is built on the first call, and the language makes that initialisation
// thread-safe; the mutex then guards each later use.
gauss_source& gauss() {
  static gauss_source source;
  return source;
}
}  // namespace

float random_gauss(float mean, float sigma) {
  gauss_source& g = gauss();
  std::lock_guard lock(g.guard);
  // Drawing from the standard distribution and scaling afterwards lets one distribution object
  // serve any mean and sigma.
  return static_cast<float>(mean + static_cast<double>(sigma) * g.normal(g.generator));
}

void random_gauss_seed(std::uint64_t seed) {
  gauss_source& g = gauss();
  std::lock_guard lock(g.guard);
  g.generator.seed(seed);
  // The distribution may hold back a value computed from the old generator state; without the
  // reset the first number after seeding could depend on earlier draws.
  g.normal.reset();
}

float grey_body_emission_t_eps(float temperature, float emissivity) {
  // Widening first keeps the fourth power in double precision. At 300 K and emissivity 1 the
  // result is about 459 W/m^2.
  const double t = temperature;
  return static_cast<float>(emissivity * stefan_boltzmann * t * t * t * t);
}

// ---------------------------------------------------------------------------
// Naming routines

namespace {

std::string executable_folder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current directory stands in, so callers still get a folder
  // ending in a slash.
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string MakeHelpfileName(const std::string& the_name) {
  constexpr std::size_t buffer = 128;  // characters, with the terminating zero
  const std::string folder = executable_folder();
  // The first test ignores the real name length: a folder of 116 characters gives "?" for even a
  // short name. With 115 characters a name of 12 just fits (115 + 12 + 1 = 128) and one of 13 does
  // not.
  if (folder.size() + 13 > buffer || folder.size() + the_name.size() + 1 > buffer) return folder + "?";
  return folder + the_name;
}

void set_dina4_pixels(std::int32_t& w, std::int32_t& h, double aspect_ratio) {
  w = aspect_ratio > 1.0 ? 29232 : 20669;
  // Written as a negation so that NaN is caught along with zero and negative ratios; infinity
  // needs the separate test.
  if (!(aspect_ratio > 0.0) || !std::isfinite(aspect_ratio)) {
    h = w;
    return;
  }
  const double extent = std::nearbyint(w / aspect_ratio);
  // A very small ratio can exceed the int32 range, where the cast would be undefined, so the
  // height is capped first. A ratio of 0.5 gives 20669 / 0.5 = 41338.
  h = extent >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(extent);
}

bool string_is_ip_address(const std::string& text) { return std::count(text.begin(), text.end(), '.') == 3; }
