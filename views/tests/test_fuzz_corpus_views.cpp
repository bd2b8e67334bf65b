// Replays the corpus of view element files (views/fuzz/corpus/view_elements)
// through the fuzz entry; writes the element file of a page as a seed on
// request; reads a file that once asked for gigabytes in a process of
// little memory.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#define LLVMFuzzerTestOneInput view_elements_entry
#include "views/fuzz/fuzz_view_elements.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"
#include "core/type_registry.h"

namespace {

TEST(ViewElementsCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    TView_list page("seed");
    page.new_item("presentation control");
    page.new_item("Field view");
    fuzz_replay::write_seed("views", "view_elements", "two_elements", 0, page.items_file_bytes());
    fuzz_replay::write_seed("views", "view_elements", "single_element", 1, page.item_file_bytes(0));
    TView_list every("seed");
    for (const std::string& type : object_types().type_names(view_element_family)) every.new_item(type);
    fuzz_replay::write_seed("views", "view_elements", "every_element_type", 0, every.items_file_bytes());
  }
  fuzz_replay::replay("views", "view_elements", view_elements_entry, 2);
}

// A file of 189 bytes whose grid names no column and two thousand million
// rows of colours: read in a process whose memory is held to what it has
// plus 256 MiB, it is taken or refused for its content, never for want of
// memory (the grid asks for nothing the file cannot hold).
TEST(ViewElementsCorpus, AGridOfNoColumnsAndAHugeRowCountAsksForNoMemory) {
  const auto file = fuzz_replay::files("views", "view_elements");
  const auto found = std::find_if(file.begin(), file.end(), [](const std::filesystem::path& p) {
    return p.filename() == "found_view_grid_huge_row_count";
  });
  ASSERT_NE(found, file.end());
  std::vector<std::uint8_t> bytes = fuzz_replay::read_all(*found);
  ASSERT_EQ(bytes.size(), 189u);
  bytes.erase(bytes.begin());  // the fuzz program's selector byte
  const auto read_in_little_memory = [&bytes] {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
    const rlimit held{limit, limit};
    if (::setrlimit(RLIMIT_AS, &held) != 0) std::_Exit(3);
    show_error_message_popups = false;
    message_board().clear();
    TView_list page("little memory");
    page.import_items_bytes(bytes, import_placement::at_bottom);
    for (const std::string& line : message_board().lines())
      if (line.find("alloc") != std::string::npos || line.find("memory") != std::string::npos) std::_Exit(2);
    std::_Exit(0);
  };
  EXPECT_EXIT(read_in_little_memory(), testing::ExitedWithCode(0), "");
}

}  // namespace
