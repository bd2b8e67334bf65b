/*
 * Keeps a grid of texts with the key in column 0, plus a smaller two-list dictionary, and moves
 * both to and from files. A word table file becomes a stream whose cells pass read_cell one by
 * one, and the finished grid then replaces the old one; text files go through read_text_file_lines
 * and tab_items instead. The global file_object_version decides how stored cells are read, so it
 * must be set before load_from_stream runs. Lookups index without further checks because each row
 * is kept exactly columns_ cells wide. The free functions at the end look words up in the global
 * table.
 */
#include "core/word_table.h"

#include <algorithm>
#include <cstring>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_lines.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

// Null means no table: caption_translation then gives the word back and translating() is false.
sprachen* translations = nullptr;
bool use_translations = false;
// A column index into the table, where 0 would be the nicknames themselves; a column the table
// lacks falls back to the nickname.
int language = 1;

namespace {

// Exactly 7 bytes without a closing zero, so it is compared and written by length, not as a C
// string.
constexpr char unicode_tag[7] = {'U', 'N', 'I', 'C', 'O', 'D', 'E'};
constexpr float untagged_generation = 3.17f;

// A cell of a stored table: its count must fit in the stream.
std::string read_cell(object_stream& stream) {
  if (stream.remaining() < 4) throw stream_error("Unexpected end of stream in word table cell");
  // The count is only peeked at: the position goes back so that load_string_from_stream starts at
  // the count again.
  const std::size_t before = stream.position();
  const std::int32_t count = stream.read_i32();
  stream.seek(before);
  if (generation_above(file_object_version, stream_string_utf16_gate)) {
    // After the seek, remaining() still includes the 4 bytes of the count: with 10 bytes left a
    // count of 6 passes and 7 throws. The first check of the function keeps this subtraction from
    // wrapping.
    if (count < 0 || static_cast<std::size_t>(count) > stream.remaining() - 4)
      throw stream_error("Stream too short for word table cell");
  } else {
    // The older form is checked in whole blocks of 256 bytes: a count of 300 gives 300 / 255 + 1 =
    // 2 blocks, so 2 * 256 + 4 = 516 bytes must remain.
    const std::int32_t blocks = count / 255 + 1;
    if (blocks > 0) stream.require(static_cast<std::size_t>(blocks) * 256 + 4, 1, "word table cell");
  }
  return load_string_from_stream(stream);
}

// Delphi's Trim: blanks and control characters at both ends.
std::string trimmed(const std::string& s) {
  // The casts below matter for UTF-8: where char is signed, bytes from 0x80 up would be negative
  // and be cut off as blanks. A text of blanks alone ends with a == b and gives the empty text.
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Gives exactly `columns` cells whatever the line holds, which keeps the grid rectangular: with 3
// columns "a<tab>b" gives "a", "b" and an empty cell, and with 1 column only "a".
std::vector<std::string> tab_items(const std::string& line, int columns) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (int c = 0; c < columns; ++c) {
    if (start > line.size()) {
      items.emplace_back();
      continue;
    }
    const std::size_t tab = line.find('\t', start);
    const std::size_t end = tab == std::string::npos ? line.size() : tab;
    items.push_back(trimmed(line.substr(start, end - start)));
    // One past the end marks the line as used up. A start equal to the size is different: the line
    // ended in a tab and still has one empty cell to give.
    start = tab == std::string::npos ? line.size() + 1 : tab + 1;
  }
  return items;
}

int tab_columns(const std::string& line) { return static_cast<int>(std::count(line.begin(), line.end(), '\t')) + 1; }

// Word tables and dictionaries of the program's texts: a few thousand lines.
constexpr file_size_limit word_table_file_limit{std::uint64_t{16} << 20, "word table"};
constexpr file_size_limit dictionary_file_limit{std::uint64_t{16} << 20, "dictionary"};

}  // namespace

