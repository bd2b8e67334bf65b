/*
 * Turns numbers into text and back, and takes apart and edits delimited texts. Fixed number texts
 * come from fixed_text, which tries integer arithmetic first and falls back on 18 decimal digits
 * handled as characters. Reals are read in two stages: scan_number settles the syntax, then
 * std::from_chars computes the value. Two atomics, the locale's separator and the format switch,
 * are the state kept between calls; the separator has to be captured or set before the local
 * conversions can use anything but a point.
 */
#include "core/text_routines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale>
#include <numbers>

namespace {

// Atomic, so one thread may format or convert text while another sets these values.
std::atomic<char> local_separator{'.'};
std::atomic<bool> country_specific{false};

std::string pad_left(std::string text, int size) {
  if (size > 255) size = 255;
  // Pads but never cuts: a text of `size` bytes or more comes back whole.
  if (size > 0 && static_cast<int>(text.size()) < size) text.insert(0, static_cast<std::size_t>(size) - text.size(), ' ');
  return text;
}

// The decimal digits of a finite non-negative double, rounded to nearest at
// 18 significant digits: digits[0..17] and the decimal exponent of digits[0].
struct decimal_digits {
  char digits[18];
  int exponent = 0;
};

// Has std::to_chars write 17 digits after the point, then reads the pieces from their fixed
// places; an infinite or negative magnitude would shift them. 0.5 gives a 5, seventeen zeros and
// exponent -1.
decimal_digits exact_digits(double magnitude) {
  decimal_digits d;
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
  // Layout: d.ddddddddddddddddde[+-]XX
  const char* p = buf;
  d.digits[0] = *p++;
  ++p;  // the point
  for (int i = 1; i < 18; ++i) d.digits[i] = *p++;
  ++p;  // 'e'
  const bool negative = *p == '-';
  int exponent = 0;
  std::from_chars(p + 1, res.ptr, exponent);
  d.exponent = negative ? -exponent : exponent;
  return d;
}

// Rounds the 18 digits half away from zero to `keep` significant digits.
// Returns the kept digits (possibly empty for a result of zero) and updates
// the exponent on a carry.
std::string round_digits(const decimal_digits& d, int keep, int& exponent) {
  exponent = d.exponent;
  if (keep >= 18) return std::string(d.digits, 18);
  if (keep < 0) return {};
  std::string kept(d.digits, static_cast<std::size_t>(keep));
  // With keep 0 the kept text is empty and the first digit decides alone: 0.06 with one decimal
  // rounds its 6 up, and the inserted 1 with exponent -1 reads 0.1. For 9.96 and keep 2 the nines
  // turn to 00 and the result is 100 with exponent 1, one digit more than keep.
  if (d.digits[keep] >= '5') {
    int i = keep - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {
      kept.insert(kept.begin(), '1');
      ++exponent;
    }
  }
  return kept;
}

// The fixed text of fixed_text in units of 10^-decimals, by integer
// arithmetic, for a magnitude m = mant * 2^e2 with mant < 2^24 (every Single)
// and decimal exponent -14..17 whose kept digits are fewer than 18 and not
// cut by max_significant: the 18 digits N = m * 10^(17 - E) rounded to
// nearest (ties to even, as exact_digits), then half away from zero at the
// last written digit (as round_digits). False outside that range.
constexpr auto powers_of_ten = [] {
  std::array<unsigned __int128, 32> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// Splits the double into mant * 2^e2, scales that to an 18-digit integer, then divides away the
// digits that are not written. For 12.5 without decimals mant is 25 and e2 is -1; the digits are
// 125000000000000000, keep is 2 and the divisor 10^16, so 12 with a remainder of exactly half
// gives units 13. On false, units is untouched and fixed_text takes the longer way.
bool fixed_units(double magnitude, int decimals, int max_significant, std::uint64_t& units) {
  if (magnitude == 0) {
    units = 0;
    return true;
  }
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  if (biased == 0 || biased >= 2047) return false;  // subnormal, infinite or NaN
  std::uint64_t mant = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int e2 = biased - 1075;
  // Dropping the trailing zero bits makes mant as small as it can be, so a Single widened to
  // double passes the 24-bit test: 0.75 becomes 3 * 2^-2.
  const int zeros = std::countr_zero(mant);
  mant >>= zeros;
  e2 += zeros;
  if (mant >= (1u << 24) || e2 >= 64) return false;
  using u128 = unsigned __int128;
  constexpr std::uint64_t e17 = 100000000000000000ull, e18 = 1000000000000000000ull;
  // Binary exponent of the leading bit gives E or E - 1.
  const int lead = e2 + std::bit_width(mant) - 1;
  // 78913 / 262144 is just under log10(2). Adding 262143 before the division rounds a negative
  // estimate down instead of toward zero. A lead of 10 (1024) gives 3, a lead of -4 (0.0625) gives
  // -2.
  int exponent = lead >= 0 ? lead * 78913 / 262144 : -((-lead * 78913 + 262143) / 262144);
  // The scaled value corrects the estimate, as 18 digits mean e17 <= n < e18. For 12.5 the guess 0
  // gives n = 1.25 * 10^18, too large, so a second pass runs with exponent 1.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int s = 17 - exponent;
    if (s < 0 || s > 31) return false;
    const u128 product = static_cast<u128>(mant) * powers_of_ten[s];  // below 2^24 * 10^31 < 2^128
    u128 n = 0;
    bool above_half = false, at_half = false;
    if (e2 >= 0) {
      n = product << e2;
      if (e2 > 0 && (n >> e2) != product) return false;
    } else {
      const int k = -e2;
      if (k >= 127) return false;
      n = product >> k;
      const u128 rest = product & ((static_cast<u128>(1) << k) - 1);
      const u128 half = static_cast<u128>(1) << (k - 1);
      above_half = rest > half;
      at_half = rest == half;
    }
    if (n >= e18) {
      ++exponent;
      continue;
    }
    if (n < e17) {
      --exponent;
      continue;
    }
    auto digits = static_cast<std::uint64_t>(n);
    if (above_half || (at_half && (digits & 1u))) ++digits;
    if (digits == e18) {
      digits = e17;
      ++exponent;
    }
    const int keep = exponent + 1 + decimals;
    // At keep 18 the divisor would be 1 and its half 0, and the rounding test below would add one
    // to every value.
    if (keep >= 18 || keep > max_significant) return false;
    if (keep < 0) {
      units = 0;
      return true;
    }
    // With keep 0 the divisor is 10^18, which still fits 64 bits; the quotient is 0 and the
    // leading digit decides between no unit and one.
    const auto divisor = static_cast<std::uint64_t>(powers_of_ten[18 - keep]);
    units = digits / divisor + (digits % divisor >= divisor / 2 ? 1 : 0);
    return true;
  }
  return false;
}

// Fixed text of the magnitude with exactly `decimals` decimals, rounded at
// the last written digit (and at `max_significant` digits when that comes
// first).
std::string fixed_text(double magnitude, int decimals, int max_significant) {
  std::uint64_t units = 0;
  if (decimals <= 40 && fixed_units(magnitude, decimals, max_significant, units)) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, units);
    auto length = static_cast<int>(res.ptr - buf);
    if (length <= decimals) {  // leading zeros up to the units digit
      // Units 5 with two decimals: length 1 gives pad 2, the buffer becomes 005 and the text 0.05.
      // memmove is needed because source and target may overlap.
      const int pad = decimals + 1 - length;
      std::memmove(buf + pad, buf, static_cast<std::size_t>(length));
      std::memset(buf, '0', static_cast<std::size_t>(pad));
      length = decimals + 1;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(length) + 1);
    out.append(buf, static_cast<std::size_t>(length - decimals));
    if (decimals > 0) {
      out += '.';
      out.append(buf + length - decimals, static_cast<std::size_t>(decimals));
    }
    return out;
  }
  const decimal_digits d = exact_digits(magnitude);
  int exponent = 0;
  // The smaller limit wins, and digit_at fills the places past the kept digits with zeros: 1.23456
  // with four decimals and max_significant 3 reads 1.2300.
  const int keep = std::min(d.exponent + 1 + decimals, max_significant);
  const std::string kept = round_digits(d, keep, exponent);
  auto digit_at = [&](int position) -> char {  // position: power of ten
    const int i = exponent - position;
    return (i >= 0 && i < static_cast<int>(kept.size())) ? kept[static_cast<std::size_t>(i)] : '0';
  };
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max(exponent, 0) + decimals + 3));
  if (exponent < 0 || kept.empty()) {
    out += '0';
  } else {
    for (int p = exponent; p >= 0; --p) out += digit_at(p);
  }
  if (decimals > 0) {
    out += '.';
    for (int p = -1; p >= -decimals; --p) out += digit_at(p);
  }
  return out;
}

