// The list headers come first: the accessor optical_function of the
// members would hide the class of that name.
#include "fitting/optical_functions.h"
#include "engine/engine_automation.h"

#include "engine/customer_database_forms.h"
#include "engine/substrate_wizard.h"
#include "engine/workbook_exports.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/asked_numbers.h"
#include "core/file_access.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/configuration_database.h"
#include "engine/customer_imports.h"
#include "engine/bulk_analysis.h"
#include "engine/script_commands_automation.h"
#include "engine/fps_files.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/effective_medium.h"
#include "optical_constants/master_model.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_terms.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "views/view_pages.h"

namespace {

std::string not_available_text(const std::string& what) { return what + " is not available in this engine."; }

// What the engine program does not offer, asked by a script command: the
// line is noted on the message board and the script goes on.
void not_available(const std::string& what) { message_board_message(not_available_text(what)); }

// The messages of a refused import as one text for a reply: the first few,
// and how many more there were, so that a file with a fault on every line
// does not make a reply as long as the file.
std::string messages_text(const import_messages& m) {
  // Both limits hold for the whole reply, not for each list: at most 4 messages and about 1024
  // bytes of them. The closing note on what was left out is added on top of that, and so are the
  // blanks between messages, which the size test does not count.
  constexpr std::size_t most_messages = 4, most_bytes = 1024;
  std::string text;
  // The total is taken from both lists before the loop, so the number left out is a plain
  // subtraction at the end, whichever limit stopped the copying.
  std::size_t taken = 0, total = m.boxes.size() + m.board_lines.size();
  for (const auto* list : {&m.boxes, &m.board_lines})
    for (const auto& l : *list) {
      // The break ends only the list at hand. With 900 bytes collected, a box text of 200 bytes
      // stops the boxes, but a board line of 50 bytes still fits and is taken. A single message
      // longer than 1024 bytes is left out whole, not cut.
      if (taken == most_messages || text.size() + l.size() > most_bytes) break;  // counted below
      text += (text.empty() ? "" : " ") + l;
      ++taken;
    }
  // With 7 messages of which 4 were taken the text ends in " (and 3 further messages)". If none
  // fitted, the text is still empty and the reply is only the count, such as "(1 further
  // messages)". The result is therefore empty only when there were no messages, or only empty
  // ones, and callers use that to put in a text of their own.
  if (taken < total) text += (text.empty() ? "(" : " (and ") + std::to_string(total - taken) + " further messages)";
  return text;
}

}  // namespace

// Here i counts from 0 and goes to the list unchanged. The members of this class that take a
// spectrum index pass through here and use the result without a further test, so i must lie below
// no_spectra().
TSpectrum_simulation* engine_automation_adapter::spectrum(int i) const { return m_.the_spectra->spectrum(i); }

// ---------------------------------------------------------------------------
// configuration and window

void engine_automation_adapter::load_configuration_file(const std::string& file_name) {
  // Nobody is asked about the scripts of an untrusted file loaded from outside.
  struct trust_scope {
    // The scope object keeps the setting found on entry and writes it back in its destructor. That
    // also covers the throw below, so a failed load does not leave the changed setting behind for
    // later loads.
    TVEXOR_98_main& m;
    TVEXOR_98_main::script_trust was;
    ~trust_scope() { m.load_script_trust = was; }
  } scope{m_, m_.load_script_trust};
  // Only the setting "ask" is replaced for the length of this load; every other setting of
  // load_script_trust stays in force as it is. The test must come after the scope object has
  // stored the old value.
  if (m_.load_script_trust == TVEXOR_98_main::script_trust::ask)
    m_.load_script_trust = TVEXOR_98_main::script_trust::without_asking;
  // The reason comes from last_load_error, which is read only after the load has failed. If it is
  // empty the sentence simply ends with a full stop instead of a colon and the reason.
  if (!m_.load_configuration_file(file_name))
    throw automation_error("The configuration " + quoted_text(file_name) + " could not be loaded" +
                           (m_.last_load_error.empty() ? std::string(".") : ": " + m_.last_load_error + ".") +
                           " The open configuration is unchanged.");
}

// A window that shows the engine follows these through window_state_changed.
namespace {
// The callback is optional. Without one the window members below still store their values, and
// nothing else happens.
void tell_window(TVEXOR_98_main& m) {
  if (m.window_state_changed) m.window_state_changed();
}
}  // namespace
// This setter and the ones that follow store the value first and tell the window afterwards,
// because the callback gets no arguments and can only read the new state from the main object.
// Each change is told by itself, so setting all four numbers of the window calls it four times.
void engine_automation_adapter::set_main_window_left(int v) {
  m_.window_left = v;
  tell_window(m_);
}
void engine_automation_adapter::set_main_window_top(int v) {
  m_.window_top = v;
  tell_window(m_);
}
void engine_automation_adapter::set_main_window_width(int v) {
  m_.window_width = v;
  tell_window(m_);
}
void engine_automation_adapter::set_main_window_height(int v) {
  m_.window_height = v;
  tell_window(m_);
}
void engine_automation_adapter::show_main_window() {
  m_.hidden = false;
  tell_window(m_);
}
void engine_automation_adapter::hide_main_window() {
  m_.hidden = true;
  tell_window(m_);
}

