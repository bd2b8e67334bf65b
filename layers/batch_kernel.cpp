/*
 * Computes reflectance and transmittance of one layer stack at many spectral points, several
 * points per vector operation. The entry points check the list and the column sizes and return
 * false, with the results untouched, when the batch path cannot take them. Otherwise they flatten
 * the layers into a plan of plain arrays, pick a vector unit at run time, run the kernel of that
 * width and copy the results out. The whole-list, flow and partial variants share run_stack_path;
 * the plain multilayer variant fills its own plan. Plans and columns point into the
 * batch_workspace and the inputs, so neither may be changed or shared with a concurrent call while
 * a batch runs.
 */
#include "layers/batch_kernel.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <numbers>
#include <vector>

#include "layers/batch_kernel_detail.h"
#include "layers/batch_kernel_impl.h"
#include "layers/lane_pair.h"
#include "layers/optics_math.h"
#include "layers/plate_kernel_common.h"
#include "layers/stack_kernel.h"

namespace layers {

namespace batch_detail {

// Borrows the vectors of `in` without copying. The angle columns are not set here; the callers add
// them only when each point has its own angle.
columns columns_of(const spectral_inputs& in) {
  columns c;
  c.points = in.points();
  c.wavenumber = in.wavenumbers.data();
  c.re = in.re_epsilon.data();
  c.im = in.im_epsilon.data();
  c.rho_correction = in.rho_correction.data();
  c.tau_correction = in.tau_correction.data();
  return c;
}

scalar_pair library_imag_sqrt(double re, double im) {
  const complex r = imag_sqrt({re, im});
  return {r.real(), r.imag()};
}

scalar_pair stack_phase(double a, double b) {
  const zd P = lanes::stack_phase(a, b);
  return {P.re, P.im};
}

scalar_pair damped_phase(double a, double b) {
  const zd P = lanes::damped_phase(a, b);
  return {P.re, P.im};
}

// Factors that turn |t|^2 into transmittance, first for s, then for p: the normal flow in the
// medium eps0 relative to the entrance. From an entrance epsilon of 1 into eps0 = 2.25 at normal
// incidence, c = 1 and q_x = 1.5, giving 1.5 for s and 1.5/2.25 = 0.667 for p.
scalar_pair plain_exit_corrections(double re0, double im0, double re_entrance, double im_entrance, double s2) {
  const double n_f = imag_sqrt({re_entrance, im_entrance}).real();
  const double c = n_f * std::sqrt(1.0 - s2);
  // Written as a negation so that NaN, which s2 above 1 produces, also ends here. Grazing
  // incidence and an entrance index without real part give 0 as well.
  if (!(c > 1e-10)) return {0.0, 0.0};
  const complex eps0{re0, im0};
  const complex q_x = imag_sqrt(eps0 - complex{n_f * n_f * s2, 0.0});
  return {q_x.real() / c, cd_div(q_x, eps0).real() * n_f * n_f / c};
}

double exp_of(double x) { return std::exp(x); }


// q, eta_p, 10 boundary coefficients and 2 phase factors per entry, 8
// intensities per part, one transmittance and two flow corrections per
// incoherent layer, in vectors of at most eight doubles, and one total
// reflectance per incoherent layer.
// Per block of up to 8 points: 4 N + 24 (N + 1) + 8 parts + 3 incoherent
// layers vectors at most (parts < N); two blocks and one double per
// incoherent layer.
std::size_t stack_block_doubles(int N) { return 8 * 40 * (static_cast<std::size_t>(N) + 1); }
// The bound above adds up to less than 39 N + 24 vectors, which fits into the 40 (N + 1) reserved
// per block. For N = 3 a block has 1280 doubles and the total is 2 * 1280 + 3 = 2563.
std::size_t stack_scratch_doubles(int N) { return 2 * stack_block_doubles(N) + static_cast<std::size_t>(N); }
std::size_t plain_scratch_doubles(int) { return 0; }

// Vectors of two doubles through the compiler's vector extension. This width is also what
// vector_unit_for selects on processors that are not x86.
void stack_batch_sse2(const stack_plan& plan, const columns& in, point_results* out, double* scratch) {
  typedef double v2 __attribute__((vector_size(16)));
  stack_batch<v2>(plan, in, out, scratch);
}

void plain_batch_sse2(const plain_plan& plan, const columns& in, point_results* out, double* scratch) {
  typedef double v2 __attribute__((vector_size(16)));
  plain_batch<v2>(plan, in, out, scratch);
}

}  // namespace batch_detail

namespace {

using namespace batch_detail;
constexpr double pi = std::numbers::pi;


// The four layer columns need exactly entries * points values, for example 300 for 3 entries at
// 100 points. The output may be longer than needed, and the angle column is either empty or has
// one angle per point.
bool sizes_fit(const spectral_inputs& in, std::size_t entries, std::size_t out_size) {
  const std::size_t n = entries * in.points();
  return in.re_epsilon.size() == n && in.im_epsilon.size() == n && in.rho_correction.size() == n &&
         in.tau_correction.size() == n && out_size >= in.points() &&
         (in.angles.empty() || in.angles.size() == in.points());
}

// Light from the last entry (angle up to 90 degrees, NaN counting as at most
// 90) at every point of `in`; false when an angle column holds angles on
// both sides of 90.
bool light_from_last(const spectral_inputs& in, float incidence_angle, bool& from_last) {
  auto side = [](float angle) { return !(angle > 90.0f); };
  if (in.angles.empty()) {
    from_last = side(incidence_angle);
    return true;
  }
  // The first angle decides and the others must agree, since a plan has a single entrance for all
  // its points: 30 and 120 degrees in one column give false.
  from_last = side(in.angles.front());
  for (const float a : in.angles)
    if (side(a) != from_last) return false;
  return true;
}

// Index 0 is s and 1 is p. Elements of `out` beyond the computed points keep their values.
void copy_results(const std::vector<point_results>& results, std::span<sp_results> out) {
  for (std::size_t p = 0; p < results.size(); ++p)
    for (int k = 0; k < 2; ++k) {
      out[p].refl[k] = results[p].refl[k];
      out[p].trans[k] = results[p].trans[k];
    }
}

}  // namespace

// The arrays behind a plan. They keep their capacity between calls, so a workspace that is reused
// for stacks of similar size stops allocating.
struct batch_workspace::buffers {
  std::vector<double> thickness, area;
  std::vector<std::uint8_t> rough, screen, all_reflections;
  std::vector<int> top, bottom, space_layer;
  std::vector<float> factors;
  std::vector<point_results> results;
  std::vector<double> scratch_storage;
  std::vector<double> sin_alpha, cos_front, s2;  // per point, for an angle column

