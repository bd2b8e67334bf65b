// The automation protocol, the member table of the server and the socket
// transport inside one process (server and client share the thread).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/message_board.h"
#include "core/tests/scoped_environment.h"
#include "engine/automation_client.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/tests/qt_test_environment.h"

namespace {

const auto* const environment = add_qt_test_environment("engine_test_automation");

using k = member_kind;
using t = argument_type;

// A server with the members the table tests use.
void add_sample_members(automation_server& s, std::string& text) {
  s.add_member("Fit_Parameter_Value", k::get, {t::integer}, [](const auto& a) {
    auto i = a[0].to_integer();
    return automation_value(i == 1 ? 2.5 : 0.0);
  });
  s.add_member("sample_description", k::put, {t::string}, [&text](const auto& a) {
    text = a[0].to_string();
    return automation_value("ignored");
  });
  s.add_member("sample_description", k::get, {}, [&text](const auto&) { return automation_value(text); });
  s.add_member("fitting", {k::call, k::get}, {}, [](const auto&) { return automation_value(true); });
  s.add_member("set_correction", k::call, {t::string, t::number, t::boolean, t::number_array},
               [](const auto& a) {
                 double sum = a[1].to_number() + (a[2].to_boolean() ? 1000 : 0);
                 for (double v : a[3].to_array()) sum += v;
                 return automation_value(sum);
               });
  s.add_member("anything", k::call, {t::any}, [](const auto& a) { return a[0]; });
  s.add_member("fails", k::call, {}, [](const auto&) -> automation_value {
    throw std::runtime_error("Spectrum \"R\" not found");
  });
  s.add_member("import", k::call, {t::string}, [](const auto& a) -> automation_value {
    throw automation_data_error("Import of \"" + a[0].to_string() + "\" failed: line 7: \"x\" is not a number.");
  });
}

automation_reply reply_to(automation_server& s, const std::string& line) {
  return decode_reply(s.handle_line(line));
}

}  // namespace

TEST(automation_value, conversions_follow_late_binding) {
  EXPECT_EQ(automation_value(true).to_integer(), 1);
  EXPECT_EQ(automation_value(false).to_number(), 0.0);
  EXPECT_EQ(automation_value(3.0).to_integer(), 3);
  EXPECT_EQ(automation_value(std::int64_t{7}).to_number(), 7.0);
  EXPECT_TRUE(automation_value(1).to_boolean());
  EXPECT_FALSE(automation_value(0.0).to_boolean());
  EXPECT_THROW(automation_value(2.5).to_integer(), automation_error);
  EXPECT_THROW(automation_value(2).to_boolean(), automation_error);
  EXPECT_THROW(automation_value("12").to_number(), automation_error);
  EXPECT_THROW(automation_value(12).to_string(), automation_error);
  EXPECT_THROW(automation_value().to_number(), automation_error);
  EXPECT_THROW(automation_value(1e300).to_integer(), automation_error);
}

TEST(automation_protocol, request_round_trip_keeps_every_value_type) {
  automation_request r;
  r.id = -9007199254740993;  // not representable as a double: must stay an integer
  r.kind = k::put;
  r.member = "sample_description";
  r.args = {automation_value(), true, -3, 0.1, "Probe \xc3\xa4 \"7\"\n", std::vector<double>{1.5, -2, 1e-300}};
  std::string line = encode_request(r);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  automation_request back = decode_request(line);
  EXPECT_EQ(back.id, r.id);
  EXPECT_EQ(back.kind, k::put);
  EXPECT_EQ(back.member, r.member);
  ASSERT_EQ(back.args.size(), r.args.size());
  for (std::size_t i = 0; i < r.args.size(); ++i) EXPECT_EQ(back.args[i], r.args[i]) << i;
}

TEST(automation_protocol, replies_and_handshake) {
  automation_reply ok;
  ok.id = 4;
  ok.value = std::vector<double>{1, 2};
  auto back = decode_reply(encode_reply(ok));
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.id, 4);
  EXPECT_EQ(back.value, ok.value);

  automation_reply err;
  err.ok = false;
  err.error = "bad";
  back = decode_reply(encode_reply(err));
  EXPECT_FALSE(back.ok);
  EXPECT_FALSE(back.id.has_value());
  EXPECT_EQ(back.error, "bad");

  // Numbers JSON cannot hold travel as null rather than as broken text.
  automation_reply inf;
  inf.id = 1;
  inf.value = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(decode_reply(encode_reply(inf)).value.is_empty());

  EXPECT_TRUE(is_handshake_line(handshake_line()));
  EXPECT_FALSE(is_handshake_line("{\"ready\": false}"));
  EXPECT_FALSE(is_handshake_line("Welcome to host"));
  EXPECT_THROW(decode_reply("{\"id\": 1}"), automation_error);
  EXPECT_THROW(decode_reply("[1]"), automation_error);
}

TEST(line_splitter, splits_across_pieces_and_caps_line_length) {
  line_splitter s(8);
  s.feed("ab");
  EXPECT_FALSE(s.next_line());
  s.feed("c\r\n12345678\nxy");
  EXPECT_EQ(s.next_line(), "abc");
  EXPECT_EQ(s.next_line(), "12345678");  // exactly the limit
  EXPECT_FALSE(s.next_line());
  s.feed("\n\n");
  EXPECT_EQ(s.next_line(), "xy");
  EXPECT_EQ(s.next_line(), "");
  EXPECT_FALSE(s.overflowed());

  line_splitter small(8);
  small.feed("12345678\r\n");  // the "\r" does not count
  EXPECT_EQ(small.next_line(), "12345678");
  small.feed("1234");
  small.feed("56789");  // nine bytes: the ninth may still be the "\r" before the end
  EXPECT_FALSE(small.overflowed());
  small.feed("\nok\n");
  EXPECT_TRUE(small.overflowed());
  EXPECT_FALSE(small.next_line());

  line_splitter unended(8);
  unended.feed("1234567890");  // ten bytes without an end cannot become a line within the limit
  EXPECT_TRUE(unended.overflowed());
}

