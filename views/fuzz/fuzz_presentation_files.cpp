// libFuzzer target: presentation files and what pages are made of, from
// arbitrary bytes.
//
// The first byte picks the reader:
//  0 the object file (".mvq"/".qpj"): the Single generation, then the
//    list's stored form (pages of metafile elements, the report title and
//    the automatic-save flag). A file that is taken stores and reads again
//    to the same bytes.
//  1 a metafile picture: taken when it is one, then played into a
//    rectangle (the record player); the same bytes as a bitmap file of a
//    picture view (decoded when taken) and as a slide show's list file.
//  2 workbook cells (lines of tab-separated cells) turned into a spectrum
//    by columns and by rows (the engine's target turns them into n,k).
// The text list of page names needs the designer: the engine's target
// fuzz_settings_texts reads it.
// Nothing may crash, read out of bounds or allocate beyond what the input
// holds.
//
// The corpus test (views/tests/test_fuzz_corpus_presentations.cpp) replays
// views/fuzz/corpus/presentation_files through this entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "spectra/spectrum_exchange.h"
#include "views/emf_picture.h"
#include "views/picture_views.h"
#include "views/fuzz/workbook_cells.h"
#include "views/report_and_presentation.h"
#include "views/report_window.h"

namespace presentation_files_fuzz {

inline void workbook_cells(std::string_view text) {
  Treport_window book;
  fuzz_support::fill_cells(book, text);
  const std::string sheet = book.active_sheet_name();
  const spectrum_import_result columns = import_workbook_columns(book, sheet, 1, 1, 2);
  if (columns.ok() && (columns.data->grid.values.empty() || columns.data->grid.values.size() > 10000)) std::abort();
  const spectrum_import_result rows = import_workbook_rows(book, sheet, 1, 1, 2);
  if (rows.ok() && (rows.data->grid.values.empty() || rows.data->grid.values.size() > 10000)) std::abort();
}

inline void metafile(const std::vector<std::uint8_t>& bytes) {
  emf_picture picture;
  if (!picture.assign(bytes)) {
    if (!picture.empty()) std::abort();
    return;
  }
  recording_surface canvas;
  picture.play(canvas, 0, 0, 400, 300);
  picture.play(canvas, 10, 10, 11, 11);
}

inline void bitmap_and_slide_list(const std::vector<std::uint8_t>& bytes) {
  const std::string file = fuzz_support::scratch_file("picture.bmp", bytes.data(), bytes.size());
  bmp_picture bitmap;
  if (bitmap.load_file(file)) {
    const surface_picture decoded = bitmap.decoded();
    if (decoded.pixels.size() != static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()))
      std::abort();
  } else if (!bitmap.empty()) {
    std::abort();
  }
  slide_show show;
  show.bitmap_files = file;
  if (show.read_list_file())
    for (const auto& name : show.the_files)
      if (name.empty()) std::abort();
}

}  // namespace presentation_files_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  switch (in.pick() % 3) {
    case 0: break;
    case 1:
      presentation_files_fuzz::metafile(in.rest_bytes());
      presentation_files_fuzz::bitmap_and_slide_list(in.rest_bytes());
      message_board().clear();
      return 0;
    default:
      presentation_files_fuzz::workbook_cells(in.rest_text());
      message_board().clear();
      return 0;
  }
  object_stream s(in.rest_bytes());
  const float saved = file_object_version;
  bool taken = false;
  Tpresentation_list list;
  if (s.size() >= 4) {
    const float g = s.read_f32();
    if (std::isfinite(g) && g > 0.0f && g <= program_object_version + 9.999e-05f) {
      file_object_version = g;
      try {
        list.load_config(s);
        taken = true;
      } catch (const stream_error&) {
      }
    }
  }
  file_object_version = program_object_version;
  if (taken) {
    object_stream first;
    list.store_config(first);
    Tpresentation_list again;
    object_stream copy(first.bytes());
    try {
      again.load_config(copy);
    } catch (const stream_error&) {
      std::abort();
    }
    object_stream second;
    again.store_config(second);
    if (second.bytes() != first.bytes()) std::abort();
  }
  file_object_version = saved;
  message_board().clear();
  return 0;
}
