/*
 * Builds, stores and loads the special computations and runs the list that owns them. Each class
 * stores its parent's fields first and then its own, and the matching load must read in the same
 * order, because fields are told apart by position. Blocks that came with later generations are
 * gated by program_object_version when writing and by file_object_version when reading. The list
 * writes an item's type_spec ahead of its data, and create_special_computation turns that text
 * back into an object that then loads itself. Duplicating runs the same store and load through
 * memory. Requests and commands find their item by name.
 */
#include "fitting/special_computations.h"

#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"

namespace {

void show_text(const std::string& text) { user_interaction_service().show_message("Special computation", text); }

}  // namespace

generic_special_computation::generic_special_computation() : nv_generic_vexor_object("Dummy") {
  // This text is also the stored type name, so it has to match an entry of
  // create_special_computation. Derived constructors run later and replace it together with the
  // required generation.
  type_spec = "Generic special computation";
  color_in_list = 0xC0C0C0;
  required_object_generation = 2.0f;
}

generic_special_computation::~generic_special_computation() = default;

// Warns but does not stop the write, since nothing is returned or thrown. A function fluctuation
// needs 3.41, so writing it at generation 3.32 shows the message and then stores it.
void generic_special_computation::check_generation_for_writing() const {
  if (static_cast<long double>(program_object_version) >= static_cast<long double>(required_object_generation)) return;
  show_text(name + "\n\r" + "Special computation object reports error!!" + "\n\r" +
       "Object generation of file is too low to save the object." + "\n\r" +
       "Required object generation: " + single_to_string(required_object_generation, 6, 4));
}

void generic_special_computation::store_config(object_stream& stream) {
  // Every derived store_config in this file ends up here through its parent, so the check runs
  // once per stored object, before its first byte.
  check_generation_for_writing();
  stream.write_bool(automatic_update);
  stream.write_i32(static_cast<std::int32_t>(color_in_list));
  write_type_name(stream, name);
}

void generic_special_computation::load_config(object_stream& stream) {
  // The three values are read into locals first, so a read that throws leaves the object's base
  // fields as they were.
  const bool a = stream.read_bool();
  const colour_value c = static_cast<colour_value>(stream.read_i32());
  const std::string n = read_type_name(stream);
  automatic_update = a;
  color_in_list = c;
  name = n;
}

void generic_special_computation::edit() { show_text("Nothing to edit in this generic object!"); }
void generic_special_computation::re_compute() { show_text("Nothing to compute in this generic object!"); }
void generic_special_computation::note_not_available() {
  // The flag belongs to the object, so a computation that is updated repeatedly posts the message
  // once, while another object still posts its own.
  if (told_not_available_) return;
  told_not_available_ = true;
  message_board_message(name + ": the " + type_spec + " computation is not available in this engine.");
}
void generic_special_computation::export_to_workbook() { show_text("Nothing to export in this generic object!"); }
void generic_special_computation::export_to_file() { show_text("Nothing to export in this generic object!"); }

bool generic_special_computation::accept_value(int column, const std::string& text) {
  if (column != 1) return false;
  name = utf8_substr(text, 0, name_capacity);
  // The label takes the cut name rather than the typed text, so the tree and the object agree.
  if (use_treeview && my_tree_node) my_tree_node->set_text(name);
  return true;
}

void generic_special_computation::create_treeview_item(object_tree_node*& parent) {
  // Without a parent node that is in a tree, my_tree_node keeps its value; code that adds child
  // nodes therefore tests it first.
  if (use_treeview && parent && parent->in_tree()) my_tree_node = parent->add_child(name, this);
}

bool generic_special_computation::evaluate_request(const std::string& /*request*/, float& value) {
  // The value is set even when the request is refused, so a caller that ignores the result reads 0
  // and not an old number.
  value = 0.0f;
  return false;
}

