/*
 * Keeps an ordered list that owns spectra of several types, creates them from type names, and
 * passes list-wide work such as recalculation, fit sums, file exchange and database exchange to
 * them one by one. A type name runs through a table of accepted names to a stored name and from
 * there to a factory; new_item then links the object to the list and its layer stacks before its
 * record may be read. List order matters: names are searched from the front, and equations see the
 * values of spectra placed earlier. Equations share two static tables with four slots per
 * spectrum, which update_data must size before values are filled in.
 */
#include "simulation/spectra_list.h"

#include <cmath>
#include <functional>

#include "core/equation.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "optical_constants/material_database_folder.h"
#include "layers/layer_stack_list.h"
#include "layers/layer_stack.h"
#include "simulation/angle_scan.h"
#include "simulation/electric_field.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/ellipsometry_stack_average.h"
#include "simulation/layer_mix.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/xray_reflectance.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/spectrum_formats.h"

namespace {

using spectrum_factory = std::function<std::unique_ptr<TSpectrum_simulation>(const std::string&)>;

// Wraps the constructor of T in a uniform signature. T must derive from TSpectrum_simulation and
// take a name, since the returned pointer is converted to the base type.
template <class T>
spectrum_factory make() {
  return [](const std::string& name) { return std::make_unique<T>(name); };
}

// Stored name -> factory.
spectrum_factory factory_of(const std::string& stored) {
  if (stored == "R,T,ATR") return make<TSpectrum_simulation>();
  if (stored == "Layer mix") return make<Tlayer_average>();
  if (stored == "Ellipsometry spectrum") return make<TEllipsometry>();
  if (stored == "Ellipsometry stack average") return make<TEllipsometry_layer_average>();
  if (stored == "Pure peak fit") return make<TPure_peak_fit>();
  if (stored == "Layer absorption") return make<Tlayer_absorption>();
  if (stored == "Charge carrier generation") return make<Tcharge_carrier_generation>();
  if (stored == "Angle scan") return make<Tangle_scan>();
  if (stored == "XRR") return make<TXRR>();
  if (stored == "Photoluminescence spectrum") return make<TPL_Spectrum_Simulation>();
  if (stored == "Electroluminescence spectrum") return make<TEL_Spectrum_Simulation>();
  if (stored == "EL spectrum 2") return make<TEL_Spectrum_Simulation2>();
  // An empty function stands for an unknown name. It has to be tested before use, as create_item
  // does, because calling an empty std::function throws.
  return {};
}

}  // namespace

// Several accepted names may lead to one stored name: PL spectrum and Photoluminescence spectrum
// both give Photoluminescence spectrum. A new type needs an entry here and a branch for its stored
// name in factory_of; with one of them missing, create_item returns null. The table is built on
// the first call and lives until the program ends, so the reference stays valid.
const std::vector<spectrum_type_entry>& spectrum_type_table() {
  static const std::vector<spectrum_type_entry> table = {
      {"R,T,ATR", "R,T,ATR"},
      {"Layer mix", "Layer mix"},
      {"Ellipsometry spectrum", "Ellipsometry spectrum"},
      {"Ellipsometry stack average", "Ellipsometry stack average"},
      {"Pure peak fit", "Pure peak fit"},
      {"Layer absorption", "Layer absorption"},
      {"Charge carrier generation", "Charge carrier generation"},
      {"Angle scan", "Angle scan"},
      {"XRR", "XRR"},
      {"PL spectrum", "Photoluminescence spectrum"},
      {"Photoluminescence spectrum", "Photoluminescence spectrum"},
      {"EL spectrum", "Electroluminescence spectrum"},
      {"Electroluminescence spectrum", "Electroluminescence spectrum"},
      {"EL spectrum 2", "EL spectrum 2"},
      {"Electroluminescence spectrum 2", "EL spectrum 2"},
  };
  return table;
}

// Apart from the empty entries, each item is an accepted name in spectrum_type_table and can go
// straight to new_item. An item without a table entry could be picked but not created.
const std::vector<std::string>& spectrum_type_selector_items() {
  static const std::vector<std::string> items = {
      "R,T,ATR", "Layer mix", "Ellipsometry spectrum", "Ellipsometry stack average", "", "Layer absorption",
      "Charge carrier generation", "", "Pure peak fit", "", "PL spectrum", "EL spectrum", "EL spectrum 2", "",
      "Angle scan", "XRR"};
  return items;
}

