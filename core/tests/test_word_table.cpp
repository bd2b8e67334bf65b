#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/stream_test_support.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "core/word_table.h"

namespace fs = std::filesystem;

namespace {

class WordTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_test_folder("word_table");
    ui().clear_log();
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

std::vector<std::string> column0(const sprachen& t) {
  std::vector<std::string> out;
  for (int r = 0; r < t.anzahl_vokabeln(); ++r) out.push_back(t.wort(r, 0));
  return out;
}

TEST_F(WordTable, NewTableLookups) {
  sprachen t;
  EXPECT_EQ(t.anzahl_sprachen(), 3);
  EXPECT_EQ(t.anzahl_vokabeln(), 1);
  EXPECT_EQ(t.translation("Hello", 1, "---"), "---");
  EXPECT_EQ(t.translation("Nickname", 1, "---"), "English");  // the header row counts
  EXPECT_EQ(t.get_index("English", 1), 0);
  EXPECT_EQ(t.get_index("english", 1), -1);
  EXPECT_EQ(t.wort(5, 0), "");
  EXPECT_EQ(t.wort(0, -1), "");
  t.new_word("save");
  t.new_word("save");  // known: not added twice
  EXPECT_EQ(t.anzahl_vokabeln(), 2);
  t.set_wort(1, 2, "Speichern");
  EXPECT_EQ(t.translation("save", 2, "x"), "Speichern");
  EXPECT_EQ(t.translation("save", 1, "x"), "x");  // empty cell gives the default
  EXPECT_EQ(t.translation_nickname_as_default("open", 2), "open");
  EXPECT_EQ(t.nickname("Speichern", 2), "save");
  t.clear();
  EXPECT_EQ(t.anzahl_sprachen(), 2);
  EXPECT_EQ(column0(t), std::vector<std::string>{"Nickname"});
}

TEST_F(WordTable, FileLayoutAndRoundTrip) {
  sprachen t;
  t.clear();  // 2 columns, 1 row
  const std::string file = path("words.bin");
  ASSERT_TRUE(t.save_to_file(file));
  auto bytes = read_file_bytes(file);
  ASSERT_TRUE(bytes);
  // 19 bytes before the cells, then "Nickname" and "English" as UTF-16.
  ASSERT_EQ(bytes->size(), 19u + (4 + 16) + (4 + 14));
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 7), "UNICODE");
  object_stream s(*bytes);
  s.seek(7);
  EXPECT_EQ(s.read_f32(), current_object_generation);
  EXPECT_EQ(s.read_i32(), 2);
  EXPECT_EQ(s.read_i32(), 1);

  sprachen full;
  full.new_word("größe");
  full.set_wort(1, 1, "size");
  full.set_wort(1, 2, "Größe");
  ASSERT_TRUE(full.save_to_file(file));
  sprachen back;
  back.clear();
  ASSERT_TRUE(back.load_from_file(file));
  EXPECT_EQ(back.meine_liste(), full.meine_liste());
}

TEST_F(WordTable, UntaggedFileIsGeneration317) {
  // Counts first, then 8-bit block strings.
  object_stream s;
  const float saved = program_object_version;
  program_object_version = 3.17f;
  sprachen t;
  t.clear();
  t.save_to_stream(s);
  program_object_version = saved;
  ASSERT_EQ(s.size(), 8u + 2 * 260);
  const std::string file = path("old.bin");
  ASSERT_TRUE(save_file_atomically(file, s.bytes()));
  sprachen back;
  ASSERT_TRUE(back.load_from_file(file));
  EXPECT_EQ(file_object_version, 3.17f);
  EXPECT_EQ(back.anzahl_sprachen(), 2);
  EXPECT_EQ(back.wort(0, 1), "English");
}

TEST_F(WordTable, BadStoredTablesLeaveTheTableAsItWas) {
  sprachen source;
  source.new_word("w");
  object_stream good;
  source.save_to_stream(good);
  std::vector<std::vector<std::uint8_t>> bad;
  for (std::size_t n = 0; n < good.size(); ++n)
    bad.emplace_back(good.bytes().begin(), good.bytes().begin() + static_cast<std::ptrdiff_t>(n));
  auto huge = good.bytes();
  huge[4] = 0xFF;  // rows = 0x7FFF00FF... after the columns
  huge[7] = 0x7F;
  bad.push_back(huge);
  auto no_columns = good.bytes();
  no_columns[0] = 0;
  bad.push_back(no_columns);
  for (std::size_t k = 0; k < bad.size(); ++k) {
    sprachen target;
    target.new_word("kept");
    object_stream s(bad[k]);
    EXPECT_THROW(target.load_from_stream(s), stream_error) << k;
    EXPECT_EQ(column0(target), (std::vector<std::string>{"Nickname", "kept"})) << k;
    EXPECT_EQ(target.anzahl_sprachen(), 3);
  }
  // A short file is refused whole.
  const std::string file = path("short.bin");
  std::vector<std::uint8_t> tagged{'U', 'N', 'I', 'C', 'O', 'D', 'E'};
  const std::uint8_t gen[4] = {0x3E, 0x5C, 0x9F, 0x40};
  tagged.insert(tagged.end(), gen, gen + 4);
  tagged.insert(tagged.end(), good.bytes().begin(), good.bytes().end() - 3);
  ASSERT_TRUE(save_file_atomically(file, tagged));
  sprachen target;
  target.new_word("kept");
  EXPECT_FALSE(target.load_from_file(file));
  EXPECT_EQ(column0(target), (std::vector<std::string>{"Nickname", "kept"}));
}