bool generic_special_computation::object_command(const std::string& object_name, const std::string& command) {
  // True means that the name matched, not that the command was known: an unknown command does
  // nothing but still ends the list's search.
  if (lower_case(object_name) != lower_case(name)) return false;
  if (command == "update") re_compute();
  return true;
}

// ----- colour box -----

color_box::color_box() : graphics_parameters(std::make_unique<xy_plotparameter_object>()) {
  type_spec = "Color box";
  // With 0 the generation check stays silent at any non-negative generation; the gates in
  // store_color_box_fields decide what an older generation receives.
  required_object_generation = 0.0f;
  xy_plotparameter_object& p = *graphics_parameters;
  p.title = "Color box";
  p.title_height = 7.0f;
  p.frame_mode = 3;
  p.line_mode = 12;
  p.grid_line_mode = 1;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.pen_grid = 7;
  p.x_axis->set_layout("x-axis", "a*", "", 0, -20.0f, 20.0f, 5.0f, 50.0f, 200.0f);
  p.y_axis->set_layout("y-axis", "b*", "", 0, -20.0f, 20.0f, 5.0f, 35.0f, 150.0f);
}

color_box::~color_box() = default;

// Creates the average spectrum on first need and keeps an existing one. Its title takes the name
// held at that moment, which is why loading reads the base fields, including the name, before it
// can get here. A later rename does not alter the title.
void color_box::generate_average_spectrum_object_if_necessary() {
  if (!compute_average_spectrum || average_spectrum) return;
  average_spectrum = std::make_unique<nv_generic_y_field>(name + ": Average spectrum");
  average_spectrum->owner = this;
  if (use_treeview && my_tree_node) average_spectrum->create_treeview_item(my_tree_node);
}

// The gates are tested in rising order, and load_color_box_fields must mirror both their order and
// their comparisons. At generation 4.0, for example, the display block is written (above 2.56),
// while the average, the export spectrum and the systematic flag are left out.
void color_box::store_color_box_fields(object_stream& stream) {
  stream.write_i32(number_of_fluctuations);
  save_string_to_stream(the_spectrum, stream);
  graphics_parameters->store_config(stream);
  if (generation_above(program_object_version, gate_color_box_display)) {
    stream.write_bool(show_color_background);
    stream.write_bool(show_targetbox);
    stream.write_bool(show_data);
    stream.write_f32(targetbox_astar_min);
    stream.write_f32(targetbox_astar_max);
    stream.write_f32(targetbox_bstar_min);
    stream.write_f32(targetbox_bstar_max);
    stream.write_i32(targetbox_r);
    stream.write_i32(targetbox_g);
    stream.write_i32(targetbox_b);
    stream.write_i32(colorbackground_astar_intervals);
    stream.write_i32(colorbackground_bstar_intervals);
  }
  if (generation_above(program_object_version, gate_color_box_average)) {
    stream.write_bool(compute_average_spectrum);
    if (compute_average_spectrum) {
      // The flag may have been switched on without an object having been created yet; this call
      // makes sure the next line has one to store.
      generate_average_spectrum_object_if_necessary();
      average_spectrum->store_config(stream);
    }
  }
  if (generation_above(program_object_version, gate_color_box_export_spectrum))
    save_string_to_stream(the_export_spectrum, stream);
  if (generation_from(program_object_version, gate_color_box_systematic)) stream.write_bool(systematic_variation);
}

