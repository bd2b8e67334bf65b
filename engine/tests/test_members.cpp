// The engine's automation members through a real round trip (server and
// client in one process over a private socket), the 1-based accessors, the
// by-name operations and the failures a caller sees.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>

#include "engine/automation_client.h"
#include "engine/automation_server.h"
#include "engine/tests/automation_error_text.h"
#include "engine/tests/qt_test_environment.h"
#include "spectra/spectrum_formats.h"
#include "test_members_fake_engine.h"

namespace {

const auto* const environment = add_qt_test_environment("engine_test_members");

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class members : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_EQ(::chmod(dir_.path().toUtf8().constData(), 0700), 0);
    engine.fit_parameters = {{"Thickness", 100.0f, 1.0f, 1}, {"Drude omega_p", 8000.0f, 2.0f, 0}};
    engine.finals = {{"Sheet resistance", 4.5f, 2}};
    engine.functions = {{"Colour L", 91.25f, 2}};
    engine.masters = {{"Angle", 8.0f, 0}};
    engine.spectra = {{"R 8°"}, {"T"}};
    register_automation_members(server, engine);
    std::string error;
    ASSERT_TRUE(server.listen(path("engine.sock"), &error)) << error;
    client = connect_automation_socket(path("engine.sock"));
  }
  std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  QTemporaryDir dir_;
  fake_engine engine;
  automation_server server;
  std::unique_ptr<automation_client> client;
};

TEST_F(members, window_configuration_and_sample_members) {
  client->put("configuration_file", {"/data/method.vx2"});
  EXPECT_EQ(engine.configuration, "/data/method.vx2");
  client->put("main_window_left", {10});
  client->put("main_window_top", {20});
  client->put("main_window_width", {300});
  client->put("main_window_height", {400});
  EXPECT_EQ(std::vector<int>({engine.left, engine.top, engine.width, engine.height}),
            std::vector<int>({10, 20, 300, 400}));
  client->call("show");
  EXPECT_TRUE(engine.visible);
  client->call("hide");
  EXPECT_FALSE(engine.visible);
  client->put("fit_parameter_set", {"/data/set.fps"});
  EXPECT_EQ(engine.fp_set, "/data/set.fps");
  client->put("fit_time_threshold_seconds", {12.5});
  EXPECT_FLOAT_EQ(engine.threshold, 12.5f);
  client->put("sample_description", {"Plate 7"});
  EXPECT_EQ(client->get("sample_description").to_string(), "Plate 7");
  client->call("import_measured_sheet_resistance", {12.25});
  EXPECT_FLOAT_EQ(engine.sheet_resistance, 12.25f);
  client->call("read_quenta_halvar_spectra", {1, 2, "D65", 3, 4});
  EXPECT_EQ(engine.log.back(), "halvar 1 2 D65 3 4");
  EXPECT_FALSE(client->call("automation_timer_state").to_boolean());
  engine.timer_on = true;
  EXPECT_TRUE(client->call("automation_timer_state").to_boolean());
}

