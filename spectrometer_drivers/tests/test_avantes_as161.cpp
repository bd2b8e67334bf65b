// The "Avantes Vis" device and its parameter form on the simulated as161
// library: library start, device range, the measurement through the
// hand-over file against the simulator's truth, the bounded wait, the
// input boxes, the stored settings, and the hardware configuration dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/device_list.h"
#include "core/folders.h"
#include "core/numeric_routines.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/stream_test_support.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "spectrometer_drivers/avantes_configuration.h"
#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/vendor_library.h"
#include "core/secret_store.h"

namespace fs = std::filesystem;

namespace {

struct As161 : ::testing::Test {
  scoped_environment environment_;
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    environment_.set("XDG_CONFIG_HOME", tmp ? tmp : ".");
    fs::create_directories(application_directory());
    register_driver_device_types();
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_as161_library();
    lib = dynamic_cast<simulated_as161_library*>(as161_entry_points());
    error_messages_clear();
    ui().clear_log();
  }
  void TearDown() override {
    set_event_pump({});
    set_windows_decimalseparator('.');
    fs::remove(Tavantes_parameters::hand_over_file());
    unload_as161_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    error_messages_clear();
  }
  // Waits return at once (the simulated library answers at the first
  // processing of window messages).
  static void fast_waits() {
    set_event_pump([](std::uint32_t) { return false; });
  }
  static double lambda(const simulated_detector& d, double p) { return d.a0 + p * (d.a1 + p * d.a2); }
  simulated_as161_library* lib = nullptr;
};

// The write-access key is a setting: a key in the user's secret store is
// what the instrument receives; without one the default is sent.
TEST_F(As161, TheWriteAccessKeyComesFromTheSecretStore) {
  ASSERT_NE(lib, nullptr);
  secret_store secrets;
  ASSERT_TRUE(secrets.store(as161_write_access_secret, "Line3Key-\u00e9xyz"));
  {
    Tavantes_spectrometer w;
    EXPECT_EQ(lib->last_password, u"Line3Key-\u00e9xyz");
  }
  ASSERT_TRUE(secrets.remove(as161_write_access_secret));
  Tavantes_spectrometer w;
  EXPECT_EQ(lib->last_password, std::u16string(as161_default_write_access_key));
}

TEST_F(As161, LibraryStartReadsEveryChannelAndGivesTheDeviceRange) {
  ASSERT_NE(lib, nullptr);
  Tavantes_spectrometer w;
  const Tavantes_parameters& p = *w.the_parameters;
  ASSERT_TRUE(p.hardware_check);
  EXPECT_EQ(p.caption, "Avantes spectrometer configuration  spectrometer serial number: 0612042U1");
  EXPECT_EQ(p.edtDLL, "1.6.0.0");
  EXPECT_EQ(p.TotalChannels, 2);
  EXPECT_EQ(p.TotalPixels, 1024u);
  // Gain and offset are read and written back with the write-access key.
  for (const char* call : {"AVS_GetGain 1", "AVS_SetGain 1 1.25", "AVS_SetOffset 1 -10", "AVS_SetPixelSelection 1 20 999",
                           "AVS_SetDigOut 1 1"})
    EXPECT_NE(std::find(lib->calls.begin(), lib->calls.end(), call), lib->calls.end()) << call;
  EXPECT_EQ(lib->last_password, u"AvsWriteAccess!");
  EXPECT_EQ(lib->last_password.size(), 15u);
  // Wavelength fields at pixel 200: the channel's polynomial; no slaves 2 .. 7.
  const simulated_detector& d0 = simulated_as161_library::detector(0);
  const simulated_detector& d1 = simulated_as161_library::detector(1);
  EXPECT_EQ(p.wavelength_fields[0], trim(single_to_string(static_cast<float>(lambda(d0, 200)), 0, 2)));
  EXPECT_EQ(p.wavelength_fields[1], trim(single_to_string(static_cast<float>(lambda(d1, 200)), 0, 2)));
  for (int c = 2; c < 8; ++c) EXPECT_EQ(p.wavelength_fields[static_cast<std::size_t>(c)], "");
  // The device range: the master channel's start to stop pixel.
  EXPECT_EQ(w.dev_nop, 999 - 20 + 1);
  EXPECT_NEAR(w.dev_min, lambda(d0, 20), 1e-3);
  EXPECT_NEAR(w.dev_max, lambda(d0, 999), 1e-3);
  EXPECT_TRUE(w.spectrometer_ready);
}

