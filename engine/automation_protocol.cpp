#include "engine/automation_protocol.h"

#include "core/text_encoding.h"

#include <sys/socket.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

constexpr int protocol_version = 1;

// Bytes beyond UTF-8 travel as lone low surrogates (U+DC80 .. U+DCFF),
// which JSON can write as escapes but the parser does not take. Inside this
// file they are carried by a marker: the noncharacter U+FDD0 followed by
// U+E000 + byte; a U+FDD0 of the text itself is doubled.
constexpr std::string_view marker = "\xEF\xB7\x90";  // U+FDD0

void append_marked_byte(std::string& out, unsigned char b) {
  out += marker;
  append_utf8(out, static_cast<char32_t>(0xE000u + b));
}

// The text as valid UTF-8 with every foreign byte and every marker marked.
std::string marked(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = valid_utf8_length(s, i);
    if (n == 0) {
      append_marked_byte(out, static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    if (s.substr(i, n) == marker) out += marker;
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

// The text back from its marked form.
std::string unmarked(std::string_view s) {
  if (s.find(marker) == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, 3) == marker) {
      std::string_view next = s.substr(i + 3, 3);
      if (next == marker) {
        out += marker;
        i += 6;
        continue;
      }
      // U+E080 .. U+E0FF: EE 82 80 .. EE 83 BF
      if (next.size() == 3 && static_cast<unsigned char>(next[0]) == 0xEE) {
        const unsigned cp = ((0xEEu & 0x0F) << 12) | ((static_cast<unsigned char>(next[1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(next[2]) & 0x3Fu);
        if (cp >= 0xE080 && cp <= 0xE0FF) {
          out += static_cast<char>(cp - 0xE000);
          i += 6;
          continue;
        }
      }
    }
    out += s[i];
    ++i;
  }
  return out;
}

// The dumped line with every marked byte written as its lone-surrogate
// escape and every doubled marker single again.
std::string escaped_line(std::string_view dumped) {
  if (dumped.find(marker) == std::string_view::npos) return std::string(dumped);
  std::string out;
  out.reserve(dumped.size() + 16);
  for (std::size_t i = 0; i < dumped.size();) {
    if (dumped.substr(i, 3) == marker) {
      const std::string one = unmarked(dumped.substr(i, 6));
      if (one == marker) {
        out += marker;
        i += 6;
        continue;
      }
      if (one.size() == 1) {
        static const char* hex = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(one[0]);
        out += "\\udc";
        out += hex[b >> 4];
        out += hex[b & 15];
        i += 6;
        continue;
      }
    }
    out += dumped[i];
    ++i;
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<unsigned> unicode_escape_at(std::string_view s, std::size_t i) {
  // s[i] is the backslash.
  if (i + 6 > s.size() || s[i + 1] != 'u') return std::nullopt;
  unsigned v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int d = hex_digit(s[i + k]);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

// The line with lone "\udc80" .. "\udcff" escapes and U+FDD0 (raw or
// escaped) put into the marked form, so that the parser takes it.
std::string line_for_parser(std::string_view line) {
  if (line.find(marker) == std::string_view::npos && line.find("\\u") == std::string_view::npos)
    return std::string(line);
  std::string out;
  out.reserve(line.size());
  bool in_string = false;
  bool after_high_surrogate = false;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = false;
      after_high_surrogate = false;
      out += c;
      ++i;
      continue;
    }
    if (line.substr(i, 3) == marker) {
      out += marker;
      out += marker;
      i += 3;
      after_high_surrogate = false;
      continue;
    }
    if (c != '\\') {
      out += c;
      ++i;
      after_high_surrogate = false;
      continue;
    }
    if (auto u = unicode_escape_at(line, i)) {
      if (*u == 0xFDD0) {
        out += marker;
        out += marker;
      } else if (*u >= 0xDC80 && *u <= 0xDCFF && !after_high_surrogate) {
        append_marked_byte(out, static_cast<unsigned char>(*u - 0xDC00));
      } else {
        out.append(line.substr(i, 6));
      }
      after_high_surrogate = *u >= 0xD800 && *u <= 0xDBFF;
      i += 6;
      continue;
    }
    // Any other escape: the backslash and the character it escapes.
    out.append(line.substr(i, 2));
    i += 2;
    after_high_surrogate = false;
  }
  return out;
}

std::string dump_line(const json& j) {
  return escaped_line(j.dump(-1, ' ', false, json::error_handler_t::replace));
}

json parse_line(std::string_view line) {
  const std::string prepared = line_for_parser(line);
  return json::parse(prepared.begin(), prepared.end(), nullptr, false);
}

// ---- writing ----
// Messages are written here directly, as the JSON library writes them
// compactly: names in alphabetical order, no blanks, texts escaped by the
// library. Numbers take the library's form (a point or an exponent always,
// fixed form from 1e-4 up to below 1e15, exponents with a sign and at least
// two digits) with the shortest digits that read back as the same double.

// A text value or name as the library writes it (foreign bytes as escapes).
void append_json_text(std::string& out, const std::string& text) {
  out += dump_line(json(text));
}

void append_integer(std::string& out, std::int64_t v) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// A number; non-finite ones as null (JSON has no other form for them).
void append_number(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char text[40];
  char* p = text;
  if (std::signbit(d)) {
    *p++ = '-';
    d = -d;
  }
  if (d == 0) {
    std::memcpy(p, "0.0", 3);
    out.append(text, static_cast<std::size_t>(p + 3 - text));
    return;
  }
  // Shortest digits d1 d2 .. dk and the place n of the point: d = 0.d1..dk x 10^n.
  char scientific[32];
  const char* const written =
      std::to_chars(scientific, scientific + sizeof scientific, d, std::chars_format::scientific).ptr;
  const char* e = std::find(static_cast<const char*>(scientific), written, 'e');
  char digits[24];
  int k = 1;
  digits[0] = scientific[0];
  if (e - scientific > 2) {
    std::memcpy(digits + 1, scientific + 2, static_cast<std::size_t>(e - scientific - 2));
    k += static_cast<int>(e - scientific - 2);
  }
  int exponent = 0;
  for (const char* c = e + 2; c < written; ++c) exponent = 10 * exponent + (*c - '0');
  if (e[1] == '-') exponent = -exponent;
  const int n = exponent + 1;
  constexpr int fixed_below = 15, fixed_above = -4;  // fixed form for fixed_above < n <= fixed_below
  const auto kk = static_cast<std::size_t>(k);
  if (k <= n && n <= fixed_below) {
    std::memcpy(p, digits, kk);
    p += k;
    std::memset(p, '0', static_cast<std::size_t>(n - k));
    p += n - k;
    *p++ = '.';
    *p++ = '0';
  } else if (0 < n && n <= fixed_below) {
    std::memcpy(p, digits, static_cast<std::size_t>(n));
    p += n;
    *p++ = '.';
    std::memcpy(p, digits + n, static_cast<std::size_t>(k - n));
    p += k - n;
  } else if (fixed_above < n && n <= 0) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-n));
    p += -n;
    std::memcpy(p, digits, kk);
    p += k;
  } else {
    *p++ = digits[0];
    if (k > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, kk - 1);
      p += k - 1;
    }
    *p++ = 'e';
    int x = n - 1;
    *p++ = x < 0 ? '-' : '+';
    x = std::abs(x);
    if (x >= 100) *p++ = static_cast<char>('0' + x / 100);
    *p++ = static_cast<char>('0' + x / 10 % 10);
    *p++ = static_cast<char>('0' + x % 10);
  }
  out.append(text, static_cast<std::size_t>(p - text));
}

void append_value(std::string& out, const automation_value& v) {
  switch (v.kind()) {
    case automation_value::type::empty:
      out += "null";
      return;
    case automation_value::type::boolean:
      out += v.to_boolean() ? "true" : "false";
      return;
    case automation_value::type::integer:
      append_integer(out, v.to_integer());
      return;
    case automation_value::type::number:
      append_number(out, v.to_number());
      return;
    case automation_value::type::string:
      append_json_text(out, marked(v.to_string()));
      return;
    case automation_value::type::number_array: {
      const std::vector<double>& a = v.to_array();
      out.reserve(out.size() + 2 + 24 * a.size());
      out += '[';
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) out += ',';
        append_number(out, a[i]);
      }
      out += ']';
      return;
    }
  }
  out += "null";
}