bool read_text_file_lines(const std::string& file_name, std::vector<std::string>& lines) {
  // On a refused or unreadable file `lines` keeps what the caller had in it.
  auto bytes = read_file_bytes_or_show_refusal(file_name, word_table_file_limit, refusal_shown::as_error);
  if (!bytes) return false;
  const auto& b = *bytes;
  std::string text;
  if (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool little = b[0] == 0xFF;
    std::u16string units;
    // Starts behind the 2-byte mark and takes whole pairs only, so an odd last byte is dropped.
    // The bytes AC 20 give 0x20AC in little-endian order.
    for (std::size_t i = 2; i + 1 < b.size(); i += 2)
      units.push_back(little ? static_cast<char16_t>(b[i] | (b[i + 1] << 8))
                             : static_cast<char16_t>((b[i] << 8) | b[i + 1]));
    text = utf16_to_utf8(units);
  } else if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    text.assign(b.begin() + 3, b.end());
  } else {
    text = cp1252_to_utf8(std::string(b.begin(), b.end()));
  }
  lines = lines_at_any_break(text, after_last_break::no_line);
  return true;
}

// ---------------------------------------------------------------------------

sprachen::sprachen() : columns_(3), meine_liste_{{"Nickname", "English", "Deutsch"}} {}

void sprachen::clear() {
  columns_ = 2;
  meine_liste_ = {{"Nickname", "English"}};
}