// Three things can refuse the set, checked in this order: a running fit, the extension, and the
// load itself. The first is a matter of the program's state and gives an automation_error; the
// other two concern the file and give an automation_data_error, so a caller can tell waiting from
// choosing another file.
void engine_automation_adapter::load_fit_parameter_set(const std::string& file_name) {
  if (m_.fitting()) throw automation_error("A fit parameter set cannot be loaded during a fit.");
  if (fps_form_of(file_name) == fps_form::other)
    throw automation_data_error("The fit parameter set " + quoted_text(file_name) +
                                " was not loaded: its extension is not one of a fit parameter set "
                                "(\".fps\", \".fp2\" or \".fp\").");
  // The loader fills the reason through the pointer. It may stay empty, and the message then
  // leaves out the colon.
  std::string reason;
  if (!m_.load_fit_parameter_set(file_name, &reason))
    throw automation_data_error("The fit parameter set " + quoted_text(file_name) + " could not be loaded" +
                                (reason.empty() ? std::string() : ": " + reason) +
                                ". The fit parameters are unchanged.");
}

void engine_automation_adapter::set_fit_time_threshold_seconds(float seconds) { m_.time_threshold = seconds; }
std::string engine_automation_adapter::sample_description() const { return m_.engine_settings::sample_description; }
// Only the text is stored. The notice that the description has changed is a call of its own,
// sample_description_has_changed, to be made after the last of the sample's values is set.
void engine_automation_adapter::set_sample_description(const std::string& text) {
  m_.engine_settings::sample_description = text;
}

// ---------------------------------------------------------------------------
// recalculation and fit

void engine_automation_adapter::update_data() { m_.update_data(); }
void engine_automation_adapter::update_plot() { m_.update_plot(); }
// A second start is refused with an error and does not restart the running fit. After stop_fit the
// caller has to watch fitting until it reads false, since only that state is tested here.
void engine_automation_adapter::start_fit() {
  if (m_.fitting())
    throw automation_error("A fit runs already: the second start is refused. Call stop and wait until fitting "
                           "reads false first.");
  m_.start();
}
void engine_automation_adapter::stop_fit() { m_.stop(); }
bool engine_automation_adapter::fitting() const { return m_.fitting(); }
float engine_automation_adapter::fit_deviation() { return m_.fit_deviation(); }
int engine_automation_adapter::fit_iterations() const { return m_.fit.fit_iterations; }
std::string engine_automation_adapter::rating() const { return m_.rating; }

// ---------------------------------------------------------------------------
// lists

int engine_automation_adapter::no_fit_parameters() const { return m_.the_fit_parameters->no_fit_parameters(); }
std::string engine_automation_adapter::fit_parameter_display_name(int i) const {
  return m_.the_fit_parameters->fit_parameter_name(i);
}
float engine_automation_adapter::fit_parameter_best_value(int i) const {
  return m_.the_fit_parameters->item(i)->best_value;
}
float engine_automation_adapter::fit_parameter_factor(int i) const { return m_.the_fit_parameters->item(i)->factor; }
int engine_automation_adapter::fit_parameter_decimals(int i) const { return m_.the_fit_parameters->item(i)->decimals; }
// The value has to be stored before send_best_value, which takes no argument and so works from
// what the fit parameter holds. No recalculation is asked for here; that is left to update_data.
void engine_automation_adapter::set_fit_parameter_best_value(int i, float v) {
  fit_parameter* p = m_.the_fit_parameters->item(i);
  p->best_value = v;
  p->send_best_value();
}

// The index of the final numbers counts from 0 in these members but from 1 in the list behind
// them, so each access adds one: i = 0 asks for final number 1, and the last valid i is
// no_final_numbers() - 1.
int engine_automation_adapter::no_final_numbers() const { return m_.final_numbers->no_final_numbers(); }
std::string engine_automation_adapter::final_number_name(int i) const {
  return m_.final_numbers->final_number_name(i + 1);
}
float engine_automation_adapter::final_number_value(int i) { return m_.final_numbers->final_number_value(i + 1); }
int engine_automation_adapter::final_number_decimals(int i) const {
  return m_.final_numbers->final_number_decimals(i + 1);
}
// The same shift holds for the optical functions: i = 0 reads function(1). The fit parameters
// above and the master parameters below are passed on without a shift, so an index expression must
// not be copied from one group to another.
int engine_automation_adapter::no_optical_functions() const { return m_.the_functions->no_functions(); }
std::string engine_automation_adapter::optical_function_name(int i) const {
  return m_.the_functions->function(i + 1)->output_name();
}
float engine_automation_adapter::optical_function_value(int i) { return m_.the_functions->function(i + 1)->the_value; }
int engine_automation_adapter::optical_function_decimals(int i) const {
  return m_.the_functions->function(i + 1)->decimals;
}

int engine_automation_adapter::no_master_parameters() const { return m_.masters->no_masters(); }
std::string engine_automation_adapter::master_parameter_name(int i) const { return m_.masters->master(i)->name; }
float engine_automation_adapter::master_parameter_value(int i) const { return m_.masters->master(i)->the_value; }
int engine_automation_adapter::master_parameter_decimals(int i) const { return m_.masters->master(i)->decimals; }
// This changes the number in the master parameter and does nothing more. A caller who sets several
// masters can therefore do so in a row and ask for one update_data at the end.
void engine_automation_adapter::set_master_parameter_value(int i, float v) { m_.masters->master(i)->the_value = v; }
void engine_automation_adapter::create_master_parameter(const std::string& name, float value, int decimals) {
  m_.masters->create_master_parameter(name, value, decimals);
}

