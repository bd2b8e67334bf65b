// The family windows of the drivers, driven through their own controls on
// the simulated instruments: the Ocean parameter dialog and the export of
// the pixel wavelengths, the OmniDriver list, the tec5 controller's channel
// buttons, the Minolta and MiniScan menus and the webcam's video row and
// camera window. Each is photographed into screenshots/.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "acquisition/gui/spectrometer_window.h"
#include "acquisition/tests/pty_pair.h"
#include "core/folders.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "acquisition/gui/qt_frame_sources.h"
#include "core/gui/text_editors.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "spectrometer_drivers/tests/driver_test_windows.h"
#include "core/tests/stream_test_support.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/gui/driver_windows.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/omt_spectrometer.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "spectrometer_drivers/tec5_library.h"
#include "spectrometer_drivers/vendor_library.h"
#include "views/report_window.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_driver_family_windows_gui", install_driver_test_windows, remove_driver_test_windows);

struct DriverFamilyWindows : ::testing::Test {
  scoped_environment environment_;
  void SetUp() override {
    environment_.set("XDG_CONFIG_HOME", std::getenv("TMPDIR"));
    std::filesystem::create_directories(application_directory());
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    ui().clear_log();
  }
  void TearDown() override {
    T_QCCom32::device_of_port_number() = nullptr;
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  static bool told(const std::string& piece) {
    const auto log = ui().log();
    return std::any_of(log.begin(), log.end(), [&](const auto& q) { return q.text.find(piece) != std::string::npos; });
  }
  template <class W>
  static W& window_of(vexor_object& o) {
    o.show();
    auto* w = dynamic_cast<W*>(o.window());
    if (!w) throw std::runtime_error("window of the wrong class");
    w->resize(1000, 600);
    return *w;
  }
};

TEST_F(DriverFamilyWindows, OmtParametersFromTheButtonAndTheMenuSetUpTheSpectrometerAgain) {
  simulated_detector& d = simulated_instrument("omt");
  d.configured = true;
  d.pixels = 1024;
  d.a0 = 380.0, d.a1 = 0.45, d.a2 = d.a3 = 0.0;
  d.lamp_peak = 300.0;
  omt_USB_single device;
  Tomt_main& m = device.window();
  ASSERT_TRUE(m.hardware_check);
  m.show();
  auto* w = dynamic_cast<Tv_spectrometer_window*>(m.window());
  ASSERT_NE(w, nullptr);
  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  // The button: the dialog shows the settings; its fields are taken.
  when_dialog<Tomt_parameters>(
      [](Tomt_parameters& p) {
        EXPECT_EQ(p.device_id_edit->text(), "No assignment");
        EXPECT_EQ(p.integration_time_edit->text(), "100");
        EXPECT_EQ(p.averaging_edit->text(), "1");
        p.integration_time_edit->setText("40");
        p.averaging_edit->setText("4");
        p.accept();
      },
      "driver_omt_parameters");
  ASSERT_TRUE(trigger_command(w, "toolbar.conf"));
  EXPECT_EQ(m.integration_time, 40u);
  EXPECT_EQ(m.averaging, 4u);
  // The emission now counts for 40 ms: 0.4 of the 100 ms signal.
  d.shutter_closed = true;
  m.DarkSpectrumClick();
  d.shutter_closed = false;
  m.EmissionClick();
  EXPECT_NEAR(m.y_data[500], 40.0 * d.lamp(m.xval(500)), 0.5);
  // The menu, closed with Cancel: what the fields hold is taken all the
  // same; letters keep the setting.
  QAction* menu_entry = command_action(w, "show.parameters");
  ASSERT_NE(menu_entry, nullptr);
  when_dialog<Tomt_parameters>([](Tomt_parameters& p) {
    p.integration_time_edit->setText("25");
    p.averaging_edit->setText("x");
    p.reject();
  });
  menu_entry->trigger();
  EXPECT_EQ(m.integration_time, 25u);
  EXPECT_EQ(m.averaging, 4u);
  set_user_interaction_service(std::move(previous));
  m.hide();
}

TEST_F(DriverFamilyWindows, OceanParameterDialogRefusesBadEntriesAndExportsThePixelWavelengths) {
  person_at_the_screen person;  // the parameter dialog opens only when someone can answer it
  // A USB2000 whose pixels lie at 400 + 0.5 p nm.
  simulated_detector& d = simulated_instrument("ocean");
  d.configured = true;
  d.pixels = 2048;
  d.a0 = 400.0, d.a1 = 0.5, d.a2 = d.a3 = 0.0;
  d.lamp_peak = 20.0, d.offset = 90.0, d.dark_rate = 0.2, d.saturation = 4095.0;
  ocean_usb2000 device;
  Tocean_main& m = device.window();
  m.Initialize_spectrometer();
  auto& w = window_of<Tv_ocean_window>(m);
  EXPECT_EQ(w.adc_label->text(), QStringLiteral("USB2000"));
  EXPECT_EQ(w.spectrometer_label->text(), QStringLiteral("S2000"));

  // Letters as integration time: the message, the dialog again with the
  // entries as typed; then valid entries are taken and the driver set up again.
  when_dialog<Tocean_parameter_dialog>(
      [](Tocean_parameter_dialog& dialog) {
        EXPECT_FALSE(dialog.fan_edit->isEnabled());  // a USB2000 has no fan
        EXPECT_TRUE(dialog.channel_b->isEnabled());
        dialog.int_time_editor->setText(QStringLiteral("ab"));
        dialog.averaging_editor->setText(QStringLiteral("3"));
        when_dialog<Tocean_parameter_dialog>([](Tocean_parameter_dialog& again) {
          EXPECT_EQ(again.int_time_editor->text(), QStringLiteral("ab"));
          again.int_time_editor->setText(QStringLiteral("250"));
          again.pixel_editor->setText(QStringLiteral("2"));
          again.accept();
        });
        dialog.accept();
      },
      "driver_ocean_parameter_dialog");
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_TRUE(told("Error: Check integration time input!"));
  EXPECT_EQ(m.integration_time, 250);
  EXPECT_EQ(m.spectrum_averaging, 3);
  EXPECT_EQ(m.average_pixels, 2);
  EXPECT_TRUE(m.spectrometer_ready);

  // Cancel changes nothing.
  when_dialog<Tocean_parameter_dialog>([](Tocean_parameter_dialog& dialog) {
    dialog.int_time_editor->setText(QStringLiteral("10"));
    dialog.reject();
  });
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_EQ(m.integration_time, 250);

  // The pixel wavelengths from the current cell (C5) down.
  Treport_window book;
  set_report_window(&book);
  book.set_selection(3, 5, 3, 5);
  ASSERT_TRUE(trigger_command(&w, "workbook.export_original_wavelength"));
  set_report_window(nullptr);
  EXPECT_DOUBLE_EQ(book.read_cell_number(book.active_sheet_name(), 5, 3), 400.0);
  EXPECT_DOUBLE_EQ(book.read_cell_number(book.active_sheet_name(), 5 + 1000, 3), 900.0);
  EXPECT_DOUBLE_EQ(book.read_cell_number(book.active_sheet_name(), 5 + 2047, 3), 1423.5);
  EXPECT_TRUE(book.cell_is_empty(book.active_sheet_name(), 5 + 2048, 3));
  EXPECT_TRUE(book.cell_is_empty(book.active_sheet_name(), 4, 3));

  // Without a workbook: a message, nothing else.
  EXPECT_FALSE(m.Exportoriginalwavelength1Click());
  EXPECT_TRUE(told("The workbook is not available."));

  // A saturating lamp shows the overexposure on the panel.
  d.lamp_peak = 400.0;
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_emission"));
  w.refresh();
  EXPECT_EQ(w.overexposed_label->text(), QStringLiteral("Raw spectrum overexposed!"));
  screenshot(&w, "driver_ocean_overexposed");
  m.hide();
}

TEST_F(DriverFamilyWindows, OmniListsTheSpectrometersFoundAndTakesTheSelectedOne) {
  person_at_the_screen person;  // the parameter dialog opens only when someone can answer it
  simulated_omni_serials() = {"USB2+H01234", "QE65000"};
  ocean_omni device;
  Tocean_omni_spectrometer& m = device.omni_window();
  auto& w = window_of<Tv_ocean_omni_window>(m);
  ASSERT_TRUE(trigger_command(&w, "toolbar.search_spectrometers"));
  ASSERT_EQ(w.spectrometer_ids->count(), 2);
  EXPECT_EQ(w.spectrometer_ids->item(1)->text(), QStringLiteral("QE65000"));
  w.spectrometer_ids->setCurrentRow(1);
  EXPECT_EQ(m.selected_id, 1);
  // The parameter button selects that spectrometer; OK sets it up again.
  when_dialog<Tocean_parameter_dialog>([](Tocean_parameter_dialog& dialog) { dialog.accept(); });
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_EQ(m.my_index, 1);
  EXPECT_EQ(m.serial_number, "QE65000");
  EXPECT_FALSE(w.adc_label->isVisible());  // no controller labels for the OmniDriver
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_emission"));
  EXPECT_GT(*std::max_element(m.y_data.begin(), m.y_data.end()), 100.0f);
  m.auto_scale_graphics(true, true);
  screenshot(&w, "driver_omni_device_list");
  m.hide();
  simulated_omni_serials() = {"USB2+H01234"};
}

TEST_F(DriverFamilyWindows, Tec5ControllerButtonsActOnTheirOwnChannel) {
  unload_tec5_library();
  tec5_USB_triple device;
  Ttec5_spectrometer_controller& c = *device.the_controller();
  device.slave(2).my_channel = 3;
  auto& w = window_of<Tv_tec5_controller_window>(c);
  ASSERT_NE(command_action(&w, "options.channel_assignment_3"), nullptr);
  EXPECT_EQ(command_action(&w, "options.channel_assignment_4"), nullptr);
  QAction* assignment_1 = command_action(&w, "options.channel_assignment_1");
  ASSERT_NE(assignment_1, nullptr);
  EXPECT_EQ(assignment_1->text(), QStringLiteral("Set channel assignment 1 "));
  EXPECT_EQ(w.channel_button(3, 4)->text(), QStringLiteral("Int. time"));

  // "Int. time" of channel 2: stored in the second slave, sent to its tec5 channel 3.
  ui().queue_answer("25");
  QTest::mouseClick(w.channel_button(2, 4), Qt::LeftButton);
  EXPECT_EQ(device.slave(2).int_time, 25);
  ASSERT_FALSE(simulated_tec5()->inttime_calls.empty());
  EXPECT_EQ(simulated_tec5()->inttime_calls.back(), std::make_pair(3, 25.0));
  const std::int32_t averaging = device.slave(1).averaging;
  ui().queue_answer("abc");
  QTest::mouseClick(w.channel_button(1, 5), Qt::LeftButton);
  EXPECT_EQ(device.slave(1).averaging, averaging);

  // Dark with the shutter closed, reference and sample with a coated glass in front.
  for (int ch = 1; ch <= 3; ++ch) simulated_tec5_library::detector(ch).shutter_closed = true;
  for (int ch = 1; ch <= 3; ++ch) QTest::mouseClick(w.channel_button(ch, 2), Qt::LeftButton);
  for (int ch = 1; ch <= 3; ++ch) simulated_tec5_library::detector(ch).shutter_closed = false;
  for (int ch = 1; ch <= 3; ++ch) QTest::mouseClick(w.channel_button(ch, 1), Qt::LeftButton);
  const auto glass = [](double nm) { return 0.08 + 0.3 * std::exp(-std::pow((nm - 1100.0) / 500.0, 2)); };
  for (int ch = 1; ch <= 3; ++ch) simulated_tec5_library::detector(ch).sample = glass;
  for (int ch = 1; ch <= 3; ++ch) QTest::mouseClick(w.channel_button(ch, 0), Qt::LeftButton);
  const Ttec5_slave& first = device.slave(1);
  const float nm = first.min + 0.5f * (first.max - first.min);
  EXPECT_NEAR(first.interpol(1e7f / nm), glass(nm), 0.01);
  screenshot(&w, "driver_tec5_controller_buttons");

  // Channel assignment 1 through the menu.
  ui().queue_answer("4");
  ASSERT_TRUE(trigger_command(&w, "options.channel_assignment_1"));
  EXPECT_EQ(device.slave(1).my_channel, 4);

  // "Graphics options": the edited text replaces the options line by line,
  // Cancel keeps them.
  ui().queue_answer("raw signals\r\nsecond line");
  ASSERT_TRUE(trigger_command(&w, "options.graphics_options"));
  EXPECT_EQ(c.graphics_options, (std::vector<std::string>{"raw signals", "second line"}));
  ui().queue_answer("<cancel>");
  ASSERT_TRUE(trigger_command(&w, "options.graphics_options"));
  EXPECT_EQ(c.graphics_options.size(), 2u);
  // With a person at the screen the program's text editor window opens on
  // the options; closing it takes its text.
  {
    auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
    when_dialog<Teditor>(
        [](Teditor& e) {
          EXPECT_EQ(e.windowTitle(), "Graphics options");
          EXPECT_EQ(e.thelines->toPlainText(), "raw signals\nsecond line\n");
          e.thelines->setPlainText("raw signals");
          e.close();
        },
        "driver_tec5_graphics_options_editor");
    ASSERT_TRUE(trigger_command(&w, "options.graphics_options"));
    EXPECT_EQ(c.graphics_options, (std::vector<std::string>{"raw signals"}));
    set_user_interaction_service(std::move(previous));
  }
  c.hide();
  unload_tec5_library();
}

TEST_F(DriverFamilyWindows, MinoltaAndMiniScanMenus) {
  // The instrument answers "CPR" and "MES" (39 values of a rising reflectance in percent).
  pty_pair pty("family_minolta");
  ASSERT_TRUE(pty.ready());
  bool silent = false;
  pty.start_simulator([&silent](const std::string& chunk) -> std::string {
    if (silent) return {};
    if (chunk.find("CPR") != std::string::npos) return "OK00,0,0\r\n";
    if (chunk.find("MES") == std::string::npos) return {};
    std::string r = "OK00";
    for (int k = 0; k < 39; ++k) r += "," + std::to_string(5 + k) + ".00";
    return r + "\r\n";
  });
  const std::string path = pty.device_end;
  T_QCCom32::default_timeouttime() = 400;
  T_QCCom32::default_poll_ms() = 50;
  T_QCCom32::device_of_port_number() = [path](std::int32_t) { return path; };
  minolta_spectrometer cm;
  auto& w = window_of<Tv_minolta_window>(cm.window());
  QAction* transmittance = command_action(&w, "toolbar.measure_transmittance");
  QAction* dark = command_action(&w, "toolbar.measure_dark");
  QAction* reflectance = command_action(&w, "toolbar.measure_reflectance");
  QAction* communication = command_action(&w, "toolbar.conf");
  ASSERT_TRUE(transmittance && dark && reflectance && communication);
  EXPECT_FALSE(transmittance->isVisible());
  EXPECT_FALSE(dark->isVisible());
  EXPECT_TRUE(reflectance->isVisible());
  EXPECT_EQ(communication->text(), QStringLiteral("Communication"));
  // "Initialize" stands just before "Communication".
  QList<QAction*> bar;
  for (QToolBar* b : w.findChildren<QToolBar*>())
    if (b->actions().contains(communication)) bar = b->actions();
  const qsizetype conf = bar.indexOf(communication);
  ASSERT_GT(conf, 0);
  EXPECT_EQ(command_id(bar[conf - 1]), "toolbar.initialize");
  QAction* log = command_action(&w, "options.log_transfer_data");
  ASSERT_NE(log, nullptr);
  log->trigger();
  EXPECT_TRUE(cm.window().log_transfer_data);
  EXPECT_TRUE(log->isChecked());
  reflectance->trigger();
  EXPECT_NEAR(cm.window().y_data[38], 0.43, 1e-5);  // 740 nm: 43 %
  ui().clear_log();
  silent = true;
  ASSERT_TRUE(trigger_command(&w, "toolbar.initialize"));  // "Initialize" with the instrument silent
  EXPECT_TRUE(told("No response from spectrometer"));
  cm.window().auto_scale_graphics(false, true);
  screenshot(&w, "driver_minolta_window");
  cm.window().hide();
  T_QCCom32::default_timeouttime() = 8000;
  T_QCCom32::default_poll_ms() = 500;

  // The customer-1 MiniScan measures a coated glass three times: film side,
  // film side before a mirror of reflectance Rs (Rf + T^2 Rs / (1 - Rs Rg)),
  // glass side.
  const double Rs = 0.9;
  const auto Rf = [](int i) { return 0.05 + 0.002 * i; };
  const auto Rg = [](int i) { return 0.04 + 0.001 * i; };
  const auto T = [](int i) { return 0.6 + 0.005 * i; };
  pty_pair miniscan_pty("family_miniscan");
  ASSERT_TRUE(miniscan_pty.ready());
  int measurement = 0;
  miniscan_pty.start_simulator([&](const std::string& chunk) -> std::string {
    if (chunk.find('\xAA') != std::string::npos) return std::string(1, '\xAA');
    if (chunk.find("\x01\x40\x45\x86") == std::string::npos) return {};
    std::string reply = "OK";
    char field[16];
    for (int i = 0; i < 31; ++i) {
      const double r = measurement == 0 ? Rf(i) : measurement == 1 ? Rf(i) + T(i) * T(i) * Rs / (1.0 - Rs * Rg(i)) : Rg(i);
      std::snprintf(field, sizeof field, "%7.3f", 100.0 * r);
      reply += field;
    }
    ++measurement;
    return reply;
  });
  const std::string miniscan_path = miniscan_pty.device_end;
  T_QCCom32::device_of_port_number() = [miniscan_path](std::int32_t) { return miniscan_path; };
  miniscan_spectrometer_c1 scan;
  scan.window().rs->y_data.assign(31, static_cast<float>(Rs));
  scan.acquire();
  ASSERT_EQ(measurement, 3);
  for (int i = 0; i < 31; i += 6) EXPECT_NEAR(scan.window().t[static_cast<std::size_t>(i)], T(i), 1e-3) << i;
  auto& s = window_of<Tv_miniscan_window>(scan.window());
  ASSERT_NE(command_action(&s, "options.mirror_reflectance"), nullptr);
  EXPECT_FALSE(s.Import1->menuAction()->isVisible());
  ui().queue_answer("2");  // the third item, "Com3"
  ASSERT_TRUE(trigger_command(&s, "options.connection_parameters"));
  EXPECT_EQ(scan.window().serial_port.nPort, 3);
  ASSERT_TRUE(trigger_command(&s, "options.mirror_reflectance"));
  EXPECT_TRUE(scan.window().rs->window() && scan.window().rs->window()->visible());
  scan.window().rs->hide();
  screenshot(&s, "driver_miniscan_customer_1_window");
  scan.window().hide();
}

TEST_F(DriverFamilyWindows, WebcamVideoRowAndCameraWindow) {
  ASSERT_TRUE(simulated_camera::write_calibration(file_in_application_directory("public lab DIY spectrometer.csv")));
  public_lab_diy_spectrometer device;
  Tpublic_lab_diy_spectrometer& m = device.window();
  auto& w = window_of<Tv_public_lab_window>(m);
  ui().queue_answer("241");
  ASSERT_TRUE(trigger_command(&w, "toolbar.row_set"));
  EXPECT_EQ(m.y_offset, 241);
  ASSERT_TRUE(trigger_command(&w, "toolbar.row_up"));
  EXPECT_EQ(m.y_offset, 240);
  EXPECT_EQ(w.y_offset_label->text(), QStringLiteral("Y offset: 240"));
  ui().queue_answer("0");
  ASSERT_TRUE(trigger_command(&w, "toolbar.row_set"));
  EXPECT_TRUE(told("Selected Y offset: 0.  This value is not accepted. Please try again!"));
  EXPECT_EQ(m.y_offset, 240);

  // The camera window: the simulated camera chosen and started, a spectrum read.
  ASSERT_TRUE(trigger_command(&w, "camera"));
  Tcamera_control_window* camera = w.camera_window();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->ComboBox_Cams->count(), 1);
  camera->ComboBox_Cams->setCurrentIndex(0);
  QTest::mouseClick(camera->SpeedButton_RunVideo, Qt::LeftButton);
  EXPECT_TRUE(m.the_camera->running);
  EXPECT_EQ(m.name_of_camera, simulated_camera::camera_name);
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_emission"));
  camera->refresh();
  EXPECT_FALSE(camera->frame_video1->pixmap().isNull());
  // The row read is marked white in the frame.
  EXPECT_EQ(m.video_image.at(100, 240), 0xFFFFFFu);
  screenshot(camera, "driver_webcam_camera_window");
  screenshot(&w, "driver_webcam_window");
  m.hide();
  std::filesystem::remove(file_in_application_directory("public lab DIY spectrometer.csv"));
}