  // n zeroed doubles, 64-byte aligned.
  double* scratch(std::size_t n) {
    // The 8 extra doubles leave room for the shift to the boundary, at most 7 doubles. An address
    // 16 bytes past a boundary is moved by 48 bytes, that is 6 doubles. The next call may
    // reallocate, which invalidates the pointer returned before.
    scratch_storage.assign(n + 8, 0.0);
    const auto address = reinterpret_cast<std::uintptr_t>(scratch_storage.data());
    return scratch_storage.data() + ((64 - address % 64) % 64) / sizeof(double);
  }
};

// These members are defined here because destroying the owned buffers needs their complete type,
// which only exists from this point on.
batch_workspace::batch_workspace() = default;
batch_workspace::~batch_workspace() = default;
batch_workspace::batch_workspace(batch_workspace&&) noexcept = default;
batch_workspace& batch_workspace::operator=(batch_workspace&&) noexcept = default;

batch_workspace::buffers& batch_workspace::get() {
  // Created on first use, and again after the workspace has been moved from.
  if (!buffers_) buffers_ = std::make_unique<buffers>();
  return *buffers_;
}

// Clearing the angles returns the inputs to the single angle passed with the call; angles per
// point must be filled in after this.
void spectral_inputs::resize(std::size_t entries, std::size_t points) {
  wavenumbers.resize(points);
  angles.clear();
  // Resizing does not reset values that were already there, so take must be called for every point
  // before a batch.
  for (auto* v : {&re_epsilon, &im_epsilon, &rho_correction, &tau_correction}) v->resize(entries * points);
}

// Writes one point into columns that are stored entry after entry: with 100 points, entry 2 at
// point 5 goes to index 205. Nothing is checked, so resize must have made room for all layers and
// for p.
void spectral_inputs::take(std::span<const computational_layer> layers, std::size_t p, float wavenumber) {
  const std::size_t n = points();
  wavenumbers[p] = wavenumber;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const computational_layer& L = layers[i];
    re_epsilon[i * n + p] = L.re_epsilon;
    im_epsilon[i * n + p] = L.im_epsilon;
    rho_correction[i * n + p] = L.rho_correction;
    tau_correction[i * n + p] = L.tau_correction;
  }
}

