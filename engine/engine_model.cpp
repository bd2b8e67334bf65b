// The engine main window: creation, start-up, lookups, further engine
// instances, scripts, the close policy and the object tree.

#include "engine/engine_model.h"

#include "engine/batch_fit_engine.h"
#include "engine/substrate_wizard.h"

#include "engine/configuration_database.h"
#include "engine/customer_database_forms.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/plot_parameters.h"
#include "views/int_quant_view.h"
#include "views/script_views.h"
#include "core/dispatcher.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "core/type_registry.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "optical_constants/vacuum.h"
#include "fitting/fit_parameter.h"
#include "core/bulk_analysis_folders.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_action.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/master_model_slaves.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/wave_amplitudes.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_terms.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/spectra_list.h"
#include "spectrometer_drivers/tec5_library.h"
#include "spectrometer_drivers/virtual_spectrometer.h"
#include "spectra/spectrum_statistics.h"
#include "views/view_page.h"
#include "views/text_views.h"
#include "views/view_pages.h"
#include "views/xml_reader.h"
// After the list headers (the accessor optical_function would hide the class).
#include "engine/automation_timer.h"
#include "engine/engine_automation.h"
#include "engine/external_instances.h"
#include "engine/script_interpreter.h"
#include "core/generations.h"
#include "engine/script_commands_automation.h"
#include "engine/bulk_analysis.h"
#include "engine/formula_function_server.h"

namespace {

// Points to the window that most recently passed through the constructor, or null when there is
// none. It does not own the window. The destructor resets it only when it still holds the dying
// window, so with two windows, destroying the first leaves the pointer on the second.
TVEXOR_98_main* the_engine_window = nullptr;

}  // namespace

// Null before the first window is constructed and after the current one is destroyed, so callers
// have to test the result.
TVEXOR_98_main* engine_main_window_instance() { return the_engine_window; }

// ---------------------------------------------------------------------------
// creation and destruction

void register_engine_object_types() {
  // The registries are shared by the whole process while the constructor runs once per window, so
  // the flag keeps a second window from registering the types again. If a registration throws, the
  // flag stays unset and the next call starts over from the first one.
  static std::once_flag once;
  std::call_once(once, [] {
    register_spectra_types(object_types());
    register_material_types(object_types());
    register_simulation_types(object_types());
    register_view_element_types();
    register_device_types();
    register_driver_device_types();
    // tec5 systems initialised from the configuration's own ini file read it here.
    tec5_specific_ini_file_source() = [] { return ::tec5_specific_ini_file; };
    register_master_model_slaves();
  });
}