Tspectra_list::Tspectra_list(std::string name) : Tgeneric_list(std::move(name)) {
  type_spec = type_name_spectra_list;
  // Column 0 has no heading; columns 1 to 3 are name, weight and type, as in column_name and
  // cell_name. The widths need one entry per column.
  col_count = 4;
  col_widths = {30, 150, 80, 150};
}

Tspectra_list::~Tspectra_list() = default;

// Takes a zero-based index and returns null outside the list. Callers with numbers from 1, such as
// grid rows, pass i - 1, so that row 0 becomes -1 and ends in null. The unchecked cast relies on
// the list holding nothing but spectra, which new_item ensures for what it adds.
TSpectrum_simulation* Tspectra_list::spectrum(int i) const {
  if (i < 0 || i >= item_count()) return nullptr;
  return static_cast<TSpectrum_simulation*>(the_list[static_cast<std::size_t>(i)].get());
}

// Builds a free-standing object that is neither in the list nor linked to it; new_item does both.
// Names must match exactly, including case, and an unknown one gives null.
std::unique_ptr<vexor_object> Tspectra_list::create_item(const std::string& type_name, const std::string& name) {
  for (const spectrum_type_entry& e : spectrum_type_table()) {
    if (type_name != e.accepted) continue;
    spectrum_factory f = factory_of(e.stored);
    if (!f) return nullptr;
    return f(name);
  }
  return nullptr;
}

// The list owns the new spectrum and the returned pointer is merely a view of it. It is appended
// at the end, which load_action and duplicate_item depend on.
vexor_object* Tspectra_list::new_item(const std::string& new_type) {
  std::unique_ptr<vexor_object> item = create_item(new_type, "Dummy name");
  if (!item) {
    const std::string text = "Warning: Spectrum of type " + new_type + " could not be created!";
    // In a file, the item's record follows its type name. Without an object nobody could read past
    // that record, so loading has to stop with an exception. Outside loading, a message and a null
    // result are enough.
    if (loading_items_) throw object_load_error(text);
    show_error_message(text);
    return nullptr;
  }
  auto* s = static_cast<TSpectrum_simulation*>(item.get());
  // These links are set before the item's record is read, because the record names its layer stack
  // by position. Until then the spectrum uses the first stack, or none when there is no stack
  // list.
  s->owner = this;
  s->layer_stacks = the_layer_stacks;
  s->layer_stack = the_layer_stacks ? the_layer_stacks->stack(0) : nullptr;
  the_list.push_back(std::move(item));
  // Row r shows item r - 1 and row 0 is left for headings, so three spectra need four rows. The
  // count grows here but never shrinks.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (use_treeview && my_tree_node) s->my_tree_node = my_tree_node->add_child(s->object_name, s);
  return s;
}

void Tspectra_list::load_config(object_stream& stream) {
  // The check stands first, so that a refusal comes before the stream or the present items are
  // touched.
  refuse_reading_over_items_in_use(*this);  // quantities, fit parameters and views point at the spectra
  Tgeneric_list::load_config(stream);
}

// Reads one item in the order store_action wrote it: type name, then record. new_item appends, so
// the list must hold exactly i items on entry for the new one to sit at index i.
void Tspectra_list::load_action(int i, object_stream& stream) {
  const std::string type_name = read_type_name(stream);
  // Drops the grid selection: with row 0, duplicate_item looks up index -1 and does nothing.
  grid_row = 0;
  new_item(type_name);
  if (i < 0 || i >= item_count()) throw object_load_error("Spectrum " + std::to_string(i) + " could not be created");
  the_list[static_cast<std::size_t>(i)]->load_config(stream);
}

// The type name goes in front because load_action must create an object before it can read a
// record. type_spec therefore has to be a name that spectrum_type_table accepts. An index outside
// the list writes nothing.
void Tspectra_list::store_action(int i, object_stream& stream) {
  TSpectrum_simulation* s = spectrum(i);
  if (!s) return;
  write_type_name(stream, s->type_spec);
  s->store_config(stream);
}

