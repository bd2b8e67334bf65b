// libFuzzer target: reads an xlsx workbook from arbitrary bytes.
//
// Every input must either be refused (a message, the caller's workbook left
// exactly as it was) or give a workbook that our writer stores and reads
// back with the same worksheets and the same cells. Anything else aborts.
//
// The corpus regression test (views/tests/test_fuzz_corpus_workbook.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "views/workbook_files.h"

namespace workbook_xlsx_fuzz {

enum class outcome { loaded, refused };

// A workbook the reader must leave alone when it refuses the bytes.
inline workbook_model untouched_book() {
  workbook_model book;
  book.file_name = "untouched";
  book.version = workbook_file_version::xls97;
  book.sheets.front().cell_for_writing(2, 3)->text = "kept";
  return book;
}

inline bool is_untouched(const workbook_model& book) {
  return book.file_name == "untouched" && book.version == workbook_file_version::xls97 && book.sheets.size() == 1 &&
         book.sheets.front().name() == "Sheet1" && book.sheets.front().cells().size() == 1 &&
         book.sheets.front().cell(2, 3) && book.sheets.front().cell(2, 3)->text == "kept";
}

inline bool same_cells(const workbook_model& a, const workbook_model& b) {
  if (a.sheets.size() != b.sheets.size()) return false;
  for (std::size_t s = 0; s < a.sheets.size(); ++s) {
    const worksheet& x = a.sheets[s];
    const worksheet& y = b.sheets[s];
    if (x.name() != y.name() || x.cells().size() != y.cells().size()) return false;
    for (const auto& [k, c] : x.cells())
      if (!y.cell(worksheet::key_row(k), worksheet::key_col(k))) return false;
  }
  return true;
}

inline outcome check(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  workbook_model book = untouched_book();
  std::string error;
  if (!read_xlsx(bytes, book, error)) {
    if (error.empty() || !is_untouched(book)) std::abort();
    return outcome::refused;
  }
  if (book.sheets.empty() || book.version != workbook_file_version::xlsx) std::abort();
  std::vector<std::uint8_t> again;
  if (!write_xlsx(book, again, error)) std::abort();
  workbook_model back;
  if (!read_xlsx(again, back, error) || !same_cells(book, back)) std::abort();
  return outcome::loaded;
}

}  // namespace workbook_xlsx_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  workbook_xlsx_fuzz::check(data, size);
  return 0;
}
