#include "engine/script_commands.h"

#include <algorithm>
#include <cmath>

#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/script_interpreter.h"

void continue_if_fit_stopped(model_script_target& target, float seconds) {
  const std::uint64_t begin = my_gettickcount();
  // Not-a-number and negative times wait not at all; the wait is bounded.
  const double limit_ms = seconds > 0.0f ? std::min(static_cast<double>(seconds) * 1000.0, 1e12) : 0.0;
  while (target.fitting() && !application_terminating()) {
    const double passed = static_cast<double>(my_gettickcount() - begin);
    if (passed >= limit_ms) break;
    Delay(static_cast<std::uint32_t>(std::min(500.0, limit_ms - passed)));
  }
}

void add_model_commands(script_interpreter& in, model_script_target& t) {
  using L = const script_line&;
  // Runs an action and the recalculation and redraw that follow it.
  auto recalc = [&t](auto action) {
    return [&t, action](L l) {
      action(l);
      t.update_data();
      t.update_plot();
      return true;
    };
  };
  auto plain = [](auto action) {
    return [action](L l) {
      action(l);
      return true;
    };
  };
  auto redraw = [&t](auto action) {
    return [&t, action](L l) {
      action(l);
      t.update_plot();
      return true;
    };
  };
  auto integer = [](L l, int n) { return script_line::to_integer(l.lower(n)); };
  auto number = [](L l, int n) { return script_line::to_number(l.lower(n)); };

  // ----- fit control and recalculation -----
  in.add_line_command("start fit", plain([&t](L) { t.global_start(); }));
  in.add_line_command("stop fit", plain([&t](L) { t.global_stop(); }));
  in.add_item_command("continue if fit stopped", plain([&t, number](L l) { continue_if_fit_stopped(t, number(l, 2)); }));
  in.add_line_command("update data", plain([&t](L) { t.update_data(); }));
  in.add_line_command("update_data", plain([&t](L) { t.update_data(); }));
  in.add_line_command("update plot", plain([&t](L) { t.update_plot(); }));
  in.add_line_command("update special computations", plain([&t](L) { t.update_special_computations(); }));
  in.add_item_command("set number of spectral points",
                      plain([&t, integer](L l) { t.set_all_no_points(integer(l, 2)); }));

  // ----- fit parameters -----
  in.add_line_command("delete all fit parameters", redraw([&t](L) { t.delete_all_fit_parameters(); }));
  in.add_item_command("create fit parameter", recalc([&t, integer](L l) {
                        t.create_fit_parameter(integer(l, 2), integer(l, 3), integer(l, 4), integer(l, 5),
                                               integer(l, 6));
                      }));
  in.add_item_command("create fit parameter by name", recalc([&t](L l) {
                        t.create_fit_parameter_by_name(l.lower(2), l.lower(3), l.lower(4), l.lower(5), l.lower(6));
                      }));
  in.add_item_command("edit fit parameter", recalc([&t](L l) { edit_fit_parameter(t, l.as_written(2)); }));
  in.add_item_command("parameter variation", plain([&t](L) { t.parameter_variation(); }));
  in.add_item_command("repeat parameter variation", plain([&t](L) { t.repeat_parameter_variation(); }));

  // ----- master parameters -----
  in.add_item_command("create master parameter", plain([&t, number, integer](L l) {
                        t.create_master_parameter(l.as_written(2), number(l, 3), integer(l, 4));
                      }));
  in.add_item_command("edit master parameter", recalc([&t](L l) { edit_master_parameter(t, l.as_written(2)); }));
  in.add_item_command("set master parameter", plain([&t](L l) {
                        set_master_parameter_by_name(t, l.as_written(2), t.value_from_name(l.lower(3)));
                      }));
  in.add_item_command("move master parameter", recalc([&t, number](L l) {
                        move_master_parameter_by_name(t, l.as_written(2), number(l, 3), number(l, 4), number(l, 5));
                      }));

  // ----- sample description and position -----
  in.add_line_command("edit sample description", recalc([&t](L) { t.edit_sample_description(); }));
  in.add_line_command("edit sample description exit script after cancel", [&t](L) {
    const bool ok = t.edit_sample_description();
    t.update_data();
    t.update_plot();
    return ok;
  });
  in.add_item_command("set sample description", recalc([&t](L l) {
                        t.set_sample_description(l.as_written(2));
                        t.sample_description_has_changed();
                      }));
  in.add_item_command("set sample position x", recalc([&t](L l) {
                        t.set_sample_position_x(script_line::to_number(l.as_written(2)));
                        t.sample_description_has_changed();
                      }));
  in.add_item_command("set sample position y", plain([&t](L l) {
                        t.set_sample_position_y(script_line::to_number(l.as_written(2)));
                        t.sample_description_has_changed();
                      }));
  in.add_item_command("set sample position z", plain([&t](L l) {
                        t.set_sample_position_z(script_line::to_number(l.as_written(2)));
                        t.sample_description_has_changed();
                      }));
  in.add_item_command("take sample position y from traverse", plain([&t](L l) {
                        t.set_sample_position_y(t.traverse_position(l.as_written(2)));
                        t.sample_description_has_changed();
                      }));
  in.add_item_command("take sample position from x_y_table", plain([&t](L l) {
                        const std::string device = l.as_written(2);
                        t.set_sample_position_x(t.table_position_x(device));
                        t.set_sample_position_y(t.table_position_y(device));
                        t.sample_description_has_changed();
                      }));
  in.add_line_command("increase sample index", redraw([&t](L) { t.increase_sample_index(); }));
  in.add_line_command("reset sample index", redraw([&t](L) { t.reset_sample_index(); }));
  in.add_line_command("edit username", recalc([&t](L) {
                        if (auto name = user_interaction_service().input_box("Username", "Enter name of current user",
                                                                             t.username()))
                          t.set_username(*name);
                      }));

  // ----- materials -----
  in.add_item_command("rename material",
                      plain([&t, integer](L l) { t.rename_material_by_index(integer(l, 2), l.lower(3)); }));
  in.add_item_command("rename material dialog", plain([&t, integer](L l) { t.rename_material_dialog(integer(l, 2)); }));
  in.add_line_command("select material from database", plain([&t](L) { t.select_material_from_database(); }));
  in.add_item_command("save material to database",
                      plain([&t, integer](L l) { t.save_material_to_database(integer(l, 2)); }));
  in.add_line_command("update database lists", plain([&t](L) { t.update_database_lists(); }));
  in.add_item_command("append material to excel file",
                      recalc([&t](L l) { t.append_material_data_to_excel_file(l.lower(2), l.lower(3)); }));

  // ----- objects by name -----
  // "object command, name, a, b , c" offers "a,b,c" (items trimmed, lower
  // case) to the object "name"; "simple object command" offers item 3 as
  // written and ignores further items.
  in.add_item_command("object command", plain([&t](L l) {
    const auto commas = std::count(l.command_line().begin(), l.command_line().end(), ',');
    std::string command;
    if (commas >= 2) {
      command = l.lower(3);
      for (int k = 4; k <= commas + 1; ++k) command += "," + l.lower(k);
    }
    t.object_command(l.lower(2), command);
  }));
  in.add_item_command("simple object command", plain([&t](L l) { t.object_command(l.as_written(2), l.as_written(3)); }));

  // ----- layer stacks and simulated spectra -----
  in.add_item_command("assign layer stack to spectrum simulation object",
                      plain([&t](L l) { t.assign_layer_stack_to_spectrum_simulation(l.lower(2), l.lower(3)); }));
  in.add_item_command("assign selected database material to layer", plain([&t](L l) {
                        t.assign_selected_database_material_to_layer(script_line::to_index(l.lower(2)),
                                                                     script_line::to_index(l.lower(3)));
                      }));
  in.add_item_command("show pane wizard", plain([&t](L l) {
                        t.show_pane_wizard(script_line::to_integer(l.as_written(2)),
                                           script_line::to_integer(l.as_written(3)));
                      }));
  in.add_item_command("import pane wizard spectra from window text file", plain([&t, integer](L l) {
                        t.import_pane_wizard_spectra_from_window_text_file(integer(l, 2), integer(l, 3));
                      }));
  in.add_item_command("generate new substrate", plain([&t](L l) {
                        t.generate_new_substrate(l.lower(2), l.lower(3), l.lower(4), l.lower(5), l.lower(6),
                                                 l.lower(7), l.lower(8));
                      }));
  in.add_item_command("generate new substrate correction range",
                      plain([&t](L l) { t.generate_new_substrate_correction_range(l.lower(2), l.lower(3)); }));
  in.add_item_command("generate new substrate reset correction range",
                      plain([&t](L) { t.generate_new_substrate_reset_correction_range(); }));
  in.add_item_command("set emissivity", recalc([&t, integer](L l) {
                        t.set_emissivity(l.lower(2), integer(l, 3), t.value_from_name(l.lower(4)));
                      }));
  in.add_line_command("flip measured and target spectra", plain([&t](L) { t.flip_measured_and_target_spectra(); }));
  in.add_line_command("flip target and measured spectra", plain([&t](L) { t.flip_measured_and_target_spectra(); }));
  in.add_line_command("save simulated as measured spectra", plain([&t](L) { t.save_simulated_as_measured_spectra(); }));
  in.add_line_command("save simulated as target spectra", plain([&t](L) { t.save_simulated_as_target_spectra(); }));
  in.add_item_command("store angle dependent reference", plain([&t, integer](L l) {
                        t.store_angle_dependent_reference(l.lower(2), integer(l, 3), script_line::to_formula(l.lower(4)),
                                                          script_line::to_formula(l.lower(5)), 0.0f);
                      }));
  in.add_item_command("load angle dependent reference", plain([&t, integer](L l) {
                        t.load_angle_dependent_reference(l.lower(2), integer(l, 3), script_line::to_formula(l.lower(4)),
                                                         script_line::to_formula(l.lower(5)), 0.0f);
                      }));
  in.add_line_command("edit climate", plain([&t](L) { t.edit_climate(); }));
  in.add_line_command("edit window tilt angle", plain([&t](L) { t.edit_window_tilt_angle(); }));
}
