/*
 * Implements measured-or-simulated figures computed from a spectrum, and the ordered list that
 * owns them, shows them in a grid, saves them and feeds them to a fit. A quantity points to a
 * spectrum it does not own, found through the spectrum source the list hands it, so that source
 * must be set before a saved record is read. Values are kept unscaled and multiplied by a display
 * factor where they are turned into text. The list works on the selected grid row, where row 0 is
 * the heading and row r stands for quantity r - 1. Saving and loading follow the same field order,
 * with later fields switched by object generation. Dialogs and windows are plugged in as
 * functions, and the code checks for them before calling.
 */
#include "integral_quantities/integral_quantities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/physical_constants.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "core/workbook_service.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_stack.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/temperature_settings.h"

namespace {

// The registered functions live in function-local statics, built on the first call. A registration
// made while other globals are still being initialised therefore finds the slot already
// constructed.
iq_parameter_dialog& parameter_dialog_slot() {
  static iq_parameter_dialog dialog;
  return dialog;
}
std::map<std::type_index, std::function<void(integral_quantity&)>>& window_slots() {
  static std::map<std::type_index, std::function<void(integral_quantity&)>> windows;
  return windows;
}
climate_dialog_runner& climate_runner_slot() {
  static climate_dialog_runner runner;
  return runner;
}


}  // namespace

void set_iq_parameter_dialog(iq_parameter_dialog dialog) { parameter_dialog_slot() = std::move(dialog); }
// A second registration for the same type replaces the first. An empty function is accepted too
// and has the effect of no window, since the lookup tests the function before calling it.
void set_iq_window_of_type(std::type_index type, std::function<void(integral_quantity&)> show) {
  window_slots()[type] = std::move(show);
}
void set_climate_dialog_runner(climate_dialog_runner runner) { climate_runner_slot() = std::move(runner); }
// A type without a registered window is passed over silently, so callers need not know which types
// have one.
void show_iq_window_of_type(std::type_index type, integral_quantity& q) {
  const auto it = window_slots().find(type);
  if (it != window_slots().end() && it->second) it->second(q);
}