// The order of steps matters. Object types are registered before any list is created, the lists
// exist before the_fit_parameters gets its hooks, and the adapter exists before the interpreter
// commands and the timer that receive a reference to it. Moving one of these up would dereference
// an empty pointer.
TVEXOR_98_main::TVEXOR_98_main(int signature) : Tgeneric_vexor_object("VEXOR"), quor_signature(signature) {
  register_engine_object_types();
  MySQL_database_window = std::make_unique<Tconfig_db_access>();
  // The connection profiles the user stored (passwords from the secret store).
  MySQL_database_window->read_stored_profiles();
  customer_forms = std::make_unique<engine_customer_forms>();
  the_engine_window = this;
  // Script elements of the pages run their scripts through the engine that owns them.
  // They count as the configuration's scripts while they run.
  struct configuration_script {
    // Counts a script for as long as the guard lives, so the count also drops when a line throws.
    // A counter rather than a flag lets scripts nest: one that triggers another gives 2, then 1,
    // then 0.
    TVEXOR_98_main& m;
    explicit configuration_script(TVEXOR_98_main& e) : m(e) { ++m.configuration_scripts_running; }
    ~configuration_script() { --m.configuration_scripts_running; }
  };
  // Captures nothing and takes the engine from the boss argument, so the one global hook serves
  // whichever window owns the script element. A boss that is null or not an engine window runs
  // nothing and yields false.
  script_runner().execute_script = [](vexor_object* boss, const std::vector<std::string>& lines) {
    auto* engine = dynamic_cast<TVEXOR_98_main*>(boss);
    if (!engine) return false;
    configuration_script running(*engine);
    return engine->execute_script(lines);
  };
  script_runner().process_script_line = [](vexor_object* boss, const std::string& line) {
    auto* engine = dynamic_cast<TVEXOR_98_main*>(boss);
    if (!engine) return false;
    configuration_script running(*engine);
    return engine->process_script_line(line);
  };
  // File fields of spectra and devices keep to the folders of this engine's configuration.
  open_configuration_source() = [] {
    // The window is looked up at call time instead of being captured, so the hook may stay
    // installed after the window is gone; it then returns an empty origin.
    return the_engine_window ? the_engine_window->configuration_in_use() : configuration_origin{};
  };
  type_spec = "VEXOR main window";
  formula_server_ = std::make_unique<formula_server>(*this);
  // A plain pointer to an object this window owns, like the report window set below. The
  // destructor has to withdraw both before the members are released.
  equation::function_server = formula_server_.get();
  path_for_automatic_spectrum_export = file_in_application_directory("automatic_spectrum_export/");
  path_for_automatic_substrate_update = file_in_application_directory("automatic_substrate_update/");
  program_workbook = std::make_unique<Treport_window>(this);
  set_report_window(program_workbook.get());
  // Spreadsheet imports and exports of spectra work on private workbooks.
  if (!private_workbook_factory_slot())
    set_private_workbook_factory([] { return std::make_unique<Treport_window>(); });
  // XML files (XRDML measurements) are read through the program's XML reader.
  install_xml_reader();
  the_book = std::make_unique<Treport_window>(this);
  the_batch_control = std::make_unique<Treport_window>(this);
  the_batch_control->caption = "Batch control";
  configuration_lists::create(*this, quor_signature != 0, true);
  // The fit gets the window's values as they stand at this moment; a later change of the members
  // does not reach it through these assignments.
  fit.tolerance = tolerance;
  fit.time_threshold = time_threshold;
  fit.deviation_threshold = deviation_threshold;
  fit.max_fit_iterations = max_fit_iterations;
  fit.smallest_deviation = -1.0f;
  initialize_km_fit_parameters();
  automation_adapter_ = std::make_unique<engine_automation_adapter>(*this);
  // Both hooks capture this window and ask for the adapter when they are called, so they must not
  // be called after the window has been destroyed.
  the_fit_parameters->json_export_fit_parameters = [this] { ::json_export_fit_parameters(automation_target()); };
  the_fit_parameters->json_import_fit_parameters = [this] { ::json_import_fit_parameters(automation_target()); };
  interpreter_ = std::make_unique<script_interpreter>();
  add_model_commands(*interpreter_, *automation_adapter_);
  add_verification_commands(*interpreter_);
  script_operations_ = std::make_unique<engine_script_operations>(*this);
  add_automation_commands(*interpreter_, *this, *script_operations_);
  // The word class makes the compiler look up the type, even where a member function of the same
  // name hides it inside this class.
  automation_timer_ = std::make_unique<class automation_timer>(*automation_adapter_);
  // The outer callback is tested at each switch, so it can be assigned after construction or left
  // empty.
  automation_timer_->on_switch = [this](bool running, std::int32_t interval) {
    if (automation_timer_switched) automation_timer_switched(running, interval);
  };
  update_menu();
}

// A running fit is stopped and its control released first, while the lists and external instances
// still exist. The global pointers are then cleared only if they refer to this window's own
// objects, because a window created later may have replaced them. This has to happen here in the
// body, since the members are destroyed right after it.
TVEXOR_98_main::~TVEXOR_98_main() {
  if (fit_control_) {
    fit_control_->stop();
    fit_control_.reset();
  }
  prepare_shutdown();
  if (report_window() == program_workbook.get()) set_report_window(nullptr);
  if (equation::function_server == formula_server_.get()) equation::function_server = nullptr;
  if (the_engine_window == this) the_engine_window = nullptr;
}

