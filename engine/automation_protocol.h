#pragma once
// The automation protocol between engine processes and their clients.
//
// An engine acting as an automation server answers calls of its members by
// name. Every message is one JSON object on one line (UTF-8, ended by "\n"):
//
//   request  {"id": 7, "kind": "get" | "put" | "call", "member": "fit_parameter_value", "args": [1]}
//   reply    {"id": 7, "value": ...}      or      {"id": 7, "error": "text"}
//
// A put carries the value as its last argument. Member names are matched
// without regard to (ASCII) case. Values are null, true/false, numbers,
// texts and arrays of numbers (the variant arrays). A server that has started
// writes the handshake line {"ready": true, "protocol": 1} (on its standard
// output, or on the channel itself when it talks over standard input and
// output). The README describes the protocol for users.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Failure of an automation call or of starting or reaching a server. The
// text is the message for the user.
class automation_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call that failed because of the data it was given (a file that cannot be
// read or is damaged, a file name or extension that names nothing usable),
// not because of the engine: the reply carries "error_kind": "data", and a
// client that reads such a reply throws this class. The engine stays fit
// for the next sample.
class automation_data_error : public automation_error {
 public:
  using automation_error::automation_error;
};

// A call whose request itself is at fault (a spectrum name or number that
// names nothing, a line beyond the length limit): the reply carries
// "error_kind": "request" and a client that reads such a reply throws this
// class. The engine answered and works; repeating the request cannot help.
class automation_request_error : public automation_error {
 public:
  using automation_error::automation_error;
};

// The error kinds of a reply, as sent in its "error_kind" field.
inline constexpr const char* error_kind_data = "data";        // the given file or values are at fault
inline constexpr const char* error_kind_request = "request";  // the request itself is wrong
inline constexpr const char* error_kind_engine = "engine";    // everything else

// The variant-like value passed to and returned from members.
class automation_value {
 public:
  enum class type { empty, boolean, integer, number, string, number_array };

  automation_value() = default;
  automation_value(bool v) : data_(v) {}
  automation_value(int v) : data_(std::int64_t{v}) {}
  automation_value(long v) : data_(static_cast<std::int64_t>(v)) {}
  automation_value(long long v) : data_(static_cast<std::int64_t>(v)) {}
  automation_value(float v) : data_(double{v}) {}
  automation_value(double v) : data_(v) {}
  automation_value(const char* v) : data_(std::string(v)) {}
  automation_value(std::string v) : data_(std::move(v)) {}
  automation_value(std::string_view v) : data_(std::string(v)) {}
  automation_value(std::vector<double> v) : data_(std::move(v)) {}

  type kind() const { return static_cast<type>(data_.index()); }
  bool is_empty() const { return kind() == type::empty; }

  // Conversions as late-bound callers use them. Numbers, integers and
  // Booleans (1 and 0) convert into each other; a number converts to an
  // integer only when it is integral. Texts and arrays convert only to
  // themselves. Anything else throws automation_error.
  double to_number() const;
  std::int64_t to_integer() const;
  bool to_boolean() const;
  const std::string& to_string() const;
  const std::vector<double>& to_array() const;

  bool operator==(const automation_value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<double>> data_;
};

// Short name of a value type for messages ("integer", "text", ...).
std::string automation_type_name(automation_value::type t);

enum class member_kind { get, put, call };
// "get", "put", "call".
std::string_view member_kind_name(member_kind k);

struct automation_request {
  std::int64_t id = 0;
  member_kind kind = member_kind::call;
  std::string member;
  std::vector<automation_value> args;
};

struct automation_reply {
  std::optional<std::int64_t> id;  // none when the request could not be read
  bool ok = true;
  automation_value value;  // when ok
  std::string error;       // when not ok
  // When not ok: error_kind_data, error_kind_request or error_kind_engine
  // (a reply without the field reads as "engine").
  std::string error_kind = error_kind_engine;
};

// One line of JSON without the line end. Non-finite numbers are written as
// null (JSON has no other form for them). Texts travel byte for byte: a byte
// that is not part of valid UTF-8 (a file name in another encoding) is sent
// as the lone escape "\udc80" .. "\udcff" of that byte, the convention of
// Python's "surrogateescape", and decoding turns such an escape back into
// the byte.
std::string encode_request(const automation_request& r);
std::string encode_reply(const automation_reply& r);
std::string handshake_line();

// The longest start of text of at most `limit` bytes that splits no
// character (it never ends before a UTF-8 continuation byte).
std::string_view cut_at_character(std::string_view text, std::size_t limit);
// A client's text (a member or file name) as replies quote it: in double
// quotes, and beyond `limit` bytes cut at a character boundary with "..."
// and the text's length, so that no reply grows with what it quotes.
std::string quoted_text(std::string_view text, std::size_t limit = 1024);
// Longest error text of a reply (bytes); a longer one is cut, so that every
// reply stays short whatever the failing call put into its message.
constexpr std::size_t reply_error_limit = 4096;

// Decoding throws automation_error with a message naming the fault. A
// request whose id could be read but whose rest is wrong reports the id
// through request_id_of, so that the error reply can carry it.
automation_request decode_request(std::string_view line);
std::optional<std::int64_t> request_id_of(std::string_view line);
automation_reply decode_reply(std::string_view line);
// True when the line is the server's handshake.
bool is_handshake_line(std::string_view line);

// ---- transport helpers (Unix domain sockets) ----

// The folder that holds the automation sockets of this user, created when
// missing: "$XDG_RUNTIME_DIR/thin_film_automation", or
// "$HOME/.thin_film_automation" without a usable runtime folder. The
// folder must be a real folder (no link) owned by the user with no access
// for others (mode 0700); throws automation_error otherwise.
std::string automation_socket_folder();
// Empty when the folder is a real folder owned by the effective user and
// closed to group and others; the reason otherwise.
std::string private_folder_problem(const std::string& folder);
// True when the peer of the connected Unix socket runs as the effective
// user of this process (kernel-checked credentials).
bool peer_is_same_user(int socket_descriptor);
// Longest path a Unix socket can be bound to (bytes).
constexpr std::size_t unix_socket_path_limit = 107;

// Longest line accepted from a peer by default (bytes, line end excluded).
constexpr std::size_t default_automation_line_limit = std::size_t{64} << 20;

// Splits a byte stream into lines ended by "\n" (a "\r" before it is
// dropped). A line longer than the limit puts the splitter into the
// overflow state: the bytes of that line are dropped, no further line is
// given out, and the connection must be closed.
class line_splitter {
 public:
  explicit line_splitter(std::size_t limit = default_automation_line_limit) : limit_(limit) {}
  void feed(std::string_view bytes);
  // The next complete line, if one is there.
  std::optional<std::string> next_line();
  bool overflowed() const { return overflow_; }
  std::size_t limit() const { return limit_; }
  // Bytes held: the unfinished line and the lines not taken yet.
  std::size_t held() const { return held_; }
  // Whether bytes of a line whose end has not come yet are held.
  bool holds_unfinished_line() const { return !partial_.empty(); }
  // Whether complete lines wait to be taken.
  bool holds_lines() const { return !lines_.empty(); }

 private:
  std::size_t limit_;
  std::size_t held_ = 0;
  std::string partial_;
  std::deque<std::string> lines_;
  bool overflow_ = false;
};