// Compares addresses, not names, so two spectra with equal names stay distinct. The result is a
// position from 0, or -1 for null and for a spectrum that is not in this source.
int integral_quantity_sources::index_of(const iq_spectrum* s) {
  if (!s) return -1;
  for (int i = 0; i < spectrum_count(); ++i)
    if (spectrum(i) == s) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// integral_quantity
// ---------------------------------------------------------------------------

integral_quantity::integral_quantity() { build_penalty_shape_func(); }
integral_quantity::~integral_quantity() = default;

// Keeps the parsed formula in step with its text. Whoever changes penalty_shape_function must call
// this afterwards, or the fit goes on using the old formula. An empty text leaves no parsed
// formula, which fit_deviation reads as the plain squared difference.
void integral_quantity::build_penalty_shape_func() {
  if (penalty_shape_function.empty())
    penalty_shape_func.reset();
  else
    penalty_shape_func = equation::FunktionsAnalyse(penalty_shape_function);
}

// Requires the_spectrum_object to be set, as it is dereferenced without a test. Any choice other
// than 1, including the unset -1, reads the simulated curve.
float integral_quantity::data_at(float wavenumber) const {
  return spectrum_internal == 1 ? the_spectrum_object->experiment_interpol(wavenumber)
                                : the_spectrum_object->interpol(wavenumber);
}

// The field order and the generation gates here must match load_root exactly. The stream holds no
// field names, so a field added on one side alone would shift everything read after it.
void integral_quantity::store_root(object_stream& stream) {
  if (required_object_generation > program_object_version) {
    const std::string br = "\n\r";
    char required[32];
    std::snprintf(required, sizeof required, "%.4f", static_cast<double>(required_object_generation));
    user_interaction_service().show_message(
        "Integral quantity", full_name() + br + "Integral quantity reports error!!" + br +
                                 "Object generation of file is too low to save the object." + br +
                                 "Required object generation: " + required,
        message_kind::error);
  }
  const float gen = program_object_version;
  stream.write_f32(thevalue);
  stream.write_f32(target_value);
  std::int32_t index = -1;
  // The spectrum is saved as its position in the source, because a pointer means nothing in a
  // file. -1 stands for no spectrum or one the source does not know, and -2 for a spectrum when
  // there is no source to ask.
  if (the_spectrum_object) index = spec_list ? spec_list->index_of(the_spectrum_object) : -2;
  stream.write_i32(index);
  stream.write_i32(spectrum_internal);
  stream.write_bool(optimization);
  stream.write_f32(weight);
  // These gates test the generation being written, so a record saved for an older generation ends
  // before the fields that generation does not have.
  if (generation_above(gen, gate_iq_display)) {
    stream.write_f32(factor);
    stream.write_u8(decimals);
    save_string_to_stream(nickname, stream);
    save_string_to_stream(the_unit, stream);
  }
  if (generation_above(gen, gate_iq_penalty)) save_string_to_stream(penalty_shape_function, stream);
  if (generation_above(gen, gate_iq_internal_quantity)) save_string_to_stream(my_internal_quantity, stream);
}

void integral_quantity::load_root(object_stream& stream) {
  // Reading goes by the generation of the file, not of the program, so an older record is not read
  // past its end. Fields it lacks keep the values the object already had.
  const float gen = file_object_version;
  thevalue = stream.read_f32();
  target_value = stream.read_f32();
  const std::int32_t index = stream.read_i32();
  spectrum_internal = stream.read_i32();
  optimization = stream.read_bool();
  weight = stream.read_f32();
  if (generation_above(gen, gate_iq_display)) {
    factor = stream.read_f32();
    decimals = stream.read_u8();
    load_string_from_stream(nickname, stream);
    load_string_from_stream(the_unit, stream);
  }
  if (generation_above(gen, gate_iq_penalty)) load_string_from_stream(penalty_shape_function, stream);
  if (generation_above(gen, gate_iq_internal_quantity)) load_string_from_stream(my_internal_quantity, stream);
  // Only -1 clears the spectrum. For -2 or a position beyond the present spectra, the pointer
  // stays as it was, which in a list load is the first spectrum given by adopt(). With 3 spectra,
  // index 2 is taken and index 3 is not.
  if (index == -1)
    the_spectrum_object = nullptr;
  else if (spec_list && index >= 0 && index < spec_list->spectrum_count())
    the_spectrum_object = spec_list->spectrum(index);
  // The text has just been replaced, or kept for an older file, so the parsed formula is built
  // again from whatever is there now.
  build_penalty_shape_func();
}

void integral_quantity::store_config(object_stream& stream) { store_root(stream); }
void integral_quantity::load_config(object_stream& stream) { load_root(stream); }

// Takes a grid edit; the column numbers are those of Tint_quant_list::column_name. The result
// tells the caller whether to mark the data as changed, so a refused text must return false.
bool integral_quantity::accept_value(int column, const std::string& text) {
  switch (column) {
    case 2:
      nickname = text;
      return true;
    // For the spectrum, the simulation or experiment choice and the optimise switch, the typed
    // text is ignored: an edit moves on to the next choice.
    case 3:
    case 4:
    case 5:
      return step_choice(column, true);
    case 6:
    case 7: {
      // A text that is no number leaves the field as it was.
      float v = 0.0f;
      if (!number_from_string(trim(text), v)) return false;
      (column == 6 ? target_value : weight) = v;
      return true;
    }
    default:
      return false;
  }
}

// Moves a choice one step and wraps round at both ends. It returns false for columns that hold no
// choice.
bool integral_quantity::step_choice(int column, bool forward) {
  switch (column) {
    case 3: {
      // A missing source counts as no spectra. This also keeps the modulo below from dividing by
      // zero.
      const int n = spec_list ? spec_list->spectrum_count() : 0;
      if (n == 0) {
        the_spectrum_object = nullptr;
        return true;
      }
      const int i = spec_list->index_of(the_spectrum_object);
      // Adding n before the modulo keeps the backward step from going negative. With n = 3,
      // forward from 2 gives 3 % 3 = 0, and backward from 0 gives 2 % 3 = 2. A spectrum that is
      // not in the source goes to the first one in either direction.
      the_spectrum_object = spec_list->spectrum(i < 0 ? 0 : forward ? (i + 1) % n : (i - 1 + n) % n);
      return true;
    }
    case 4:
      // Simulation (0) and experiment (1) alternate; an unset choice (-1) steps to the first or last.
      if (forward)
        spectrum_internal = spectrum_internal == 0 ? 1 : 0;
      else
        spectrum_internal = spectrum_internal == 1 ? 0 : 1;
      return true;
    case 5:
      optimization = !optimization;
      return true;
    default:
      return false;
  }
}

// A nickname replaces the whole full name, so the spectrum and its simulation or experiment tag
// then no longer appear.
std::string integral_quantity::name_plus_unit() const {
  std::string s = nickname.empty() ? full_name() : nickname;
  if (!the_unit.empty()) s += " [" + the_unit + "]";
  return s;
}

// Both tagged forms end in a blank, which is why fit_deviation trims the name before quoting it.
std::string integral_quantity::full_name() const {
  std::string s = quantity();
  if (the_spectrum_object) {
    s += " (" + the_spectrum_object->name();
    if (spectrum_internal == 0)
      s += ", Simulation) ";
    else if (spectrum_internal == 1)
      s += ", Experiment) ";
  }
  return s;
}

// Program-wide extra digits, added to each quantity's own decimals in the value and target texts.
// With decimals 2 and this at 1, three decimals are asked for.
int int_quant_additional_decimals = 0;

// The factor is applied only to the text. thevalue itself stays unscaled, as the fit compares it
// directly with the unscaled target.
std::string integral_quantity::value_string_no_unit() const {
  return single_to_string_cs(thevalue * factor, 10, decimals + int_quant_additional_decimals);
}
std::string integral_quantity::target_value_string_no_unit() const {
  return single_to_string_cs(target_value * factor, 10, decimals + int_quant_additional_decimals);
}
std::string integral_quantity::value_string() const {
  return the_unit.empty() ? value_string_no_unit() : value_string_no_unit() + "  " + the_unit;
}
std::string integral_quantity::target_value_string() const {
  return the_unit.empty() ? target_value_string_no_unit() : target_value_string_no_unit() + "  " + the_unit;
}

// Gives the editable settings as text, in the member order of iq_dialog_values, so the initialiser
// must follow any change to that struct.
iq_dialog_values integral_quantity::dialog_values() const {
  return {nickname, the_unit, general_number_text(factor), std::to_string(decimals), my_internal_quantity};
}

// Converts both numbers before assigning anything, so a refused entry leaves the quantity wholly
// unchanged. As the checks do not stop at the first failure, two bad entries give two warnings.
bool integral_quantity::take_dialog_values(const iq_dialog_values& v) {
  float f = 0.0f;
  std::int32_t d = 0;
  bool ok = true;
  if (!number_from_string(trim(v.scaling_factor), f)) {
    user_interaction_service().show_message("Warning",
                                            "Warning: " + v.scaling_factor + " could not be converted to a number.",
                                            message_kind::warning);
    ok = false;
  }
  if (!integer_from_string(trim(v.decimals), d)) {
    user_interaction_service().show_message(
        "Warning", "Warning: " + v.decimals + " could not be converted to a number.", message_kind::warning);
    ok = false;
  }
  if (!ok) return false;
  nickname = v.nickname;
  the_unit = v.unit;
  my_internal_quantity = v.internal_quantity;
  factor = f;
  // Decimals are held and saved as one byte, so only the low eight bits are kept: 3 stays 3, while
  // 258 becomes 2.
  decimals = static_cast<std::uint8_t>(d & 0xFF);
  return true;
}

void integral_quantity::edit() {
  const iq_dialog_values start = dialog_values();
  // Without a registered dialog the starting values serve as the answer and pass through the same
  // conversion below. An empty answer means the dialog was cancelled.
  std::optional<iq_dialog_values> answer = start;
  if (parameter_dialog_slot()) {
    // The dialog stays open while its entries do not convert; the check
    // itself does not take anything.
    auto check = [](const iq_dialog_values& v) {
      float f;
      std::int32_t d;
      return number_from_string(trim(v.scaling_factor), f) && integer_from_string(trim(v.decimals), d);
    };
    answer = parameter_dialog_slot()("Change integral quantity parameters", "Modify " + full_name(), start, check);
  }
  // The order of the test matters: an empty answer must be caught before it is dereferenced. A
  // cancelled dialog and a failed conversion both end up as edit_cancelled.
  if (!answer || !take_dialog_values(*answer)) {
    edit_cancelled = true;
    return;
  }
  edit_cancelled = false;
}

// ---------------------------------------------------------------------------
// Tint_quant_list
// ---------------------------------------------------------------------------

Tint_quant_list::Tint_quant_list() : Tgeneric_vexor_object("Integral quantities") {
  type_spec = "Integral quantity list";
  // The three tables exist from construction on, and load_config replaces them with new ones
  // rather than with null. Saving relies on this, as it uses them without a test.
  sound_insulation_foils = std::make_unique<sprachen>();
  sound_insulation_foils->my_title = "Sound insulation foils";
  sound_insulation_gases = std::make_unique<sprachen>();
  sound_insulation_gases->my_title = "Gases";
  sound_insulation_stacks = std::make_unique<sprachen>();
  sound_insulation_stacks->my_title = "Sound insulation values";
}

Tint_quant_list::~Tint_quant_list() = default;

// Takes a position from 0 and gives null outside the list. Callers can therefore pass grid_row - 1
// unchecked: the heading row gives -1, and the empty row below the last quantity gives
// item_count(). The list keeps ownership of the object.
integral_quantity* Tint_quant_list::item(int i) const {
  return i >= 0 && i < item_count() ? the_list[static_cast<std::size_t>(i)].get() : nullptr;
}

// Ties a quantity to this list and its spectra, and must run before load_config of that quantity,
// because load_root looks up the saved spectrum position through spec_list. The first spectrum set
// here is a default that the saved record may override.
void Tint_quant_list::adopt(integral_quantity& q) {
  q.spec_list = the_spectra;
  if (auto* s = dynamic_cast<sound_insulation*>(&q)) s->my_int_quant_list = this;
  if (the_spectra && the_spectra->spectrum_count() > 0) {
    q.the_spectrum_object = the_spectra->spectrum(0);
    q.spectrum_internal = 0;
  }
}

// Creates a quantity from its type name and puts it before the selected row. The returned pointer
// is not owning; it is null, after a warning, when the type name is unknown.
integral_quantity* Tint_quant_list::new_item(const std::string& type_name) {
  std::unique_ptr<integral_quantity> q = create_integral_quantity(type_name);
  if (!q) {
    user_interaction_service().show_message("Integral quantities",
                                            "Warning: Object of type " + type_name + " could not be created!",
                                            message_kind::warning);
    return nullptr;
  }
  q->spec_list = the_spectra;
  if (auto* s = dynamic_cast<sound_insulation*>(q.get())) s->my_int_quant_list = this;
  const std::size_t at =
      grid_row >= 1 && grid_row <= item_count() ? static_cast<std::size_t>(grid_row - 1) : the_list.size();
  // Taken before the move, since q is empty afterwards. The address stays good because the vector
  // moves only the owning pointers, not the objects.
  integral_quantity* raw = q.get();
  the_list.insert(the_list.begin() + static_cast<std::ptrdiff_t>(at), std::move(q));
  // The grid needs one row more than there are quantities, for the heading. It is only ever
  // enlarged here, so a larger row count is kept.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (the_spectra && the_spectra->spectrum_count() > 0) {
    raw->the_spectrum_object = the_spectra->spectrum(0);
    raw->spectrum_internal = 0;
  }
  last_created_object = raw;
  return raw;
}