void color_box::load_color_box_fields(object_stream& stream) {
  number_of_fluctuations = stream.read_i32();
  the_spectrum = load_string_from_stream(stream);
  // The plot parameters are read into a new object and swapped in when complete, so a failed read
  // keeps the old ones, though the two fields above are already replaced. Pointers to the former
  // plot parameters do not survive a successful load.
  auto plot = std::make_unique<xy_plotparameter_object>();
  plot->load_config(stream);
  graphics_parameters = std::move(plot);
  // Data without this block leaves the display fields at their present values, which are the
  // defaults in a newly created object. The later optional fields are reset instead.
  if (generation_above(file_object_version, gate_color_box_display)) {
    show_color_background = stream.read_bool();
    show_targetbox = stream.read_bool();
    show_data = stream.read_bool();
    targetbox_astar_min = stream.read_f32();
    targetbox_astar_max = stream.read_f32();
    targetbox_bstar_min = stream.read_f32();
    targetbox_bstar_max = stream.read_f32();
    targetbox_r = stream.read_i32();
    targetbox_g = stream.read_i32();
    targetbox_b = stream.read_i32();
    colorbackground_astar_intervals = stream.read_i32();
    colorbackground_bstar_intervals = stream.read_i32();
  }
  // Reset first, so data from before the average existed does not keep a flag set earlier. An
  // average spectrum that already exists is not removed.
  compute_average_spectrum = false;
  if (generation_above(file_object_version, gate_color_box_average)) {
    compute_average_spectrum = stream.read_bool();
    if (compute_average_spectrum) {
      generate_average_spectrum_object_if_necessary();
      average_spectrum->load_config(stream);
    }
  }
  the_export_spectrum.clear();
  if (generation_above(file_object_version, gate_color_box_export_spectrum))
    the_export_spectrum = load_string_from_stream(stream);
  // The gate stands left of && so that the byte is read only when it was stored; older data gives
  // false without moving the stream.
  systematic_variation = generation_from(file_object_version, gate_color_box_systematic) && stream.read_bool();
}

void color_box::store_config(object_stream& stream) {
  generic_special_computation::store_config(stream);
  store_color_box_fields(stream);
}

void color_box::load_config(object_stream& stream) {
  generic_special_computation::load_config(stream);
  load_color_box_fields(stream);
}

namespace {
float mean_of_first(const std::vector<float>& v, std::int32_t n) {
  // Averages at most n values and never more than the vector holds; zero or negative n counts as
  // none and gives 0. With values 1, 2, 3 and n = 2 the result is 1.5; with n = 20 all three are
  // used and it is 2.
  const std::size_t count = std::min(v.size(), n > 0 ? static_cast<std::size_t>(n) : std::size_t{0});
  if (count == 0) return 0.0f;
  double s = 0.0;
  for (std::size_t i = 0; i < count; ++i) s += v[i];
  return static_cast<float>(s / static_cast<double>(count));
}
}  // namespace

float color_box::astar_average() const { return mean_of_first(a_star, number_of_fluctuations); }
float color_box::bstar_average() const { return mean_of_first(b_star, number_of_fluctuations); }

// Answers from the values now held and starts no run, so the numbers are those of the last
// computation.
bool color_box::evaluate_request(const std::string& request, float& value) {
  const std::string r = lower_case(request);
  value = 0.0f;
  if (r == "delta_e") value = delta_e;
  else if (r == "a* average") value = astar_average();
  else if (r == "b* average") value = bstar_average();
  else return false;
  return true;
}

// ----- function fluctuations -----

optical_function_fluctuation::optical_function_fluctuation() {
  // Runs after the colour box constructor, so type and generation are replaced while the plot
  // layout set there stays.
  type_spec = "Optical function fluctuation";
  required_object_generation = 3.32f;
}

void optical_function_fluctuation::store_config(object_stream& stream) {
  color_box::store_config(stream);
  // The two strings have the same form, so exchanging them here or in load_config would swap x and
  // y without any error.
  save_string_to_stream(function_x, stream);
  save_string_to_stream(function_y, stream);
}

void optical_function_fluctuation::load_config(object_stream& stream) {
  color_box::load_config(stream);
  function_x = load_string_from_stream(stream);
  function_y = load_string_from_stream(stream);
}

function_fluctuation::function_fluctuation() {
  type_spec = "Function fluctuation";
  required_object_generation = 3.41f;
}