// The two-entry minimum is the pair of outer media; a list without parts or with two channels is
// left to other code.
bool compute_r_t_batch_applies(const computational_list& list) {
  if (list.size() < 2 || list.interface_list.empty() || list.number_of_channels() == 2) return false;
  return thin_film_parts_only(list);
}

// Builds its buffers anew on each call; loops over many batches do better with the overload that
// takes a workspace.
bool compute_r_t_batch(const computational_list& list, const spectral_inputs& in, float incidence_angle,
                       std::span<sp_results> out, batch_width width) {
  batch_workspace ws;
  return compute_r_t_batch(list, in, incidence_angle, out, ws, width);
}

namespace {

// The stack path over parts first..last of the list and entries top..bottom
// (the whole list, or a partial stack between two incoherent layers): the
// plan names those entries from 0, and the columns of `in` (every entry of
// the list) are read from entry `top` on.
void run_stack_path(const computational_list& list, int first, int last, int top, int bottom, bool partial,
                    const spectral_inputs& in, float incidence_angle, std::span<sp_results> out, batch_workspace& ws,
                    batch_width width, batch_polarizations pols, double* flows = nullptr) {
  const auto& L = list.simple_layer_list;
  // With top = 2 and bottom = 5 the plan has 4 entries, and its entry 0 is list entry 2. Every
  // layer index stored below is shifted by top in the same way.
  const int N = bottom - top + 1;
  batch_workspace::buffers& b = ws.get();
  auto& thickness = b.thickness;
  auto& rough = b.rough;
  thickness.resize(static_cast<std::size_t>(N));
  rough.resize(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    thickness[static_cast<std::size_t>(i)] = L[static_cast<std::size_t>(top + i)].thickness;
    rough[static_cast<std::size_t>(i)] = L[static_cast<std::size_t>(top + i)].has_rough_interface;
  }
  auto& part_top = b.top;
  auto& part_bottom = b.bottom;
  auto& space_layer = b.space_layer;
  auto& screen = b.screen;
  auto& area = b.area;
  for (auto* v : {&part_top, &part_bottom, &space_layer}) v->clear();
  screen.clear();
  area.clear();
  for (int m = first; m <= last; ++m) {
    const an_interface& part = list.interface_list[static_cast<std::size_t>(m)];
    part_top.push_back(part.layer_index_top - top);
    part_bottom.push_back(part.layer_index_bottom - top);
  }
  // Space m lies between parts m and m + 1, hence the loop ends before `last`; a single part has
  // no spaces.
  for (int m = first; m < last; ++m) {  // the incoherent layers between the parts
    const a_space& space = list.space_list[static_cast<std::size_t>(m)];
    const computational_layer& layer = L[static_cast<std::size_t>(space.layer_index)];
    space_layer.push_back(space.layer_index - top);
    screen.push_back(layer.type_id == screen_print_type);
    area.push_back(layer.area_fraction);
  }
  // The pointers are taken only now because the push_backs above may have moved the arrays.
  stack_plan plan;
  plan.N = N;
  plan.thickness = thickness.data();
  plan.rough = rough.data();
  plan.parts = static_cast<int>(part_top.size());
  plan.part_top = part_top.data();
  plan.part_bottom = part_bottom.data();
  plan.spaces = static_cast<int>(space_layer.size());
  plan.space_layer = space_layer.data();
  plan.space_screen = screen.data();
  plan.space_area = area.data();
  light_from_last(in, incidence_angle, plan.from_last);  // one side at every point (checked by the callers)
  plan.entrance = plan.from_last ? N - 1 : 0;
  const double alpha = static_cast<double>(incidence_angle) * pi / 180.0;
  plan.sin_alpha = std::sin(alpha);
  // Beyond 90 degrees the cosine is negative, and the sign change makes it positive for light from
  // the front: 120 degrees gives 0.5.
  plan.cos_front = plan.from_last ? std::cos(alpha) : -std::cos(alpha);
  // Polarisations run from pol_first to pol_last with s = 0 and p = 1, so p_only gives 1..1,
  // s_only 0..0 and both 0..1.
  plan.pol_first = pols == batch_polarizations::p_only ? 1 : 0;
  plan.pol_last = pols == batch_polarizations::s_only ? 0 : 1;
  plan.partial = partial;
  const int entrance_entry = top + plan.entrance;
  // True when light starts inside an incoherent layer of the list and not in one of its outer
  // media. For entries 2..5 of a 6-entry list that holds for light from the front, but not for
  // light from the last entry.
  plan.entrance_inner = entrance_entry != 0 && entrance_entry != list.size() - 1;
  plan.flows = flows;

  columns c = columns_of(in);
  // A column holds all points of one entry before the next, so skipping `top` entries means top *
  // points values. The wavenumbers are per point and need no shift.
  const std::size_t skip = static_cast<std::size_t>(top) * in.points();
  c.re += skip;
  c.im += skip;
  c.rho_correction += skip;
  c.tau_correction += skip;
  if (!in.angles.empty()) {  // each point at its own angle, with the sin and cos the per-point kernel takes
    b.sin_alpha.resize(in.points());
    b.cos_front.resize(in.points());
    for (std::size_t p = 0; p < in.points(); ++p) {
      const double a = static_cast<double>(in.angles[p]) * pi / 180.0;
      b.sin_alpha[p] = std::sin(a);
      b.cos_front[p] = plan.from_last ? std::cos(a) : -std::cos(a);
    }
    c.sin_alpha = b.sin_alpha.data();
    c.cos_front = b.cos_front.data();
  }
  double* scratch = b.scratch(stack_scratch_doubles(N));
  std::vector<point_results>& results = b.results;
  // Zeroed first, so a polarisation that is not computed comes out as 0.
  results.assign(in.points(), point_results{});
  // The three kernels take the same plan and differ in the number of points per vector.
  switch (vector_unit_for(width)) {
    case vector_unit::avx512: stack_batch_avx512(plan, c, results.data(), scratch); break;
    case vector_unit::avx2: stack_batch_avx2(plan, c, results.data(), scratch); break;
    default: stack_batch_sse2(plan, c, results.data(), scratch); break;
  }
  copy_results(results, out);
}

// Every part first..last a thin-film part.
bool thin_film_parts(const computational_list& list, int first, int last) {
  const auto& L = list.simple_layer_list;
  for (int m = first; m <= last; ++m) {
    const an_interface& part = list.interface_list[static_cast<std::size_t>(m)];
    if (part.is_measured || part.contains_var_thick_layer) return false;
    // Only the layers strictly inside the part are tested; the entries bounding it are not.
    for (int j = part.layer_index_top + 1; j < part.layer_index_bottom; ++j)
      if (L[static_cast<std::size_t>(j)].is_anisotropic()) return false;
  }
  return true;
}

}  // namespace