void Tint_quant_list::edit_item() {
  if (integral_quantity* q = item(grid_row - 1)) {
    q->edit();
    data_changed = true;
  }
}

// Removes the selected quantity unless the owner of the spectra objects.
void Tint_quant_list::delete_item() {
  const int i = grid_row - 1;
  integral_quantity* q = item(i);
  if (!q) return;
  if (the_spectra && !the_spectra->can_delete_quantity(*q)) return;
  // Must come before the erase: the object is destroyed there, and last_created_object would point
  // to freed memory.
  if (last_created_object == q) last_created_object = nullptr;
  the_list.erase(the_list.begin() + i);
  // The grid keeps at least the heading and one row, also when the last quantity is gone.
  if (row_count > 2) --row_count;
  data_changed = true;
}

// Goes through the saving code so that derived types copy their own fields as well, without a
// separate copy routine. The copy is inserted before the original, since new_item uses the same
// selected row.
void Tint_quant_list::duplicate_item() {
  integral_quantity* q = item(grid_row - 1);
  if (!q) return;
  // The copy is made through an in-memory stream at the program's own
  // generation (the record a file of this program would hold).
  object_stream s;
  {
    generation_override gen(current_object_generation);
    q->store_config(s);
  }
  const std::string type = q->type_spec;
  integral_quantity* before = last_created_object;
  integral_quantity* copy = new_item(type);
  if (!copy || copy == before) return;
  const float saved = file_object_version;
  // load_root chooses its fields by the global file generation. It must equal the generation the
  // record was written with, or the reading would run out of step.
  file_object_version = current_object_generation;
  s.seek(0);
  try {
    copy->load_config(s);
  } catch (const stream_error&) {
  }
  // The global is put back after the catch block, so a short record does not leave later loads
  // with the wrong generation.
  file_object_version = saved;
}

