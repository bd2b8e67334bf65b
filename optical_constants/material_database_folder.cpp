/*
 * Stores materials outside the program and brings them back, either as two files in a folder (a
 * text header ending in .oc and the object file ending in .b) or as one row of the SQL tables. An
 * import creates a list item from the stored type name, loads its object state, and for a mixture
 * then looks up host and particle and links them by list position. An export runs the other way
 * and sends the missing parts of a mixture ahead of the mixture itself. The folder routines need
 * material_folder_ set first, the SQL routines a connected sql_store_. Both exports share
 * export_cancelled_, which tells Cancel apart from any other failure.
 */
#include "optical_constants/material_database_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "spectra/column_text_import.h"

// database_import_flexible picks the SQL tables or the folder by this flag. The two export actions
// do not look at it, so whoever calls them has to make the choice.
bool use_sql_database = false;

namespace {

// The header of a stored material holds its name, kind, range, unit,
// author, date and a comment (and the names of a mixture's parts).
constexpr file_size_limit material_header_file_limit{std::uint64_t{1} << 20, "material header"};

// The text a question is asked with in the current language; none when the
// language asks no question.
const char* by_language(const char* english, const char* german) {
  // The codes are 1 for English and 2 for German. With any other code the null result makes the
  // callers skip the question and go on with an empty text, which they do not treat as Cancel.
  if (language == 1) return english;
  if (language == 2) return german;
  return nullptr;
}

}  // namespace

// The name becomes part of a file path, so path separators, control characters and ".." are
// refused; "a..b" is refused too, while "a.b" passes.
bool legal_material_name(const std::string& name) {
  if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
  // The loop variable must be unsigned: the bytes of a UTF-8 umlaut lie above 0x7F and would be
  // negative as a signed char, so c < 0x20 would refuse them.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string illegal_material_name_message(const std::string& name) {
  return language == 2 ? name + " ist kein erlaubter Dateiname!" : name + " is no legal filename!";
}

// An empty path has to stay empty, because material_exists_in_database and the folder export take
// an empty folder as "none set". Otherwise "/data" and "/data/" both give "/data/materials/".
std::string material_folder_of(const std::string& database_path) {
  if (database_path.empty()) return {};
  std::string p = database_path;
  if (p.back() != '/') p += '/';
  return p + "materials/";
}

// Writes a number with a sign column and a four-digit exponent: 500 is first printed as
// "5.00000000000000E+02" and becomes " 5.00000000000000E+0002"; -500 has its minus where the blank
// stands.
std::string header_number_text(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", static_cast<double>(value));  // d.ddddddddddddddE+xx
  std::string s = buf;
  const std::size_t e = s.find('E');
  if (e == std::string::npos) return s;  // inf or nan
  const char sign = s[e + 1];
  // The digits start two places after the E, behind the sign. The sign is kept apart and put back
  // by the format below, so that 02 is padded to 0002 and the sign stays in front.
  const int exponent = std::atoi(s.c_str() + e + 2);
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "%c%04d", sign, exponent);
  std::string mantissa = s.substr(0, e);
  if (mantissa[0] != '-') mantissa = " " + mantissa;
  return mantissa + "E" + exp_text;
}

// Compares exactly, including case. The answer decides whether a header has host and particle
// lines and whether an import has to link parts, so a new mixture type must be added here to be
// handled as one.
bool header_has_mixture_lines(const std::string& type_name) {
  return type_name == "Maxwell-Garnett model" || type_name == "Bruggeman model" || type_name == "Looyenga model" ||
         type_name == "Bergman representation";
}

// The reader finds each entry by its line position, so the order here must match
// header_from_lines, and an empty author or comment still takes up a line.
std::string material_header_text(const material_header& h) {
  std::string text;
  auto line = [&text](const std::string& s) { text += utf8_to_cp1252(s) + "\r\n"; };
  line(h.name);
  line(h.type_name);
  line(header_number_text(h.minimum));
  line(header_number_text(h.maximum));
  line(h.unit_text);
  line(h.author);
  line(h.date);
  line(h.comment);
  // The writer goes by this flag, the reader by the type name. The two agree as long as every
  // exported mixture type is known to header_has_mixture_lines.
  if (h.mixture_lines) {
    line(h.host);
    line(h.particle);
  }
  return text;
}

