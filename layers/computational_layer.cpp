/*
 * Refreshes layer records for one wavenumber and cuts a flattened layer list into coherent parts
 * separated by incoherent layers. The cut walks the entries once with a running thickness and one
 * open part, which an incoherent entry closes before opening the next. A successful cut therefore
 * leaves one more part than incoherent layers, and neighbouring parts share the index of the layer
 * between them. Run the cut again after changing types, coherence flags or thicknesses, because it
 * stores copies of what it derives from them.
 */
#include "layers/computational_layer.h"

#include "core/message_board.h"

namespace layers {

void prepare_wavenumber(std::span<computational_layer> layers, double wavenumber) {
  for (computational_layer& L : layers) {
    if (L.dielectric_function) {
      const complex eps = L.dielectric_function(wavenumber);
      L.re_epsilon = static_cast<float>(eps.real());
      L.im_epsilon = static_cast<float>(eps.imag());
    }
    if (L.dielectric_function_z) {
      const complex eps = L.dielectric_function_z(wavenumber);
      L.re_epsilon2 = static_cast<float>(eps.real());
      L.im_epsilon2 = static_cast<float>(eps.imag());
    }
    if (L.scattering_properties_source) L.scattering_properties = L.scattering_properties_source(wavenumber);
  }
}

void optics_workspace::reserve(std::size_t n) {
  const std::size_t size = n + 1;
  // The size of rho stands for all six buffers, which grow together here and never shrink.
  if (rho.size() >= size) return;
  for (auto* v : {&rho, &rho_r, &tau, &tau_r, &phase, &phase2}) v->resize(size);
  number_array.reserve(size);
  media.reserve(size);
}

int computational_list::number_of_channels() const {
  for (const computational_layer& L : simple_layer_list)
    if (L.type_id == scattering_layer_type) return 2;
  return 1;
}

bool cut_into_parts(computational_list& list) {
  list.interface_list.clear();
  list.space_list.clear();
  list.no_incoherent_layers = 0;
  list.no_var_thick_layers = 0;
  const int N = list.size();
  list.bottom_position.assign(static_cast<std::size_t>(N), 0.0f);
  list.workspace.reserve(static_cast<std::size_t>(N));
  list.waves = {};
  // The old parts are already cleared, so a list that is too short does not keep those of an
  // earlier cut.
  if (N < 2) return false;
  float T = 0.0f;
  list.interface_list.emplace_back();
  list.interface_list.back().layer_index_top = 0;
  for (int i = 0; i < N; ++i) {
    computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(i)];
    // Fetched anew for each entry, since the push_back below can move the records and invalidate
    // the reference.
    an_interface& part = list.interface_list.back();
    float& P = list.bottom_position[static_cast<std::size_t>(i)];
    const int type = L.type_id;
    // The coherent flag counts only for simple and scattering layers: a thin film stays coherent
    // and a thick layer incoherent whatever it says.
    const bool incoherent = type == thick_layer_type || type == screen_print_type ||
                            ((type == simple_layer_type || type == scattering_layer_type) && !L.coherent);
    if (i == 0 || i == N - 1) {
      // the ends act as halfspaces whatever their type
      if (i == N - 1) part.layer_index_bottom = i;
      P = T;
      continue;
    }
    if (incoherent) {
      if (type == screen_print_type) part.is_measured = false;
      part.layer_index_bottom = i;
      ++list.no_incoherent_layers;
      a_space space;
      space.layer_index = i;
      space.position_top_in_stack = T;
      P = T;
      T += static_cast<float>(L.thickness);
      list.space_list.push_back(space);
      // With thicknesses 0, 1, 5, 2, 0 and entry 2 incoherent, the parts span 0-2 and 2-4, the
      // second starts at 6, and bottom_position becomes 0, 0, 1, 6, 8.
      an_interface next;
      next.layer_index_top = i;
      next.position_top_in_stack = T;
      list.interface_list.push_back(next);
      continue;
    }
    switch (type) {
      case simple_layer_type:
      case scattering_layer_type:
      case thin_film_type:
        P = T;
        T += static_cast<float>(L.thickness);
        break;
      case halfspace_type:
        part.layer_index_bottom = i;
        P = T;
        break;
      case var_thick_layer_type:
      case thickness_averaging_type:
        ++list.no_var_thick_layers;
        // A second variable layer is still counted, but T does not advance and its bottom_position
        // stays 0.
        if (part.contains_var_thick_layer) {
          message_board_message("More than 1 var thick layer in stack!");
          break;
        }
        part.contains_var_thick_layer = true;
        part.var_thick_layer_index = i;
        P = T;
        T += static_cast<float>(L.thickness);
        part.thickness += L.thickness;
        break;
      case anisotropic_layer_type:  // no position, no thickness
        break;
      case measured_coating_type:
      case plate_type:
      case glass_coating_type:
      case inverted_measured_coating_type:
        part.is_measured = true;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace layers
