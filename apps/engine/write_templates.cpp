// The configuration templates of the engine's program folder, written by the
// engine's own writer when the program is built:
//
//   engine_templates <folder>
//
// writes into <folder> (the engine program's folder)
//   new.vx2     "Empty configuration": what a new engine window holds, the
//               layer stack "Standard" of two halfspaces and one spectrum
//   start.vx2   "Start configuration" and the configuration the program opens
//               without arguments: a 1 mm glass substrate (constant
//               refractive index 1.52) as thick layer between the two
//               halfspaces of "Standard", and the spectra page, so the main
//               view shows the glass's reflectance from the first start;
//               its spectra have 461 points (5 nm steps), fine enough for
//               the fringes of the films a person adds
//   new.oqd, start.oqd, empty.oqd
//               the same for the designer variant
// Exit status 0 when every file was written, 1 otherwise.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "simulation/spectra_list.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

bool write(TVEXOR_98_main& m, const fs::path& file) {
  if (m.save_configuration_file(file.string())) return true;
  std::cerr << "engine_templates: " << file.string() << " could not be written\n";
  return false;
}

// A material of constant refractive index n over 182 .. 3333 nm (the spectra
// of a new configuration span 200 .. 2500 nm), or nullptr.
template <class Model>
vexor_object* constant_index_material(vexor_object* item, float n) {
  auto* model = dynamic_cast<Model*>(item);
  if (!model) return nullptr;
  model->set_range(3000.0f, 55000.0f, 261, spec_unit_type::wavenumber);
  auto* term = dynamic_cast<const_refr_index*>(model->suscept_list->new_term("Constant refractive index"));
  if (!term) return nullptr;
  term->the_value = n;
  model->suscept_list->data_changed = true;
  model->update_data();
  return item;
}

// Puts a 1 mm glass substrate between the halfspaces of the first stack.
bool add_glass_substrate(TVEXOR_98_main& m) {
  vexor_object* item = m.the_df_list->new_item(type_name_df_model);
  if (!item) return false;
  item->change_name("glass");
  vexor_object* glass = constant_index_material<nv_df_model>(item, 1.52f);
  if (!glass) glass = constant_index_material<Tdf_model>(item, 1.52f);
  Tlayer_controller* stack = m.stacks->stack(0);
  if (!glass || !stack || stack->item_count() != 2) return false;
  stack->grid_row = 2;
  auto* layer = dynamic_cast<simple_layer*>(stack->new_item("Thick layer"));
  if (!layer) return false;
  layer->df_ptr = dynamic_cast<dielectric_function_link*>(glass);
  layer->thickness = 0.1f;  // cm
  layer->coherent = false;
  return true;
}

constexpr std::int32_t start_spectrum_points = 461;

template <class Engine>
bool write_templates(const fs::path& folder, const std::string& extension, bool with_empty) {
  bool ok = true;
  {
    Engine empty;
    ok = write(empty, folder / ("new" + extension)) && ok;
    if (with_empty) ok = write(empty, folder / ("empty" + extension)) && ok;
  }
  Engine start;
  if (!add_glass_substrate(start)) {
    std::cerr << "engine_templates: the glass substrate of the start configuration could not be made\n";
    ok = false;
  }
  // 5 nm steps over the spectra's 200 .. 2500 nm, so that the fringes of a
  // thin film (a 100 nm film's minimum at 400 nm) show.
  start.the_spectra->set_all_no_points(start_spectrum_points);
  start.views->create_view_of_spectra();
  start.update_data();
  return write(start, folder / ("start" + extension)) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: engine_templates <folder>\n";
    return 2;
  }
  // Unattended: nobody answers a question; errors are printed.
  show_error_message_popups = false;
  message_board().add_listener([](message_board_model::change, const std::string& line) { std::cerr << line << '\n'; });
  const fs::path folder = argv[1];
  std::error_code ec;
  fs::create_directories(folder, ec);
  const bool engine = write_templates<TVEXOR_98_main>(folder, ".vx2", false);
  const bool designer = write_templates<TPallax_designer>(folder, ".oqd", true);
  return engine && designer ? 0 : 1;
}
