// The dialogs that the model opens through its hooks (imports, fits, the
// integral quantities' settings, view elements, spectrometer settings,
// device windows), reached with the program's whole set of windows installed
// and nobody to answer them, as an automation server with a display has
// them: each route returns without waiting for a person and does what the
// program without those dialogs does, side by side with a run in which the
// hooks are not installed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/sensor_actuator_devices.h"
#include "core/engine_services.h"
#include "core/gui/text_editors.h"
#include "core/message_board.h"
#include "core/plot_navigation.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/test_folder.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/customer_database_forms.h"
#include "engine/customer_imports.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "engine/gui/customer_form_windows.h"
#include "engine/gui/program_windows.h"
#include "engine/point_fits.h"
#include "engine/tests/quenta_ngq_test_file.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/u_parameter_dialog.h"
#include "spectrometer_drivers/as161_library.h"
#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"
#include "spectrometer_drivers/avsmain_qx.h"
#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"
#include "spectrometer_drivers/eta_library.h"
#include "spectrometer_drivers/eta_spectrometers.h"
#include "spectrometer_drivers/vendor_library.h"
#include "views/report_window.h"
#include "views/shape_views.h"

namespace fs = std::filesystem;

namespace {

// Compares two runs of the same dialog routes by the text they leave behind. Each entry of
// routes() builds its own model or device, triggers one dialog and reduces the outcome to a
// string; the fixture's run() puts the settings, simulated instruments, message board and question
// log into a known state around it and adds the board's lines. The first test collects the strings
// with the windows installed, clears the hooks with remove_the_routes_dialogs() and expects the
// same strings again. The hooks and the windows_installed() flag are shared by the whole test
// program, so they are put back at the end.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_unattended_dialogs_gui", install_program_windows);

// The customer database forms come with the main window: the routes install
// them while the windows are there.
bool& windows_installed() {
  // Starts as true because the test environment is given install_program_windows. It is handed out
  // by reference so that removing and reinstalling the windows can switch it.
  static bool installed = true;
  return installed;
}

// The cast to a reference throws std::bad_cast if another kind of interaction service is
// installed, so a wrong setup fails here and not in a route.
headless_interaction& ui() { return dynamic_cast<headless_interaction&>(user_interaction_service()); }

// Fails the test when a route waits for a person: a modal window still open
// after three seconds is named and cancelled (closed), again for every one
// that follows, so that the route ends and the test program with it.
class person_wait_watchdog {
 public:
  // The limit counts from here, the start of the route, not from the opening of a window. The
  // timer can fire while the route is blocked because a modal dialog runs an event loop of its
  // own.
  explicit person_wait_watchdog(std::string route) : route_(std::move(route)) {
    started_.start();
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // The clock is not restarted after a window was closed. A second dialog that opens 3.2
      // seconds after the start is therefore closed at about the next 50 ms tick, without three
      // seconds of its own.
      if (started_.elapsed() < 3000) return;
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      ADD_FAILURE() << route_ << ": waits for a person in \"" << modal->windowTitle().toStdString() << "\"";
      // Rejecting gives the waiting caller the result of a cancelled dialog; a modal window that
      // is no QDialog has no such result and can only be closed.
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    });
    timer_.start();
  }

 private:
  // The timer is declared last and so destroyed first, which ends its connection before the clock
  // and the name that the lambda reads are gone.
  std::string route_;
  QElapsedTimer started_;
  QTimer timer_;
};

// The line break after each entry keeps the borders of messages visible in the comparison: "a" and
// "b" do not read the same as one message "ab".
std::string board_text() {
  std::string text;
  for (const std::string& line : message_board().lines()) text += line + "\n";
  return text;
}

