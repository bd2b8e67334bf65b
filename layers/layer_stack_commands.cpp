// Requests of formulas, script commands, the sheet resistance, the design-file
// imports and the superlattice conversion of a layer stack (operations of
// Tlayer_controller, declared in layers/layer_stack.h).
#include "layers/layer_stack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/engine_services.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/spectral_units.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "layers/layer_stack_detail.h"
#include "layers/layer_stack_list.h"
#include "layers/measured_coating_data.h"
#include "optical_constants/material.h"

using layer_stack_detail::as_simple;
using layer_stack_detail::busy_guard;

namespace {

// A stack file a script command names, kept inside `folder`: a relative name
// is taken below it, an absolute one must already lie in it; a name with "..",
// a control character, or one that leads out of the folder (also through a
// link) is refused with `problem`. Back slashes of older scripts separate
// folders as slashes do.
std::string script_file_inside(const std::string& folder, std::string name, std::string& problem) {
  namespace fs = std::filesystem;
  problem.clear();
  std::replace(name.begin(), name.end(), '\\', '/');
  bool legal = !name.empty() && name.find("..") == std::string::npos;
  for (unsigned char c : name) legal = legal && c >= 0x20 && c != 0x7F;
  if (!legal) {
    problem = name + " is no legal filename!";
    return {};
  }
  if (folder.empty()) {
    problem = "No database folder is set for " + name;
    return {};
  }
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  const fs::path wanted = fs::path(name).is_absolute() ? fs::path(name) : fs::path(folder) / name;
  const fs::path full = fs::weakly_canonical(wanted, ec);
  const auto rel = full.lexically_relative(base);
  if (ec || rel.empty() || *rel.begin() == ".." || rel.is_absolute()) {
    problem = name + " lies outside the folder " + folder;
    return {};
  }
  return full.string();
}

std::vector<const Tlayer_controller*> stacks_summing;

}  // namespace

// ===================================================================
// requests and commands
// ===================================================================

bool Tlayer_controller::evaluate_request(const std::string& the_argument, float& the_number) {
  static const char* requests[] = {"Reflectance at", "Transmittance at", "Absorption at", "Sheet resistance"};
  const std::string arg = lower_case(the_argument);
  int which = -1;
  for (int k = 0; k < 4; ++k) {
    const std::string r = lower_case(requests[k]);
    if (arg.compare(0, r.size(), r) == 0) {
      which = k;
      break;
    }
  }
  if (which < 0) return false;
  if (which == 3) {
    the_number = sheet_resistance();
    return true;
  }
  float wavenumber = 0;
  if (!wavenumber_from_strings(item_from_string(the_argument, 3), item_from_string(the_argument, 4), wavenumber)) {
    show_error_message("Error in function evaluation! Argument:" + the_argument);
    return true;
  }
  if (old_records.empty() && !prepare_layer_list(false)) return true;
  prepare_wavenumber(wavenumber, 0.0f);
  float R = 0, T = 0;
  basic_multilayer_calculation(wavenumber, 0.0f, 0, R, T);
  the_number = which == 0 ? R : which == 1 ? T : 1.0f - R - T;
  return true;
}

bool Tlayer_controller::object_command(const std::string& the_object, const std::string& the_command) {
  if (the_object == object_name) {
    const std::string first = trim(item_from_string_comma(the_command, 1));
    if (the_command == "import dns") return import_dns("test file"), true;
    // Scripts come with configurations from elsewhere: the files they name
    // stay inside the database folders of stack definitions.
    const bool from_file = first == "load from file";
    if (from_file || first == "load from pre-defined panes") {
      const std::string database = program_wide_settings().database_path;
      std::string problem;
      const std::string fn = script_file_inside(from_file ? database : (database.empty() ? database : database + "/panes"),
                                                trim(item_from_string_comma(the_command, 2)), problem);
      if (fn.empty())
        show_error_message("Layer stack command \"" + first + "\" refused: " + problem);
      else
        import_text_as_stack(fn, false, true, false);
      return true;
    }
    // The fit parameter commands arrive written with a capital initial too.
    if (lower_case(the_command).rfind("generate fit parameters for level", 0) == 0) {
      std::int32_t level = 0;
      integer_from_string(item_from_string_blank(the_command, 6), level);
      generate_fit_parameters_by_level(level, {});
      return true;
    }
    if (lower_case(the_command).rfind("generate fit parameters of subobject", 0) == 0) {
      std::int32_t sub = 0, level = 0;
      integer_from_string(item_from_string_blank(the_command, 6), sub);
      integer_from_string(item_from_string_blank(the_command, 9), level);
      generate_fit_parameters_of_subobject_by_level(sub, level, item_from_string_blank(the_command, 12));
      return true;
    }
    return false;
  }
  bool result = false;
  for (auto& l : the_list)
    if (auto* m = dynamic_cast<measured_coating*>(l.get()); m && lower_case(m->my_coating_name) == the_object)
      result = m->process_command(the_command);
  return result;
}

// 1 / (sum of 1/R over the layers that are not halfspaces, R > 1e-10); 1e20 for a sum <= 1e-20.
float Tlayer_controller::sheet_resistance() {
  busy_guard guard(stacks_summing, this);
  if (!guard.entered) return 1e20f;
  double sum = 0;
  for (auto& l : the_list) {
    if (l->type_id == halfspace_id) continue;
    const double R = l->sheet_resistance();
    if (R > 1e-10) sum += 1.0 / R;
  }
  return sum <= 1e-20 ? 1e20f : static_cast<float>(1.0 / sum);
}