// Copies by writing the selected spectrum to bytes and reading them into a new object of the same
// type, so the copy receives what the stored form carries. s stays valid while the list grows,
// since the list holds pointers and the spectra themselves do not move.
void Tspectra_list::duplicate_item() {
  TSpectrum_simulation* s = spectrum(grid_row - 1);
  if (!s) return;
  const std::vector<std::uint8_t> bytes = s->object_file_bytes();
  auto* copy = static_cast<TSpectrum_simulation*>(new_item(s->type_spec));
  if (!copy) return;
  std::string error;
  if (!copy->read_object_file_bytes(bytes, &error)) {
    show_error_message(error);
    the_list.pop_back();
    return;
  }
  // Reading the bytes does not validate the measured data, so the copy needs this extra step.
  copy->update_after_loading();
  rebuild_tree_node();
}

std::string Tspectra_list::item_name(int i) {
  const TSpectrum_simulation* s = spectrum(i);
  return s ? s->object_name : std::string();
}

// Ignores case, unlike evaluate_string. If two spectra share a name, the one nearer the front is
// returned.
vexor_object* Tspectra_list::object_by_name(const std::string& name) {
  for (int i = 0; i < item_count(); ++i)
    if (upper_case(spectrum(i)->object_name) == upper_case(name)) return spectrum(i);
  return nullptr;
}

// ---------------------------------------------------------------------------

void Tspectra_list::update_data() {
  // Resetting the flag allows one rebuild of the name table per pass, triggered by the first
  // spectrum that uses an equation. Without such a spectrum the shared tables are left alone.
  names_refreshed_ = false;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    s->recalc();
    if (!names_refreshed_ && s->uses_equation()) {
      // Slot 4 * k + j belongs to quantity j of spectrum k: with three spectra there are 12 slots,
      // and quantity 1 of spectrum 2 sits in slot 9.
      const int n = 4 * item_count();
      equation::spectrum_name_for_equations.assign(static_cast<std::size_t>(n), std::string());
      // Names are wiped and written anew, whereas resize keeps the values already present and sets
      // just the added slots to 0.
      equation::spectrum_value_for_equations.resize(static_cast<std::size_t>(n), 0.0f);
      for (int k = 0; k < item_count(); ++k)
        for (int j = 0; j < 4; ++j)
          equation::spectrum_name_for_equations[static_cast<std::size_t>(4 * k + j)] =
              spectrum(k)->spectrum_name_for_equations(j);
      names_refreshed_ = true;
    }
  }
}

// Refreshes the value table at one wavenumber for the benefit of this_object, walking the list
// from the front.
void Tspectra_list::update_spectrum_values_for_equations(vexor_object* this_object, float wavenumber) {
  auto& values = equation::spectrum_value_for_equations;
  // update_data sizes the table. If spectra were added since, it is too short, and writing to
  // their slots would run past its end.
  if (values.size() < static_cast<std::size_t>(4 * item_count())) return;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    // Stops at the asking spectrum, so it sees fresh values from those before it and is not
    // evaluated from within its own calculation. Its own slots and those behind it keep older
    // values. When this_object is not in the list, all spectra are refreshed.
    if (s == this_object) break;
    for (int j = 0; j < 4; ++j)
      values[static_cast<std::size_t>(4 * i + j)] = s->spectrum_value_for_equations(j, wavenumber);
  }
}

// Adds weight times deviation without dividing by the sum of the weights: weights 2 and 1 with
// deviations 0.01 and 0.03 give 0.05. Scaling all weights therefore scales the result. An empty
// list gives 0.
float Tspectra_list::deviation() const {
  float sum = 0.0f;
  // A spectrum without a measurement has no deviation to add.
  for (int i = 0; i < item_count(); ++i)
    if (spectrum(i)->has_measured_data()) sum += spectrum(i)->spectrum_weight * spectrum(i)->fit_deviation;
  return sum;
}

bool Tspectra_list::has_measured_data() const {
  for (int i = 0; i < item_count(); ++i)
    if (spectrum(i)->has_measured_data()) return true;
  return false;
}

// Unlike deviation, this sum has no test for measured data; a spectrum without a measurement
// contributes whatever its own method returns.
float Tspectra_list::violation_of_experimental_limits() const {
  float sum = 0.0f;
  for (int i = 0; i < item_count(); ++i)
    sum += spectrum(i)->violation_of_experimental_limits() * spectrum(i)->spectrum_weight;
  return sum;
}