namespace {

// A header from its text lines (Windows-1252); nothing with fewer than two.
std::optional<material_header> header_from_lines(std::vector<std::string> lines) {
  // Name and type are the least a header needs. Any later line may be missing and is then read as
  // an empty string by the accessor below, so a short header is still accepted.
  if (lines.size() < 2) return std::nullopt;
  for (auto& l : lines) l = cp1252_to_utf8(l);
  auto at = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  material_header h;
  h.name = at(0);
  h.type_name = trim(at(1));
  number_from_string(trim(at(2)), h.minimum);
  number_from_string(trim(at(3)), h.maximum);
  h.unit_text = at(4);
  h.author = at(5);
  h.date = at(6);
  h.comment = at(7);
  // The type name alone decides this, not the number of lines: a Bruggeman model with only eight
  // lines counts as a mixture with empty host and particle names.
  h.mixture_lines = header_has_mixture_lines(h.type_name);
  if (h.mixture_lines) {
    h.host = at(8);
    h.particle = at(9);
  }
  return h;
}

}  // namespace

// Reads the range limits as they stand, without the change from comma to point made in
// material_folder_entries. The imports use just the type and the part names of the result, so the
// limits do not matter to them.
std::optional<material_header> parse_material_header(std::string_view bytes) {
  return header_from_lines(split_text_lines(bytes));
}

// ---------------------------------------------------------------------------
// The folder operations of the material list.
// ---------------------------------------------------------------------------

void Tdf_list::update_database_path() {
  const std::string& path = program_wide_settings().database_path;
  // An empty setting leaves the folder set earlier in force instead of clearing it.
  if (path.empty()) return;
  set_database_path(path);
}

// Path and folder are set together, since the folder is derived from the path; changing one alone
// would make them disagree.
void Tdf_list::set_database_path(const std::string& database_path) {
  database_path_ = database_path;
  material_folder_ = material_folder_of(database_path);
}

// The header file alone makes a material exist here. The empty folder is tested first, as
// otherwise the name would be looked up relative to the working directory.
bool Tdf_list::material_exists_in_database(const std::string& name) const {
  return !material_folder_.empty() && legal_material_name(name) && is_file(material_folder_ + name + ".oc");
}

// Stricter than material_exists_in_database: a usable entry needs the header and the object file.
// VACUUM counts as present in any spelling of its case and has no files, so an export never tries
// to store it as a missing part.
bool Tdf_list::df_in_database(const std::string& name) const {
  if (equal_ignoring_case(name, "VACUUM")) return true;
  return material_exists_in_database(name) && is_file(material_folder_ + name + ".b");
}

bool Tdf_list::database_import_flexible(const std::string& name) {
  if (object_exists(name)) return true;
  return use_sql_database ? database_import_sql(name) : database_import_file(name);
}


// The header is read twice: here to learn whether the material is a mixture, then again in
// database_import_single to create the item. A material already in the list is a success and is
// not loaded again.
bool Tdf_list::database_import_file(const std::string& name) {
  if (object_exists(name)) return true;
  if (!legal_material_name(name)) {
    message_board_message(illegal_material_name_message(name));
    return false;
  }
  bool mixture = false;
  if (material_exists_in_database(name)) {
    // A header that cannot be read is told by the import below.
    const auto bytes = read_file_text(material_folder_ + name + ".oc", material_header_file_limit, nullptr);
    const auto header = bytes ? parse_material_header(*bytes) : std::nullopt;
    mixture = header && header->mixture_lines;
  }
  // An unreadable header also ends up here, as mixture stays false; database_import_single then
  // reads it again and shows the error.
  if (!mixture) {
    vexor_object* none = nullptr;
    std::string host, particle;
    return database_import_single(name, false, none, host, particle);
  }
  vexor_object* mixed = nullptr;
  std::string host, particle;
  if (!database_import_single(name, true, mixed, host, particle)) return false;
  return link_mixture_parts(mixed, host, particle);
}