TEST(automation_server, dispatches_by_name_without_regard_to_case) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);

  auto r = reply_to(s, R"({"id": 7, "kind": "get", "member": "FIT_parameter_VALUE", "args": [1]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.value, automation_value(2.5));

  // An integral number is taken as an integer; 0 is out of range and gives the member's own answer.
  r = reply_to(s, R"({"id": 8, "kind": "get", "member": "fit_parameter_value", "args": [0.0]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, automation_value(0.0));

  // A put answers null whatever the handler returns; get reads the value back.
  r = reply_to(s, R"({"id": 9, "kind": "put", "member": "Sample_Description", "args": ["Probe 12"]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_empty());
  EXPECT_EQ(text, "Probe 12");
  r = reply_to(s, R"({"id": 10, "kind": "get", "member": "sample_description"})");
  EXPECT_EQ(r.value, automation_value("Probe 12"));

  // A method also read as a property.
  EXPECT_EQ(reply_to(s, R"({"id": 11, "kind": "call", "member": "fitting", "args": []})").value, automation_value(true));
  EXPECT_EQ(reply_to(s, R"({"id": 12, "kind": "get", "member": "fitting", "args": []})").value, automation_value(true));

  // Integers count as numbers, 1 as true; arrays may be empty.
  r = reply_to(s, R"({"id": 13, "kind": "call", "member": "set_correction", "args": ["R", 2, 1, [0.5, 0.25]]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, automation_value(1002.75));
  r = reply_to(s, R"({"id": 14, "kind": "call", "member": "set_correction", "args": ["R", 2, false, []]})");
  EXPECT_EQ(r.value, automation_value(2.0));
  r = reply_to(s, R"({"id": 15, "kind": "call", "member": "anything", "args": [null]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_empty());
}

TEST(automation_server, faults_give_clear_error_replies) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  struct fault {
    const char* line;
    const char* message_part;
    bool id_known;
  };
  const fault faults[] = {
      {R"({"id": 1, "kind": "get", "member": "no_such_member"})", "Unknown member \"no_such_member\"", true},
      {R"({"id": 1, "kind": "call", "member": "sample_description"})", "does not support call (it supports get, put)",
       true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": []})", "takes 1 argument, 0 given", true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": [1, 2]})", "takes 1 argument, 2 given",
       true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": ["1"]})",
       "Argument 1 of member \"Fit_Parameter_Value\" (get) must be an integer", true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": [1.5]})", "must be an integer", true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": [4294967296]})",
       "must be an integer from -2147483648 to 2147483647, not 4294967296", true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": [18446744073709551616]})",
       "must be an integer from -2147483648 to 2147483647, not 1.8446744073709552e+19", true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": [2.5]})",
       "must be an integer (a whole number), not 2.5", true},
      {R"({"id": 1, "kind": "get", "member": "fit_parameter_value", "args": [null]})",
       "must be an integer, not null (no value)", true},
      {R"({"id": 1, "kind": "put", "member": "sample_description", "args": [null]})",
       "must be a text, not null (no value)", true},
      {R"({"id": 1, "kind": "call", "member": "set_correction", "args": ["R", "2", true, []]})",
       "Argument 2 of member \"set_correction\" (call) must be a number", true},
      {R"({"id": 1, "kind": "call", "member": "set_correction", "args": ["R", 2, 2, []]})",
       "Argument 3 of member \"set_correction\" (call) must be true or false", true},
      {R"({"id": 1, "kind": "call", "member": "set_correction", "args": ["R", 2, true, 5]})",
       "Argument 4 of member \"set_correction\" (call) must be an array of numbers", true},
      {R"({"id": 1, "kind": "call", "member": "set_correction", "args": ["R", 2, true, [1, "x"]]})",
       "arrays may hold numbers only", true},
      {R"({"id": 1, "kind": "call", "member": "anything", "args": [{"a": 1}]})", "objects are not accepted", true},
      {R"({"id": 1, "kind": "call", "member": "fails"})", "Spectrum \"R\" not found", true},
      {R"({"id": 1, "kind": "fetch", "member": "fitting"})", "Unknown request kind \"fetch\"", true},
      {R"({"id": 1, "kind": "get"})", "no \"member\"", true},
      {R"({"id": 1, "kind": "get", "member": "fitting", "args": 3})", "\"args\" must be an array", true},
      {R"({"id": "1", "kind": "get", "member": "fitting"})", "no integer \"id\"", false},
      {R"({"kind": "get", "member": "fitting"})", "no integer \"id\"", false},
      {R"({"id": 1, "kind": "get", "member": "fitting")", "not valid JSON", false},
      {"[1, 2]", "not a JSON object", false},
      {"", "not valid JSON", false},
      {"{\"id\": 1, \"kind\": \"get\", \"member\": \"fit\xff\"}", "not valid JSON", false},
      // Ids beyond 64 bits are refused, never answered with another id.
      {R"({"id": 9223372036854775808, "kind": "get", "member": "fitting"})",
       "\"id\" must be an integer from -9223372036854775808 to 9223372036854775807", false},
      {R"({"id": 18446744073709551615, "kind": "get", "member": "fitting"})", "must be an integer from", false},
      {R"({"id": -9223372036854775809, "kind": "get", "member": "fitting"})", "must be an integer from", false},
      {R"({"id": 1.5, "kind": "get", "member": "fitting"})", "must be an integer from", false},
      // A NUL would cut the text where the system reads it: refused in every text.
      {R"({"id": 1, "kind": "call", "member": "import", "args": ["/etc/hostname\u0000.fps"]})",
       "Argument 1 of member \"import\" (call) holds a NUL character", true},
      {R"({"id": 1, "kind": "call", "member": "anything", "args": ["a\u0000b"]})", "holds a NUL character", true},
      {R"({"id": 1, "kind": "get", "member": "fitting\u0000x"})", "The member name holds a NUL character", true},
  };
  for (const auto& f : faults) {
    automation_reply r = reply_to(s, f.line);
    EXPECT_FALSE(r.ok) << f.line;
    EXPECT_NE(r.error.find(f.message_part), std::string::npos) << f.line << "\n  gave: " << r.error;
    EXPECT_EQ(r.id.has_value(), f.id_known) << f.line;
    if (f.id_known) {
      EXPECT_EQ(*r.id, 1) << f.line;
    }
    // A member's own failure is the engine's; every other fault is the request's.
    EXPECT_EQ(r.error_kind, std::string(f.message_part).rfind("Spectrum", 0) == 0 ? error_kind_engine
                                                                                   : error_kind_request)
        << f.line;
  }
}

// A failure caused by the data a call names (a damaged or unreadable file)
// is marked as such in the reply, so that a client blames the sample and
// not the engine; the client raises it as automation_data_error.
// The ends of the 64-bit range are ids like any other and come back unchanged.
TEST(automation_server, ids_at_the_ends_of_the_64_bit_range_come_back_unchanged) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  for (const char* id : {"9223372036854775807", "-9223372036854775808", "0"}) {
    const std::string reply =
        s.handle_line(std::string(R"({"id": )") + id + R"(, "kind": "get", "member": "fitting"})");
    EXPECT_NE(reply.find(std::string("\"id\":") + id + ","), std::string::npos) << reply;
    EXPECT_TRUE(decode_reply(reply).ok) << reply;
  }
}

// Texts of the client that a reply quotes are cut, so that a reply never
// grows with the request.
TEST(automation_server, replies_stay_short_whatever_the_request_quotes) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  const std::string long_name(1 << 20, 'm');
  for (const std::string& line :
       {R"({"id": 1, "kind": "get", "member": ")" + long_name + R"("})",
        R"({"id": 1, "kind": ")" + long_name + R"(", "member": "fitting"})",
        // A handler's message that quotes its whole argument is cut too.
        R"({"id": 1, "kind": "call", "member": "import", "args": [")" + long_name + R"("]})"}) {
    const std::string reply = s.handle_line(line);
    EXPECT_LT(reply.size(), reply_error_limit + 200) << reply.substr(0, 200);
    EXPECT_FALSE(decode_reply(reply).ok);
  }
  EXPECT_EQ(quoted_text("abc"), "\"abc\"");
  // Cut before a character that would be split: "\xc3\xa4" is one letter.
  EXPECT_EQ(quoted_text("ab\xc3\xa4" "cd", 3), "\"ab...\" (6 bytes)");
  // So is a long message: the letter that the limit would split goes whole.
  std::string letters;
  for (int i = 0; i < 3000; ++i) letters += "\xc3\xa4";
  const automation_reply cut =
      reply_to(s, R"({"id": 1, "kind": "call", "member": "import", "args": [")" + letters + R"("]})");
  const std::string mark = " ... (message cut)", head = "Import of \"";
  ASSERT_GT(cut.error.size(), mark.size());
  EXPECT_EQ(cut.error.substr(cut.error.size() - mark.size()), mark);
  const std::string kept = cut.error.substr(0, cut.error.size() - mark.size());
  // 4078 bytes would end inside a letter (11 bytes of head, then 2 a letter).
  EXPECT_EQ(kept.size(), reply_error_limit - mark.size() - 1);
  EXPECT_EQ(kept, head + letters.substr(0, kept.size() - head.size()));
}

TEST(automation_server, data_errors_are_told_apart_from_engine_errors) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  const std::string line = s.handle_line(R"({"id": 3, "kind": "call", "member": "import", "args": ["a.std"]})");
  EXPECT_NE(line.find(R"("error_kind":"data")"), std::string::npos) << line;
  automation_reply r = decode_reply(line);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error_kind, error_kind_data);
  EXPECT_EQ(r.error, "Import of \"a.std\" failed: line 7: \"x\" is not a number.");
  EXPECT_EQ(decode_reply(s.handle_line(R"({"id": 3, "kind": "call", "member": "fails"})")).error_kind,
            error_kind_engine);
  // A reply of a server that does not send the kind reads as the engine's.
  EXPECT_EQ(decode_reply(R"({"id": 3, "error": "old"})").error_kind, error_kind_engine);
  EXPECT_EQ(decode_reply(R"({"id": 3, "error": "old", "error_kind": "whatever"})").error_kind, error_kind_engine);
}

