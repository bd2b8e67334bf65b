// libFuzzer target: reads an xls 97 workbook from arbitrary bytes.
//
// Every input must either be refused (a message, the caller's workbook left
// exactly as it was) or give a workbook that our writer stores and reads
// back with the same worksheets. Anything else aborts.
//
// The corpus regression test (views/tests/test_fuzz_corpus_workbook.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "views/workbook_files.h"

namespace workbook_xls_fuzz {

enum class outcome { loaded, refused };

// A workbook the reader must leave alone when it refuses the bytes.
inline workbook_model untouched_book() {
  workbook_model book;
  book.file_name = "untouched";
  book.sheets.front().cell_for_writing(2, 3)->text = "kept";
  return book;
}

inline bool is_untouched(const workbook_model& book) {
  return book.file_name == "untouched" && book.version == workbook_file_version::xlsx && book.sheets.size() == 1 &&
         book.sheets.front().name() == "Sheet1" && book.sheets.front().cells().size() == 1 &&
         book.sheets.front().cell(2, 3) && book.sheets.front().cell(2, 3)->text == "kept";
}

inline outcome check(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  workbook_model book = untouched_book();
  std::string error;
  if (!read_xls(bytes, book, error)) {
    if (error.empty() || !is_untouched(book)) std::abort();
    return outcome::refused;
  }
  if (book.sheets.empty() || book.version != workbook_file_version::xls97) std::abort();
  std::vector<std::uint8_t> again;
  if (!write_xls(book, again, error)) std::abort();
  workbook_model back;
  if (!read_xls(again, back, error) || back.sheets.size() != book.sheets.size()) std::abort();
  return outcome::loaded;
}

}  // namespace workbook_xls_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  workbook_xls_fuzz::check(data, size);
  return 0;
}
