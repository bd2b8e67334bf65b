/*
 * Connects the engine with two customer databases through access forms that are created on first
 * use. Requests for a single field go straight to the form in charge, while the operations further
 * down connect, search, let a person choose in a form and then refresh the engine's data and
 * plots. Forms, display callbacks and the spectrum name table are shared through the
 * customer_forms object of the main window. The table translates configuration names into database
 * names, is loaded from its file when first needed and is written back with each nickname set.
 */
#include "engine/customer_database_forms.h"

#include <cfenv>
#include <cmath>
#include <filesystem>

#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/secret_store.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/engine_model.h"
#include "simulation/spectra_list.h"

engine_customer_forms::engine_customer_forms() = default;
engine_customer_forms::~engine_customer_forms() = default;

// The first call creates and initialises the form with the secret store; later calls return the
// same object, so its connection and query survive between operations.
Tquenta_halvar_access_form& engine_customer_forms::halvar_form() {
  if (!quenta_halvar_access_form) {
    quenta_halvar_access_form = std::make_unique<Tquenta_halvar_access_form>();
    quenta_halvar_access_form->form_create(secret_store());
  }
  return *quenta_halvar_access_form;
}

Tquenta_sql_access_form& engine_customer_forms::process_form() {
  if (!quenta_sql_access_form) {
    quenta_sql_access_form = std::make_unique<Tquenta_sql_access_form>();
    quenta_sql_access_form->form_create(secret_store());
  }
  return *quenta_sql_access_form;
}

bool engine_customer_forms::production_table_fill_field(int plate, int position, const std::string& light_source,
                                                        const std::string& head, Tgeneric_y_field& field,
                                                        std::string* error) {
  // The outcome travels in two ways: the return value tells success, and the error text goes to
  // the caller's string. Nothing is displayed at this level.
  return halvar_form().fill_field(plate, position, light_source, head, field, error);
}

bool engine_customer_forms::production_table_save_field(int plate, int position, float x, float y,
                                                        const std::string& light_source, const std::string& head,
                                                        const std::function<float(float)>& value,
                                                        std::string* error) {
  return halvar_form().save_field(plate, position, x, y, light_source, head, value, error);
}

bool engine_customer_forms::process_database_fill_field(const std::string& load_id, int position_x, int position_y,
                                                        int run_id, const std::string& spectrum_name,
                                                        Tgeneric_y_field& field, std::string* error) {
  return process_form().fill_field(load_id, position_x, position_y, run_id, spectrum_name, field, error);
}

// The spectrum name plays no part here. The target is the table named in process_export_table,
// which therefore has to be set before the call.
bool engine_customer_forms::process_database_save_field(const std::string& /*spectrum_name*/,
                                                        const std::function<float(float)>& value,
                                                        std::string* error) {
  return process_form().save_field(process_export_table, value, error);
}

// ---------------------------------------------------------------------------
// The engine's operations
// ---------------------------------------------------------------------------

