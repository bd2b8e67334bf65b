// The serial instruments (MiniScan, Minolta CM-2600d and CM-2002, spegg)
// against simulators on the other end of a socat pseudo-terminal pair:
// their values arrive as the instrument sent them, garbled and missing
// replies are reported and end within the set limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "acquisition/tests/pty_pair.h"
#include "core/folders.h"
#include "core/tests/scoped_environment.h"
#include "core/timing.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/vendor_library.h"
#include "spectrometer_drivers/nir_serial_spectrometer.h"

namespace {

// The timeouts and the port mapping are static defaults shared by every T_QCCom32. SetUp shortens
// the waits so that tests with a silent instrument end quickly, and TearDown restores the values
// for other tests in the process.
struct SerialInstruments : ::testing::Test {
  void SetUp() override {
    ui().clear_log();
    T_QCCom32::default_timeouttime() = 400;
    T_QCCom32::default_poll_ms() = 50;
  }
  void TearDown() override {
    T_QCCom32::default_timeouttime() = 8000;
    T_QCCom32::default_poll_ms() = 500;
    // Drops the mapping because it names the pseudo-terminal of the test that has just ended.
    T_QCCom32::device_of_port_number() = nullptr;
  }
  static bool told(const std::string& piece) {
    const auto log = ui().log();
    return std::any_of(log.begin(), log.end(), [&](const auto& q) { return q.text.find(piece) != std::string::npos; });
  }
  void point_ports_at(pty_pair& pty) {
    // The path is copied into the mapping, so it does not depend on the lifetime of the pty
    // object. The port number is ignored: whatever port a device asks for, it gets this one.
    const std::string path = pty.device_end;
    T_QCCom32::device_of_port_number() = [path](std::int32_t) { return path; };
  }
};

// 31 fields of 7 characters after the instrument's two-letter head.
std::string miniscan_reply(const std::vector<std::string>& fields) {
  std::string r = "OK";
  // Right-aligns each field in 7 characters and cuts longer ones, so "60.00" gets two blanks in
  // front. Taking the minimum keeps the unsigned subtraction from wrapping around for long fields.
  // With 31 fields the reply has 2 + 217 = 219 characters.
  for (const std::string& f : fields) r += std::string(7 - std::min<std::size_t>(f.size(), 7), ' ') + f.substr(0, 7);
  return r;
}

std::vector<std::string> percent_fields(double (*percent)(int)) {
  std::vector<std::string> f;
  char text[16];
  for (int i = 0; i < 31; ++i) {
    std::snprintf(text, sizeof text, "%.2f", percent(i));
    f.push_back(text);
  }
  return f;
}

// Gives each field a different value, from 60 to 90 percent, so a field stored at the wrong index
// is noticed.
double mirror_percent(int i) { return 60.0 + i; }

TEST_F(SerialInstruments, MiniScanReadsItsSpectrumAndReportsGarbledAndMissingReplies) {
  pty_pair pty("miniscan");
  ASSERT_TRUE(pty.ready());
  // The simulator captures this by reference, so changing it between acquisitions changes the next
  // reply.
  enum { good, garbled, silent } mode = good;
  pty.start_simulator([&](const std::string& chunk) -> std::string {
    // Two exchanges are simulated: a chunk with the byte AA is answered with the same byte, and
    // the measuring command with a spectrum. Other input gets no answer.
    if (chunk.find('\xAA') != std::string::npos) return std::string(1, '\xAA');
    if (chunk.find("\x01\x40\x45\x86") == std::string::npos) return {};
    std::vector<std::string> fields = percent_fields(mirror_percent);
    // The garbled text is also exactly 7 characters long, so the fields after it keep their
    // positions and can still be checked.
    if (mode == garbled) fields[5] = "  4x.1a";
    // Only the measurement stays unanswered. The AA exchange above still works, so the timeout
    // arises while waiting for the spectrum.
    if (mode == silent) return {};
    return miniscan_reply(fields);
  });
  point_ports_at(pty);
  miniscan_spectrometer device;
  Tminiscan_data& w = device.window();
  w.serial_port.response_time = 300;
  device.acquire();
  ASSERT_EQ(w.y_data.size(), 31u);
  // The instrument sends percent and the window stores fractions: 60.00 becomes 0.6.
  for (int i = 0; i < 31; ++i) EXPECT_NEAR(w.y_data[static_cast<std::size_t>(i)], 0.01 * mirror_percent(i), 1e-6);
  EXPECT_NE(pty.received().find(std::string("\x01\x40\x45\x86\n", 5)), std::string::npos);

  // A garbled field: the message, every other field is stored.
  std::fill(w.y_data.begin(), w.y_data.end(), 0.0f);
  mode = garbled;
  device.acquire();
  EXPECT_TRUE(told("Error converting MiniScan output!"));
  // Zero here means that nothing was stored, because y_data was cleared before the acquisition.
  // The neighbour, 66.00 percent, arrives as 0.66.
  EXPECT_EQ(w.y_data[5], 0.0f);
  EXPECT_NEAR(w.y_data[6], 0.66f, 1e-6);

  // No answer: the timeout, no retry without a person, nothing stored.
  ui().clear_log();
  mode = silent;
  std::fill(w.y_data.begin(), w.y_data.end(), 0.0f);
  device.acquire();
  EXPECT_TRUE(told("Timeout of serial port"));
  EXPECT_TRUE(told("Timeout waiting for response."));
  EXPECT_TRUE(told("Error converting MiniScan output!"));
  EXPECT_TRUE(std::all_of(w.y_data.begin(), w.y_data.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(SerialInstruments, MiniScanReplyLengths) {
  const std::string full = miniscan_reply(percent_fields(mirror_percent));
  std::array<float, 31> v{};
  std::array<bool, 31> parsed{};
  EXPECT_TRUE(Tminiscan_data::parse_reply(full, v, parsed));
  // From the first blank on: 217 characters parse, 216 do not.
  const std::string exact = full.substr(full.find(' '));
  // The first field, "60.00", is padded with blanks, so cutting at the first blank removes just
  // the "OK" and leaves 31 * 7 characters.
  ASSERT_EQ(exact.size(), 217u);
  EXPECT_TRUE(Tminiscan_data::parse_reply(exact, v, parsed));
  EXPECT_FALSE(Tminiscan_data::parse_reply(exact.substr(0, 216), v, parsed));
  // Long enough, but without a blank and without numbers.
  EXPECT_FALSE(Tminiscan_data::parse_reply(std::string(230, 'x'), v, parsed));
}

TEST_F(SerialInstruments, CustomerOneDerivesTransmittanceFromThreeMeasurements) {
  pty_pair pty("miniscan_c1");
  ASSERT_TRUE(pty.ready());
  // A glass with film-side reflectance 10 %, glass-side 8 % and T = 0.7
  // behind a mirror of reflectance 0.9 returns Rf + T^2 Rs / (1 - Rs Rg).
  const double Rf = 0.10, Rg = 0.08, T = 0.7, Rs = 0.9;
  int measurement = 0;
  pty.start_simulator([&](const std::string& chunk) -> std::string {
    if (chunk.find('\xAA') != std::string::npos) return std::string(1, '\xAA');
    if (chunk.find("\x01\x40\x45\x86") == std::string::npos) return {};
    // The counter decides which reading is returned: film side, film side with the mirror behind
    // the glass, then glass side. The second is 0.1 + 0.49 * 0.9 / (1 - 0.072) = 0.57522, sent as
    // "57.521". The device has to measure in this order for T = 0.7 to come out.
    const double r = measurement == 0 ? Rf : measurement == 1 ? Rf + T * T * Rs / (1.0 - Rs * Rg) : Rg;
    ++measurement;
    // Six characters fit the field width of 7, so each field keeps a leading blank. Cutting
    // "57.521552" to "57.521" changes the reflectance by less than 1e-5, well inside the
    // tolerances below.
    std::vector<std::string> fields(31, std::to_string(100.0 * r).substr(0, 6));
    return miniscan_reply(fields);
  });
  point_ports_at(pty);
  miniscan_spectrometer_c1 device;
  Tminiscan_special1& w = device.window();
  w.rs->y_data.assign(31, static_cast<float>(Rs));
  // A mirror with one value of 0 stops before any prompt.
  w.rs->y_data[3] = 0.0f;
  device.acquire();
  EXPECT_TRUE(told("Warnung! Spektrum des hinterlegten Spiegels ist nicht korrekt."));
  // No measuring command reached the simulator, so the mirror check comes before any communication
  // that would start a measurement.
  EXPECT_EQ(measurement, 0);
  w.rs->y_data[3] = static_cast<float>(Rs);
  device.acquire();
  ASSERT_EQ(measurement, 3);
  for (std::size_t i = 0; i < 31; i += 10) EXPECT_NEAR(w.t[i], T, 2e-4);
  std::vector<float> data;
  float lo = 0, hi = 0;
  std::int32_t n = 0;
  spec_unit_type unit{};
  // Selection 3 exports the glass-side reflectance, the last of the three measurements.
  device.export_spectrum(lo, hi, n, unit, data, 3);
  ASSERT_EQ(n, 31);
  EXPECT_NEAR(data[0], Rg, 1e-5);
}

TEST_F(SerialInstruments, MinoltaStatusCodesValuesAndSilence) {
  pty_pair pty("minolta");
  ASSERT_TRUE(pty.ready());
  // Captured by reference: each section below sets the text that the next MES command receives.
  std::string measurement_reply;
  pty.start_simulator([&](const std::string& chunk) -> std::string {
    if (chunk.find("CPR") != std::string::npos) return "OK00,0,0\r\n";
    if (chunk.find("MES") != std::string::npos) return measurement_reply;
    return {};
  });
  point_ports_at(pty);
  // The constructor already sends CPR, so the simulator and the port mapping must be in place
  // before this line.
  minolta_spectrometer device;
  Tminolta_main& w = device.window();
  EXPECT_NE(pty.received().find("CPR\n"), std::string::npos);
  EXPECT_FALSE(told("No response from spectrometer"));

  std::string values;
  for (int k = 0; k < 39; ++k) values += "," + std::to_string(20 + k) + ".5";
  // The status code comes first and the values follow after commas: "OK00,20.5,21.5" and so on up
  // to 58.5 percent.
  measurement_reply = "OK00" + values + "\r\n";
  device.acquire();
  ASSERT_EQ(w.raw->y_data.size(), 39u);
  for (int k = 0; k < 39; k += 7) EXPECT_NEAR(w.raw->y_data[static_cast<std::size_t>(k)], 0.01 * (20.5 + k), 1e-6);

  // An instrument error: its text, no values.
  measurement_reply = "ER25\r\n";
  device.acquire();
  EXPECT_TRUE(told("Dummy name Error ER25: Incorrect lens position. Check aperture swithing lever."));
  // A garbled value and a minus sign.
  measurement_reply = "OK00,12.5,1.2.3,-1.5\r\n";
  device.acquire();
  // "1.2.3" causes the message, yet the values around it keep their own indices: 12.5 is stored as
  // 0.125, and -1.5 without its sign as 0.015.
  EXPECT_TRUE(told("Error in received data"));
  EXPECT_NEAR(w.raw->y_data[0], 0.125, 1e-6);
  EXPECT_NEAR(w.raw->y_data[2], 0.015, 1e-6);
  // No reply within the limit.
  ui().clear_log();
  // An empty reply makes the simulator send nothing, just as for an unknown command.
  measurement_reply.clear();
  device.acquire();
  EXPECT_TRUE(told("Minolta CM-2600d timeout! No spectrum received."));
  // Emission is refused.
  w.typ = measure_emission;
  device.acquire();
  EXPECT_TRUE(told("This spectrum type is not supported by Minolta spectrometers!"));
}

TEST_F(SerialInstruments, MinoltaCm2002RunsItsCommandFile) {
  const char* tmp = std::getenv("TMPDIR");
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", tmp ? tmp : ".");
  std::filesystem::create_directories(application_directory());
  const std::string commands = file_in_application_directory("mino_r.ser");
  // The temporary stream is closed at the end of this statement, so the commands are on disk
  // before the device needs them.
  std::ofstream(commands) << "#3\nMEAS,1\n";
  pty_pair pty("minolta2");
  ASSERT_TRUE(pty.ready());
  bool garble = false;
  pty.start_simulator([&](const std::string& chunk) -> std::string {
    if (chunk.find("CPR") != std::string::npos) return "OK00,0,0\r\n";
    if (chunk.find("MEAS,1") == std::string::npos) return {};
    std::string reply = "OK00";
    for (int k = 0; k < 31; ++k) reply += "\n" + std::to_string(30 + k) + ".25";
    // Replaces value 5 by text of the same length. Value 6, 36.25 percent, must still arrive at
    // index 6 as 0.3625.
    if (garble) reply.replace(reply.find("35.25"), 5, "3x.25");
    return reply + "\n";
  });
  point_ports_at(pty);
  minolta_2_spectrometer device;
  Tminolta_main& w = device.window();
  EXPECT_EQ(w.dev_nop, 31);
  device.acquire();
  // The file's "#3" is the single byte 3 and a line feed.
  EXPECT_NE(pty.received().find(std::string("\x03\n", 2)), std::string::npos);
  ASSERT_EQ(w.raw->y_data.size(), 31u);
  for (int k = 0; k < 31; k += 10) EXPECT_NEAR(w.raw->y_data[static_cast<std::size_t>(k)], 0.01 * (30.25 + k), 1e-6);
  EXPECT_FALSE(told("Error in received data"));
  garble = true;
  device.acquire();
  EXPECT_TRUE(told("Error in received data"));
  EXPECT_NEAR(w.raw->y_data[6], 0.3625, 1e-6);
  // A command file written with Windows line ends sends the same bytes.
  garble = false;
  // Empties the record so that it holds the bytes of one acquisition only. Otherwise the CPR
  // exchange and the earlier runs would be part of the comparison.
  pty.clear_received();
  device.acquire();
  const std::string sent_for_lf = pty.received();
  // Binary mode writes the carriage returns exactly as given.
  std::ofstream(commands, std::ios::binary | std::ios::trunc) << "#3\r\nMEAS,1\r\n";
  pty.clear_received();
  device.acquire();
  EXPECT_EQ(pty.received(), sent_for_lf);
  EXPECT_NEAR(w.raw->y_data[6], 0.3625, 1e-6);
  std::filesystem::remove(commands);
}

TEST_F(SerialInstruments, SpeggCalibrationHexSpectrumAndIntegrationTime) {
  pty_pair pty("spegg");
  ASSERT_TRUE(pty.ready());
  simulated_detector d;
  d.pixels = 256;
  d.a0 = 901.5, d.a1 = 1.5, d.a2 = d.a3 = 0.0;
  d.lamp_centre = 1100.0, d.lamp_width = 200.0, d.lamp_peak = 200.0;
  // Starts at a value different from the window's 20, so the check after connect() proves that the
  // setting was really sent.
  double time_ms = 250.0;
  std::string pending;
  pty.start_simulator([&](const std::string& chunk) -> std::string {
    // A command may arrive split over several chunks, or several in one chunk. The text is
    // collected here, and the loop takes out each line ended by "\n\r", leaving an unfinished rest
    // for the next call.
    pending += chunk;
    std::string reply;
    for (std::size_t end; (end = pending.find("\n\r")) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      if (line == "get_flash c") reply += "a0.0b1.5c900.0sf1";
      // 21 is the length of "set_integration_time " including its blank, so the number starts
      // there.
      if (line.rfind("set_integration_time ", 0) == 0) time_ms = std::stod(line.substr(21));
      if (line == "measure") {
        char hex[16];
        // The answer begins with the temperature, hexadecimal 1F = 31, followed by one hexadecimal
        // count per pixel, each with a blank after it.
        reply += "1F ";
        for (double c : d.acquire(time_ms, 1)) {
          std::snprintf(hex, sizeof hex, "%X ", static_cast<unsigned>(std::lround(c)));
          reply += hex;
        }
        reply += "\n";
      }
    }
    return reply;
  });
  zezez device;
  Tspegg_main& w = device.window();
  w.port_name = pty.device_end;
  w.integration_time = 20;
  ASSERT_TRUE(w.connect());
  EXPECT_FLOAT_EQ(w.coeff_b, 1.5f);
  EXPECT_FLOAT_EQ(w.coeff_c, 900.0f);
  EXPECT_EQ(time_ms, 20.0);
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  EXPECT_EQ(w.temperature, 31);
  EXPECT_EQ(w.dev_nop, 256);
  // Pixels count from 1 in this calibration: 900 + 1.5 * 1 = 901.5 and 900 + 1.5 * 256 = 1284. The
  // simulated detector counts from 0, hence its a0 of 901.5.
  EXPECT_FLOAT_EQ(w.dev_min, 901.5f);
  EXPECT_FLOAT_EQ(w.dev_max, 1284.0f);
  EXPECT_EQ(w.last_measure_wait_ms, 120);
  d.shutter_closed = false;
  w.EmissionClick();
  const std::vector<float> at20 = w.y_data;
  // Counts above dark: the lamp's rate times the integration time.
  EXPECT_NEAR(at20[133], 20.0 * d.lamp(d.wavelength(133)), 1.0);
  EXPECT_FALSE(device.object_command("zezez1 ", "set integration time, 1, 50.4"));
  // Until this call the device has another name, so the command above is refused. Afterwards case
  // and surrounding blanks in the name do not matter.
  device.accept_value(1, "ZEZEZ1 ");
  EXPECT_TRUE(device.object_command("zezez1", "set integration time, 1, 50.4"));
  // The command returns without an answer from the instrument, so the simulator gets time to read
  // it. 50.4 arrives as 50 whole milliseconds.
  Delay(50);
  EXPECT_EQ(time_ms, 50.0);
  // The wait of a measurement uses the stored setting; the signal follows the sent one.
  w.integration_time = 50;
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  d.shutter_closed = false;
  w.EmissionClick();
  // 50 ms against 20 ms gives 2.5, provided that a new dark was taken for the longer time.
  EXPECT_NEAR(w.y_data[133] / at20[133], 2.5, 0.01);
  EXPECT_EQ(device.milliseconds_for_data_acquisition(), 51);
}

TEST_F(SerialInstruments, SpeggAnswers) {
  Tspegg_main w;
  w.take_calibration("a0.0b1.5c900.0sf1");
  EXPECT_FLOAT_EQ(w.coeff_b, 1.5f);
  w.take_calibration("garbage");
  // An unreadable answer sets all three coefficients to NaN instead of keeping the previous
  // calibration. The valid answer is therefore given again before any spectrum is taken.
  EXPECT_TRUE(std::isnan(w.coeff_a) && std::isnan(w.coeff_b) && std::isnan(w.coeff_c));
  w.take_calibration("a0.0b1.5c900.0sf1");
  // The first number is the temperature, so two counts remain: 3FF = 1023 and 10 = 16.
  EXPECT_TRUE(w.take_spectrum_answer("20 3FF 10 "));
  EXPECT_EQ(w.dev_nop, 2);
  EXPECT_EQ(w.raw->y_data[0], 1023.0f);
  ui().clear_log();
  EXPECT_FALSE(w.take_spectrum_answer("20 3FG 10 "));
  EXPECT_TRUE(told("'3FG' is not a valid hexadecimal number"));
  // Counts are 32-bit: 0x7FFFFFFF is the largest, 0x80000000 and a temperature
  // beyond it are refused and keep the spectrum.
  EXPECT_TRUE(w.take_spectrum_answer("20 7FFFFFFF 0 "));
  // A float cannot hold 2147483647 exactly, and both sides round to 2147483648. The integer
  // max_signal in the next line checks the exact value.
  EXPECT_EQ(w.raw->y_data[0], 2147483647.0f);
  EXPECT_EQ(w.max_signal, 2147483647);
  EXPECT_EQ(w.min_signal, 0);
  // In turn: a count one above the limit, a temperature above it, and a count with more digits
  // than 32 bits can hold.
  for (const char* bad : {"20 80000000 10 ", "90900f00 10 10 ", "20 FFFFFFFFFFFFFF 1 "}) {
    ui().clear_log();
    EXPECT_FALSE(w.take_spectrum_answer(bad)) << bad;
    EXPECT_TRUE(told("is not a valid hexadecimal number of 32 bits")) << bad;
    EXPECT_EQ(w.raw->y_data[0], 2147483647.0f) << bad;
  }
}

}  // namespace
