/*
 * Evaluates a formula against a threshold and hands the next script name of one of two lists to
 * the script runner. Settings arrive through the dialog path, where edit collects texts and
 * apply_dialog checks and applies them, or from a stream through load_config; both leave each
 * list's maximum equal to its length. The trigger step reads those lists and keeps one running
 * index per list, so the two cycles advance independently. Store and load must keep the same field
 * order and the same generation gates, since the stream carries no field names.
 */
#include "acquisition/trigger.h"

#include <mutex>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

// Puts one name on each line with no trailing newline, the form apply_dialog splits again with
// lines_of_text.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "\n" : "") + names[i];
  return text;
}

}  // namespace

zamp_trigger::zamp_trigger(void* parent_window) : generic_spectrometer(parent_window) {
  type_spec = "ZAMP trigger";
  name = type_spec;
  required_object_generation = 4.02f;
  no_spectra = 1;
  ellipsometry = false;
}

void zamp_trigger::set_trigger_count_above_max(std::int32_t n) {
  // A negative count becomes 0, which empties the list. Growing the count appends empty names, and
  // shrinking it drops names from the end.
  trigger_count_above_max = std::max(n, 0);
  scripts_above_threshold.resize(static_cast<std::size_t>(trigger_count_above_max));
}

void zamp_trigger::set_trigger_count_below_max(std::int32_t n) {
  trigger_count_below_max = std::max(n, 0);
  scripts_below_threshold.resize(static_cast<std::size_t>(trigger_count_below_max));
}

void zamp_trigger::compute_value() {
  equation::formula_ptr f = equation::FunktionsAnalyse(formula);
  // The double result is narrowed to float here, so the comparison in trigger works at single
  // precision.
  value = static_cast<float>(equation::FunktionsBerechnung(f.get(), 0, 0, 0, 0, 0).value);
}

void zamp_trigger::trigger() {
  if (!active) return;
  compute_value();
  // The comparison is strict: a value equal to the threshold runs the "below" list, and so does
  // NaN.
  const bool above = value > threshold;
  // References pick the list and its index together, so the increment further down lands on the
  // index of the list that was used.
  auto& scripts = above ? scripts_above_threshold : scripts_below_threshold;
  auto& count = above ? trigger_count_above : trigger_count_below;
  const std::int32_t max = above ? trigger_count_above_max : trigger_count_below_max;
  if (scripts.empty() || max < 1) return;
  // A list the dialog shortened starts again at its first name.
  if (count < 0 || static_cast<std::size_t>(count) >= scripts.size()) count = 0;
  // A copy is taken, so the name stays valid even if the script being run changes the lists.
  const std::string script = scripts[static_cast<std::size_t>(count)];
  if (script_runner) script_runner(script);
  // The index moves on even when no runner is set. With three scripts and a maximum of 3 it goes
  // 0, 1, 2 and then back to 0.
  ++count;
  if (count >= max) count = 0;
}

bool zamp_trigger::object_command(const std::string& object_name_text, const std::string& command) {
  // Names are compared without regard to case or surrounding blanks; false tells the caller that
  // the command was not handled here.
  if (lower_trimmed(object_name_text) != lower_trimmed(name)) return false;
  const std::string c = lower_trimmed(command);
  if (c == "activate" || c == "wake up") {
    active = true;
    return true;
  }
  if (c == "sleep" || c == "stop" || c == "de-activate") {
    active = false;
    return true;
  }
  return false;
}

bool zamp_trigger::apply_dialog(const std::string& formula_text, const std::string& threshold_text,
                                const std::string& below_lines, const std::string& above_lines, bool active_box) {
  float t = 0.0f;
  // The threshold is parsed before any member is written, which is what keeps a refused dialog
  // without effect.
  if (!number_from_string(trim(threshold_text), t)) return false;
  formula = formula_text;
  threshold = t;
  const auto below = lines_of_text(below_lines);
  // The setter brings the maximum in line with the new list, and the assignment after it replaces
  // the resized contents. The running indices are not reset here; trigger brings them back into
  // range.
  set_trigger_count_below_max(static_cast<std::int32_t>(below.size()));
  scripts_below_threshold = below;
  const auto above = lines_of_text(above_lines);
  set_trigger_count_above_max(static_cast<std::int32_t>(above.size()));
  scripts_above_threshold = above;
  active = active_box;
  return true;
}