float Tspectra_list::violation_of_confidence_limits() const {
  float sum = 0.0f;
  for (int i = 0; i < item_count(); ++i)
    sum += spectrum(i)->violation_of_confidence_limits() * spectrum(i)->spectrum_weight;
  return sum;
}

void Tspectra_list::set_model_errors() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->set_model_errors();
}

// Reads flags computed earlier and validates nothing itself. Spectra with import switched off are
// passed over, so a failed flag there does not matter, and an empty list counts as valid.
bool Tspectra_list::measured_data_validation_ok() const {
  for (int i = 0; i < item_count(); ++i)
    if (spectrum(i)->import_measured_data && !spectrum(i)->measured_data_validation_ok) return false;
  return true;
}

std::string Tspectra_list::spectrum_name_for_equations(int index) const {
  // The flat index uses the slot layout of the shared tables: 9 / 4 = 2 and 9 % 4 = 1, so index 9
  // is quantity 1 of spectrum 2. The test for negatives is needed on its own, because -1 / 4 is 0
  // in C++ and would pass the range test.
  if (index < 0 || index / 4 >= item_count()) return {};
  return spectrum(index / 4)->spectrum_name_for_equations(index % 4);
}

// Asks the spectrum directly rather than reading the shared value table, so the answer does not
// depend on an earlier refresh. An index out of range gives 0.
float Tspectra_list::spectrum_value_for_equations(int index, float wavenumber) const {
  if (index < 0 || index / 4 >= item_count()) return 0.0f;
  return spectrum(index / 4)->spectrum_value_for_equations(index % 4, wavenumber);
}

// ---------------------------------------------------------------------------

bool Tspectra_list::object_command(const std::string& the_object, const std::string& the_command) {
  // Ends at the first spectrum that accepts the command, so the list order decides when several
  // could.
  for (int i = 0; i < item_count(); ++i)
    if (spectrum(i)->object_command(the_object, the_command)) return true;
  return false;
}

// The name must match exactly, case included. The first spectrum with that name settles the
// answer, even a negative one; a later spectrum of the same name is not asked.
bool Tspectra_list::evaluate_string(const std::string& the_object, const std::string& the_argument, float& number) {
  for (int i = 0; i < item_count(); ++i) {
    if (spectrum(i)->object_name != the_object) continue;
    // A request the spectrum does not answer is not found, never a silent 0.
    return spectrum(i)->evaluate_request(the_argument, number);
  }
  return false;
}

// The first spectrum that can supply the named field fills values, and the rest are not tried.
bool Tspectra_list::fill_field(const std::string& name, int np, float minimum, float maximum, spec_unit_type unit,
                               std::vector<float>& values) {
  for (int i = 0; i < item_count(); ++i)
    if (spectrum(i)->fill_field(name, np, minimum, maximum, unit, values)) return true;
  return false;
}

void Tspectra_list::process_automation_step(double time, int automation_time, int automation_step) {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->process_automation_step(time, automation_time, automation_step);
}

// Finds the spectrum by name without regard to case and sets the value on the first match alone.
// An unknown name changes nothing and is not reported.
void Tspectra_list::set_emissivity(const std::string& the_spectrum, int position, float value) {
  for (int i = 0; i < item_count(); ++i)
    if (upper_case(spectrum(i)->object_name) == upper_case(the_spectrum)) {
      spectrum(i)->set_emissivity(position, value);
      return;
    }
}

// i counts from 1 here. Positions are computed point by point from xval, and the values are a copy
// of y_data, so the caller may alter both. When there is no such spectrum, the two vectors stay as
// they were.
bool Tspectra_list::get_spectrum(int i, std::vector<float>& positions, std::vector<float>& values) const {
  const TSpectrum_simulation* s = spectrum(i - 1);
  if (!s) return false;
  positions.resize(static_cast<std::size_t>(s->no_points));
  for (std::int32_t k = 0; k < s->no_points; ++k) positions[static_cast<std::size_t>(k)] = s->xval(k);
  values = s->y_data;
  return true;
}

// ---------------------------------------------------------------------------

std::string Tspectra_list::column_name(int c) {
  switch (c) {
    case 1: return "Name";
    case 2: return "Weight";
    case 3: return "Type";
    default: return {};
  }
}