namespace {
// The lines of a stack design file (a final CR removed), or nothing with
// the message shown: such files are refused beyond the size of the stack's
// object files, like the text form of stacks.
std::optional<std::vector<std::string>> text_lines(const std::string& file) {
  bool too_large = false;
  const auto text = read_file_text_or_show_refusal(file, object_file_limit, refusal_shown::as_error, nullptr, &too_large);
  if (!text) {
    if (!too_large) show_error_message(file + "\n\rNo access to file!");
    return std::nullopt;
  }
  return lines_of_text(*text);
}
}  // namespace

bool Tlayer_controller::import_dns(const std::string& the_file) {
  const auto read = text_lines(the_file);
  if (!read) return false;
  const std::vector<std::string>& lines = *read;
  // An odd last line (a material without thickness) is left out.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    grid_row = 2;
    auto* film = dynamic_cast<simple_layer*>(new_item("Thin film"));
    if (!film) continue;
    bool found = false;
    film->df_ptr = layer_materials::pointer_to_df(the_df_list, trim(lines[i]), found, false);
    double nm = 0;
    film->thickness = double_from_string(trim(replace_comma_by_point(lines[i + 1])), nm) ? static_cast<float>(nm * 1e-7) : 0.0f;
    film->name_update();
  }
  update_plot();
  return true;
}

bool Tlayer_controller::save_dns(const std::string& filename) {
  prepare_layer_list_new();
  for (auto& l : the_list)
    if (dynamic_cast<measured_coating*>(l.get())) {
      show_error_message(
          "Error: The layer stack to be saved seems to contain a layer with measured data.\n\rPlease use the binary "
          "file format in order to save this stack!");
      return false;
    }
  std::vector<generic_layer*> items;
  for (auto& l : the_list) items.push_back(l.get());
  if (!materials_in_database(items)) return false;
  std::string text;
  for (int i = 1; i + 1 < static_cast<int>(simple_layer_list.size()); ++i) {
    simple_layer* s = simple_layer_list[static_cast<std::size_t>(i)];
    if (!s->coherent) continue;
    text += s->material_name() + "\r\n" + trim(single_to_string(static_cast<float>(s->thickness * 1e7), 12, 2)) + "\r\n";
  }
  std::string error;
  if (!save_file_atomically(filename, text, &error)) {
    show_error_message(error);
    return false;
  }
  return true;
}

bool Tlayer_controller::import_customer_format_1(const std::string& the_file) {
  const auto read = text_lines(the_file);
  if (!read) return false;
  const std::vector<std::string>& lines = *read;
  for (const std::string& line : lines) {
    std::size_t k = 0;
    while (k < line.size() && (std::isdigit(static_cast<unsigned char>(line[k])) || line[k] == '.')) ++k;
    double nm = 0;
    if (!double_from_string(line.substr(0, k), nm)) nm = 0;
    grid_row = 2;
    auto* film = dynamic_cast<simple_layer*>(new_item("Thin film"));
    if (!film) continue;
    bool found = false;
    film->df_ptr = layer_materials::pointer_to_df(the_df_list, line.substr(k), found, false);
    film->thickness = static_cast<float>(nm * 1e-7);
    film->name_update();
  }
  update_plot();
  return true;
}

void Tlayer_controller::build_sound_insulation_stack(std::vector<std::string>& mylist) {
  mylist.clear();
  for (auto& l : the_list)
    if (auto* s = as_simple(l.get()); s && !s->coherent) {
      mylist.push_back(s->material_name());
      mylist.push_back(std::to_string(std::lround(s->thickness * 10000.0)));
    }
}

void Tlayer_controller::delete_stack_keeping_halfspaces() {
  for (int r = item_count() - 1; r >= 2; --r) {
    grid_row = r;
    delete_item();
  }
}

bool Tlayer_controller::convert_superlattices_into_normal_layers() {
  // Every layer between the halfspaces is replaced; fit parameters, views and
  // the KM fit of the configuration may point at them.
  if (engine_main_window* engine = find_engine_main_window(this))
    for (int i = 1; i + 1 < item_count(); ++i)
      if (!engine->part_delete_ok(static_cast<const fit_object*>(item(i)))) {
        show_error_message("The superlattices were not converted: some of the layers are still in use.");
        return false;
      }
  if (!prepare_layer_list_new()) return false;
  // The plain layers between the halfspaces, top to bottom, written as layer
  // info lines and read back; the halfspaces stay.
  const int n = static_cast<int>(simple_layer_list.size());
  std::vector<std::string> lines;
  for (int i = n - 2; i >= 1; --i) {
    simple_layer* l = simple_layer_list[static_cast<std::size_t>(i)];
    if (dynamic_cast<measured_coating*>(l) || dynamic_cast<inverted_measured_coating*>(l)) {
      show_error_message(
          "Error: The layer stack to be saved seems to contain a layer with measured data.\n\rPlease use the binary "
          "file format in order to save this stack!");
      return false;
    }
    bool supported = true;
    lines.push_back(write_infoline(l, &supported));
    if (!supported) return false;
  }
  Tlayer_controller scratch;
  scratch.the_df_list = the_df_list;
  scratch.the_stacks = the_stacks;
  scratch.grid_row = 0;
  bool ok = true;
  for (const std::string& line : lines) ok = scratch.read_infoline(line, false) && ok;
  std::unique_ptr<generic_layer> top = std::move(the_list.front());
  std::unique_ptr<generic_layer> bottom = std::move(the_list.back());
  the_list.clear();
  the_list.push_back(std::move(top));
  for (auto& l : scratch.the_list) the_list.push_back(std::move(l));
  scratch.the_list.clear();
  the_list.push_back(std::move(bottom));
  last_layer = nullptr;
  row_count = std::max(2, item_count() + 1);
  data_changed = true;
  update_layer_index();
  update_plot();
  return ok;
}