// Texts are carried byte for byte: a file name in Latin-1 ("caf\xe9") reaches
// the other side as the same bytes, both in requests and in replies, written
// as lone surrogate escapes as Python's "surrogateescape" writes them.
TEST(automation_protocol, texts_beyond_utf8_travel_byte_for_byte) {
  const std::vector<std::string> texts = {
      "/data/new/caf\xe9___1.std",                      // Latin-1
      "\xff\xfe\x80 \xc3\xa4 \xc3",                      // stray bytes around valid UTF-8, a cut sequence
      "\xef\xb7\x90 and \xef\xb7\x90\xee\x83\xa9",          // the noncharacter U+FDD0 of the text itself
      "\xed\xb3\xa9 \xc0\xaf \xf4\x90\x80\x80",            // encoded surrogate, overlong, beyond U+10FFFF
      "\\udce9 is six characters here",
  };
  for (const std::string& text : texts) {
    automation_request q;
    q.id = 1;
    q.member = "import_measurement_by_name";
    q.args = {"R", text};
    const std::string line = encode_request(q);
    EXPECT_EQ(decode_request(line).args[1].to_string(), text) << line;
    automation_reply a;
    a.id = 1;
    a.value = text;
    EXPECT_EQ(decode_reply(encode_reply(a)).value.to_string(), text);
    a.ok = false;
    a.error = "Import of \"" + text + "\" failed";
    EXPECT_EQ(decode_reply(encode_reply(a)).error, a.error);
  }
  automation_request q;
  q.id = 1;
  q.member = "x";
  q.args = {"caf\xe9"};
  EXPECT_NE(encode_request(q).find(R"("caf\udce9")"), std::string::npos) << encode_request(q);

  // Lines as a Python client writes them.
  auto arg = [](const std::string& json_text) {
    return decode_request(R"({"id": 1, "kind": "call", "member": "x", "args": [)" + json_text + "]}").args[0];
  };
  EXPECT_EQ(arg(R"("caf\udce9")").to_string(), "caf\xe9");
  EXPECT_EQ(arg(R"("caf\uDCE9\u00e9")").to_string(), "caf\xe9\xc3\xa9");
  EXPECT_EQ(arg(R"("\ud83d\udce9")").to_string(), "\xf0\x9f\x93\xa9");  // a pair stays one character
  EXPECT_EQ(arg(R"("\\udce9")").to_string(), "\\udce9");              // an escaped backslash
  EXPECT_EQ(arg(R"("\ufdd0")").to_string(), "\xef\xb7\x90");
  EXPECT_THROW(arg(R"("\udc41")"), automation_error);  // not a byte beyond ASCII
  EXPECT_THROW(arg("\"caf\xe9\""), automation_error);  // raw bytes are not JSON
}

