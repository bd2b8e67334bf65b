// libFuzzer target: the core's own file readers from arbitrary bytes.
//
// The first byte picks the reader: plot parameter files ".2d" (one raw
// record), word tables (the stream form, and the text form; the same bytes
// also as a dictionary and as the header of a bulk analysis measurement), or settings
// lines (the line-pair settings files), or the program's default values
// ("default_values.ini", its keys taken into the settings). A refused word
// table must stay as it was; a loaded one stores and loads back to the same
// bytes; plot parameters that load store as the same record; settings lines
// written back read to the same lines; default values that were taken are
// saved and read back to the same file; a record slot file gives a record no
// longer than a slot holds, which a fresh writer writes and reads back as
// the same bytes. Nothing may crash, read out of bounds or allocate beyond
// what the input holds.
//
// The corpus test (core/tests/test_fuzz_corpus_core.cpp) replays
// core/fuzz/corpus/core_files through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bulk_analysis_folders.h"
#include "core/file_io.h"
#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "core/record_slot_file.h"
#include "core/settings_pairs.h"
#include "core/word_table.h"

namespace core_files_fuzz {

inline std::vector<std::uint8_t> table_bytes(const sprachen& t) {
  object_stream s;
  t.save_to_stream(s);
  return s.take_bytes();
}

}  // namespace core_files_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace core_files_fuzz;
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  switch (in.pick() % 6) {
    case 0: {  // ".2d"
      const std::string path = fuzz_support::scratch_file("plot.2d", in.rest_data(), in.rest_size());
      xy_plotparameter_object para;
      if (read_plotpara_object_from_file(path, para)) {
        xy_plotparameter first, second;
        para.copy_to_record(first);
        object_stream s;
        write_xy_plotparameter_record(s, first);
        s.seek(0);
        xy_plotparameter_object back;
        back.copy_from_record(read_xy_plotparameter_record(s));
        object_stream a, b;
        write_xy_plotparameter_record(a, first);
        back.copy_to_record(second);
        write_xy_plotparameter_record(b, second);
        if (a.bytes() != b.bytes()) std::abort();
      }
      break;
    }
    case 1: {  // word table, stream form
      sprachen table;
      table.new_language("English");
      table.new_word("kept");
      const auto before = table_bytes(table);
      object_stream s(in.rest_bytes());
      try {
        table.load_from_stream(s);
      } catch (const stream_error&) {
        if (table_bytes(table) != before) std::abort();
        break;
      }
      const auto first = table_bytes(table);
      object_stream again(first);
      sprachen back;
      back.load_from_stream(again);
      if (table_bytes(back) != first) std::abort();
      break;
    }
    case 2: {  // word table, text form
      const std::string path = fuzz_support::scratch_file("words.txt", in.rest_data(), in.rest_size());
      sprachen table;
      (void)table.import_from_textfile(path);
      std::vector<std::string> lines;
      (void)read_text_file_lines(path, lines);
      dictionary_type dictionary;
      (void)dictionary.load_from_file(path);
      int row = 0, column = 0;
      ostrand_exsitu_find_first_position(path, row, column);
      break;
    }
    case 4: {  // default values
      const std::string folder = (fuzz_support::scratch() / "defaults").string();
      std::filesystem::create_directories(folder);
      fuzz_support::scratch_file("defaults/default_values.ini", in.rest_data(), in.rest_size());
      program_settings settings;
      if (load_default_values(folder, settings)) {
        if (!save_default_values(folder, settings)) std::abort();
        const auto first = read_file_bytes(folder + "/default_values.ini");
        program_settings again;
        if (!load_default_values(folder, again) || !save_default_values(folder, again)) std::abort();
        if (read_file_bytes(folder + "/default_values.ini") != first) std::abort();
      }
      break;
    }
    case 5: {  // record slot file
      const record_slot_reading found = record_slot_from_bytes(in.rest_text());
      const std::string input = fuzz_support::scratch_file("input.slot", in.rest_data(), in.rest_size());
      record_slot_reading from_file;
      if (!read_record_slot(input, from_file) || from_file.found != found.found || from_file.bytes != found.bytes ||
          from_file.counter != found.counter)
        std::abort();
      if (!found.found) break;
      if (found.bytes.size() > record_slot_capacity) std::abort();
      const std::string path = (fuzz_support::scratch() / "record.slot").string();
      std::filesystem::remove(path);
      record_slot_writer writer;
      if (!writer.open(path) || !writer.write(found.bytes)) std::abort();
      record_slot_reading back;
      if (!read_record_slot(path, back) || !back.found || back.bytes != found.bytes || back.counter != 1) std::abort();
      break;
    }
    default: {  // settings lines
      const settings_lines list = settings_lines_from_bytes(in.rest_text());
      (void)get_integer_from_strings("key", list, 0);
      (void)get_single_from_strings("key", list, 0.0f);
      (void)get_string(list, "key", "");
      const std::string written = settings_bytes_from_lines(list);
      if (settings_bytes_from_lines(settings_lines_from_bytes(written)) != written) std::abort();
      break;
    }
  }
  file_object_version = program_object_version;
  message_board().clear();
  return 0;
}