// ---------------------------------------------------------------------------
// spectra

int engine_automation_adapter::no_spectra() const { return m_.the_spectra->count(); }
std::string engine_automation_adapter::spectrum_caption(int i) const { return spectrum(i)->object_name; }

namespace {
// The smallest number of points import_measured_data accepts: a file with 2 points is refused, one
// with 3 passes.
constexpr std::size_t minimum_measured_points = 3;
}  // namespace

// The import runs in stages: read the file into r, check the number of points, hand r to the
// spectrum, recalculate. Failures of the import are told by the return value false and a text in
// error, not by an exception. On success error is left untouched, so the caller must go by the
// return value and not by whether error is empty.
bool engine_automation_adapter::import_measured_data(int i, const std::string& file_name, int format,
                                                     std::string& error) {
  TSpectrum_simulation* s = spectrum(i);
  // Read first: a file that does not read leaves the measured data and
  // their marks as they were.
  spectrum_import_result r = s->read_measured_file(file_name, format, 0, true);
  // A reader may fail without leaving a message. The fallback text names the import format, so
  // that the caller does not get a refusal with an empty reason.
  if (!r.ok()) {
    error = messages_text(r.messages);
    if (error.empty()) error = "no data could be read with import format " + std::to_string(format);
    return false;
  }
  // A measurement to be fitted needs a shape: two points are a line through
  // anything, so they are refused like the x-y readers refuse them.
  if (r.data->grid.values.size() < minimum_measured_points) {
    // This count is tested before take_measured_data, while the data still sit only in r. A file
    // with too few points therefore leaves the spectrum's earlier measurement in place.
    error = quoted_text(file_name) + " holds " + std::to_string(r.data->grid.values.size()) +
            " points; a measured spectrum needs at least " + std::to_string(minimum_measured_points) + ".";
    return false;
  }
  // The spectrum's own import: the check of the measured data may refuse
  // what the reader took.
  if (!s->take_measured_data(r)) {
    error = messages_text(r.messages);
    if (error.empty()) error = "the measured data of " + s->object_name + " refused " + quoted_text(file_name);
    return false;
  }
  // The recalculation comes last, since it must work with the measurement just taken; the refusals
  // above return before it.
  s->recalc();
  return true;
}

// The values go into the spectrum's reference_field together with their range. The flag is set
// after the data, and no recalculation is started here, so the caller asks for it when all
// corrections are in.
void engine_automation_adapter::set_correction(int i, float minimum, float maximum, const std::vector<float>& values) {
  TSpectrum_simulation* s = spectrum(i);
  s->reference_field->set_data(minimum, maximum, values);
  s->reference_field->data_changed = true;
}

// The counterpart of import_measured_data for numbers handed over directly instead of through a
// file. Here a refusal is thrown as an automation_data_error, before the experiment of the
// spectrum is touched. The spectral unit of the experiment is passed along with the unit of the
// data, so the import knows both.
void engine_automation_adapter::import_measured_values(int i, float minimum, float maximum, const std::string& unit,
                                                       const std::vector<float>& values) {
  TSpectrum_simulation* s = spectrum(i);
  automation_array data;
  // The import takes its data as an automation_array, so the floats are copied over element by
  // element. The count passed below is the size of this same vector, so the two agree by
  // construction.
  data.elements.assign(values.begin(), values.end());
  spectrum_import_result r = import_spectrum_via_variant(minimum, maximum, static_cast<std::int32_t>(values.size()),
                                                         unit, data, s->experiment->spectral_unit);
  if (!r.ok()) {
    const std::string why = messages_text(r.messages);
    throw automation_data_error(why.empty() ? std::string(inconsistent_count_message) : why);
  }
  // The order counts: the data are applied first, then the mark of a failed import is cleared,
  // then the spectrum is recalculated, and only then is the change announced. Whoever reacts to
  // measured_data_changed finds the spectrum already recalculated.
  apply_spectrum_import(*s->experiment, *r.data);
  s->last_import_failed = false;
  s->recalc();
  s->measured_data_changed();
}

namespace {

// A template because the measured data and the simulated spectrum are objects of different types.
// The type of the field selects the matching spectrum_record_of and text_export_format_of, so both
// exports below share the rest of the way.
template <class Field>
void export_field(Field& field, const std::string& file_name, int format) {
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(field);
  request.format = text_export_format_of(field);
  // The file name and format come with the call, so the export must not stop to ask for its
  // parameters; a script or remote caller would be kept waiting for the answer.
  request.ask_parameters = false;
  export_result r = export_spectrum_file_by_import_index(file_name, format, request);
  // The messages are shown before the result is tested. After the throw they would be lost, since
  // the error text names only the file.
  r.messages.show();
  if (!r.ok) throw automation_error("The spectrum could not be exported to \"" + file_name + "\".");
}

}  // namespace

// The measured data live in the spectrum's experiment, while the simulated values belong to the
// spectrum object itself; that is the only difference between this member and
// export_simulated_spectrum.
void engine_automation_adapter::export_measured_data(int i, const std::string& file_name, int format) {
  export_field(*spectrum(i)->experiment, file_name, format);
}

