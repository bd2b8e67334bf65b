// Pre-fit sets: stored snapshots of all fit parameter values (as the grid
// shows them, factor x best value). Before a fit the pre-fit tries every set
// (and, when asked, the current values) and starts from the one with the
// smallest fit deviation.

#include <cstdint>
#include <limits>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/user_interaction.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"

// Slot 0 of prefit_set_parameter_value is kept for the current values, and the stored sets take
// slots 1 to no_prefit_sets. Each candidate is written into the parameters before its deviation is
// read, so the run overwrites the values it started from.
void Tfit_parameter_list::prefit() {
  if (!prefit_use_in_fit || no_prefit_sets <= 0 || !the_boss) return;
  the_boss->show_fit_label("Doing pre-fit ...");
  the_boss->update_plot();
  the_boss->process_messages();

  float best = 0.0f;
  int first = 1;
  if (!prefit_include_current_parameters) {
    prefit_set_index = 1;
    get_prefit_values();
    best = the_boss->fit_deviation();
    best_prefit_set_index = 1;
  } else {
    // The current values are saved first, on the scale get_prefit_values expects, because the
    // trials below replace them and index 0 may turn out to be the best.
    auto& current = prefit_set_parameter_value[0];
    current.assign(static_cast<std::size_t>(no_prefit_set_parameters), 0.0f);
    for (int i = 0; i < no_prefit_set_parameters; ++i) current[static_cast<std::size_t>(i)] = fit_parameter_value(i);
    update();
    best = the_boss->fit_deviation();
    best_prefit_set_index = 0;
    prefit_set_index = 0;
    first = 0;
  }
  for (int k = first; k <= no_prefit_sets; ++k) {
    prefit_set_index = k;
    get_prefit_values();
    const float d = the_boss->fit_deviation();
    // Only a strictly smaller deviation wins, so a tie keeps the earlier candidate: with 0.5 for
    // the current values and 0.3 for sets 1 and 2, set 1 is chosen.
    if (d < best) {
      best = d;
      best_prefit_set_index = k;
    }
  }
  // After the loop the parameters still hold the last set tried, so the winner has to be written
  // once more.
  if (best_prefit_set_index >= 0) {
    prefit_set_index = best_prefit_set_index;
    get_prefit_values();
  }
}

void Tfit_parameter_list::get_prefit_values() {
  if (!check_prefit_names()) return;
  if (prefit_set_index < 0 || prefit_set_index > no_prefit_sets) return;
  const auto& values = prefit_set_parameter_value[static_cast<std::size_t>(prefit_set_index)];
  // The sets hold the values as the grid shows them; they go back on the
  // same scale, so a parameter with a display factor keeps its value.
  for (int i = 0; i < no_fit_parameters() && static_cast<std::size_t>(i) < values.size(); ++i)
    set_fit_parameter_value_by_index(i, values[static_cast<std::size_t>(i)]);
  update();
}

// Names are compared place by place, so the same parameters in another order do not match. A wrong
// count shows a message, while a differing name refuses silently.
bool Tfit_parameter_list::check_prefit_names() {
  if (no_fit_parameters() != no_prefit_set_parameters) {
    show_error_message("wrong number of parameters");
    return false;
  }
  for (int i = 0; i < no_fit_parameters(); ++i)
    if (static_cast<std::size_t>(i) >= prefit_set_parameter_name.size() ||
        fit_parameter_name(i) != prefit_set_parameter_name[static_cast<std::size_t>(i)])
      return false;
  return true;
}

void Tfit_parameter_list::prefit_set_new() {
  if (no_fit_parameters() == 0) return;
  if (prefit_set_parameter_value.empty()) prefit_set_parameter_value.resize(1);
  ++no_prefit_sets;
  // The vector holds one entry more than there are sets, because of slot 0. With two sets it grows
  // from 3 to 4 entries, and back() is the new set 3.
  prefit_set_parameter_value.resize(static_cast<std::size_t>(no_prefit_sets) + 1);
  prefit_set_parameter_value.back().assign(static_cast<std::size_t>(no_prefit_set_parameters), 0.0f);
  const int m = no_fit_parameters();
  // All sets share one length. When the number of fit parameters has changed, the older sets and
  // slot 0 are cut or filled up with 0 to the new length.
  if (m != no_prefit_set_parameters) {
    for (auto& set : prefit_set_parameter_value) set.resize(static_cast<std::size_t>(m), 0.0f);
    no_prefit_set_parameters = m;
    prefit_set_parameter_name.resize(static_cast<std::size_t>(m));
  }
  if (no_prefit_sets == 1)
    for (int i = 0; i < m; ++i) prefit_set_parameter_name[static_cast<std::size_t>(i)] = fit_parameter_name(i);
  auto& set = prefit_set_parameter_value.back();
  for (int i = 0; i < m; ++i) set[static_cast<std::size_t>(i)] = fit_parameter_value(i);
  prefit_set_index = no_prefit_sets;
  update_prefit_text();
}

