#pragma once
// The material folder of the database: "<database path>/materials/" with,
// per material, its object file "<name>.b" (the Single generation followed
// by the material's stored data, as the material's own object saving
// writes it) and its header file "<name>.oc", lines of Windows-1252 text
// ended by CR LF:
//   1 name | 2 type name | 3 minimum | 4 maximum | 5 unit text ("1/cm", "nm",
//   "eV", "micron", "THz", empty for none) | 6 author | 7 date | 8 comment
//   | 9 host material | 10 particle material   (9 and 10: mixtures only)
// Lines 3 and 4 hold the number in 23 characters: a blank or a minus sign,
// one digit, ".", 14 digits, "E", the exponent's sign and 4 digits
// (400 is " 4.00000000000000E+0002").
// Readers expect lines 9 and 10 only for the types "Maxwell-Garnett model",
// "Bruggeman model", "Looyenga model" and "Bergman representation".
//
// A material name becomes a file name: it is refused before any read or
// write when it is empty, holds a path separator or a control character,
// or is "." or holds "..".
//
// The folder operations themselves are members of the material list
// (material_list.h): filepath_database, update_database_path,
// material_exists_in_database, df_in_database, database_import_flexible,
// database_import_file, database_import_single, database_export_single,
// database_export_action.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Missing materials are taken from the SQL tables instead of the folder.
extern bool use_sql_database;

// A material as the SQL tables keep it: the row of table `material`, the
// object file from `material_blob` and the picture from `material_png`.
struct stored_material {
  std::string name, type_name, unit_text, author, comment, object_notes;
  std::optional<std::string> tag;  // none: the column is left as it is
  float minimum = 0.0f, maximum = 0.0f, object_generation = 0.0f;
  std::string date;                      // as the database gave it (reading only)
  std::optional<std::string> object_file;  // none: no blob row
  std::string png;
};

// What the material list uses of the configuration database (the engine's
// database access implements it; the list holds none until the engine
// connects one). Names are always passed to the database as bound values.
class material_sql_store {
 public:
  virtual ~material_sql_store() = default;
  virtual bool sql_connected() = 0;
  // A `material` row of that name exists.
  virtual bool material_exists(const std::string& name) = 0;
  // The `type` of that row; empty when there is none.
  virtual std::string object_type(const std::string& name) = 0;
  // The row with its blob; nothing when there is no row (or no connection).
  virtual std::optional<stored_material> read_material(const std::string& name, std::string* error) = 0;
  // Writes the row (replacing the row of that name), its blob and its
  // picture in one transaction; false when nothing was committed.
  virtual bool write_material(const stored_material& m, std::string* error) = 0;
};

// object_notes of a mixture: host name, LF, CR, particle name; and back:
// the text split into lines after every line break was made CR LF, line 1
// the host and line 3 the particle.
std::string mixture_object_notes(const std::string& host, const std::string& particle);
void split_mixture_object_notes(const std::string& notes, std::string& host, std::string& particle);

// Whether a material name may become a file name of the folder.
bool legal_material_name(const std::string& name);
// name + " is no legal filename!" (language 2: " ist kein erlaubter Dateiname!").
std::string illegal_material_name_message(const std::string& name);

// The material folder of a database path, ending with "/" (empty for an
// empty path).
std::string material_folder_of(const std::string& database_path);

// The 23-character exponent form of lines 3 and 4.
std::string header_number_text(float value);
// Whether a header of this type carries the host and particle lines.
bool header_has_mixture_lines(const std::string& type_name);

struct material_header {
  std::string name, type_name;
  float minimum = 0.0f, maximum = 0.0f;
  std::string unit_text, author, date, comment;
  bool mixture_lines = false;  // lines 9 and 10 present
  std::string host, particle;
};
// The header file's bytes (Windows-1252, CR LF).
std::string material_header_text(const material_header& h);
// Reads a header file's bytes; nothing when it has fewer than two lines.
// Lines 9 and 10 are taken when the type asks for them.
std::optional<material_header> parse_material_header(std::string_view bytes);

// ---------------------------------------------------------------------------
// The folder as the database browser lists it.
// ---------------------------------------------------------------------------

// The headers of the folder's materials: one per ".oc" file, in the order of
// the file names (a ".b" file without header is not listed). Minimum and
// maximum accept a decimal comma. A header that cannot be read is reported
// on the message board ("I/O error during reading " and the file) and left
// out; the scan goes on.
std::vector<material_header> material_folder_headers(const std::string& material_folder);
// One material of the folder as the browser pairs it: its header, its ".oc"
// file and the ".b" file of the same base name (empty when there is none).
struct material_folder_entry {
  material_header header;
  std::string oc_file, b_file;
};
// The readable headers with their files, in the order of the file names; an
// unreadable header is reported like material_folder_headers and left out
// together with its ".b" file, so headers and object files stay paired.
std::vector<material_folder_entry> material_folder_entries(const std::string& material_folder);
// A range limit as the browser shows it: rounded to 6 significant digits,
// in the shortest general form (400, 0.2, 1.5E-6).
std::string browser_range_text(float value);
// The list of the browser, "materials.txt": the header line "Material
// name<TAB>Spectral range minimum<TAB>Spectral range maximum<TAB>Spectral
// unit", then per material its name, minimum, maximum and unit text
// separated by tabs (Windows-1252, CR LF). Replaces the file atomically.
bool export_material_list(const std::vector<material_header>& headers, const std::string& file_name,
                          std::string* error = nullptr);
