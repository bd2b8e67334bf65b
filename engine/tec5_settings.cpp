/*
 * Edits three settings through an input box that offers the current value, stores the accepted
 * answer and returns whether it did. The mode and the default file go straight into the
 * program-wide settings through a reference, the specific file into a global of the engine model.
 */
#include "engine/tec5_settings.h"

#include <string>

#include "core/asked_numbers.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"

namespace {

constexpr const char* caption = "Tec5 initialization";

}  // namespace

bool set_tec5_ini_mode() {
  auto& mode = program_wide_settings().tec5_default_initialize_mode;
  // Cancel keeps the mode, and so does a stored mode that is none (a
  // settings file may hold one) when nobody answers.
  const auto v = ask_integer(
      caption, "Set initialization mode (0 = tec5 default, 1 = browse, 2 = default file, 3 = specific file)",
      std::to_string(mode), 0, 3);
  // The empty answer is tested first, since *v needs a value; entering 2 while the mode is 2
  // counts as no change.
  if (!v || *v == mode) return false;
  mode = *v;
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