// The result tells whether start-up may go on. An embedded start and a window with a nonzero
// signature succeed without opening any file; otherwise the arguments name the configuration, with
// start.vx2 as the default.
bool TVEXOR_98_main::process_command_line(const std::vector<std::string>& arguments) {
  if (take_embedding_argument(arguments)) return true;
  if (quor_signature != 0) return true;
  return open_command_line_file(arguments, "start.vx2", "VEXOR", {".vx2", ".vx98"});
}

// Looks at the first argument only and compares it exactly, so "-embedding" does not count. This
// is the switch COM passes when it launches a program as an automation server. A false result also
// has an effect: it makes the window visible.
bool TVEXOR_98_main::take_embedding_argument(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && arguments[0] == "-Embedding") {
    embedded = true;
    hidden = true;
    return true;
  }
  hidden = false;
  return false;
}

bool TVEXOR_98_main::open_command_line_file(const std::vector<std::string>& arguments, const std::string& start_file,
                                            const char* caption, std::initializer_list<std::string_view> extensions) {
  if (arguments.empty()) {
    // The result of this load is not passed on: without arguments the call returns true even when
    // the start file is missing or refused.
    load_existing_configuration(file_in_executable_directory(start_file));
    return true;
  }
  std::string name;
  // All arguments together form one file name, so a path with a blank works without quotes: "my"
  // and "file.vx2" become "my file.vx2". Two files can therefore not be given.
  for (const auto& a : arguments) name += (name.empty() ? "" : " ") + a;
  if (!std::filesystem::exists(name)) {
    user_interaction_service().show_message(caption, "File doesn´t exist!", message_kind::error);
    return false;
  }
  // Lower case on this side only: "A.VX2" is accepted as ".vx2", but the entries in extensions
  // must themselves be written in lower case and with the dot. A name without an extension gives
  // an empty string and is refused.
  const std::string ext = lower_case(std::filesystem::path(name).extension().string());
  if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
    // Builds the list for the message, for example ".vx2 or .vx98".
    std::string accepted;
    for (auto e : extensions) accepted += (accepted.empty() ? "" : " or ") + std::string(e);
    const std::string hint = designer_only_hint(name);
    report_error("Error: " + name + " is not a configuration file (" + accepted + "); nothing was loaded." +
                 (hint.empty() ? std::string() : " " + hint + "."));
    return false;
  }
  // A configuration that is refused (damaged, newer, not a configuration)
  // fails the command line as a missing one does.
  return load_existing_configuration(name);
}

bool TVEXOR_98_main::load_existing_configuration(const std::string& file_name) {
  // The existence test comes first, so a missing file never reaches the loader. A history snapshot
  // is taken only of a configuration that did load.
  if (!std::filesystem::exists(file_name) || !load_configuration_file(file_name)) return false;
  history_snapshot();
  return true;
}

void TVEXOR_98_main::report_error(const std::string& text) {
  // With an automation client or without an interactive user nobody may be there to answer a
  // message box, so the text goes to the message board instead.
  if (embedded || !user_interaction_service().interactive())
    message_board_message(text);
  else
    user_interaction_service().show_message("VEXOR", text, message_kind::error);
}

// ---------------------------------------------------------------------------
// lookups

vexor_object* TVEXOR_98_main::object_from_name(const std::string& name) {
  // The fixed names ignore case and outer blanks, while the stacks get the name as it was typed.
  // The order decides between equal names: "materials" and "layer stacks" win over anything the
  // stacks would find, but a match in the stacks wins over "spectra" and the names after it. Null
  // means that nothing matched.
  const std::string n = lower_trimmed(name);
  if (n == "materials") return the_df_list.get();
  if (n == "layer stacks") return stacks.get();
  if (vexor_object* s = stacks->object_from_name(name)) return s;
  if (n == "spectra") return the_spectra.get();
  if (n == "fit parameters") return the_fit_parameters.get();
  if (n == "master parameters") return masters.get();
  if (n == "optical functions") return the_functions.get();
  if (n == "final numbers") return final_numbers.get();
  return nullptr;
}