void Tint_quant_list::clear() {
  the_list.clear();
  last_created_object = nullptr;
  // Row count for an empty grid: the heading and one blank row, the same minimum load_config uses.
  row_count = 2;
}

std::string Tint_quant_list::column_name(int c) const {
  static const char* names[] = {"",       "Value",    "Type (or nickname)", "Spectrum",
                                "sim/exp", "Optimize", "Target value",       "Weight"};
  return c >= 0 && c < 8 ? names[c] : "";
}

std::string Tint_quant_list::row_name(int r) const { return integer_to_string(r, 3); }

// Gives the text of one cell. The heading row and rows below the last quantity have no item and so
// give an empty text.
std::string Tint_quant_list::cell_name(int r, int c) const {
  const integral_quantity* q = item(r - 1);
  if (!q) return {};
  switch (c) {
    case 0:
      return row_name(r);
    case 1:
      // A quantity that could not be computed shows no number (never a 0
      // that reads as a result), as its view element does.
      return q->valid_result ? q->value_string() : "---";
    case 2:
      return q->nickname.empty() ? q->quantity() : q->nickname;
    case 3:
      return q->the_spectrum_object ? q->the_spectrum_object->name() : "-";
    case 4:
      return q->spectrum_internal == 0 ? "Simulation" : q->spectrum_internal == 1 ? "Experiment" : "-";
    case 5:
      return q->optimization ? "On" : "Off";
    // Shown without the display factor, unlike the value in column 1, because accept_value stores
    // the typed target as it stands.
    case 6:
      return single_to_string(q->target_value, 10, 4);
    case 7:
      return single_to_string(q->weight, 10, 4);
    default:
      return {};
  }
}

// Column 5 is coloured by the optimise switch, so the fitted quantities stand out; the other cells
// take the list colour of their spectrum.
std::uint32_t Tint_quant_list::cell_color(int r, int c) const {
  const integral_quantity* q = item(r - 1);
  if (!q) return colour_button_face;
  if (c == 5) return q->optimization ? 0x0000FF : colour_white;
  return q->the_spectrum_object ? q->the_spectrum_object->color_in_list() : colour_button_face;
}

// Refused text does not count as a change, so a mistyped number does not mark the data as
// modified.
void Tint_quant_list::gridSetEditText(int column, const std::string& text, int row) {
  if (integral_quantity* q = item(row - 1))
    if (q->accept_value(column, text)) data_changed = true;
}

void Tint_quant_list::edit_penalty_shape() {
  integral_quantity* q = item(grid_row - 1);
  if (!q) return;
  const auto answer = user_interaction_service().input_box(
      "Penalty shape", "Enter function to define the penalty shape: ", q->penalty_shape_function);
  // An empty optional means the box was cancelled and keeps the old formula, whereas an empty text
  // is a real answer and goes back to the squared difference.
  if (answer) q->penalty_shape_function = *answer;
  q->build_penalty_shape_func();
}

// Recomputes in list order. The configuration is asked again before each quantity, so the loop
// stops as soon as it no longer holds; the quantities after that point keep their earlier results.
// The plot is refreshed either way.
void Tint_quant_list::Update1Click() {
  for (auto& q : the_list) {
    if (the_spectra && !the_spectra->configuration_still_ok()) break;
    q->compute();
  }
  update_plot();
}

bool Tint_quant_list::fit_target() const {
  return std::any_of(the_list.begin(), the_list.end(), [](const auto& q) { return q->optimization; });
}

// Although this method is const, it changes penalty_reported in the quantities: the constness of
// the list does not reach through the owning pointers.
float Tint_quant_list::fit_deviation() const {
  // sum over optimised quantities of weight * d, d the penalty formula of
  // (X = 0, Y = value, Z = value - target) or the squared difference. A
  // quantity without a valid result (or whose penalty is not a finite number)
  // has d = no_result_penalty, said once on the message board until it has a
  // result again; a term or sum that still overflows is held at the largest
  // Single.
  constexpr float largest = std::numeric_limits<float>::max();
  float sum = 0.0f;
  for (const auto& q : the_list) {
    if (!q->optimization) continue;
    const float diff = q->thevalue - q->target_value;
    float d = no_result_penalty;
    // valid_result alone is not enough, since a computation may succeed and still leave an
    // infinite or undefined number.
    bool defined = q->valid_result && std::isfinite(q->thevalue);
    if (defined) {
      if (q->penalty_shape_func) {
        const equation::formula_result r =
            equation::FunktionsBerechnung(q->penalty_shape_func.get(), 0.0, q->thevalue, diff, 0, 0);
        d = static_cast<float>(r.value);
        // Tested after the cast, because a formula result that fits a double can still be too
        // large for a float.
        defined = r.ok() && std::isfinite(d);
      } else {
        // With value 0.8, target 0.5 and weight 2, diff is 0.3, d is 0.09 and the term is 0.18.
        d = diff * diff;
      }
    }
    if (!defined) {
      d = no_result_penalty;
      // A fit may call this many times, so the message appears only on the change from defined to
      // undefined. The flag is cleared below once the quantity has a deviation again.
      if (!q->penalty_reported) {
        std::string reason = "no valid result";
        if (q->valid_result && std::isfinite(q->thevalue))
          reason = "its penalty formula gives no number";
        else if (const auto* thermal = dynamic_cast<const u*>(q.get()); thermal && !thermal->failure.empty())
          reason += ": " + thermal->failure;
        message_board_message("Integral quantity \"" + trim(q->full_name()) + "\" gives the fit no deviation (" +
                              reason + "); it counts as " + std::to_string(static_cast<long>(no_result_penalty)) +
                              " times its weight.");
      }
      q->penalty_reported = true;
    } else {
      q->penalty_reported = false;
    }
    float term = q->weight * d;
    // A squared difference can overflow to infinity, and infinity times a weight of 0 is not a
    // number. This has to be caught before std::clamp, whose comparisons would let such a value
    // through into the sum.
    if (std::isnan(term)) term = no_result_penalty;
    // Clamped twice: first the term, then the running sum, as two terms at the limit would add up
    // to infinity.
    sum = std::clamp(sum + std::clamp(term, -largest, largest), -largest, largest);
  }
  return sum;
}

