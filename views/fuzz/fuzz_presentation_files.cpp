// libFuzzer target: presentation files (".mvq"/".qpj", the presentation
// list's object file) from arbitrary bytes.
//
// The first byte is not used (the corpus format keeps a selector byte).
// The bytes are read as the object file: the Single generation, then the
// list's stored form (pages of metafile elements, the report title and the
// automatic-save flag). A file that is taken stores and reads again to the
// same bytes. Nothing may crash, read out of bounds or allocate beyond what
// the file holds.
//
// The corpus test (views/tests/test_fuzz_corpus_presentations.cpp) replays
// views/fuzz/corpus/presentations through this entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "views/report_list_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  (void)in.pick();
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