bool compute_r_t_batch(const computational_list& list, const spectral_inputs& in, float incidence_angle,
                       std::span<sp_results> out, batch_workspace& ws, batch_width width,
                       batch_polarizations pols) {
  const int N = list.size();
  bool from_last = true;
  // from_last only serves the check here; run_stack_path determines the side again for its plan.
  if (!compute_r_t_batch_applies(list) || !sizes_fit(in, static_cast<std::size_t>(N), out.size()) ||
      !light_from_last(in, incidence_angle, from_last))
    return false;
  // No points is a success that leaves `out` alone.
  if (in.points() == 0) return true;
  run_stack_path(list, 0, static_cast<int>(list.interface_list.size()) - 1, 0, N - 1, false, in, incidence_angle, out,
                 ws, width, pols);
  return true;
}

bool compute_r_t_flow_batch(const computational_list& list, const spectral_inputs& in, float incidence_angle,
                            std::span<sp_results> out, std::span<double> net_flows, batch_workspace& ws,
                            batch_width width, batch_polarizations pols) {
  const int N = list.size();
  // Two values per incoherent layer and point: 2 such layers at 100 points need 400 doubles. A
  // larger span is accepted, and its remainder is left as it is.
  const std::size_t flows_needed = 2 * list.space_list.size() * in.points();
  bool from_last = true;
  if (!compute_r_t_batch_applies(list) || !sizes_fit(in, static_cast<std::size_t>(N), out.size()) ||
      !light_from_last(in, incidence_angle, from_last) || net_flows.size() < flows_needed ||
      list.space_list.size() + 1 != list.interface_list.size())
    return false;
  if (in.points() == 0) return true;
  std::fill_n(net_flows.begin(), flows_needed, 0.0);  // the polarisation not asked for
  run_stack_path(list, 0, static_cast<int>(list.interface_list.size()) - 1, 0, N - 1, false, in, incidence_angle, out,
                 ws, width, pols, net_flows.data());
  return true;
}

