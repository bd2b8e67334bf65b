#include "engine/tec5_settings.h"

#include <string>

#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/vexor_98_unit.h"

namespace {

constexpr const char* caption = "Tec5 initialization";

}  // namespace

bool set_tec5_ini_mode() {
  auto& mode = program_wide_settings().tec5_default_initialize_mode;
  const auto answer = user_interaction_service().input_box(
      caption, "Set initialization mode (0 = tec5 default, 1 = browse, 2 = default file, 3 = specific file)",
      std::to_string(mode));
  std::int32_t value = 0;
  if (!answer || !integer_from_string(trim(*answer), value) || value < 0 || value > 3) return false;
  mode = value;
  return true;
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
