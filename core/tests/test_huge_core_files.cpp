// The core's readers of received files (plot parameters, settings, word
// tables and dictionaries) refuse a 2 GiB file (sparse, so it costs no disk)
// at once with their message, before anything is read, and leave what they
// would have filled as it was; a file of normal size is still read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/bulk_analysis_folders.h"
#include "core/file_io.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "core/settings_pairs.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "core/tests/stream_test_support.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "core/word_table.h"

namespace fs = std::filesystem;

namespace {

std::string last_message() { return ui().log().empty() ? std::string() : ui().log().back().text; }

struct huge_case {
  const char* kind;
  const char* limit;
  // Reads the file into a model filled beforehand; true when the reader
  // failed and the model is as it was. *said is what the reader told.
  std::function<bool(const std::string& file, std::string* said)> refused_and_kept;
};

}  // namespace

TEST(HugeCoreFiles, ReadersRefuseAHugeFileAtOnceAndKeepTheirModel) {
  const auto dir = make_test_folder("core_huge");
  const std::string huge = huge_file(dir, "huge");
  const huge_case cases[] = {
      {"plot parameter file", "1 MB",
       [](const std::string& file, std::string* said) {
         xy_plotparameter_object para;
         para.title = "Reflectance";
         para.x_axis->text = "Wavelength";
         const bool read = read_plotpara_object_from_file(file, para);
         *said = last_message();
         return !read && para.title == "Reflectance" && para.x_axis->text == "Wavelength";
       }},
      {"settings file", "16 MB",
       [](const std::string& file, std::string* said) {
         settings_lines list{"Key", "value"};
         const bool read = read_settings_file(file, list, said);
         return !read && list == settings_lines{"Key", "value"};
       }},
      {"word table", "16 MB",
       [](const std::string& file, std::string* said) {
         sprachen table;
         table.new_word("save");
         const bool read = table.load_from_file(file);
         *said = last_message();
         return !read && table.anzahl_vokabeln() == 2 && table.wort(1, 0) == "save";
       }},
      {"word table", "16 MB",
       [](const std::string& file, std::string* said) {
         sprachen table;
         table.new_word("save");
         const bool read = table.import_from_textfile(file) || table.append_from_textfile(file);
         *said = last_message();
         return !read && table.anzahl_vokabeln() == 2 && table.anzahl_sprachen() == 3;
       }},
      {"dictionary", "16 MB",
       [](const std::string& file, std::string* said) {
         dictionary_type dictionary;
         dictionary.add_vocabulary("save", "Speichern");
         const bool read = dictionary.load_from_file(file);
         *said = last_message();
         return !read && dictionary.original_names == std::vector<std::string>{"save"};
       }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(in_bounded_child([&] {
      ui().clear_log();
      std::string said;
      const bool kept = c.refused_and_kept(huge, &said);
      return kept && refused_with(said, c.kind, c.limit);
    })) << c.kind << ": the huge file was read, or not refused with its limit, or the model changed";
  }
  fs::remove_all(dir);
}

// The bulk analysis looks only at the header of a measurement: a huge file
// (or one endless line) is never held, and a position row behind a long
// header is still found.
TEST(HugeCoreFiles, MeasurementHeadersAreReadAsAStream) {
  const auto dir = make_test_folder("core_huge");
  const std::string huge = huge_file(dir, "huge.asc");
  const std::string long_header = (dir / "long.csv").string();
  {
    std::ofstream out(long_header, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out << "Header line " << i << "\r\n";
    out << "Measurement position,,7.5\r\n";
    out << std::string(std::size_t{8} << 20, '1') << "\r\n";
  }
  EXPECT_TRUE(in_bounded_child([&] {
    bulk_analysis().file_processing_mode = 2;
    bulk_analysis().transfer_folder = dir.string() + "/";
    int row = 5, col = 5;
    ostrand_exsitu_find_first_position(huge, row, col);
    if (row != -1 || col != 5 || !bulk_analysis_sample_ID_from_filename("huge.asc").empty()) return false;
    ostrand_exsitu_find_first_position(long_header, row, col);
    return row == 20000 && col == 3;
  }, std::size_t{64} << 20)) << "a huge measurement was read whole";
  fs::remove_all(dir);
}

// Files of normal size below the limits are still read.
TEST(HugeCoreFiles, FilesOfNormalSizeAreStillRead) {
  const auto dir = make_test_folder("core_huge");
  const std::string settings = (dir / "s.ini").string();
  ASSERT_TRUE(write_settings_file(settings, {"Key", "value"}));
  settings_lines list;
  ASSERT_TRUE(read_settings_file(settings, list));
  EXPECT_EQ(list, (settings_lines{"Key", "value"}));

  const std::string words = (dir / "w.txt").string();
  ASSERT_TRUE(save_file_atomically(words, std::string_view("Nickname\tEnglish\r\nsave\tSave\r\n")));
  sprachen table;
  ASSERT_TRUE(table.import_from_textfile(words));
  EXPECT_EQ(table.translation("save", 1, "-"), "Save");

  const std::string dictionary_file = (dir / "d.txt").string();
  ASSERT_TRUE(save_file_atomically(dictionary_file, std::string_view("save\tSpeichern\r\n")));
  dictionary_type dictionary;
  ASSERT_TRUE(dictionary.load_from_file(dictionary_file));
  EXPECT_EQ(dictionary.get_translation("save"), "Speichern");

  xy_plotparameter_object para;
  para.title = "Transmittance";
  const std::string plot_file = (dir / "p.2d").string();
  ASSERT_TRUE(save_plotpara_object_to_file(plot_file, para));
  xy_plotparameter_object back;
  ASSERT_TRUE(read_plotpara_object_from_file(plot_file, back));
  EXPECT_EQ(back.title, "Transmittance");
  fs::remove_all(dir);
}