// Turns the part names into list positions and gives them to the mixture. The order matters:
// update_after_loading comes after set_part_positions, so that it works with the new parts. If a
// part is not found, its negative position is still handed over and the result is false, but the
// mixture stays in the list.
bool Tdf_list::link_mixture_parts(vexor_object* mixed, const std::string& host, const std::string& particle) {
  auto* parts = dynamic_cast<mixture_material_parts*>(mixed);
  if (!parts) {
    show_error_message("Pointer to mixed DF not obtained [Tdf_list.database_import]!");
    return false;
  }
  bool check = false;
  const int host_position = index_of(pointer_to_df(host, check, false));
  const int particle_position = index_of(pointer_to_df(particle, check, false));
  parts->set_part_positions(host_position, particle_position);
  mixed->update_after_loading();
  return host_position >= 0 && particle_position >= 0;
}

bool Tdf_list::database_import_single(const std::string& name, bool mixed_df, vexor_object*& mixed_df_ptr,
                                      std::string& name_matrix, std::string& name_particle) {
  if (!legal_material_name(name) || !material_exists_in_database(name)) return false;
  // Set when the file was refused for its size. That refusal has already been shown, so the I/O
  // message below is left out to avoid telling the user twice.
  bool too_large = false;
  const auto bytes = read_file_text_or_show_refusal(material_folder_ + name + ".oc", material_header_file_limit,
                                                    refusal_shown::as_error, nullptr, &too_large);
  const auto header = bytes ? parse_material_header(*bytes) : std::nullopt;
  if (!header) {
    if (!too_large) show_error_message("I/O Error during reading " + name);
    return false;
  }
  if (mixed_df) {
    name_matrix = header->host;
    name_particle = header->particle;
  }
  // The stored type name decides which class is created. The new item is the last one of the_list,
  // which the removal below relies on.
  vexor_object* m = new_item(header->type_name);
  if (!m) return false;
  const std::string object_file = material_folder_ + name + ".b";
  bool ok = false;
  if (is_file(object_file)) {
    m->configuration_filename = object_file;
    ok = m->load_configuration();
  }
  if (!ok) {
    // A material that could not take its stored state does not stay behind.
    the_list.pop_back();
    // Keeps the grid in step with the shortened list, but does not take it below two rows.
    if (row_count > 2) --row_count;
    rebuild_tree_node();
    return false;
  }
  // The name inside the object file can differ from the file's name. The requested name wins, so
  // that a later object_exists(name) finds this item.
  m->change_name(name);
  if (mixed_df) mixed_df_ptr = m;
  return true;
}

// Exports one item: checks, then all questions, then the object file, then the header. Returning
// false covers failure, a declined overwrite and Cancel; only Cancel sets export_cancelled_.
bool Tdf_list::database_export_single(int index, const std::string& caption_box, bool silent) {
  if (index < 0 || index >= item_count()) return false;
  vexor_object* m = the_list[static_cast<std::size_t>(index)].get();
  auto* field = dynamic_cast<field_base*>(m);
  if (!is_material(m) || !field) return false;
  const std::string name = m->object_name;
  if (!legal_material_name(name)) {
    show_error_message(illegal_material_name_message(name));
    return false;
  }
  if (material_folder_.empty()) {
    show_error_message("Error: no material database folder is set!");
    return false;
  }
  // This question is asked in silent mode too; silent leaves out just the author and the comment.
  // Declining does not set export_cancelled_, so the export of a mixture goes on after a part that
  // was declined.
  if (material_exists_in_database(name) &&
      !user_interaction_service().confirm("Database item exists ... ", "Overwrite existing database item?", false))
    return false;

  const std::string io_error = language == 2 ? "Fehler beim Abspeichern von " + name
                                             : "I/O error during exporting " + name;
  // The questions come before any file is written: Cancel at any of them
  // leaves the folder as it was.
  const std::string caption = caption_box + " " + name;
  const auto author = export_author(caption, silent);
  if (!author) return false;
  std::string comment;
  if (!silent) {
    if (const char* prompt = by_language("Comment:", "Datenbank-Kommentar: ")) {
      const auto answer = user_interaction_service().input_box(caption, prompt, "");
      if (!answer) {
        export_cancelled_ = true;
        return false;
      }
      comment = *answer;
    }
  }
  // The object file is written before the header. Since the header is what makes a material exist
  // in the folder, a failed save here adds no new entry without its data.
  const std::string object_file = material_folder_ + name + ".b";
  std::error_code ec;
  // The error code is not looked at; a folder that could not be made shows up as a failed save
  // just below.
  std::filesystem::create_directories(material_folder_, ec);
  m->configuration_filename = object_file;
  if (!m->save_configuration()) {
    show_error_message(io_error);
    return false;
  }

  material_header h;
  h.name = name;
  h.type_name = m->type_spec;
  float min = 0.0f, max = 0.0f;
  // A material has one of the two field forms, so at most one of these casts succeeds and fills
  // the range.
  if (auto* nv = dynamic_cast<basic_complex_field<nv_generic_field>*>(m)) min = nv->min, max = nv->max;
  if (auto* form = dynamic_cast<basic_complex_field<Tgeneric_field>*>(m)) min = form->min, max = form->max;
  h.minimum = min;
  h.maximum = max;
  h.unit_text = unitstring_from_unit(field->spectral_unit);
  h.author = *author;
  h.date = make_date_string();
  h.comment = comment;
  if (auto* parts = dynamic_cast<mixture_material_parts*>(m)) {
    h.mixture_lines = true;
    h.host = parts->host_material_name();
    h.particle = parts->particle_material_name();
  }
  std::string error;
  if (!save_file_atomically(material_folder_ + name + ".oc", material_header_text(h), &error)) {
    show_error_message(io_error);
    return false;
  }
  return true;
}