// The reverse of object_from_name. The list names returned here, put in lower case, are the ones
// compared there, so a changed text has to be changed in both methods. An empty string stands for
// null or an unknown object.
std::string TVEXOR_98_main::name_from_object(const vexor_object* o) {
  if (!o) return {};
  if (o == the_df_list.get()) return "Materials";
  if (o == stacks.get()) return "Layer stacks";
  std::string s = stacks->name_from_object(o);
  if (!s.empty()) return s;
  if (o == the_spectra.get()) return "Spectra";
  if (o == the_fit_parameters.get()) return "Fit parameters";
  if (o == masters.get()) return "Master parameters";
  if (o == the_functions.get()) return "Optical functions";
  if (o == final_numbers.get()) return "Final numbers";
  return {};
}

Tlayer_controller* TVEXOR_98_main::the_layer_controller(int i) const { return stacks->stack(i); }

int TVEXOR_98_main::the_layer_controller_index(const vexor_object* stack) const { return stacks->index_of(stack); }

generic_layer* TVEXOR_98_main::the_layer(int i, int j) const {
  // A stack index that finds no stack gives null here instead of a crash; the layer index is left
  // to the stack's item().
  Tlayer_controller* s = stacks->stack(i);
  return s ? s->item(j) : nullptr;
}

// The result counts within the layer's own stack, not across all stacks: the second layer of the
// third stack gives 1. Use the_layer_controller_of_layer to learn which stack it is. A layer found
// in no stack gives -1.
int TVEXOR_98_main::the_layer_index(const generic_layer* layer) const {
  for (int k = 0; k < stacks->item_count(); ++k)
    if (Tlayer_controller* s = stacks->stack(k))
      for (int j = 0; j < s->item_count(); ++j)
        if (s->item(j) == layer) return j;
  return -1;
}

Tlayer_controller* TVEXOR_98_main::the_layer_controller_of_layer(const generic_layer* layer) const {
  for (int k = 0; k < stacks->item_count(); ++k)
    if (Tlayer_controller* s = stacks->stack(k))
      for (int j = 0; j < s->item_count(); ++j)
        if (s->item(j) == layer) return s;
  return nullptr;
}

bool TVEXOR_98_main::fill_field(const std::string& name, int n, float minimum, float maximum, spec_unit_type unit,
                                std::vector<float>& values) {
  // The spectra are asked only when the materials do not deliver, so a name known to both is
  // filled from the material.
  return the_df_list->fill_field(name, n, minimum, maximum, unit, values) ||
         the_spectra->fill_field(name, n, minimum, maximum, unit, values);
}

void TVEXOR_98_main::broadcast(const std::string& message) {
  the_df_list->broadcast(message);
  stacks->broadcast(message);
  the_spectra->broadcast(message);
  the_fit_parameters->broadcast(message);
  views->broadcast(message);
}

generic_view* TVEXOR_98_main::active_view_object() const {
  // The stored pointer is handed out only while the views still hold the element; an element
  // removed in the meantime gives null instead of a dangling pointer.
  return views && views->holds_element(active_view_element_) ? active_view_element_ : nullptr;
}

bool TVEXOR_98_main::part_delete_ok(const void* part) {
  // The layer is converted to its fit_object base before it becomes an untyped address, because
  // with several base classes the addresses can differ. Callers must pass the fit_object address
  // of a layer for this comparison to match.
  if (part && part == static_cast<const void*>(static_cast<const fit_object*>(km_fit_layer))) {
    show_error_message("Object cannot be deleted - it is the layer of the KM fit.");
    return false;
  }
  // Both sides have to agree. When the fit parameters refuse, the views are not asked at all.
  return the_fit_parameters->delete_ok_pointer(part) && views->part_delete_ok(part);
}

bool TVEXOR_98_main::object_command(const std::string& command, const std::string& argument) {
  // Materials, devices, spectra, stacks, views, special computations, fit
  // parameters: the first list that takes the command ends the search.
  return the_df_list->object_command(command, argument) || the_spectrometers->object_command(command, argument) ||
         the_spectra->object_command(command, argument) || stacks->object_command(command, argument) ||
         views->object_command(command, argument) || the_special_computations->object_command(command, argument) ||
         the_fit_parameters->object_command(command, argument);
}