// Looks up a number for a formula. The argument is a comma list: spectrum name, simulation or
// experiment, and an optional third item. Spectrum and kind ignore case, while the object name and
// the third item must match exactly. The first match wins; without one, number is left untouched
// and the result is false.
bool Tint_quant_list::evaluate_string(const std::string& object_name, const std::string& argument, float& number) {
  const std::string spectrum_name = lower_case(item_from_string_comma(argument, 1));
  const std::string kind = lower_case(item_from_string_comma(argument, 2));
  const std::string third = item_from_string_comma(argument, 3);
  for (const auto& q : the_list) {
    if (q->nickname != object_name && q->type_spec != object_name) continue;
    if (!q->the_spectrum_object || lower_case(q->the_spectrum_object->name()) != spectrum_name) continue;
    const std::string wanted = q->spectrum_internal == 0 ? "simulation" : q->spectrum_internal == 1 ? "experiment" : "-";
    if (kind != wanted) continue;
    // No third item gives the value, "target value" gives the target, and any other text is handed
    // to the quantity as the name of an internal quantity. Value and target come without the
    // display factor.
    if (third.empty())
      number = q->thevalue;
    else if (third == "target value")
      number = q->target_value;
    else
      number = q->get_internal_quantity(third);
    return true;
  }
  return false;
}

// Finds a quantity by part of its name, ignoring case. The loop does not stop at a hit, so with
// several matches the last one in the list counts. An empty search text is contained in every name
// and so gives the last quantity.
float Tint_quant_list::get_number_from_search_string(const std::string& search, bool& found) const {
  found = false;
  float result = 0.0f;
  const std::string s = lower_case(search);
  for (const auto& q : the_list) {
    const std::string name = lower_case(q->nickname.empty() ? q->type_spec : q->nickname);
    if (name.find(s) != std::string::npos) {
      found = true;
      result = q->thevalue * q->factor;
    }
  }
  return result;
}

// Takes a position from 0, not a grid row, and gives the value with its display factor. An invalid
// position gives 0, which cannot be told from a true 0.
float Tint_quant_list::value_of_int_quant(int index) const {
  const integral_quantity* q = item(index);
  return q ? q->thevalue * q->factor : 0.0f;
}

// An invalid position leaves name as the caller set it.
void Tint_quant_list::name_of_int_quant(int index, std::string& name) const {
  if (const integral_quantity* q = item(index)) name = q->name_plus_unit();
}

void Tint_quant_list::export_values_to_workbook_vertical(workbook_service& workbook, const std::string& sheet,
                                                         int start_row, int start_column) const {
  for (int i = 0; i < item_count(); ++i)
    workbook.write_cell_number_and_format(sheet, start_row + i, start_column, the_list[static_cast<std::size_t>(i)]->thevalue,
                                          the_list[static_cast<std::size_t>(i)]->decimals);
}

void Tint_quant_list::export_names_to_workbook_vertical(workbook_service& workbook, const std::string& sheet,
                                                        int start_row, int start_column) const {
  for (int i = 0; i < item_count(); ++i) {
    const integral_quantity& q = *the_list[static_cast<std::size_t>(i)];
    workbook.write_cell_text(sheet, start_row + i, start_column, q.nickname.empty() ? q.full_name() : q.nickname);
  }
}

// Recomputes the quantities that share a spectrum. The caller is left out so that a quantity
// starting this from its own computation is not computed again in turn.
void Tint_quant_list::update_functions_depending_on_spectrum(const iq_spectrum* spectrum,
                                                             const integral_quantity* caller) {
  for (auto& q : the_list)
    if (q.get() != caller && q->the_spectrum_object == spectrum) q->compute();
}

// Both the type and the nickname must match exactly, so the nickname is what marks a quantity to
// receive the measured value as its target.
void Tint_quant_list::import_measured_sheet_resistance(float value) {
  for (auto& q : the_list)
    if (q->type_spec == "Sheet resistance" && q->nickname == "Sheet resistance fit") q->target_value = value;
}

// Only stores the angle in the quantities that have one. Their values change at the next
// compute().
void Tint_quant_list::set_window_tilt_angle(int angle) {
  for (auto& q : the_list)
    if (auto* uq = dynamic_cast<u*>(q.get())) uq->tilt_angle = static_cast<float>(angle);
}