// Exponent text " d.ddddE+0000" of a field of `size` characters.
std::string exponent_text(double value, int size) {
  // Sign, first digit, point, E, exponent sign and four exponent digits take 9 places and the
  // decimals get the rest: size 10 leaves one, as in " 1.5E+0003". More than 17 decimals would
  // need more than the 18 digits at hand, so wider fields are filled with blanks by
  // standard_number_text.
  const int field = std::max(size, 10);
  const int decimals = std::min(field - 9, 17);
  const decimal_digits d = exact_digits(std::fabs(value));
  int exponent = 0;
  std::string kept = round_digits(d, decimals + 1, exponent);
  kept.resize(static_cast<std::size_t>(decimals) + 1);  // a carry adds a trailing zero
  if (value == 0) exponent = 0;
  std::string out;
  out += value < 0 ? '-' : ' ';
  out += kept[0];
  out += '.';
  out.append(kept, 1, std::string::npos);
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  const int e = std::abs(exponent);  // at most 45 for a Single
  out += '0';
  out += '0';
  out += static_cast<char>('0' + e / 10 % 10);
  out += static_cast<char>('0' + e % 10);
  return out;
}

// Steps 1 to 5 of the standard number text.
std::string standard_number_text(float number, int size, int decimals) {
  if (std::isnan(number)) return pad_left("Nan", size);
  if (std::isinf(number)) return pad_left(number > 0 ? "+Inf" : "-Inf", size);
  const double value = number;
  const double magnitude = std::fabs(value);
  constexpr double fixed_limit = 6.64613997892457936451903530140172288e35;  // 2^119
  std::string text;
  if (decimals >= 0 && magnitude <= fixed_limit) {
    // The sign comes from the value before rounding, so -0.04 with one decimal reads -0.0 here;
    // single_to_string turns that text into 0.0.
    if (value < 0) text += '-';
    text += fixed_text(magnitude, std::min(decimals, 216), 18);
  } else {
    text = exponent_text(value, size);
  }
  return pad_left(std::move(text), size);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the number syntax. On success `body` is the unsigned part (digits,
// point, exponent), `negative` the sign, `all_zero` true when the mantissa
// holds no non-zero digit, `magnitude` the decimal exponent of the leading
// non-zero digit plus one (for range decisions).
struct number_scan {
  std::string_view body;
  bool negative = false;
  bool all_zero = true;
  bool has_mantissa_digits = false;
  long long magnitude = 0;
};

// Walks the whole text, since from_chars alone would stop without complaint at the first byte it
// does not know. Blanks at the end make it fail. Flags are set but not cleared, so s has to be
// freshly made.
bool scan_number(std::string_view t, number_scan& s) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    s.negative = t[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  long long int_digits = 0;  // integer digits after leading zeros
  long long leading_fraction_zeros = 0;
  bool seen_nonzero = false;
  while (i < t.size() && is_digit(t[i])) {
    s.has_mantissa_digits = true;
    if (t[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
    ++i;
  }
  bool point = false;
  if (i < t.size() && t[i] == '.') {
    point = true;
    ++i;
    while (i < t.size() && is_digit(t[i])) {
      s.has_mantissa_digits = true;
      if (t[i] != '0') {
        seen_nonzero = true;
      } else if (!seen_nonzero) {
        ++leading_fraction_zeros;
      }
      ++i;
    }
  }
  if (!s.has_mantissa_digits && !point) return false;  // empty text or sign alone
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      exp_negative = t[i] == '-';
      ++i;
    }
    if (i >= t.size() || !is_digit(t[i])) return false;
    while (i < t.size() && is_digit(t[i])) {
      // Stops adding digits once the exponent has reached 10^9, so a long row of digits cannot
      // overflow it, though all of them are still consumed.
      if (exponent < 1000000000LL) exponent = exponent * 10 + (t[i] - '0');
      ++i;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (i != t.size()) return false;  // nothing may follow
  s.body = t.substr(start);
  s.all_zero = !seen_nonzero;
  // 123.4 has three integer digits and so magnitude 3; 0.00123 has two zeros after the point and
  // so magnitude -2.
  s.magnitude = exponent + (int_digits > 0 ? int_digits : -leading_fraction_zeros);
  return true;
}

// Shared by the Single and double readers. On false, value is left as it was, so each caller
// decides what failure looks like: zero, NaN or a default.
template <typename T>
bool parse_real(std::string_view text, T& value) {
  number_scan s;
  if (!scan_number(text, s)) return false;
  // from_chars takes no lone point, so zeros are answered here; this also makes 0e999 a plain zero
  // and keeps the sign of -0.
  if (s.all_zero) {
    value = s.negative ? -T(0) : T(0);
    return true;
  }
  T v{};
  auto res = std::from_chars(s.body.data(), s.body.data() + s.body.size(), v, std::chars_format::general);
  if (res.ptr != s.body.data() + s.body.size()) return false;
  // from_chars reports too large and too small alike and leaves v alone, so the scanned magnitude
  // tells them apart: read as a Single, 1e40 has magnitude 41 and fails, 1e-50 has -49 and becomes
  // zero.
  if (res.ec == std::errc::result_out_of_range) {
    if (s.magnitude > 0) return false;  // beyond the range of T
    v = T(0);                            // below the smallest value: zero
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = s.negative ? -v : v;
  return true;
}

// The cast keeps bytes of 128 and up, as in UTF-8 letters, from comparing as negative where char
// is signed and being trimmed.
bool is_blank_or_control(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Each step cuts off one item and its separator. For "a, b,c" and index 2 the rest becomes " b,c"
// and the trimmed item "b". A missing item and an empty one both give an empty text.
std::string item_by_separator(std::string_view text, std::string_view separator, int index) {
  if (separator.empty()) return index <= 1 ? trim(text) : std::string();
  std::string_view rest = text;
  std::size_t pos = rest.find(separator);
  std::string_view item = rest.substr(0, pos);
  for (int i = 2; i <= index; ++i) {
    pos = rest.find(separator);
    if (pos == std::string_view::npos) return {};
    rest = rest.substr(pos + separator.size());
    item = rest.substr(0, rest.find(separator));
  }
  return trim(item);
}

// Gives a view into the caller's text, not a copy, so that text has to outlive it. A text of
// nothing but blanks gives an empty view.
std::string_view trim_view(std::string_view t) {
  std::size_t a = 0, b = t.size();
  while (a < b && is_blank_or_control(t[a])) ++a;
  while (b > a && is_blank_or_control(t[b - 1])) --b;
  return t.substr(a, b - a);
}

int count_of(std::string_view text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

std::string replace_all(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

std::string remove_all(std::string_view text, std::string_view chars) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (chars.find(c) == std::string_view::npos) out += c;
  return out;
}

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the struct given to it, where localtime would share one static buffer
  // between threads.
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace

// ---------------------------------------------------------------------------

char windows_decimalseparator() { return local_separator.load(); }
void set_windows_decimalseparator(char c) { local_separator.store(c); }

void capture_windows_decimalseparator() {
  try {
    const std::locale user_locale("");
    set_windows_decimalseparator(std::use_facet<std::numpunct<char>>(user_locale).decimal_point());
  } catch (const std::exception&) {
    set_windows_decimalseparator('.');  // an unknown locale name: keep the point
  }
}

bool use_country_specific_number_format() { return country_specific.load(); }
void set_use_country_specific_number_format(bool on) { country_specific.store(on); }

std::string single_to_string(float number, int size, int decimals) {
  std::string text = standard_number_text(number, size, decimals);
  // A value that rounds to -0.0 is written without its sign and blanks.
  std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos && text.compare(first, std::string::npos, "-0.0") == 0) return "0.0";
  return text;
}

std::string single_to_string_cs(float number, int size, int decimals) {
  if (!use_country_specific_number_format()) return standard_number_text(number, size, decimals);
  if (std::isnan(number)) return "Nan";
  if (std::isinf(number)) return number > 0 ? "+Inf" : "-Inf";
  const double value = number;
  if (decimals < 0) return general_number_text(value, 15);
  const int precision = std::clamp(size, 1, 18);
  const decimal_digits d = exact_digits(std::fabs(value));
  // Too many integer digits for the precision: 12345 with size 3 goes out as 1.23E4 instead of
  // with zeros in place of its last digits.
  if (value != 0 && d.exponent + 1 > precision) return general_number_text(value, precision);
  std::string text = fixed_text(std::fabs(value), std::min(decimals, 18), precision);
  // The sign is added after rounding and only if a digit other than 0 is left, so -0.001 with two
  // decimals reads 0.00.
  if (value < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, 1, '-');
  return text;
}

std::string integer_to_string(std::int32_t number, int size) { return pad_left(std::to_string(number), size); }
std::string longint_to_string(std::int32_t number, int size) { return integer_to_string(number, size); }

std::string ms_to_hour_minute_second_string(std::int32_t the_time) {
  // Widened first, since the lowest 32-bit value has no positive counterpart in 32 bits. 3661001
  // gives 1:01:01:001; hours are not wrapped at 24.
  long long t = the_time;
  std::string sign;
  if (t < 0) {
    sign = "-";
    t = -t;
  }
  const long long ms = t % 1000, s = (t / 1000) % 60, m = (t / 60000) % 60, h = t / 3600000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld:%03lld", sign.c_str(), h, m, s, ms);
  return buf;
}

std::string make_date_string() {
  const std::tm tm = local_now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string make_time_string() {
  const std::tm tm = local_now();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d  %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

float time_difference_seconds(std::chrono::system_clock::time_point dt1, std::chrono::system_clock::time_point dt2) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  if (dt1 >= dt2) return static_cast<float>(duration_cast<seconds>(dt1 - dt2).count());
  return -static_cast<float>(duration_cast<seconds>(dt2 - dt1).count());
}

// Has std::to_chars round to `precision` digits, collects them without point or trailing zeros,
// and sets the point anew. Rounding comes before the choice of form: 9.996 at precision 3 becomes
// digit 1 with exponent 1, written 10.
std::string general_number_text(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  precision = std::clamp(precision, 1, 17);
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, precision - 1);
  std::string digits;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const bool negative_exponent = p + 1 < res.ptr && p[1] == '-';
  int exponent = 0;
  std::from_chars(p + 2, res.ptr, exponent);
  if (negative_exponent) exponent = -exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  // 0.0001 has exponent -4 and stays fixed, while 0.00001 is written 1E-5. 1000 at precision 3 has
  // exponent 3 and gives 1E3.
  if (exponent >= precision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const std::size_t int_len = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= int_len) {
    out += digits;
    out.append(int_len - digits.size(), '0');
  } else {
    out.append(digits, 0, int_len);
    out += '.';
    out.append(digits, int_len, std::string::npos);
  }
  return out;
}

// ---------------------------------------------------------------------------

bool number_from_string(std::string_view text, float& value) {
  float v = 0;
  if (parse_real(text, v)) {
    value = v;
    return true;
  }
  // Written on failure too, while double_from_string leaves its value alone.
  value = 0;
  return false;
}

float single_from_string_nan(std::string_view text) {
  float v = 0;
  return parse_real(text, v) ? v : std::numeric_limits<float>::quiet_NaN();
}

bool double_from_string(std::string_view text, double& value) { return parse_real(text, value); }

double float_from_text(std::string_view text, double default_value) {
  double v = 0;
  return parse_real(text, v) ? v : default_value;
}

bool string_is_number(std::string_view text) {
  double v = 0;
  // Trimming first lets trailing blanks and tabs pass, which parse_real itself refuses.
  return parse_real(trim_view(text), v);
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads sign, base prefix and digits in that order: -$10 is -16, but $-10 fails. value is written
// at the very end, once the whole text has passed.
bool integer_from_string(std::string_view t, std::int32_t& value) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * base + digit;
    // Checked at each digit so v cannot overflow however long the text is. 2147483648 passes here
    // because its negative is the lowest 32-bit value; the test after the loop refuses it without
    // a minus.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t integer_from_string_null_as_default(std::string_view text) {
  std::int32_t v = 0;
  return integer_from_string(text, v) ? v : 0;
}

std::int32_t get_integer_from_string(std::string_view text) { return integer_from_string_null_as_default(text); }

std::int32_t integer_from_string_minus_one_as_default(std::string_view text) {
  std::int32_t v = -1;
  return integer_from_string(text, v) ? v : -1;
}

int get_decimals_from_string(std::string_view text) {
  const std::string_view t = trim_view(text);
  const std::size_t point = t.find('.');
  if (point == std::string_view::npos) return 0;
  const std::string_view after = t.substr(point + 1);
  if (after.find('.') != std::string_view::npos) return 0;
  return static_cast<int>(after.size());
}

// For texts shown in the user's number format (device windows): the first
// "." of a valid number becomes the locale's separator, and back.
void change_number_format_us_to_local(std::string& text) {
  double v = 0;
  const std::size_t point = text.find('.');
  if (point == std::string::npos || !parse_real(text, v)) return;
  text[point] = windows_decimalseparator();
}

void change_number_format_local_to_us(std::string& text) {
  const std::size_t pos = text.find(windows_decimalseparator());
  if (pos == std::string::npos) return;
  std::string changed = text;
  // Tried on a copy and kept if it reads as a number: with a comma as separator 1,5 becomes 1.5,
  // while 1,2,3 stays, since just the first comma is changed.
  changed[pos] = '.';
  double v = 0;
  if (parse_real(changed, v)) text = std::move(changed);
}

// ---------------------------------------------------------------------------

std::string item_from_string_comma(std::string_view text, int index) { return item_by_separator(text, ",", index); }
std::string item_from_string_slash(std::string_view text, int index) { return item_by_separator(text, "/", index); }
std::string item_from_string_semicolon(std::string_view text, int index) {
  return item_by_separator(text, ";", index);
}
std::string item_from_string_tab(std::string_view text, int index) { return item_by_separator(text, "\t", index); }
std::string item_from_string_user_separator(std::string_view text, std::string_view separator, int index) {
  return item_by_separator(text, separator, index);
}

std::string item_from_string_blank(std::string_view text, int index) {
  std::string_view rest = trim_view(text);
  std::string_view item = rest.substr(0, rest.find(' '));
  for (int i = 2; i <= index; ++i) {
    const std::size_t pos = rest.find(' ');
    if (pos == std::string_view::npos) return {};
    // Trimming the rest after each cut makes a run of blanks count as one separator; without it "a
    // b" would have an empty second item.
    rest = trim_view(rest.substr(pos + 1));
    item = rest.substr(0, rest.find(' '));
  }
  return trim(item);
}

std::string item_from_string(std::string_view text, int index) {
  // Chosen anew for each rest, and a blank anywhere in it wins over an earlier tab: "a\tb c" has
  // the items "a\tb" and "c", while "a b\tc" has three.
  auto separator_of = [](std::string_view rest) {
    const std::size_t blank = rest.find(' ');
    return blank != std::string_view::npos ? blank : rest.find('\t');
  };
  std::string_view rest = trim_view(text);
  std::string_view item = rest.substr(0, separator_of(rest));
  for (int i = 2; i <= index; ++i) {
    const std::size_t pos = separator_of(rest);
    if (pos == std::string_view::npos) return {};
    rest = trim_view(rest.substr(pos + 1));
    item = rest.substr(0, separator_of(rest));
  }
  return trim(item);
}

int number_of_commas(std::string_view text) { return count_of(text, ','); }
int number_of_slashes(std::string_view text) { return count_of(text, '/'); }
int number_of_semicolons(std::string_view text) { return count_of(text, ';'); }
int number_of_tabs(std::string_view text) { return count_of(text, '\t'); }
int number_of_blanks(std::string_view text) { return count_of(text, ' '); }

std::string object_from_function_string(std::string_view text) {
  // Searching from the end finds the last opening bracket: f(g(x)) gives the object f(g, and
  // argument_from_function_string gives x.
  const std::size_t open = text.rfind('(');
  if (open == std::string_view::npos) return {};
  return trim(text.substr(0, open));
}

std::string argument_from_function_string(std::string_view text) {
  const std::size_t open = text.rfind('(');
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find(')', open + 1);
  if (close == std::string_view::npos) return {};
  return trim(text.substr(open + 1, close - open - 1));
}

// ---------------------------------------------------------------------------

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string lower_trimmed(std::string_view text) { return lower_case(trim_view(text)); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool function_string_names(std::string_view function_string, std::string_view object_name) {
  return upper_case(object_from_function_string(function_string)) == upper_case(trim_view(object_name));
}
std::string replace_comma_by_point(std::string_view text) { return replace_all(text, ',', '.'); }
std::string replace_commas_by_periods(std::string_view text) { return replace_all(text, ',', '.'); }
std::string remove_commas(std::string_view text) { return remove_all(text, ","); }
std::string replace_blanks_by_underscores(std::string_view text) { return replace_all(text, ' ', '_'); }

// Compares with the last byte written, so a run of blanks shrinks to one wherever it stands; a
// single blank at either end stays.
std::string remove_double_blanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string strip_curly_brackets(std::string_view text) { return remove_all(text, "{}"); }
std::string strip_carriage_returns(std::string_view text) { return remove_all(text, "\n"); }
std::string strip_line_feeds(std::string_view text) { return remove_all(text, "\r"); }

int find_line_starting_with(std::string_view text, const std::vector<std::string>& list, int start) {
  // substr stops at the end of a line shorter than text, so such a line does not match. An empty
  // text matches the first line looked at, and a negative start counts as 0.
  for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < list.size(); ++i)
    if (std::string_view(list[i]).substr(0, text.size()) == text) return static_cast<int>(i);
  return -1;
}

// 0 goes to the middle of the range. With bounds 0 and 10, x = 1 gives 10 / pi * pi / 4 + 5 = 7.5,
// and finite_to_inf takes 7.5 back to 1.
double inf_to_finite(double x, double min, double max) {
  return (max - min) / std::numbers::pi * std::atan(x) + (max + min) / 2;
}

// Needs max different from min, as it divides by the width, and x strictly between them: toward a
// bound the angle nears pi / 2 and the result grows steeply.
double finite_to_inf(double x, double min, double max) {
  return std::tan((x - (max + min) / 2) * std::numbers::pi / (max - min));
}