void TVEXOR_98_main::clean_up() {
  // Reset before the lists are emptied, so that no pointer to a deleted view element is left
  // behind.
  active_view_element_ = nullptr;
  configuration_lists::clean_up();
}

void TVEXOR_98_main::update_spectrometer_pointers() {
  // Each spectrum's 1-based device position becomes its device link; a
  // position outside the list binds nothing and is kept as it was read.
  for (int i = 0; i < the_spectra->count(); ++i) {
    TSpectrum_simulation* s = the_spectra->spectrum(i);
    if (!s) continue;
    const int index = s->spectrometer_index;
    // Position 3 asks for device(2); 0 and negative positions skip the lookup. The link is a
    // stored pointer, so this method has to run again whenever the device list changes.
    generic_spectrometer* d = index >= 1 ? the_spectrometers->device(index - 1) : nullptr;
    s->my_spectrometer = d ? d->spectrum_link() : nullptr;
  }
}

// The reverse of update_spectrometer_pointers: it turns a device link back into the 1-based
// position. 0 stands for no device or one that is not in the list, and that value binds nothing
// when it is read back.
int TVEXOR_98_main::spectrometer_position(const spectrum_device* device) const {
  if (!device) return 0;
  for (int i = 0; i < the_spectrometers->device_count(); ++i)
    if (the_spectrometers->device(i)->spectrum_link() == device) return i + 1;
  return 0;
}