std::string sprachen::wort(int row, int column) const {
  // Callers such as translation pass a language column unchecked and count on the empty text for
  // one outside the table.
  if (row < 0 || row >= anzahl_vokabeln() || column < 0 || column >= columns_) return {};
  return meine_liste_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void sprachen::set_wort(int row, int column, const std::string& text) {
  if (row < 0 || row >= anzahl_vokabeln() || column < 0 || column >= columns_) return;
  meine_liste_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

int sprachen::get_index(const std::string& text, int column) const {
  if (column < 0 || column >= columns_) return -1;
  for (int r = 0; r < anzahl_vokabeln(); ++r)
    if (meine_liste_[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)] == text) return r;
  return -1;
}

std::string sprachen::translation(const std::string& word, int lang, const std::string& default_text) const {
  const int r = get_index(word, 0);
  if (r < 0) return default_text;
  const std::string cell = wort(r, lang);
  // An empty cell counts as not translated, so a word whose row exists but whose language is not
  // filled in yet also gets the default.
  return cell.empty() ? default_text : cell;
}

std::string sprachen::translation_nickname_as_default(const std::string& word, int lang) const {
  return translation(word, lang, word);
}

std::string sprachen::nickname(const std::string& word, int lang) const {
  const int r = get_index(word, lang);
  return r < 0 ? std::string() : wort(r, 0);
}

bool sprachen::word_known(const std::string& word) const { return get_index(word, 0) >= 0; }

void sprachen::new_word(const std::string& word) {
  // Keeps nicknames unique on this path; get_index would find only the first of two equal ones
  // anyway.
  if (word_known(word)) return;
  anzahl_vokabeln_plus();
  meine_liste_.back()[0] = word;
}

void sprachen::anzahl_vokabeln_plus() { meine_liste_.emplace_back(static_cast<std::size_t>(columns_)); }

void sprachen::neue_sprache(const std::string& name) {
  ++columns_;
  // Every row grows along with columns_, otherwise wort would pass its range check and index
  // beyond a short row. Only the header row gets the name; the other new cells stay empty.
  for (auto& row : meine_liste_) row.emplace_back();
  if (!meine_liste_.empty()) meine_liste_.front().back() = name;
}

void sprachen::anzahl_sprachen_plus() {
  auto name = user_interaction_service().input_box("New language", "Enter name of new language: ", "Esperanto");
  // A cancelled box adds a column too, under the default name.
  neue_sprache(name ? *name : std::string("Esperanto"));
}

void sprachen::sort() {
  // With fewer than 3 rows there is at most one data row to order; the return also keeps begin() +
  // 1 valid for a table without rows.
  if (anzahl_vokabeln() < 3) return;
  std::stable_sort(meine_liste_.begin() + 1, meine_liste_.end(),
                   [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
                     return upper_case(a.empty() ? std::string() : a[0]) <
                            upper_case(b.empty() ? std::string() : b[0]);
                   });
}

void sprachen::delete_row(int row) {
  if (row < 1 || row >= anzahl_vokabeln()) return;
  meine_liste_.erase(meine_liste_.begin() + row);
}

// ----- stored forms -----

void sprachen::read_cells(object_stream& stream, int columns, int rows) {
  // Without columns the size check below would ask for 0 bytes, and any row count, however large,
  // would pass on to the allocation.
  if (columns < 1 && rows > 0) throw stream_error("Word table without columns");
  // Every cell takes at least its 4-byte count.
  stream.require(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 4, "word table cells");
  // Filled apart from the members: read_cell may throw halfway, and the old grid and its column
  // count must then still fit together.
  std::vector<std::vector<std::string>> table(static_cast<std::size_t>(rows));
  for (auto& row : table) {
    row.resize(static_cast<std::size_t>(columns));
    for (auto& cell : row) cell = read_cell(stream);
  }
  columns_ = columns;
  meine_liste_ = std::move(table);
}

void sprachen::load_from_stream(object_stream& stream) {
  const std::int32_t columns = stream.read_count32(0, "word table columns");
  const std::int32_t rows = stream.read_count32(0, "word table rows");
  read_cells(stream, columns, rows);
}

void sprachen::save_to_stream(object_stream& stream) const {
  // Columns before rows, the order in which load_from_stream takes them back.
  stream.write_i32(columns_);
  stream.write_i32(anzahl_vokabeln());
  for (const auto& row : meine_liste_)
    for (const auto& cell : row) save_string_to_stream(cell, stream);
}

bool sprachen::load_from_file(const std::string& file_name) {
  auto bytes = read_file_bytes_or_show_refusal(file_name, word_table_file_limit, refusal_shown::as_error);
  // The minimum also covers the 7-byte tag and 4-byte generation, 11 bytes together, which are
  // read outside the try block below.
  if (!bytes || bytes->size() < 12) return false;
  object_stream stream(std::move(*bytes));
  char tag[7];
  stream.read_raw(tag, 7);
  if (std::memcmp(tag, unicode_tag, 7) == 0) {
    // Set before the cells are read, since read_cell chooses the string form by it. It keeps this
    // value even when the load then fails.
    file_object_version = stream.read_f32();
  } else {
    file_object_version = untagged_generation;
    // Without a tag the 7 bytes just read belong to the counts, so reading starts over.
    stream.seek(0);
  }
  try {
    load_from_stream(stream);
  } catch (const stream_error&) {
    return false;
  }
  return true;
}

bool sprachen::save_to_file(const std::string& file_name) const {
  object_stream stream;
  stream.write_raw(unicode_tag, 7);
  stream.write_f32(program_object_version);
  save_to_stream(stream);
  return save_file_atomically(file_name, stream.bytes());
}

bool sprachen::export_to_textfile(const std::string& file_name) const {
  std::u16string text;
  for (const auto& row : meine_liste_) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c) line += '\t';
      line += row[c];
    }
    text += utf8_to_utf16(line);
    text += u"\r\n";
  }
  // The mark FF FE announces low byte first, as the loop writes it, and lets read_text_file_lines
  // recognise the file on import.
  std::vector<std::uint8_t> bytes{0xFF, 0xFE};
  for (char16_t u : text) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return save_file_atomically(file_name, bytes);
}

