#include "engine/tec5_settings.h"

#include <string>

#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"

namespace {

constexpr const char* caption = "Tec5 initialization";

}  // namespace

bool set_tec5_ini_mode() {
  auto& mode = program_wide_settings().tec5_default_initialize_mode;
  const std::string preset = std::to_string(mode);
  const auto valid = [](const std::string& text, std::int32_t& value) {
    return integer_from_string(trim(text), value) && value >= 0 && value <= 3;
  };
  // Asked again without a message until the answer is a mode; Cancel keeps
  // the preset, and so does an answer equal to a preset that is no mode (a
  // settings file may hold one), so an unattended service cannot loop.
  for (;;) {
    const auto answer = user_interaction_service().input_box(
        caption, "Set initialization mode (0 = tec5 default, 1 = browse, 2 = default file, 3 = specific file)",
        preset);
    if (!answer || *answer == preset) return false;
    std::int32_t value = 0;
    if (!valid(*answer, value)) continue;
    mode = value;
    return true;
  }
}

bool set_tec5_default_ini_file() {
  auto& file = program_wide_settings().tec5_default_ini_file;
  const auto answer = user_interaction_service().input_box(caption, "Default ini file (complete path)", file);
  if (!answer) return false;
  file = *answer;
  return true;
}

bool set_tec5_specific_ini_file() {
  const auto answer = user_interaction_service().input_box(
      caption, "Ini file specific for this configuration (complete path)", ::tec5_specific_ini_file);
  if (!answer || *answer == ::tec5_specific_ini_file) return false;
  ::tec5_specific_ini_file = *answer;
  return true;
}