namespace {

// Exports the material in the list's grid_row at the object generation
// `generation` by export_single (into the folder or the SQL tables); a
// mixture's host and particle go in first where in_database does not find
// them.
template <class InDatabase, class ExportSingle>
void export_material_and_parts(Tdf_list& list, float generation, bool silent, InDatabase in_database,
                               ExportSingle export_single) {
  // Lives until the function returns, so the parts and the mixture are exported under the same
  // generation.
  generation_override stamp(generation);
  // Grid row 1 shows list item 0. A row outside the list ends the export without a message.
  const int index = list.grid_row - 1;
  if (index < 0 || index >= list.item_count()) return;
  vexor_object* m = list.the_list[static_cast<std::size_t>(index)].get();
  // Only a form-based mixture pulls its parts in; any other mixture is exported alone, with the
  // plain caption.
  const bool form_mixture = dynamic_cast<mixture_material_parts*>(m) && dynamic_cast<Tgeneric_vexor_object*>(m);
  if (form_mixture) {
    auto* parts = dynamic_cast<mixture_material_parts*>(m);
    const int host = list.object_index(parts->host_material_name());
    const int particle = list.object_index(parts->particle_material_name());
    // Both parts are looked up before anything is exported, so an unassigned part leaves the
    // database untouched.
    if (host < 0 || particle < 0) {
      if (!silent) show_error_message("Please check assignments for matrix and particle DF!");
      return;
    }
    // Cancel in the questions of a part ends the export there.
    if (!in_database(parts->host_material_name()) && !export_single(host, "DF of host material")) return;
    if (!in_database(parts->particle_material_name()) && !export_single(particle, "DF of particle material"))
      return;
  }
  export_single(index, form_mixture ? "Effective DF of" : "DF of");
}

}  // namespace

void Tdf_list::database_export_action(bool silent) {
  float generation = program_object_version;
  if (!silent && !ask_export_generation(generation)) return;
  export_material_and_parts(
      *this, generation, silent, [this](const std::string& name) { return df_in_database(name); },
      [this, silent](int i, const char* caption) {
        // The flag is cleared before each item, so that an earlier Cancel does not count. The
        // result means "go on", not "stored": an I/O error gives false || !false, which is true,
        // and the mixture still follows; Cancel gives false || !true, and the export ends.
        export_cancelled_ = false;
        return database_export_single(i, caption, silent) || !export_cancelled_;
      });
}

// ---------------------------------------------------------------------------
// The SQL tables of the configuration database.
// ---------------------------------------------------------------------------

