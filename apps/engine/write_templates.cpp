// The configuration templates of the engine's program folder, written by the
// engine's own writer when the program is built:
//
//   engine_templates <folder>
//
// writes into <folder> (the engine program's folder)
//   new.vx2     "Empty configuration": what a new engine window holds, the
//               layer stack "Standard" of two halfspaces and one spectrum
//   start.vx2   "Start configuration" and the configuration the program opens
//               without arguments: the same with the spectra page, so the
//               main view shows the spectrum from the first start
//   new.oqd, start.oqd, empty.oqd
//               the same for the designer variant
// Exit status 0 when every file was written, 1 otherwise.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "engine/pallax_unit.h"
#include "engine/vexor_98_unit.h"
#include "views/views_list_unit.h"

namespace fs = std::filesystem;

namespace {

bool write(TVEXOR_98_main& m, const fs::path& file) {
  if (m.save_configuration_file(file.string())) return true;
  std::cerr << "engine_templates: " << file.string() << " could not be written\n";
  return false;
}

template <class Engine>
bool write_templates(const fs::path& folder, const std::string& extension, bool with_empty) {
  bool ok = true;
  {
    Engine empty;
    ok = write(empty, folder / ("new" + extension)) && ok;
    if (with_empty) ok = write(empty, folder / ("empty" + extension)) && ok;
  }
  Engine start;
  start.views->create_view_of_spectra();
  start.update_data();
  return write(start, folder / ("start" + extension)) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: engine_templates <folder>\n";
    return 2;
  }
  // Unattended: nobody answers a question; errors are printed.
  show_error_message_popups = false;
  message_board().add_listener([](message_board_model::change, const std::string& line) { std::cerr << line << '\n'; });
  const fs::path folder = argv[1];
  std::error_code ec;
  fs::create_directories(folder, ec);
  const bool engine = write_templates<TVEXOR_98_main>(folder, ".vx2", false);
  const bool designer = write_templates<TPallax_designer>(folder, ".oqd", true);
  return engine && designer ? 0 : 1;
}
