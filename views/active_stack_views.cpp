#include "views/active_stack_views.h"

#include <algorithm>
#include <cstdio>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

void read_options(object_stream& stream, std::vector<std::string>& options) {
  const std::int32_t n = stream.read_count32(4, "fit option count");
  options.assign(static_cast<std::size_t>(n), std::string());
  for (auto& o : options) o = read_record_text(stream, "fit option");
}

void write_options(object_stream& stream, const std::vector<std::string>& options) {
  stream.write_i32(static_cast<std::int32_t>(options.size()));
  for (const auto& o : options) save_string_to_stream(o, stream);
}

// A text without its last three characters (a blank and a two-character unit).
std::string without_unit(const std::string& text) { return text.size() > 3 ? text.substr(0, text.size() - 3) : std::string(); }

// A Single written with 15 significant digits (as the stack grid takes it).
std::string single_text(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(v));
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// active_layer_stack_view

active_layer_stack_view::active_layer_stack_view() {
  type_spec = "Active layer stack view";
  sectors_x_ = 10;
  sectors_y_ = 8;
  width = 5000;
  height = 2000;
  draw_lines = true;
  use_functions = true;
  color_scheme = 0;
  required_object_generation = 4.89f;
  adapt_arrays();
}

void active_layer_stack_view::adapt_arrays() {
  check_cells_against_stream(static_cast<std::uint64_t>(std::max(0, sectors_x_)), 1);
  fit_option.resize(static_cast<std::size_t>(std::max(0, sectors_x_ - 2)));
}

void active_layer_stack_view::load_config(object_stream& stream) {
  active_view_grid::load_config(stream);
  the_index = stream.read_i32();
  read_options(stream, fit_option);
}

void active_layer_stack_view::store_config(object_stream& stream) {
  active_view_grid::store_config(stream);
  view_engine* e = engine();
  the_index = e && the_object ? e->view_layer_stack_position(the_object) : -1;
  stream.write_i32(the_index);
  write_options(stream, fit_option);
}

void active_layer_stack_view::update_pointers() {
  the_object = nullptr;
  view_engine* e = engine();
  if (!e) {
    show_error_message("Error: VEXOR not found as owner of this object!");
    return;
  }
  the_object = e->view_layer_stack_at(the_index);
}

void active_layer_stack_view::take_source(vexor_object* object) {
  the_object = object;
  if (view_engine* e = engine(); e && object && e->view_layer_stack_position(object) >= 0) name = object->object_name;
}

std::string active_layer_stack_view::column_name(int column) {
  if (column == 6) return has_stack() ? name : std::string();
  return active_view_grid::column_name(column);
}

bool active_layer_stack_view::has_stack() {
  view_engine* e = engine();
  return e && the_object && e->view_layer_stack_position(the_object) >= 0;
}

std::string active_layer_stack_view::text(int i, int j) {
  const bool stack = has_stack();
  const auto cell = [&](int column) {
    return stack ? trim(engine()->view_layer_stack_cell(the_object, i - 1, column)) : std::string("test");
  };
  if (i == 1) {
    switch (j) {
      case 1: return stack ? name : "Not assigned";
      case 2: return "Material:";
      case 3: return "Thickness:";
      case 7: return "Fit option:";
      default: return {};
    }
  }
  switch (j) {
    case 2: return cell(2);
    case 3: return cell(3);
    case 5: return !cell(3).empty() && stack ? "Insert above" : "";
    case 6: return !cell(3).empty() && stack ? "Delete" : "";
    case 7: {
      const std::size_t k = static_cast<std::size_t>(i - 2);
      if (k >= fit_option.size()) return {};
      view_engine* e = engine();
      return e ? e->view_fit_option_short_text(fit_option[k]) : fit_option[k];
    }
    default: return {};
  }
}

void active_layer_stack_view::vexor_update() {
  if (view_engine* e = engine()) {
    e->update_data();
    e->update_plot();
  }
}