namespace {

// Entries top..bottom of a partial stack, as compute_partial_r_t takes them:
// the incoherent layers (or the halfspaces) around parts first..last.
void partial_entries(const computational_list& list, int first, int last, int& top, int& bottom) {
  const int last_part = static_cast<int>(list.interface_list.size()) - 1;
  // With incoherent layers at entries 3 and 7 of a 10-entry list, parts 1..1 give 3..7, parts 0..1
  // give 0..7 and parts 1..2 give 3..9.
  top = first == 0 ? 0 : list.space_list[static_cast<std::size_t>(first - 1)].layer_index;
  bottom = last == last_part ? list.size() - 1 : list.space_list[static_cast<std::size_t>(last)].layer_index;
}

}  // namespace

bool compute_partial_r_t_batch_applies(const computational_list& list, int interface_top, int interface_bottom) {
  const int parts = static_cast<int>(list.interface_list.size());
  // The part range has to be checked before partial_entries, which uses it to index space_list.
  if (list.size() < 2 || interface_top < 0 || interface_bottom >= parts || interface_top > interface_bottom)
    return false;
  if (list.number_of_channels() == 2 || list.scattering_loss_factor) return false;
  // One space between each pair of neighbouring parts guarantees that first - 1 and last are valid
  // indices in partial_entries.
  if (list.space_list.size() + 1 != list.interface_list.size()) return false;
  int top = 0, bottom = 0;
  partial_entries(list, interface_top, interface_bottom, top, bottom);
  if (!(0 <= top && top < bottom && bottom < list.size())) return false;
  // The outer parts must start and end exactly at these entries, because run_stack_path subtracts
  // top from their layer indices and the plan covers no entry outside top..bottom.
  if (list.interface_list[static_cast<std::size_t>(interface_top)].layer_index_top != top ||
      list.interface_list[static_cast<std::size_t>(interface_bottom)].layer_index_bottom != bottom)
    return false;
  return thin_film_parts(list, interface_top, interface_bottom);
}

// The columns of `in` still cover every entry of the list, not just the partial stack;
// run_stack_path skips to the first entry it needs.
bool compute_partial_r_t_batch(const computational_list& list, int interface_top, int interface_bottom,
                               const spectral_inputs& in, float incidence_angle, std::span<sp_results> out,
                               batch_workspace& ws, batch_width width, batch_polarizations pols) {
  bool from_last = true;
  if (!compute_partial_r_t_batch_applies(list, interface_top, interface_bottom) ||
      !sizes_fit(in, static_cast<std::size_t>(list.size()), out.size()) ||
      !light_from_last(in, incidence_angle, from_last))
    return false;
  if (in.points() == 0) return true;
  int top = 0, bottom = 0;
  partial_entries(list, interface_top, interface_bottom, top, bottom);
  run_stack_path(list, interface_top, interface_bottom, top, bottom, true, in, incidence_angle, out, ws, width, pols);
  return true;
}

