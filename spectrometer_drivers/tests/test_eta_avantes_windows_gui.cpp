// The windows and dialogs of the ETA-Optik devices, the "Avantes Vis"
// device (its parameter form and hardware dialog) and the Vis/NIR pair's
// parameter dialog, driven through their controls on the simulated
// libraries and photographed into screenshots/.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "acquisition/gui/spectrometer_window.h"
#include "core/folders.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/window_test_environment.h"
#include "spectrometer_drivers/tests/driver_test_windows.h"
#include "core/tests/stream_test_support.h"
#include "core/timing.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/avantes_configuration.h"
#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"
#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"
#include "spectrometer_drivers/eta_2005.h"
#include "spectrometer_drivers/gui/driver_windows.h"
#include "spectrometer_drivers/gui/eta_avantes_windows.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/vendor_library.h"
#include "views/report_window.h"

namespace {

// The initialiser of this namespace-scope constant makes the registration call, so the environment
// is in place before the tests run without a main function here. Nothing reads the pointer, hence
// maybe_unused.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_eta_avantes_windows_gui", install_driver_test_windows, remove_driver_test_windows);

// The simulated libraries are state shared by the whole process. Each test therefore starts from
// the resets in SetUp, and TearDown puts the choice back to the installed libraries.
struct EtaAvantesWindows : ::testing::Test {
  scoped_environment environment_;
  void SetUp() override {
    // Set before application_directory() is called, so that a folder derived from the variable is
    // the one created. TMPDIR must be set in the environment, because getenv returns null
    // otherwise.
    environment_.set("XDG_CONFIG_HOME", std::getenv("TMPDIR"));
    std::filesystem::create_directories(application_directory());
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_as161_library();
    simulated_spec32_library::reset();
    simulated_specdrv_library::reset();
    ui().clear_log();
  }
  void TearDown() override {
    // A parameter file left by one test must not reach the next. Removing a file that does not
    // exist only returns false, so tests that write none pass here too.
    std::filesystem::remove(Tavantes_parameters::hand_over_file());
    unload_as161_library();
    unload_as5216_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  // Shows the object first and then asks for its window. The cast gives null both for a missing
  // window and for one of another class, and either ends the test with an exception, since the
  // function returns a reference and cannot use an ASSERT macro. The fixed size keeps the
  // screenshots comparable.
  template <class W>
  static W& window_of(vexor_object& o) {
    o.show();
    auto* w = dynamic_cast<W*>(o.window());
    if (!w) throw std::runtime_error("window of the wrong class");
    w->resize(1000, 600);
    return *w;
  }
  // Selecting the old text first makes the typed characters replace it instead of adding to it.
  // Return then makes the line edit report the end of editing, as it does for a user.
  static void type_into(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
  }
  // Types the text and leaves the field as focus moving on would (in a
  // dialog Return would press the default button).
  static void type_and_leave(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
    // Emitted by hand because no focus change takes place here. The connected slots run as they
    // would when the user moves to another field.
    emit e->editingFinished();
  }
};

TEST_F(EtaAvantesWindows, EtaDialogRefusesBadEntriesThenTheWindowMeasuresAndExportsRawData) {
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  eta_spectrometer_t device;
  Teta_main& m = device.window();
  auto& w = window_of<Tv_eta_window>(m);
  // The handler is registered before the command that opens the dialog, because a modal dialog
  // does not return control to the test until it is closed.
  when_dialog<Teta_parameter_dialog>(
      [](Teta_parameter_dialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ETA Optik spectrometer parameters"));
        EXPECT_EQ(dialog.detector_selector->currentText(), QStringLiteral("ETA_CSD"));
        EXPECT_EQ(dialog.controller_selector->currentText(), QStringLiteral("ETA_MC_IO"));
        EXPECT_EQ(dialog.int_time_editor->text(), QStringLiteral("  18"));
        dialog.scan_averaging_editor->setText(QStringLiteral("40"));
        // Registered before accept(): 40 lies outside 1 to 32, so the dialog comes back with the
        // rejected text still in its field, and this inner handler corrects it.
        when_dialog<Teta_parameter_dialog>([](Teta_parameter_dialog& again) {
          EXPECT_EQ(again.scan_averaging_editor->text(), QStringLiteral("40"));
          again.scan_averaging_editor->setText(QStringLiteral("4"));
          again.port_selector->setCurrentIndex(1);  // "Com 2"
          again.accept();
        });
        dialog.accept();
      },
      "driver_eta_parameter_dialog");
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_TRUE(logged("Error: Check scan aveaging input! Allowed range: 1 ... 32"));
  // The values of the second round count: 4 replaces the refused 40, and the list entry "Com 2" is
  // stored as "COM2".
  EXPECT_EQ(m.scan_averaging, 4);
  EXPECT_EQ(m.the_com_port, "COM2");
  ASSERT_TRUE(m.spectrometer_ready);  // initialised again after the dialog

  // Dark, background, then a coated glass in front of the detector.
  simulated_detector& d = simulated_spec32_library::detector();
  d.shutter_closed = true;
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_dark"));
  d.shutter_closed = false;
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_background"));
  // Set only after the background has been taken, so that the background is free of it. The
  // transmittance is 0.82 far from the band and 0.82 - 0.25 = 0.57 at 550 nm; at 640 nm, one width
  // away, it is 0.82 - 0.25/e, about 0.73.
  d.sample = [](double l) { return 0.82 - 0.25 * std::exp(-((l - 550.0) / 90.0) * ((l - 550.0) / 90.0)); };
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_transmittance"));
  ASSERT_TRUE(m.data_ready);
  w.refresh();
  screenshot(&w, "driver_eta_window");

  // The last raw spectrum: pixel wavelength and counts from the current cell down.
  Treport_window book;
  // The registered pointer refers to a local object, so it is set back to null below before the
  // workbook goes out of scope.
  set_report_window(&book);
  // Puts the current cell at row 3, column 2. The 512 pixels then fill rows 3 to 514, wavelengths
  // in column 2 and counts in column 3, and row 515 must stay empty.
  book.set_selection(2, 3, 2, 3);
  ASSERT_TRUE(trigger_command(&w, "workbook.export_last_raw_data"));
  set_report_window(nullptr);
  EXPECT_DOUBLE_EQ(book.read_cell_number(book.active_sheet_name(), 3, 2), d.wavelength(0));
  // (the workbook keeps single precision)
  EXPECT_NEAR(book.read_cell_number(book.active_sheet_name(), 3 + 511, 2), d.wavelength(511), 1e-4);
  EXPECT_NEAR(book.read_cell_number(book.active_sheet_name(), 3 + 100, 3), m.the_data[100], 1e-3);
  EXPECT_TRUE(book.cell_is_empty(book.active_sheet_name(), 3 + 512, 2));
  m.hide();
}

TEST_F(EtaAvantesWindows, Eta2005DialogShowsThePortKindAndSerialNumber) {
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  eta_2005_spectrometer device;
  Teta_2005& m = *device.the_eta_2005();
  auto& w = window_of<Tv_eta_window>(m);
  m.connection_port = 3;
  when_dialog<Teta_parameter_dialog>(
      [](Teta_parameter_dialog& dialog) {
        // The dialog of this device has no controller list, so the pointer is null and must be
        // tested before use in code that serves both ETA dialogs.
        EXPECT_EQ(dialog.controller_selector, nullptr);
        EXPECT_EQ(dialog.port_selector->currentText(), QStringLiteral("Com 1"));  // not in the list
        EXPECT_EQ(dialog.serial_number_edit->text(), QStringLiteral("000000"));
        // A changed choice makes the Cancel check meaningful: had it been applied, the port would
        // become 1 instead of staying 3.
        dialog.port_selector->setCurrentIndex(0);  // "USB port"
        dialog.reject();  // Cancel: closes and changes nothing
      },
      "driver_eta_2005_parameter_dialog");
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_EQ(m.connection_port, 3);
  // Cancel also skips the initialisation that follows an accepted dialog.
  EXPECT_FALSE(m.spectrometer_ready);
  when_dialog<Teta_parameter_dialog>([](Teta_parameter_dialog& dialog) {
    dialog.port_selector->setCurrentIndex(0);  // "USB port"
    dialog.accept();
  });
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_EQ(m.connection_port, 1);
  EXPECT_TRUE(m.spectrometer_ready);
  EXPECT_EQ(m.dev_nop, 1024);
  m.hide();
}

TEST_F(EtaAvantesWindows, AvantesVisFormMeasuresAndTheHardwareDialogWritesTheEeprom) {
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  auto* lib = dynamic_cast<simulated_as161_library*>(as161_entry_points());
  ASSERT_NE(lib, nullptr);
  // Lowered before the measurement, so that the recorded spectrum already carries the saturation
  // that the form's label reports further down.
  simulated_as161_library::detector(0).saturation = 12600.0;  // the lamp's peak saturates
  avantes_vis device;
  Tavantes_spectrometer& m = device.window();
  auto& w = window_of<Tv_avantes_vis_window>(m);
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_emission"));
  ASSERT_TRUE(m.data_ready);
  w.refresh();
  screenshot(&w, "driver_avantes_vis_window");

  ASSERT_TRUE(trigger_command(&w, "parameters"));
  Tv_avantes_parameters_window* form = w.parameter_form();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("spectrometer serial number: 0612042U1")));
  EXPECT_TRUE(form->lblSaturated->isVisible());
  EXPECT_FALSE(form->spectrum_table->toPlainText().isEmpty());
  type_into(form->edtPixnr, QStringLiteral("500"));
  EXPECT_EQ(m.the_parameters->edtPixnr, "500");
  const simulated_detector& d0 = simulated_as161_library::detector(0);
  // The pixel's wavelength is the polynomial a0 + 500 a1 + 250000 a2 of the first channel, shown
  // with two decimals.
  EXPECT_EQ(form->wavelength_fields[0]->text(),
            QString::number(d0.a0 + 500 * (d0.a1 + 500 * d0.a2), 'f', 2));
  // The simulated device has two channels, so the third wavelength field stays empty.
  EXPECT_TRUE(form->wavelength_fields[2]->text().isEmpty());
  form->Button1->click();
  EXPECT_FALSE(form->counts_fields[0]->text().isEmpty());
  screenshot(form, "driver_avantes_vis_parameter_form");