// Both parameter variation classes call this and append after function_y; a field added at the end
// here would shift their data as well.
void function_fluctuation::store_config(object_stream& stream) {
  color_box::store_config(stream);
  save_string_to_stream(function_x, stream);
  save_string_to_stream(function_y, stream);
}

void function_fluctuation::load_config(object_stream& stream) {
  color_box::load_config(stream);
  function_x = load_string_from_stream(stream);
  function_y = load_string_from_stream(stream);
}

// ----- parameter variations -----

special_computation_parameter_variation::special_computation_parameter_variation() {
  type_spec = "Parameter variation";
  required_object_generation = 3.52f;
}

// The binding goes ahead of the parameter record because the record is stored, and later read,
// according to the binding's kind.
void special_computation_parameter_variation::store_config(object_stream& stream) {
  function_fluctuation::store_config(stream);
  stream.write_f32(sc_parameter_variation_min);
  stream.write_f32(sc_parameter_variation_max);
  stream.write_i32(sc_parameter_variation_np);
  the_parameter_binding.store(stream);
  if (generation_above(program_object_version, gate_parameter_variation_range_mode)) {
    stream.write_i32(range_mode);
    stream.write_i32(synchronize_graph_index);
  } else {
    // This generation has no place for the two settings, so each one that differs from 0 is
    // reported and then dropped. An object with range_mode 2 written at 3.9 is thus stored without
    // it and loads as 0, an absolute range.
    const std::string head = name + " reports problem writing a consistent configuration.\n\r";
    if (range_mode != 0) show_text(head + "The parameter range must be absolute");
    if (synchronize_graph_index != 0) show_text(head + "The option to synchronize the graph must be switched off.");
  }
  sc_parameter_variation_the_parameter.store_config(stream, the_parameter_binding.kind);
  if (generation_above(program_object_version, gate_parameter_variation_offsets)) {
    save_string_to_stream(offset_function_x, stream);
    save_string_to_stream(offset_function_y, stream);
  }
}

void special_computation_parameter_variation::load_config(object_stream& stream) {
  function_fluctuation::load_config(stream);
  // The 3 and 4 match the three 4-byte values read next: min, max and np.
  stream.require(3, 4, "parameter variation");
  sc_parameter_variation_min = stream.read_f32();
  sc_parameter_variation_max = stream.read_f32();
  sc_parameter_variation_np = stream.read_i32();
  the_parameter_binding = fit_parameter_binding::read(stream);
  // Data without these fields means an absolute range and no synchronised graph, so earlier
  // settings must not remain when loading over a used object.
  range_mode = 0;
  synchronize_graph_index = 0;
  if (generation_above(file_object_version, gate_parameter_variation_range_mode)) {
    range_mode = stream.read_i32();
    synchronize_graph_index = stream.read_i32();
  }
  // Needs the binding read above, whose kind is passed on to the record; reading the record
  // earlier would use the kind of the previous parameter.
  sc_parameter_variation_the_parameter.load_config(stream, the_parameter_binding.kind);
  offset_function_x.clear();
  offset_function_y.clear();
  if (generation_above(file_object_version, gate_parameter_variation_offsets)) {
    offset_function_x = load_string_from_stream(stream);
    offset_function_y = load_string_from_stream(stream);
  }
}

// Replaces the colour box's answers instead of adding to them: "delta_e" and the two averages are
// refused by a parameter variation.
bool special_computation_parameter_variation::evaluate_request(const std::string& request, float& value) {
  const std::string r = lower_case(request);
  value = 0.0f;
  if (r == "minimum_x") value = minimum_x;
  else if (r == "maximum_x") value = maximum_x;
  else if (r == "minimum_y") value = minimum_y;
  else if (r == "maximum_y") value = maximum_y;
  else return false;
  return true;
}

special_computation_2_parameter_variation::special_computation_2_parameter_variation() {
  type_spec = "2 parameter variation";
  required_object_generation = 4.58f;
}