// The U value parameters are edited through a spectrum, so the first spectrum using this stack
// stands in for it; further spectra with the same stack are not visited. False means that no
// spectrum uses the stack.
bool TVEXOR_98_main::edit_u_value_parameters_of_stack(vexor_object& stack) {
  if (!the_spectra) return false;
  for (int i = 0; i < the_spectra->count(); ++i) {
    TSpectrum_simulation* s = the_spectra->spectrum(i);
    if (s && s->layer_stack && static_cast<vexor_object*>(s->layer_stack) == &stack) {
      s->edit_u_value_parameters();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// further engine instances and closing

std::unique_ptr<automation_client> TVEXOR_98_main::new_ole_server_instance() {
  automation_start_options options;
  // The mark has to be in the options before the object is created, because they are handed over
  // with that call.
  mark_as_further_instance(options);
  return create_automation_object(engine_progid, options);
}

void TVEXOR_98_main::generate_ole_servers(int wanted) {
  // Stores the number asked for, not the number started, and turns negative requests into 0. An
  // engine that runs no scripts keeps a request for 4 here as 4 while it starts none.
  external_ole_servers_wanted_number_of = std::max(0, wanted);
  // An engine that runs no scripts (--batch) only checks files: it starts no engines either.
  if (load_script_trust == script_trust::never && wanted > 0) {
    message_board_message("External engine instances: " + std::to_string(wanted) +
                          " asked for, none started (this engine only checks that files load).");
    wanted = 0;
  }
  external_instances instances(external_ole_servers, external_ole_servers_method,
                               [this] { return new_ole_server_instance(); });
  try {
    instances.generate_ole_servers(wanted);
  } catch (const automation_error& e) {
    // An instance that fails its hide or method call is reported; the
    // configuration that asked for the instances stays loaded.
    report_error(std::string("External engine instances: ") + e.what());
  }
}

// Asks for 0 instances and then drops the remaining entries of the list. The factory returns null
// since nothing is to be started on this path. The destructor calls this too, so it has to work
// when the list is already empty.
void TVEXOR_98_main::prepare_shutdown() {
  external_instances instances(external_ole_servers, external_ole_servers_method, [] {
    return std::unique_ptr<automation_client>();
  });
  instances.generate_ole_servers(0);
  external_ole_servers.clear();
}

// ---------------------------------------------------------------------------
// scripts and the automation timer

// No line runs while a configuration load waits for the scripts to end:
// the lines were written for the configuration that is about to go.
bool TVEXOR_98_main::process_script_line(const std::string& line) {
  if (script_operations_->configuration_load_pending()) return false;
  return interpreter_->process_script_line(line);
}

bool TVEXOR_98_main::execute_script(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (!process_script_line(line)) return false;
  return true;
}

void TVEXOR_98_main::start_automation_timer() {
  // The timer works with its own settings, filled here from the configuration values just before
  // each start. A value changed while the timer runs takes effect with the next start through this
  // method.
  automation_settings& a = automation_timer_->settings;
  // An interval of 0 or below becomes 1. The type is spelled out because std::max needs both
  // arguments to have the same type.
  a.interval = std::max<std::int32_t>(1, automation_time_interval);
  a.maximum_time = automation_maximum_time;
  a.autostart = automation_autostart;
  a.logging = automation_logging;
  a.cycle = automation_cycle;
  a.clear_log_file = automation_clear_log_file;
  a.acquire = automation_acquire;
  a.log_file = automation_log_file;
  automation_timer_->start();
}

void TVEXOR_98_main::stop_automation_timer() { automation_timer_->stop(); }

// Switching on goes through start_automation_timer, so each toggle to on picks up the current
// configuration values.
void TVEXOR_98_main::toggle_automation_timer() {
  if (automation_timer_->is_on())
    stop_automation_timer();
  else
    start_automation_timer();
}

bool TVEXOR_98_main::automation_timer_is_on() const { return automation_timer_->is_on(); }

void TVEXOR_98_main::sample_description_has_changed() {
  // The engine has no configuration database window: the sample label
  // takes the description at the next redraw.
  sample_label = engine_settings::sample_description;
}

// True lets the window close. With an owner given, the host test comes first: a match hides the
// window and refuses to close, so the engine stays available to its host. The inline analysis name
// closes without a question, and other owners lead to the question. Without an owner,
// ole_protection skips the question.
bool TVEXOR_98_main::close_query(const std::string& owner_caption, const std::string& owner_name) {
  if (!owner_caption.empty() || !owner_name.empty()) {
    const std::string c = lower_case(owner_caption), n = lower_case(owner_name);
    // Each rfind with position 0 is a test for a prefix, not for text anywhere in the name. The
    // first two are compared with the caption as written and depend on case; the others use the
    // lower case copies.
    const bool host = owner_caption.rfind("Felmarosta", 0) == 0 || owner_caption.rfind("Prilvask", 0) == 0 ||
                      n.rfind("frontend", 0) == 0 || n.rfind("dravo", 0) == 0 || n.rfind("kornaxe", 0) == 0 ||
                      c.rfind("lumexa", 0) == 0 || c.rfind("traverse", 0) == 0;
    if (host) {
      hidden = true;
      return false;
    }
    if (n.rfind("lumexa_inline_analysis", 0) == 0) return true;
    return extra_close_query();
  }
  if (ole_protection) return true;
  return extra_close_query();
}

bool TVEXOR_98_main::extra_close_query() {
  // With this setting on, the user is not asked and the window may close.
  if (program_wide_settings().do_not_ask_if_exit) return true;
  return user_interaction_service().confirm("VEXOR", "Are you sure to close the program? (All changes will be lost!)",
                                            false);
}

// ---------------------------------------------------------------------------
// object tree

void TVEXOR_98_main::update_object_tree() {
  if (!object_tree || !object_tree->in_tree()) return;
  // The old nodes go before use_treeview is tested, so switching the tree off leaves it empty
  // instead of showing outdated entries.
  object_tree->delete_children();
  if (!use_treeview) return;
  // Nodes of the former tree are gone: every object gets its node again.
  vexor_object* lists[] = {the_df_list.get(),       stacks.get(),         the_spectra.get(),
                           the_fit_parameters.get(), masters.get(),        views.get(),
                           fp_sets.get(),           distributions.get(),  the_spectrometers.get(),
                           the_functions.get(),     final_numbers.get(),  the_special_computations.get(),
                           int_quants.get()};
  for (vexor_object* list : lists) {
    if (!list) continue;
    // A fresh copy for each list: should create_treeview_item change the pointer it is given, the
    // next list still starts from the top node.
    object_tree_node* root = object_tree;
    // The former node was deleted above, so the pointer is cleared before the list builds its new
    // one.
    list->my_tree_node = nullptr;
    list->create_treeview_item(root);
  }
  object_tree->set_expanded(true);
}