std::string Tspectra_list::cell_name(int r, int c) {
  const TSpectrum_simulation* s = spectrum(r - 1);
  if (!s) return {};
  switch (c) {
    case 1: return s->object_name;
    case 2: return single_to_string(s->spectrum_weight, 8, 3);
    case 3: return s->type_spec;
    default: return {};
  }
}

// Rows without a spectrum, the heading row among them, get the plain button colour.
colour_value Tspectra_list::cell_color(int r, int /*c*/) {
  const TSpectrum_simulation* s = spectrum(r - 1);
  return s ? s->color_in_list : colour_button_face;
}

// Name and weight can be edited; text typed into another column is ignored. A weight that does not
// parse leaves the old one in place, and the lists are updated after an accepted weight.
void Tspectra_list::gridSetEditText(int col, int row, const std::string& text) {
  TSpectrum_simulation* s = spectrum(row - 1);
  if (!s) return;
  if (col == 1) {
    s->change_name(text);
  } else if (col == 2) {
    float w = 0.0f;
    if (number_from_string(trim(text), w)) {
      s->spectrum_weight = w;
      update_lists();
    }
  }
}

// ---------------------------------------------------------------------------

void Tspectra_list::save_simulated_spectra_as_measured_spectra() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->save_simulated_spectrum_as_measured_spectrum();
}
void Tspectra_list::save_simulated_spectra_as_target_spectra() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->save_simulated_spectrum_as_target_spectrum();
}
void Tspectra_list::flip_measured_and_target_spectra() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->flip_measured_and_target_spectrum();
}
void Tspectra_list::show_all_target_spectra() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->show_the_target_spectrum();
}
void Tspectra_list::hide_all_target_spectra() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->hide_the_target_spectrum();
}
void Tspectra_list::delete_all_measurements() {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->delete_measurement();
}
void Tspectra_list::set_divide_by_100_option_for_all(bool on) {
  for (int i = 0; i < item_count(); ++i)
    if (!spectrum(i)->is_ellipsometry()) spectrum(i)->divide_by_100 = on;
}

// The formula is remembered so that the dialog can offer it as its starting text next time.
void Tspectra_list::set_experimental_error_limits_for_all_spectra(const std::string& formula) {
  experimental_error_formula = formula;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    // The parentheses make the minus sign apply to the whole formula: a+b becomes -(a+b), where
    // -a+b would negate the first term alone. Each limit is recalculated right after its formula
    // changes.
    s->experimental_error_lower_limit->the_formula = "-(" + formula + ")";
    s->experimental_error_lower_limit->recalc();
    s->experimental_error_upper_limit->the_formula = formula;
    s->experimental_error_upper_limit->recalc();
  }
}

void Tspectra_list::set_experimental_error_limits_for_all_spectra_dialog() {
  const auto answer = user_interaction_service().input_box("Set formula for experimental errors",
                                                           "Enter expresssion: ", experimental_error_formula);
  // Without an answer from the input box, the existing limits and the remembered formula remain.
  if (answer) set_experimental_error_limits_for_all_spectra(*answer);
}

void Tspectra_list::delete_all_r_t_measurements() {
  for (int i = 0; i < item_count(); ++i)
    if (!spectrum(i)->is_ellipsometry()) spectrum(i)->delete_measurement();
}

void Tspectra_list::delete_all_ostrand_r_t_measurements() {
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    if (s->is_ellipsometry()) continue;
    // Names are compared in upper case but must match in full: Reflectance glass is cleared,
    // Reflectance glass 2 is not.
    const std::string n = upper_case(s->object_name);
    if (n == "TRANSMITTANCE" || n == "REFLECTANCE GLASS" || n == "REFLECTANCE COATING") s->delete_measurement();
  }
}

void Tspectra_list::set_all_ranges(float new_min, float new_max, std::int32_t new_np, spec_unit_type unit) {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->set_range(new_min, new_max, new_np, unit);
}

void Tspectra_list::set_all_no_points(std::int32_t n) {
  for (int i = 0; i < item_count(); ++i) spectrum(i)->change_no_points(n);
}

bool Tspectra_list::import_ellipsometry_data_from_woollam_lines(const std::vector<std::string>& the_lines) {
  bool any = false;
  // In this loop the import call stands to the left of the or, so every ellipsometry spectrum
  // receives the lines. With any first, the short circuit would skip the rest after one success.
  // Spectra of other types drop out through the dynamic_cast.
  for (int i = 0; i < count(); ++i)
    if (auto* e = dynamic_cast<TEllipsometry*>(spectrum(i))) any = e->import_from_woollam_lines(the_lines) || any;
  return any;
}