std::string mixture_object_notes(const std::string& host, const std::string& particle) {
  // The break is LF CR, not CR LF. split_mixture_object_notes depends on this order: "SiO2" and
  // "Ag" come back as the lines "SiO2", "" and "Ag".
  return host + "\n\r" + particle;
}

void split_mixture_object_notes(const std::string& notes, std::string& host, std::string& particle) {
  // Every line break made CR LF first: a lone LF or a lone CR ends a line,
  // so "host LF CR particle" gives the lines host, (empty), particle.
  const std::vector<std::string> lines = lines_at_any_break(notes, after_last_break::no_line);
  if (!lines.empty()) host = lines[0];
  // The particle is the third line because of the empty one between. With fewer than three lines
  // the caller's string is left as it was.
  if (lines.size() >= 3) particle = lines[2];
}

namespace {

// The pointers lead into the material itself, so writing through them changes it, and they are
// valid only as long as it lives. They are not touched when the object has another form.
template <class Field>
bool database_texts_of(vexor_object* m, std::string*& comment, std::string*& tag) {
  if (auto* df = dynamic_cast<basic_dielectric_function<Field>*>(m)) {
    comment = &df->database_comment;
    tag = &df->database_tag;
    return true;
  }
  return false;
}

// The database comment and tag of a material of either form (none for other objects).
bool database_texts(vexor_object* m, std::string*& comment, std::string*& tag) {
  return database_texts_of<nv_generic_field>(m, comment, tag) || database_texts_of<Tgeneric_field>(m, comment, tag);
}

bool is_vacuum_name(const std::string& name) { return equal_ignoring_case(name, "VACUUM"); }

}  // namespace

bool Tdf_list::df_in_database_sql(const std::string& name) {
  if (is_vacuum_name(name)) return true;
  return sql_store_ && sql_store_->material_exists(name);
}

// Without a store the type is empty, which header_has_mixture_lines answers with false.
std::string Tdf_list::get_type_of_sql_material(const std::string& name) {
  return sql_store_ ? sql_store_->object_type(name) : std::string();
}

// Unlike the folder import, the kind of material comes from a query of its own, before the row
// with the object file is read.
bool Tdf_list::database_import_sql(const std::string& name) {
  if (object_exists(name)) return true;
  if (!sql_store_ || !sql_store_->sql_connected()) return false;
  if (!df_in_database_sql(name)) return false;
  const bool mixture = header_has_mixture_lines(get_type_of_sql_material(name));
  vexor_object* mixed = nullptr;
  std::string host, particle;
  if (!database_import_single_sql(name, mixture, mixed, host, particle)) return false;
  if (!mixture) return true;
  return link_mixture_parts(mixed, host, particle);
}

bool Tdf_list::database_import_single_sql(const std::string& name, bool mixed_df, vexor_object*& mixed_df_ptr,
                                          std::string& name_matrix, std::string& name_particle) {
  if (!sql_store_ || !sql_store_->sql_connected()) return false;
  std::string error;
  const auto row = sql_store_->read_material(name, &error);
  // A row that is simply not there gives false without a message; only an error text from the
  // store is shown.
  if (!row) {
    if (!error.empty()) show_error_message("I/O Error during reading " + name + ": " + error);
    return false;
  }
  vexor_object* m = new_item(row->type_name);
  if (!m) return false;
  if (mixed_df) split_mixture_object_notes(row->object_notes, name_matrix, name_particle);
  bool ok = false;
  // Objects load from a file, so the stored bytes take a detour through a temporary one. A row
  // without an object file leaves ok false.
  if (row->object_file) {
    const std::string file = temporary_filename_in_user_folder();
    if (!file.empty() && save_file_atomically(file, *row->object_file, &error)) {
      const std::string kept = m->configuration_filename;
      m->configuration_filename = file;
      ok = m->load_configuration();
      // The temporary file is deleted next, so the material must not go on naming it as its own
      // file.
      m->configuration_filename = kept;
    }
    std::error_code ec;
    if (!file.empty()) std::filesystem::remove(file, ec);
  }
  if (ok) m->change_name(name);
  std::string *comment = nullptr, *tag = nullptr;
  // Done after loading, because the object file can bring its own comment and tag; those of the
  // row replace them. A row without a tag gives an empty one.
  if (database_texts(m, comment, tag)) {
    *comment = row->comment;
    *tag = row->tag.value_or("");
  }
  if (mixed_df) mixed_df_ptr = m;
  return ok;
}