// Gives each climate to every quantity of its kind. Temperatures are held in kelvin whatever the
// input: 20 with celsius_flag set is stored as about 293.15. flag_kelvin records the unit the user
// works in. Nothing is recomputed here.
void Tint_quant_list::temperature_settings(float new_ti, float new_ta, float new_hi, float new_he, float new_power,
                                           float iso52022_new_ti, float iso52022_new_ta, float iso52022_new_hi,
                                           float iso52022_new_he, float iso52022_new_power, bool celsius_flag) {
  const float offset = celsius_flag ? kelvin_at_zero_celsius_f : 0.0f;
  for (auto& q : the_list) {
    if (auto* p = dynamic_cast<first_pane_temperature*>(q.get())) {
      p->input_power = new_power;
      p->hi = new_hi;
      p->he = new_he;
      p->ti = new_ti + offset;
      p->ta = new_ta + offset;
      p->flag_kelvin = !celsius_flag;
    } else if (auto* t = dynamic_cast<pane_1_temperature_ISO52022_3*>(q.get())) {
      t->solar_power = iso52022_new_power;
      t->h_c_i = iso52022_new_hi;
      t->h_c_e = iso52022_new_he;
      t->ti = iso52022_new_ti + offset;
      t->ta = iso52022_new_ta + offset;
      t->flag_kelvin = !celsius_flag;
    }
  }
}

// Reverse of temperature_settings, reading the first quantity of each kind. Outputs of a kind that
// is not in the list are not written, so callers must set them beforehand. Both kinds write
// celsius_flag, so the one found later in the list decides it.
void Tint_quant_list::get_temperature_settings(float& new_ti, float& new_ta, float& new_hi, float& new_he,
                                               float& new_power, float& iso52022_new_ti, float& iso52022_new_ta,
                                               float& iso52022_new_hi, float& iso52022_new_he,
                                               float& iso52022_new_power, bool& celsius_flag) const {
  bool first_done = false, iso_done = false;
  for (const auto& q : the_list) {
    if (auto* p = dynamic_cast<const first_pane_temperature*>(q.get()); p && !first_done) {
      first_done = true;
      new_power = p->input_power;
      new_hi = p->hi;
      new_he = p->he;
      celsius_flag = !p->flag_kelvin;
      // Converted by this quantity's own flag, which was put in celsius_flag just above; the two
      // lines must stay after that assignment.
      new_ti = celsius_flag ? p->ti - kelvin_at_zero_celsius_f : p->ti;
      new_ta = celsius_flag ? p->ta - kelvin_at_zero_celsius_f : p->ta;
    } else if (auto* t = dynamic_cast<const pane_1_temperature_ISO52022_3*>(q.get()); t && !iso_done) {
      iso_done = true;
      iso52022_new_power = t->solar_power;
      iso52022_new_hi = t->h_c_i;
      iso52022_new_he = t->h_c_e;
      celsius_flag = !t->flag_kelvin;
      iso52022_new_ti = celsius_flag ? t->ti - kelvin_at_zero_celsius_f : t->ti;
      iso52022_new_ta = celsius_flag ? t->ta - kelvin_at_zero_celsius_f : t->ta;
    }
  }
}

// Accepts whole degrees from 0 to 180, both ends included. The message is cleared on success, so
// an empty message and a returned angle go together.
std::optional<int> Tint_quant_list::tilt_angle_from_text(const std::string& text, std::string& message) {
  std::int32_t angle = 0;
  if (!integer_from_string(trim(text), angle)) {
    message = text + " could not be converted to an angle! Try again ...";
    return std::nullopt;
  }
  if (angle < 0) {
    message = "The tilt angle cannot be smaller than 0°. Try again ...";
    return std::nullopt;
  }
  if (angle > 180) {
    message = "The tilt angle must be smaller than 180°. Try again ...";
    return std::nullopt;
  }
  message.clear();
  return angle;
}

bool Tint_quant_list::edit_window_tilt_angle() {
  // Runs the same check only for its message, so the wording of a refusal lives in one place. A
  // valid answer yields an empty text.
  const auto refused = [](const std::string& answer) {
    std::string message;
    tilt_angle_from_text(answer, message);
    return message;
  };
  const auto angle =
      ask_integer("Window tilt angle", "Enter new tilt angle of window: ", std::to_string(global_window_tilt_angle), 0,
                  180, refusals_saying(refused));
  // A cancelled question changes neither the global angle nor the quantities.
  if (!angle) return false;
  // The global angle is kept beside the copies in the quantities because it is offered as the
  // default the next time.
  global_window_tilt_angle = *angle;
  set_window_tilt_angle(*angle);
  // The pages show the angle in their labels of that name.
  if (the_spectra) the_spectra->set_view_label("window tilt angle", std::to_string(*angle));
  return true;
}

// The position of an entry is the number write_color_table switches on, so a change of order or a
// new entry must be made in both places.
const std::vector<std::string>& Tint_quant_list::color_table_entries() {
  static const std::vector<std::string> entries{"S",          "S*V",           "Color-matching functions (2\xC2\xB0)",
                                                "Color-matching functions (10\xC2\xB0)", "A spectrum",
                                                "D65 spectrum", "C spectrum"};
  return entries;
}

