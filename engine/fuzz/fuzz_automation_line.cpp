// libFuzzer target: one line from a client of the automation server.
//
// Every line must get one reply line that a client can read, carrying the
// line's id when it has one; a request that decodes must encode and decode
// again to the same request (texts byte for byte, also bytes beyond UTF-8);
// and an echo member must give back exactly the value it was sent.
// Anything else aborts.
//
// The corpus regression test (engine/tests/test_fuzz_corpus_automation_line.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string_view::npos) return 0;  // the transport splits lines first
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
