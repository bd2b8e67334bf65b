#pragma once
// What the configuration-database window does with the engine: stores and
// reads the engine's configuration, saves and loads the current sample with
// the measured data of every spectrum, and writes and reads fit results.
// The link between the engine and its database row (the row's idx and the
// sample state) is kept by the window (Tconfig_db_access).

#include <optional>
#include <string>

#include "engine/configuration_database.h"

class TVEXOR_98_main;
class Tlayer_controller;

// Stores the engine's configuration into row idx. With `ask` the question
// "Save configuration to database record, eventually overwriting an
// existing configuration?" comes first; the object generation is asked
// (a number above 0) and used for this store only. With `overwrite` the
// non-empty database texts of the engine replace the row's texts.
bool save_configuration_to_current_record(TVEXOR_98_main& m, long long idx, bool ask, bool overwrite);
// A new row, then the store (no first question).
std::optional<long long> generate_new_record_and_save(TVEXOR_98_main& m);
// Reads row idx into the engine; "Problem: No configuration content found
// in database." when it holds no file (the engine keeps its configuration).
bool load_from_record(TVEXOR_98_main& m, long long idx);

// The main window's read by index (the script command "load configuration
// from sql database"): row idx of the connected database read as
// load_from_record reads it. False (reported) with no database connected.
bool load_sql_database_configuration_by_index(TVEXOR_98_main& m, long long idx);

// The engine's sample (description, positions, state) with the measured
// data of every spectrum as SPC files; the position's idx.
std::optional<long long> save_sample_and_spectra_to_database(TVEXOR_98_main& m);
// The spectra of a stored position into the spectra of the configuration
// (by name, without regard to case); the sample description and positions
// follow the stored sample.
bool load_sample_and_spectra_from_database(TVEXOR_98_main& m, long long position_idx,
                                           std::optional<int> state = std::nullopt);

// "Take this!" of the Spectrum page: the stored spectrum row idx into every
// spectrum of the configuration of its probe head's name (without regard
// to case). False when the row is missing or its data do not read.
bool take_stored_spectrum(TVEXOR_98_main& m, long long spectrum_idx);

// The results table of the configuration's row, created when missing;
// "Error - configuration must be stored in the database which is not the
// case." without a row. Its name, or nothing.
std::optional<std::string> generate_sql_table_for_fit_results(TVEXOR_98_main& m);
// Saves the sample and spectra, then appends the fit result; "Error wrting
// to SQL database - try again!" when any step fails.
bool write_fit_results_to_sql_table(TVEXOR_98_main& m);
// Takes a result row back: sample, positions, state, operator, tag, the fit
// parameters and the spectra saved with it. A row of another configuration:
// "Error: Results table was made for a different configuration. No data are
// imported!" and nothing changes.
bool read_fit_results_from_sql_table(TVEXOR_98_main& m, const fit_result_row& row);
// The result column names: "fp" i, "of" i, "fn" i.
std::vector<std::string> result_column_names(TVEXOR_98_main& m);

// "Take this!" and a material row dropped on the object tree: the material
// into the configuration's material list through the SQL tables (nothing
// happens when the list already holds one of that name).
bool take_database_material(TVEXOR_98_main& m, const std::string& name);
// A stored layer stack dropped on the object tree: a new stack named after
// the row's description (`replace` none), or the stack `replace` loads the
// stored layers in place of its own and keeps its name. The materials the
// stack names come from the SQL tables; `use_sql_database` has its former
// value afterwards.
bool take_database_layer_stack(TVEXOR_98_main& m, long long idx, Tlayer_controller* replace);

// The main window's view command "SQL_load <file>" (the file name starts at
// the tenth character): when the file exists the configuration is loaded
// from it, a history snapshot taken, the texts and idx of the row the file
// came from recorded and the file deleted; `view_command_info` names the
// row. False (nothing loaded) for a shorter command or a missing file.
bool process_sql_load_command(TVEXOR_98_main& m, const std::string& command);