// Appends a quantity of the given type and returns it as its concrete class, ready for edit().
// Type name and class have to match: the function returns a reference, so a failed cast is thrown
// as an error that names the type.
template <class Quantity>
Quantity& new_quantity(TPallax_designer& m, const std::string& type) {
  // The row is set to one past the present count, for example 4 when the list holds three items,
  // before new_item() is called.
  m.int_quants->grid_row = m.int_quants->item_count() + 1;
  auto* q = dynamic_cast<Quantity*>(m.int_quants->new_item(type));
  if (!q) throw std::runtime_error("no quantity of type " + type);
  return *q;
}

// The state that the quantity routes have in common. The cast lets decimals print as a number even
// if its type is a character-sized one.
std::string quantity_state(const integral_quantity& q) {
  std::ostringstream o;
  o << "cancelled " << q.edit_cancelled << " factor " << q.factor << " decimals " << int(q.decimals);
  return o.str();
}

// The returned text and the message board are all that is compared. A value that a dialog could
// change has to be written into the text, or a difference in it goes unnoticed.
struct route {
  const char* name;
  // Runs the route on a model of its own and tells what it left.
  std::function<std::string(const fs::path& dir)> run;
};

// Built once and constant, so an index names the same route in both runs. A new entry whose dialog
// has a hook of its own also needs that hook cleared in remove_the_routes_dialogs().
const std::vector<route>& routes() {
  static const std::vector<route> table{
      {"script: prepare quenta ngq batch fit (position dialog)",
       [](const fs::path& dir) {
         TVEXOR_98_main m;
         // The answer has to be in the queue before the script line runs, since nobody can supply
         // the file name later.
         ui().queue_answer(write_quenta_ngq_test_file(dir).string());
         m.process_script_line("prepare quenta ngq batch fit");
         std::ostringstream o;
         // Only the file name is kept, so the path of the test folder stays out of this part of
         // the text.
         o << "sample " << m.engine_settings::sample_description << " last file "
           << fs::path(m.ostrand_last_file).filename().string() << " positions " << m.ostrand_no_positions;
         // Without a batch control the cells are left out, so a run that creates one and a run
         // that does not give different texts. With one, c from 2 to 7 adds twelve cells.
         if (m.the_batch_control)
           for (int c = 2; c <= 7; ++c)
             o << " | " << m.the_batch_control->read_cell_text("Results", 2, c) << " "
               << m.the_batch_control->read_cell_text("Results", 3, c);
         return o.str();
       }},
      {"import all spectra from a zeiss didavevadev database (database form)",
       [](const fs::path&) {
         TVEXOR_98_main m;
         // Declared after the model and so destroyed before it: the widget given to the forms is
         // gone by the time the model is torn down.
         QWidget main_window;
         if (windows_installed()) install_customer_form_windows(m, &main_window);
         return std::string(import_all_spectra_from_zeiss_database(m) ? "imported" : "refused");
       }},
      {"script: select spectra from a zeiss didavevadev database (database form)",
       [](const fs::path&) {
         TVEXOR_98_main m;
         QWidget main_window;
         if (windows_installed()) install_customer_form_windows(m, &main_window);
         m.process_script_line("select spectra from a zeiss didavevadev database");
         return m.engine_settings::sample_description;
       }},
      {"Kubelka-Munk fit (point fit dialog)",
       [](const fs::path&) {
         TVEXOR_98_main m;
         KMfit1Click(m);
         std::ostringstream o;
         o << m.km_fit_np << " " << m.km_fit_min << " " << m.km_fit_max << " " << m.km_fit_grid << " " << m.fit_label;
         return o.str();
       }},
      {"pointwise fit (point fit dialog)",
       [](const fs::path&) {
         TVEXOR_98_main m;
         Pointwiseopticalconstantfitting1Click(m);
         std::ostringstream o;
         o << m.pointwise_fit_np << " " << m.pointwise_fit_grid << " " << m.fit_label;
         return o.str();
       }},
      {"script: edit climate (climate dialog)",
       [](const fs::path&) {
         TPallax_designer d;
         d.process_script_line("edit climate");
         return d.int_quants->climate_string + " | " + d.int_quants->climate_parameter_string + " | " +
                d.int_quants->iso52022_climate_string;
       }},
      {"colour coordinate (parameter dialog, colour coordinate window)",
       [](const fs::path&) {
         TPallax_designer m;
         auto& q = new_quantity<color_coordinate>(m, "Color coordinate");
         // A chosen value is set before editing, so that the text shows whether edit() kept it.
         q.colcord = 2;
         q.edit();
         return quantity_state(q) + " colcord " + std::to_string(q.colcord) + " illuminant " +
                std::to_string(q.illu) + " angle " + std::to_string(q.angle);
       }},
      {"colour angle variation (parameter and angle dialogs)",
       [](const fs::path&) {
         TPallax_designer m;
         auto& q = new_quantity<color_variation>(m, "Color angle variation");
         q.edit();
         return quantity_state(q);
       }},
      {"U value (parameter and U-value dialogs)",
       [](const fs::path&) {
         TPallax_designer m;
         auto& q = new_quantity<u>(m, "U");
         q.edit();
         std::ostringstream o;
         o << quantity_state(q) << " ti " << q.ti << " ta " << q.ta << " tilt " << q.tilt_angle;
         return o.str();
       }},
      {"emission angle distribution (user function window)",
       [](const fs::path&) {
         el_angle_distribution e;
         e.the_function = "cos(x)";
         e.np = 7;
         edit_el_angle_distribution(e);
         std::ostringstream o;
         // The table sizes and use_formula are listed next to the formula, so an editor that
         // refilled the table or switched its source shows up even when the formula stayed the
         // same.
         o << e.the_function << " " << e.np << " " << e.min << " " << e.max << " " << e.lut_x.size() << " "
           << e.lut_y.size() << " " << e.use_formula;
         return o.str();
       }},
      {"view grid (grid dialog)",
       [](const fs::path&) {
         view_grid g;
         g.edit();
         std::ostringstream o;
         o << g.sectors_x() << " " << g.sectors_y() << " " << g.draw_lines << " " << g.line_color << " "
           << g.color_scheme;
         return o.str();
       }},
      {"ETA spectrometer settings (parameter dialog)",
       [](const fs::path&) {
         eta_spectrometer_t device;
         Teta_main& m = device.window();
         m.edit_parameters();
         std::ostringstream o;
         o << m.integration_time << " " << m.spectrum_averaging << " " << m.scan_averaging;
         return o.str();
       }},
      {"Avantes Vis/NIR settings (parameter dialog)",
       [](const fs::path&) {
         // The library is dropped and its entry points are fetched before the device is built, so
         // the second run of this route begins with the same loading step as the first.
         unload_as5216_library();
         as5216_entry_points();
         avantes_usb2_vis_nir device;
         Tavantes_main_usb2_vis_nir& m = *device.the_avantes_spectrometers();
         m.edit_parameters();
         std::ostringstream o;
         o << m.min << " " << m.max << " " << m.no_points << " " << m.it_vis << " " << m.avg_nir;
         return o.str();
       }},
      {"Avantes hardware (configuration dialog)",
       [](const fs::path&) {
         unload_as161_library();
         avantes_vis device;
         Tavantes_spectrometer& m = device.window();
         m.the_parameters->ConfigureHardware1Click();
         std::ostringstream o;
         o << m.the_parameters->gain[0] << " " << m.the_parameters->gain[1];
         return o.str();
       }},
      {"dual relay (device window)",
       [](const fs::path&) {
         zamp_dual_relay relay;
         relay.dual_relay->host.clear();  // nothing to connect to
         // A known identifier makes the result a definite text, so a window that changed or
         // emptied it would be noticed.
         relay.dual_relay->uid = "dr1";
         relay.edit();
         return relay.dual_relay->uid;
       }},
  };
  return table;
}