void Tint_quant_list::write_color_table(workbook_service& wb, int entry) {
  const color_factors& cf = ensure_color_factors();
  struct table {
    std::string sheet;
    std::vector<std::string> titles;
    std::vector<std::vector<float>> columns;
  };
  auto row = [](const auto& a) { return std::vector<float>(a.begin(), a.end()); };
  // An illuminant that is not in the tables gives a column of zeros at full length, so the sheet
  // keeps its layout.
  auto illum = [&](int i) {
    return i < static_cast<int>(cf.illuminant.size()) ? row(cf.illuminant[static_cast<std::size_t>(i)])
                                                      : std::vector<float>(color_factors::colour_points, 0.0f);
  };
  table t;
  switch (entry) {
    case 0: t = {"S", {"Wavelength [nm]", "S (DIN 67507)"}, {row(cf.s_wavelength_67507), row(cf.sol_67507)}}; break;
    case 1: t = {"S*V", {"Wavelength [nm]", "S*V (DIN 67507)"}, {row(cf.t_wavelength), row(cf.sv[1])}}; break;
    case 2:
    case 3: {
      // Index 0 of the x, y and z tables holds the 2 degree observer and index 1 the 10 degree
      // observer.
      const std::size_t o = entry == 2 ? 0 : 1;
      t = {entry == 2 ? "Color matching 2\xC2\xB0" : "Color matching 10\xC2\xB0",
           {"Wavelength [nm]", "x", "y", "z"},
           {row(cf.c_wavelength), row(cf.x[o]), row(cf.y[o]), row(cf.z[o])}};
      break;
    }
    case 4: t = {"Light source A", {"Wavelength [nm]", "Intensity A"}, {row(cf.c_wavelength), illum(0)}}; break;
    case 5: t = {"Light source D65", {"Wavelength [nm]", "Intensity D65"}, {row(cf.c_wavelength), illum(1)}}; break;
    case 6: t = {"Light source C", {"Wavelength [nm]", "Intensity C"}, {row(cf.c_wavelength), illum(2)}}; break;
    // An unknown entry returns before the workbook is touched, so no empty sheet is created.
    default: return;
  }
  wb.make_sure_sheet_exists(t.sheet);
  wb.select_sheet(t.sheet);
  // Sheet cells count from 1 and row 1 holds the titles, so the first number of the first column
  // goes to row 2, column 1.
  for (std::size_t c = 0; c < t.titles.size(); ++c) wb.write_cell_text(t.sheet, 1, static_cast<int>(c) + 1, t.titles[c]);
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    for (std::size_t r = 0; r < t.columns[c].size(); ++r)
      wb.write_cell_number(t.sheet, static_cast<int>(r) + 2, static_cast<int>(c) + 1, t.columns[c][r]);
}

// Lets the user edit both climates at once and then refreshes data and plot, which is needed
// because temperature_settings only stores the values.
void Tint_quant_list::edit_climate() {
  if (!the_spectra || !the_spectra->owned_by_engine()) return;
  Ttemperature_settings_dialog dialog;
  // The first quantity of each kind gives its climate (a new quantity's
  // climate without one); the dialog speaks degrees Celsius.
  const first_pane_temperature basic_default;
  const pane_1_temperature_ISO52022_3 iso_default;
  const first_pane_temperature* b = &basic_default;
  const pane_1_temperature_ISO52022_3* i = &iso_default;
  // Walking backwards while overwriting leaves the first quantity of each kind in b and i. The
  // pointers start at local defaults, so they are never null.
  for (auto it = the_list.rbegin(); it != the_list.rend(); ++it) {
    if (auto* p = dynamic_cast<const first_pane_temperature*>(it->get())) b = p;
    else if (auto* t = dynamic_cast<const pane_1_temperature_ISO52022_3*>(it->get())) i = t;
  }
  // The quantities hold kelvin, so 293.15 is handed to the dialog as about 20. What the quantities
  // call ta is te in the climate values.
  climate_values basic{b->ti - kelvin_at_zero_celsius_f, b->ta - kelvin_at_zero_celsius_f, b->hi, b->he, b->input_power};
  climate_values iso{i->ti - kelvin_at_zero_celsius_f, i->ta - kelvin_at_zero_celsius_f, i->h_c_i, i->h_c_e, i->solar_power};
  dialog.set_values(basic, iso);
  dialog.basic.select_climate(climate_string);
  dialog.iso52022.select_climate(iso52022_climate_string);
  // Without a registered runner ok is false, and the quantities keep their climate.
  const bool ok = climate_runner_slot() && climate_runner_slot()(dialog);
  if (ok && dialog.values_ok()) {
    dialog.get_values(basic, iso);
    // The final true says that the temperatures are in degrees Celsius, which adds the offset
    // taken off above. The values go to all quantities of a kind, so climates that differed before
    // become equal.
    temperature_settings(basic.ti, basic.te, basic.hi, basic.he, basic.power, iso.ti, iso.te, iso.hi, iso.he,
                         iso.power, true);
  }
  climate_string = dialog.basic.combo_text;
  climate_parameter_string = dialog.basic.selected_parameters();
  iso52022_climate_string = dialog.iso52022.combo_text;
  iso52022_climate_parameter_string = dialog.iso52022.selected_parameters();
  the_spectra->set_view_label("selected_climate", climate_string);
  the_spectra->set_view_label("selected_climate_parameters", climate_parameter_string);
  the_spectra->set_view_label("selected_climate_ISO52022", iso52022_climate_string);
  the_spectra->set_view_label("selected_climate_parameters_ISO52022", iso52022_climate_parameter_string);
  the_spectra->update_data();
  the_spectra->update_plot();
}

