// Fuzz target of the engine's small list files: the list of recent
// configurations, a presentation's page list, the substrate update's index
// file and the head of a new measurement in the bulk analysis's watched
// folder. The first byte picks the reader, the rest is the file. Whatever
// the file holds, the menu keeps at most its number of names, the page list
// has no more pages than the file has line ends plus one, and a measurement
// either stays or goes to a sample folder below the bulk analysis's root.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/bulk_analysis_folders.h"
#include "core/folders.h"
#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "engine/bulk_analysis.h"
#include "engine/script_commands_automation.h"
#include "engine/substrate_wizard.h"
#include "engine/engine_model.h"

namespace engine_lists_fuzz {

inline TVEXOR_98_main& engine() {
  static TVEXOR_98_main* m = [] {
    show_error_message_popups = false;
    // The recent list lives in the application folder: a scratch one.
    ::setenv("XDG_CONFIG_HOME", fuzz_support::scratch().c_str(), 1);
    std::filesystem::create_directories(application_directory());
    auto* e = new TVEXOR_98_main;
    e->path_for_automatic_substrate_update = (fuzz_support::scratch() / "substrate").string();
    return e;
  }();
  return *m;
}

inline std::size_t line_ends(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace engine_lists_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine_lists_fuzz;
  TVEXOR_98_main& m = engine();
  fuzz_support::fuzz_input in(data, size);
  namespace fs = std::filesystem;
  switch (in.pick() % 4) {
    case 0: {
      std::ofstream(file_in_application_directory("recent filenames.txt"), std::ios::binary | std::ios::trunc)
          .write(in.rest_text().data(), static_cast<std::streamsize>(in.rest_size()));
      m.update_menu();
      if (static_cast<int>(m.filenames.size()) > m.number_of_filenames_in_menu) std::abort();
      for (const auto& name : m.filenames)
        if (name.empty() || name.find_first_of("\r\n") != std::string::npos) std::abort();
      break;
    }
    case 1: {
      fs::create_directories(fuzz_support::scratch() / "show");
      fuzz_support::scratch_file("show/the_show.txt", in.rest_data(), in.rest_size());
      if (!m.open_presentation((fuzz_support::scratch() / "show").string())) std::abort();
      if (m.presentation_page_names.size() > line_ends(in.rest_text()) + 1) std::abort();
      break;
    }
    case 2: {
      fs::create_directories(fuzz_support::scratch() / "substrate");
      fuzz_support::scratch_file("substrate/last_index.txt", in.rest_data(), in.rest_size());
      (void)automatic_substrate_update_last_index(m);
      (void)automatic_substrate_update_do_it(m);
      break;
    }
    default: {
      const fs::path root = fuzz_support::scratch() / "bulk";
      fs::create_directories(root / "in");
      bulk_analysis_path() = root.string() + "/";
      bulk_analysis().method = "m";
      bulk_analysis().file_processing_mode = 2;
      bulk_analysis().transfer_folder = (root / "in").string() + "/";
      fuzz_support::scratch_file("bulk/in/new.asc", in.rest_data(), in.rest_size());
      std::set<fs::path> before;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fuzz_support::scratch(), ec)) before.insert(e.path());
      m.script_operations().bulk().move_new_spectra_to_sample_folder();
      for (const auto& e : fs::directory_iterator(fuzz_support::scratch(), ec))
        if (!before.count(e.path())) std::abort();  // written beside the bulk analysis's root
      fs::remove_all(root, ec);
      break;
    }
  }
  message_board().clear();
  return 0;
}