TEST_F(WordTable, TextFormRoundTripAndAppend) {
  sprachen t;
  t.new_word("open");
  t.set_wort(1, 1, "Open");
  t.set_wort(1, 2, "Öffnen");
  const std::string file = path("words.txt");
  ASSERT_TRUE(t.export_to_textfile(file));
  auto bytes = read_file_bytes(file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)[0], 0xFF);
  EXPECT_EQ((*bytes)[1], 0xFE);
  sprachen back;
  back.clear();
  ASSERT_TRUE(back.import_from_textfile(file));
  EXPECT_EQ(back.meine_liste(), t.meine_liste());

  // Appending a file with the same columns adds its header line as a row.
  ASSERT_TRUE(back.append_from_textfile(file));
  EXPECT_EQ(column0(back), (std::vector<std::string>{"Nickname", "open", "Nickname", "open"}));

  // Different columns are refused with the message.
  const std::string two = path("two.txt");
  ASSERT_TRUE(save_file_atomically(two, std::string("a\tb\r\n")));
  EXPECT_FALSE(back.append_from_textfile(two));
  EXPECT_EQ(back.anzahl_vokabeln(), 4);
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Error: Number of languages in file does not match current number in program");

  // 8-bit text without a mark: items trimmed, missing items empty, extra dropped.
  const std::string plain = path("plain.txt");
  ASSERT_TRUE(save_file_atomically(plain, std::string("Nick\tEn\tDe\n k1 \tGr\xF6\xDF" "e\nk2\r\nk3\ta\tb\tc\n")));
  ASSERT_TRUE(back.import_from_textfile(plain));
  ASSERT_EQ(back.anzahl_vokabeln(), 4);
  EXPECT_EQ(back.wort(1, 0), "k1");
  EXPECT_EQ(back.wort(1, 1), "Größe");
  EXPECT_EQ(back.wort(2, 1), "");
  EXPECT_EQ(back.wort(3, 2), "b");
  EXPECT_EQ(back.anzahl_sprachen(), 3);
}

TEST_F(WordTable, SortAndNewLanguage) {
  sprachen t;
  for (const char* w : {"b", "A", "a"}) t.new_word(w);
  t.sort();
  EXPECT_EQ(column0(t), (std::vector<std::string>{"Nickname", "A", "a", "b"}));
  ui().queue_answer("<cancel>");
  t.anzahl_sprachen_plus();
  EXPECT_EQ(t.anzahl_sprachen(), 4);
  EXPECT_EQ(t.wort(0, 3), "Esperanto");
  EXPECT_EQ(t.wort(1, 3), "");
}

TEST_F(WordTable, TranslateFollowsTheSwitch) {
  sprachen table;
  table.new_word("Save as");
  table.set_wort(1, 1, "Save as ...");
  translations = &table;
  EXPECT_EQ(translate("Save as"), "Save as");
  use_translations = true;
  EXPECT_EQ(translate("Save as"), "Save as ...");
  EXPECT_EQ(translate("Print"), "Print");
  use_translations = false;
  translations = nullptr;
}

TEST_F(WordTable, Dictionary) {
  dictionary_type d;
  d.add_vocabulary("Reflectance", "Reflexion");
  d.add_vocabulary("Transmittance", "Transmission");
  EXPECT_TRUE(d.vocabulary_exists("reflectance"));
  EXPECT_EQ(d.get_translation("TRANSMITTANCE"), "Transmission");
  EXPECT_EQ(d.get_original("reflexion"), "Reflectance");
  d.modify_vocabulary("reflectance", "R");
  EXPECT_EQ(d.get_translation("Reflectance"), "R");
  const std::string file = path("dict.txt");
  ASSERT_TRUE(d.save_to_file(file));
  d.delete_vocabulary("Reflectance");
  EXPECT_EQ(d.count(), 1);
  dictionary_type back;
  ASSERT_TRUE(save_file_atomically(path("d2.txt"), std::string("no tab line\nA\tB\tC\n")));
  ASSERT_TRUE(back.load_from_file(file));
  ASSERT_TRUE(back.load_from_file(path("d2.txt")));
  EXPECT_EQ(back.count(), 3);
  EXPECT_EQ(back.get_translation("a"), "B\tC");
}

}  // namespace
