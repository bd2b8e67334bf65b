// Two real engine processes started by ProgID, as the station drives them: a
// configuration of a coated glass pane loaded into each, a measured
// reflectance imported by name, start values set, fits run and polled, the
// results read back and both engines shut down. Failures of members are
// errors of the calls and change nothing.

#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_formats.h"
#include "engine/automation_client.h"
#include "engine/tests/automation_error_text.h"
#include "engine/designer_model.h"
#include "engine/progid_registry.h"
#include "engine/engine_model.h"

namespace fs = std::filesystem;

namespace {

#ifdef OPTICS_ENGINE_PATH
const std::string engine_program = OPTICS_ENGINE_PATH;
#else
const std::string engine_program;  // a build without the engine program
#endif
constexpr float true_thickness_nm = 100.0f;
constexpr float range_min_nm = 400.0f, range_max_nm = 1000.0f;
constexpr int points = 61;

class environment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("engine_processes_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The engines inherit these: their settings and user files stay here.
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    show_error_message_popups = false;
    if (!QCoreApplication::instance()) {
      argv_[0] = name_;
      app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
  }
  void TearDown() override {
    app_.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;

 private:
  char name_[32] = "engine_test_engine_processes";
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};
environment* const env = add_file_environment(new environment);

// Children of this process that run the engine program.
std::set<pid_t> engine_children() {
  std::set<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid != ::getpid() || state == 'Z') continue;
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == fs::path(engine_program)) out.insert(std::stoi(name));
  }
  return out;
}

bool process_gone(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    // A zombie has ended; the client reaps it when it is released.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
      const auto close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return false;
}

// The configuration: float glass (n 1.52, 4 mm, incoherent) under a film of
// n 2.05 whose thickness is the fit parameter "d_film", in air; one normal
// reflectance spectrum "R" of 400 to 1000 nm; a final number of twice the
// thickness.
struct fixture_files {
  std::string configuration, measurement, fit_parameter_set, registry;
  std::vector<double> measured_values;
};

susceptibility* add_term(vexor_object* material, const std::string& type) {
  auto* model = dynamic_cast<nv_df_model*>(material);
  nv_susceptibility_controller* list = model ? model->suscept_list.get() : nullptr;
  if (!list) {
    auto* form = dynamic_cast<Tdf_model*>(material);
    list = form ? form->suscept_list.get() : nullptr;
  }
  if (!list) return nullptr;
  list->grid_row = list->term_count();
  susceptibility* t = list->new_term(type);
  list->data_changed = true;
  return t;
}

vexor_object* constant_index_material(TVEXOR_98_main& m, const std::string& name, float n) {
  vexor_object* material = m.the_df_list->new_item(type_name_df_model);
  if (!material) return nullptr;
  material->change_name(name);
  if (auto* model = dynamic_cast<nv_df_model*>(material)) model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  if (auto* model = dynamic_cast<Tdf_model*>(material)) model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  auto* term = dynamic_cast<const_refr_index*>(add_term(material, "Constant refractive index"));
  if (!term) return nullptr;
  term->the_value = n;
  if (auto* model = dynamic_cast<nv_df_model*>(material)) model->update_data();
  if (auto* model = dynamic_cast<Tdf_model*>(material)) model->update_data();
  return material;
}

