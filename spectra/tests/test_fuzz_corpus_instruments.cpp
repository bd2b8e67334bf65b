// Runs every file of the instrument readers' fuzz corpora through its fuzz
// entry, so that the corpora stay regression tests without a fuzzing
// compiler. The entries abort on an inconsistent result; here the files
// named "valid_..." must also give a spectrum and every other file must be
// refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each fuzz source defines the same entry function. Renaming it by macro before the include lets
// all of them share one translation unit without clashing, and the macro must be undefined before
// the next one is set. A new reader needs such a block, a row in targets and, if it goes through
// import_spectrum_bytes, a row in import_index.
#define LLVMFuzzerTestOneInput perkin_elmer_entry
#include "spectra/fuzz/fuzz_perkin_elmer.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput pe_ascii_entry
#include "spectra/fuzz/fuzz_pe_ascii.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput jcamp_entry
#include "spectra/fuzz/fuzz_jcamp.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput jasco_entry
#include "spectra/fuzz/fuzz_jasco.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput opus_entry
#include "spectra/fuzz/fuzz_opus.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput zeiss_entry
#include "spectra/fuzz/fuzz_zeiss.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput wvase32_entry
#include "spectra/fuzz/fuzz_wvase32.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput nanocalc_entry
#include "spectra/fuzz/fuzz_nanocalc.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput nanospec_entry
#include "spectra/fuzz/fuzz_nanospec.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput tec5_entry
#include "spectra/fuzz/fuzz_tec5.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput ultrascan_entry
#include "spectra/fuzz/fuzz_ultrascan.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput minolta_entry
#include "spectra/fuzz/fuzz_minolta.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput hitachi_entry
#include "spectra/fuzz/fuzz_hitachi.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput window_entry
#include "spectra/fuzz/fuzz_window.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput quenta_p_entry
#include "spectra/fuzz/fuzz_quenta_p.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput customer_1_entry
#include "spectra/fuzz/fuzz_customer_1.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput customer_2_entry
#include "spectra/fuzz/fuzz_customer_2.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput customer_3_entry
#include "spectra/fuzz/fuzz_customer_3.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput customer_4_entry
#include "spectra/fuzz/fuzz_customer_4.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput customer_5_entry
#include "spectra/fuzz/fuzz_customer_5.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput exsitu_entry
#include "spectra/fuzz/fuzz_exsitu.cpp"
#undef LLVMFuzzerTestOneInput
#include "spectra/tests/fuzz_corpus.h"

namespace {

using entry_function = int (*)(const std::uint8_t*, std::size_t);
// The name serves three purposes: it selects the corpus files, the row in import_index and the
// special case in taken, so the spelling must agree in all of them.
struct corpus_target {
  const char* name;
  entry_function entry;
};

const corpus_target targets[] = {
    {"perkin_elmer", perkin_elmer_entry},
    {"pe_ascii", pe_ascii_entry},
    {"jcamp", jcamp_entry},
    {"jasco", jasco_entry},
    {"opus", opus_entry},
    {"zeiss", zeiss_entry},
    {"wvase32", wvase32_entry},
    {"nanocalc", nanocalc_entry},
    {"nanospec", nanospec_entry},
    {"tec5", tec5_entry},
    {"ultrascan", ultrascan_entry},
    {"minolta", minolta_entry},
    {"hitachi", hitachi_entry},
    {"window", window_entry},
    {"quenta_p", quenta_p_entry},
    {"customer_1", customer_1_entry},
    {"customer_2", customer_2_entry},
    {"customer_3", customer_3_entry},
    {"customer_4", customer_4_entry},
    {"customer_5", customer_5_entry},
    {"exsitu", exsitu_entry}};

// The import entry of each corpus, to see whether a file is taken.
int import_index(const std::string& name) {
  // Has a row for each target except "exsitu", which taken handles before it asks for an index.
  // The numbers are those import_spectrum_bytes expects and do not follow the order of the
  // targets.
  static const std::pair<const char*, int> indexes[] = {
      {"perkin_elmer", 5}, {"pe_ascii", 9},    {"jcamp", 3},       {"jasco", 16},      {"opus", 7},
      {"zeiss", 6},        {"wvase32", 17},    {"nanocalc", 13},   {"nanospec", 10},   {"tec5", 25},
      {"ultrascan", 14},   {"minolta", 20},    {"hitachi", 18},    {"window", 21},     {"quenta_p", 24},
      {"customer_1", 8},   {"customer_2", 11}, {"customer_3", 12}, {"customer_4", 15}, {"customer_5", 19}};
  for (const auto& [n, i] : indexes)
    if (name == n) return i;
  // An unlisted name gives 0 without any complaint, so a forgotten row shows up only through the
  // results of the corpus test.
  return 0;
}

// Tells whether a reader accepts the data, which the fuzz entry does not reveal, since it returns
// 0 for accepted and refused input alike.
bool taken(const std::string& target, const std::vector<std::uint8_t>& data) {
  // The view only refers to the bytes in data and copies nothing, so it must not outlive the
  // vector.
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (target == "exsitu") {
    import_messages m;
    // These texts have three readers of their own. One that accepts is enough, and the later ones
    // are then not tried.
    return quenta_exsitu_text(bytes, "T", 1) || quenta_IIC_exsitu_text(bytes, "T", 1) ||
           ostrand_exsitu_text(bytes, "T", 1, 2, m);
  }
  spectrum_import_context context;
  // The context is the same for all import entries, so the spectrum type is set whichever target
  // is being tested.
  context.wvase32_spectrum_type = "uR";
  return import_spectrum_bytes(bytes, import_index(target), 0, context, "corpus").ok();
}

TEST(InstrumentCorpora, EveryFileLoadsOrIsRefused) {
  for (const auto& t : targets) {
    const auto files = fuzz_corpus::files(t.name);
    // At least two files are required, so an empty or misplaced corpus fails instead of passing
    // with nothing tested.
    ASSERT_GE(files.size(), 2u) << t.name;
    bool any_valid = false;
    for (const auto& f : files) {
      const auto data = fuzz_corpus::read_all(f);
      EXPECT_EQ(t.entry(data.data(), data.size()), 0) << f;
      const bool valid = fuzz_corpus::is_valid_sample(f);
      any_valid = any_valid || valid;
      // Checks both directions: a valid sample that is refused fails, and so does any other file
      // that gives a spectrum.
      EXPECT_EQ(taken(t.name, data), valid) << f;
    }
    // Without one valid sample, a reader that refuses everything would pass the loop above.
    EXPECT_TRUE(any_valid) << t.name;
  }
}

}  // namespace