void active_layer_stack_view::thickness_entry(const std::string& first) {
  number_refusals refusals;
  refusals.not_a_number = [](const std::string& answer) {
    return answer + " could not be converted to a number. Try again!";
  };
  refusals.out_of_range = [](const std::string&) {
    return std::string("No negative value is allowed here. Try again!");
  };
  const auto v = ask_number("Thickness change", "Enter new thickness: ", first, {.minimum = 0.0}, refusals);
  // A cancelled box answers its preset, as the box always did, when that is
  // a thickness.
  double preset = 0.0;
  if (v)
    engine()->view_layer_stack_set_cell(the_object, selected_sector_x - 1, 3, general_number_text(*v, 7));
  else if (double_from_string(trim(first), preset) && preset >= 0.0)
    engine()->view_layer_stack_set_cell(the_object, selected_sector_x - 1, 3, first);
}

void active_layer_stack_view::step_thickness(double step) {
  const std::string text = trim(engine()->view_layer_stack_cell(the_object, selected_sector_x - 1, 3));
  float v = 0.0f;
  if (text.empty() || !number_from_string(trim(without_unit(text)), v)) return;
  float sum = static_cast<float>(v + step);
  if (sum < 0.0f) sum = 0.0f;
  engine()->view_layer_stack_set_cell(the_object, selected_sector_x - 1, 3, single_text(sum));
}

void active_layer_stack_view::return_key_action() {
  if (!has_stack() || selected_sector_x < 2) return;
  view_engine& e = *engine();
  const int x = selected_sector_x, k = x - 2;
  switch (selected_sector_y) {
    case 2:
      e.view_layer_stack_choose_material(the_object, x - 1);
      break;
    case 3:
      thickness_entry(without_unit(trim(e.view_layer_stack_cell(the_object, x - 1, 3))));
      break;
    case 5:
      if (e.view_layer_stack_insert(the_object, x)) {
        const std::size_t at = std::min(fit_option.size(), static_cast<std::size_t>(k + 1));
        fit_option.insert(fit_option.begin() + static_cast<std::ptrdiff_t>(at), std::string());
      }
      adjust_no_columns();
      break;
    case 6:
      if (e.view_layer_stack_delete(the_object, x - 1) && static_cast<std::size_t>(k) < fit_option.size())
        fit_option.erase(fit_option.begin() + k);
      adjust_no_columns();
      break;
    case 7:
      if (x > 2 && x < static_cast<int>(fit_option.size()) + 2)
        if (auto option = e.view_edit_fit_option(fit_option[static_cast<std::size_t>(k)]))
          fit_option[static_cast<std::size_t>(k)] = *option;
      break;
    default:
      return;
  }
  vexor_update();
}

void active_layer_stack_view::number_action(const std::string& digit) {
  if (!has_stack() || selected_sector_x < 2 || selected_sector_y != 3) return;
  thickness_entry(digit);
  vexor_update();
}

void active_layer_stack_view::action_f4() {
  if (!has_stack() || selected_sector_x < 2) return;
  if (selected_sector_y == 2) engine()->view_layer_stack_cycle_material(the_object, selected_sector_x - 1, true);
  if (selected_sector_y == 3) step_thickness(1.0);
  vexor_update();
}

void active_layer_stack_view::action_f5() {
  if (!has_stack() || selected_sector_x < 2) return;
  if (selected_sector_y == 2) engine()->view_layer_stack_cycle_material(the_object, selected_sector_x - 1, false);
  if (selected_sector_y == 3) step_thickness(-1.0);
  vexor_update();
}

void active_layer_stack_view::adjust_no_columns() {
  if (has_stack()) {
    const int n = engine()->view_layer_stack_item_count(the_object);
    if (n != sectors_x_ - 1) sectors_x_ = n + 1;
  }
  sectors_x_ = std::max(sectors_x_, 10);
  set_fill_color_array(true);
  adapt_arrays();
}

void active_layer_stack_view::execute_command(const std::string& command) {
  active_view_grid::execute_command(command);
  if (command == "generate fit parameters") generate_fit_parameters();
}

void active_layer_stack_view::generate_fit_parameters() {
  if (!has_stack()) return;
  const std::string caption = the_object->object_name;
  for (std::size_t k = 0; k < fit_option.size(); ++k)
    if (!fit_option[k].empty())
      the_boss->object_command(caption, "generate fit parameters of subobject " + std::to_string(k) +
                                            " for level 1 with option " + fit_option[k]);
}

// ---------------------------------------------------------------------------
// active_material_list_view