const fixture_files& files() {
  static fixture_files f = [] {
    fixture_files out;
    const fs::path dir = env->dir;
    TVEXOR_98_main m;
    vexor_object* glass = constant_index_material(m, "float glass", 1.52f);
    vexor_object* coating = constant_index_material(m, "coating", 2.05f);
    EXPECT_TRUE(glass && coating);
    Tlayer_controller* stack = m.stacks->stack(0);
    auto layer = [&](int row, const std::string& type, vexor_object* material, float thickness_cm, bool coherent) {
      stack->grid_row = row;
      auto* l = dynamic_cast<simple_layer*>(stack->new_item(type));
      EXPECT_NE(l, nullptr);
      l->df_ptr = dynamic_cast<dielectric_function_link*>(material);
      l->thickness = thickness_cm;
      l->coherent = coherent;
      return l;
    };
    simple_layer* film = layer(2, "Thin film", coating, true_thickness_nm * 1e-7f, true);
    layer(3, "Thick layer", glass, 0.4f, false);
    TSpectrum_simulation* r = m.the_spectra->spectrum(0);
    r->change_name("R");
    r->layer_stack = stack;
    r->spectrum_type = 0;
    r->set_range(range_min_nm, range_max_nm, points, spec_unit_type::nanometer);
    m.update_data();

    // The measurement: the simulated reflectance of the true thickness.
    const spectrum_record simulated = spectrum_record_of(*r);
    out.measurement = (dir / "measured R.xy").string();
    {
      std::ofstream file(out.measurement);
      for (int i = 0; i < simulated.no_points(); ++i) {
        file << general_number_text(simulated.xval(i), 9) << ' ' << general_number_text(simulated.values[i], 9)
             << "\r\n";
        out.measured_values.push_back(simulated.values[static_cast<std::size_t>(i)]);
      }
    }
    // The stored configuration starts from another thickness and a flat
    // measurement on the same grid.
    r->save_simulated_spectrum_as_measured_spectrum();
    for (auto& v : r->experiment->y_data) v = 0.1f;
    film->thickness = 70e-7f;
    fit_parameter* p = m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(film), -1, -1, 1);
    EXPECT_TRUE(p && p->mode >= 0);
    p->short_name = "d_film";
    p->range_min = 20.0f;
    p->range_max = 200.0f;
    p->get_initial_value();
    final_number* twice = m.final_numbers->new_user_function();
    twice->name = "twice the film";
    twice->formula = "FP(1)*2";
    m.tolerance = 1e-7f;
    m.time_threshold = 30.0f;
    m.max_fit_iterations = 2000;
    m.update_data();
    out.configuration = (dir / "coated pane.vx2").string();
    EXPECT_TRUE(m.save_configuration_file(out.configuration));
    out.fit_parameter_set = (dir / "film.fps").string();
    EXPECT_TRUE(m.store_fit_parameter_set(out.fit_parameter_set));

    // The list of automation servers: the plain engine and the designer,
    // both the same program.
    settings_lines lines;
    write_string_to_strings(engine_progid, lines, engine_program);
    write_string_to_strings(designer_progid, lines, engine_program);
    write_string_to_strings(std::string(designer_progid) + " arguments", lines, "--designer");
    out.registry = (dir / "automation_servers.ini").string();
    std::string error;
    EXPECT_TRUE(write_settings_file(out.registry, lines, &error)) << error;
    return out;
  }();
  return f;
}

automation_start_options options() {
  return {std::chrono::milliseconds(30000), std::chrono::milliseconds(60000)};
}