bool sprachen::import_from_textfile(const std::string& file_name) {
  std::vector<std::string> lines;
  if (!read_text_file_lines(file_name, lines) || lines.empty()) return false;
  // The first line alone sets the width; tab_items pads or cuts all later lines to it. The table
  // is replaced whole, its header row included.
  const int columns = tab_columns(lines.front());
  std::vector<std::vector<std::string>> table;
  table.reserve(lines.size());
  for (const auto& line : lines) table.push_back(tab_items(line, columns));
  columns_ = columns;
  meine_liste_ = std::move(table);
  return true;
}

bool sprachen::append_from_textfile(const std::string& file_name) {
  std::vector<std::string> lines;
  if (!read_text_file_lines(file_name, lines)) return false;
  // Only the first line is compared with the table; later lines of another width are fitted to
  // columns_ when appended.
  if (lines.empty() || tab_columns(lines.front()) != columns_) {
    show_error_message("Error: Number of languages in file does not match current number in program");
    return false;
  }
  for (const auto& line : lines) meine_liste_.push_back(tab_items(line, columns_));
  return true;
}

// ---------------------------------------------------------------------------

void dictionary_type::add_vocabulary(const std::string& source, const std::string& translation) {
  // The two lists are parallel: index i in one belongs to index i in the other, so they must grow
  // and shrink together. Duplicates are accepted, and lookups then answer with the first.
  original_names.push_back(source);
  translations.push_back(translation);
}

bool dictionary_type::vocabulary_exists(const std::string& source) const {
  for (const auto& s : original_names)
    if (equal_ignoring_case(s, source)) return true;
  return false;
}

std::string dictionary_type::get_translation(const std::string& source) const {
  // The empty result stands both for an unknown source and for an empty translation;
  // vocabulary_exists tells them apart.
  for (std::size_t i = 0; i < original_names.size(); ++i)
    if (equal_ignoring_case(original_names[i], source)) return translations[i];
  return {};
}

std::string dictionary_type::get_original(const std::string& translation) const {
  for (std::size_t i = 0; i < translations.size(); ++i)
    if (equal_ignoring_case(translations[i], translation)) return original_names[i];
  return {};
}

void dictionary_type::modify_vocabulary(const std::string& source, const std::string& translation) {
  for (std::size_t i = 0; i < original_names.size(); ++i)
    if (equal_ignoring_case(original_names[i], source)) {
      translations[i] = translation;
      return;
    }
}

void dictionary_type::delete_vocabulary(const std::string& source) {
  for (std::size_t i = 0; i < original_names.size(); ++i)
    if (equal_ignoring_case(original_names[i], source)) {
      // Erased from both lists to keep the pairs aligned. Only the first match goes, so a later
      // duplicate of the source then becomes the one found.
      original_names.erase(original_names.begin() + static_cast<std::ptrdiff_t>(i));
      translations.erase(translations.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

bool dictionary_type::load_from_file(const std::string& file_name) {
  auto bytes = read_file_bytes_or_show_refusal(file_name, dictionary_file_limit, refusal_shown::as_error);
  if (!bytes) return false;
  const std::vector<std::string> lines =
      lines_at_any_break(cp1252_to_utf8(std::string(bytes->begin(), bytes->end())), after_last_break::no_line);
  for (const auto& line : lines) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // Split at the first tab, so further tabs stay in the translation: "a<tab>b<tab>c" gives "a"
    // and "b<tab>c". Unlike cells of the word table, the texts are not trimmed.
    add_vocabulary(line.substr(0, tab), line.substr(tab + 1));
  }
  return true;
}

bool dictionary_type::save_to_file(const std::string& file_name) const {
  std::string text;
  for (std::size_t i = 0; i < original_names.size(); ++i)
    text += original_names[i] + "\t" + translations[i] + "\r\n";
  return save_file_atomically(file_name, utf8_to_cp1252(text));
}

bool translating() { return use_translations && translations; }

std::string translate(const std::string& nickname) { return translating() ? caption_translation(nickname) : nickname; }

std::string caption_translation(const std::string& word) {
  // Works without the use_translations switch, which only translate() consults.
  return translations ? translations->translation_nickname_as_default(word, language) : word;
}
