#pragma once
// Shared entry of the fuzz targets of the instrument spectrum readers: the
// input is a file's bytes, read by the reader of one import-table entry.
//
// Every input must either be refused (no data, the field would stay as it
// was) or give a usable spectrum: at least one value, a finite range, no
// more values than the bytes can describe. The formats with a writer (the
// Perkin-Elmer ".sp" and WVASE32 text) also write what they read and read it
// back on the same grid. Anything else aborts.
//
// Questions that a reader asks (which sample, which spectrum) are answered
// by the headless interaction service with their defaults; its log is
// cleared after every input so that a long run does not grow.

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/user_interaction.h"
#include "spectra/instrument_text_formats.h"
#include "spectra/perkin_elmer_files.h"
#include "spectra/spectrum_formats.h"

namespace instrument_import_fuzz {

inline void quiet_questions() {
  if (auto* h = dynamic_cast<headless_interaction*>(&user_interaction_service())) {
    h->set_log_to_board(false);
    h->clear_log();
  }
}

inline bool usable(int index, const spectrum_import_result& r, std::size_t size) {
  if (!r.ok()) return true;
  const spectrum_grid& g = r.data->grid;
  if (g.values.empty() || !std::isfinite(g.min) || !std::isfinite(g.max)) return false;
  // Resampled readers may make up to 10000 points of a few pairs, JCAMP's
  // DUP compression repeats a value up to its table limit; the others never
  // give more values than the file has bytes.
  return g.values.size() <= (index == 3 ? 10000000 : std::max<std::size_t>(size, 10000));
}

// The writers' round trip.
inline bool rewrites(int index, const spectrum_import_result& r) {
  if (!r.ok() || r.data->grid.values.size() < 2) return true;
  spectrum_record rec;
  rec.min = r.data->grid.min;
  rec.max = r.data->grid.max;
  rec.values = r.data->grid.values;
  rec.unit = spec_unit_type::nanometer;
  if (index == 5) {
    const std::vector<std::uint8_t> bytes = sp_file_bytes(rec);
    const spectrum_import_result back =
        read_perkin_elmer_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return back.ok() && back.data->grid.values.size() == rec.values.size();
  }
  if (index == 17 || index == 26) {
    // The file writes x with 3 decimals in 5 characters: only a grid whose
    // step those digits tell apart can come back.
    const double step = (static_cast<double>(rec.max) - rec.min) / (rec.values.size() - 1);
    if (!(step >= 0.01) || std::fabs(rec.min) > 1e6 || std::fabs(rec.max) > 1e6) return true;
    const spectrum_import_result back = read_wvase32_text(wvase32_text(rec, "uR", 0.0f), "uR", 0.0f);
    return back.ok() && back.data->grid.values.size() == rec.values.size();
  }
  return true;
}

// Reads the bytes with import entry `index` (option as the dispatch passes
// it; 0 asks where the reader asks).
inline int run(int index, int option, const std::uint8_t* data, std::size_t size) {
  quiet_questions();
  spectrum_import_context context;
  context.wvase32_spectrum_type = "uR";
  context.wvase32_search_angle = -1.0f;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const spectrum_import_result r = import_spectrum_bytes(bytes, index, option, context, "fuzz");
  if (!usable(index, r, size)) {
    std::fprintf(stderr, "import entry %d gave an unusable spectrum\n", index);
    std::abort();
  }
  if (!rewrites(index, r)) {
    std::fprintf(stderr, "import entry %d: the written spectrum does not read back\n", index);
    std::abort();
  }
  quiet_questions();
  return 0;
}

}  // namespace instrument_import_fuzz
