// libFuzzer target: the ellipsometry text formats from arbitrary bytes.
//
// The first byte picks the reader (standard, x-y, MM302, Jasco M150, Sopra
// ASCII and PAE, Horiba, WVASE32; then the XRR ".xrdml" text, a SpectraRay
// SPC file read by angle into an ellipsometry spectrum, Woollam data lines
// taken by an ellipsometry spectrum), the second the display type and unit.
// Each text is read or refused with a message; nothing may crash, read out
// of bounds or allocate beyond what the text holds, and a parsed XRDML text
// (read by the program's XML reader) has no more values than the text has
// bytes.
//
// The corpus test (simulation/tests/test_fuzz_corpus_ellipsometry.cpp)
// replays simulation/fuzz/corpus/ellipsometry_text through this entry.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "simulation/ellipsometry_files.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/xray_reflectance.h"
#include "spectra/column_text_import.h"
#include "views/xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  install_xml_reader();
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick() % 11;
  const unsigned option = in.pick();
  ellipsometry_read_context c;
  c.incidence_angle = 70.0f;
  c.display_type = static_cast<int>(option % 4);
  c.unit = static_cast<spec_unit_type>((option >> 2) % 4);
  c.ask_columns = false;
  const std::string text(in.rest_text());
  switch (reader) {
    case 0: (void)read_ellipsometry_standard(text, c); break;
    case 1: (void)read_ellipsometry_xy(text, c); break;
    case 2: (void)read_ellipsometry_mm302(text, c); break;
    case 3: (void)read_ellipsometry_jasco_m150(text, c); break;
    case 4: (void)read_ellipsometry_sopra_ascii(text, c); break;
    case 5: (void)read_ellipsometry_sopra_pae(text, c); break;
    case 6: (void)read_ellipsometry_horiba(text, c); break;
    case 7: (void)read_ellipsometry_wvase32(text, c); break;
    case 8: {
      float start = 0.0f, end = 0.0f;
      std::vector<float> values;
      if (parse_xrdml(text, start, end, values) && values.size() > text.size()) std::abort();
      break;
    }
    case 9: {
      TEllipsometry e{"70"};
      e.spectrum_type = c.display_type;
      (void)e.import_from_spectraray_spc_file(fuzz_support::scratch_file("set.spc", in.rest_data(), in.rest_size()));
      break;
    }
    default: {
      TEllipsometry e{"70"};
      e.spectrum_type = c.display_type;
      (void)e.import_from_woollam_lines(split_text_lines(text));
      break;
    }
  }
  message_board().clear();
  return 0;
}
