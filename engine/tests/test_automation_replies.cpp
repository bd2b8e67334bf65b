// What the engine's members answer to files and texts from outside: error
// replies name the file, the line and what was expected there without
// quoting what the file holds, stay short however large the file is, and
// texts with a NUL are refused before they reach a file name.

#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/message_board.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_formats.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/engine_automation.h"
#include "engine/engine_model.h"

namespace fs = std::filesystem;

namespace {

class environment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("automation_replies_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    show_error_message_popups = false;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};
environment* const env = add_file_environment(new environment);

std::string request_line(const std::string& member, member_kind kind, std::vector<automation_value> args) {
  automation_request r;
  r.id = 5;
  r.kind = kind;
  r.member = member;
  r.args = std::move(args);
  return encode_request(r);
}

}  // namespace

// Every import format gets files whose data lines hold a marker, after the
// heads the line readers look for. Whatever a reader makes of them, the
// reply never holds the marker and does not grow with the file (each file
// holds far more marker text than the bound).
TEST(automation_replies, import_errors_quote_no_line_of_the_file_and_stay_short) {
  TVEXOR_98_main m;
  automation_server server;
  register_engine_automation_members(server, m);
  m.the_spectra->spectrum(0)->change_name("R");

  const std::string marker = "password=Zq7Marker";
  std::string body;
  for (int i = 0; i < 800; ++i)
    body += marker + "\r\n400 " + marker + "\r\n400," + marker + "\r\n" + marker + "\t0.5\r\n1 400 " + marker +
            " 0.5\r\n";
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "header\r\n";
  const std::vector<std::string> heads = {
      "",
      fifteen,
      "#DATA\r\n",
      "[data]\r\n",
      "##TITLE=" + marker + "\r\n##JCAMP-DX=4.24\r\n##XYDATA=(X++(Y..Y))\r\n",
      "x\r\nFILE " + marker + "\r\n400 800 0 5\r\nINTENSITY\r\n",
      "Lambda\r\n\r\n",
      marker + "\r\n" + marker + "\r\n60 1\r\n",
  };
  const fs::path file = env->dir / "measurement.txt";
  const std::size_t formats = import_format_table(spectrum_family::form_based).size();
  ASSERT_GE(formats, 27u);
  for (std::size_t format = 1; format <= formats; ++format) {
    for (std::size_t h = 0; h < heads.size(); ++h) {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << heads[h] << body;
      const std::string reply = server.handle_line(
          request_line("import_measurement_by_name", member_kind::call,
                       {"R", file.string(), static_cast<int>(format)}));
      SCOPED_TRACE("format " + std::to_string(format) + ", head " + std::to_string(h));
      EXPECT_EQ(reply.find("Zq7Marker"), std::string::npos) << reply.substr(0, 2000);
      EXPECT_LT(reply.size(), 2048u) << reply.substr(0, 2000);
    }
  }
}

// A NUL ends a name for the system: "/etc/hostname\0.fps" would pass the
// extension test of a fit parameter set and read /etc/hostname, and
// "x.oqd\0.txt" would load the configuration. Every text argument with a
// NUL is a fault of the request, and nothing is read.
TEST(automation_replies, texts_with_a_nul_are_refused_before_any_file_is_read) {
  TVEXOR_98_main m;
  automation_server server;
  register_engine_automation_members(server, m);
  m.the_spectra->spectrum(0)->change_name("R");
  const fs::path real = env->dir / "real.xy";
  std::ofstream(real) << "400 0.1\n500 0.2\n600 0.3\n700 0.4\n";
  const std::string with_nul = real.string() + std::string(1, '\0') + ".fps";

  struct nul_case {
    const char* member;
    member_kind kind;
    std::vector<automation_value> args;
  };
  const nul_case cases[] = {
      {"fit_parameter_set", member_kind::put, {with_nul}},
      {"configuration_file", member_kind::put, {real.string() + std::string(1, '\0') + ".vx2"}},
      {"import_measurement_by_name", member_kind::call, {"R", real.string() + std::string(1, '\0') + ".txt", 2}},
      {"import_measurement_by_name", member_kind::call, {std::string("R\0x", 3), real.string(), 2}},
      {"sample_description", member_kind::put, {std::string("Pane\0 9", 7)}},
  };
  const std::vector<float> before = m.the_spectra->spectrum(0)->experiment->y_data;
  for (const auto& c : cases) {
    const std::string reply = server.handle_line(request_line(c.member, c.kind, c.args));
    const automation_reply r = decode_reply(reply);
    EXPECT_FALSE(r.ok) << c.member << ": " << reply;
    EXPECT_EQ(r.error_kind, error_kind_request) << reply;
    EXPECT_NE(r.error.find("holds a NUL character"), std::string::npos) << reply;
    EXPECT_EQ(r.id, 5) << reply;
  }
  EXPECT_EQ(m.the_spectra->spectrum(0)->experiment->y_data, before);
  EXPECT_NE(m.engine_settings::sample_description, "Pane");
  // Without the NUL the same file is read.
  const automation_reply read = decode_reply(server.handle_line(
      request_line("import_measurement_by_name", member_kind::call, {"R", real.string(), 2})));
  EXPECT_TRUE(read.ok) << read.error;
}

// A fit parameter set that does not load says why.
TEST(automation_replies, a_refused_fit_parameter_set_says_why) {
  TVEXOR_98_main m;
  automation_server server;
  register_engine_automation_members(server, m);
  const fs::path missing = env->dir / "missing.fps";
  const fs::path damaged = env->dir / "damaged.fps";
  std::ofstream(damaged, std::ios::binary) << "not a set";
  for (const fs::path& file : {missing, damaged}) {
    const automation_reply r =
        decode_reply(server.handle_line(request_line("fit_parameter_set", member_kind::put, {file.string()})));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_kind, error_kind_data);
    const std::string plain = "The fit parameter set \"" + file.string() + "\" could not be loaded";
    ASSERT_EQ(r.error.rfind(plain, 0), 0u) << r.error;
    // A reason follows the name, not just the end of the sentence.
    EXPECT_EQ(r.error.compare(plain.size(), 2, ": "), 0) << r.error;
  }
}
