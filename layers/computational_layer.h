#pragma once
// Plain records on which the optics kernels run: one computational layer per
// entry of a stack's flattened list, the coherent parts (an_interface) and the
// incoherent layers (a_space) cut from it, and the reusable work buffers.
//
// Orientation: entry 0 is the stack's last item (normally its bottom
// halfspace), entry N-1 its first item. For angles of incidence up to 90
// degrees the light arrives from entry N-1. The low-index end of a range is
// its "top", the high-index end its "bottom".
//
// Units: wavenumber nu in 1/cm, thickness in cm, angles in degrees.
// Optical constants: eps = re + i im with im >= 0 for absorption; the
// refractive index n + i k = sqrt(eps) with k >= 0; a wave exp(2 pi i nu q z)
// decays for Im q > 0.

#include <Eigen/Core>

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace layers {

using complex = std::complex<double>;

// Type numbers of the layer objects, as far as the kernels look at them.
enum layer_type_id : int {
  simple_layer_type = 1,
  halfspace_type = 2,
  var_thick_layer_type = 5,
  anisotropic_layer_type = 9,
  thin_film_type = 10,
  thick_layer_type = 11,
  thickness_averaging_type = 12,
  measured_coating_type = 14,
  plate_type = 15,
  glass_coating_type = 16,
  screen_print_type = 17,
  inverted_measured_coating_type = 18,
  scattering_layer_type = 20,
};

// Source of a complex dielectric function: eps at a wavenumber (1/cm).
using dielectric_source = std::function<complex(double wavenumber)>;
// Source of the Kubelka-Munk coefficients K (absorption) and S (scattering), 1/cm.
struct km_coefficients {
  double K = 0.0, S = 0.0;
};
using scattering_source = std::function<km_coefficients(double wavenumber)>;

struct computational_layer {
  int type_id = simple_layer_type;
  bool coherent = true;
  double thickness = 0.0;  // cm

  // Dielectric function at the current wavenumber, held as Singles.
  float re_epsilon = 1.0f, im_epsilon = 0.0f;
  // Out-of-plane (z) dielectric function of an anisotropic layer.
  float re_epsilon2 = 1.0f, im_epsilon2 = 0.0f;
  // Optional sources; prepare_wavenumber fills the fields above from them.
  dielectric_source dielectric_function;
  dielectric_source dielectric_function_z;

  // Rough interface governing the boundary between this entry and entry-1:
  // factors on the reflection and transmission amplitudes at the current wavenumber.
  bool has_rough_interface = false;
  float rho_correction = 1.0f, tau_correction = 1.0f;

  // Incoherent entries: multiple-reflection orders inside the layer.
  bool incoherent_all_reflections = true;
  std::array<float, 7> incoherent_reflection_factors{1, 1, 1, 1, 1, 1, 1};

  // Variable-thickness and thickness-averaging layers.
  double thickness_variation = 0.0;  // cm
  int profile = 1;                   // 1 sinc, 2 Gaussian, other: no interference terms

  // Screen print: covered fraction of the area.
  float area_fraction = 0.5f;

  // Scattering layer: K and S at the current wavenumber, and their source.
  km_coefficients scattering_properties;
  scattering_source scattering_properties_source;

  // Measured coating, plate, glass coating (and an inverted one, which carries
  // the values of the coating it inverts): spectra at the current wavenumber.
  float interpol_reflectance_top = 0.0f, interpol_reflectance_bottom = 0.0f, interpol_transmittance = 0.0f;
  bool flipped = false;

  // Working values written by the kernels for the current wavenumber and angle.
  complex epsilon_c{1.0, 0.0};  // eps
  complex n_gen_c{1.0, 0.0};    // q = sqrt(eps - (n_a sin theta)^2), Im q >= 0
  float n_gen = 0.0f, kappa_gen = 0.0f;
  float rho_re = 0.0f, rho_im = 0.0f, tau_re = 0.0f, tau_im = 0.0f;

  bool is_var_thick() const { return type_id == var_thick_layer_type || type_id == thickness_averaging_type; }
  bool is_anisotropic() const { return type_id == anisotropic_layer_type; }
  complex epsilon() const { return {re_epsilon, im_epsilon}; }
};

// Fills re/im_epsilon (and the z values and K, S) of every layer that has a
// source, for one wavenumber. Layers without a source keep their values.
void prepare_wavenumber(std::span<computational_layer> layers, double wavenumber);

// One coherent part: the coherent layers strictly between the incoherent
// entries (or halfspaces) layer_index_top and layer_index_bottom.
struct an_interface {
  int layer_index_top = 0, layer_index_bottom = 0;
  int var_thick_layer_index = -1;
  double thickness = 0.0;
  bool is_measured = false;
  bool contains_var_thick_layer = false;
  float position_top_in_stack = 0.0f;

  complex ampl_refl_top, ampl_refl_bottom, ampl_trans_top, ampl_trans_bottom;
  double intensity_refl_top = 0, intensity_refl_bottom = 0, intensity_trans_top = 0, intensity_trans_bottom = 0;
  double intensity_diffuse_refl_top = 0, intensity_diffuse_refl_bottom = 0;
  double intensity_diffuse_trans_top = 0, intensity_diffuse_trans_bottom = 0;
  Eigen::Matrix2d iteration_matrix_ttop = Eigen::Matrix2d::Zero(), iteration_matrix_rtop = Eigen::Matrix2d::Zero();
  Eigen::Matrix2d iteration_matrix_tbot = Eigen::Matrix2d::Zero(), iteration_matrix_rbot = Eigen::Matrix2d::Zero();
};

// One incoherent layer between two coherent parts.
struct a_space {
  int layer_index = 0;
  float position_top_in_stack = 0.0f;

  double internal_transmittance = 0, internal_diffuse_transmittance = 0;
  double r_total_top = 0, r_total_bottom = 0;
  double s_inc = 0, s_ainc = 0, s_inc_q_correction = 0, s_ainc_q_correction = 0;
  // Power absorbed by the standing waves next to the faces (compute_intensity_flow):
  // at the top face (position_top_in_stack, towards entry 0) and the bottom face.
  double face_absorption_top = 0, face_absorption_bottom = 0;
  double km_tc = 0, km_td = 0, km_rc = 0, km_rd = 0, km_t_coll = 0;
  Eigen::Matrix2d iteration_matrix_t = Eigen::Matrix2d::Zero(), iteration_matrix_r = Eigen::Matrix2d::Zero();
};

// Per-layer amplitude arrays of the wave routines (one entry per layer).
struct wave_arrays {
  std::vector<complex> wave_inc, wave_ainc, wave_inc_reverse, wave_ainc_reverse;
  std::vector<complex> refl_total_bottom, refl_total_top, nenner, phase_mem;
};

// Scratch space of the kernels; sized once per list, reused by every call.
struct optics_workspace {
  std::vector<int> number_array;  // plate table of the compact kernels
  std::vector<complex> rho, rho_r, tau, tau_r, phase, phase2;
  std::vector<const computational_layer*> media;  // anisotropic kernel
  void reserve(std::size_t n);

  // The kernels compute s and p together. A call for one polarisation keeps
  // the other one here, with a key holding every input it was computed from;
  // the next call takes it only when its own inputs match the key byte for
  // byte, compared in place (the usual sequence: s, then p, of the same point).
  struct result_memo {
    bool valid = false;
    std::vector<unsigned char> key;
    double R[2] = {0, 0}, T[2] = {0, 0};
  };
  result_memo plain_memo;
  // The same for the thin-film path of compute_r_t: per entry eps and q, per
  // coherent part its amplitudes for s and p, per incoherent layer its
  // internal transmittance (see stack_kernel.cpp for the layout).
  struct stack_memo {
    bool valid = false;
    std::vector<unsigned char> key;
    std::vector<double> values;
  };
  stack_memo thin_film_memo;
  std::vector<double> pair_scratch;  // coefficients of the s and p recursions
};

// A stack's computational list with its parts; filled by the layer stack.
struct computational_list {
  std::vector<computational_layer> simple_layer_list;
  std::vector<an_interface> interface_list;
  std::vector<a_space> space_list;
  std::vector<float> bottom_position;  // cm, summed thickness before each entry
  int no_incoherent_layers = 0;
  int no_var_thick_layers = 0;
  // Optional scattering-loss factor F(wavenumber, depth in nm) applied at every
  // boundary inside coherent parts in place of the rough-interface factors.
  std::function<double(double wavenumber, double depth_nm)> scattering_loss_factor;
  optics_workspace workspace;
  wave_arrays waves;

  int size() const { return static_cast<int>(simple_layer_list.size()); }
  // 2 when the list holds a scattering layer, else 1.
  int number_of_channels() const;
};

// Cuts simple_layer_list into coherent parts and incoherent layers and sets
// bottom_position (thick layers, screen prints and non-coherent simple and
// scattering layers are incoherent; a second variable layer in one part is
// left out of it). Returns false when the list has fewer than two entries.
bool cut_into_parts(computational_list& list);

}  // namespace layers