// The hooks of the routes, as in a program without their dialogs, and the
// window factory, as in one without windows.
void remove_the_routes_dialogs() {
  // A hook that stays set would send both runs down the same path, and their equal texts would
  // then prove nothing about that dialog.
  set_exsitu_import_dialog_handler(nullptr);
  set_point_fit_dialog_handler(nullptr);
  set_climate_dialog_runner(nullptr);
  set_u_dialog_runner(nullptr);
  set_iq_parameter_dialog(nullptr);
  set_iq_window_of_type(typeid(color_coordinate), nullptr);
  set_iq_window_of_type(typeid(color_variation), nullptr);
  set_plot_parameter_dialog_handler(nullptr);
  set_el_angle_distribution_editor(nullptr);
  set_view_grid_dialog_handler(nullptr);
  // These three hooks are handed out by reference and are cleared by assignment, not through a
  // setter.
  Teta_main::parameter_dialog() = nullptr;
  Tavantes_main_usb2_vis_nir::parameter_dialog() = nullptr;
  Tavantes_parameters::hardware_dialog() = nullptr;
  set_object_window_factory(nullptr);
  windows_installed() = false;
}

// Gives each test simulated vendor libraries and a folder of its own, and run() to execute one
// route from a fixed starting state.
class UnattendedDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.set("XDG_CONFIG_HOME", std::getenv("TMPDIR"));
    use_vendor_libraries(vendor_library_choice::simulated);
    // The comparison makes sense only with a service that has no person behind it. A failure here
    // ends SetUp, and the test body is then not run.
    ASSERT_FALSE(user_interaction_service().interactive());
    dir_ = make_test_folder("unattended_dialogs");
  }
  void TearDown() override {
    // The libraries are unloaded while the simulated choice still holds; only then is the choice
    // set back to the installed ones.
    unload_as161_library();
    unload_as5216_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    // With an error code remove_all does not throw, so a file that cannot be deleted does not turn
    // a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // What the route left and what it put on the message board, from the
  // settings and simulated instruments as they were before it.
  std::string run(const route& r) {
    // A full copy, written back at the end, so that a setting changed by one route does not reach
    // the next one.
    const program_settings settings = program_wide_settings();
    reset_simulated_instruments();
    simulated_spec32_library::reset();
    simulated_specdrv_library::reset();
    // Without this the second run would also carry the board lines of the first, and equal routes
    // would compare as different.
    message_board().clear();
    ui().clear_log();
    std::string left;
    {
      // The watchdog lives only as long as the route, so the event processing below is no longer
      // under its limit.
      person_wait_watchdog watchdog(r.name);
      left = r.run(dir_);
    }
    // Events the route left in the queue are handled before the board is read, so messages they
    // cause are still counted for this route.
    QApplication::processEvents();
    left += "\nboard:\n" + board_text();
    program_wide_settings() = settings;
    return left;
  }
  // Errors go to the board; the setting is given back after the test.
  scoped_error_popups popups_{false};
  scoped_environment environment_;
  fs::path dir_;
};

TEST_F(UnattendedDialogs, EachRouteReturnsAtOnceAndDoesWhatTheProgramWithoutTheDialogDoes) {
  // All routes run with windows before the first one runs without, because the hooks are removed
  // for the whole program and not per route.
  std::vector<std::string> with_windows;
  for (const route& r : routes()) with_windows.push_back(run(r));
  remove_the_routes_dialogs();
  for (std::size_t i = 0; i < routes().size(); ++i) EXPECT_EQ(with_windows[i], run(routes()[i])) << routes()[i].name;
  // The windows again, for the tests that follow in the same program.
  install_program_windows();
  // The flag belongs to this test program's own helpers; install_program_windows() does not set
  // it.
  windows_installed() = true;
}

TEST_F(UnattendedDialogs, TheTextEditorLeavesTheTextAsItIs) {
  person_wait_watchdog watchdog("text editor");
  // The editor hands back its result as the new text, so the input has to return whole, line break
  // included; an empty result would mean that the text was erased.
  EXPECT_EQ(edit_in_text_editor("Graphics options", "grid=1\nlegend=0"), "grid=1\nlegend=0");
}

}  // namespace
