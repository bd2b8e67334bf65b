#pragma once
// The word table `sprachen`: a grid of texts whose column 0 holds a nickname
// (the key) and whose further columns hold the same word in one language
// each; row 0 names the columns. It translates interface texts (off unless
// use_translations is set) and serves as the editable string table of
// several lists.
//
// Forms:
//   word table file  "UNICODE" | Single generation | int32 columns | int32 rows
//                    | cells row by row as stream strings of that generation;
//                    an older untagged file starts with the counts and is read
//                    as generation 3.17;
//   stream form      int32 columns | int32 rows | cells (inside configuration
//                    files, in the enclosing file's generation);
//   text form        one line per row, cells joined by tabs, CR LF; written as
//                    UTF-16LE with a byte-order mark.
// Every reader is all or nothing: a file or stream that ends early or holds
// counts beyond its size leaves the table as it was.
//
// `dictionary_type` is the smaller list of source texts and translations.

#include <string>
#include <vector>

class object_stream;

class sprachen {
 public:
  // A new table: 3 columns, the single row "Nickname", "English", "Deutsch".
  sprachen();

  std::string my_title;  // caption of the editor window

  int anzahl_sprachen() const { return columns_; }
  int anzahl_vokabeln() const { return static_cast<int>(meine_liste_.size()); }
  const std::vector<std::vector<std::string>>& meine_liste() const { return meine_liste_; }

  // 2 columns and the single row "Nickname", "English".
  void clear();
  // The cell, or the empty text outside the table.
  std::string wort(int row, int column) const;
  // Writes a cell inside the table; nothing outside it.
  void set_wort(int row, int column, const std::string& text);
  // First row (header included) whose cell in the column equals the text
  // (case-sensitive); -1 when none.
  int get_index(const std::string& text, int column) const;
  std::string translation(const std::string& word, int language, const std::string& default_text) const;
  std::string translation_nickname_as_default(const std::string& word, int language) const;
  std::string nickname(const std::string& word, int language) const;
  bool word_known(const std::string& word) const;
  void new_word(const std::string& word);
  void anzahl_vokabeln_plus();
  void neue_sprache(const std::string& name);
  void new_language(const std::string& name) { neue_sprache(name); }
  // Asks for the name ("New language", default "Esperanto") and adds the column.
  void anzahl_sprachen_plus();
  // Rows after the header ordered by nickname (a to z compared as capitals);
  // equal nicknames keep their order.
  void sort();
  // Removes a data row (the editor's "Delete word"); the header row stays.
  void delete_row(int row);

  // Word table file. load_from_file leaves file_object_version at the file's
  // generation; both report failure by their result only, except that a
  // file beyond the size of any word table (16 MB) is refused with a message.
  bool load_from_file(const std::string& file_name);
  bool save_to_file(const std::string& file_name) const;
  // Stream form; load_from_stream throws stream_error and then leaves the
  // table unchanged.
  void load_from_stream(object_stream& stream);
  void save_to_stream(object_stream& stream) const;
  // Text form.
  bool export_to_textfile(const std::string& file_name) const;
  bool import_from_textfile(const std::string& file_name);
  // Appends every line of the file (its first line included) when the file
  // has as many columns as the table; otherwise shows "Error: Number of
  // languages in file does not match current number in program".
  bool append_from_textfile(const std::string& file_name);

 private:
  void read_cells(object_stream& stream, int columns, int rows);
  int columns_ = 0;
  std::vector<std::vector<std::string>> meine_liste_;
};

// The lines of a text file decoded by its byte-order mark (UTF-16LE,
// UTF-16BE, UTF-8), otherwise as Windows-1252; CR, LF and CR LF end lines.
// A file beyond the size of any word table (16 MB) is refused with a message.
bool read_text_file_lines(const std::string& file_name, std::vector<std::string>& lines);

class dictionary_type {
 public:
  std::vector<std::string> original_names;
  std::vector<std::string> translations;

  void add_vocabulary(const std::string& source, const std::string& translation);
  bool vocabulary_exists(const std::string& source) const;
  std::string get_translation(const std::string& source) const;
  std::string get_original(const std::string& translation) const;
  void modify_vocabulary(const std::string& source, const std::string& translation);
  void delete_vocabulary(const std::string& source);
  int count() const { return static_cast<int>(original_names.size()); }
  // Appends the pairs of a file (source, tab, translation per line; lines
  // without a tab are skipped). Texts are Windows-1252 in the file. A file
  // beyond 16 MB is refused with a message.
  bool load_from_file(const std::string& file_name);
  bool save_to_file(const std::string& file_name) const;
};

// The program's own word table (created at start by the settings), the
// switch that turns interface translation on (off: nothing sets it) and the
// language column used.
extern sprachen* translations;
extern bool use_translations;
extern int language;

// Whether interface texts are translated: the switch is on and a table loaded.
bool translating();
// The interface text of a nickname: its translation while translating, else
// the nickname.
std::string translate(const std::string& nickname);
// A window's caption: the word's translation whenever a table is loaded
// (windows translate their captions without the switch), else the word.
std::string caption_translation(const std::string& word);