// ---- reading ----

automation_value value_from_json(const json& j, const char* what) {
  switch (j.type()) {
    case json::value_t::null:
      return {};
    case json::value_t::boolean:
      return j.get<bool>();
    case json::value_t::number_integer:
      return j.get<std::int64_t>();
    case json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<double>(u);
      return static_cast<std::int64_t>(u);
    }
    case json::value_t::number_float:
      return j.get<double>();
    case json::value_t::string:
      return unmarked(j.get_ref<const std::string&>());
    case json::value_t::array: {
      std::vector<double> a;
      a.reserve(j.size());
      for (const auto& e : j) {
        // null stands for a number JSON cannot hold (infinity, NaN), as
        // the encoder writes it.
        if (e.is_null()) {
          a.push_back(std::numeric_limits<double>::quiet_NaN());
          continue;
        }
        if (!e.is_number()) throw automation_error(std::string(what) + ": arrays may hold numbers only");
        a.push_back(e.get<double>());
      }
      return a;
    }
    default:
      throw automation_error(std::string(what) + ": objects are not accepted as values");
  }
}

json parse_object(std::string_view line, const char* what) {
  json j = parse_line(line);
  if (j.is_discarded()) throw automation_error(std::string(what) + " is not valid JSON");
  if (!j.is_object()) throw automation_error(std::string(what) + " is not a JSON object");
  return j;
}