active_material_list_view::active_material_list_view() {
  type_spec = "Active material list view";
  sectors_x_ = 10;
  sectors_y_ = 5;
  width = 5000;
  height = 1200;
  draw_lines = true;
  use_functions = true;
  color_scheme = 0;
  required_object_generation = 4.89f;
  fit_option.resize(9);
}

void active_material_list_view::load_config(object_stream& stream) {
  active_view_grid::load_config(stream);
  // The columns follow the material list loaded before; the colours the
  // record holds stay (the scheme colours only the cells it adds).
  const colorref stored_line_color = line_color;
  const auto stored_fill_color = fill_color;
  adjust_no_columns();
  line_color = stored_line_color;
  if (!use_functions)
    for (std::size_t c = 0; c < std::min(stored_fill_color.size(), fill_color.size()); ++c)
      for (std::size_t r = 0; r < std::min(stored_fill_color[c].size(), fill_color[c].size()); ++r)
        fill_color[c][r] = stored_fill_color[c][r];
  read_options(stream, fit_option);
}

void active_material_list_view::store_config(object_stream& stream) {
  active_view_grid::store_config(stream);
  write_options(stream, fit_option);
}

std::string active_material_list_view::text(int i, int j) {
  if (i == 1) {
    switch (j) {
      case 1: return "Materials";
      case 2: return "Name:";
      case 4: return "Fit level";
      default: return {};
    }
  }
  view_engine* e = engine();
  const int k = i - 2;
  const std::string name = e && k < e->view_material_count() ? e->view_material_name(k) : std::string();
  switch (j) {
    case 2: return name;
    case 3: return name.empty() ? "" : "Delete";
    case 4: return name.empty() || static_cast<std::size_t>(k) >= fit_option.size() ? "" : fit_option[static_cast<std::size_t>(k)];
    default: return {};
  }
}

void active_material_list_view::return_key_action() {
  view_engine* e = engine();
  if (!e || selected_sector_x < 2) return;
  const int k = selected_sector_x - 2;
  if (selected_sector_y == 3) {
    if (k >= e->view_material_count()) return;
    e->view_delete_material(k);
    if (e->view_material_count() != static_cast<int>(fit_option.size()) &&
        static_cast<std::size_t>(k) < fit_option.size())
      fit_option.erase(fit_option.begin() + k);
    adjust_no_columns();
  } else if (selected_sector_y == 4) {
    if (k >= e->view_material_count() || static_cast<std::size_t>(k) >= fit_option.size()) return;
    auto& ui = user_interaction_service();
    std::string& entry = fit_option[static_cast<std::size_t>(k)];
    std::string preset = entry;
    for (;;) {
      const std::string answer =
          ui.input_box(e->view_material_name(k), "Enter fit level (0:frozen, 1:standard, 2:advanced): ", preset)
              .value_or(preset);
      if (answer.empty() || answer == "0" || answer == "1" || answer == "2") {
        entry = answer == "0" ? "" : answer;
        break;
      }
      if (!ui.interactive() && answer == preset) return;
      preset = answer;
    }
  } else {
    return;
  }
  e->update_data();
  e->update_plot();
}

void active_material_list_view::adjust_no_columns() {
  if (view_engine* e = engine()) {
    const int m = e->view_material_count();
    sectors_x_ = m + 1;
    fit_option.resize(static_cast<std::size_t>(std::max(0, m)));
  }
  sectors_x_ = std::max(sectors_x_, 10);
  set_fill_color_array(true);
}

void active_material_list_view::execute_command(const std::string& command) {
  active_view_grid::execute_command(command);
  if (command == "generate fit parameters") generate_fit_parameters();
}

void active_material_list_view::generate_fit_parameters() {
  view_engine* e = engine();
  if (!e) return;
  for (std::size_t k = 0; k < fit_option.size(); ++k)
    if (!fit_option[k].empty()) e->view_generate_material_fit_parameters(static_cast<int>(k));
}

void register_active_stack_view_types() {
  object_types().add(view_element_family, "Active layer stack view",
                     [](const std::string&) -> std::unique_ptr<vexor_object> {
                       return std::make_unique<active_layer_stack_view>();
                     });
  object_types().add(view_element_family, "Active material list view",
                     [](const std::string&) -> std::unique_ptr<vexor_object> {
                       return std::make_unique<active_material_list_view>();
                     });
}