// One engine through a measurement cycle up to the start of its fit.
void prepare_fit(automation_client& e, float start_value) {
  const fixture_files& f = files();
  const std::string missing = (env->dir / "no such configuration.vx2").string();
  std::string error = error_of([&] { e.put("configuration_file", {missing}); });
  EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
  e.put("configuration_file", {f.configuration});
  ASSERT_EQ(e.call("number_of_fit_parameters").to_integer(), 1);
  EXPECT_EQ(e.get("fit_parameter_name", {1}).to_string(), "d_film");
  EXPECT_EQ(e.get("fit_parameter_name", {2}).to_string(), "");
  EXPECT_NEAR(e.get("fit_parameter_value", {1}).to_number(), 70.0, 1e-3);

  // The window members of an engine without a window.
  e.put("main_window_left", {10});
  e.put("main_window_top", {20});
  e.put("main_window_width", {300});
  e.put("main_window_height", {200});
  e.call("show");
  e.call("hide");
  EXPECT_FALSE(e.call("automation_timer_state").to_boolean());

  // Imports: failures change nothing.
  const double flat_deviation = e.call("fit_deviation").to_number();
  error = error_of([&] { e.call("import_measurement_by_name", {"T", f.measurement, 2}); });
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
  error = error_of([&] { e.call("import_measurement_by_name", {"R", (env->dir / "missing.xy").string(), 2}); });
  EXPECT_NE(error.find("failed"), std::string::npos) << error;
  error = error_of([&] {
    e.call("import_measured_spectrum_via_variant",
           {1, range_min_nm, range_max_nm, points + 1, "", automation_value(f.measured_values)});
  });
  EXPECT_NE(error.find("Inconsistent data found"), std::string::npos) << error;
  error = error_of([&] { e.call("set_correction_by_name", {"R", range_min_nm, range_max_nm, points, automation_value(std::vector<double>(3, 1.0))}); });
  EXPECT_NE(error.find("Inconsistent data found"), std::string::npos) << error;
  e.call("update_data");
  EXPECT_DOUBLE_EQ(e.call("fit_deviation").to_number(), flat_deviation);

  // The measurement by variant, then the same by file, and a neutral correction.
  e.call("import_measured_spectrum_via_variant",
         {1, range_min_nm, range_max_nm, points, "", automation_value(f.measured_values)});
  e.call("set_correction_by_name", {"R", range_min_nm, range_max_nm, points, automation_value(std::vector<double>(points, 1.0))});
  e.call("import_measurement_by_name", {"R", f.measurement, 2});

  e.put("fit_parameter_set", {f.fit_parameter_set});
  EXPECT_TRUE(e.get("set_fit_parameter_by_name", {"D_FILM", start_value}).to_boolean());
  EXPECT_FALSE(e.get("set_fit_parameter_by_name", {"no such parameter", 1.0}).to_boolean());
  e.put("sample_description", {"pane 7"});
  EXPECT_EQ(e.get("sample_description").to_string(), "pane 7");
  e.put("fit_time_threshold_seconds", {30.0});
  e.call("update_data");
  EXPECT_GT(e.call("fit_deviation").to_number(), 1e-4);
  e.call("start");
}

}  // namespace

TEST(engine_processes, two_engines_fit_a_measured_reflectance_and_shut_down) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const fixture_files& f = files();
  const progid_registry registry = progid_registry::load(f.registry);
  const std::set<pid_t> before = engine_children();

  auto plain = create_automation_object(engine_progid, registry, options());
  auto designer = create_automation_object(designer_progid, registry, options());
  std::set<pid_t> started;
  for (pid_t pid : engine_children())
    if (!before.count(pid)) started.insert(pid);
  ASSERT_EQ(started.size(), 2u);

  prepare_fit(*plain, 60.0f);
  prepare_fit(*designer, 150.0f);

  // Both fits run at the same time; each poll is one call.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool plain_fitting = true, designer_fitting = true;
  while ((plain_fitting || designer_fitting) && std::chrono::steady_clock::now() < end) {
    plain_fitting = plain->get("fitting").to_boolean();
    designer_fitting = designer->call("fitting").to_boolean();
    QThread::msleep(50);
  }
  ASSERT_FALSE(plain_fitting);
  ASSERT_FALSE(designer_fitting);

  for (automation_client* e : {plain.get(), designer.get()}) {
    SCOPED_TRACE(e->description());
    e->call("stop");  // no fit runs: nothing happens
    e->call("update_plot");
    EXPECT_GT(e->get("fit_iterations").to_integer(), 0);
    EXPECT_EQ(e->call("fit_iterations").to_integer(), e->get("fit_iterations").to_integer());
    EXPECT_LT(e->call("fit_deviation").to_number(), 1e-5);
    EXPECT_EQ(e->get("rating").to_string(), "Excellent");
    EXPECT_NEAR(e->get("fit_parameter_value", {1}).to_number(), true_thickness_nm, 0.5);
    ASSERT_EQ(e->call("no_final_numbers").to_integer(), 1);
    EXPECT_EQ(e->get("final_number_name", {1}).to_string(), "twice the film");
    EXPECT_EQ(e->get("final_number_name", {0}).to_string(), "---");
    EXPECT_NEAR(e->get("final_number_value", {1}).to_number(), 2 * true_thickness_nm, 1.0);
    EXPECT_EQ(e->get("sample_description").to_string(), "pane 7");

    // Members the station and driving engines call besides the cycle.
    e->call("import_measured_sheet_resistance", {12.5});
    e->put("bulk_analysis_file_processing_mode", {1});
    e->call("bulk_analysis_prepare_new_sample", {"S1"});
    e->call("bulk_analysis_stop_remote_fit");
    // What this engine cannot do fails the call with its reason.
    std::string refused = error_of([&] { e->call("read_quenta_halvar_spectra", {1, 2, "pane", 3, 4}); });
    EXPECT_NE(refused.find("The production table cannot be reached"), std::string::npos) << refused;
    refused = error_of([&] { e->call("bulk_analysis_start_remote_fit", {(env->dir / "none").string(), "S1", "m.vx2"}); });
    EXPECT_NE(refused.find("does not exist"), std::string::npos) << refused;

    // Clear errors of the caller's own faults.
    std::string error = error_of([&] { e->call("fit_parmeter_value", {1}); });
    EXPECT_NE(error.find("fit_parmeter_value"), std::string::npos) << error;
    error = error_of([&] { e->get("fit_parameter_name"); });
    EXPECT_NE(error.find("argument"), std::string::npos) << error;
    error = error_of([&] { e->call("import_measurement_by_name", {"R", f.measurement}); });
    EXPECT_NE(error.find("argument"), std::string::npos) << error;
  }

  // prepare_shutdown answers, then the process ends by itself while the
  // client still holds its connection; later calls fail clearly.
  for (auto* e : {plain.get(), designer.get()}) e->call("prepare_shutdown");
  for (pid_t pid : started) EXPECT_TRUE(process_gone(pid, std::chrono::seconds(20))) << pid;
  std::string error = error_of([&] { plain->call("fitting"); });
  EXPECT_NE(error.find("ended"), std::string::npos) << error;
  EXPECT_FALSE(plain->connected());
  plain.reset();
  designer.reset();
  EXPECT_TRUE(engine_children().size() <= before.size());
}