// The sets behind the deleted one move down: deleting set 2 of 3 turns set 3 into set 2 and
// selects set 1. The fit parameters keep their present values, since no set is applied here.
void Tfit_parameter_list::prefit_set_delete() {
  if (no_prefit_sets <= 0) return;
  if (prefit_set_index >= 0 && static_cast<std::size_t>(prefit_set_index) < prefit_set_parameter_value.size())
    prefit_set_parameter_value.erase(prefit_set_parameter_value.begin() + prefit_set_index);
  no_prefit_sets = std::max(0, no_prefit_sets - 1);
  // Keeps the size at the number of sets plus one, also when the index named no slot and nothing
  // was erased.
  prefit_set_parameter_value.resize(static_cast<std::size_t>(no_prefit_sets) + 1);
  prefit_set_index = std::max(0, prefit_set_index - 1);
  update_prefit_text();
}

void Tfit_parameter_list::prefit_set_next() {
  if (no_prefit_sets <= 1) return;
  // Wraps from the last set to the first and skips slot 0; from index 0, as after loading, it goes
  // to set 1.
  prefit_set_index = prefit_set_index >= no_prefit_sets ? 1 : prefit_set_index + 1;
  update_prefit_text();
  get_prefit_values();
}

void Tfit_parameter_list::prefit_set_previous() {
  if (no_prefit_sets <= 1) return;
  // Index 0 and index 1 both lead to the last set.
  prefit_set_index = prefit_set_index <= 1 ? no_prefit_sets : prefit_set_index - 1;
  update_prefit_text();
  get_prefit_values();
}

void Tfit_parameter_list::update_prefit_text() {
  prefit_caption = no_prefit_sets >= 1 ? "Pre-fit set (" + std::to_string(prefit_set_index) + "/" +
                                             std::to_string(no_prefit_sets) + ")"
                                       : "Pre-fit set (0/0)";
}

void Tfit_parameter_list::store_prefit_settings_to_stream(object_stream& stream) const {
  if (generation_above(program_object_version, gate_prefit_sets)) {
    stream.write_bool(prefit_use_in_fit);
    stream.write_i32(no_prefit_sets);
    stream.write_i32(no_prefit_set_parameters);
    // Slot 0 is left out, as it only serves prefit while it runs.
    for (int k = 1; k <= no_prefit_sets; ++k)
      for (int i = 0; i < no_prefit_set_parameters; ++i) {
        const auto& set = prefit_set_parameter_value[static_cast<std::size_t>(k)];
        // A short set is filled up with 0 so that exactly the announced count of Singles is
        // written; otherwise the reader would take the following names for values.
        stream.write_f32(static_cast<std::size_t>(i) < set.size() ? set[static_cast<std::size_t>(i)] : 0.0f);
      }
    for (int i = 0; i < no_prefit_set_parameters; ++i)
      save_string_to_stream(static_cast<std::size_t>(i) < prefit_set_parameter_name.size()
                                ? prefit_set_parameter_name[static_cast<std::size_t>(i)]
                                : std::string{},
                            stream);
  } else if (no_prefit_sets > 0 && show_error_message_popups) {
    user_interaction_service().show_message("Fit parameters", prefit_old_generation_message, message_kind::warning);
  }
  if (generation_above(program_object_version, gate_prefit_include_current))
    stream.write_bool(prefit_include_current_parameters);
}

// All data goes into locals first and the members change only after the last read, so a stream
// error leaves the present sets as they were.
void Tfit_parameter_list::load_prefit_settings_from_stream(object_stream& stream) {
  bool use = false, include = false;
  std::int32_t n = 0, m = 0;
  std::vector<std::vector<float>> values(1);
  std::vector<std::string> names;
  if (generation_above(file_object_version, gate_prefit_sets)) {
    use = stream.read_bool();
    n = stream.read_count32(0, "pre-fit sets");
    m = stream.read_count32(0, "pre-fit set parameters");
    // n sets of m Singles and m strings of at least 4 bytes each must fit.
    const long double needed = (static_cast<long double>(n) * m + m) * 4.0L;
    // Checked before the allocation below, in long double so that n times m cannot overflow. For 3
    // sets of 5 parameters at least (15 + 5) * 4 = 80 bytes must remain. Sets without parameters
    // would need no bytes at all, so that case and very large counts are refused separately.
    if (needed > static_cast<long double>(stream.remaining()) || (n > 0 && m == 0) || n > 1000000)
      throw stream_error("pre-fit sets: counts beyond the end of the stream");
    values.assign(static_cast<std::size_t>(n) + 1, std::vector<float>(static_cast<std::size_t>(m), 0.0f));
    for (int k = 1; k <= n; ++k)
      for (int i = 0; i < m; ++i) values[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = stream.read_f32();
    names.resize(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) names[static_cast<std::size_t>(i)] = load_string_from_stream(stream);
  }
  if (generation_above(file_object_version, gate_prefit_include_current)) include = stream.read_bool();
  prefit_use_in_fit = use;
  prefit_include_current_parameters = include;
  no_prefit_sets = n;
  no_prefit_set_parameters = m;
  prefit_set_parameter_value = std::move(values);
  prefit_set_parameter_name = std::move(names);
  // No set is applied on loading; with three sets the caption reads (0/3).
  prefit_set_index = 0;
  update_prefit_text();
}