// i counts from 1, and the measured field is what gets written, not the simulated curve.
bool Tspectra_list::export_measured_spectrum_to_text_file(int i, const std::string& file_name) {
  TSpectrum_simulation* s = spectrum(i - 1);
  if (!s) return false;
  return export_spectrum_from(*s->experiment, file_name, 2, false, spectrum_family::form_based);
}

// ---------------------------------------------------------------------------

std::string Tspectra_list::automatic_file_name(const std::string& folder, const std::string& sample,
                                               const std::string& spectrum, float x, float y, float z,
                                               automatic_file_kind kind) {
  // Coordinates enter the name as whole numbers. In the default rounding mode ties go to the even
  // neighbour: 12.4 gives 12, 2.5 gives 2 and 3.5 gives 4. Positions that round alike share a file
  // name.
  auto r = [](float v) { return std::to_string(static_cast<long long>(std::nearbyint(v))); };
  // Export and import both build their names here, so files are found again when folder, sample,
  // coordinates and kind are the same. Changing the pattern cuts the link to files already
  // written.
  const char* ext = kind == automatic_file_kind::xy ? ".xy" : kind == automatic_file_kind::csv ? ".csv" : ".xlsx";
  // The spectrum's name comes with the configuration: it names no folder.
  return folder + "/" + sample + "___" + cleaned_for_file_name(spectrum) + "___" + r(x) + "___" + r(y) + "___" + r(z) + ext;
}

std::string Tspectra_list::automatic_sample_name_problem(const std::string& sample) {
  // An empty result means there is no objection. An empty sample description passes as well and
  // simply leaves its part of the file name blank.
  if (sample.empty() || legal_material_name(sample)) return {};
  return "The sample description \"" + sample +
         "\" cannot be part of a file name (no path separators, \"..\" or control characters)";
}

namespace {
// Shows the problem of a sample description; true when it may name files.
bool sample_names_files(const std::string& sample) {
  const std::string problem = Tspectra_list::automatic_sample_name_problem(sample);
  if (problem.empty()) return true;
  show_error_message(problem);
  return false;
}
}  // namespace

// Writes one file per spectrum. An unusable sample description stops the export before the first
// file; a failed file, in contrast, does not stop the others and just turns the result to false.
bool Tspectra_list::automatic_export_of_measured_spectra(const std::string& folder, const std::string& sample,
                                                         float x, float y, float z, automatic_file_kind kind) {
  if (!sample_names_files(sample)) return false;
  bool all = true;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    const std::string file = automatic_file_name(folder, sample, s->object_name, x, y, z, kind);
    // The record is taken from the measured data in experiment, so simulated values do not enter
    // these files.
    const spectrum_record record = spectrum_record_of(*s->experiment);
    export_result r;
    if (kind == automatic_file_kind::xy) r = write_text_file(file, xy_text(record, text_export_format_of(*s->experiment)));
    else if (kind == automatic_file_kind::csv) r = write_text_file(file, csv_text_fixed(record));
    else r = export_xlsx_file(file, record, s->experiment->x_decimals, s->experiment->y_decimals);
    // Shown whether or not the export succeeded, so that remarks on a written file also reach the
    // user.
    r.messages.show();
    if (!r.ok) all = false;
  }
  return all;
}

// Uses the same names as the automatic export and carries on after a failure. The result is true
// if every spectrum that takes part received its data, which also holds when none takes part.
bool Tspectra_list::automatic_import_of_measured_spectra(const std::string& folder, const std::string& sample,
                                                         float x, float y, float z, automatic_file_kind kind) {
  if (!sample_names_files(sample)) return false;
  bool all = true;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    // A spectrum with import switched off is left out without a message and does not affect the
    // result.
    if (!s->import_measured_data) continue;
    const std::string file = automatic_file_name(folder, sample, s->object_name, x, y, z, kind);
    spectrum_import_result r = kind == automatic_file_kind::xlsx ? import_xlsx_file(file) : s->read_measured_file(file, 2);
    // The import result is passed on without a test here; take_measured_data decides whether it is
    // usable, and its answer counts.
    const bool ok = s->take_measured_data(r, false);
    r.messages.show();
    if (!ok) {
      message_board_message(s->object_name + ": no measured data imported from " + file +
                            " - the previous data are kept and marked as not valid");
      all = false;
    }
  }
  return all;
}