namespace {

// The bits of a double, so that -0.0 and 0.0 (and every NaN) are told apart.
std::uint64_t bits_of(double d) {
  std::uint64_t b = 0;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Values whose text is easy to get wrong: subnormals, the ends of the range,
// signed zero, fractions without a short binary form, integers beyond 2^53.
const std::vector<double>& awkward_numbers() {
  static const std::vector<double> v{
      5e-324,                                   // the smallest subnormal
      2.2250738585072009e-308,                  // the largest subnormal
      std::numeric_limits<double>::min(),
      -1.5e-310,
      1e308,
      std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(),
      0.0,
      -0.0,
      0.1,
      1.0 / 3.0,
      2.0 / 3.0,
      9007199254740994.0,                       // 2^53 + 2
      18446744073709551616.0,                   // 2^64
      123456789012345678901234567890.0,
      1e15,
      1e16,
      1e-4,
      1e-5,
      -7.0,
      0.30000000000000004,
      4.35,
      std::nextafter(1.0, 2.0),
  };
  return v;
}

}  // namespace

TEST(automation_protocol, numbers_are_written_in_the_form_peers_read) {
  // Fixed form from 1e-4 up to below 1e15, always with a point; an exponent
  // with its sign and at least two digits beyond; the shortest digits.
  const std::vector<std::pair<double, std::string>> cases{
      {0.1, "0.1"},
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {-7.0, "-7.0"},
      {123.456, "123.456"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e14, "100000000000000.0"},
      {1e15, "1e+15"},
      {123456789012345.6, "123456789012345.6"},
      {1e-4, "0.0001"},
      {1.5e-4, "0.00015"},
      {1e-5, "1e-05"},
      {-2.5e-7, "-2.5e-07"},
      {1e100, "1e+100"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& [value, text] : cases) {
    automation_reply r;
    r.id = 1;
    r.value = value;
    EXPECT_EQ(encode_reply(r), "{\"id\":1,\"value\":" + text + "}") << text;
    r.value = std::vector<double>{value, value};
    EXPECT_EQ(encode_reply(r), "{\"id\":1,\"value\":[" + text + "," + text + "]}") << text;
  }
  // Every field in its place, as the JSON library writes the object.
  automation_request q;
  q.id = 12;
  q.kind = k::put;
  q.member = "Name \"7\"";
  q.args = {automation_value(), true, -3, 0.5, "a\tb", std::vector<double>{}, std::vector<double>{1e-7, 2}};
  EXPECT_EQ(encode_request(q),
            R"({"args":[null,true,-3,0.5,"a\tb",[],[1e-07,2.0]],"id":12,"kind":"put","member":"Name \"7\""})");
  automation_reply e;
  e.ok = false;
  e.error = "bad";
  e.error_kind = error_kind_data;
  EXPECT_EQ(encode_reply(e), R"({"error":"bad","error_kind":"data","id":null})");
}

TEST(automation_protocol, numbers_read_back_to_the_same_bits) {
  // The awkward values and a spread of random bit patterns: each written and
  // read back is the very same double (strtod checks the text on its own).
  std::vector<double> values = awkward_numbers();
  std::mt19937_64 random(57);
  while (values.size() < 20000) {
    const double d = std::bit_cast<double>(random());
    if (std::isfinite(d)) values.push_back(d);
  }
  automation_reply r;
  r.id = 3;
  r.value = values;
  const std::string line = encode_reply(r);
  const std::vector<double> back = decode_reply(line).value.to_array();
  ASSERT_EQ(back.size(), values.size());
  std::size_t at = line.find('[') + 1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(bits_of(back[i]), bits_of(values[i])) << values[i];
    const std::size_t end = line.find_first_of(",]", at);
    const std::string text = line.substr(at, end - at);
    EXPECT_EQ(bits_of(std::strtod(text.c_str(), nullptr)), bits_of(values[i])) << text;
    at = end + 1;
  }
}

TEST(automation_server, refuses_a_member_registered_twice) {
  automation_server s;
  s.add_member("show", k::call, {}, [](const auto&) { return automation_value(); });
  EXPECT_THROW(s.add_member("SHOW", k::call, {}, [](const auto&) { return automation_value(); }), std::logic_error);
  EXPECT_NO_THROW(s.add_member("show", k::get, {}, [](const auto&) { return automation_value(); }));
  EXPECT_TRUE(s.has_member("Show"));
  EXPECT_FALSE(s.has_member("hide"));
}

// ---- socket transport in one process ----

namespace {

class private_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString();
    ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
  }
  std::string socket_path(const char* name = "s.sock") const { return folder_ + "/" + name; }
  // s with the sample members, listening in the folder, and a client connected to it.
  std::unique_ptr<automation_client> serve_sample_members(automation_server& s, std::string& text) {
    add_sample_members(s, text);
    std::string error;
    EXPECT_TRUE(s.listen(socket_path(), &error)) << error;
    return connect_automation_socket(socket_path());
  }

  QTemporaryDir dir_;
  std::string folder_;
};

// Runs events until the condition holds or the time limit has passed.
// (A timed processEvents returns at once when nothing is pending, so the
// loop pauses between turns instead of counting them.)
template <class F>
bool settle(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done()) QThread::msleep(1);
  }
  return true;
}