void engine_automation_adapter::export_simulated_spectrum(int i, const std::string& file_name, int format) {
  export_field(*spectrum(i), file_name, format);
}

// ---------------------------------------------------------------------------
// others

void engine_automation_adapter::import_measured_sheet_resistance(float value) {
  m_.import_measured_sheet_resistance(value);
}

// The plate, the position and the light source choose what is read. The two positions in
// millimetres are part of the signature but have no influence here, which is why they carry no
// names.
void engine_automation_adapter::read_quenta_halvar_spectra(int plate, int position, const std::string& light_source,
                                                           int /*position_x_mm*/, int /*position_y_mm*/) {
  // The caller hands the production-table rows over only after this call
  // succeeded: a table that cannot be reached is an error, never an empty read.
  Tquenta_halvar_access_form& form = m_.customer_forms->halvar_form();
  std::string error;
  // An existing connection is used again; connecting is tried only when there is none. The error
  // text may stay empty, and the message then goes without a reason.
  if (!form.connected() && !form.connect_to_halvar(&error))
    throw automation_error("The production table cannot be reached" + (error.empty() ? std::string() : ": " + error));
  // A missing spectra list counts as a failed read. The details of a failure are not in the
  // exception, which only points to the message board.
  if (!m_.the_spectra || !m_.the_spectra->read_quenta_halvar_spectra(plate, position, light_source))
    throw automation_error("Reading the production table failed (see the message board)");
}

bool engine_automation_adapter::automation_timer_is_on() const { return m_.automation_timer_is_on(); }

// Work in progress is ended first: the fit, then the automation timer if it runs, so that no
// further step starts while the main object prepares for its end. Quitting is asked for last.
void engine_automation_adapter::prepare_shutdown() {
  m_.stop();
  if (m_.automation_timer_is_on()) m_.stop_automation_timer();
  m_.prepare_shutdown();
  // No close question: the process ends as soon as the reply is out.
  program_wide_settings().do_not_ask_if_exit = true;
  // The queued call does not quit at once: it is put into the event queue and runs when control is
  // back in the event loop, after this member has returned. A direct call would not leave that
  // gap. Without an application object there is no event loop to end, and the step is left out.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void engine_automation_adapter::set_bulk_analysis_file_processing_mode(int mode) {
  bulk_analysis().file_processing_mode = mode;
}

// The name is checked before the root, so an unusable sample name is refused even when no bulk
// analysis folder is set and the name would only be stored.
void engine_automation_adapter::bulk_analysis_prepare_new_sample(const std::string& sample) {
  // The sample names one folder right below the root, nothing else: a
  // fault of the request, told with the name.
  if (const std::string refusal = bulk_analysis_name_refusal("sample", sample); !refusal.empty())
    throw automation_request_error(refusal);
  // Drivers hand every instance its sample whether or not it runs a bulk
  // analysis: without a root the name becomes current and no folder is made.
  if (bulk_analysis_path().empty()) {
    bulk_analysis().sample = sample;
    message_board_message("Bulk analysis: sample " + sample + " (no bulk analysis folder is set, no folders made)");
    return;
  }
  // The leading :: is needed. Inside the class the plain name finds this member first, and the
  // call would then run into itself without end instead of reaching the free function that makes
  // the folders.
  if (!::bulk_analysis_prepare_new_sample(sample))
    throw automation_error("The bulk analysis folders of " + sample + " could not be created in " +
                           bulk_analysis_path() + ".");
}

void engine_automation_adapter::bulk_analysis_start_remote_fit(const std::string& root, const std::string& sample,
                                                               const std::string& method) {
  // The sample is checked before the method; when both are refused the reply tells only of the
  // sample. The pairs hold pointers to the two arguments, so no strings are copied, and the word
  // at the front tells the check what to call the name in its text.
  for (const auto& [what, name] : {std::pair<const char*, const std::string*>{"sample", &sample}, {"method", &method}})
    if (const std::string refusal = bulk_analysis_name_refusal(what, *name); !refusal.empty())
      throw automation_request_error(refusal);
  // With an error code is_directory does not throw. A path that cannot be examined gives false,
  // and the caller gets the same message as for a folder that does not exist.
  std::error_code ec;
  if (root.empty() || !std::filesystem::is_directory(root, ec))
    throw automation_error("The bulk analysis folder \"" + root + "\" does not exist.");
  m_.script_operations().bulk().start_remote_fit(root, sample, method);
}

void engine_automation_adapter::bulk_analysis_stop_remote_fit() { m_.script_operations().bulk().stop_remote_fit(); }

// ---------------------------------------------------------------------------
// script commands

void engine_automation_adapter::global_start() { m_.global_start(); }
void engine_automation_adapter::global_stop() { m_.global_stop(); }
void engine_automation_adapter::update_special_computations() { m_.the_special_computations->update_data(); }

// A count below 2 is ignored without an error: with n = 1 the spectra keep their points and
// nothing is recalculated. Otherwise the new count is set for all spectra first, followed by a
// single recalculation and then the plot, which has to come after the data it shows.
void engine_automation_adapter::set_all_no_points(int n) {
  if (n < 2) return;
  m_.the_spectra->set_all_no_points(n);
  m_.update_data();
  m_.update_plot();
}