// Takes the author from the author_name callback and asks only when that gives nothing. An empty
// string is a valid answer; only nullopt means Cancel, and export_cancelled_ is then set for the
// caller.
std::optional<std::string> Tdf_list::export_author(const std::string& caption, bool silent) {
  std::string author = author_name ? author_name() : std::string();
  if (author.empty() && !silent) {
    if (const char* prompt = by_language("Entry created by:", "Datenbankeintrag erzeugt von: ")) {
      auto answer = user_interaction_service().input_box(caption, prompt, "");
      if (!answer) {
        export_cancelled_ = true;
        return std::nullopt;
      }
      author = std::move(*answer);
    }
  }
  return author;
}

// Builds the whole row in memory before the store is called, so a failure on the way writes
// nothing to the tables. The name goes into the row and not into a path, so it is not held to the
// rules for file names.
bool Tdf_list::database_export_single_sql(int index, const std::string& caption_box, bool silent) {
  if (!sql_store_ || !sql_store_->sql_connected()) return false;
  if (index < 0 || index >= item_count()) return false;
  vexor_object* m = the_list[static_cast<std::size_t>(index)].get();
  auto* field = dynamic_cast<field_base*>(m);
  if (!is_material(m) || !field) return false;
  const std::string name = m->object_name;
  if (sql_store_->material_exists(name) &&
      !user_interaction_service().confirm("Database item exists ... ", "Overwrite existing database item?", false))
    return false;
  // Asked before the row is touched: Cancel writes nothing.
  const auto author = export_author(caption_box + " " + name, silent);
  if (!author) return false;

  const std::string io_error = language == 2 ? "Fehler beim Abspeichern von " + name
                                             : "I/O error during exporting " + name;
  stored_material row;
  row.name = name;
  row.type_name = m->type_spec;
  row.object_generation = program_object_version;
  // The object file, as the folder would hold it, through a temporary file.
  const std::string file = temporary_filename_in_user_folder();
  if (file.empty()) return false;
  const std::string kept = m->configuration_filename;
  m->configuration_filename = file;
  const bool saved = m->save_configuration();
  // Put back whether or not the save worked, so that the export leaves the material's own file
  // name unchanged.
  m->configuration_filename = kept;
  const auto bytes = saved ? read_file_text(file, object_file_limit, nullptr) : std::nullopt;
  std::error_code ec;
  // Removed before the result is checked, so that the error return below does not leave the file
  // behind. A failed save and a file above the size limit both arrive there as missing bytes.
  std::filesystem::remove(file, ec);
  if (!bytes) {
    show_error_message(io_error);
    return false;
  }
  row.object_file = *bytes;
  if (auto* nv = dynamic_cast<basic_complex_field<nv_generic_field>*>(m)) row.minimum = nv->min, row.maximum = nv->max;
  if (auto* form = dynamic_cast<basic_complex_field<Tgeneric_field>*>(m))
    row.minimum = form->min, row.maximum = form->max;
  row.unit_text = unitstring_from_unit(field->spectral_unit);
  row.author = *author;
  std::string *comment = nullptr, *tag = nullptr;
  if (database_texts(m, comment, tag)) {
    row.comment = comment->empty() ? "---" : *comment;
    // Both forms write their tag, so that a stored tag follows the material.
    row.tag = *tag;
  } else {
    row.comment = "---";
  }
  if (auto* parts = dynamic_cast<mixture_material_parts*>(m))
    row.object_notes = mixture_object_notes(parts->host_material_name(), parts->particle_material_name());
  // The picture is optional: without the callback the row is written with no image.
  if (material_picture) row.png = material_picture(*m);
  std::string error;
  if (!sql_store_->write_material(row, &error)) {
    show_error_message(io_error + ": " + error);
    return false;
  }
  return true;
}