TEST(engine_processes, an_engine_ends_with_its_last_client_and_unknown_progids_are_refused) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const fixture_files& f = files();
  const progid_registry registry = progid_registry::load(f.registry);
  std::string error = error_of([&] { create_automation_object("no.such.engine", registry, options()); });
  EXPECT_NE(error.find("no.such.engine"), std::string::npos) << error;

  const std::set<pid_t> before = engine_children();
  auto e = create_automation_object(engine_progid, registry, options());
  std::set<pid_t> started;
  for (pid_t pid : engine_children())
    if (!before.count(pid)) started.insert(pid);
  ASSERT_EQ(started.size(), 1u);
  // A Ctrl+C meant for the client's terminal does not end the server: its
  // client ends it.
  ::kill(*started.begin(), SIGINT);
  EXPECT_FALSE(process_gone(*started.begin(), std::chrono::milliseconds(300)));
  EXPECT_FALSE(e->call("fitting").to_boolean());
  e.reset();
  for (pid_t pid : started) EXPECT_TRUE(process_gone(pid, std::chrono::seconds(20))) << pid;
}

namespace {

std::string data_error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const automation_data_error& ex) {
    return ex.what();
  } catch (const automation_error& ex) {
    return std::string("not a data error: ") + ex.what();
  }
  return "no error";
}