// An id within the 64-bit range; the reader keeps integers beyond it as
// unsigned (up to 2^64 - 1) or as doubles, which are no ids.
bool id_in_range(const json& id) {
  if (!id.is_number_integer()) return false;
  return !id.is_number_unsigned() ||
         id.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

std::optional<std::int64_t> id_of(const json& j) {
  auto it = j.find("id");
  if (it == j.end()) return std::nullopt;
  if (id_in_range(*it)) return it->get<std::int64_t>();
  return std::nullopt;
}

// The quick reader of messages of the usual form: one object whose names
// and texts are plain ASCII without escapes and whose values are integers,
// numbers, texts, true, false, null and arrays of those (number arrays
// inside an argument list). It gives up (nullopt) on anything else: escapes,
// other characters, nested objects, a name given twice, integers beyond 64
// bits, numbers beyond the range of double, any fault of the line. The
// full parser then reads the line and gives the same values, or names the
// fault, so the quick reader only ever saves time.
class quick_reader {
 public:
  explicit quick_reader(std::string_view line) : s_(line) {}

  // A value of a message: a scalar, or (with arrays) an array of values.
  struct item {
    enum class kind { null, boolean, integer, number, text, array } k = kind::null;
    bool boolean = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string_view text;
    std::vector<automation_value> elements;  // an array's, as the message's values
  };

  // Reads the object's members into `take(name, reader)`, which must read
  // the member's value; false when the line is not of the usual form.
  template <class Take>
  bool object(Take take) {
    skip_blanks();
    if (!eat('{')) return false;
    skip_blanks();
    std::vector<std::string_view> names;
    if (!eat('}')) {
      for (;;) {
        skip_blanks();
        std::string_view name;
        if (!plain_text(name)) return false;
        if (std::find(names.begin(), names.end(), name) != names.end()) return false;
        names.push_back(name);
        skip_blanks();
        if (!eat(':')) return false;
        skip_blanks();
        if (!take(name)) return false;
        skip_blanks();
        if (eat(',')) continue;
        if (eat('}')) break;
        return false;
      }
    }
    skip_blanks();
    return i_ == s_.size();
  }

  // A scalar; at array depth 1 also an array of numbers and nulls (one
  // number array in `elements`), at depth 2 an array of scalars and number
  // arrays (its values in `elements`).
  bool value(item& v, int array_depth) {
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '"') {
      v.k = item::kind::text;
      return plain_text(v.text);
    }
    if (c == '[') return array_depth > 0 && array(v, array_depth);
    if (literal("null")) {
      v.k = item::kind::null;
      return true;
    }
    if (literal("true") || literal("false")) {
      v.k = item::kind::boolean;
      v.boolean = c == 't';
      return true;
    }
    return number(v);
  }

  // The message value of an item (texts need no unmarking: plain ASCII).
  static automation_value to_value(item&& v) {
    switch (v.k) {
      case item::kind::null: return {};
      case item::kind::boolean: return v.boolean;
      case item::kind::integer: return v.integer;
      case item::kind::number: return v.number;
      case item::kind::text: return v.text;
      case item::kind::array: break;
    }
    return {};
  }

 private:
  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
  }
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  bool plain_text(std::string_view& text) {
    if (!eat('"')) return false;
    const std::size_t begin = i_;
    for (; i_ < s_.size(); ++i_) {
      const auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"') {
        text = s_.substr(begin, i_ - begin);
        ++i_;
        return true;
      }
      if (b == '\\' || b < 0x20 || b >= 0x80) return false;
    }
    return false;
  }
  // A JSON number: an integer (no point, no exponent) within 64 bits, or a
  // number within the range of double.
  bool number(item& v) {
    const char* const first = s_.data() + i_;
    const char* const end = s_.data() + s_.size();
    const char* p = first;
    auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    auto digits = [&] {
      if (p == end || !digit(*p)) return false;
      while (++p < end && digit(*p)) {
      }
      return true;
    };
    if (p < end && *p == '-') ++p;
    if (p < end && *p == '0') {
      if (++p < end && digit(*p)) return false;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (p < end && *p == '.') {
      integral = false;
      ++p;
      if (!digits()) return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      integral = false;
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      if (!digits()) return false;
    }
    i_ = static_cast<std::size_t>(p - s_.data());
    if (integral) {
      // "-0" is the integer 0, as the full parser reads it.
      v.k = item::kind::integer;
      const auto r = std::from_chars(first, p, v.integer);
      return r.ec == std::errc() && r.ptr == p;
    }
    v.k = item::kind::number;
    const auto r = std::from_chars(first, p, v.number);
    return r.ec == std::errc() && r.ptr == p;
  }
  bool array(item& v, int depth) {
    ++i_;  // [
    v.k = item::kind::array;
    v.elements.clear();
    if (depth == 1) {
      // Numbers, null standing for a number JSON cannot hold.
      std::vector<double> numbers;
      skip_blanks();
      if (!eat(']')) {
        item e;
        for (;;) {
          skip_blanks();
          if (i_ < s_.size() && s_[i_] == 'n' && literal("null")) {
            numbers.push_back(std::numeric_limits<double>::quiet_NaN());
          } else {
            if (!number(e)) return false;
            numbers.push_back(e.k == item::kind::integer ? static_cast<double>(e.integer) : e.number);
          }
          skip_blanks();
          if (eat(',')) continue;
          if (eat(']')) break;
          return false;
        }
      }
      v.elements.emplace_back(std::move(numbers));
      return true;
    }
    skip_blanks();
    if (eat(']')) return true;
    for (;;) {
      skip_blanks();
      item e;
      if (!value(e, depth - 1)) return false;
      if (e.k == item::kind::array)
        v.elements.push_back(std::move(e.elements.front()));  // the number array
      else
        v.elements.push_back(to_value(std::move(e)));
      skip_blanks();
      if (eat(',')) continue;
      if (eat(']')) break;
      return false;
    }
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// The request of a line of the usual form; nullopt for any other line and
// for a request the full reader would refuse.
std::optional<automation_request> quick_request(std::string_view line) {
  quick_reader reader(line);
  automation_request r;
  bool has_id = false, has_kind = false, has_member = false;
  const bool read = reader.object([&](std::string_view name) {
    quick_reader::item v;
    if (name == "args") {
      if (!reader.value(v, 2)) return false;
      if (v.k == quick_reader::item::kind::null) return true;
      if (v.k != quick_reader::item::kind::array) return false;
      r.args = std::move(v.elements);
      return true;
    }
    // Other names' arrays are read and passed over, as the full reader does.
    if (!reader.value(v, 2)) return false;
    if (name == "id") {
      if (v.k != quick_reader::item::kind::integer) return false;
      r.id = v.integer;
      has_id = true;
    } else if (name == "kind") {
      if (v.k != quick_reader::item::kind::text) return false;
      if (v.text == "get") r.kind = member_kind::get;
      else if (v.text == "put") r.kind = member_kind::put;
      else if (v.text == "call") r.kind = member_kind::call;
      else return false;
      has_kind = true;
    } else if (name == "member") {
      if (v.k != quick_reader::item::kind::text || v.text.empty()) return false;
      r.member = std::string(v.text);
      has_member = true;
    }
    return true;
  });
  if (!read || !has_id || !has_kind || !has_member) return std::nullopt;
  return r;
}

// The reply of a line of the usual form; nullopt as for requests.
std::optional<automation_reply> quick_reply(std::string_view line) {
  quick_reader reader(line);
  automation_reply r;
  bool has_value = false, has_error = false;
  std::string_view error_kind;
  const bool read = reader.object([&](std::string_view name) {
    quick_reader::item v;
    if (!reader.value(v, 1)) return false;
    if (name == "id") {
      if (v.k == quick_reader::item::kind::integer) r.id = v.integer;
    } else if (name == "value") {
      r.value = v.k == quick_reader::item::kind::array ? std::move(v.elements.front())
                                                       : quick_reader::to_value(std::move(v));
      has_value = true;
    } else if (name == "error") {
      if (v.k != quick_reader::item::kind::text) return false;
      r.error = std::string(v.text);
      has_error = true;
    } else if (name == "error_kind") {
      if (v.k == quick_reader::item::kind::text) error_kind = v.text;
    }
    return true;
  });
  if (!read) return std::nullopt;
  if (has_error) {
    r.ok = false;
    r.value = {};
    if (error_kind == error_kind_data || error_kind == error_kind_request) r.error_kind = std::string(error_kind);
    return r;
  }
  if (!has_value) return std::nullopt;
  return r;
}

}  // namespace

// ---- values ----

double automation_value::to_number() const {
  switch (kind()) {
    case type::boolean: return std::get<bool>(data_) ? 1.0 : 0.0;
    case type::integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case type::number: return std::get<double>(data_);
    default: throw automation_error("A " + automation_type_name(kind()) + " value cannot be taken as a number");
  }
}

std::int64_t automation_value::to_integer() const {
  switch (kind()) {
    case type::boolean: return std::get<bool>(data_) ? 1 : 0;
    case type::integer: return std::get<std::int64_t>(data_);
    case type::number: {
      double d = std::get<double>(data_);
      // 2^63 is exact as a double; the range test keeps the cast defined.
      if (std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<std::int64_t>(d);
      throw automation_error("The number " + json(d).dump() + " is not an integer");
    }
    default: throw automation_error("A " + automation_type_name(kind()) + " value cannot be taken as an integer");
  }
}

bool automation_value::to_boolean() const {
  switch (kind()) {
    case type::boolean: return std::get<bool>(data_);
    case type::integer:
    case type::number: {
      double d = to_number();
      if (d == 0.0) return false;
      if (d == 1.0) return true;
      throw automation_error("Only 1 and 0 can be taken as true and false");
    }
    default: throw automation_error("A " + automation_type_name(kind()) + " value cannot be taken as true or false");
  }
}

const std::string& automation_value::to_string() const {
  if (kind() != type::string) throw automation_error("A " + automation_type_name(kind()) + " value is not a text");
  return std::get<std::string>(data_);
}

const std::vector<double>& automation_value::to_array() const {
  if (kind() != type::number_array)
    throw automation_error("A " + automation_type_name(kind()) + " value is not an array of numbers");
  return std::get<std::vector<double>>(data_);
}

std::string automation_type_name(automation_value::type t) {
  switch (t) {
    case automation_value::type::empty: return "empty";
    case automation_value::type::boolean: return "Boolean";
    case automation_value::type::integer: return "integer";
    case automation_value::type::number: return "number";
    case automation_value::type::string: return "text";
    case automation_value::type::number_array: return "number array";
  }
  return "unknown";
}

std::string_view member_kind_name(member_kind k) {
  switch (k) {
    case member_kind::get: return "get";
    case member_kind::put: return "put";
    case member_kind::call: return "call";
  }
  return "call";
}

// ---- messages ----

std::string encode_request(const automation_request& r) {
  std::string out;
  out.reserve(64 + r.member.size());
  out += "{\"args\":[";
  for (std::size_t i = 0; i < r.args.size(); ++i) {
    if (i > 0) out += ',';
    append_value(out, r.args[i]);
  }
  out += "],\"id\":";
  append_integer(out, r.id);
  out += ",\"kind\":\"";
  out += member_kind_name(r.kind);
  out += "\",\"member\":";
  append_json_text(out, marked(r.member));
  out += '}';
  return out;
}

std::string encode_reply(const automation_reply& r) {
  std::string out;
  out.reserve(64);
  if (!r.ok) {
    out += "{\"error\":";
    append_json_text(out, marked(r.error));
    out += ",\"error_kind\":";
    append_json_text(out, r.error_kind);
    out += ',';
  } else {
    out += '{';
  }
  out += "\"id\":";
  if (r.id)
    append_integer(out, *r.id);
  else
    out += "null";
  if (r.ok) {
    out += ",\"value\":";
    append_value(out, r.value);
  }
  out += '}';
  return out;
}

std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string quoted_text(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(cut_at_character(text, limit)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string handshake_line() {
  return dump_line(json{{"ready", true}, {"protocol", protocol_version}});
}

automation_request decode_request(std::string_view line) {
  if (auto quick = quick_request(line)) return std::move(*quick);
  json j = parse_object(line, "The request");
  automation_request r;
  auto id = j.find("id");
  if (id == j.end() || !id->is_number()) throw automation_error("The request has no integer \"id\"");
  if (!id_in_range(*id))
    throw automation_error("The request's \"id\" must be an integer from -9223372036854775808 to "
                           "9223372036854775807");
  r.id = id->get<std::int64_t>();

  auto kind = j.find("kind");
  if (kind == j.end() || !kind->is_string())
    throw automation_error("The request has no \"kind\" (\"get\", \"put\" or \"call\")");
  const auto& k = kind->get_ref<const std::string&>();
  if (k == "get") r.kind = member_kind::get;
  else if (k == "put") r.kind = member_kind::put;
  else if (k == "call") r.kind = member_kind::call;
  else throw automation_error("Unknown request kind " + quoted_text(unmarked(k), 64) + " (\"get\", \"put\" or \"call\" expected)");

  auto member = j.find("member");
  if (member == j.end() || !member->is_string() || member->get_ref<const std::string&>().empty())
    throw automation_error("The request has no \"member\" name");
  r.member = unmarked(member->get_ref<const std::string&>());
  if (r.member.find('\0') != std::string::npos) throw automation_error("The member name holds a NUL character");

  auto args = j.find("args");
  if (args != j.end() && !args->is_null()) {
    if (!args->is_array()) throw automation_error("\"args\" must be an array");
    for (std::size_t i = 0; i < args->size(); ++i)
      r.args.push_back(value_from_json((*args)[i], ("Argument " + std::to_string(i + 1)).c_str()));
  }
  return r;
}

std::optional<std::int64_t> request_id_of(std::string_view line) {
  json j = parse_line(line);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return id_of(j);
}

automation_reply decode_reply(std::string_view line) {
  if (auto quick = quick_reply(line)) return std::move(*quick);
  json j = parse_object(line, "The reply");
  automation_reply r;
  r.id = id_of(j);
  auto error = j.find("error");
  if (error != j.end()) {
    r.ok = false;
    r.error = error->is_string() ? unmarked(error->get_ref<const std::string&>()) : dump_line(*error);
    auto kind = j.find("error_kind");
    if (kind != j.end() && kind->is_string()) {
      const auto& k = kind->get_ref<const std::string&>();
      if (k == error_kind_data || k == error_kind_request) r.error_kind = k;
    }
    return r;
  }
  auto value = j.find("value");
  if (value == j.end()) throw automation_error("The reply holds neither \"value\" nor \"error\"");
  r.value = value_from_json(*value, "The reply value");
  return r;
}

bool is_handshake_line(std::string_view line) {
  json j = parse_line(line);
  if (j.is_discarded() || !j.is_object()) return false;
  auto it = j.find("ready");
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// ---- line splitter ----

void line_splitter::feed(std::string_view bytes) {
  if (overflow_) return;
  while (!bytes.empty()) {
    auto nl = bytes.find('\n');
    std::string_view piece = bytes.substr(0, nl);
    // One byte beyond the limit may be the "\r" before the line end.
    if (partial_.size() + piece.size() > limit_ + 1) {
      overflow_ = true;
      held_ -= partial_.size();
      partial_.clear();
      partial_.shrink_to_fit();
      return;
    }
    partial_.append(piece);
    held_ += piece.size();
    if (nl == std::string_view::npos) return;
    if (!partial_.empty() && partial_.back() == '\r') {
      partial_.pop_back();
      --held_;
    }
    if (partial_.size() > limit_) {
      overflow_ = true;
      held_ -= partial_.size();
      partial_.clear();
      return;
    }
    lines_.push_back(std::move(partial_));
    partial_.clear();
    bytes.remove_prefix(nl + 1);
  }
}

std::optional<std::string> line_splitter::next_line() {
  if (lines_.empty()) return std::nullopt;
  std::string l = std::move(lines_.front());
  lines_.pop_front();
  held_ -= l.size();
  return l;
}

// ---- transport helpers ----

std::string private_folder_problem(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return "\"" + folder + "\" cannot be read: " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "\"" + folder + "\" is not a folder";
  if (st.st_uid != ::geteuid()) return "\"" + folder + "\" belongs to another user";
  if ((st.st_mode & 077) != 0) return "\"" + folder + "\" is open to other users (its mode must be 0700)";
  return {};
}

namespace {

// Creates the folder with mode 0700 when missing and checks it.
std::string make_private_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return "\"" + folder + "\" cannot be created: " + std::strerror(errno);
  return private_folder_problem(folder);
}

}  // namespace

std::string automation_socket_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && private_folder_problem(runtime).empty()) {
    std::string folder = std::string(runtime) + "/thin_film_automation";
    if (make_private_folder(folder).empty()) return folder;
  }
  // Without a usable runtime folder the sockets go below the user's home,
  // which no other user can create first (a shared folder such as /tmp
  // could be taken by anyone before this user's first start).
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  if (home.empty()) throw automation_error("No private folder for automation sockets: the user has no home folder");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  std::string folder = (home == "/" ? std::string() : home) + "/.thin_film_automation";
  std::string problem = make_private_folder(folder);
  if (!problem.empty()) throw automation_error("No private folder for automation sockets: " + problem);
  return folder;
}

bool peer_is_same_user(int socket_descriptor) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(socket_descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::geteuid();
}