void special_computation_2_parameter_variation::store_config(object_stream& stream) {
  function_fluctuation::store_config(stream);
  // Tested once for both parameters, so their two blocks have the same shape. Each runs min, max,
  // np, binding, optional range mode, record; without the gate both modes load as 0.
  const bool range_modes = generation_above(program_object_version, gate_parameter_variation_range_mode);
  stream.write_f32(sc_parameter_variation_1_min);
  stream.write_f32(sc_parameter_variation_1_max);
  stream.write_i32(sc_parameter_variation_1_np);
  the_parameter_1_binding.store(stream);
  if (range_modes) stream.write_i32(range_mode_1);
  sc_parameter_variation_the_parameter_1.store_config(stream, the_parameter_1_binding.kind);
  stream.write_f32(sc_parameter_variation_2_min);
  stream.write_f32(sc_parameter_variation_2_max);
  stream.write_i32(sc_parameter_variation_2_np);
  the_parameter_2_binding.store(stream);
  if (range_modes) stream.write_i32(range_mode_2);
  sc_parameter_variation_the_parameter_2.store_config(stream, the_parameter_2_binding.kind);
  save_string_to_stream(z_function, stream);
  stream.write_bool(automatic_export_to_workbook);
}

void special_computation_2_parameter_variation::load_config(object_stream& stream) {
  function_fluctuation::load_config(stream);
  const bool range_modes = generation_above(file_object_version, gate_parameter_variation_range_mode);
  stream.require(3, 4, "parameter variation");
  sc_parameter_variation_1_min = stream.read_f32();
  sc_parameter_variation_1_max = stream.read_f32();
  sc_parameter_variation_1_np = stream.read_i32();
  the_parameter_1_binding = fit_parameter_binding::read(stream);
  // The mode sits between binding and record. Reading it when it was not stored would take the
  // first four bytes of the record and shift everything after it.
  range_mode_1 = range_modes ? stream.read_i32() : 0;
  sc_parameter_variation_the_parameter_1.load_config(stream, the_parameter_1_binding.kind);
  stream.require(3, 4, "parameter variation");
  sc_parameter_variation_2_min = stream.read_f32();
  sc_parameter_variation_2_max = stream.read_f32();
  sc_parameter_variation_2_np = stream.read_i32();
  the_parameter_2_binding = fit_parameter_binding::read(stream);
  range_mode_2 = range_modes ? stream.read_i32() : 0;
  sc_parameter_variation_the_parameter_2.load_config(stream, the_parameter_2_binding.kind);
  z_function = load_string_from_stream(stream);
  automatic_export_to_workbook = stream.read_bool();
}

// ----- polynomial fit -----

polynomial_fit::polynomial_fit()
    : the_polynome(std::make_unique<nv_y_field>("Result: The obtained polynome")),
      the_points(std::make_unique<nv_generic_xy_field>("The data points")) {
  type_spec = "Polynomial fit";
  required_object_generation = 4.18f;
  // Differs from the base default: a new fit takes part in the list's update_data at once, until a
  // stored flag replaces the setting.
  automatic_update = true;
  the_polynome->owner = this;
  the_points->owner = this;
  the_points->set_data({}, {});  // no points until they are added
}

polynomial_fit::~polynomial_fit() = default;

void polynomial_fit::store_config(object_stream& stream) {
  generic_special_computation::store_config(stream);
  stream.write_i32(polynome_degree);
  the_polynome->store_config(stream);
  the_points->store_config(stream);
}

void polynomial_fit::load_config(object_stream& stream) {
  generic_special_computation::load_config(stream);
  polynome_degree = stream.read_i32();
  // Curve and points are loaded into new objects and swapped in together, so a failed read cannot
  // leave a new curve beside old points. The base fields and the degree are already taken over by
  // then. Pointers to the former two objects become invalid on success.
  auto curve = std::make_unique<nv_y_field>("Result: The obtained polynome");
  auto points = std::make_unique<nv_generic_xy_field>("The data points");
  curve->owner = this;
  points->owner = this;
  curve->load_config(stream);
  points->load_config(stream);
  the_polynome = std::move(curve);
  the_points = std::move(points);
}