void zamp_trigger::edit() {
  // The dialog's fields as input boxes; the threshold is asked again until
  // it is a number, unless nobody can answer.
  user_interaction& ui = user_interaction_service();
  const auto f = ui.input_box("ZAMP trigger", "Formula to compute value:", formula);
  // Cancelling any of the input boxes leaves the object as it was, because nothing is applied
  // before the last line.
  if (!f) return;
  const auto v = ask_single(ui, "ZAMP trigger", "Treshold", general_number_text(threshold, 7));
  if (!v) return;
  const std::string t = general_number_text(*v, 17);
  const auto below = ui.input_box("ZAMP trigger", "Script to be executed if value is below threshold:",
                                  joined(scripts_below_threshold));
  if (!below) return;
  const auto above = ui.input_box("ZAMP trigger", "Script to be executed if value is above threshold:",
                                  joined(scripts_above_threshold));
  if (!above) return;
  const bool on = ui.confirm("ZAMP trigger", "Active", active);
  apply_dialog(*f, t, *below, *above, on);
}

void zamp_trigger::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  const float g = program_object_version;
  s.write_f32(value);
  s.write_f32(threshold);
  save_string_to_stream(formula, s);
  // The first name is written even for an empty list, as an empty string, so this part of the
  // layout is the same for all generations.
  save_string_to_stream(scripts_above_threshold.empty() ? std::string() : scripts_above_threshold[0], s);
  save_string_to_stream(scripts_below_threshold.empty() ? std::string() : scripts_below_threshold[0], s);
  if (generation_above(g, gate_trigger_active)) s.write_bool(active);
  if (generation_above(g, gate_trigger_lists)) {
    // The count includes the first name already written above. A list of three stores 3 followed
    // by two names; an empty list stores 0 and nothing more. Here "below" precedes "above", the
    // reverse of the first names.
    s.write_i32(static_cast<std::int32_t>(scripts_below_threshold.size()));
    for (std::size_t i = 1; i < scripts_below_threshold.size(); ++i) save_string_to_stream(scripts_below_threshold[i], s);
    s.write_i32(static_cast<std::int32_t>(scripts_above_threshold.size()));
    for (std::size_t i = 1; i < scripts_above_threshold.size(); ++i) save_string_to_stream(scripts_above_threshold[i], s);
  }
}

void zamp_trigger::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  const float g = file_object_version;
  value = s.read_f32();
  threshold = s.read_f32();
  formula = load_string_from_stream(s);
  // Both lists are built in locals and assigned after the last read, so an exception on the way
  // leaves the previous lists in place.
  std::vector<std::string> above{load_string_from_stream(s)};
  std::vector<std::string> below{load_string_from_stream(s)};
  active = generation_above(g, gate_trigger_active) ? s.read_bool() : true;
  if (generation_above(g, gate_trigger_lists)) {
    // A count covers the first script, stored above; only the rest follow it.
    const auto script_count = [&s] {
      const std::int32_t n = s.read_i32();
      if (n < 0) throw stream_error("Negative trigger scripts in stream");
      // The remaining names are checked against the stream at 4 bytes each before the loop starts,
      // so a damaged count is met before names are read.
      if (n > 1) s.require(static_cast<std::size_t>(n - 1), 4, "trigger scripts");
      return n;
    };
    const std::int32_t nb = script_count();
    for (std::int32_t i = 1; i < nb; ++i) below.push_back(load_string_from_stream(s));
    // A count of 0 means that the first string was just a placeholder for an empty list, so it is
    // removed again.
    if (nb < 1) below.clear();
    const std::int32_t na = script_count();
    for (std::int32_t i = 1; i < na; ++i) above.push_back(load_string_from_stream(s));
    if (na < 1) above.clear();
  }
  scripts_above_threshold = above;
  scripts_below_threshold = below;
  trigger_count_above_max = static_cast<std::int32_t>(above.size());
  trigger_count_below_max = static_cast<std::int32_t>(below.size());
  trigger_count_above = trigger_count_below = 0;
}

void register_trigger_device_type() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both type names create the same class, and the constructor sets type_spec to "ZAMP trigger"
    // in either case.
    for (const char* type : {"ZAMP trigger", "Trigger"})
      object_types().add(device_family, type, [](const std::string&) -> std::unique_ptr<vexor_object> {
        return std::make_unique<zamp_trigger>();
      });
  });
}