// The webcam spectrometer on the machine's camera path, fed by a clip of the
// colour bars: the camera window lists and starts it, and the frames reach
// the spectrometer as 0xRRGGBB pixels.
TEST_F(DriverFamilyWindows, WebcamTakesTheFramesOfTheCameraPath) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / "webcam_clip";
  std::filesystem::create_directories(folder);
  const std::string clip = (folder / "bars.avi").string();
  const std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=60 ! "
                              "video/x-raw,width=160,height=120,framerate=15/1 ! jpegenc ! avimux ! filesink location='" +
                              clip + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(clip))
    GTEST_SKIP() << "gst-launch-1.0 with the base and good plug-ins is needed to make the clip (tools/setup.sh)";
  use_vendor_libraries(vendor_library_choice::installed);
  public_lab_diy_spectrometer device;
  Tpublic_lab_diy_spectrometer& m = device.window();
  auto* inner = new zamp_video::qt_video_file_frame_source(QString::fromStdString(clip));
  m.the_camera->source = std::make_unique<qt_webcam_frame_source>(std::unique_ptr<zamp_video::frame_source>(inner));
  m.the_camera->ComboBox_Cams = m.the_camera->source->cameras();
  auto& w = window_of<Tv_public_lab_window>(m);
  ASSERT_TRUE(trigger_command(&w, "camera"));
  Tcamera_control_window* camera = w.camera_window();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->ComboBox_Cams->count(), 1);
  EXPECT_EQ(camera->ComboBox_Cams->itemText(0), "bars.avi");
  camera->ComboBox_Cams->setCurrentIndex(0);
  QTest::mouseClick(camera->SpeedButton_RunVideo, Qt::LeftButton);
  EXPECT_TRUE(m.the_camera->running);
  QTRY_VERIFY_WITH_TIMEOUT(inner->frames_received() >= 3, 15000);
  video_frame frame;
  ASSERT_TRUE(m.the_camera->GetBitmap(frame));
  EXPECT_EQ(frame.width, 160);
  EXPECT_EQ(frame.height, 120);
  // The leftmost bar is white, the next yellow (no blue), within JPEG's steps.
  const std::uint32_t c = frame.at(10, 20), y = frame.at(34, 20);
  for (int shift : {16, 8, 0}) EXPECT_GE(static_cast<int>((c >> shift) & 0xFF), 235) << shift;
  EXPECT_GE(static_cast<int>((y >> 16) & 0xFF), 235);
  EXPECT_LE(static_cast<int>(y & 0xFF), 30);
  // A measurement reads a row of the frame; the camera window shows it.
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_emission"));
  EXPECT_EQ(m.video_image.width, 160);
  camera->refresh();
  EXPECT_FALSE(camera->frame_video1->pixmap().isNull());
  screenshot(camera, "driver_webcam_clip_frames");
  m.hide();
}

}  // namespace