TEST_F(As161, TheLibraryIsAskedTwiceAndItsPortAnswerMeansFound) {
  struct row {
    std::int32_t failures;
    std::int16_t port;
    bool found;
    int init_calls;
  };
  for (const row& r : {row{0, 0, true, 1}, row{1, 0, true, 2}, row{0, 3, true, 1}, row{2, 0, false, 2}}) {
    unload_as161_library();
    lib = dynamic_cast<simulated_as161_library*>(as161_entry_points());
    lib->init_failures = r.failures;
    lib->found_on_port = r.port;
    ui().clear_log();
    error_messages_clear();
    Tavantes_spectrometer w;
    EXPECT_EQ(w.the_parameters->hardware_check, r.found) << r.failures;
    EXPECT_EQ(lib->init_calls, r.init_calls);
    EXPECT_TRUE(w.spectrometer_ready);  // ready in either case
    if (!r.found) {
      EXPECT_TRUE(logged("No Avantes spectrometer found. Please verify that the\rinterface cable"));
      EXPECT_TRUE(logged("Hardware check failed!"));
      EXPECT_EQ(error_messages_get_all_messages(), "Initialization of spectrometer failed!");
      EXPECT_EQ(w.dev_nop, 1024);
      EXPECT_FLOAT_EQ(w.dev_min, 400.0f);
      EXPECT_FLOAT_EQ(w.dev_max, 1000.0f);
      // Nothing is measured: the arrays are empty and no file is taken.
      w.typ = measure_sample;
      w.record_data();
      EXPECT_FALSE(w.data_ready);
      EXPECT_TRUE(logged("no Avantes spectrometer found"));
    }
  }
}

TEST_F(As161, AMeasurementThroughTheAdapterGivesTheSampleAgainstTheTruth) {
  fast_waits();
  for (int c = 0; c < 2; ++c) {
    simulated_detector& d = simulated_as161_library::detector(c);
    d.lamp_width = 1.0e12;  // flat lamp: counts linear in the wavelength for a linear sample
  }
  nv_spectrometer_list list;
  list.grid_row = 0;
  ASSERT_NE(list.new_item("Avantes Vis"), nullptr);
  generic_spectrometer& device = *list.device(list.device_count() - 1);
  EXPECT_EQ(device.name_of_spectrum(1), "Reflectance");
  auto& w = *dynamic_cast<Tavantes_spectrometer*>(device.get_subobject());
  simulated_detector& d = simulated_as161_library::detector(0);
  d.shutter_closed = true;
  device.dark_spectrum();
  d.shutter_closed = false;
  device.reference_spectrum();
  auto sample = [](double l) { return 0.15 + (l - 300.0) / 1500.0; };
  d.sample = sample;
  w.the_parameters->edtAvg = "3";
  device.acquire();
  EXPECT_EQ(lib->last_integration_ms, 100u);
  EXPECT_EQ(lib->last_scans, 3u);
  ASSERT_TRUE(w.data_ready);
  // The hand-over file: wavelength (2 decimals) and counts (5 decimals) per pixel 20 .. 999.
  std::ifstream in(Tavantes_parameters::hand_over_file());
  std::string first;
  std::getline(in, first);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  const double counts20 = d.expected_counts(20, 100.0);
  EXPECT_EQ(first, single_to_string(static_cast<float>(lambda(d, 20)), 10, 2) + " " +
                                               single_to_string(static_cast<float>(counts20), 12, 5));
  // Inner points of the (smoothed) result: the sample's transmittance.
  float lo = 0, hi = 0;
  std::int32_t n = 0;
  spec_unit_type unit{};
  std::vector<float> data;
  device.export_spectrum(lo, hi, n, unit, data, 1);
  ASSERT_GT(n, 100);
  EXPECT_NEAR(lo, lambda(d, 20), 0.01);
  EXPECT_NEAR(hi, lambda(d, 999), 0.01);
  for (int j : {5, n / 3, n / 2, n - 6}) {
    const double x = lo + (hi - lo) * j / (n - 1);
    EXPECT_NEAR(data[static_cast<std::size_t>(j)], sample(x), 2e-4) << j;
  }
  // The counts field at pixel 200 and "o.r." outside the channel's pixels.
  Tavantes_parameters& p = *w.the_parameters;
  EXPECT_EQ(p.counts_fields[0], trim(single_to_string(static_cast<float>(p.ScopeData[0][180]), 0, 2)));
  p.edtPixnr = "5";
  p.processdata();
  EXPECT_EQ(p.counts_fields[0], "o.r.");
  EXPECT_EQ(p.counts_fields[1], "o.r.");
  EXPECT_FALSE(p.lblSaturated);
}