namespace {

// The translation table, created when missing: loaded from its file when
// that exists (and `load` is set), otherwise the header row alone.
sprachen& translation_table(engine_customer_forms& f, bool load = true) {
  // Column 0 holds the database name, column 1 the configuration name, and row 0 the headings.
  // Once built, the table is served from memory, and a changed file is not noticed until the table
  // is reset.
  if (!f.didavevadev_spectrum_nicknames) {
    auto table = std::make_unique<sprachen>();
    table->clear();
    table->set_wort(0, 0, "Quenta name");
    table->set_wort(0, 1, "QUOR name");
    const std::string file = didavevadev_translation_file();
    // The error code form reports an inaccessible path as "no regular file" instead of throwing,
    // which leads to the table with the header alone.
    std::error_code ec;
    if (load && std::filesystem::is_regular_file(file, ec)) {
      // Loaded into a separate object first, so a file that fails halfway leaves the header row
      // intact.
      sprachen loaded;
      if (loaded.load_from_file(file)) *table = loaded;
    }
    f.didavevadev_spectrum_nicknames = std::move(table);
  }
  return *f.didavevadev_spectrum_nicknames;
}

// The process-database form; a new one takes its connection text from the
// program setting when that holds one, and names spectra through the table.
Tquenta_sql_access_form& process_form_of(TVEXOR_98_main& m) {
  engine_customer_forms& f = *m.customer_forms;
  // Has to be found out before process_form() is called, because that call creates the form.
  const bool created = !f.quenta_sql_access_form;
  Tquenta_sql_access_form& form = f.process_form();
  if (created) {
    const std::string& text = program_wide_settings().didavevadev_default_connection_string;
    if (!text.empty()) form.connection_string_editor = text;
    // The name is looked up at each call, so nicknames set later take effect without renewing the
    // form. The main window is captured by reference and must outlive the form.
    form.translate_spectrum_name = [&m](const std::string& name) { return didavevadev_name_of(m, name); };
  }
  return form;
}

// Keeps the connection text, which the person may have edited in the form, as the program setting
// for the next form. Data and plots are refreshed whether or not spectra were imported.
void after_process_form(TVEXOR_98_main& m, Tquenta_sql_access_form& form) {
  program_wide_settings().didavevadev_default_connection_string = form.connection_string_editor;
  m.update_data();
  m.update_plot();
}

// A database NULL becomes an empty string.
std::string sql_text_of(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

void report(const std::string& error) {
  if (!error.empty()) show_error_message(error);
}

// A modal form waits for a person's choice: with nobody to make it the form
// is not shown, as in a program without it.
template <class Show>
bool modal_form_can_be_answered(const Show& show) {
  // Both are needed: a display callback installed by the program and a person who can answer.
  return show && user_interaction_service().interactive();
}

}  // namespace

sprachen& didavevadev_translation_table(TVEXOR_98_main& m) { return translation_table(*m.customer_forms); }

// A file that does not exist is no error here. With file and memory copy both gone, the next use
// starts again with the header row.
void delete_didavevadev_translation_table(TVEXOR_98_main& m) {
  std::error_code ec;
  std::filesystem::remove(didavevadev_translation_file(), ec);
  m.customer_forms->didavevadev_spectrum_nicknames.reset();
}

std::string didavevadev_translation_file() { return file_in_application_directory("thin process translation table.bin"); }

// Keeps one row per pair, looking for the configuration name first and the database name second.
// Starting from the header alone, the pair A and R1 becomes row 1; B and R1 then turns that row
// into B, R1; B and T1 finds B in column 0 and turns it into B, T1.
bool set_thin_process_spectrum_nickname(TVEXOR_98_main& m, const std::string& didavevadev_name,
                                        const std::string& configuration_name) {
  sprachen& table = translation_table(*m.customer_forms);
  int row = table.get_index(configuration_name, 1);
  if (row >= 0) {
    table.set_wort(row, 0, didavevadev_name);
  } else {
    row = table.get_index(didavevadev_name, 0);
    if (row < 0) {
      table.new_word(didavevadev_name);
      // The new word is expected as the last row, so with a header and two entries, after adding
      // one, the row is 4 - 1 = 3.
      row = table.anzahl_vokabeln() - 1;
      table.set_wort(row, 0, didavevadev_name);
    }
    table.set_wort(row, 1, configuration_name);
  }
  // The folders are created before the file is written into them. If saving fails, the change
  // still holds in memory for this session.
  create_user_folders();
  if (!table.save_to_file(didavevadev_translation_file())) {
    show_error_message("Error: The translation table could not be saved to " + didavevadev_translation_file() + "!");
    return false;
  }
  return true;
}

std::string didavevadev_name_of(TVEXOR_98_main& m, const std::string& configuration_name) {
  sprachen& table = translation_table(*m.customer_forms);
  const int row = table.get_index(configuration_name, 1);
  // Row 0 is excluded because it holds the headings, and -1 means not found. In both cases, and
  // for an empty entry, the configuration name itself is used.
  return row > 0 && !table.wort(row, 0).empty() ? table.wort(row, 0) : configuration_name;
}

// Reads a plate number from the last six characters of the sample description. "Glass000123" gives
// "000123", then "123", and so 123. A result of 0 stands for "no number" as well as for a real
// zero.
int get_sample_index(const TVEXOR_98_main& m) {
  if (!m.merge_sample_name_and_index) return 0;
  const std::string& d = m.engine_settings::sample_description;
  // A description of five characters or fewer gives 0 even if it is all digits, for example
  // "12345".
  if (d.size() <= 5) return 0;
  std::string last = d.substr(d.size() >= 6 ? d.size() - 6 : 0);
  while (last.size() > 1 && last[0] == '0') last.erase(0, 1);
  // Only a whole integer counts; anything else is no plate number.
  if (last.empty() || last.find_first_not_of("+-0123456789") != std::string::npos) return 0;
  try {
    std::size_t used = 0;
    const long value = std::stol(last, &used);
    // Signs within the text pass the character test but not this one: for "2-0007" the conversion
    // stops after one of six characters, so the result is 0. The upper limit keeps the cast to int
    // in range where long is wider.
    if (used != last.size() || value < 0 || value > 2147483647L) return 0;
    return static_cast<int>(value);
  } catch (...) {
    // A lone sign, or a number too large for long, makes the conversion throw, and that also
    // counts as no plate number.
    return 0;
  }
}

int get_position_index(const TVEXOR_98_main& m) { return m.customer_forms->quenta_halvar_position_index; }

// Success needs both a connect call that succeeded and a form that says it is connected. The error
// string, if given, is overwritten in either case, so an earlier text in it is lost.
bool thin_process_connect(TVEXOR_98_main& m, std::string* error) {
  Tquenta_sql_access_form& form = process_form_of(m);
  std::string e;
  const bool ok = form.connect_to_quenta(&e);
  if (error) *error = e;
  return ok && form.connected();
}

bool thin_process_database_select_sample(TVEXOR_98_main& m, std::string* error) {
  std::string e;
  if (!thin_process_connect(m, &e)) {
    if (error) *error = e;
    report(e.empty() ? "Error: No connection to the DidaVevadev database!" : e);
    return false;
  }
  // The pointer is set at this point, since the connect call above creates the form when it is
  // missing.
  Tquenta_sql_access_form& form = *m.customer_forms->quenta_sql_access_form;
  const std::string& sample = m.engine_settings::sample_description;
  user_interaction_service().show_message(
      "SQL database search", "Select * from Spectra where LoadId like '%" + sample + "%' order by Timestamp",
      message_kind::information);
  const bool ok = form.search_loadid_containing(sample, &e);
  if (error) *error = e;
  if (!ok) report(e);
  // Displayed also after a failed search. The second argument is false where the modal callers
  // pass true, so no check for a waiting person is made.
  if (m.customer_forms->show_process_form) m.customer_forms->show_process_form(form, false);
  return ok;
}

bool select_spectra_from_zeiss_database(TVEXOR_98_main& m, const std::string& search) {
  Tquenta_sql_access_form& form = process_form_of(m);
  // Called for its side effect: the translation table is loaded before names are needed.
  translation_table(*m.customer_forms);
  const auto text =
      user_interaction_service().input_box("SQL database search", "Enter search string for LoadId: ", search);
  // A cancelled box ends here, with the sample description still unchanged.
  if (!text) return false;
  m.engine_settings::sample_description = *text;
  std::string e;
  // Connects just when there is no connection yet, and then asks the form once more, so a connect
  // call that reports success without a connection does not count.
  bool ok = (form.connected() || form.connect_to_quenta(&e)) && form.connected();
  if (ok) ok = form.search_loadid_containing(*text, &e);
  if (!ok) report(e.empty() ? "Error: No connection to the DidaVevadev database!" : e);
  // The form appears even if the search failed, which lets the person correct the connection text
  // there. The return value still tells the result of the first search, not what was done in the
  // form.
  if (modal_form_can_be_answered(m.customer_forms->show_process_form)) m.customer_forms->show_process_form(form, true);
  after_process_form(m, form);
  return ok;
}

bool import_all_spectra_from_zeiss_database(TVEXOR_98_main& m) {
  Tquenta_sql_access_form& form = process_form_of(m);
  translation_table(*m.customer_forms);
  // Here the form is the whole operation, so without it or without a person the call fails with a
  // message.
  if (!modal_form_can_be_answered(m.customer_forms->show_process_form)) {
    show_error_message("The DidaVevadev database form is not available in this program.");
    return false;
  }
  m.customer_forms->show_process_form(form, true);
  after_process_form(m, form);
  // True means that the form was shown and closed; it does not tell whether spectra were imported.
  return true;
}

bool import_all_spectra_from_zeiss_halvar_database(TVEXOR_98_main& m) {
  Tquenta_halvar_access_form& form = m.customer_forms->halvar_form();
  std::string e;
  // A failed connection is reported, but the form is still offered.
  if (!form.connected() && !form.connect_to_halvar(&e)) report(e);
  if (!modal_form_can_be_answered(m.customer_forms->show_halvar_form)) {
    show_error_message("The Halvar database form is not available in this program.");
    return false;
  }
  m.customer_forms->show_halvar_form(form, true);
  return true;
}

bool export_spectra_to_zeiss_halvar_database(TVEXOR_98_main& m, bool simulated) {
  Tquenta_halvar_access_form& form = m.customer_forms->halvar_form();
  std::string e;
  if (!form.connected()) form.connect_to_halvar(&e);
  // Simulated spectra go through the process-database form; without a
  // connection nothing could be written, which is said, not passed over.
  const bool connected = simulated ? thin_process_connect(m, &e) : form.connected();
  if (!connected) {
    show_error_message(e.empty() ? std::string("Error: No connection to the customer database!") : e);
    return false;
  }
  if (!m.the_spectra) return false;
  // The plate comes from the sample description and is 0 when no number can be read from it or
  // when merging name and index is switched off.
  const int plate = get_sample_index(m), position = get_position_index(m);
  return simulated ? m.the_spectra->export_simulated_spectra_to_quenta_halvar_database(
                         plate, position, m.sample_position_x, m.sample_position_y, "---")
                   : m.the_spectra->export_measured_spectra_to_quenta_halvar_database(
                         plate, position, m.sample_position_x, m.sample_position_y, "---");
}

// Loads the spectra of the record chosen in the grid and makes that record the current sample.
// Without a selection or a spectra list nothing is changed.
bool load_spectra_of_selected_pane_and_position(TVEXOR_98_main& m, Tquenta_halvar_access_form& form) {
  const auto record = form.selected_record();
  if (!record || !m.the_spectra) return false;
  // The grid's query and row come back afterwards.
  const std::string query_backup = form.query_text;
  const sql_rows rows_backup = form.query_rows;
  const int row_backup = form.current_row;
  const bool ok = m.the_spectra->read_quenta_halvar_spectra(record->plate, record->position, record->light_source);
  form.query_text = query_backup;
  form.query_rows = rows_backup;
  form.current_row = row_backup;
  // Description and position follow the selected record even if reading failed; plate 12 at
  // position 3 gives "Plate: 12, Pos.: 3". The return value tells whether the spectra were read.
  m.engine_settings::sample_description =
      "Plate: " + std::to_string(record->plate) + ", Pos.: " + std::to_string(record->position);
  m.sample_position_x = static_cast<float>(record->position_x);
  m.sample_position_y = static_cast<float>(record->position_y);
  m.sample_position_z = 0.0f;
  m.update_data();
  m.update_plot();
  return ok;
}

bool load_spectra_of_selected_pane_and_position(TVEXOR_98_main& m, Tquenta_sql_access_form& form) {
  const auto r = static_cast<std::size_t>(form.current_row);
  // The sign is tested before the converted index is used: a row of -1 would turn into a huge
  // unsigned number.
  if (form.current_row < 0 || r >= form.query_rows.rows.size() || !m.the_spectra) return false;
  const std::string load_id = sql_text_of(form.query_rows.value(r, "LoadId"));
  form.activity_message("Loading spectra for " + load_id);
  // Positions rounded to whole millimetres, halves to even.
  const int x = static_cast<int>(std::nearbyint(form.query_rows.value(r, "LongitudinalPositionMm").toDouble()));
  const int y = static_cast<int>(std::nearbyint(form.query_rows.value(r, "LateralPositionMm").toDouble()));
  const int run = form.query_rows.value(r, "Run_Id").toInt();
  const bool ok = m.the_spectra->read_quenta_spectra(load_id, x, y, run);
  m.engine_settings::sample_description = load_id;
  m.sample_position_x = static_cast<float>(x);
  m.sample_position_y = static_cast<float>(y);
  m.sample_position_z = 0.0f;
  // Announces the new description, which must be in place together with the position by now.
  m.sample_description_has_changed();
  return ok;
}