void engine_automation_adapter::delete_all_fit_parameters() { m_.the_fit_parameters->delete_all(); }

// The work is done by the free function of the same name, reached through the leading ::. It gets
// this adapter as its first argument and can so use the members further down, such as no_terms,
// layer_running_index and new_fit_parameter. The variant that takes names is built the same way.
void engine_automation_adapter::create_fit_parameter(int list, int object, int subobject, int subsubobject,
                                                     int parameter) {
  ::create_fit_parameter(*this, list, object, subobject, subsubobject, parameter);
}

void engine_automation_adapter::create_fit_parameter_by_name(const std::string& list, const std::string& object,
                                                             const std::string& subobject,
                                                             const std::string& subsubobject,
                                                             const std::string& parameter) {
  ::create_fit_parameter_by_name(*this, list, object, subobject, subsubobject, parameter);
}

void engine_automation_adapter::parameter_variation() { m_.parameter_variation_dialog(); }
void engine_automation_adapter::repeat_parameter_variation() { m_.run_parameter_variation(); }
float engine_automation_adapter::value_from_name(const std::string& text) { return m_.value_from_name(text); }

// All questions are asked before the description and the positions are written. The answers wait
// in local variables, so cancelling any question returns false and leaves them as they were. True
// means that everything was stored and the change was announced.
bool engine_automation_adapter::edit_sample_description() {
  auto& ui = user_interaction_service();
  auto name = ui.input_box("Sample description", "Sample name: ", m_.engine_settings::sample_description);
  if (!name) return false;
  // A working copy of the three positions: each serves as the preset of its question and takes the
  // answer. The main object gets them only after the last question.
  float position[3] = {m_.sample_position_x, m_.sample_position_y, m_.sample_position_z};
  const char* const axes[3] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    const auto refused = [](const std::string& answer) { return answer + " could not be converted to a number!"; };
    const auto v = ask_single(ui, "Sample description", std::string("Position ") + axes[k] + ": ",
                              trim(single_to_string(position[k], 8, 2)), {}, refusals_saying(refused));
    // An empty result ends the whole dialog, not only this position; answers already given for the
    // name or an earlier axis are dropped.
    if (!v) return false;
    position[k] = *v;
  }
  // With a configuration database connected (SQL Server first, else MySQL)
  // the state of the sample is chosen from its sample states, preset with
  // the current one; SQL Server's choice becomes the sample state index.
  if (Tconfig_db_access* db = m_.MySQL_database_window.get()) {
    sql_connection* c = db->Ado_Connection.connected()     ? &db->Ado_Connection
                        : db->MySQL_Connection.connected() ? &db->MySQL_Connection
                                                           : nullptr;
    // Three cases skip the question about the state: no connection, a query without a result, and
    // a table without rows. None of them is treated as an error, and the name and positions are
    // still stored.
    std::optional<sql_rows> states;
    if (c) states = c->query("select * from sample_state");
    if (states && !states->empty()) {
      std::vector<std::string> items;
      int preset = 0;
      for (std::size_t r = 0; r < states->rows.size(); ++r) {
        const int state = states->value(r, "state").toInt();
        const std::string text = states->value(r, "description").toString().toStdString();
        // State 2 with the description "coated" is listed as "2 - coated"; without a description
        // it is just "2". One item is added for each row in the order of the rows, so the position
        // chosen from the list is also the row number in the result.
        items.push_back(std::to_string(state) + (text.empty() ? std::string() : " - " + text));
        if (state == db->sample_state_index) preset = static_cast<int>(r);
      }
      auto choice = ui.choose("Sample description", "Sample state: ", items, preset);
      // This is the last question, so nothing can be cancelled once the chosen state has been
      // written below.
      if (!choice) return false;
      if (c == &db->Ado_Connection)
        db->sample_state_index = states->value(static_cast<std::size_t>(*choice), "idx").toInt();
    }
  }
  m_.engine_settings::sample_description = *name;
  m_.sample_position_x = position[0];
  m_.sample_position_y = position[1];
  m_.sample_position_z = position[2];
  // Called once, after the name and all three positions are in place, so that whoever reacts to
  // the change sees the new values together.
  m_.sample_description_has_changed();
  return true;
}

// The single setters do not announce anything. After setting the positions one by one the caller
// makes one call of sample_description_has_changed.
void engine_automation_adapter::set_sample_position_x(float v) { m_.sample_position_x = v; }
void engine_automation_adapter::set_sample_position_y(float v) { m_.sample_position_y = v; }
void engine_automation_adapter::set_sample_position_z(float v) { m_.sample_position_z = v; }
void engine_automation_adapter::sample_description_has_changed() { m_.sample_description_has_changed(); }
float engine_automation_adapter::traverse_position(const std::string& device) {
  return m_.the_spectrometers->traverse_position(device);
}
float engine_automation_adapter::table_position_x(const std::string& device) {
  return m_.the_spectrometers->table_position_x(device);
}
float engine_automation_adapter::table_position_y(const std::string& device) {
  return m_.the_spectrometers->table_position_y(device);
}

// The index is part of the description text itself and is not kept as a separate number here: it
// is read out of the text, raised by one and written back, so index 4 becomes 5. When name and
// index are not merged the text is left alone. The reset below works the same way with index 0.
void engine_automation_adapter::increase_sample_index() {
  if (!m_.merge_sample_name_and_index) return;
  std::string& d = m_.engine_settings::sample_description;
  d = generate_sample_description(d, true, sample_index_of(d) + 1);
}

