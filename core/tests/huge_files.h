#pragma once
// Crafted over-size files for the tests of the readers of received files: a
// sparse file of 2 GiB costs no disk, and a reader that refused it names
// the kind of file, its size and its limit.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/message_board.h"
#include "core/user_interaction.h"

// Creates dir/name as a sparse file of 2 GiB; its path.
inline std::string huge_file(const std::filesystem::path& dir, const char* name) {
  const auto p = dir / name;
  { std::ofstream(p, std::ios::binary).put('x'); }
  std::filesystem::resize_file(p, std::uint64_t{2} << 30);
  return p.string();
}

// True when `said` holds the refusal of such a file: "The <kind> ... is 2048
// MB large; at most <limit> are read".
inline bool refused_with(const std::string& said, const std::string& kind, const std::string& limit) {
  return said.find("The " + kind + " ") != std::string::npos && said.find("2048 MB") != std::string::npos &&
         said.find("at most " + limit + " are read") != std::string::npos;
}

// What readers said: the questions of the headless user-interaction service
// and the lines of the message board, one a line.
inline std::string everything_said() {
  std::string text;
  if (auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service()))
    for (const auto& q : headless->log()) text += q.text + "\n";
  for (const auto& line : message_board().lines()) text += line + "\n";
  return text;
}