// ----- the list -----

std::unique_ptr<generic_special_computation> create_special_computation(const std::string& type_name) {
  // These texts must equal the type_spec set by each constructor, since store_action writes that
  // and duplicate_item passes it back here. A new type needs an entry here and a name of at most
  // 30 characters to fit the 31-byte field with its zero; the longest now, "Optical function
  // fluctuation", has 28. Owner and main window are left to the caller.
  if (type_name == "Generic special computation") return std::make_unique<generic_special_computation>();
  if (type_name == "Color box") return std::make_unique<color_box>();
  if (type_name == "Optical function fluctuation") return std::make_unique<optical_function_fluctuation>();
  if (type_name == "Function fluctuation") return std::make_unique<function_fluctuation>();
  if (type_name == "Parameter variation") return std::make_unique<special_computation_parameter_variation>();
  if (type_name == "2 parameter variation") return std::make_unique<special_computation_2_parameter_variation>();
  if (type_name == "Polynomial fit") return std::make_unique<polynomial_fit>();
  return nullptr;
}

nv_special_computations_list::nv_special_computations_list(std::string name) : nv_generic_list(std::move(name)) {
  type_spec = "Special computation list";
}

// The cast is unchecked and relies on the list holding nothing but special computations, which is
// what new_item and duplicate_item add. Row 1 is the first element of the_list.
generic_special_computation* nv_special_computations_list::computation(int i) const {
  return static_cast<generic_special_computation*>(item_of_row(i));
}

vexor_object* nv_special_computations_list::new_item(const std::string& type_name) {
  std::unique_ptr<generic_special_computation> item = create_special_computation(type_name);
  if (!item) {
    const std::string text = "View controller warning: Object of type " + type_name + " could not be created!";
    // During a load the exception makes the whole load fail; otherwise the user sees the text and
    // the list stays unchanged.
    if (loading_items_) throw object_load_error(text);
    show_error_message(text);
    return nullptr;
  }
  // The pointer is copied at creation, so the_boss has to be set before items are added.
  item->main_window = the_boss;
  item->owner = this;
  // Taken before the move, which leaves item empty.
  generic_special_computation* raw = item.get();
  the_list.push_back(std::move(item));
  // The grid has a heading row above the items, so three items need at least four rows. A larger
  // row_count is left alone.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  return raw;
}

void nv_special_computations_list::load_config(object_stream& stream) {
  // Must come before the base class load, so that a refusal leaves the list and the views'
  // pointers untouched.
  refuse_reading_over_items_in_use(*this);  // views point at the computations
  nv_generic_list::load_config(stream);
}

void nv_special_computations_list::load_action(int i, object_stream& stream) {
  const std::string type_name = read_type_name(stream);
  grid_row = 0;
  // While loading, new_item throws by itself; this covers a call outside a load, where it returns
  // null.
  if (!new_item(type_name)) throw object_load_error("Object of type " + type_name + " could not be created");
  // Here i counts from 0, unlike in computation(). The new item was appended at the end, so this
  // reaches it only when items are loaded in order into a list that began empty. The item is in
  // the list before its data is read.
  the_list.at(static_cast<std::size_t>(i))->load_config(stream);
  data_changed = true;
}

void nv_special_computations_list::store_action(int i, object_stream& stream) {
  vexor_object& item = *the_list.at(static_cast<std::size_t>(static_cast<std::int16_t>(i)));
  // The type name comes first because load_action has to create the right class before it can read
  // the data.
  write_type_name(stream, item.type_spec);
  item.store_config(stream);
}

void nv_special_computations_list::update_data() {
  for (int i = 1; i <= item_count(); ++i)
    if (computation(i)->automatic_update) computation(i)->re_compute();
}