void engine_automation_adapter::reset_sample_index() {
  if (!m_.merge_sample_name_and_index) return;
  std::string& d = m_.engine_settings::sample_description;
  d = generate_sample_description(d, true, 0);
}

std::string engine_automation_adapter::username() const { return m_.engine_settings::username; }
void engine_automation_adapter::set_username(const std::string& name) { m_.engine_settings::username = name; }

void engine_automation_adapter::rename_material_by_index(int position, const std::string& new_name) {
  m_.the_df_list->rename_material_by_index(position, new_name);
}
void engine_automation_adapter::rename_material_dialog(int position) { m_.the_df_list->rename_material_dialog(position); }
void engine_automation_adapter::select_material_from_database() { m_.select_material_from_database(); }
// A row without a material is noted on the message board and not thrown, so a script that works
// through several rows goes on with the next one.
void engine_automation_adapter::save_material_to_database(int grid_row) {
  if (!m_.save_material_to_database(grid_row))
    message_board_message("Save material to database: row " + std::to_string(grid_row) + " holds no material.");
}
void engine_automation_adapter::update_database_lists() { m_.update_database_lists(); }
void engine_automation_adapter::append_material_data_to_excel_file(const std::string& material,
                                                                   const std::string& file) {
  ::append_material_data_to_excel_file(m_, material, file);
}

// A name that is not found, or that belongs to an object of another kind, ends the call without a
// message, because the cast gives null in both cases. Both names are resolved before the
// assignment. The spectrum is not recalculated here.
void engine_automation_adapter::assign_layer_stack_to_spectrum_simulation(const std::string& stack,
                                                                          const std::string& spectrum_name) {
  auto* controller = dynamic_cast<Tlayer_controller*>(m_.stacks->object_from_name(stack));
  if (!controller) return;
  auto* s = dynamic_cast<TSpectrum_simulation*>(m_.the_spectra->object_by_name(spectrum_name));
  if (!s) return;
  s->layer_stack = controller;
}

void engine_automation_adapter::assign_selected_database_material_to_layer(int stack_index, int layer_position) {
  m_.stacks->assign_selected_database_material_to_layer(stack_index, layer_position);
}
void engine_automation_adapter::show_pane_wizard(int stack_number, int layer_row) {
  m_.stacks->show_pane_wizard(stack_number, layer_row);
}
void engine_automation_adapter::import_pane_wizard_spectra_from_window_text_file(int stack_number, int layer_row) {
  ::import_pane_wizard_spectra_from_window_text_file(m_, stack_number, layer_row);
}
void engine_automation_adapter::generate_new_substrate(const std::string& reflectance,
                                                       const std::string& transmittance, const std::string& thickness,
                                                       const std::string& minimum, const std::string& maximum,
                                                       const std::string& points, const std::string& unit) {
  ::generate_new_substrate(m_, reflectance, transmittance, thickness, minimum, maximum, points, unit);
}
void engine_automation_adapter::generate_new_substrate_correction_range(const std::string& minimum,
                                                                        const std::string& maximum) {
  ::generate_new_substrate_correction_range(m_, minimum, maximum);
}
void engine_automation_adapter::generate_new_substrate_reset_correction_range() {
  ::generate_new_substrate_reset_correction_range(m_);
}

void engine_automation_adapter::set_emissivity(const std::string& spectrum_name, int position, float value) {
  m_.the_spectra->set_emissivity(spectrum_name, position, value);
}
void engine_automation_adapter::flip_measured_and_target_spectra() { m_.the_spectra->flip_measured_and_target_spectra(); }
void engine_automation_adapter::save_simulated_as_measured_spectra() {
  m_.the_spectra->save_simulated_spectra_as_measured_spectra();
}
void engine_automation_adapter::save_simulated_as_target_spectra() {
  m_.the_spectra->save_simulated_spectra_as_target_spectra();
}
void engine_automation_adapter::store_angle_dependent_reference(const std::string& spectrometer, int channel, float p1,
                                                                float p2, float p3) {
  m_.the_spectrometers->store_angle_dependent_reference(spectrometer, channel, p1, p2, p3);
}
void engine_automation_adapter::load_angle_dependent_reference(const std::string& spectrometer, int channel, float p1,
                                                               float p2, float p3) {
  m_.the_spectrometers->load_angle_dependent_reference(spectrometer, channel, p1, p2, p3);
}
// Only the coating designer has this setting, so it depends on the actual type of the main object.
// With any other engine the cast gives null and the request is noted on the message board instead.
// The window tilt angle below is handled the same way.
void engine_automation_adapter::edit_climate() {
  if (auto* designer = dynamic_cast<TPallax_designer*>(&m_)) {
    designer->edit_climate();
    return;
  }
  not_available("The climate of the glazing values (a coating designer setting)");
}
void engine_automation_adapter::edit_window_tilt_angle() {
  if (auto* designer = dynamic_cast<TPallax_designer*>(&m_)) {
    designer->edit_window_tilt_angle();
    return;
  }
  not_available("The window tilt angle (a coating designer setting)");
}

// ---------------------------------------------------------------------------
// automation steps