TEST_F(As161, SaturatedNeighboursAreMarked) {
  fast_waits();
  simulated_detector& d = simulated_as161_library::detector(0);
  d.saturation = 10000.0;  // the lamp's peak region saturates
  Tavantes_spectrometer w;
  w.typ = measure_emission;
  w.record_data();
  const Tavantes_parameters& p = *w.the_parameters;
  EXPECT_TRUE(p.lblSaturated);
  std::size_t red = 0;
  for (std::size_t i = 0; i < p.Series1.size(); ++i) {
    const bool both = i > 0 && d.expected_counts(static_cast<std::int32_t>(20 + i), 100.0) >= 10000.0 &&
                      d.expected_counts(static_cast<std::int32_t>(19 + i), 100.0) >= 10000.0;
    EXPECT_EQ(p.Series1[i].saturated, both) << i;
    red += p.Series1[i].saturated ? 1 : 0;
  }
  EXPECT_GT(red, 10u);
}

TEST_F(As161, AnErrorMessageFromTheLibraryEndsTheMeasurementWithoutData) {
  fast_waits();
  lib->data_ready_code = 5;
  Tavantes_spectrometer w;
  w.typ = measure_sample;
  const std::vector<float> before = w.y_data;
  w.record_data();
  EXPECT_TRUE(logged("Error in as161.dll - avs_measure. Error Code = 5"));
  EXPECT_EQ(error_messages_get_all_messages(), "No response from spectrometer hardware!");
  EXPECT_FALSE(w.data_ready);
  EXPECT_FALSE(w.busy);
  EXPECT_EQ(w.y_data, before);
  // A form field that is no whole number starts nothing.
  lib->data_ready_code = 0;
  w.the_parameters->edtInttime = "12a";
  ui().clear_log();
  w.record_data();
  EXPECT_TRUE(logged("'12a' is not a valid integer value."));
  EXPECT_FALSE(w.data_ready);
}

TEST_F(As161, ADarkMeasurementReplacesOnlyTheDarkSpectrum) {
  fast_waits();
  Tavantes_spectrometer w;
  w.y_data.assign(w.y_data.size(), 0.5f);
  simulated_as161_library::detector(0).shutter_closed = true;
  w.typ = measure_dark;
  w.record_data();
  ASSERT_TRUE(w.data_ready);
  const simulated_detector& d = simulated_as161_library::detector(0);
  EXPECT_NEAR(w.dark->y_data[w.dark->no_points / 2], d.offset + d.dark_rate * 100.0, 1e-3);
  for (float v : w.y_data) EXPECT_FLOAT_EQ(v, 0.5f);  // smoothing a constant changes nothing
}

TEST_F(As161, TheInputBoxesTakeWholeNumbersFromOne) {
  Tavantes_spectrometer w;
  for (const char* answer : {"0", "12a", "250"}) ui().queue_answer(answer);
  ui().queue_answer("<cancel>");
  // Integration time: "0" and "12a" are told why and asked again, then "250";
  // scans: cancelled.
  w.edit_parameters();
  EXPECT_TRUE(logged("Error! The new value 0 has not been accepted. Please try again!"));
  EXPECT_TRUE(logged("Error! The new value 12a has not been accepted. Please try again!"));
  EXPECT_EQ(w.the_parameters->inttime, 250u);
  EXPECT_EQ(w.the_parameters->edtInttime, "250");
  EXPECT_EQ(w.the_parameters->avg, 1u);
}

TEST_F(As161, SettingsFromGeneration247On) {
  Tavantes_spectrometer w;
  w.the_parameters->inttime = 250;
  w.the_parameters->avg = 4;
  const auto now = stored(w, 2.47f);
  const auto old = stored(w, 2.46f);
  EXPECT_EQ(now.size(), old.size() + 8);
  Tavantes_spectrometer back;
  load_at(back, now, 2.47f);
  EXPECT_EQ(back.the_parameters->inttime, 250u);
  EXPECT_EQ(back.the_parameters->edtAvg, "4");
  Tavantes_spectrometer older;
  load_at(older, old, 2.46f);
  EXPECT_EQ(older.the_parameters->inttime, 100u);
  EXPECT_EQ(older.the_parameters->avg, 1u);
}

