/*
 * Pins the exact results of the number, item, line, path and spectral unit routines, mostly with
 * tables of inputs and expected outputs. Fixed-form number texts are also compared with a slower
 * digit-by-digit reference, over edge values and 200000 random floats, and then parsed back. Some
 * tests change state that later tests in the process can see: the country-specific format switch,
 * the decimal separator and the interaction log. The first two are set to false and to a point
 * again at the end of their tests, and the log is cleared before and after use.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <limits>
#include <string>
#include <vector>
#include <utility>

#include "core/path_names.h"
#include "core/spectral_units.h"
#include "core/tests/scripted_person.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// One formatting call and its text. size is a minimum width, filled with blanks on the left, and
// does not cut longer texts. A negative decimals selects the exponent form, where size also
// decides how many digits appear. Because value is a float, expected shows the stored binary
// value, not the decimal literal.
struct format_case {
  float value;
  int size;
  int decimals;
  std::string expected;
};

TEST(SingleToString, FixedFormDigitsAndRounding) {
  const format_case cases[] = {
      {1.5f, 8, 2, "    1.50"},
      {0.1f, 0, 10, "0.1000000015"},   // digits of the stored value
      {2.5f, 0, 0, "3"},               // half away from zero
      {-2.5f, 0, 0, "-3"},
      {0.125f, 0, 2, "0.13"},
      {0.5f, 3, 0, "  1"},
      {-0.4f, 0, 0, "-0"},             // only "-0.0" loses its sign
      {999.995f, 0, 2, "999.99"},      // stored as 999.99499511...
      {1.005f, 0, 2, "1.00"},          // stored as 1.00499999...
      {9.9999f, 0, 2, "10.00"},        // carry into a new integer digit
      {0.0f, 4, 3, "0.000"},
      {16777216.0f, 10, 0, "  16777216"},
      {123.456f, 0, 12, "123.456001281738"},
      // 18 significant digits, then zeros
      {3e35f, 0, 0, "299999992468502999000000000000000000"},
      {3e35f, 40, 1, "  299999992468502999000000000000000000.0"},
      // 2^119 is still written in the fixed form
      {6.64613997892457936e35f, 0, 0, "664613997892457936000000000000000000"},
      {1.0e-20f, 0, 3, "0.000"},
      {-1.0e-20f, 0, 3, "-0.000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(single_to_string(c.value, c.size, c.decimals), c.expected)
        << c.value << " size " << c.size << " decimals " << c.decimals;
}

// The fixed form as it was written before the integer fast path: the 18
// significant digits of to_chars (ties to even), rounded half away from zero
// at the last written digit. Kept here only as the reference.
std::string reference_fixed_text(float number, int size, int decimals) {
  // Above 2^119, infinities included, the reference hands over to the tested function itself, so
  // the expected texts for that range come from the ExponentForm and NonFiniteValuesAndLimits
  // tests. NaN compares false here and goes on to the next line.
  if (std::fabs(number) > 0x1p119f) return single_to_string(number, size, decimals);  // the exponent form
  if (std::isnan(number)) return std::string(std::max(0, size - 3), ' ') + "Nan";
  if (std::isinf(number)) return std::string(std::max(0, size - 4), ' ') + (number > 0 ? "+Inf" : "-Inf");
  const double value = number;
  char buf[40];
  // Precision 17 gives one digit, a point and 17 decimals, 18 significant digits in all. The
  // layout is fixed because fabs removes the sign: buf[0] is the first digit, buf + 2 starts the
  // decimals, buf[19] is the 'e' and buf + 20 starts the signed exponent.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
  std::string digits(buf, 1);
  digits.append(buf + 2, 17);
  int exponent = std::atoi(std::string(buf + 20, res.ptr).c_str());
  // Counts the significant digits up to the last written decimal. 0.125 with 2 decimals has
  // exponent -1, so keep is 2: "12" stays and the next digit, 5, rounds it to "13". A negative
  // keep, as for 0.001 with 1 decimal, means that the value is too small to round up to anything
  // but zero.
  const int keep = std::min(exponent + 1 + decimals, 18);
  std::string kept;
  if (keep >= 0) {
    kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (keep < 18 && digits[static_cast<std::size_t>(keep)] >= '5') {
      // The carry runs left over the nines, turning each into 0, until a digit can take the one.
      // With keep 0 there is no digit, i starts at -1, and the branch that inserts a 1 runs at
      // once: 0.5 without decimals becomes "1".
      int i = keep - 1;
      while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<std::size_t>(i)];
      } else {
        // No digit was left to take the carry. 9.9999 with 2 decimals keeps "999", which turns
        // into "000"; the new 1 in front makes it "1000", and raising the exponent from 0 to 1
        // places the point for "10.00".
        kept.insert(kept.begin(), '1');
        ++exponent;
      }
    }
  }
  // position is a power of ten: 0 for the units, -1 for the tenths. Places outside the kept digits
  // read as '0', which supplies both the zeros after the point in small numbers and the zeros that
  // follow the 18th digit.
  auto digit_at = [&](int position) {
    const int i = exponent - position;
    return (i >= 0 && i < static_cast<int>(kept.size())) ? kept[static_cast<std::size_t>(i)] : '0';
  };
  // Negative zero is not less than zero and gets no minus sign, while -0.4 keeps its sign even
  // when it is written as "-0".
  std::string text = value < 0 ? "-" : "";
  if (exponent < 0 || kept.empty()) {
    text += '0';
  } else {
    for (int p = exponent; p >= 0; --p) text += digit_at(p);
  }
  if (decimals > 0) text += '.';
  for (int p = -1; p >= -decimals; --p) text += digit_at(p);
  if (static_cast<int>(text.size()) < size) text.insert(0, static_cast<std::size_t>(size) - text.size(), ' ');
  // This runs after the padding and looks past it, and the fixed return value drops the blanks
  // too: -0.04 with size 10 and 1 decimal gives just "0.0".
  if (text.find_first_not_of(' ') != std::string::npos && text.substr(text.find_first_not_of(' ')) == "-0.0")
    return "0.0";
  return text;
}

TEST(SingleToString, FixedFormWritesTheSameBytesAsTheDigitByDigitForm) {
  const float edge[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e30f, 0x1p119f, 0.125f, -0.125f, 9.9995f, 0.5f, 1.5f, 2.5f,
                        0.05f, 0.005f, 0.95f, 99.995f, 999999.5f, 1e7f, 1e12f, 123456789.0f, 16777215.0f,
                        16777216.0f, 3.4e38f, 1.17549435e-38f, 1e-45f, 4.99999e-5f, 5e-6f, 0.045f, 1e-14f,
                        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};
  // Up to 20 decimals run past the 18 significant digits, so the zeros filled in behind them are
  // compared as well.
  for (float v : edge)
    for (int decimals = 0; decimals <= 20; ++decimals)
      for (int size : {0, 10, 23})
        ASSERT_EQ(single_to_string(v, size, decimals), reference_fixed_text(v, size, decimals))
            << v << " " << size << " " << decimals;
  // Ties at the written digit go away from zero, as they always did.
  EXPECT_EQ(single_to_string(0.125f, 0, 2), "0.13");
  EXPECT_EQ(single_to_string(-0.125f, 0, 2), "-0.13");
  // The fixed seed makes a failure repeatable with the same standard library. The distributions
  // may give other values with another library, since the standard fixes only the generator's own
  // numbers.
  std::mt19937 gen(11);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::uniform_real_distribution<float> spectrum_like(-5, 105);
  std::uniform_int_distribution<int> decimals_of(0, 12);
  for (int i = 0; i < 200000; ++i) {
    float v = 0;
    // Even rounds use raw bit patterns, which reach denormals, huge values and NaN. Odd rounds
    // stay between -5 and 105, where rounding and carries at ordinary sizes are tested.
    if (i % 2 == 0) {
      const std::uint32_t b = bits(gen);
      std::memcpy(&v, &b, sizeof v);
    } else {
      v = spectrum_like(gen);
    }
    const int decimals = decimals_of(gen);
    ASSERT_EQ(single_to_string(v, 10, decimals), reference_fixed_text(v, 10, decimals)) << v << " " << decimals;
    // Reading the text back gives the float that text names.
    float back = 0, expected = 0;
    // Size 0 leaves out the padding, so text[0] is the sign or the first digit and from_chars,
    // which skips no blanks, can read the text.
    const std::string text = single_to_string(v, 0, decimals);
    // The comparison is false for NaN as well, so only texts in the fixed form are read back.
    if (std::fabs(v) <= 0x1p119f) {
      ASSERT_TRUE(number_from_string(text, back)) << text;
      // The target is the float named by the text, not v itself: 2.5 without decimals is written
      // as "3" and must be read back as 3.
      std::from_chars(text.data() + (text[0] == '-' ? 1 : 0), text.data() + text.size(), expected);
      if (text[0] == '-') expected = -expected;
      ASSERT_EQ(back, expected) << text;
    }
  }
}

TEST(SingleToString, MinusZeroPointZeroRule) {
  const format_case cases[] = {
      {-0.04f, 0, 1, "0.0"},
      {-0.04f, 10, 1, "0.0"},      // no leading blanks either
      {-0.04f, 0, 2, "-0.04"},
      {-0.001f, 0, 2, "-0.00"},    // other negative zeros stay
      {-0.001f, 8, 2, "   -0.00"},
      {-0.0f, 5, 1, "  0.0"},    // (no minus sign to drop)
      {-0.0f, 5, 2, " 0.00"},      // negative zero is not a negative value
      {0.04f, 5, 1, "  0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(single_to_string(c.value, c.size, c.decimals), c.expected)
        << c.value << " size " << c.size << " decimals " << c.decimals;
}

TEST(SingleToString, ExponentForm) {
  // In the exponent form, size sets the number of decimals. Sign column, digit, point and the six
  // characters of the exponent take 9 places, so size 10 leaves 1 decimal, 11 leaves 2 and 12
  // leaves 3. Size 26 reaches the limit of 17, and size 30 only adds four more blanks.
  const format_case cases[] = {
      {1234.5f, 10, -1, " 1.2E+0003"},
      {1234.5f, 0, -1, " 1.2E+0003"},          // the field is at least 10
      {-1234.5f, 12, -1, "-1.235E+0003"},      // half away at the last digit
      {0.0f, 10, -2, " 0.0E+0000"},
      {1e-5f, 10, -1, " 1.0E-0005"},           // 9.99999974e-6 carries
      {1e-30f, 12, -1, " 1.000E-0030"},
      {0.1f, 30, -1, "     1.00000001490116119E-0001"},  // at most 17 decimals
      {0.1f, 26, -1, " 1.00000001490116119E-0001"},
      {1e36f, 10, 2, " 1.0E+0036"},            // beyond 2^119 even with decimals
      {-3.0e38f, 11, 0, "-3.00E+0038"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(single_to_string(c.value, c.size, c.decimals), c.expected)
        << c.value << " size " << c.size << " decimals " << c.decimals;
}

TEST(SingleToString, NonFiniteValuesAndLimits) {
  EXPECT_EQ(single_to_string(std::numeric_limits<float>::quiet_NaN(), 6, 2), "   Nan");
  EXPECT_EQ(single_to_string(std::numeric_limits<float>::infinity(), 0, 2), "+Inf");
  EXPECT_EQ(single_to_string(-std::numeric_limits<float>::infinity(), 5, -1), " -Inf");
  // At most 216 decimals are written; widths stop at 255; nothing is cut.
  EXPECT_EQ(single_to_string(1.0f, 0, 300), "1." + std::string(216, '0'));
  EXPECT_EQ(single_to_string(1.0f, 300, 0).size(), 255u);
  EXPECT_EQ(single_to_string(123456.0f, 3, 1), "123456.0");
}

TEST(SingleToStringCs, PlainTextWhileSwitchedOffAndLocaleStyleWhenOn) {
  EXPECT_EQ(single_to_string_cs(-0.04f, 5, 1), " -0.0");  // no "-0.0" rule here
  EXPECT_EQ(single_to_string_cs(1.5f, 6, 2), "  1.50");
  set_use_country_specific_number_format(true);
  // With the switch on, the second argument counts significant digits instead of giving a width: 4
  // gives 3.142, while 2 gives 3.1 filled up to three decimals. 1234.5 has four integer digits,
  // more than the 3 allowed, and so moves to an exponent. Negative decimals give the same
  // fifteen-digit text as general_number_text.
  EXPECT_EQ(single_to_string_cs(3.14159f, 4, 3), "3.142");
  EXPECT_EQ(single_to_string_cs(3.14159f, 2, 3), "3.100");  // two significant digits
  EXPECT_EQ(single_to_string_cs(1234.5f, 3, 1), "1.23E3");
  EXPECT_EQ(single_to_string_cs(0.2f, 5, -1), "0.200000002980232");
  EXPECT_EQ(single_to_string_cs(-2.5f, 8, 0), "-3");
  // EXPECT goes on after a failure, so this line is reached in any case. An ASSERT above it could
  // leave the switch on for later tests in the same process.
  set_use_country_specific_number_format(false);
}

TEST(GeneralNumberText, ShortestFifteenDigitForm) {
  // Plain notation covers 0.0001 and numbers of up to fifteen integer digits, such as 1e14; 1e15
  // would need sixteen and gets an exponent, as does 1e-5. Widening 0.2f to double shows the
  // float's own error in the ninth decimal.
  const std::pair<double, std::string> cases[] = {
      {98.0, "98"},
      {static_cast<double>(0.2f), "0.200000002980232"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {0.0001, "0.0001"},
      {1e-5, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1.0 / 3.0, "0.333333333333333"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(general_number_text(value), expected) << value;
}

TEST(IntegerToString, RightAlignedNeverCut) {
  EXPECT_EQ(integer_to_string(42, 5), "   42");
  EXPECT_EQ(integer_to_string(123456, 3), "123456");
  EXPECT_EQ(longint_to_string(-7, 3), " -7");
  // The smallest 32-bit value is written as a subtraction because the literal 2147483648 does not
  // fit an int.
  EXPECT_EQ(integer_to_string(-2147483647 - 1, 0), "-2147483648");
}

TEST(TimeTexts, HoursMinutesSecondsMilliseconds) {
  // 3723004 is 1 x 3600000 + 2 x 60000 + 3 x 1000 + 4. Hours have no leading zero and do not wrap
  // after a day, as the 100-hour case shows.
  EXPECT_EQ(ms_to_hour_minute_second_string(3723004), "1:02:03:004");
  EXPECT_EQ(ms_to_hour_minute_second_string(0), "0:00:00:000");
  EXPECT_EQ(ms_to_hour_minute_second_string(100 * 3600000 + 59999), "100:00:59:999");
  const auto t0 = std::chrono::system_clock::now();
  const auto t1 = t0 + std::chrono::milliseconds(90700);
  // 90.7 seconds lose their fraction towards zero in both directions; rounding down would give -91
  // for the reversed order.
  EXPECT_EQ(time_difference_seconds(t1, t0), 90.0f);
  EXPECT_EQ(time_difference_seconds(t0, t1), -90.0f);
  EXPECT_EQ(make_date_string().size(), 10u);
  // The clock's value is unknown here, so only the shape is checked. substr throws if the text has
  // fewer than ten characters.
  EXPECT_EQ(make_time_string().substr(10, 2), "  ");
}

struct parse_case {
  const char* text;
  bool ok;
  float value;
};

TEST(NumberFromString, SyntaxTable) {
  // Blanks may lead but not follow, and a tab is refused in either place. A point without digits
  // reads as zero. The range is handled unevenly: 1e-50 is too small for a float and is accepted
  // as 0, whereas 1e39 is too large and fails.
  const parse_case cases[] = {
      {"1.5", true, 1.5f},      {"   1.5", true, 1.5f},   {".", true, 0.0f},       {"-.", true, 0.0f},
      {"+3", true, 3.0f},       {"-2.5e3", true, -2500.0f}, {"1E-2", true, 0.01f},  {".5", true, 0.5f},
      {"5.", true, 5.0f},       {"1e+2", true, 100.0f},  {"00012", true, 12.0f},  {" -0.1", true, -0.1f},
      {"1e-50", true, 0.0f},    {"3.4e38", true, 3.4e38f}, {".e5", true, 0.0f},
      {"", false, 0},           {" ", false, 0},         {"+", false, 0},         {"-", false, 0},
      {"1,5", false, 0},        {"1.5 ", false, 0},      {"\t1.5", false, 0},     {"1.5x", false, 0},
      {"1e", false, 0},         {"1e+", false, 0},       {"e5", false, 0},        {"1.2.3", false, 0},
      {"1 000", false, 0},      {"0x10", false, 0},      {"inf", false, 0},       {"nan", false, 0},
      {"--1", false, 0},        {"1e39", false, 0},      {"-1e39", false, 0},     {"1e99999999999", false, 0},
  };
  for (const auto& c : cases) {
    // The start value 123 shows that a failed read stores 0 in v instead of leaving it alone.
    // integer_from_string differs: it keeps the caller's value on failure.
    float v = 123.0f;
    EXPECT_EQ(number_from_string(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(single_from_string_nan(c.text), c.value) << c.text;
    } else {
      EXPECT_TRUE(std::isnan(single_from_string_nan(c.text))) << c.text;
    }
  }
}

TEST(NumberFromString, RelatedReaders) {
  EXPECT_EQ(float_from_text("1e39", 7.0), 1e39);  // extended range
  // The second argument is the fallback, returned when the text is no number.
  EXPECT_EQ(float_from_text("1,5", 7.0), 7.0);
  EXPECT_EQ(float_from_text(" 0.1", 7.0), 0.1);
  EXPECT_TRUE(string_is_number("  2.5\t "));  // surrounding blanks removed here
  EXPECT_FALSE(string_is_number("2.5 x"));
  EXPECT_FALSE(string_is_number(""));
}

TEST(IntegerFromString, SyntaxTable) {
  struct int_case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // "$", "x" and "0x" mark hexadecimal digits, and a sign goes in front of the mark: $1F is 16 +
  // 15 = 31 and -$10 is -16. $80000000 is 2^31, one more than the largest value, and is refused
  // instead of wrapping to a negative number.
  const int_case cases[] = {
      {"$1F", true, 31},      {"42", true, 42},        {"  42", true, 42},     {"+7", true, 7},
      {"-2147483648", true, -2147483647 - 1},          {"2147483647", true, 2147483647},
      {"0x10", true, 16},     {"X1f", true, 31},       {"x10", true, 16},      {"-$10", true, -16},
      {"0", true, 0},         {"007", true, 7},
      {"1.0", false, 0},      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"$80000000", false, 0},
      {"12 ", false, 0},      {"", false, 0},          {"$", false, 0},        {"0x", false, 0},
      {"-", false, 0},        {"1e3", false, 0},       {"\t1", false, 0},      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = -55;
    EXPECT_EQ(integer_from_string(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : -55) << '"' << c.text << '"';  // unchanged on failure
  }
  // These variants return a default instead of reporting failure, so a caller cannot tell bad text
  // from a real 0, or from a real -1 with the third one.
  EXPECT_EQ(integer_from_string_null_as_default("abc"), 0);
  EXPECT_EQ(get_integer_from_string(" 12"), 12);
  EXPECT_EQ(integer_from_string_minus_one_as_default("1.5"), -1);
  EXPECT_EQ(integer_from_string_minus_one_as_default("$FF"), 255);
}

TEST(DecimalsFromString, CountsAfterTheOnlyPoint) {
  EXPECT_EQ(get_decimals_from_string("  12.345 "), 3);
  EXPECT_EQ(get_decimals_from_string("1.2.3"), 0);
  EXPECT_EQ(get_decimals_from_string("12"), 0);
  // All characters after the point count, the exponent included: "5E3" makes three.
  EXPECT_EQ(get_decimals_from_string("1.5E3"), 3);
  EXPECT_EQ(get_decimals_from_string("\t7.\r\n"), 0);
}

TEST(NumberFormatChange, BetweenPointAndLocaleSeparator) {
  set_windows_decimalseparator(',');
  std::string a = "1.5";
  change_number_format_us_to_local(a);
  EXPECT_EQ(a, "1,5");
  change_number_format_local_to_us(a);
  EXPECT_EQ(a, "1.5");
  // Text that is not a number keeps its point or comma, so ordinary words pass through both
  // conversions unharmed.
  std::string b = "abc.";
  change_number_format_us_to_local(b);
  EXPECT_EQ(b, "abc.");
  std::string c = "a,b";
  change_number_format_local_to_us(c);
  EXPECT_EQ(c, "a,b");
  set_windows_decimalseparator('.');
}

TEST(Items, SingleCharacterAndUserSeparators) {
  // Items count from 1 and come back without surrounding blanks. Index 0 also gives the first
  // item. An index past the end gives an empty text, the same result as an item that is really
  // empty.
  EXPECT_EQ(item_from_string_comma("a, b ,c", 2), "b");
  EXPECT_EQ(item_from_string_comma("a, b ,c", 0), "a");
  EXPECT_EQ(item_from_string_comma("a, b ,c", 3), "c");
  EXPECT_EQ(item_from_string_comma("a, b ,c", 4), "");
  EXPECT_EQ(item_from_string_comma("a,,c", 2), "");  // empty items count
  EXPECT_EQ(item_from_string_comma("a,,c", 3), "c");
  EXPECT_EQ(item_from_string_comma("abc", 1), "abc");
  EXPECT_EQ(item_from_string_comma("", 1), "");
  EXPECT_EQ(item_from_string_slash("x/ y", 2), "y");
  EXPECT_EQ(item_from_string_semicolon("1;2;3", 3), "3");
  EXPECT_EQ(item_from_string_tab("p\t q \tr", 2), "q");
  EXPECT_EQ(item_from_string_user_separator("a::b", "::", 1), "a");
  EXPECT_EQ(item_from_string_user_separator("a::b", "::", 2), "b");
  // The search runs from the left and takes the first two colons as the separator, so the third
  // one belongs to item 2.
  EXPECT_EQ(item_from_string_user_separator("a:::b", "::", 2), ":b");
  // An empty separator splits nothing: the whole text is item 1.
  EXPECT_EQ(item_from_string_user_separator("a b", "", 1), "a b");
  EXPECT_EQ(item_from_string_user_separator("a b", "", 2), "");
}

TEST(Items, BlankSeparatedRunsCountAsOne) {
  // Leading blanks make no empty first item here, unlike separators such as the comma, where
  // "a,,c" has an empty second item.
  EXPECT_EQ(item_from_string_blank("  a   b  c ", 1), "a");
  EXPECT_EQ(item_from_string_blank("  a   b  c ", 2), "b");
  EXPECT_EQ(item_from_string_blank("  a   b  c ", 3), "c");
  EXPECT_EQ(item_from_string_blank("  a   b  c ", 4), "");
  EXPECT_EQ(item_from_string("a\tb c", 1), "a\tb");  // the blank wins over the earlier tab
  EXPECT_EQ(item_from_string("a\tb c", 2), "c");
  EXPECT_EQ(item_from_string("a\t\tb", 2), "b");   // tabs only: runs count as one
  EXPECT_EQ(item_from_string("a\t\tb", 3), "");
}

TEST(Items, CountsAndFunctionStrings) {
  // Separators are counted, not items: three commas stand for four items, one of them empty.
  EXPECT_EQ(number_of_commas("a,b,,c"), 3);
  EXPECT_EQ(number_of_slashes("/a/"), 2);
  EXPECT_EQ(number_of_semicolons("a"), 0);
  EXPECT_EQ(number_of_tabs("\t\t"), 2);
  EXPECT_EQ(number_of_blanks(" a b "), 3);
  // The split is at the last opening bracket, so the object keeps the earlier one: "f ( g" and
  // "x". The argument also needs a closing bracket, and without an opening one both parts are
  // empty.
  EXPECT_EQ(object_from_function_string(" f ( g( x ) "), "f ( g");
  EXPECT_EQ(argument_from_function_string(" f ( g( x ) "), "x");
  EXPECT_EQ(argument_from_function_string("f(x"), "");
  EXPECT_EQ(object_from_function_string("fx)"), "");
  EXPECT_EQ(argument_from_function_string("fx)"), "");
  EXPECT_TRUE(function_string_names(" Film ( n ) ", "  fILM "));
  EXPECT_FALSE(function_string_names("Film2(n)", "Film"));
  EXPECT_FALSE(function_string_names("Film", "Film"));  // no "(": no object part
}

TEST(StringEdits, CaseChangesTouchAsciiLettersOnly) {
  // Multi-byte UTF-8 ("\xc3\xa4" = a-umlaut) and other bytes stay as they are.
  EXPECT_EQ(upper_case("abz AZ 09_\xc3\xa4"), "ABZ AZ 09_\xc3\xa4");
  EXPECT_EQ(lower_case("ABZ az 09_\xc3\x84"), "abz az 09_\xc3\x84");
  EXPECT_EQ(upper_case(""), "");
  EXPECT_TRUE(equal_ignoring_case("Sheet 1", "sHEET 1"));
  EXPECT_FALSE(equal_ignoring_case("Sheet", "Sheet "));
  EXPECT_FALSE(equal_ignoring_case("\xc3\xa4", "\xc3\x84"));  // only ASCII letters fold
}

TEST(StringEdits, Table) {
  EXPECT_EQ(replace_comma_by_point("1,5,6"), "1.5.6");
  EXPECT_EQ(replace_commas_by_periods(","), ".");
  EXPECT_EQ(remove_commas("1,000,000"), "1000000");
  EXPECT_EQ(replace_blanks_by_underscores("a b  c"), "a_b__c");
  // Five blanks must shrink to one. Replacing each pair just once would leave three.
  EXPECT_EQ(remove_double_blanks("a     b  c d"), "a b c d");
  EXPECT_EQ(strip_curly_brackets("{a}{b}"), "ab");
  EXPECT_EQ(strip_carriage_returns("a\r\nb\n"), "a\rb");  // removes line feeds
  EXPECT_EQ(strip_line_feeds("a\r\nb\r"), "a\nb");        // removes carriage returns
  // One text with both line ends: each function takes only its own character.
  EXPECT_EQ(strip_carriage_returns("a\r\nb\n"), "a\rb");
  EXPECT_EQ(strip_line_feeds("a\r\nb\n"), "a\nb\n");
  EXPECT_EQ(trim(" \t x y \r\n"), "x y");
}

TEST(StringEdits, LinesOfText) {
  using lines = std::vector<std::string>;
  // A final line feed ends the last line and does not start an empty one, so "a\nb" would give the
  // same two lines with or without it. A carriage return is dropped before a line feed or at the
  // end of the text, but stays inside a line.
  const std::vector<std::pair<std::string, lines>> cases = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\nb\r\n\r\n", {"a", "", "b", ""}},
      {"a\rb\r", {"a\rb"}},  // a lone carriage return ends no line
      {"\r", {""}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(lines_of_text(text), expected) << text;
}

TEST(StringEdits, LinesAtAnyBreak) {
  using lines = std::vector<std::string>;
  struct row {
    std::string text;
    lines without_final, with_final;
  };
  // A return followed by a line feed is one break, and either character alone is one too. The two
  // columns differ only when the text is empty or ends in a break: with_final then has one more,
  // empty line.
  const std::vector<row> cases = {
      {"", {}, {""}},
      {"a", {"a"}, {"a"}},
      {"a\n", {"a"}, {"a", ""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"a\n\r", {"a", ""}, {"a", "", ""}},  // line feed then return: two breaks
      {"\r\n\r\n", {"", ""}, {"", "", ""}},
      {"x\r", {"x"}, {"x", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_at_any_break(c.text, after_last_break::no_line), c.without_final) << c.text;
    EXPECT_EQ(lines_at_any_break(c.text, after_last_break::empty_line), c.with_final) << c.text;
  }
}

TEST(StringEdits, LowerTrimmedLowersOnlyAsciiLetters) {
  EXPECT_EQ(lower_trimmed("  Port COM1 \t"), "port com1");
  EXPECT_EQ(lower_trimmed("\xC3\x84Z"), "\xC3\x84z");  // UTF-8 bytes stay as they are
  EXPECT_EQ(lower_trimmed(" \r\n"), "");
}

TEST(StringEdits, NameAndFolderPartsOfStoredAndLocalPaths) {
  // Slash and backslash both separate on every platform, and the last of either kind decides:
  // "sub\\x/y.b" is cut at the slash.
  const struct {
    std::string path, name, folder;
  } cases[] = {
      {"/data/run.1/a.txt", "a.txt", "/data/run.1/"},
      {"C:\\data\\a.txt", "a.txt", "C:\\data\\"},
      {"sub\\x/y.b", "y.b", "sub\\x/"},
      {"bare.txt", "bare.txt", ""},
      {"folder/", "", "folder/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_name_part(c.path), c.name) << c.path;
    EXPECT_EQ(folder_name_part(c.path), c.folder) << c.path;
    // The folder part keeps its final separator, so joining the two parts restores the path
    // exactly.
    EXPECT_EQ(folder_name_part(c.path) + file_name_part(c.path), c.path) << c.path;
  }
}

TEST(StringEdits, FileNameWithoutExtension) {
  // Only the last extension goes. Points in folder names do not count, and a point that begins the
  // file name belongs to the name, which is why ".profile" stays whole.
  EXPECT_EQ(filename_without_extension("/data/run.1/a.b.txt"), "a.b");
  EXPECT_EQ(filename_without_extension("C:\\data\\a.txt"), "a");
  EXPECT_EQ(filename_without_extension("/home/u/.profile"), ".profile");
  EXPECT_EQ(filename_without_extension("/home/u/.a.b"), ".a");
  EXPECT_EQ(filename_without_extension("/home/u.x/noext"), "noext");
}

TEST(StringEdits, FindLineStartingWith) {
  const std::vector<std::string> lines = {"abc", "xyz", "xy", "Xy"};
  EXPECT_EQ(find_line_starting_with("xy", {}, 0), -1);
  EXPECT_EQ(find_line_starting_with("xy", lines, 0), 1);
  // The start index itself is searched. The match is a case-sensitive prefix test, and a start at
  // the end of the list gives -1.
  EXPECT_EQ(find_line_starting_with("xy", lines, 2), 2);
  EXPECT_EQ(find_line_starting_with("xy", lines, 4), -1);
  EXPECT_EQ(find_line_starting_with("XYZ", lines, 0), -1);
  EXPECT_EQ(find_line_starting_with("abcd", lines, 0), -1);
}

TEST(BoundedMapping, ClosedFormsAndInverse) {
  EXPECT_DOUBLE_EQ(inf_to_finite(0, 2, 6), 4);
  EXPECT_DOUBLE_EQ(inf_to_finite(1, 0, 4), 3);  // 4/pi * pi/4 + 2
  // At 1e12 the arctangent is still short of its limit by about 1e-12, well inside the tolerance.
  EXPECT_NEAR(inf_to_finite(1e12, -1, 1), 1, 1e-9);
  EXPECT_NEAR(inf_to_finite(-1e12, -1, 1), -1, 1e-9);
  // The inverse is a tangent, which is steep near the bounds and magnifies rounding errors, so the
  // tolerance grows with x.
  for (double x : {-50.0, -1.0, 0.3, 7.0}) EXPECT_NEAR(finite_to_inf(inf_to_finite(x, -3, 10), -3, 10), x, 1e-9 * (1 + std::fabs(x)));
}

TEST(SpectralUnits, NamesAndTexts) {
  // Case matters for "1/cm" and "|m|m", but not for "nm" or the written-out names. Surrounding
  // blanks are not removed, so " nm" is no unit.
  const std::pair<const char*, spec_unit_type> cases[] = {
      {"1/cm", spec_unit_type::wavenumber},       {"cm^-1^", spec_unit_type::wavenumber},
      {"1/CM", spec_unit_type::none},             {"Wave Number", spec_unit_type::wavenumber},
      {"WAVENUMBER", spec_unit_type::wavenumber}, {"NM", spec_unit_type::nanometer},
      {"Nanometers", spec_unit_type::nanometer},  {" nm", spec_unit_type::none},
      {"|m|m", spec_unit_type::micron},           {"|M|M", spec_unit_type::none},
      {"Microns", spec_unit_type::micron},        {"micrometer", spec_unit_type::micron},
      {"eV", spec_unit_type::electronvolt},       {"Electron Volt", spec_unit_type::electronvolt},
      {"THz", spec_unit_type::terahertz},         {"GHz", spec_unit_type::none},
      {"", spec_unit_type::none},
  };
  for (const auto& [text, unit] : cases) EXPECT_EQ(unit_from_string(text), unit) << text;
  EXPECT_EQ(unitstring_from_unit(spec_unit_type::wavenumber), "1/cm");
  EXPECT_EQ(unitstring_from_unit(spec_unit_type::electronvolt), "eV");
  EXPECT_EQ(unitstring_from_unit(spec_unit_type::none), "");
  EXPECT_EQ(axisstring_from_unit(spec_unit_type::micron), "Wavelength");
  EXPECT_EQ(axisstring_from_unit(spec_unit_type::terahertz), "Frequency");
  // Pins the number behind the name, so inserting a unit before none makes this fail.
  EXPECT_EQ(static_cast<int>(spec_unit_type::none), 5);
}

TEST(SpectralUnits, PositionToWavenumber) {
  // A centimetre has 1e7 nanometres and 1e4 microns, so 500 nm gives 1e7 / 500 = 20000 and 2
  // microns give 1e4 / 2 = 5000.
  EXPECT_FLOAT_EQ(wavenumber_from_spectral_position(500, spec_unit_type::nanometer), 20000);
  EXPECT_FLOAT_EQ(wavenumber_from_spectral_position(1, spec_unit_type::electronvolt), 8065);
  EXPECT_NEAR(wavenumber_from_spectral_position(1, spec_unit_type::terahertz), 33.3556, 1e-4);
  EXPECT_FLOAT_EQ(wavenumber_from_spectral_position(2, spec_unit_type::micron), 5000);
  EXPECT_EQ(wavenumber_from_spectral_position(123.5f, spec_unit_type::wavenumber), 123.5f);
  EXPECT_EQ(wavenumber_from_spectral_position(123.5f, spec_unit_type::none), 123.5f);
  // The field's conversion uses other constants: no exact round trip.
  EXPECT_FLOAT_EQ(convert_to_wn(1, spec_unit_type::electronvolt), 8065.452f);
  EXPECT_NEAR(convert_to_wn(1, spec_unit_type::terahertz), 33.35641, 1e-4);
  EXPECT_FLOAT_EQ(convert_to_wn(500, spec_unit_type::nanometer), 20000);
  // A wavelength of zero or less has no wavenumber; the result is the fixed value 1e10 instead of
  // a division by zero or a negative number.
  EXPECT_FLOAT_EQ(convert_to_wn(0, spec_unit_type::micron), 1e10f);
  EXPECT_FLOAT_EQ(convert_to_wn(-1, spec_unit_type::nanometer), 1e10f);
  EXPECT_FLOAT_EQ(convert_to_wn(4, spec_unit_type::micron), 2500);
  // A value outside the named units returns the position unchanged.
  EXPECT_EQ(convert_to_wn(7, static_cast<spec_unit_type>(9)), 7);
}

TEST(SpectralUnits, PositionFromTexts) {
  ui().set_log_to_board(false);
  ui().clear_log();
  float wn = -1;
  EXPECT_TRUE(wavenumber_from_strings("500", "nm", wn));
  EXPECT_FLOAT_EQ(wn, 20000);
  EXPECT_TRUE(ui().log().empty());

  wn = -1;
  // The comma makes the number unreadable. wn keeps its -1, so callers must look at the return
  // value before using it.
  EXPECT_FALSE(wavenumber_from_strings("5,00", "nm", wn));
  EXPECT_EQ(wn, -1);
  // ASSERT ends the test here if the log is empty, because log()[0] would then read past its end.
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Error in function argument! \"n at\" must be followed by a number!");

  ui().clear_log();
  // The number is valid, but an unknown unit is an error here, although
  // wavenumber_from_spectral_position passes the position through for none.
  EXPECT_FALSE(wavenumber_from_strings("500", "furlong", wn));
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Error identifying spectral unit from string \"furlong\" !");
  ui().clear_log();
}

}  // namespace