// ---------------------------------------------------------------------------
// Customer databases
// ---------------------------------------------------------------------------

bool Tspectra_list::read_quenta_halvar_spectra(int plate, int position, const std::string& light_source) {
  // Having no database or no form is treated as nothing to do and returns true, so callers need
  // not know whether one is in use.
  if (!customer_databases || !customer_databases->production_table_form_exists()) return true;
  bool ok = true;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    if (s->is_ellipsometry()) continue;
    std::string error;
    // A refusal with an empty error text is passed over quietly; a false result together with a
    // text is what counts as a failure. The error string is created anew for each spectrum, so an
    // old text cannot carry over.
    if (!customer_databases->production_table_fill_field(plate, position, light_source, s->object_name, *s->experiment,
                                                         &error) &&
        !error.empty()) {
      message_board_message(s->object_name + ": " + error);
      ok = false;
    }
  }
  // Runs as a second loop once all fields have been read, and also covers the ellipsometry spectra
  // that the reading loop skipped.
  for (int i = 0; i < item_count(); ++i) spectrum(i)->after_import_action();
  return ok;
}

// Follows the pattern of the plate-based reader but identifies the data by load, position and run,
// and asks for no open form. Here too, a refusal without a text is not a failure.
bool Tspectra_list::read_quenta_spectra(const std::string& load_id, int position_x, int position_y, int run_id) {
  if (!customer_databases) return true;
  bool ok = true;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    if (s->is_ellipsometry()) continue;
    std::string error;
    if (!customer_databases->process_database_fill_field(load_id, position_x, position_y, run_id, s->object_name,
                                                         *s->experiment, &error) &&
        !error.empty()) {
      message_board_message(s->object_name + ": " + error);
      ok = false;
    }
  }
  for (int i = 0; i < item_count(); ++i) spectrum(i)->after_import_action();
  return ok;
}

bool Tspectra_list::export_measured_spectra_to_quenta_halvar_database(int plate, int position, float x, float y,
                                                                      const std::string& light_source) {
  if (!customer_databases || !customer_databases->production_table_form_exists()) return true;
  bool ok = true;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    if (s->is_ellipsometry()) continue;
    Tgeneric_y_field& field = *s->experiment;
    std::string error;
    // The measured data are handed over as a function, so the receiver can ask for a value at a
    // wavenumber of its own choice and interpol supplies it. Unlike in the readers, a false result
    // is a failure even when the error text is empty.
    if (!customer_databases->production_table_save_field(plate, position, x, y, light_source, s->object_name,
                                                         [&field](float wn) { return field.interpol(wn); }, &error)) {
      message_board_message(s->object_name + ": " + error);
      ok = false;
    }
  }
  return ok;
}

bool Tspectra_list::export_simulated_spectra_to_quenta_halvar_database(int /*plate*/, int /*position*/, float /*x*/,
                                                                       float /*y*/,
                                                                       const std::string& /*light_source*/) {
  // The form tested here belongs to the process database, where these values go, not to the
  // production table used for measured spectra.
  if (!customer_databases || !customer_databases->process_database_form_exists()) return true;
  bool ok = true;
  for (int i = 0; i < item_count(); ++i) {
    TSpectrum_simulation* s = spectrum(i);
    if (s->is_ellipsometry()) continue;
    std::string error;
    // The function interpolates the spectrum itself, hence its simulated curve, whereas the
    // measured export passes the experiment field. Name and function are all that is handed over.
    if (!customer_databases->process_database_save_field(s->object_name, [s](float wn) { return s->interpol(wn); },
                                                         &error)) {
      message_board_message(s->object_name + ": " + error);
      ok = false;
    }
  }
  return ok;
}

void register_simulation_types(type_registry& registry) {
  // The name registered is the one the constructor puts into type_spec, so a list stored under its
  // type can be created again by the registry.
  registry.add(form_list_family, type_name_spectra_list,
               [](const std::string& name) { return std::make_unique<Tspectra_list>(name); });
  register_distribution_types(registry);
}