// Raw socket clients; what each receives collects in its text.
struct raw_clients {
  explicit raw_clients(int n) : received(static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      sockets.push_back(std::make_unique<QLocalSocket>());
      QLocalSocket* socket = sockets.back().get();
      QObject::connect(socket, &QLocalSocket::readyRead,
                       [this, socket, i] { received[static_cast<std::size_t>(i)] += socket->readAll().toStdString(); });
    }
  }
  raw_clients(const raw_clients&) = delete;
  raw_clients& operator=(const raw_clients&) = delete;
  QLocalSocket* operator[](std::size_t i) { return sockets[i].get(); }
  QLocalSocket* operator[](int i) { return sockets[static_cast<std::size_t>(i)].get(); }
  std::vector<std::unique_ptr<QLocalSocket>> sockets;
  std::vector<std::string> received;
};

}  // namespace

TEST_F(private_folder, client_and_server_in_one_thread) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  int gone = 0;
  s.set_on_last_client_gone([&gone] { ++gone; });
  std::string error;
  ASSERT_TRUE(s.listen(socket_path(), &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(socket_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the socket is open to others";
  {
    auto c = connect_automation_socket(socket_path());
    c->put("sample_description", {"Pane \xc3\xa4"});
    EXPECT_EQ(c->get("SAMPLE_DESCRIPTION").to_string(), "Pane \xc3\xa4");
    EXPECT_EQ(c->get("fit_parameter_value", {1}).to_number(), 2.5);
    EXPECT_EQ(c->call("set_correction", {"T", 1.0, false, std::vector<double>(1000, 0.5)}).to_number(), 501.0);
    try {
      c->get("fit_parameter_value", {1, 2});
      ADD_FAILURE() << "no error";
    } catch (const automation_error& e) {
      EXPECT_NE(std::string(e.what()).find("takes 1 argument, 2 given"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(c->connected());  // an error reply leaves the connection usable
    EXPECT_EQ(s.client_count(), 1);
  }
  EXPECT_TRUE(settle([&] { return gone == 1; }));
  EXPECT_EQ(s.client_count(), 0);
  s.close();
  EXPECT_NE(::access(socket_path().c_str(), F_OK), 0) << "the socket file stays";
}

// Requests sent together are answered as one by one: each value in its
// place, a failing one told after all with the error it gives alone (its
// kind kept), later ones of the same batch still done, and the client fit
// for the next call.
TEST_F(private_folder, requests_sent_together_are_answered_as_one_by_one) {
  automation_server s;
  std::string text;
  auto c = serve_sample_members(s, text);
  auto request = [](member_kind kind, const char* member, std::vector<automation_value> args = {}) {
    automation_request r;
    r.kind = kind;
    r.member = member;
    r.args = std::move(args);
    return r;
  };
  const auto values = c->invoke_all({request(member_kind::put, "sample_description", {"first"}),
                                     request(member_kind::get, "sample_description"),
                                     request(member_kind::get, "fit_parameter_value", {1}),
                                     request(member_kind::call, "anything", {7.25})});
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[1].to_string(), "first");
  EXPECT_EQ(values[2].to_number(), 2.5);
  EXPECT_EQ(values[3].to_number(), 7.25);
  EXPECT_TRUE(c->invoke_all({}).empty());

  struct failing {
    const char* member;
    std::vector<automation_value> args;
    const char* said;
    bool data;
  };
  for (const failing& f : {failing{"import", {"R.dat"}, "line 7", true}, failing{"fails", {}, "not found", false}}) {
    SCOPED_TRACE(f.member);
    std::string alone, together;
    bool data_alone = false, data_together = false;
    try {
      c->call(f.member, f.args);
    } catch (const automation_data_error& e) {
      alone = e.what();
      data_alone = true;
    } catch (const automation_error& e) {
      alone = e.what();
    }
    try {
      c->invoke_all({request(member_kind::call, f.member, f.args),
                     request(member_kind::put, "sample_description", {std::string("after ") + f.member})});
      ADD_FAILURE() << "no error";
    } catch (const automation_data_error& e) {
      together = e.what();
      data_together = true;
    } catch (const automation_error& e) {
      together = e.what();
    }
    EXPECT_NE(alone.find(f.said), std::string::npos) << alone;
    EXPECT_EQ(together, alone);
    EXPECT_EQ(data_together, f.data);
    EXPECT_EQ(data_alone, f.data);
    EXPECT_EQ(c->get("sample_description").to_string(), std::string("after ") + f.member);
  }
  EXPECT_TRUE(c->connected());
}

TEST_F(private_folder, numbers_come_back_from_a_call_bit_for_bit) {
  automation_server s;
  std::string text;
  auto c = serve_sample_members(s, text);
  const std::vector<double>& values = awkward_numbers();
  const std::vector<double> back = c->call("anything", {values}).to_array();
  ASSERT_EQ(back.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(bits_of(back[i]), bits_of(values[i])) << values[i];
  for (double v : values) EXPECT_EQ(bits_of(c->call("anything", {v}).to_number()), bits_of(v)) << v;
  // Numbers JSON cannot hold come back as NaN in an array and as no value alone.
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> odd = c->call("anything", {std::vector<double>{inf, -inf, std::nan(""), 1}}).to_array();
  ASSERT_EQ(odd.size(), 4u);
  EXPECT_TRUE(std::isnan(odd[0]) && std::isnan(odd[1]) && std::isnan(odd[2]));
  EXPECT_EQ(odd[3], 1.0);
  EXPECT_TRUE(c->call("anything", {inf}).is_empty());
}

TEST_F(private_folder, hostile_lines_get_error_replies_and_an_overlong_line_ends_the_connection) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  s.set_line_limit(1024);
  ASSERT_TRUE(s.listen(socket_path()));
  QLocalSocket raw;
  raw.connectToServer(QString::fromStdString(socket_path()));
  ASSERT_TRUE(raw.waitForConnected(2000));
  std::string received;
  QObject::connect(&raw, &QLocalSocket::readyRead, [&] { received += raw.readAll().toStdString(); });

  raw.write("this is not json\n{\"id\": 3, \"kind\": \"get\", \"member\": \"fitting\"}\n");
  ASSERT_TRUE(settle([&] { return std::count(received.begin(), received.end(), '\n') == 2; }));
  line_splitter lines;
  lines.feed(received);
  auto first = decode_reply(*lines.next_line());
  EXPECT_FALSE(first.ok);
  EXPECT_NE(first.error.find("Malformed request"), std::string::npos);
  auto second = decode_reply(*lines.next_line());
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.id, 3);

  received.clear();
  raw.write(QByteArray(4096, 'x'));
  ASSERT_TRUE(settle([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
  received += raw.readAll().toStdString();
  lines = line_splitter();
  lines.feed(received);
  auto refusal = lines.next_line();
  ASSERT_TRUE(refusal.has_value()) << "no reply before the connection closed";
  auto r = decode_reply(*refusal);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("longer than 1024 bytes"), std::string::npos) << r.error;
  EXPECT_EQ(r.error_kind, error_kind_request);  // the request's fault, not the engine's
}

// Each connection may hold one unfinished line of up to the line limit; the
// bytes of all connections together are bounded too, so that many clients
// cannot fill the engine's memory one line limit each. A refused client
// learns why (a fault of its request), the others keep working.
TEST_F(private_folder, unfinished_requests_of_all_clients_together_are_bounded) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  constexpr std::size_t line_limit = 1 << 20;
  constexpr std::size_t total_limit = 2 << 20;
  s.set_line_limit(line_limit);
  s.set_total_request_limit(total_limit);
  ASSERT_TRUE(s.listen(socket_path()));
  constexpr int clients = 6;
  constexpr std::size_t unfinished = 900 * 1024;  // below the line limit, beyond the total from the third on
  std::vector<std::unique_ptr<QLocalSocket>> raw;
  std::vector<std::string> received(clients);
  std::size_t most_held = 0;
  for (int i = 0; i < clients; ++i) {
    raw.push_back(std::make_unique<QLocalSocket>());
    QLocalSocket* socket = raw.back().get();
    socket->connectToServer(QString::fromStdString(socket_path()));
    ASSERT_TRUE(socket->waitForConnected(2000));
    QObject::connect(socket, &QLocalSocket::readyRead,
                     [socket, &received, i] { received[static_cast<std::size_t>(i)] += socket->readAll().toStdString(); });
    socket->write(QByteArray(static_cast<qsizetype>(unfinished), ' '));
    // Each client's bytes arrive before the next one sends.
    ASSERT_TRUE(settle([&] {
      most_held = std::max(most_held, s.held_request_bytes());
      return socket->bytesToWrite() == 0 &&
             (s.held_request_bytes() >= unfinished * static_cast<std::size_t>(std::min(i + 1, 2)) ||
              socket->state() == QLocalSocket::UnconnectedState || !received[static_cast<std::size_t>(i)].empty());
    }));
  }
  ASSERT_TRUE(settle([&] {
    most_held = std::max(most_held, s.held_request_bytes());
    return s.client_count() == 2;
  })) << s.client_count() << " clients left";
  EXPECT_LE(most_held, total_limit);
  for (int i = 2; i < clients; ++i) {
    line_splitter lines;
    lines.feed(received[static_cast<std::size_t>(i)]);
    auto refusal = lines.next_line();
    ASSERT_TRUE(refusal.has_value()) << "client " << i << " got no reply";
    auto r = decode_reply(*refusal);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_kind, error_kind_request);
    EXPECT_NE(r.error.find("for all its clients together"), std::string::npos) << r.error;
  }
  // The first two finish their lines (blanks only: malformed) and are served.
  for (int i = 0; i < 2; ++i) {
    raw[static_cast<std::size_t>(i)]->write("\n{\"id\": 7, \"kind\": \"get\", \"member\": \"fitting\"}\n");
    ASSERT_TRUE(settle([&] {
      return std::count(received[static_cast<std::size_t>(i)].begin(), received[static_cast<std::size_t>(i)].end(),
                        '\n') == 2;
    }));
    line_splitter lines;
    lines.feed(received[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(decode_reply(*lines.next_line()).ok);
    auto answer = decode_reply(*lines.next_line());
    EXPECT_TRUE(answer.ok) << answer.error;
  }
  EXPECT_EQ(s.held_request_bytes(), 0u);
}

// Connections beyond the limit are refused at once with an error reply and
// a line on the message board; those within it keep working, and a place
// that frees up is taken by the next client.
TEST_F(private_folder, connections_beyond_the_limit_are_refused_with_a_message) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  s.set_connection_limit(3);
  ASSERT_TRUE(s.listen(socket_path()));
  message_board().clear();
  constexpr int clients = 6;
  raw_clients raw(clients);
  std::vector<std::string>& received = raw.received;
  for (int i = 0; i < clients; ++i) {
    QLocalSocket* socket = raw[i];
    socket->connectToServer(QString::fromStdString(socket_path()));
    ASSERT_TRUE(socket->waitForConnected(2000));
    ASSERT_TRUE(settle([&] {
      return s.client_count() == std::min(i + 1, 3) &&
             (i < 3 || socket->state() == QLocalSocket::UnconnectedState);
    })) << "client " << i;
  }
  for (int i = 3; i < clients; ++i) {
    line_splitter lines;
    lines.feed(received[static_cast<std::size_t>(i)]);
    auto refusal = lines.next_line();
    ASSERT_TRUE(refusal.has_value()) << "client " << i << " got no reply";
    const automation_reply r = decode_reply(*refusal);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_kind, error_kind_request);
    EXPECT_NE(r.error.find("at most 3 automation clients"), std::string::npos) << r.error;
  }
  int told = 0;
  for (const auto& l : message_board().lines())
    told += l.find("Automation: a connection was refused: 3 clients are connected") != std::string::npos;
  EXPECT_EQ(told, clients - 3);
  auto ask = [&](int i) {
    received[static_cast<std::size_t>(i)].clear();
    raw[static_cast<std::size_t>(i)]->write("{\"id\": 9, \"kind\": \"get\", \"member\": \"fitting\"}\n");
    if (!settle([&] { return !received[static_cast<std::size_t>(i)].empty(); })) return false;
    line_splitter lines;
    lines.feed(received[static_cast<std::size_t>(i)]);
    const auto line = lines.next_line();
    return line && decode_reply(*line).ok;
  };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ask(i)) << "client " << i;
  // One leaves: the next client is served.
  raw[0]->disconnectFromServer();
  ASSERT_TRUE(settle([&] { return s.client_count() == 2; }));
  raw[3]->connectToServer(QString::fromStdString(socket_path()));
  ASSERT_TRUE(raw[3]->waitForConnected(2000));
  ASSERT_TRUE(settle([&] { return s.client_count() == 3; }));
  EXPECT_TRUE(ask(3));
}

// A client that connects and sends nothing, and one that sends part of a
// request and stalls, are closed after the idle limit with an error reply
// and a board line each; one that keeps talking, and one that has talked
// and waits while there is room, are kept.
TEST_F(private_folder, silent_and_stalled_connections_are_closed_and_talkers_kept) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  s.set_idle_limit(std::chrono::milliseconds(1000));
  ASSERT_TRUE(s.listen(socket_path()));
  message_board().clear();
  enum { silent, stalled, talker, waiter, clients };
  raw_clients raw(clients);
  std::vector<std::string>& received = raw.received;
  for (int i = 0; i < clients; ++i) {
    raw[i]->connectToServer(QString::fromStdString(socket_path()));
    ASSERT_TRUE(raw[i]->waitForConnected(2000));
  }
  ASSERT_TRUE(settle([&] { return s.client_count() == clients; }));
  const std::string request = "{\"id\": 9, \"kind\": \"get\", \"member\": \"fitting\"}\n";
  raw[stalled]->write(request.substr(0, 20).c_str());
  raw[waiter]->write(request.c_str());
  auto lines_of = [&](int i) {
    return std::count(received[static_cast<std::size_t>(i)].begin(), received[static_cast<std::size_t>(i)].end(), '\n');
  };
  // The talker asks again as soon as it has its answer, for three limits.
  const QDeadlineTimer talking(3000);
  long asked = 0;
  while (!talking.hasExpired()) {
    if (lines_of(talker) == asked) {
      raw[talker]->write(request.c_str());
      ++asked;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  ASSERT_TRUE(settle([&] { return lines_of(talker) == asked; }));
  EXPECT_GT(asked, 10);
  EXPECT_EQ(raw[talker]->state(), QLocalSocket::ConnectedState);
  EXPECT_EQ(raw[waiter]->state(), QLocalSocket::ConnectedState);
  ASSERT_TRUE(settle([&] {
    return raw[silent]->state() == QLocalSocket::UnconnectedState &&
           raw[stalled]->state() == QLocalSocket::UnconnectedState;
  }));
  EXPECT_EQ(s.client_count(), 2);
  for (int i : {silent, stalled}) {
    received[static_cast<std::size_t>(i)] += raw[static_cast<std::size_t>(i)]->readAll().toStdString();
    line_splitter lines;
    lines.feed(received[static_cast<std::size_t>(i)]);
    const auto refusal = lines.next_line();
    ASSERT_TRUE(refusal.has_value()) << "client " << i << " got no reply";
    const automation_reply r = decode_reply(*refusal);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_kind, error_kind_request);
  }
  const auto board = message_board().lines();
  auto told = [&](const std::string& part) {
    return std::count_if(board.begin(), board.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(told("a connection was closed: it sent no request for 1 s"), 1) << ::testing::PrintToString(board);
  EXPECT_EQ(told("a connection was closed: it sent part of a request and not its end within 1 s"), 1);
  EXPECT_EQ(told("Automation: a connection was closed"), 2);
}

// With every place taken, a further client takes the place of the client
// that has waited longest beyond the idle limit, instead of being refused
// for as long as the others stay connected.
TEST_F(private_folder, at_the_connection_limit_the_longest_waiting_client_makes_room) {
  automation_server s;
  std::string text;
  add_sample_members(s, text);
  s.set_connection_limit(2);
  s.set_idle_limit(std::chrono::milliseconds(300));
  ASSERT_TRUE(s.listen(socket_path()));
  message_board().clear();
  raw_clients raw(3);
  std::vector<std::string>& received = raw.received;
  const std::string request = "{\"id\": 9, \"kind\": \"get\", \"member\": \"fitting\"}\n";
  // Two clients each ask once, the first before the second, then wait.
  for (int i = 0; i < 2; ++i) {
    raw[static_cast<std::size_t>(i)]->connectToServer(QString::fromStdString(socket_path()));
    ASSERT_TRUE(raw[static_cast<std::size_t>(i)]->waitForConnected(2000));
    raw[static_cast<std::size_t>(i)]->write(request.c_str());
    ASSERT_TRUE(settle([&] { return !received[static_cast<std::size_t>(i)].empty(); }));
    QThread::msleep(20);
  }
  // Waiting alone costs them nothing while no one else comes.
  const QDeadlineTimer waiting(900);
  while (!waiting.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(s.client_count(), 2);
  raw[2]->connectToServer(QString::fromStdString(socket_path()));
  ASSERT_TRUE(raw[2]->waitForConnected(2000));
  ASSERT_TRUE(settle([&] { return raw[0]->state() == QLocalSocket::UnconnectedState; }));
  raw[2]->write(request.c_str());
  ASSERT_TRUE(settle([&] { return !received[2].empty(); }));
  line_splitter lines;
  lines.feed(received[2]);
  EXPECT_TRUE(decode_reply(*lines.next_line()).ok) << received[2];
  EXPECT_EQ(raw[1]->state(), QLocalSocket::ConnectedState);
  EXPECT_EQ(s.client_count(), 2);
  int told = 0;
  for (const auto& l : message_board().lines())
    told += l.find("Automation: a connection was closed: it had sent no request for 300 ms while 2 clients were "
                   "connected and a further one came") != std::string::npos;
  EXPECT_EQ(told, 1);
}

TEST_F(private_folder, listening_needs_a_private_folder_and_a_free_path) {
  automation_server s;
  std::string error;
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  EXPECT_FALSE(s.listen(socket_path(), &error));
  EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
  ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);

  std::string taken = socket_path("taken");
  FILE* f = std::fopen(taken.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(s.listen(taken, &error));
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
  EXPECT_FALSE(s.listen("relative.sock", &error));
  EXPECT_FALSE(s.listen(folder_ + "/" + std::string(120, 'n'), &error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

TEST_F(private_folder, private_folder_checks) {
  EXPECT_EQ(private_folder_problem(folder_), "");
  std::string link = folder_ + "/link";
  std::string inner = folder_ + "/inner";
  ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(inner.c_str(), link.c_str()), 0);
  EXPECT_NE(private_folder_problem(link), "") << "a link to a folder is not the folder";
  ASSERT_EQ(::chmod(inner.c_str(), 0750), 0);
  EXPECT_NE(private_folder_problem(inner), "");
  EXPECT_NE(private_folder_problem(folder_ + "/missing"), "");
}

TEST_F(private_folder, socket_folder_under_the_runtime_folder_or_a_checked_fallback) {
  scoped_environment environment;
  environment.set("XDG_RUNTIME_DIR", folder_);
  std::string f = automation_socket_folder();
  EXPECT_EQ(f, folder_ + "/thin_film_automation");
  EXPECT_EQ(private_folder_problem(f), "");

  // A runtime folder open to others is not used, nor a missing one: the
  // sockets go below the user's home, never into a folder of /tmp that
  // another user could have made first.
  const std::string home = folder_ + "/home";
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  environment.set("HOME", home);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  f = automation_socket_folder();
  EXPECT_EQ(f, home + "/.thin_film_automation");
  EXPECT_EQ(private_folder_problem(f), "");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  environment.unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(automation_socket_folder(), home + "/.thin_film_automation");

  // A folder there that others may enter is refused with its reason.
  ASSERT_EQ(::chmod(f.c_str(), 0755), 0);
  try {
    automation_socket_folder();
    ADD_FAILURE() << "an open folder was accepted";
  } catch (const automation_error& e) {
    EXPECT_NE(std::string(e.what()).find("open to other users"), std::string::npos) << e.what();
  }
  ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
}

TEST(peer_credentials, a_peer_of_another_user_is_told_apart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // An abstract socket has no file permissions, so the other user can reach it.
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = "thin_film_peer_test_" + std::to_string(::getpid());
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(listener, 2), 0);

  auto connect_as = [&](uid_t uid) {
    pid_t child = ::fork();
    if (child == 0) {
      if (uid != 0 && ::setuid(uid) != 0) ::_exit(3);
      int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      int rc = ::connect(s, reinterpret_cast<sockaddr*>(&addr), len);
      char b;
      if (rc == 0) (void)::read(s, &b, 1);  // until the parent closes
      ::_exit(rc == 0 ? 0 : 4);
    }
    int conn = ::accept(listener, nullptr, nullptr);
    bool same = conn >= 0 && peer_is_same_user(conn);
    if (conn >= 0) ::close(conn);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return same;
  };
  EXPECT_TRUE(connect_as(0));
  EXPECT_FALSE(connect_as(65534));
  ::close(listener);
}

// A request that arrives while the call before it keeps events flowing is
// answered once that call returns, without the client sending anything more.
TEST_F(private_folder, a_request_that_arrives_during_a_waiting_call_is_answered_after_it) {
  automation_server s;
  QLocalSocket raw;
  s.add_member("wait", k::call, {}, [&](const auto&) {
    raw.write("{\"id\": 2, \"kind\": \"call\", \"member\": \"quick\"}\n");
    raw.flush();
    settle([] { return false; }, std::chrono::milliseconds(200));
    return automation_value(1);
  });
  s.add_member("quick", k::call, {}, [](const auto&) { return automation_value(2); });
  ASSERT_TRUE(s.listen(socket_path()));
  raw.connectToServer(QString::fromStdString(socket_path()));
  ASSERT_TRUE(raw.waitForConnected(2000));
  raw.write("{\"id\": 1, \"kind\": \"call\", \"member\": \"wait\"}\n");
  raw.flush();
  std::string replies;
  ASSERT_TRUE(settle([&] {
    replies += raw.readAll().toStdString();
    return std::count(replies.begin(), replies.end(), '\n') >= 2;
  })) << replies;
  EXPECT_NE(replies.find("\"id\":1"), std::string::npos) << replies;
  EXPECT_NE(replies.find("\"id\":2"), std::string::npos) << replies;
  EXPECT_LT(replies.find("\"id\":1"), replies.find("\"id\":2")) << replies;
}

// A handler that keeps events flowing (a wait) may see its own client go.
// The connection's socket must outlive the call that is still being
// served on it: it goes only after the handler has returned.
TEST_F(private_folder, a_client_that_leaves_during_a_waiting_call_ends_its_connection_cleanly) {
  automation_server s;
  QLocalSocket raw;
  bool left = false;
  int calls = 0;
  s.add_member("wait", k::call, {}, [&](const auto&) {
    if (++calls > 1) return automation_value(1);  // the later client's call
    raw.abort();  // the client gives up while the call waits
    left = settle([&] { return s.client_count() == 0; });
    // Further turns of the loop: deferred deletions are carried out here.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return automation_value(1);
  });
  ASSERT_TRUE(s.listen(socket_path()));
  raw.connectToServer(QString::fromStdString(socket_path()));
  ASSERT_TRUE(raw.waitForConnected(2000));
  ASSERT_TRUE(settle([&] { return s.client_count() == 1; }));
  raw.write("{\"id\": 1, \"kind\": \"call\", \"member\": \"wait\"}\n");
  raw.flush();
  ASSERT_TRUE(settle([&] { return left; }));
  settle([] { return false; }, std::chrono::milliseconds(200));  // the serving of the call unwinds
  // The server takes new clients afterwards.
  auto c = connect_automation_socket(socket_path());
  EXPECT_EQ(c->call("wait").to_integer(), 1);
}
