// libFuzzer target: one line from a client of the automation server.
//
// Every line must get one reply line that a client can read, carrying the
// line's id when it has one; a request that decodes must encode and decode
// again to the same request (texts byte for byte, also bytes beyond UTF-8);
// an echo member must give back exactly the value it was sent; and the
// line must read the same (values to the bit, faults as faults) as when it
// carries a further member that only the full JSON reader takes.
// Anything else aborts.
//
// The corpus regression test (engine/tests/test_fuzz_corpus_automation_line.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/automation_protocol.h"
#include "engine/automation_server.h"

namespace {

automation_server& echo_server() {
  static automation_server* server = [] {
    auto* s = new automation_server;
    s->add_member("echo", member_kind::call, {argument_type::any}, [](const auto& a) { return a[0]; });
    s->add_member("text", member_kind::put, {argument_type::string}, [](const auto&) { return automation_value(); });
    return s;
  }();
  return *server;
}

// True when every number of the request is finite (JSON writes the others
// as null, so only these travel unchanged).
bool all_finite(const automation_request& r) {
  for (const auto& a : r.args) {
    if (a.kind() == automation_value::type::number && !std::isfinite(a.to_number())) return false;
    if (a.kind() == automation_value::type::number_array)
      for (double d : a.to_array())
        if (!std::isfinite(d)) return false;
  }
  return true;
}

// The line with a further member holding an object, which requests and
// replies ignore but which only the full JSON reader takes.
std::string with_object_member(std::string_view line) {
  std::string out(line);
  const std::size_t close = out.rfind('}');
  if (close == std::string::npos || close == 0) return out + ",\"other\":{}";
  const std::size_t before = out.find_last_not_of(" \t\r", close - 1);
  out.insert(close, before != std::string::npos && out[before] == '{' ? "\"other\":{}" : ",\"other\":{}");
  return out;
}

bool same_bits(const automation_value& a, const automation_value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == automation_value::type::number) {
    const double x = a.to_number(), y = b.to_number();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.kind() != automation_value::type::number_array) return a == b;
  const auto& x = a.to_array();
  const auto& y = b.to_array();
  return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

template <class Decode>
auto decoded(Decode decode, std::string_view line) -> std::optional<decltype(decode(line))> {
  try {
    return decode(line);
  } catch (const automation_error&) {
    return std::nullopt;
  }
}

// True when the line reads the same as a request and as a reply by the
// quick reading of usual lines and by the full JSON reader.
bool quick_and_full_readings_agree(std::string_view line) {
  const std::string other = with_object_member(line);
  const auto q = decoded([](std::string_view l) { return decode_request(l); }, line);
  const auto qf = decoded([](std::string_view l) { return decode_request(l); }, other);
  if (q.has_value() != qf.has_value()) return false;
  if (q) {
    if (q->id != qf->id || q->kind != qf->kind || q->member != qf->member || q->args.size() != qf->args.size())
      return false;
    for (std::size_t i = 0; i < q->args.size(); ++i)
      if (!same_bits(q->args[i], qf->args[i])) return false;
  }
  const auto r = decoded([](std::string_view l) { return decode_reply(l); }, line);
  const auto rf = decoded([](std::string_view l) { return decode_reply(l); }, other);
  if (r.has_value() != rf.has_value()) return false;
  return !r || (r->id == rf->id && r->ok == rf->ok && r->error == rf->error && r->error_kind == rf->error_kind &&
                same_bits(r->value, rf->value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string_view::npos) return 0;  // the transport splits lines first
  if (!quick_and_full_readings_agree(line)) std::abort();
  const std::string reply_line = echo_server().handle_line(line);
  if (reply_line.find('\n') != std::string::npos) std::abort();
  automation_reply reply;
  try {
    reply = decode_reply(reply_line);
  } catch (const automation_error&) {
    std::abort();  // every reply must be readable
  }
  automation_request request;
  try {
    request = decode_request(line);
  } catch (const automation_error&) {
    if (reply.ok) std::abort();  // a line that does not decode is never answered with success
    return 0;
  }
  if (!reply.id || *reply.id != request.id) std::abort();
  if (!all_finite(request)) return 0;
  const automation_request again = decode_request(encode_request(request));
  if (again.id != request.id || again.kind != request.kind || again.member != request.member ||
      again.args != request.args)
    std::abort();
  if (reply.ok && request.member == "echo" && request.kind == member_kind::call && request.args.size() == 1 &&
      !(reply.value == request.args[0]))
    std::abort();
  return 0;
}