std::string write_file(const std::string& name, const std::string& text) {
  const std::string p = (env->dir / name).string();
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// A private folder for sockets of engines that this test starts itself.
std::string private_socket_folder() {
  const fs::path folder = env->dir / "sockets";
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  return folder.string();
}

// Starts the engine program as a server on a socket and waits for its ready line.
std::unique_ptr<QProcess> start_server(const std::string& socket_path) {
  auto p = std::make_unique<QProcess>();
  p->setProgram(QString::fromStdString(engine_program));
  p->setArguments({"-Embedding", QString::fromStdString(socket_path)});
  p->start();
  EXPECT_TRUE(p->waitForStarted(10000));
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (out.find("\"ready\"") == std::string::npos && std::chrono::steady_clock::now() < end &&
         p->state() == QProcess::Running) {
    p->waitForReadyRead(200);
    out += p->readAllStandardOutput().toStdString();
  }
  EXPECT_NE(out.find("\"ready\""), std::string::npos) << out;
  return p;
}

long resident_kib(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

// Damaged, odd and missing measurements are the sample's fault: each call
// fails at once with a data error that names the file (and the line), and
// the engine goes on serving.
TEST(engine_processes, measurement_faults_are_data_errors_named_by_file_and_line) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const fixture_files& f = files();
  const progid_registry registry = progid_registry::load(f.registry);
  auto e = create_automation_object(engine_progid, registry, options());
  // An import that blocks would exceed this; the ones below answer at once.
  e->set_time_limit(std::chrono::milliseconds(20000));
  e->put("configuration_file", {f.configuration});

  const std::string fifo = (env->dir / "pipe___R.std").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error = data_error_of([&] { e->call("import_measurement_by_name", {"R", fifo, 1}); });
  EXPECT_NE(error.find(fifo), std::string::npos) << error;
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  const std::string two_columns =
      write_file("two columns___R.std", "400\n1000\n3 1\nR\n400 0.1\n700 0.2\n1000 0.3\n");
  error = data_error_of([&] { e->call("import_measurement_by_name", {"R", two_columns, 1}); });
  EXPECT_NE(error.find(two_columns + ", line 5: 2 numbers where the head (line 3) declares 1 data column"),
            std::string::npos)
      << error;
  const std::string damaged = write_file("damaged___R.std", "400\n1000\n3 1\nR\n0.1\n0.x2\n0.3\n");
  error = data_error_of([&] { e->call("import_measurement_by_name", {"R", damaged, 1}); });
  // The reply names the place, never the file's content.
  EXPECT_NE(error.find(damaged + ", line 6: value 1 is not a number"), std::string::npos) << error;
  EXPECT_EQ(error.find("0.x2"), std::string::npos) << error;
  const std::string two_points = write_file("two points___R.std", "400\n1000\n2 1\nR\n0.1\n0.3\n");
  error = data_error_of([&] { e->call("import_measurement_by_name", {"R", two_points, 1}); });
  EXPECT_NE(error.find("holds 2 points; a measured spectrum needs at least 3"), std::string::npos) << error;

  // A fit parameter set of an unknown kind loads nothing and says so.
  const std::string text_set = write_file("film.txt", "d_film 100\n");
  error = data_error_of([&] { e->put("fit_parameter_set", {text_set}); });
  EXPECT_NE(error.find("its extension is not one of a fit parameter set"), std::string::npos) << error;

  // A text file named as configuration is not from a newer program.
  const std::string text_configuration = write_file("notes.vx2", "These are notes, not a configuration.\r\n");
  error = error_of([&] { e->put("configuration_file", {text_configuration}); });
  EXPECT_NE(error.find("not a configuration file"), std::string::npos) << error;
  EXPECT_EQ(error.find("newer"), std::string::npos) << error;

  // The engine still works: the measurement itself imports and fits.
  e->call("import_measurement_by_name", {"R", f.measurement, 2});
  EXPECT_FALSE(e->call("fitting").to_boolean());
  e->call("prepare_shutdown");
}

// File names in another encoding than UTF-8 reach the engine and come back
// byte for byte.
TEST(engine_processes, file_names_beyond_utf8_are_carried_byte_for_byte) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const fixture_files& f = files();
  const progid_registry registry = progid_registry::load(f.registry);
  auto e = create_automation_object(engine_progid, registry, options());
  e->put("configuration_file", {f.configuration});
  // "café" in Latin-1, and a Greek name in ISO 8859-7.
  for (const std::string name : {"caf\xe9___R.xy", "\xd0\xe1\xed\xdc___R.xy"}) {
    const fs::path copy = env->dir / name;
    fs::copy_file(f.measurement, copy, fs::copy_options::overwrite_existing);
    e->call("import_measurement_by_name", {"R", copy.string(), 2});  // found under its own bytes
    e->put("sample_description", {name});
    EXPECT_EQ(e->get("sample_description").to_string(), name);
    const std::string missing = (env->dir / ("missing " + name)).string();
    const std::string error = data_error_of([&] { e->put("fit_parameter_set", {missing + ".fps"}); });
    EXPECT_NE(error.find(missing), std::string::npos) << error;
  }
  e->call("prepare_shutdown");
}