TEST_F(members, a_measurement_cycle_as_the_station_drives_it) {
  const std::string file = path("r.xy");
  std::ofstream(file) << "400 0.1\n500 0.2\n600 0.3\n";
  client->call("set_correction_by_name", {"R 8°", 400.0, 600.0, 3, std::vector<double>{1.0, 1.01, 0.99, 7.0}});
  EXPECT_EQ(engine.spectra[0].correction, (std::vector<float>{1.0f, 1.01f, 0.99f}));  // the first n values
  EXPECT_FLOAT_EQ(engine.spectra[0].correction_max, 600.0f);
  client->call("import_measurement_by_name", {"R 8°", file, 2});
  EXPECT_EQ(engine.spectra[0].measured, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(client->get("set_fit_parameter_by_name", {"THICKNESS", 120.0}).to_boolean());
  EXPECT_FALSE(client->get("set_fit_parameter_by_name", {"Width", 1.0}).to_boolean());
  client->call("update_data");
  client->call("update_plot");
  EXPECT_EQ(engine.updates, 1);
  EXPECT_EQ(engine.plots, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(client->call("fit_deviation").to_number()), 0.5f);

  engine.fit_polls_left = 2;
  client->call("start");
  EXPECT_TRUE(client->call("fitting").to_boolean());  // true from the call of start on
  EXPECT_FALSE(client->get("fitting").to_boolean());  // the property form
  EXPECT_EQ(client->call("fit_iterations").to_integer(), 123);
  EXPECT_EQ(client->get("fit_iterations").to_integer(), 123);
  EXPECT_EQ(client->call("rating").to_string(), "good");
  EXPECT_EQ(client->get("rating").to_string(), "good");

  ASSERT_EQ(client->call("number_of_fit_parameters").to_integer(), 2);
  EXPECT_EQ(client->get("fit_parameter_name", {1}).to_string(), "Thickness");
  EXPECT_FLOAT_EQ(static_cast<float>(client->get("fit_parameter_value", {1}).to_number()), 120.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(client->get("fit_parameter_value", {2}).to_number()), 16000.0f);  // factor 2
  EXPECT_EQ(client->get("fit_parameter_name", {0}).to_string(), "");
  EXPECT_EQ(client->get("fit_parameter_name", {3}).to_string(), "");
  EXPECT_EQ(client->get("fit_parameter_value", {3}).to_number(), 0.0);
  ASSERT_EQ(client->call("no_final_numbers").to_integer(), 1);
  EXPECT_EQ(client->get("final_number_name", {1}).to_string(), "Sheet resistance");
  EXPECT_FLOAT_EQ(static_cast<float>(client->get("final_number_value", {1}).to_number()), 4.5f);
  EXPECT_EQ(client->get("final_number_name", {0}).to_string(), "---");
  EXPECT_EQ(client->get("final_number_value", {2}).to_number(), 0.0);

  client->call("start");
  client->call("stop");
  EXPECT_FALSE(engine.is_fitting);
}

TEST_F(members, spectrum_by_variant) {
  std::vector<double> values(1000);
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = 0.001 * static_cast<double>(k);
  client->call("import_measured_spectrum_via_variant", {2, 300.0, 2500.0, 1000, "nm", values});
  ASSERT_EQ(engine.spectra[1].measured.size(), 1000u);
  EXPECT_FLOAT_EQ(engine.spectra[1].measured[999], 0.999f);
  EXPECT_EQ(engine.spectra[1].unit, "nm");
  client->call("import_measured_spectrum_via_variant", {2, 1.0, 2.0, 2, "", std::vector<double>{5, 6}});
  EXPECT_EQ(engine.spectra[1].unit, "nm");  // an empty unit keeps the unit
}

TEST_F(members, failed_imports_are_errors_of_the_call_and_change_nothing) {
  engine.spectra[0].measured = {9.0f};
  engine.spectra[0].correction = {2.0f};
  const std::string no_file = path("missing.xy");
  EXPECT_TRUE(contains(error_of([&] { client->call("import_measurement_by_name", {"r 8°", no_file, 2}); }),
                       "Spectrum \"r 8°\" not found"));  // captions compare exactly
  EXPECT_TRUE(contains(error_of([&] { client->call("import_measurement_by_name", {"R 8°", no_file, 2}); }),
                       "File not found"));
  EXPECT_TRUE(contains(
      error_of([&] { client->call("set_correction_by_name", {"R 8°", 1.0, 2.0, 3, std::vector<double>{1, 2}}); }),
      "needs 3 values, the array holds 2"));
  EXPECT_TRUE(contains(
      error_of([&] { client->call("set_correction_by_name", {"X", 1.0, 2.0, 1, std::vector<double>{1}}); }),
      "not found"));
  EXPECT_TRUE(contains(error_of([&] {
                         client->call("import_measured_spectrum_via_variant",
                                      {1, 1.0, 2.0, 3, "nm", std::vector<double>{1, 2}});
                       }),
                       "Number of array data points and specified number of points do not match"));
  EXPECT_TRUE(contains(error_of([&] {
                         client->call("import_measured_spectrum_via_variant", {3, 1.0, 2.0, 1, "", std::vector<double>{1}});
                       }),
                       "Spectrum number 3 does not exist"));
  EXPECT_EQ(engine.spectra[0].measured, std::vector<float>{9.0f});
  EXPECT_EQ(engine.spectra[0].correction, std::vector<float>{2.0f});
  EXPECT_TRUE(client->connected());
}

// A request that names what the engine does not have is the request's
// fault: a station that reads "engine" would replace a healthy engine. A
// file that does not read is the data's fault.
TEST_F(members, unknown_spectra_are_request_errors_and_unreadable_files_data_errors) {
  const std::string no_file = path("missing.xy");
  struct call_case {
    const char* what;
    std::function<void()> call;
    const char* kind;
  };
  const std::vector<call_case> cases{
      {"unknown name", [&] { client->call("import_measurement_by_name", {"X", no_file, 2}); }, error_kind_request},
      {"unknown correction name",
       [&] { client->call("set_correction_by_name", {"X", 1.0, 2.0, 1, std::vector<double>{1}}); },
       error_kind_request},
      {"spectrum number 0",
       [&] { client->call("import_measured_spectrum_via_variant", {0, 1.0, 2.0, 1, "", std::vector<double>{1}}); },
       error_kind_request},
      {"spectrum number 3",
       [&] { client->call("import_measured_spectrum_via_variant", {3, 1.0, 2.0, 1, "", std::vector<double>{1}}); },
       error_kind_request},
      {"missing file", [&] { client->call("import_measurement_by_name", {"T", no_file, 2}); }, error_kind_data},
  };
  for (const auto& c : cases) {
    std::string kind = "(no error)";
    try {
      c.call();
    } catch (const automation_data_error&) {
      kind = error_kind_data;
    } catch (const automation_request_error&) {
      kind = error_kind_request;
    } catch (const automation_error&) {
      kind = error_kind_engine;
    }
    EXPECT_EQ(kind, c.kind) << c.what;
  }
  EXPECT_TRUE(client->connected());
}

TEST_F(members, bulk_analysis_and_shutdown_members) {
  client->put("bulk_analysis_file_processing_mode", {2});
  EXPECT_EQ(engine.bulk_mode, 2);
  client->call("bulk_analysis_prepare_new_sample", {"S1"});
  client->call("bulk_analysis_start_remote_fit", {"/bulk", "S1", "method"});
  client->call("bulk_analysis_stop_remote_fit");
  EXPECT_EQ(std::vector<std::string>(engine.log.end() - 3, engine.log.end()),
            (std::vector<std::string>{"bulk sample S1", "bulk start /bulk|S1|method", "bulk stop"}));
  client->call("prepare_shutdown");
  EXPECT_TRUE(engine.shutdown);
}

TEST_F(members, wrong_names_argument_counts_and_kinds_give_clear_errors) {
  EXPECT_TRUE(contains(error_of([&] { client->call("fit_parmeter_value", {1}); }), "fit_parmeter_value"));
  EXPECT_TRUE(contains(error_of([&] { client->get("fit_parameter_name", {1, 2}); }), "takes 1 argument, 2 given"));
  EXPECT_TRUE(contains(error_of([&] { client->get("fit_parameter_name"); }), "takes 1 argument, 0 given"));
  EXPECT_NE(error_of([&] { client->put("fitting", {true}); }), "(no error)");
  EXPECT_NE(error_of([&] { client->get("fit_parameter_name", {"one"}); }), "(no error)");
  EXPECT_TRUE(client->connected());
}

TEST_F(members, a_dead_server_gives_a_clear_error) {
  client->call("update_data");
  server.close();
  const std::string e = error_of([&] { client->call("update_data"); });
  EXPECT_NE(e, "(no error)");
  EXPECT_FALSE(client->connected());
  EXPECT_NE(error_of([&] { client->call("fitting"); }), "(no error)");
}

// ---- accessors and by-name operations without the transport ----

// docs/automation.md documents the members for users; its member table must
// be the table the engine registers, with every member described, and its
// table of import format numbers the program's import filters, so that
// neither can drift from the code.
namespace {
std::string automation_document() {
  std::ifstream file(std::string(PROJECT_SOURCE_DIR) + "/docs/automation.md", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text between the two marker lines, or nothing when one is missing.
std::optional<std::string> generated_part(const std::string& doc, const std::string& begin, const std::string& end) {
  const auto from = doc.find(begin);
  const auto to = doc.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from + begin.size()) return std::nullopt;
  return doc.substr(from + begin.size(), to - from - begin.size());
}
}  // namespace

TEST_F(members, the_documentation_holds_the_member_table_of_the_engine) {
  const std::string doc = automation_document();
  ASSERT_FALSE(doc.empty()) << "docs/automation.md not found";
  const std::string table = server.member_table_markdown();
  const auto part = generated_part(doc, "<!-- member table: generated from the engine's member table -->\n",
                                   "<!-- end of member table -->");
  ASSERT_TRUE(part) << "docs/automation.md lacks the member table's marker lines";
  EXPECT_EQ(*part, table) << "Replace the member table of docs/automation.md by:\n" << table;
  // Every member the station and other engines call is in it, and every
  // row says what its member does.
  for (const char* name : {"configuration_file", "import_measurement_by_name", "start", "fitting", "rating",
                           "fit_parameter_set", "prepare_shutdown"})
    EXPECT_NE(table.find(std::string("`") + name + "`"), std::string::npos) << name;
  std::istringstream rows(table);
  std::string row;
  while (std::getline(rows, row))
    EXPECT_EQ(row.find("| - |", row.size() > 5 ? row.size() - 5 : 0), std::string::npos) << "undescribed: " << row;
}

TEST(members_documentation, the_import_format_numbers_are_the_import_filters) {
  std::string table = "| format | import filter |\n|--------|---------------|\n";
  for (const auto& entry : import_format_table(spectrum_family::form_based))
    table += "| " + std::to_string(entry.index) + " | " + entry.filter_text + " |\n";
  const auto part = generated_part(automation_document(), "<!-- import formats: generated from the import filter table -->\n",
                                   "<!-- end of import formats -->");
  ASSERT_TRUE(part) << "docs/automation.md lacks the import format table's marker lines";
  EXPECT_EQ(*part, table) << "Replace the import format table of docs/automation.md by:\n" << table;
}

TEST(members_documentation, describing_what_is_not_registered_is_refused) {
  automation_server s;
  s.add_member("one", member_kind::call, {argument_type::integer}, [](const auto&) { return automation_value(); });
  EXPECT_THROW(s.describe_member("two", member_kind::call, {}, "x"), std::logic_error);
  EXPECT_THROW(s.describe_member("one", member_kind::get, {"i"}, "x"), std::logic_error);
  EXPECT_THROW(s.describe_member("one", member_kind::call, {}, "x"), std::logic_error);
  s.describe_member("ONE", member_kind::call, {"i"}, "Counts.");
  EXPECT_NE(s.member_table_markdown().find("| `one` | call | i (integer) | Counts. |"), std::string::npos)
      << s.member_table_markdown();
}

TEST(engine_accessors, one_based_with_neutral_values_out_of_range) {
  fake_engine e;
  e.fit_parameters = {{"d", 10.0f, 3.0f, 2}};
  e.finals = {{"R", 1.5f, 4}};
  e.functions = {{"L", 2.5f, 1}};
  EXPECT_FLOAT_EQ(fit_parameter_value(e, 1), 30.0f);
  EXPECT_FLOAT_EQ(fitparameter(e, 1), 10.0f);
  EXPECT_EQ(fitparameter_decimals(e, 1), 2);
  EXPECT_EQ(fitparameter_decimals(e, 2), 0);
  EXPECT_EQ(fit_parameter_value(e, -1), 0.0f);
  EXPECT_EQ(final_number_decimals(e, 1), 4);
  EXPECT_EQ(final_number_name(e, 2), "---");
  EXPECT_FLOAT_EQ(optical_function(e, 1), 2.5f);
  EXPECT_EQ(optical_function_name(e, 1), "L");
  EXPECT_EQ(optical_function_name(e, 0), "");
  EXPECT_EQ(optical_function_decimals(e, 1), 1);
  EXPECT_EQ(optical_function(e, 2), 0.0f);
}

TEST(engine_accessors, by_name_operations) {
  fake_engine e;
  e.fit_parameters = {{"Thickness", 10.0f, 1.0f, 2}, {"thickness", 20.0f, 1.0f, 3}};
  e.masters = {{"Angle", 8.0f, 1}};
  float v = -1;
  int d = -1;
  EXPECT_TRUE(get_fit_parameter_by_name(e, "THICKNESS", v, d));
  EXPECT_FLOAT_EQ(v, 10.0f);  // the first match
  EXPECT_EQ(d, 2);
  v = -1;
  EXPECT_FALSE(get_fit_parameter_by_name(e, "width", v, d));
  EXPECT_FLOAT_EQ(v, -1.0f);  // outputs unchanged
  EXPECT_TRUE(get_master_parameter_by_name(e, "angle", v, d));
  EXPECT_FLOAT_EQ(v, 8.0f);
  EXPECT_TRUE(set_master_parameter_by_name(e, "ANGLE", 45.0f));
  EXPECT_FLOAT_EQ(e.masters[0].value, 45.0f);
  EXPECT_EQ(e.updates, 0);  // setting does not recalculate
  EXPECT_FALSE(set_master_parameter_by_name(e, "tilt", 1.0f));
  EXPECT_TRUE(create_master_parameter_by_name(e, "Tilt", 3.0f, 2));
  EXPECT_EQ(e.masters.size(), 2u);
  e.log.clear();
  EXPECT_TRUE(move_master_parameter_by_name(e, "tilt", 0, 1, 0.4f));  // rounds to 0 steps: nothing moves
  EXPECT_TRUE(e.log.empty());
  EXPECT_FALSE(move_master_parameter_by_name(e, "none", 0, 1, 2));
}

TEST(engine_accessors, spectrum_exports_by_format_and_caption) {
  fake_engine e;
  e.spectra = {{"R"}, {"T"}};
  export_measurement(e, 2, "/out/t", 1);
  export_measurement(e, 2, "/out/t", 3);  // no such format
  export_measurement(e, 3, "/out/t", 1);  // no such spectrum
  export_measurement_by_name(e, "R", "/out/r", 2);
  export_measurement_by_name(e, "r", "/out/r", 2);  // captions compare exactly
  export_simulated_spectrum(e, 1, "/out/s", 4);
  export_simulated_spectrum_by_name(e, "T", "/out/u", 1);
  export_simulated_spectrum_by_name_2(e, "T", "/out/full.txt", 2);
  EXPECT_EQ(e.log, (std::vector<std::string>{"export measured 1 /out/t.std 1", "export measured 0 /out/r.xy 2",
                                             "export simulated 0 /out/s.spc 4", "export simulated 1 /out/u.std 1",
                                             "export simulated 1 /out/full.txt 2"}));
}

}  // namespace