bool Tdf_list::ask_export_generation(float& generation) {
  // Set first, so that the caller's value is the program's generation even when the question is
  // cancelled.
  generation = program_object_version;
  const std::string default_text = trim(single_to_string(program_object_version, 10, 2));
  // A generation above the program's would stamp fields it does not write.
  const number_range generations{.minimum = 0.0, .maximum = current_object_generation, .minimum_excluded = true};
  const auto v =
      ask_single("Object generation", "Enter object generation for the database item: ", default_text, generations);
  // Cancel ends the export before anything is written.
  if (!v) return false;
  generation = *v;
  return true;
}

void Tdf_list::database_export_action_sql(bool silent) {
  // Tested before the question, so that nobody is asked for a generation when there is no
  // connection to export to.
  if (!sql_store_ || !sql_store_->sql_connected()) return;
  float generation = program_object_version;
  if (!silent && !ask_export_generation(generation)) return;
  export_material_and_parts(
      *this, generation, silent, [this](const std::string& name) { return df_in_database_sql(name); },
      [this, silent](int i, const char* caption) {
        export_cancelled_ = false;
        return database_export_single_sql(i, caption, silent) || !export_cancelled_;
      });
}

// Imports from the folder whatever use_sql_database says.
void Tdf_list::Import1Click() {
  const auto answer = user_interaction_service().input_box("Import a dielectric function", "Enter name of material", "");
  const std::string name = answer.value_or("");
  if (!database_import_file(name)) show_error_message("Database import of " + name + " failed!");
}

// ---------------------------------------------------------------------------
// The folder as the database browser lists it.
// ---------------------------------------------------------------------------

std::vector<material_folder_entry> material_folder_entries(const std::string& material_folder) {
  std::vector<material_folder_entry> entries;
  std::vector<std::string> files;
  std::error_code ec;
  // An error while reading the folder ends the loop without a message: a missing folder gives an
  // empty list, a later error the files found so far. The extension must be in lower case.
  for (std::filesystem::directory_iterator it(material_folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".oc") files.push_back(it->path().string());
  // The directory is read in no defined order; sorting makes the list the same each time. It goes
  // by bytes, so "Zn" comes before "ag".
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    bool too_large = false;
    // Refusals go to the message board instead of an error box, so that one bad file does not hold
    // up the listing of the others.
    const auto bytes =
        read_file_text_or_show_refusal(file, material_header_file_limit, refusal_shown::on_board, nullptr, &too_large);
    std::optional<material_header> h;
    if (bytes) {
      // The range limits may carry a decimal comma.
      std::vector<std::string> lines = split_text_lines(*bytes);
      for (std::size_t n = 2; n < 4 && n < lines.size(); ++n) std::replace(lines[n].begin(), lines[n].end(), ',', '.');
      h = header_from_lines(std::move(lines));
    }
    if (!h) {
      if (!too_large) message_board_message("I/O error during reading " + file);
      continue;
    }
    std::filesystem::path b = file;
    b.replace_extension(".b");
    std::error_code bec;
    // A header without its object file is still listed, with an empty object path that tells the
    // two cases apart.
    entries.push_back({std::move(*h), file, std::filesystem::exists(b, bec) ? b.string() : std::string()});
  }
  return entries;
}

std::vector<material_header> material_folder_headers(const std::string& material_folder) {
  std::vector<material_header> headers;
  for (auto& entry : material_folder_entries(material_folder)) headers.push_back(std::move(entry.header));
  return headers;
}

std::string browser_range_text(float value) { return general_number_text(static_cast<double>(value), 6); }

// Writes tab-separated text in Windows-1252 with CR LF line ends. An empty list still gives a file
// with the heading line.
bool export_material_list(const std::vector<material_header>& headers, const std::string& file_name,
                          std::string* error) {
  std::string text = "Material name\tSpectral range minimum\tSpectral range maximum\tSpectral unit\r\n";
  for (const material_header& h : headers)
    text += utf8_to_cp1252(h.name + "\t" + browser_range_text(h.minimum) + "\t" + browser_range_text(h.maximum) +
                           "\t" + h.unit_text) +
            "\r\n";
  return save_file_atomically(file_name, text.data(), text.size(), error);
}