// An engine that a client started but never reached ends by itself after the
// handshake limit (30 s), with its own exit status.
TEST(engine_processes, an_engine_whose_client_never_connects_ends_after_the_handshake_limit) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  auto p = start_server(private_socket_folder() + "/unreached.sock");
  const bool ended = p->waitForFinished(45000);
  if (!ended) p->kill(), p->waitForFinished(5000);
  ASSERT_TRUE(ended);
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 3);
  EXPECT_NE(p->readAllStandardError().toStdString().find("no client connected"), std::string::npos);
  EXPECT_FALSE(fs::exists(private_socket_folder() + "/unreached.sock"));
}

// A client that gives the engine a pipe as standard error and never reads
// it: the engine's copy of its message board passes the 64 KiB a pipe holds
// (and the engine's own buffer) and the engine still answers every call.
// Once the pipe is read, one line says how many board lines were dropped.
TEST(engine_processes, an_unread_standard_error_never_stops_the_engine) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  int in[2], out[2], err[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execl(engine_program.c_str(), engine_program.c_str(), "-Embedding", "--stdio", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  // One line of the engine's standard output, waited for at most `limit`.
  std::string pending;
  auto read_line = [&](int fd, std::string& buffer, std::chrono::seconds limit) -> std::optional<std::string> {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto nl = buffer.find('\n'); nl != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  };
  auto call = [&](const automation_request& r) -> std::optional<automation_reply> {
    const std::string line = encode_request(r) + "\n";
    for (std::string_view rest = line; !rest.empty();) {
      const ssize_t n = ::write(in[1], rest.data(), rest.size());
      if (n <= 0) return std::nullopt;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    const auto reply = read_line(out[0], pending, std::chrono::seconds(30));
    if (!reply) return std::nullopt;
    return decode_reply(*reply);
  };

  const auto ready = read_line(out[0], pending, std::chrono::seconds(30));
  ASSERT_TRUE(ready && is_handshake_line(*ready));
  // Each refused set writes its long name to the board: more than 2 MiB in all.
  const std::string name = (env->dir / (std::string(60000, 'n') + ".fps")).string();
  for (int i = 1; i <= 35; ++i) {
    const auto r = call({i, member_kind::put, "fit_parameter_set", {name}});
    ASSERT_TRUE(r.has_value()) << "no answer to call " << i << ": the engine waits for its standard error";
    EXPECT_FALSE(r->ok);
    EXPECT_LE(r->error.size(), reply_error_limit);
  }
  const auto fitting = call({100, member_kind::call, "fitting", {}});
  ASSERT_TRUE(fitting.has_value());
  EXPECT_EQ(fitting->value, automation_value(false));

  // The end of its input ends the engine; its standard error, read now,
  // says where lines were dropped, once.
  ::close(in[1]);
  std::string errors;
  std::size_t notices = 0;
  while (const auto line = read_line(err[0], errors, std::chrono::seconds(20)))
    if (line->find("of the message board dropped here: standard error was not read") != std::string::npos) ++notices;
  EXPECT_EQ(notices, 1u);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) QThread::msleep(50);
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the engine did not end with its input";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ::close(out[0]);
  ::close(err[0]);
}

// An engine ended on request (SIGTERM) has ended, not crashed; one that
// faulted has crashed.
TEST(engine_processes, an_engine_ended_by_sigterm_is_not_reported_as_crashed) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const progid_registry registry = progid_registry::load(files().registry);
  for (int signal : {SIGTERM, SIGSEGV}) {
    const std::set<pid_t> before = engine_children();
    auto e = create_automation_object(engine_progid, registry, options());
    pid_t pid = 0;
    for (pid_t p : engine_children())
      if (!before.count(p)) pid = p;
    ASSERT_NE(pid, 0);
    ::kill(pid, signal);
    EXPECT_TRUE(process_gone(pid, std::chrono::seconds(20)));
    const std::string error = error_of([&] { e->call("fitting"); });
    EXPECT_NE(error.find("signal " + std::to_string(signal)), std::string::npos) << error;
    if (signal == SIGTERM) {
      EXPECT_EQ(error.find("crashed"), std::string::npos) << error;
      EXPECT_NE(error.find("ended by signal"), std::string::npos) << error;
    } else {
      EXPECT_NE(error.find("crashed"), std::string::npos) << error;
    }
  }
}

