/*
 * Checks how settings are held as lists of alternating key and value lines, how such lists turn
 * into file bytes and back, and how the program's settings travel through a file in a folder. The
 * pair tests work on lists in memory, while the folder tests save and load real files, with the
 * connection string kept apart in a secrets file. Messages and scripted answers pass through the
 * shared ui() object, and the program-wide settings and the environment belong to the whole
 * process, so tests clear or restore what later ones would otherwise see.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/program_settings.h"
#include "core/secret_store.h"
#include "core/settings_pairs.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a new folder of its own and an empty message log, so that file contents and log
// sizes can be checked exactly.
class temporary_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "settings_test_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; the string
    // then holds the name of the folder that was made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    ui().set_log_to_board(false);
    // Messages left by an earlier test of the same process would spoil the checks on the log's
    // size.
    ui().clear_log();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
    ui().clear_log();
  }
  std::string path(const char* name) const { return (fs::path(folder) / name).string(); }
  // ASSERT_TRUE needs a void function and leaves just this helper when it fails: the test is
  // marked as failed but goes on after the call.
  void write_bytes(const char* name, const std::string& bytes) const {
    ASSERT_TRUE(save_file_atomically(path(name), std::string_view(bytes)));
  }
  std::string read_bytes(const char* name) const { return read_file_text(path(name)).value_or("<missing>"); }
  std::string folder;
};

// The two families of readers settle duplicates differently. With the pairs k=5 and K=7, which
// count as the same key, the _from_strings readers give 7 and the others give 5, so swapping one
// for the other changes the result for lists with repeated keys.
TEST(SettingsPairs, LastPairWinsForEngineReadersFirstForGetInteger) {
  const settings_lines list = {"k", "5", "other", "1", "K", "7"};
  EXPECT_EQ(get_integer_from_strings("k", list, -1), 7);
  EXPECT_EQ(get_integer(list, "k", -1), 5);
  EXPECT_EQ(get_string_from_strings("k", list, "d"), "7");
  EXPECT_EQ(get_string(list, "k", "d"), "5");
}

TEST(SettingsPairs, KeysIgnoreCaseButNotBlanks) {
  const settings_lines list = {"DEFAULT PEN SIMULATED SPECTRA", "9", "window width ", "5"};
  EXPECT_EQ(get_integer_from_strings("default pen simulated spectra", list, 4), 9);
  // The stored key ends in a blank, so it does not match and the default 1024 comes back instead
  // of 5.
  EXPECT_EQ(get_integer_from_strings("Window width", list, 1024), 1024);
}

TEST(SettingsPairs, DefaultsForMissingKeysLastLinesAndEmptyLists) {
  // The list has an odd number of lines: k is the last one and has no value line after it, which
  // must count as a missing value and not be read past the end.
  const settings_lines last = {"a", "1", "k"};
  EXPECT_EQ(get_integer_from_strings("k", last, 3), 3);
  EXPECT_EQ(get_single_from_strings("k", last, 2.5f), 2.5f);
  EXPECT_EQ(get_string_from_strings("k", last, "d"), "d");
  EXPECT_EQ(get_string(last, "k", "d"), "d");
  ui().clear_log();
  EXPECT_EQ(get_integer(last, "k", 3), 3);
  EXPECT_EQ(get_integer({}, "k", 3), 3);
  EXPECT_TRUE(ui().log().empty());  // no message for a missing value
  EXPECT_EQ(get_integer_from_strings("k", {}, 11), 11);
  EXPECT_EQ(get_string_from_strings("k", {}, "d"), "d");
}

TEST(SettingsPairs, BadValuesKeepTheEarlierValue) {
  // Each key has a good value followed by a bad one. A value that does not parse is passed over,
  // so k stays at 5 and s at 1.5 instead of falling back to the default 0.
  const settings_lines list = {"k", "5", "k", "x", "s", "1.5", "s", "1.5.1"};
  EXPECT_EQ(get_integer_from_strings("k", list, 0), 5);
  EXPECT_EQ(get_single_from_strings("s", list, 0), 1.5f);
  EXPECT_EQ(get_integer_from_strings("k", {"k", " 12 "}, 4), 4);  // trailing blank
  // A leading dollar sign marks hexadecimal digits, so $10 reads as 16.
  EXPECT_EQ(get_integer_from_strings("k", {"k", "$10"}, 4), 16);   // integer syntax

  ui().set_log_to_board(false);
  ui().clear_log();
  // The valid 5 in the second pair is not tried: a bad first value gives the default 3 at once.
  // Unlike a missing key, it also leaves a message.
  EXPECT_EQ(get_integer({"k", "x", "k", "5"}, "k", 3), 3);  // first pair only, with a message
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Error: k not found in ini-file!");
  ui().clear_log();
}

TEST(SettingsPairs, ValueLineEqualToAKeyCountsAsThatKey) {
  // "k" as the value of "name" is taken as the key "k"; its "value" is the
  // key line "k" that follows, which is then skipped, so the real pair is lost.
  const settings_lines list = {"name", "k", "k", "9"};
  EXPECT_EQ(get_string_from_strings("k", list, "d"), "k");
  // The value taken for k is the text "k", which is no integer, so the default 4 stays; the 9 is
  // not reached.
  EXPECT_EQ(get_integer_from_strings("k", list, 4), 4);
}

TEST(SettingsPairs, SinglesAndBooleans) {
  // A comma serves as the decimal sign, and a leading blank is accepted in the next case. A blank
  // inside the number is refused, which leaves the default 7.
  EXPECT_EQ(get_single_from_strings("s", {"s", "2,5"}, 0), 2.5f);
  EXPECT_EQ(get_single_from_strings("s", {"s", " -1e2"}, 0), -100.0f);
  EXPECT_EQ(get_single_from_strings("s", {"s", "1 000,5"}, 7), 7.0f);

  settings_lines list;
  write_single_to_strings("a", list, 98.0f);
  // The Single nearest to 0.2 is slightly larger than 0.2, and the text shows it with 15
  // significant digits: 0.200000002980232. That is more than enough digits to get the same Single
  // back when reading.
  write_single_to_strings("b", list, 0.2f);
  write_single_to_strings("c", list, -1.5e-7f);
  write_boolean_to_strings("t", list, true);
  write_boolean_to_strings("f", list, false);
  write_integer_to_strings("i", list, -42);
  write_string_to_strings("s", list, " text ");
  const settings_lines expected = {"a", "98", "b", "0.200000002980232", "c", "-1.50000005305628E-7", "t", "1",
                                   "f", "0", "i", "-42", "s", " text "};
  // Writing appends a key line and a value line per call, in call order, and keeps the blanks
  // around a text.
  EXPECT_EQ(list, expected);
  EXPECT_EQ(get_single_from_strings("b", list, 0), 0.2f);  // reads back to the same Single
  EXPECT_EQ(get_single_from_strings("c", list, 0), -1.5e-7f);
  EXPECT_TRUE(get_boolean_from_strings("t", list, false));
  EXPECT_FALSE(get_boolean_from_strings("f", list, true));
  // The number 2 is a valid integer and so overrides the default true, whereas the text "no" in
  // the case below does not parse and lets the default stand.
  EXPECT_FALSE(get_boolean_from_strings("b", {"b", "2"}, true));  // only 1 is true
  EXPECT_TRUE(get_boolean_from_strings("b", {"b", "no"}, true));  // bad value keeps the default
}

TEST(SettingsFileForm, LinesAndEncodings) {
  // Lines are UTF-8 in memory. The two bytes C3 84 become the single byte C4 in the file, and each
  // line, the last included, ends with CR LF.
  EXPECT_EQ(settings_bytes_from_lines({"a", "\xC3\x84"}), "a\r\n\xC4\r\n");  // Windows-1252
  // A character the code page lacks: UTF-8 with its byte-order mark.
  EXPECT_EQ(settings_bytes_from_lines({"\xCE\xA9"}), "\xEF\xBB\xBF\xCE\xA9\r\n");
  EXPECT_EQ(settings_bytes_from_lines({}), "");

  // LF, CR LF and a lone CR each end a line, and a last line without an ending still counts.
  EXPECT_EQ(settings_lines_from_bytes("a\nb\r\nc\rd"), (settings_lines{"a", "b", "c", "d"}));
  EXPECT_EQ(settings_lines_from_bytes("a\r\n"), (settings_lines{"a"}));
  // An ending at the very end of the file opens no further line, but a second one stands for an
  // empty line. This matters for pairs whose last value is empty.
  EXPECT_EQ(settings_lines_from_bytes("a\r\n\r\n"), (settings_lines{"a", ""}));
  EXPECT_EQ(settings_lines_from_bytes(""), settings_lines{});
  // Without a byte-order mark the bytes are taken as Windows-1252, so C4 comes back as the UTF-8
  // bytes C3 84.
  EXPECT_EQ(settings_lines_from_bytes("\xC4\r\n"), (settings_lines{"\xC3\x84"}));
  EXPECT_EQ(settings_lines_from_bytes("\xEF\xBB\xBF\xCE\xA9\r\n"), (settings_lines{"\xCE\xA9"}));
  // UTF-16 with its little-endian mark is read too. The length 10 is given because the text
  // contains zero bytes, and the literal is split so that the digit 1 does not join the \0 before
  // it into one octal escape.
  EXPECT_EQ(settings_lines_from_bytes(std::string("\xFF\xFEk\0\r\0\n\0" "1\0", 10)), (settings_lines{"k", "1"}));
}

TEST_F(temporary_folder, TextWithALineBreakReadsBackAsItsFirstLine) {
  settings_lines list;
  write_string_to_strings("t", list, "first\nsecond");
  write_integer_to_strings("n", list, 3);
  ASSERT_TRUE(write_settings_file(path("x.ini"), list));
  settings_lines back;
  ASSERT_TRUE(read_settings_file(path("x.ini"), back));
  EXPECT_EQ(back, (settings_lines{"t", "first", "second", "n", "3"}));
  EXPECT_EQ(get_string_from_strings("t", back, ""), "first");
  // The extra line shifts n to an odd position, the fourth of five lines, yet it is found: a
  // reader that stepped strictly in pairs would miss it.
  EXPECT_EQ(get_integer_from_strings("n", back, 0), 3);
}

// A missing file counts as success and has its own set of values, which differ from those for a
// file that lacks the keys. The fields are first set to other values, so that a reset can be told
// from a field left alone.
TEST_F(temporary_folder, MissingFileGivesMissingFileValues) {
  program_settings s;
  s.automatic_update_after_loading = false;
  s.apply_factor_in_fit_parameter_transfers = true;  // keeps its value
  s.thickness_slider_range = 1;
  s.database_path = "/somewhere";
  s.store_default_values = false;
  ASSERT_TRUE(load_default_values(folder, s));
  EXPECT_TRUE(s.automatic_update_after_loading);
  EXPECT_TRUE(s.apply_factor_in_fit_parameter_transfers);
  EXPECT_FALSE(s.store_default_values);
  EXPECT_EQ(s.thickness_slider_range, 5.0f);
  EXPECT_EQ(s.ostrand_exsitu_default_position_index, 0);
  EXPECT_EQ(s.default_line_mode_optical_constants_imaginary_part, 1);
  EXPECT_EQ(s.default_window_width, 1024);
  EXPECT_EQ(s.database_path, "");
  // Loading does not create the file.
  EXPECT_FALSE(fs::exists(path(default_values_file_name)));
}

// Once the file exists, a key it lacks gets the missing-key value: the position index becomes 1
// here but 0 without a file, and the imaginary part's line mode 3 instead of 1.
TEST_F(temporary_folder, FileWithoutKeysGivesMissingKeyValues) {
  write_bytes(default_values_file_name, "Window Width\r\n800\r\nTHICKNESS SLIDER RANGE\r\n2,5\r\nWindow height\r\nbig\r\n");
  program_settings s;
  s.apply_factor_in_fit_parameter_transfers = true;
  s.ostrand_exsitu_default_samplename = "sample";
  ASSERT_TRUE(load_default_values(folder, s));
  EXPECT_FALSE(s.automatic_update_after_loading);  // missing key: false, missing file: true
  EXPECT_FALSE(s.apply_factor_in_fit_parameter_transfers);
  EXPECT_EQ(s.ostrand_exsitu_default_position_index, 1);
  EXPECT_EQ(s.default_line_mode_optical_constants_imaginary_part, 3);
  EXPECT_EQ(s.default_line_mode_simulated_spectra, 4);
  EXPECT_EQ(s.default_line_mode_measured_spectra, 2);
  EXPECT_EQ(s.default_window_width, 800);
  EXPECT_EQ(s.default_window_height, 768);  // bad value keeps the default
  EXPECT_EQ(s.thickness_slider_range, 2.5f);
  EXPECT_EQ(s.ostrand_exsitu_default_samplename, "");
}

// Fixes the file's layout as well as the round trip: the order of the keys, the number format and
// the encoding are checked on the bytes before the file is loaded into fresh settings.
TEST_F(temporary_folder, SaveWritesTheTableInOrderAndLoadsBack) {
  program_settings s;
  s.default_pen_measured_spectra = 7;
  s.always_use_default_pens = true;
  s.automatic_update_after_loading = false;
  s.ostrand_exsitu_default_samplename = "sample A";
  s.ostrand_exsitu_YT_maximum = 97.5f;
  s.default_start_configuration = "/home/u/start.cfg";
  s.default_window_position_x = -8;
  s.database_path = "/data/Ma\xC3\x9F";
  s.thickness_slider_range = 0.2f;
  s.didavevadev_default_connection_string = "Server=db;Password=p4ss";
  s.bulk_analysis_path = "/bulk";
  s.trusted_configuration_folders = "/lab/methods:/mnt/share";
  s.maximum_engine_instances = 3;
  s.maximum_automation_connections = 16;
  s.automation_idle_time_limit_s = 120;
  ASSERT_TRUE(save_default_values(folder, s));

  const std::string bytes = read_bytes(default_values_file_name);
  // A search backwards from position 0 can match only at the start, so this tests what the file
  // begins with. Both values come from settings this test left at their initial values.
  EXPECT_EQ(bytes.rfind("default pen optical constants real part\r\n1\r\n"
                        "default pen optical constants imaginary part\r\n3\r\n",
                        0),
            0u);
  EXPECT_NE(bytes.find("Ostrand default samplename\r\nsample A\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Ostrand YT maximum\r\n97.5\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Thickness slider range\r\n0.200000002980232\r\n"), std::string::npos);
  // The sharp s, C3 9F in UTF-8, is written as the single Windows-1252 byte DF.
  EXPECT_NE(bytes.find("Default database\r\n/data/Ma\xDF\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Bulk analysis path\r\n/bulk\r\n"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("Trusted configuration folders\r\n/lab/methods:/mnt/share\r\n"
                              "Maximum engine instances\r\n3\r\n"
                              "Maximum automation connections\r\n16\r\n"
                              "Automation idle time limit\r\n120\r\n"));
  EXPECT_EQ(bytes.find("p4ss"), std::string::npos);  // the secret is not in clear
  // The key keeps its place in the table with an empty value, while the connection string itself
  // goes to the secrets file.
  EXPECT_NE(bytes.find("DidaVevadev connection string\r\n\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Download size limit MB\r\n256\r\n"), std::string::npos);
  // Two lines per pair, so a setting added to or dropped from the table changes this number by
  // two.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 88);  // 44 pairs

  struct stat st {};
  // The secrets file must be readable and writable by its owner alone.
  ASSERT_EQ(stat(path("secrets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  program_settings back;
  ASSERT_TRUE(load_default_values(folder, back));
  EXPECT_EQ(back.default_pen_measured_spectra, 7);
  EXPECT_TRUE(back.always_use_default_pens);
  EXPECT_FALSE(back.automatic_update_after_loading);
  EXPECT_EQ(back.ostrand_exsitu_default_samplename, "");  // written, never read back
  EXPECT_EQ(back.ostrand_exsitu_YT_maximum, 97.5f);
  EXPECT_EQ(back.default_start_configuration, "/home/u/start.cfg");
  EXPECT_EQ(back.default_window_position_x, -8);
  EXPECT_EQ(back.database_path, "/data/Ma\xC3\x9F");
  EXPECT_EQ(back.thickness_slider_range, 0.2f);
  EXPECT_EQ(back.didavevadev_default_connection_string, "Server=db;Password=p4ss");
  EXPECT_EQ(back.bulk_analysis_path, "/bulk");
  EXPECT_EQ(back.trusted_configuration_folders, "/lab/methods:/mnt/share");
  EXPECT_EQ(back.maximum_engine_instances, 3);
  EXPECT_EQ(back.maximum_automation_connections, 16);
  EXPECT_EQ(back.automation_idle_time_limit_s, 120);
}

// Variables changed for a scope, several times over or unset, come back as
// they were before the scope: with their value, or absent.
TEST(ScopedEnvironment, EachVariableComesBackAsItWasBeforeItsFirstChange) {
  // Gives the first variable a known value from outside the inner scope, and the other two start
  // absent, so that both ways of coming back are covered.
  const scoped_environment_variable outer_a("SCOPED_ENVIRONMENT_A", "a0");
  ::unsetenv("SCOPED_ENVIRONMENT_B");
  ::unsetenv("SCOPED_ENVIRONMENT_C");
  {
    scoped_environment environment;
    environment.set("SCOPED_ENVIRONMENT_A", "a1");
    environment.set("SCOPED_ENVIRONMENT_B", "b1");
    // The variable now has two changes in one scope. What must return is a0, the value before the
    // first change, and not a1, the value before this one.
    environment.unset("SCOPED_ENVIRONMENT_A");
    environment.set("SCOPED_ENVIRONMENT_B", "b2");
    // Records the variable's present state without changing it, so that a direct setenv afterwards
    // is undone as well.
    environment.keep("SCOPED_ENVIRONMENT_C");
    ::setenv("SCOPED_ENVIRONMENT_C", "c1", 1);  // as the code under test may
    EXPECT_EQ(std::getenv("SCOPED_ENVIRONMENT_A"), nullptr);
    EXPECT_STREQ(std::getenv("SCOPED_ENVIRONMENT_B"), "b2");
  }
  EXPECT_STREQ(std::getenv("SCOPED_ENVIRONMENT_A"), "a0");
  EXPECT_EQ(std::getenv("SCOPED_ENVIRONMENT_B"), nullptr);
  EXPECT_EQ(std::getenv("SCOPED_ENVIRONMENT_C"), nullptr);
}

TEST_F(temporary_folder, ProgramSettingsLiveInThePerUserFolder) {
  // The per-user folder is derived from this variable, so pointing it at the test's folder keeps
  // the user's real settings out of reach.
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", folder);
  ASSERT_TRUE(create_folder(application_directory()));
  program_wide_settings().default_window_width = 640;
  EXPECT_TRUE(save_default_values());
  EXPECT_TRUE(fs::exists(file_in_application_directory(default_values_file_name)));
  EXPECT_EQ(application_directory().rfind(folder, 0), 0u);
  // Overwrites the saved 640 in memory, so that the value seen after loading can have come only
  // from the file.
  program_wide_settings().default_window_width = 1;
  EXPECT_TRUE(load_default_values());
  EXPECT_EQ(program_wide_settings().default_window_width, 640);
  // These settings outlive the test, so they go back to their initial values for the tests that
  // follow.
  program_wide_settings() = program_settings{};
}

TEST_F(temporary_folder, UnreadableFileLeavesTheSettingsAsTheyWere) {
  // A folder bearing the file's name exists but cannot be read as a file. That is an error, unlike
  // a missing file, and must not reset any setting.
  fs::create_directory(path(default_values_file_name));
  program_settings s;
  s.default_window_width = 333;
  std::string error;
  EXPECT_FALSE(load_default_values(folder, s, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(s.default_window_width, 333);
  EXPECT_FALSE(save_default_values(folder, s, &error));
}

TEST_F(temporary_folder, ConnectionStringInClearIsTakenUnchanged) {
  write_bytes(default_values_file_name, "DidaVevadev connection string\r\nServer=x\r\n");
  program_settings s;
  ASSERT_TRUE(load_default_values(folder, s));
  EXPECT_EQ(s.didavevadev_default_connection_string, "Server=x");
}

TEST_F(temporary_folder, ConnectionStringLivesInTheSecretStore) {
  program_settings s;
  s.didavevadev_default_connection_string = "Server=db;Password=p4ss";
  ASSERT_TRUE(save_default_values(folder, s));
  // The store is asked directly, under the same name as the key in the settings file, so the check
  // does not rely on load_default_values.
  EXPECT_EQ(secret_store(path("secrets")).load("DidaVevadev connection string"), "Server=db;Password=p4ss");

  // An empty string removes the stored secret.
  s.didavevadev_default_connection_string.clear();
  ASSERT_TRUE(save_default_values(folder, s));
  EXPECT_FALSE(secret_store(path("secrets")).load("DidaVevadev connection string").has_value());

  // A secret file others may read is refused: the save fails, nothing in clear.
  s.didavevadev_default_connection_string = "x";
  ASSERT_TRUE(save_default_values(folder, s));
  ASSERT_EQ(chmod(path("secrets").c_str(), 0644), 0);
  program_settings back;
  // With mode 0644 the secrets file is refused, but the load as a whole still succeeds and just
  // the connection string comes back empty.
  ASSERT_TRUE(load_default_values(folder, back));
  EXPECT_EQ(back.didavevadev_default_connection_string, "");
  EXPECT_EQ(read_bytes(default_values_file_name).find("\r\nx\r\n"), std::string::npos);
}

// Follows one settings object through several calls: no file, a file beside the executable, then a
// per-user file that takes precedence. The order matters, since each step builds on the files and
// flags left by the one before.
TEST_F(temporary_folder, WorkbookComponentOptions) {
  const std::string exe = path("exe");
  fs::create_directory(exe);
  program_settings s;
  initialize_vcf132(folder, exe, s);  // no file: both off
  EXPECT_FALSE(s.do_not_use_vcf132_workbook);
  EXPECT_FALSE(s.ask_for_vcf132_workbook);

  // Beside the executable, found when the per-user folder has none.
  ASSERT_TRUE(save_file_atomically((fs::path(exe) / "vcf132.ini").string(), std::string_view("never use f1book\r\nTRUE\r\n")));
  std::string found;
  EXPECT_TRUE(ini_file_present(folder, exe, found));
  EXPECT_EQ(found, (fs::path(exe) / "vcf132.ini").string());
  initialize_vcf132(folder, exe, s);
  EXPECT_TRUE(s.do_not_use_vcf132_workbook);

  // The per-user file wins; asking, answered yes, keeps the component.
  write_bytes("vcf132.ini", "ask for f1book\r\ntrue\r\n");
  ui().queue_answer("yes");
  initialize_vcf132(folder, exe, s);
  EXPECT_TRUE(s.ask_for_vcf132_workbook);
  // The flag was true from the step before, so the call must clear it and not merely leave it
  // alone.
  EXPECT_FALSE(s.do_not_use_vcf132_workbook);
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].caption, "Optional setting");
  // Any answer but yes refuses it.
  initialize_vcf132(folder, exe, s);
  // The single queued answer was used up by the previous call, so this question gets no yes.
  EXPECT_TRUE(s.do_not_use_vcf132_workbook);
}

}  // namespace