// Writes the list as a table, with headings in row 3 and quantity r in row r + 3. Column 1 holds
// the running number, which shifts each grid column one to the right: "Value", grid column 1,
// stands in sheet column 2.
void Tint_quant_list::write_report(workbook_service* workbook, std::uint8_t mode) {
  const std::string sheet = object_name;
  if (!workbook || !report_sheet_head(*workbook, sheet, mode, 5, make_time_string())) return;
  for (int c = 1; c <= 7; ++c) workbook->write_cell_text(sheet, 3, c + 1, column_name(c));
  for (int r = 1; r <= item_count(); ++r) {
    const integral_quantity& q = *the_list[static_cast<std::size_t>(r - 1)];
    workbook->write_cell_number(sheet, r + 3, 1, r);
    // Written with the display factor so that it fits the unit appended to the name. Target and
    // weight are written as stored.
    workbook->write_cell_number(sheet, r + 3, 2, q.thevalue * q.factor);
    std::string name = q.nickname.empty() ? q.quantity() : q.nickname;
    if (!q.the_unit.empty()) name += " [" + q.the_unit + "]";
    workbook->write_cell_text(sheet, r + 3, 3, name);
    workbook->write_cell_text(sheet, r + 3, 4, q.the_spectrum_object ? q.the_spectrum_object->name() : "-");
    workbook->write_cell_text(sheet, r + 3, 5, cell_name(r, 4));
    workbook->write_cell_text(sheet, r + 3, 6, q.optimization ? "On" : "Off");
    workbook->write_cell_number(sheet, r + 3, 7, q.target_value);
    workbook->write_cell_number(sheet, r + 3, 8, q.weight);
  }
}

// The type name goes before the record because read_quantity must create the right object before
// it can read its fields. The index must be valid, as it is not checked here.
void Tint_quant_list::store_action(int index, object_stream& stream) {
  integral_quantity& q = *the_list[static_cast<std::size_t>(index)];
  write_type_name(stream, q.type_spec);
  q.store_config(stream);
}

void Tint_quant_list::store_config(object_stream& stream) {
  Tgeneric_vexor_object::store_config(stream);
  // A fixed eight widths are written whatever the size of col_widths, because load_config reads
  // exactly eight. Missing ones are filled with 100.
  if (generation_from(program_object_version, gate_column_widths))
    for (int c = 0; c < 8; ++c)
      stream.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  stream.write_count16(the_list.size(), "integral quantities");
  for (int i = 0; i < item_count(); ++i) store_action(i, stream);
  // The gas table has its own gate, so a generation may hold the first two tables without it. It
  // must stay last, as load_config reads in this order.
  if (generation_above(program_object_version, gate_iq_list_tables)) {
    sound_insulation_foils->save_to_stream(stream);
    sound_insulation_stacks->save_to_stream(stream);
  }
  if (generation_above(program_object_version, gate_iq_list_gas_table)) sound_insulation_gases->save_to_stream(stream);
}

std::unique_ptr<integral_quantity> Tint_quant_list::read_quantity(object_stream& stream) {
  const std::string type = read_type_name(stream);
  std::unique_ptr<integral_quantity> q = create_integral_quantity(type);
  // An unknown type ends the load. The record carries no length, so it could not be skipped to
  // reach the next quantity.
  if (!q) throw object_load_error("Warning: Object of type " + type + " could not be created!");
  // Comes before load_config so that the saved spectrum position can be resolved.
  adopt(*q);
  q->load_config(stream);
  return q;
}

void Tint_quant_list::load_config(object_stream& stream) {
  // Everything is read into new objects first; the list changes only when
  // the whole block was read.
  const root_part_record root = vexor_object::read_root_part(stream);
  std::vector<std::int32_t> widths;
  if (generation_from(file_object_version, gate_column_widths)) {
    // Checks for eight values of four bytes each before the loop, so a short stream is noticed
    // before any width is read.
    stream.require(8, 4, "column widths");
    for (int c = 0; c < 8; ++c) widths.push_back(stream.read_i32());
  }
  const int n = stream.read_count16(4 * 4 + 1, "integral quantities");
  std::vector<std::unique_ptr<integral_quantity>> items;
  for (int i = 0; i < n; ++i) items.push_back(read_quantity(stream));
  auto foils = std::make_unique<sprachen>();
  auto stacks = std::make_unique<sprachen>();
  auto gases = std::make_unique<sprachen>();
  // Emptied because an older file may hold no such tables; the list then ends up with empty ones
  // instead of keeping those of the previous configuration.
  foils->clear();
  stacks->clear();
  gases->clear();
  if (generation_above(file_object_version, gate_iq_list_tables)) {
    foils->load_from_stream(stream);
    stacks->load_from_stream(stream);
  }
  if (generation_above(file_object_version, gate_iq_list_gas_table)) gases->load_from_stream(stream);
  // The titles are carried over after loading, so the present ones hold whatever the loaded tables
  // contained.
  foils->my_title = sound_insulation_foils->my_title;
  stacks->my_title = sound_insulation_stacks->my_title;
  gases->my_title = sound_insulation_gases->my_title;

  // From here on the list itself changes. Reading from the stream must stay above this line, or a
  // damaged file could leave a half-loaded list.
  apply_root_part(root);
  object_name = "Integral quantities";
  for (std::size_t c = 0; c < widths.size() && c < col_widths.size(); ++c)
    if (widths[c] < 500) col_widths[c] = widths[c];
  // Destroys the former quantities, so pointers to them held elsewhere are no longer valid.
  // last_created_object is reset below for that reason.
  the_list = std::move(items);
  for (auto& q : the_list)
    if (auto* s = dynamic_cast<sound_insulation*>(q.get())) s->my_int_quant_list = this;
  sound_insulation_foils = std::move(foils);
  sound_insulation_stacks = std::move(stacks);
  sound_insulation_gases = std::move(gases);
  last_created_object = nullptr;
  // Heading plus one row per quantity, but at least two rows: no quantities give 2, three give 4.
  row_count = std::max(2, item_count() + 1);
  // Row 0 is the heading, so nothing is selected after a load and a new quantity goes to the end
  // of the list.
  grid_row = 0;
  data_changed = true;
}
