// Replays the corpus of the core's file readers (core/fuzz/corpus/core_files)
// through the fuzz entry; writes its seeds from our own writers on request.

#include <gtest/gtest.h>

// Renames the entry function that the included source defines, so that the test below can pass it
// to replay as core_files_entry. Including the source itself also makes its helpers, such as
// table_bytes, callable here.
#define LLVMFuzzerTestOneInput core_files_entry
#include "core/fuzz/fuzz_core_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(CoreFilesCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    xy_plotparameter_object para;
    para.title = "Seed plot";
    xy_plotparameter r;
    para.copy_to_record(r);
    object_stream plot;
    write_xy_plotparameter_record(plot, r);
    fuzz_replay::write_seed("core", "core_files", "plot_2d", 0, plot.bytes());
    sprachen table;
    table.new_language("English");
    table.new_language("Deutsch");
    table.new_word("hello");
    // The second number picks the language in the order added above: 1 English, 2 Deutsch.
    table.set_wort(1, 1, "Hello");
    table.set_wort(1, 2, "Hallo");
    fuzz_replay::write_seed("core", "core_files", "word_table", 1, core_files_fuzz::table_bytes(table));
    settings_lines list;
    write_integer_to_strings("key", list, 12);
    write_single_to_strings("other", list, 1.5f);
    // The two bytes are one character in UTF-8, a with umlaut, so this seed also holds text beyond
    // ASCII.
    write_string_to_strings("text", list, "\xc3\xa4");
    const std::string text = settings_bytes_from_lines(list);
    fuzz_replay::write_seed("core", "core_files", "settings", 3, {text.begin(), text.end()});
    const std::string slot = (fuzz_support::scratch() / "seed.slot").string();
    // Does nothing if no slot file was left by an earlier run.
    std::filesystem::remove(slot);
    record_slot_writer writer;
    // A failed ASSERT leaves the test body at once, so the replay below is skipped too.
    ASSERT_TRUE(writer.open(slot));
    ASSERT_TRUE(writer.write("job 1: measured"));
    ASSERT_TRUE(writer.write("job 1: filed"));
    writer.close();
    fuzz_replay::write_seed("core", "core_files", "record_slot", 5, *read_file_bytes(slot));
  }
  fuzz_replay::replay("core", "core_files", core_files_entry, 4);
}

}  // namespace