// A client that sends requests without reading the replies does not make the
// engine hold them all: once enough replies wait, the engine stops taking
// requests of that connection, the client's writes block, and nothing is
// lost when it reads again.
TEST(engine_processes, unread_replies_are_bounded_per_connection) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const std::string socket_path = private_socket_folder() + "/flood.sock";
  auto p = start_server(socket_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  const long rss_before = resident_kib(p->processId());

  // Up to 2 million requests (about 90 MB), for at most 60 s; the engine
  // holds back when no byte goes out for 2 s.
  constexpr long limit = 2000000;
  long sent = 0;
  std::string pending;
  auto last_progress = std::chrono::steady_clock::now();
  const auto end = last_progress + std::chrono::seconds(60);
  bool blocked = false;
  while (sent < limit && std::chrono::steady_clock::now() < end) {
    if (pending.empty()) {
      for (int k = 0; k < 1000 && sent + k < limit; ++k)
        pending += "{\"id\":" + std::to_string(sent + k + 1) + ",\"kind\":\"call\",\"member\":\"fitting\"}\n";
    }
    const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (n > 0) {
      // Whole requests only are counted as sent.
      const std::string done = pending.substr(0, static_cast<std::size_t>(n));
      pending.erase(0, static_cast<std::size_t>(n));
      sent += static_cast<long>(std::count(done.begin(), done.end(), '\n'));
      last_progress = std::chrono::steady_clock::now();
      continue;
    }
    ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << std::strerror(errno);
    if (std::chrono::steady_clock::now() - last_progress > std::chrono::seconds(2)) {
      blocked = true;
      break;
    }
    ::usleep(5000);
  }
  EXPECT_TRUE(blocked) << sent << " requests were taken without a reply being read";
  const long rss_after = resident_kib(p->processId());
  EXPECT_LT(rss_after - rss_before, 32 * 1024) << rss_before << " -> " << rss_after << " KiB";

  // Reading the replies lets the engine go on: every request sent (and the
  // rest of the partly sent one) is answered, in order.
  long answered = 0;
  std::string in;
  char buffer[65536];
  const auto read_end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < read_end) {
    if (!pending.empty()) {
      const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
      if (pending.empty()) sent = ((sent / 1000) + 1) * 1000;  // the last batch went out whole
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      in.append(buffer, static_cast<std::size_t>(n));
      std::size_t nl;
      while ((nl = in.find('\n')) != std::string::npos) {
        ++answered;
        const std::string expected = "{\"id\":" + std::to_string(answered) + ",\"value\":false}";
        if (in.compare(0, nl, expected) != 0) {
          ADD_FAILURE() << "reply " << answered << ": " << in.substr(0, nl);
          answered = -1'000'000'000;
        }
        in.erase(0, nl + 1);
      }
      if (pending.empty() && answered >= sent) break;
      continue;
    }
    ::usleep(2000);
  }
  EXPECT_EQ(answered, sent);
  ::close(fd);
  EXPECT_TRUE(p->waitForFinished(20000));  // its only client has gone
}

// The engine program's command line: usage, and an exit status that tells a
// refused configuration.
TEST(engine_processes, the_command_line_prints_usage_and_fails_for_a_refused_configuration) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  auto run = [](const QStringList& arguments, std::string* output = nullptr) {
    QProcess p;
    p.start(QString::fromStdString(engine_program), arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    if (output) *output = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  std::string out;
  EXPECT_EQ(run({"--help"}, &out), 0);
  EXPECT_NE(out.find("Usage:"), std::string::npos) << out;
  EXPECT_NE(out.find("-Embedding <socket>"), std::string::npos) << out;
  EXPECT_EQ(run({"--batch", QString::fromStdString(files().configuration)}), 0);
  EXPECT_EQ(run({"--batch", QString::fromStdString((env->dir / "no such file.vx2").string())}), 1);
  const std::string text = write_file("a text.vx2", "[settings]\nnot a configuration\n");
  EXPECT_EQ(run({"--batch", QString::fromStdString(text)}, &out), 1);
  EXPECT_NE(out.find("not a configuration file"), std::string::npos) << out;
  EXPECT_EQ(out.find("newer"), std::string::npos) << out;
  EXPECT_EQ(run({"--batch", QString::fromStdString(write_file("notes.txt", "notes\n"))}, &out), 1);
}