void engine_automation_adapter::acquire_spectra() {
  // While a global fit runs the step is skipped without an error, since new measurements would
  // change the data under the running fit.
  if (m_.global_fitting) return;
  // The devices are read first and the spectra collect afterwards, in separate loops: a spectrum
  // asked earlier could not get what its device has yet to record. Only devices marked for
  // automation steps are read, but all spectra are asked.
  for (int i = 0; i < m_.the_spectrometers->device_count(); ++i)
    if (generic_spectrometer* d = m_.the_spectrometers->device(i); d && d->acquire_at_automation_steps) d->acquire();
  for (int i = 0; i < m_.the_spectra->count(); ++i) m_.the_spectra->spectrum(i)->get_acquired_spectrum();
  // Saving covers the same devices as the reading above and runs only when the setting asks for
  // it. It comes after the spectra have collected their data.
  if (m_.save_acquired_spectra)
    for (int i = 0; i < m_.the_spectrometers->device_count(); ++i)
      if (generic_spectrometer* d = m_.the_spectrometers->device(i); d && d->acquire_at_automation_steps)
        d->save_spectrum();
  m_.update_data();
  m_.update_plot();
  // The fit must come after update_data, so that it starts from the model and the measurement as
  // they stand after this step.
  if (m_.start_fit_after_acquire) m_.global_start();
}

// Unlike acquire_spectra this goes through all devices of the list, whatever their
// acquire_at_automation_steps says. It neither passes data on to the spectra nor recalculates. The
// reference spectra below follow the same pattern.
void engine_automation_adapter::acquire_dark_spectra() {
  if (m_.global_fitting) return;
  for (int i = 0; i < m_.the_spectrometers->device_count(); ++i) m_.the_spectrometers->device(i)->dark_spectrum();
}

void engine_automation_adapter::acquire_reference_spectra() {
  if (m_.global_fitting) return;
  for (int i = 0; i < m_.the_spectrometers->device_count(); ++i)
    m_.the_spectrometers->device(i)->reference_spectrum();
}

// The step is stamped with the local time at the moment of the call, given in days; time_ms and
// step are passed on as received. The text argument has no influence here, nor in
// views_automation_step.
void engine_automation_adapter::spectra_automation_step(std::int32_t time_ms, std::int32_t step, const std::string&) {
  m_.the_spectra->process_automation_step(local_time_as_days(), time_ms, step);
}

void engine_automation_adapter::views_automation_step(std::int32_t time_ms, std::int32_t step, const std::string&) {
  m_.views->process_automation_step(local_time_as_days(), time_ms, step);
}

void engine_automation_adapter::execute_triggers() { m_.the_spectrometers->execute_triggers(); }
// Without a list the count is 0. The two members below rely on this: no index passes their range
// test then, so the missing list is not touched.
int engine_automation_adapter::no_integral_quantities() { return m_.int_quants ? m_.int_quants->item_count() : 0; }
std::string engine_automation_adapter::integral_quantity_name(int i) {
  return i >= 1 && i <= no_integral_quantities() ? m_.int_quants->cell_name(i, 2) : std::string();
}
std::string engine_automation_adapter::integral_quantity_text(int i) {
  // The index counts from 1 for the caller and from 0 in item, so i = 1 reads item(0); cell_name
  // above takes i as it is. An index outside the range gives an empty text instead of an error.
  const integral_quantity* q = i >= 1 && i <= no_integral_quantities() ? m_.int_quants->item(i - 1) : nullptr;
  return q ? q->value_string_no_unit() : std::string();
}
float engine_automation_adapter::integral_quantity_value(int i) { return m_.int_value(i); }

// The main object keeps the ownership; the caller gets a plain pointer that must not be deleted.
// It is null when there is no workbook.
workbook_service* engine_automation_adapter::workbook() { return m_.program_workbook.get(); }

// ---------------------------------------------------------------------------
// fit parameter sources

int engine_automation_adapter::no_materials() { return m_.the_df_list->item_count(); }

// The position counts from 0 and is checked by at, which throws when it lies outside the list. A
// negative position becomes a very large number through the cast and is refused in the same way.
material_class engine_automation_adapter::material_kind(int position) {
  vexor_object* m = m_.the_df_list->the_list.at(static_cast<std::size_t>(position)).get();
  // The first cast that succeeds decides, so the order is part of the result. A class derived from
  // another one in this chain has to be tested before its base, or it would be reported as the
  // base.
  if (dynamic_cast<nv_master_model*>(m)) return material_class::nv_master_model;
  if (dynamic_cast<Tdf_model*>(m)) return material_class::form_model;
  if (dynamic_cast<nv_df_model*>(m)) return material_class::nv_model;
  if (dynamic_cast<mixture_material_parts*>(m)) return material_class::mixture;
  return material_class::other;
}

// A material that has no list of terms is a normal case and counts as 0 terms. The searches by
// name below answer -1 for it.
int engine_automation_adapter::no_terms(int position) {
  auto* t = term_list_of(m_.the_df_list->the_list.at(static_cast<std::size_t>(position)).get());
  return t ? t->term_count() : 0;
}

int engine_automation_adapter::material_position_by_name(const std::string& name) {
  return m_.the_df_list->object_index(name);
}

int engine_automation_adapter::term_position_by_name(int position, const std::string& term_name) {
  auto* t = term_list_of(m_.the_df_list->the_list.at(static_cast<std::size_t>(position)).get());
  return t ? t->index_by_name(term_name) : -1;
}

