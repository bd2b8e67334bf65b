// libFuzzer target: material files and n-k tables from arbitrary bytes.
//
// The first byte picks the reader. Below 64: an object file (".dfm" and the
// other material files: Single generation, then the object's record) read
// into a material of the type the byte names in the material registry; a
// refused file must leave the material exactly as it was (its object file
// unchanged), and a loaded one must store, load and store to the same bytes.
// From 64 to 127: the n-k table readers on text (the table reader, the standard
// format of complex fields, NanoCalc, customer formats 1 and 3), the header of
// a database material file; from 128 on: a Woollam alloy file of n,k tables (a refused
// one leaves the material's tables as they were) and the material
// database's preview of a ".b" file (its type check, then the load).
// Nothing may crash, read out of bounds or allocate beyond what the input
// holds.
//
// The corpus test (optical_constants/tests/test_fuzz_corpus_materials.cpp)
// replays optical_constants/fuzz/corpus/material_files through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/model_object.h"
#include "core/type_registry.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/df_database_browser.h"
#include "spectra/collector_main.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "optical_constants/material_list.h"
#include "optical_constants/nk_file_imports.h"

namespace material_files_fuzz {

inline const std::vector<std::string>& types() {
  static const std::vector<std::string> names = [] {
    static Tdf_list registering_list;  // registers the material types
    return object_types().type_names(material_family);
  }();
  return names;
}

inline void object_file(const std::string& type, const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<vexor_object> m = object_types().create(material_family, type, "fuzz material");
  if (!m) return;
  const std::vector<std::uint8_t> before = m->object_file_bytes();
  std::string error;
  if (!m->read_object_file_bytes(bytes, &error, 0.0f)) {
    if (error.empty() || m->object_file_bytes() != before) {
      if (std::getenv("FUZZ_DEBUG"))
        std::fprintf(stderr, "refused (%s) but %s\n", error.c_str(),
                     error.empty() ? "without a message" : "the material changed");
      if (const char* dump = std::getenv("FUZZ_DEBUG_DUMP")) {
        const auto after = m->object_file_bytes();
        std::ofstream(std::string(dump) + ".first", std::ios::binary)
            .write(reinterpret_cast<const char*>(before.data()), static_cast<std::streamsize>(before.size()));
        std::ofstream(std::string(dump) + ".second", std::ios::binary)
            .write(reinterpret_cast<const char*>(after.data()), static_cast<std::streamsize>(after.size()));
      }
      std::abort();
    }
    return;
  }
  const std::vector<std::uint8_t> first = m->object_file_bytes();
  std::unique_ptr<vexor_object> again = object_types().create(material_family, type, "fuzz material");
  if (!again->read_object_file_bytes(first, &error, 0.0f)) {
    if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "the written file is refused: %s\n", error.c_str());
    std::abort();
  }
  if (again->object_file_bytes() != first) {
    if (const char* dump = std::getenv("FUZZ_DEBUG_DUMP")) {
      const auto second = again->object_file_bytes();
      std::ofstream(std::string(dump) + ".first", std::ios::binary)
          .write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
      std::ofstream(std::string(dump) + ".second", std::ios::binary)
          .write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size()));
    }
    std::abort();
  }
}

// A refused alloy file keeps the tables; a read one has tables of n and k
// in pairs.
inline void woollam_alloy(const std::string& text) {
  nv_interpolate_tables m("fuzz alloy");
  const bool read = m.read_woollam_alloy_text(text);
  if (!read && (m.n_tables->list->count() != 0 || m.k_tables->list->count() != 0)) std::abort();
  if (read && (m.n_tables->list->count() == 0 || m.n_tables->list->count() != m.k_tables->list->count())) std::abort();
}

}  // namespace material_files_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace material_files_fuzz;
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick();
  if (reader < 64) {
    const auto& names = types();
    if (!names.empty()) object_file(names[reader % names.size()], in.rest_bytes());
    file_object_version = program_object_version;
  } else {
    const unsigned option = in.pick();
    const std::string_view text = in.rest_text();
    import_report report;
    switch (reader >= 128 ? 7 + reader % 2 : reader % 7) {
      case 0: (void)read_optical_table(text, static_cast<int>(option % 6), report); break;
      case 1: (void)read_standard_complex_text(text, static_cast<int>(option % 5), option & 0x80, report); break;
      case 2: (void)standard_complex_columns(text); break;
      case 3: (void)nanocalc_is_cauchy(text); break;
      case 4: (void)customer_format_3_name(text); break;
      case 6: (void)read_customer_format_1(text, report); break;
      case 7: woollam_alloy(std::string(text)); break;
      case 8: {
        static TDF_Database browser;
        (void)browser.load_preview(fuzz_support::scratch_file("preview.b", in.rest_data(), in.rest_size()));
        break;
      }
      default: (void)parse_material_header(text); break;
    }
  }
  message_board().clear();
  return 0;
}