bool plain_multilayer_calculation_batch(std::span<const computational_layer> layers, optics_workspace& ws,
                                        const spectral_inputs& in, float incidence_angle, std::span<sp_results> out,
                                        batch_width width) {
  batch_workspace buffers;
  return plain_multilayer_calculation_batch(layers, ws, in, incidence_angle, out, buffers, width);
}

bool plain_multilayer_calculation_batch(std::span<const computational_layer> layers, optics_workspace& ws,
                                        const spectral_inputs& in, float incidence_angle, std::span<sp_results> out,
                                        batch_workspace& buffers, batch_width width) {
  const int N = static_cast<int>(layers.size());
  if (N < 2 || !sizes_fit(in, layers.size(), out.size())) return false;
  // Fills ws.number_array, which the plan points to below, so ws must stay unchanged until the
  // kernel returns. It runs even when there are no points.
  const int P = plate_kernel::vorbereitung(layers, ws.number_array);
  if (in.points() == 0) return true;
  batch_workspace::buffers& b = buffers.get();
  auto& thickness = b.thickness;
  auto& rough = b.rough;
  auto& all_reflections = b.all_reflections;
  auto& factors = b.factors;
  thickness.resize(layers.size());
  rough.resize(layers.size());
  all_reflections.resize(layers.size());
  // Seven factors per layer in one flat array: factor 3 of layer 2 is at index 7 * 2 + 3 = 17.
  factors.resize(7 * layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    thickness[i] = layers[i].thickness;
    rough[i] = layers[i].has_rough_interface;
    all_reflections[i] = layers[i].incoherent_all_reflections;
    for (std::size_t j = 0; j < 7; ++j) factors[7 * i + j] = layers[i].incoherent_reflection_factors[j];
  }
  plain_plan plan;
  plan.N = N;
  plan.thickness = thickness.data();
  plan.rough = rough.data();
  plan.number_array = ws.number_array.data();
  plan.P = P;
  plan.all_reflections = all_reflections.data();
  plan.factors = factors.data();
  const double sn = std::sin(static_cast<double>(incidence_angle) * pi / 180.0);
  // Only sin^2 enters this path, so 60 and 120 degrees both give 0.75 and a column may mix angles
  // on both sides of 90.
  plan.s2 = sn * sn;
  columns c = columns_of(in);
  if (!in.angles.empty()) {  // each point at its own angle, with the sin^2 the per-point kernel takes
    b.s2.resize(in.points());
    for (std::size_t p = 0; p < in.points(); ++p) {
      const double sp = std::sin(static_cast<double>(in.angles[p]) * pi / 180.0);
      b.s2[p] = sp * sp;
    }
    c.s2 = b.s2.data();
  }

  double* scratch = b.scratch(plain_scratch_doubles(N));
  std::vector<point_results>& results = b.results;
  results.assign(in.points(), point_results{});
  switch (vector_unit_for(width)) {
    case vector_unit::avx512: plain_batch_avx512(plan, c, results.data(), scratch); break;
    case vector_unit::avx2: plain_batch_avx2(plan, c, results.data(), scratch); break;
    default: plain_batch_sse2(plan, c, results.data(), scratch); break;
  }
  copy_results(results, out);
  return true;
}

// Chooses the widest unit that both the request and the processor allow. A request for more than
// the processor has falls back step by step: `best` tries AVX-512, then AVX2, then SSE2.
vector_unit vector_unit_for(batch_width width) {
#if defined(__x86_64__) || defined(__i386__)
  if (width == batch_width::sse2) return vector_unit::sse2;
  // AVX-512 is used for `best` only; any other request except sse2 gets at most AVX2.
  if (width == batch_width::best && __builtin_cpu_supports("avx512f")) return vector_unit::avx512;
  if (__builtin_cpu_supports("avx2")) return vector_unit::avx2;
#else
  (void)width;
#endif
  return vector_unit::sse2;
}

}  // namespace layers