void nv_special_computations_list::explicit_update_data() {
  for (int i = 1; i <= item_count(); ++i) computation(i)->re_compute();
}

bool nv_special_computations_list::evaluate_string(const std::string& object_name, const std::string& request,
                                                   float& value) {
  // The first item of that name settles the answer, even when it refuses the request. Case matters
  // here, whereas object_command ignores it in the generic comparison.
  for (int i = 1; i <= item_count(); ++i)
    if (computation(i)->name == object_name) return computation(i)->evaluate_request(request, value);
  value = 0.0f;
  return false;
}

bool nv_special_computations_list::object_command(const std::string& object_name, const std::string& command) {
  for (int i = 1; i <= item_count(); ++i)
    if (computation(i)->object_command(object_name, command)) return true;
  return false;
}

void nv_special_computations_list::edit_item() {
  if (generic_special_computation* c = computation(grid_row)) c->edit();
}

void nv_special_computations_list::delete_item() {
  generic_special_computation* c = computation(grid_row);
  if (!c) return;
  // Asked before anything changes, so a refusal leaves list, tree and grid as they were.
  if (!can_this_object_be_deleted(*c)) return;
  // Row 1 is element 0, hence the minus one. Erasing destroys the object, so c must not be used
  // afterwards.
  the_list.erase(the_list.begin() + (grid_row - 1));
  // Keeps at least the heading and one row: deleting the last item leaves row_count at 2, while
  // going from three items to two takes it from 4 to 3.
  if (row_count > 2) --row_count;
  update_my_tree_node();
  refresh_window();
}

// The copy is made in memory: the item's data at the program's generation,
// read back into a new item of the same type.
void nv_special_computations_list::duplicate_item() {
  generic_special_computation* source = computation(grid_row);
  if (!source) return;
  object_stream s;
  // Stores through the virtual method, so the fields of derived classes are included, and the
  // generation message can appear here too.
  source->store_config(s);
  s.seek(0);
  std::unique_ptr<generic_special_computation> copy = create_special_computation(source->type_spec);
  if (!copy) return;
  const float saved = file_object_version;
  // The load gates look at file_object_version, but these bytes were written at the program's
  // generation. If a file of generation 3.0 had been read before and its value stayed in force,
  // the average block stored by a 4.75 program would be skipped and the following reads would be
  // misplaced.
  file_object_version = program_object_version;
  try {
    copy->load_config(s);
  } catch (const stream_error& e) {
    // Put back before the message; the copy has not joined the list yet, so a failed duplicate
    // changes nothing there.
    file_object_version = saved;
    show_error_message(std::string("Error: the object could not be duplicated: ") + e.what());
    return;
  }
  file_object_version = saved;
  // The copy does not pass through new_item, so main window, owner and row count are set here in
  // the same way. It keeps the source's name and stands behind it, so evaluate_string goes on
  // answering from the source until one of them is renamed.
  copy->main_window = the_boss;
  copy->owner = this;
  the_list.push_back(std::move(copy));
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  update_my_tree_node();
  refresh_window();
}

std::string nv_special_computations_list::column_name(int c) {
  if (c == 1) return "Name";
  if (c == 2) return "Type";
  return {};
}

std::string nv_special_computations_list::cell_name(int r, int c) {
  const generic_special_computation* item = computation(r);
  if (!item) return {};
  if (c == 1) return item->name;
  if (c == 2) return item->type_spec;
  return {};
}

// The column comes before the row here, the reverse of cell_name.
bool nv_special_computations_list::gridSetEditText(int col, int row, const std::string& text) {
  generic_special_computation* item = computation(row);
  const bool taken = item && item->accept_value(col, text);
  if (taken) data_changed = true;
  // Refreshes after a refusal too, so the cell shows the stored name again and not the typed text;
  // after a change it shows the name as cut.
  refresh_window();
  return taken;
}