int engine_automation_adapter::term_parameter_index_by_name(int position, int term,
                                                            const std::string& parameter_name) {
  // The material position counts from 0 but the term from 1, so term 1 is read as term(0). The
  // result is -1 when the material has no terms or there is no such term; the parameter is looked
  // up only when both are found.
  auto* t = term_list_of(m_.the_df_list->the_list.at(static_cast<std::size_t>(position)).get());
  susceptibility* s = t ? t->term(term - 1) : nullptr;
  return s ? s->parameter_index_by_name(parameter_name) : -1;
}

int engine_automation_adapter::no_stacks() { return m_.stacks->item_count(); }

// A stack that does not exist counts as having no layers, so a loop over its layers simply does
// nothing.
int engine_automation_adapter::no_layers(int stack) {
  Tlayer_controller* s = m_.stacks->stack(stack);
  return s ? s->item_count() : 0;
}

// This turns the pair of stack and layer into the running number over the layers of all stacks, by
// finding the layer object first and then asking the list for its place.
int engine_automation_adapter::layer_running_index(int stack, int layer) {
  return m_.stacks->layer_index(m_.the_layer(stack, layer));
}

void engine_automation_adapter::new_fit_parameter(int mode, int obj, int subobj, int subsubobj, int parameter) {
  m_.the_fit_parameters->new_fit_parameter(mode, obj, subobj, subsubobj, parameter);
}

void engine_automation_adapter::repaint_fit_parameter_grid() { m_.the_fit_parameters->update_list(); }

bool engine_automation_adapter::object_command(const std::string& object_name, const std::string& command) {
  return m_.object_command(object_name, command);
}

void engine_automation_adapter::apply_fit_option_to_last_fitparameter(const std::string& option) {
  m_.the_fit_parameters->apply_fit_option_to_last_fitparameter(option);
}

std::string engine_automation_adapter::fit_parameter_name(int i) { return m_.the_fit_parameters->fit_parameter_name(i); }
float engine_automation_adapter::fit_parameter_value(int i) { return m_.the_fit_parameters->fit_parameter_value(i); }
void engine_automation_adapter::set_fit_parameter_value_by_index(int i, float value) {
  m_.the_fit_parameters->set_fit_parameter_value_by_index(i, value);
}

// ---------------------------------------------------------------------------

void register_engine_automation_members(automation_server& server, TVEXOR_98_main& main) {
  // The general members are registered first, with the adapter as their target. The two added
  // below work on the main object directly and are known only to servers set up through this
  // function.
  register_automation_members(server, main.automation_target());
  using k = member_kind;
  using t = argument_type;
  using args = std::vector<automation_value>;
  // The handlers outlive this function inside the server. They keep a copy of this pointer, so the
  // main object has to exist for as long as the server can still call them.
  TVEXOR_98_main* m = &main;
  // Spectrum i (from 1) of the spectra list: its n positions followed by its
  // n simulated values, in one array of 2n numbers.
  server.add_member("get_spectrum", k::call, {t::integer}, [m](const args& a) {
    const auto i = static_cast<int>(a[0].to_integer());
    std::vector<float> positions, values;
    // A missing list and an index outside it give the same reply. The index counts from 1 and is
    // passed on unchanged.
    if (!m->the_spectra || !m->the_spectra->get_spectrum(i, positions, values))
      throw automation_request_error("There is no spectrum " + std::to_string(i) + " in the spectra list.");
    // Three points at 400, 500 and 600 with the values 0.1, 0.2 and 0.3 give 400, 500, 600, 0.1,
    // 0.2, 0.3. The receiver halves the length to get n; point k, from 0, has its position at k
    // and its value at n + k.
    std::vector<double> out(positions.begin(), positions.end());
    out.insert(out.end(), values.begin(), values.end());
    return automation_value(std::move(out));
  });
  // The measured Psi and Delta of the ellipsometry spectrum at list
  // position i (from 1): positions, Psi, Delta, the unit's name and the
  // conversion option of the spectrum's own import.
  server.add_member("import_measured_data_via_variants", k::call,
                    {t::integer, t::number_array, t::number_array, t::number_array, t::string, t::integer},
                    [m](const args& a) {
                      const auto i = static_cast<int>(a[0].to_integer());
                      // The caller counts from 1 and the list from 0, so i = 1 becomes
                      // spectrum(0). A spectrum of another kind gives null in the cast and is
                      // refused with the same text as a missing one.
                      auto* e = m->the_spectra ? dynamic_cast<TEllipsometry*>(m->the_spectra->spectrum(i - 1)) : nullptr;
                      if (!e) throw automation_request_error("Spectrum " + std::to_string(i) + " is no ellipsometry spectrum.");
                      if (!e->import_measured_data_via_variants(0, a[1].to_array(), a[2].to_array(), a[3].to_array(),
                                                                a[4].to_string(), static_cast<int>(a[5].to_integer())))
                        throw automation_error("The measured data of spectrum " + std::to_string(i) +
                                               " were not taken (see the message board).");
                      // The recalculation runs only when the data were taken, since a refusal has
                      // already thrown. The member has nothing to report and answers with an empty
                      // value.
                      m->update_data();
                      return automation_value();
                    });
}