TEST_F(As161, TheHardwareDialogShowsEditsAndWritesTheInstrumentsSettings) {
  Tavantes_spectrometer w;
  Tavantes_parameters& p = *w.the_parameters;
  TAVS_HardwareF& h = *p.my_hardware_access;
  h.FormShow();
  EXPECT_EQ(h.edtDetectorName, "SONY ILX511");
  EXPECT_EQ(h.EditNrOfChan, "2");
  EXPECT_EQ(h.EditNrOfPix, "1024");
  EXPECT_EQ(h.EditI, "300.000");
  EXPECT_EQ(h.Editx1, "0.600000");
  EXPECT_EQ(h.Editx2, "-4.00000E-05");
  EXPECT_EQ(h.Editx3, "0.00000E+00");
  EXPECT_EQ(h.EditSP, "20");
  EXPECT_EQ(h.EditEP, "999");
  h.RadioGroupWLChan = 1;
  h.RadioGroupWLChanClick();
  EXPECT_EQ(h.EditG, "1.250");
  EXPECT_EQ(h.EditO, "-10.000");

  // A comma typed on a system with the point, and a point on one with the comma.
  h.EditG = "1,5";
  h.EditGExit();
  EXPECT_FLOAT_EQ(p.gain[1], 1.5f);
  set_windows_decimalseparator(',');
  h.EditG = "1.75";
  h.EditGExit();
  EXPECT_FLOAT_EQ(p.gain[1], 1.75f);
  h.RadioGroupWLChanClick();
  EXPECT_EQ(h.EditG, "1,750");
  set_windows_decimalseparator('.');
  // Refused entries keep the stored values.
  h.EditG = "abc";
  h.EditGExit();
  EXPECT_TRUE(logged("abc is not a valid value.  "));
  for (const char* count : {"9", "0", "x"}) {
    h.EditNrOfChan = count;
    h.EditNrOfChanExit();
    EXPECT_EQ(p.TotalChannels, 2) << count;
  }
  h.EditSP = "1000";
  h.EditSPExit();
  h.EditEP = "1024";
  h.EditEPExit();
  EXPECT_EQ(p.startpix[1], 20);
  EXPECT_EQ(p.stoppix[1], 999);

  // OK answered No: the instrument's values come back.
  ui().queue_answer("no");
  EXPECT_TRUE(h.OKBtnClick());
  EXPECT_FLOAT_EQ(p.gain[1], 1.25f);

  // OK answered Yes writes channels 0 and 1; the wavelengths follow the new polynomial.
  h.RadioGroupWLChan = 0;
  h.EditI = "310.0";
  h.EditIExit();
  h.RadioGroupWLChan = 1;
  h.EditG = "2.5";
  h.EditGExit();
  h.EditEP = "900";
  h.EditEPExit();
  lib->calls.clear();
  ui().queue_answer("yes");
  h.OKBtnClick();
  std::vector<std::string> writes;
  for (const std::string& c : lib->calls)
    if (c.rfind("AVS_Set", 0) == 0) writes.push_back(c);
  EXPECT_EQ(writes, (std::vector<std::string>{"AVS_SetNumChannels 2", "AVS_SetGain 0 1", "AVS_SetOffset 0 0",
                                              "AVS_SetStartStopPixel 0 20 999", "AVS_SetWLCoef 0", "AVS_SetGain 1 2.5",
                                              "AVS_SetOffset 1 -10", "AVS_SetStartStopPixel 1 20 900",
                                              "AVS_SetWLCoef 1"}));
  EXPECT_FLOAT_EQ(lib->eeprom[1].gain, 2.5f);
  EXPECT_EQ(lib->eeprom[1].stop, 900);
  const simulated_detector& d0 = simulated_as161_library::detector(0);
  EXPECT_EQ(p.wavelength_fields[0], trim(single_to_string(static_cast<float>(lambda(d0, 200) + 10.0), 0, 2)));
  for (int c = 2; c < 8; ++c) EXPECT_EQ(p.wavelength_fields[static_cast<std::size_t>(c)], "");
}

TEST_F(As161, WithoutTheLibraryNothingIsMeasured) {
  use_vendor_libraries(vendor_library_choice::installed);
  unload_as161_library();
  avantes_vis device;
  ui().clear_log();
  device.acquire();
  EXPECT_TRUE(logged("as161 is not installed on this computer"));
  EXPECT_FALSE(device.window().data_ready);
}

}  // namespace
