/*
 * Exercises generic_spectrometer and nv_spectrometer_list without hardware. A probe device goes
 * into the type registry, the list creates it by type name, and the commands that get through to
 * it are kept as text for the test to compare. The first tests talk to a device directly, through
 * commands, requests, export and its stored bytes; the DeviceList tests go through the list and
 * its grid rows. Configuration source, file generation, message board and user interface log are
 * shared by the whole program, so a test sets or clears the ones it depends on before using them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/file_access.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/spectral_units.h"
#include "core/tests/stream_test_support.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

// A device that records what reaches it.
class probe_device : public generic_spectrometer, public trigger_device_role {
 public:
  // The same text register_probe() registers, so a stored list can create the device again from
  // its type name when it is loaded.
  probe_device() { type_spec = "Probe device"; }
  // One entry per recorded call, newest last. back() needs at least one entry, so tests that
  // expect no call compare size() instead.
  std::vector<std::string> calls;
  float position = 0.0f;
  // Stands for the data a derived device adds to its stored form. The round trip sets 42, which a
  // device left at the default 5 could not show by chance.
  std::int32_t extra = 5;
  void acquire() override { calls.push_back("acquire"); }
  void dark_spectrum() override { calls.push_back("dark"); }
  void acquire_spectrum_buffer(int b) override { calls.push_back("buffer " + std::to_string(b)); }
  void set_spectrum_buffer_to_zero(int b) override { calls.push_back("zero " + std::to_string(b)); }
  void import_dark_spectrum(const std::string& f, int format, int index, float factor) override {
    calls.push_back("import dark " + f + " " + std::to_string(format) + " " + std::to_string(index) + " " +
                    std::to_string(factor));
  }
  void set_integration_time_using_strings(const std::string& c, const std::string& v) override {
    calls.push_back("integration " + c + " " + v);
  }
  // Answers one request itself and leaves the others to the base class.
  // PositionsInWholeMillimetres reaches the position field by this way.
  bool evaluate_request(const std::string& request, float& value) override {
    if (request == "position_mm") {
      value = position;
      return true;
    }
    return generic_spectrometer::evaluate_request(request, value);
  }
  void trigger() override { calls.push_back("trigger"); }
  std::string status() override { return name + " ok"; }
  // The base fields go first and extra follows; load_config() has to read in the same order, or
  // extra would be taken from bytes of the base part.
  void store_config(object_stream& s) override {
    generic_spectrometer::store_config(s);
    s.write_i32(extra);
  }
  void load_config(object_stream& s) override {
    generic_spectrometer::load_config(s);
    extra = s.read_i32();
  }
};

void register_probe() {
  object_types().add(device_family, "Probe device",
                     [](const std::string&) -> std::unique_ptr<vexor_object> { return std::make_unique<probe_device>(); });
  // This type name is exactly 30 characters long, the length the list compares, so a request with
  // more text behind it still finds it. The constructor has already written "Probe device" into
  // type_spec, hence the second assignment.
  object_types().add(device_family, "Avantes Ethernet (int. sphere)", [](const std::string&) -> std::unique_ptr<vexor_object> {
    auto d = std::make_unique<probe_device>();
    d->type_spec = "Avantes Ethernet (int. sphere)";
    return d;
  });
}

TEST(GenericSpectrometer, Defaults) {
  generic_spectrometer d;
  EXPECT_EQ(d.name, "Dummy name");
  EXPECT_EQ(d.type_spec, "Dummy spectrometer");
  EXPECT_EQ(d.no_spectra, 2);
  EXPECT_EQ(d.color_in_list, 0xC0C0C0u);
  EXPECT_TRUE(d.acquire_at_automation_steps);
  // While the device takes part in automation steps it shows this fixed colour; its own
  // color_in_list appears once the flag is off, as the next two lines check.
  EXPECT_EQ(d.my_color_in_list(), 0x0000FFu);
  d.acquire_at_automation_steps = false;
  EXPECT_EQ(d.my_color_in_list(), 0xC0C0C0u);
  EXPECT_EQ(d.name_of_spectrum(1), "First");
  EXPECT_EQ(d.name_of_spectrum(3), "");
  EXPECT_EQ(d.status(), "---");
  const auto p = d.spectral_positions(1);
  ASSERT_EQ(p.size(), 100u);
  EXPECT_EQ(p[99], 1290.0f);
  EXPECT_EQ(d.raw_data(1), std::vector<float>(100, 0.0f));
}

TEST(GenericSpectrometer, CommandsCompareAsTheTableSays) {
  // The file a command names lies in the folder of the configuration in use.
  open_configuration_source() = [] {
    return configuration_origin_of((std::filesystem::current_path() / "c.vx2").string());
  };
  probe_device d;
  d.name = "Meter One";
  // Device name and command are both matched without regard to case or surrounding blanks.
  EXPECT_TRUE(d.object_command("  METER one ", "  Acquire DARK "));
  EXPECT_EQ(d.calls.back(), "dark");
  EXPECT_FALSE(d.object_command("other", "acquire"));
  // A number after "acquire" turns the command into a buffer acquisition: "acquire 7" arrives as
  // acquire_spectrum_buffer(7), not as acquire().
  EXPECT_TRUE(d.object_command("meter one", "acquire 7"));
  EXPECT_EQ(d.calls.back(), "buffer 7");
  EXPECT_TRUE(d.object_command("meter one", "Set spectrum buffer to zero, 4 and more"));
  EXPECT_EQ(d.calls.back(), "zero 0");  // item 2 is "4 and more": not an integer
  EXPECT_TRUE(d.object_command("meter one", "set spectrum buffer to zero, 4"));
  EXPECT_EQ(d.calls.back(), "zero 4");
  const auto before = d.calls.size();
  EXPECT_FALSE(d.object_command("meter one", "Import dark spectrum, a.txt, 2"));
  EXPECT_EQ(d.calls.size(), before);
  // The result is false here too, although the import does reach the device, so only the recorded
  // call tells the two cases apart. Index 1 and factor 1.0 are filled in for the items the command
  // leaves out.
  EXPECT_FALSE(d.object_command("meter one", "import dark spectrum, a.txt, 2"));
  EXPECT_EQ(d.calls.back(), "import dark a.txt 2 1 1.000000");
  EXPECT_FALSE(d.object_command("meter one", "unknown"));
  open_configuration_source() = nullptr;
}

// A dark, background or correction file that a script names for reading
// keeps to the permitted folders like the exported ones: one elsewhere is
// not read, and the refusal is on the board.
TEST(GenericSpectrometer, ImportedFilesKeepToThePermittedFolders) {
  // The process id keeps runs at the same time apart. No folder is created: the probe only records
  // the name it is given, so the test is about paths and not about file contents.
  const std::filesystem::path cfg = std::filesystem::temp_directory_path() / ("devices_" + std::to_string(::getpid()));
  open_configuration_source() = [&] { return configuration_origin_of((cfg / "lab" / "c.vx2").string()); };
  probe_device d;
  d.name = "Meter One";
  // Emptied first, so that a refusal left by an earlier test cannot satisfy the search below.
  message_board().clear();
  const auto before = d.calls.size();
  // The configuration lies in "lab"; "home" beside it is outside the permitted folders, so the
  // command must stop before the device is called.
  d.object_command("meter one", "import dark spectrum, " + (cfg / "home" / "dark.txt").string() + ", 2");
  EXPECT_EQ(d.calls.size(), before);
  bool refused = false;
  for (const auto& line : message_board().lines()) refused = refused || line.find(" was refused") != std::string::npos;
  EXPECT_TRUE(refused);
  d.object_command("meter one", "import dark spectrum, " + (cfg / "lab" / "dark.txt").string() + ", 2");
  EXPECT_EQ(d.calls.size(), before + 1);
  // The source captures cfg by reference and must be gone before cfg is destroyed at the end of
  // the test.
  open_configuration_source() = nullptr;
}

TEST(GenericSpectrometer, Requests) {
  generic_spectrometer d;
  float v = -1.0f;
  EXPECT_TRUE(d.evaluate_request("Count maximum of channel 1", v));
  EXPECT_EQ(v, 1.0f);
  EXPECT_TRUE(d.evaluate_request("count average", v));
  EXPECT_EQ(v, 0.5f);
  EXPECT_TRUE(d.evaluate_request("milliseconds for data acquisition", v));
  EXPECT_EQ(v, 0.0f);
  // Reset to a value no answer above gave, to show that an unknown request leaves the caller's
  // variable alone. "count" by itself is not enough to match "count average".
  v = -1.0f;
  EXPECT_FALSE(d.evaluate_request("count", v));
  EXPECT_EQ(v, -1.0f);
}

TEST(GenericSpectrometer, DummySpectrum) {
  generic_spectrometer d;
  float lo = 0, hi = 0;
  std::int32_t n = 0;
  spec_unit_type unit = spec_unit_type::none;
  // Wrong in size and filled with a marker: the export must bring the vector to 200 points, while
  // the marker in data[0] shows that channel 3 only resizes it.
  std::vector<float> data(5, -7.0f);
  d.export_spectrum(lo, hi, n, unit, data, 3);
  EXPECT_EQ(lo, 400.0f);
  EXPECT_EQ(hi, 700.0f);
  EXPECT_EQ(n, 200);
  EXPECT_EQ(unit, spec_unit_type::nanometer);
  ASSERT_EQ(data.size(), 200u);
  EXPECT_EQ(data[0], -7.0f);  // channel 3 writes no values
  d.export_spectrum(lo, hi, n, unit, data, 2);
  for (float x : data) {
    EXPECT_GE(x, 0.5f);
    EXPECT_LT(x, 0.6f);
  }
}

// A file generation and whether colour, automation flag and spectrum buffers are expected in a
// file of that generation.
struct device_gate_case {
  float generation;
  bool colour, flag, buffers;
};
class DeviceGates : public ::testing::TestWithParam<device_gate_case> {};

TEST_P(DeviceGates, FieldsPresentByGeneration) {
  const auto c = GetParam();
  generic_spectrometer a;
  a.name = "Device";
  a.color_in_list = 0x112233;
  a.acquire_at_automation_steps = false;
  a.spectrum_buffer = {{1.0f}, {2.0f, 3.0f}};
  const auto bytes = stored(a, c.generation);
  generic_spectrometer b;
  // The reader decides by this global which fields to expect, so it has to be the generation the
  // bytes were written for, and be set before load_config().
  file_object_version = c.generation;
  object_stream s(bytes);
  b.load_config(s);
  // Reader and writer must agree on the fields: one read too few would leave bytes over, one too
  // many would run past the end.
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(b.name, "Device");
  EXPECT_EQ(b.color_in_list == 0x112233u, c.colour);
  // The stored flag is false and a new device starts with true. Without the field, as at 4.0, the
  // device keeps true; with it, as at 4.19, it becomes false.
  EXPECT_EQ(b.acquire_at_automation_steps, !c.flag);
  EXPECT_EQ(b.spectrum_buffer.size(), c.buffers ? 2u : 0u);
}

// The values enclose each change: colour comes in after 2.26 and by 3.0, the flag after 4.0 and by
// 4.19, the buffers between 4.52 and 4.53.
INSTANTIATE_TEST_SUITE_P(Generations, DeviceGates,
                         ::testing::Values(device_gate_case{2.26f, false, false, false},
                                           device_gate_case{3.0f, true, false, false},
                                           device_gate_case{4.0f, true, false, false},
                                           device_gate_case{4.19f, true, true, false},
                                           device_gate_case{4.52f, true, true, false},
                                           device_gate_case{4.53f, true, true, true},
                                           device_gate_case{current_object_generation, true, true, true}));

TEST(GenericSpectrometer, LongNamesAreCutInOldFiles) {
  generic_spectrometer a;
  a.name = std::string(70, 'n');
  const auto bytes = stored(a, 3.0f);
  generic_spectrometer b;
  file_object_version = 3.0f;
  object_stream s(bytes);
  b.load_config(s);
  EXPECT_EQ(b.name, std::string(60, 'n'));
}

TEST(GenericSpectrometer, ShortStreamLeavesTheDeviceAsItWas) {
  generic_spectrometer a;
  a.name = "Full";
  a.spectrum_buffer = {{1.0f, 2.0f, 3.0f}};
  const auto bytes = stored(a, current_object_generation);
  // Tries prefixes of 0, 3, 6 and so on bytes, never the whole file. Each must throw and leave the
  // name alone, so load_config() may not assign the name before the rest has been read.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 3) {
    generic_spectrometer b;
    b.name = "Before";
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    file_object_version = current_object_generation;
    object_stream s(part);
    EXPECT_THROW(b.load_config(s), stream_error) << cut;
    EXPECT_EQ(b.name, "Before");
  }
}

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override {
    register_probe();
    ui().clear_log();
  }
  // Row 0 selects no device, so the new one goes to the end and devices keep the order of the
  // add() calls. The cast holds because register_probe() creates a probe_device for this type.
  probe_device* add(const std::string& name) {
    list.grid_row = 0;
    auto* d = static_cast<probe_device*>(list.new_item("Probe device"));
    d->name = name;
    return d;
  }
  nv_spectrometer_list list;
};

TEST_F(DeviceList, FactoryPlacementAndNames) {
  add("A");
  add("B");
  add("C");
  // Grid rows count from 1 and device() from 0: with row 2 selected the new device takes index 1
  // and B moves down.
  list.grid_row = 2;
  auto* d = list.new_item("Dummy spectrometer");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(list.device(1), d);
  list.grid_row = 9;
  EXPECT_EQ(list.device(4), list.new_item("Dummy spectrometer"));
  EXPECT_EQ(list.new_item("No such device"), nullptr);
  EXPECT_TRUE(logged("Warning: Object of type No such device could not be created!"));
  EXPECT_EQ(list.new_item(""), nullptr);
  // First 30 characters compared.
  auto* sphere = list.new_item("Avantes Ethernet (int. sphere) with more text");
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->type_spec, "Avantes Ethernet (int. sphere)");
  EXPECT_EQ(list.cell_name(1, 1), "A");
  EXPECT_EQ(list.cell_name(1, 2), "Probe device");
  EXPECT_EQ(list.cell_name(1, 3), "First");
  EXPECT_EQ(list.cell_name(1, 0), "  1");
}

TEST_F(DeviceList, RoundTripAndCleanFailures) {
  auto* a = add("Alpha");
  a->extra = 42;
  // The empty first buffer must keep its place, since the check after loading looks for 1.5 at
  // index 1.
  a->spectrum_buffer = {{}, {1.5f}};
  list.grid_row = 0;
  list.new_item("Dummy spectrometer");
  object_stream s;
  list.store_config(s);
  const auto bytes = s.take_bytes();

  nv_spectrometer_list back("x");
  file_object_version = current_object_generation;
  object_stream in(bytes);
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  ASSERT_EQ(back.device_count(), 2);
  EXPECT_EQ(back.device(0)->name, "Alpha");
  EXPECT_EQ(static_cast<probe_device*>(back.device(0))->extra, 42);
  EXPECT_EQ(back.device(0)->spectrum_buffer[1], std::vector<float>{1.5f});
  EXPECT_EQ(back.device(1)->type_spec, "Dummy spectrometer");
  EXPECT_EQ(back.grid_row, 1);

  // An unknown type name fails with its name, the list stays.
  auto damaged = bytes;
  // The first occurrence in the bytes is the type name of the first device; changing its first
  // letter leaves all lengths intact, so only the lookup of the type can fail.
  const std::string t = "Probe device";
  auto at = std::search(damaged.begin(), damaged.end(), t.begin(), t.end());
  ASSERT_NE(at, damaged.end());
  *at = 'Q';
  object_stream bad(damaged);
  try {
    back.load_config(bad);
    FAIL();
  } catch (const stream_error& e) {
    EXPECT_NE(std::string(e.what()).find("Qrobe device"), std::string::npos);
  }
  ASSERT_EQ(back.device_count(), 2);
  // The same list is used for every shortened stream, so Alpha has to survive each failed load and
  // not just the first.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 5) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    object_stream short_stream(part);
    EXPECT_THROW(back.load_config(short_stream), stream_error) << cut;
    EXPECT_EQ(back.device(0)->name, "Alpha");
  }
}

TEST_F(DeviceList, AddressingByName) {
  auto* a = add("Traverse");
  add("Other");
  float v = -3.0f;
  // True means that the device was found, not that it knew the request: v stays at -3. The name is
  // compared with its case here and in object_exists(), but not in object_by_name() or
  // object_command().
  EXPECT_TRUE(list.evaluate_string("Traverse", "unknown request", v));
  EXPECT_EQ(v, -3.0f);
  EXPECT_FALSE(list.evaluate_string("traverse", "count maximum", v));
  EXPECT_TRUE(list.object_exists("Traverse"));
  EXPECT_FALSE(list.object_exists("traverse"));
  EXPECT_EQ(list.object_by_name("TRAVERSE"), a);
  list.set_integration_time("TRAVERSE", 2, 0.2f);
  // The list hands the time on as text with 15 significant digits, which makes the rounding of
  // 0.2f visible.
  EXPECT_EQ(a->calls.back(), "integration 2 0.200000002980232");
  EXPECT_TRUE(list.object_command("traverse", "acquire"));
  EXPECT_EQ(a->calls.back(), "acquire");
  EXPECT_FALSE(list.object_command("nobody", "acquire"));
  // An unknown name gives 0 or an empty vector and no error. The 3 and 820 below come from the
  // base class, as the probe does not override them.
  EXPECT_EQ(list.get_averaging("nobody", 1), 0);
  EXPECT_EQ(list.get_averaging("traverse", 1), 3);
  EXPECT_EQ(list.get_check_range_maximum("traverse", 1), 820.0f);
  EXPECT_TRUE(list.raw_data("nobody", 1).empty());
  EXPECT_EQ(list.dark_signal_check("nobody", 1), 0);
}

TEST_F(DeviceList, PositionsInWholeMillimetres) {
  auto* a = add("Axis");
  a->position = 12.5f;
  // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
  EXPECT_EQ(list.traverse_position("axis"), 12.0f);
  a->position = 13.5f;
  EXPECT_EQ(list.traverse_position("AXIS"), 14.0f);
  a->position = -2.4f;
  EXPECT_EQ(list.traverse_position("axis"), -2.0f);
  EXPECT_EQ(list.table_position_x("axis"), 0.0f);  // not answered
  EXPECT_EQ(list.traverse_position("none"), 0.0f);
}

TEST_F(DeviceList, StatusTriggersAndDeletion) {
  EXPECT_EQ(list.status_text(), "Spectrometer status\n\r");
  auto* a = add("A");
  auto* b = add("B");
  // The line break stands between devices and not after the last one.
  EXPECT_EQ(list.status_text(), "Spectrometer status\n\rA ok\n\rB ok");
  list.execute_triggers();
  EXPECT_EQ(a->calls.back(), "trigger");
  EXPECT_EQ(b->calls.back(), "trigger");
  list.grid_row = 1;
  list.toggle_acquire_at_automation_steps();
  EXPECT_FALSE(a->acquire_at_automation_steps);
  EXPECT_EQ(list.cell_color(1, 1), 0xC0C0C0u);
  // Column first, then row: this is the name in row 2, device B. cell_name() takes the row first,
  // so cell_name(1, 2) is the type of the device in row 1.
  EXPECT_TRUE(list.accept_cell(1, 2, "Renamed"));
  EXPECT_EQ(b->name, "Renamed");

  nv_spectrometer_list single("one");
  single.new_item("Dummy spectrometer");
  EXPECT_EQ(single.row_count, 2);
  single.grid_row = 1;
  single.delete_item();
  EXPECT_EQ(single.device_count(), 0);
  // The heading and one line remain even when the list is empty, so the count is the same as with
  // one device.
  EXPECT_EQ(single.row_count, 2);
}

TEST_F(DeviceList, CreationStepsRunForTheirType) {
  int runs = 0;
  nv_spectrometer_list::add_creation_step("Probe device", [&](generic_spectrometer& d, nv_spectrometer_list& l) {
    EXPECT_EQ(&l, &list);
    d.no_spectra = 4;
    ++runs;
  });
  auto* d = add("X");
  // The step has already run when new_item() returns, so the caller sees its changes. The dummy
  // device created below is of another type and leaves the count at 1.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(d->no_spectra, 4);
  list.new_item("Dummy spectrometer");
  EXPECT_EQ(runs, 1);
}

}  // namespace
