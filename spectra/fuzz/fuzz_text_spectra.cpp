// libFuzzer target: the text readers of spectra from arbitrary bytes.
//
// The first byte picks the reader: the standard text ".std", free x-y text,
// multi-column text, typed lines, the clipboard text, the x-y field readers,
// or (from 8 on) a whole file through the import table entry it names (so
// csv and every other table format). A second byte is the column or option.
// Every input must be read or refused with a message without crashing,
// reading out of bounds or allocating beyond what the text holds; a grid
// that is delivered holds as many values as it says.
//
// The corpus test (spectra/tests/test_fuzz_corpus_text.cpp) replays the
// corpus spectra/fuzz/corpus/text_spectra through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "spectra/column_text_import.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

namespace text_spectra_fuzz {

inline void check_grid(const spectrum_grid& g) {
  if (g.values.size() > 100000000u) std::abort();
}

inline void check(const spectrum_import_result& r) {
  if (r.data) check_grid(r.data->grid);
}

}  // namespace text_spectra_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace text_spectra_fuzz;
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick();
  const int column = static_cast<int>(in.pick() % 8);
  const std::string_view text = in.rest_text();
  import_messages messages;
  switch (reader % 16) {
    case 0: check(read_standard_text(text, column)); break;
    case 1:
      if (auto g = import_xy_text(text, column, import_point_limit, "fuzz.xy", messages)) check_grid(*g);
      break;
    case 2:
      if (auto g = import_multi_xy_text(text, column, false, messages)) check_grid(*g);
      break;
    case 3:
      if (auto g = import_memo_lines(split_text_lines(text), messages)) check_grid(*g);
      break;
    case 4: check(read_clipboard_text(text)); break;
    case 5: (void)read_xy_field_standard_text(text, column); break;
    case 6: (void)read_xy_field_text(text, "fuzz.xy"); break;
    case 7: (void)read_xy_field_multi_text(text, column); break;
    default: {
      // A file through the import table: entries 1 to 27 of either family.
      const spectrum_family family = reader & 0x80 ? spectrum_family::non_visual : spectrum_family::form_based;
      const int index = static_cast<int>(reader % 28);
      const std::string path = fuzz_support::scratch_file("input", in.rest_data(), in.rest_size());
      spectrum_import_context context;
      context.family = family;
      check(import_spectrum_file(path, index, column, context));
      break;
    }
  }
  message_board().clear();
  return 0;
}