  // Slave1's gain through the hardware dialog, written after Yes.
  ui().queue_answer("yes");
  when_dialog<Tv_AVS_HardwareF>([](Tv_AVS_HardwareF& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure Spectrometer"));
    EXPECT_EQ(dialog.EditNrOfChan->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edtDetectorName->text(), QStringLiteral("SONY ILX511"));
    dialog.PageControlHardWare->setCurrentIndex(1);
    dialog.RadioGroupWLChan[1]->click();
    EXPECT_EQ(dialog.EditG->text(), QStringLiteral("1.250"));
    // The comma is deliberate: the entry must be read as 2.5 although the field itself shows a
    // decimal point.
    type_and_leave(dialog.EditG, QStringLiteral("2,5"));
    EXPECT_TRUE(dialog.isVisible());
    screenshot(&dialog, "driver_as161_hardware_dialog");
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(trigger_command(form, "configure_hardware"));
  // Both copies are checked, the settings held by the program and the EEPROM of the simulated
  // library. Index 1 is Slave1, the channel picked by the second radio button.
  EXPECT_FLOAT_EQ(m.the_parameters->gain[1], 2.5f);
  EXPECT_FLOAT_EQ(lib->eeprom[1].gain, 2.5f);
  EXPECT_TRUE(logged("Write new parameters to EEProm (this may take a minute)? "));
  form->close();
  m.hide();
}

TEST_F(EtaAvantesWindows, VisNirDialogSetsTheOutputGridAndTheSettings) {
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  // Unloading and loading again gives the device a fresh simulated library. This has to come
  // before the constructor, since the device is expected to be ready as soon as it exists.
  unload_as5216_library();
  as5216_entry_points();
  avantes_usb2_vis_nir device;
  Tavantes_main_usb2_vis_nir& m = *device.the_avantes_spectrometers();
  ASSERT_TRUE(m.spectrometer_ready);
  auto& w = window_of<Tv_spectrometer_window>(m);
  when_dialog<Tavantes_vis_nir_dialog>(
      [](Tavantes_vis_nir_dialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Avantes Vis/NIR"));
        EXPECT_EQ(dialog.description_label->text(), QStringLiteral("Spectrometer settings"));
        EXPECT_EQ(dialog.wl_transition->text(), QStringLiteral(" 1050.00"));
        EXPECT_EQ(dialog.it_nir->text(), QStringLiteral("  20.00"));
        dialog.wl_min->setText(QStringLiteral("350"));
        dialog.wl_max->setText(QStringLiteral("1700"));
        // Not a number, so OK brings the dialog back. The other entries of this round are not
        // typed again below, yet they are expected in the settings, so the form has to keep them
        // all.
        dialog.np->setText(QStringLiteral("13x"));
        dialog.it_vis->setText(QStringLiteral("2.5"));
        dialog.avg_nir->setText(QStringLiteral("3"));
        when_dialog<Tavantes_vis_nir_dialog>([](Tavantes_vis_nir_dialog& again) {
          EXPECT_EQ(again.np->text(), QStringLiteral("13x"));  // as the user left it
          // From 350 to 1700 nm, 1351 points make 1350 intervals of 1 nm.
          again.np->setText(QStringLiteral("1351"));
          again.time_out_ms->setText(QStringLiteral("5"));
          again.OKBtn->click();
        });
        dialog.OKBtn->click();
      },
      "driver_vis_nir_dialog");
  ASSERT_TRUE(trigger_command(&w, "toolbar.conf"));
  EXPECT_TRUE(logged("Warning: 13x could not be converted to a number."));
  EXPECT_FLOAT_EQ(m.min, 350.0f);
  EXPECT_FLOAT_EQ(m.max, 1700.0f);
  EXPECT_EQ(m.no_points, 1351);
  // The stored spectra must follow the new grid together with the device, or their lengths would
  // no longer match its point count.
  EXPECT_EQ(m.raw->no_points, 1351);
  EXPECT_EQ(m.dark->no_points, 1351);
  EXPECT_FLOAT_EQ(m.it_vis, 2.5f);
  EXPECT_EQ(m.avg_nir, 3);
  EXPECT_EQ(m.time_out_check_ms, 5);
  // The settings table is kept in step with the fields: column 1 holds the Vis and column 2 the
  // NIR values, with integration times in row 5 and averaging in row 6.
  EXPECT_EQ(m.the_parameters->sgMeasData.cell(5, 1), "2.50");
  EXPECT_EQ(m.the_parameters->sgMeasData.cell(6, 2), "3");
  // A measurement on the new grid.
  m.typ = measure_raw;
  m.record_data();
  ASSERT_TRUE(m.data_ready);
  EXPECT_EQ(m.raw->no_points, 1351);
  // The window's own emission measurement draws the joined spectrum.
  ASSERT_TRUE(trigger_command(&w, "toolbar.measure_emission"));
  EXPECT_EQ(m.no_points, 1351);
  w.refresh();
  screenshot(&w, "driver_vis_nir_window");
  m.hide();
}

}  // namespace
