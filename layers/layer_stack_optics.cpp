// The optics of a prepared layer stack, reflectance and transmittance per
// point and over grids, of partial stacks and over angle lists, and the
// ellipsometric values (operations of Tlayer_controller, declared in
// layers/layer_stack.h).
#include "layers/layer_stack.h"

#include "layers/anisotropic_kernel.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/ellipsometric_batch.h"
#include "layers/ellipsometric_kernel.h"
#include "layers/layer_stack_detail.h"
#include "layers/stack_kernel.h"
#include "layers/wave_amplitudes.h"
#include "optical_constants/material.h"

using layer_stack_detail::as_simple;

// ===================================================================
// optics
// ===================================================================

int Tlayer_controller::compute_r_t(float wavenumber, float incidence_angle, std::uint8_t polarization, float& refl,
                                   float& trans) {
  // Without at least two records and one interface, 0 is returned and refl and trans keep their
  // values. The records are used as they stand, so the stack must have been prepared for this
  // wavenumber and angle before the call.
  if (comp.size() < 2 || comp.interface_list.empty()) return 0;
  return layers::compute_r_t(comp, wavenumber, incidence_angle, polarization, refl, trans);
}

// Flattens what the result depends on besides the spectral columns into one row of numbers, which
// compute_r_t_grid compares with the row of its previous call. Each layer gives four numbers, each
// interface two and each space one, with -1 between the groups. Two layers, one interface and no
// space give 8 + 1 + 2 + 1 = 12 numbers. A new property that influences the batch result must be
// added here, or old results would be returned after it changes.
void Tlayer_controller::grid_structure(std::vector<double>& out) const {
  out.clear();
  for (const layers::computational_layer& L : comp.simple_layer_list) {
    out.push_back(L.thickness);
    out.push_back(L.has_rough_interface ? 1.0 : 0.0);
    out.push_back(L.type_id);
    out.push_back(L.area_fraction);
  }
  out.push_back(-1.0);
  for (const layers::an_interface& part : comp.interface_list) {
    out.push_back(part.layer_index_top);
    out.push_back(part.layer_index_bottom);
  }
  out.push_back(-1.0);
  for (const layers::a_space& space : comp.space_list) out.push_back(space.layer_index);
}

bool Tlayer_controller::grid_inputs_by_columns(std::span<const float> wavenumbers, float incidence_angle,
                                               const float* entrance_eps, layers::spectral_inputs& in) {
  return inputs_by_columns(simple_layer_list, comp.simple_layer_list.size(), column_memos_, wavenumbers,
                           incidence_angle, entrance_eps, in);
}

// Tells whether the layers' values can be read straight from their materials, without preparing
// the stack point by point. The whole stack is checked, not just `list`, so one layer of another
// type anywhere rules the shortcut out. So does a listed layer that takes its values from a source
// layer.
bool Tlayer_controller::prepared_by_readings(const std::vector<simple_layer*>& list) const {
  // exact types: a subclass may prepare differently
  auto plain = [](const generic_layer& l) {
    // typeid compares the exact type, where dynamic_cast would also accept the subclasses that
    // must be kept out.
    const std::type_info& t = typeid(l);
    return t == typeid(simple_layer) || t == typeid(thin_film) || t == typeid(thick_layer) ||
           t == typeid(halfspace) || t == typeid(screen_print) || t == typeid(roughness_layer);
  };
  for (const auto& l : the_list)
    if (!plain(*l)) return false;
  for (const simple_layer* s : list)
    if (s->df_source_layer) return false;
  return true;
}

// Fills the columns material by material instead of preparing each point. Entry i at point p is
// stored at i * n + p, so with n = 100 the third entry's sixth point is at 2 * 100 + 5 = 205. A
// false return comes before `in` or the memos are touched, and the caller then has to size and
// fill the inputs itself.
bool Tlayer_controller::inputs_by_columns(const std::vector<simple_layer*>& list, std::size_t records,
                                          std::vector<grid_reading_memo<2>>& memos,
                                          std::span<const float> wavenumbers, float incidence_angle,
                                          const float* entrance_eps, layers::spectral_inputs& in) {
  if (!prepared_by_readings(list)) return false;
  const std::size_t N = list.size(), n = wavenumbers.size();
  if (records != N || N == 0) return false;
  in.resize(N, n);
  memos.resize(N);
  std::copy(wavenumbers.begin(), wavenumbers.end(), in.wavenumbers.begin());
  for (std::size_t i = 0; i < N; ++i) {
    const simple_layer* s = list[i];
    float* re = in.re_epsilon.data() + i * n;
    float* im = in.im_epsilon.data() + i * n;
    float* rho = in.rho_correction.data() + i * n;
    float* tau = in.tau_correction.data() + i * n;
    // The last entry is the entrance medium. When its values are given they replace its material
    // at all points, and since it comes last no other entry copies this column.
    if (entrance_eps && i + 1 == N) {
      std::fill(re, re + n, entrance_eps[0]);
      std::fill(im, im + n, entrance_eps[1]);
    } else if (s->df_ptr) {
      // a material read before for an earlier entry gives the same column
      std::size_t same = i;
      // If entries 0, 2 and 4 share a material, entry 2 copies from 0 and entry 4 from 2, so the
      // material is interpolated once. If nothing earlier matches, `same` stays at i and the
      // material is read, with the memo of this position.
      for (std::size_t k = 0; k < i; ++k)
        if (list[k]->df_ptr == s->df_ptr) same = k;
      if (same < i) {
        std::copy_n(in.re_epsilon.data() + same * n, n, re);
        std::copy_n(in.im_epsilon.data() + same * n, n, im);
      } else {
        s->df_ptr->df_interpol_grid_memo(wavenumbers, re, im, memos[i]);
      }
    } else {  // no material: the layer keeps its values
      std::fill(re, re + n, s->re_epsilon);
      std::fill(im, im + n, s->im_epsilon);
    }
    if (roughness_layer* r = s->roughness_layer_ptr) {
      for (std::size_t p = 0; p < n; ++p) {
        // The correction factors are results left in the roughness layer, so they must be copied
        // out before the next point overwrites them. The layer ends up at the last wavenumber.
        r->update_dielectric_functions(wavenumbers[p], incidence_angle);
        rho[p] = r->rho_correction;
        tau[p] = r->tau_correction;
      }
    }  // else: the column is never read (the kernels and the memo below read it only for a rough interface)
  }
  return true;
}

// Offers one way to get the spectral inputs for the batch kernels, by columns where possible and
// otherwise point by point. Both ways leave the layers and records prepared at the last point, so
// callers see the same state afterwards. The result is the shared grid_inputs_ member and is
// overwritten by the next grid call.
template <class Prepare, class Amend>
layers::spectral_inputs& Tlayer_controller::fill_grid_inputs(std::span<const float> wavenumbers, float incidence_angle,
                                                             const float* entrance_eps, Prepare prepare, Amend amend) {
  layers::spectral_inputs& in = grid_inputs_;
  const std::size_t n = wavenumbers.size();
  if (n > 0 && grid_inputs_by_columns(wavenumbers, incidence_angle, entrance_eps, in)) {
    prepare(n - 1);  // layers and records at the last point, as below
    return in;
  }
  in.resize(comp.simple_layer_list.size(), n);
  for (std::size_t p = 0; p < n; ++p) {
    prepare(p);
    // take copies the records as prepare left them, so it has to follow prepare at the same point;
    // amend comes last because it replaces values that take has just stored. On the column way
    // amend is not called.
    in.take(comp.simple_layer_list, p, wavenumbers[p]);
    amend(p);
  }
  return in;
}

// Computes a whole spectrum, by the batch kernel if it applies to this stack and otherwise point
// by point. The last batch result is kept and returned again if the structure, angle and columns
// are unchanged. An output shorter than the wavenumber list, or a stack without interfaces, leaves
// `out` untouched.
void Tlayer_controller::compute_r_t_grid(std::span<const float> wavenumbers, float incidence_angle,
                                         std::span<layers::sp_results> out, layers::batch_polarizations pols,
                                         const float* entrance_eps) {
  const std::size_t n = wavenumbers.size();
  if (out.size() < n || comp.size() < 2 || comp.interface_list.empty()) return;
  // The entrance values are written after the preparation so that they have the last word, and
  // into both the record and the layer so that the two agree.
  auto prepare = [&](float wavenumber) {
    prepare_wavenumber_new(wavenumber, incidence_angle);
    if (!entrance_eps) return;
    comp.simple_layer_list.back().re_epsilon = entrance_eps[0];
    comp.simple_layer_list.back().im_epsilon = entrance_eps[1];
    if (!simple_layer_list.empty()) {
      simple_layer_list.back()->re_epsilon = entrance_eps[0];
      simple_layer_list.back()->im_epsilon = entrance_eps[1];
    }
  };
  if (layers::compute_r_t_batch_applies(comp)) {
    layers::spectral_inputs& in = fill_grid_inputs(wavenumbers, incidence_angle, entrance_eps,
                                                   [&](std::size_t p) { prepare(wavenumbers[p]); });
    // the previous call's results when nothing they depend on changed, bit for bit
    grid_call& last = last_grid_;
    std::vector<double> structure;
    grid_structure(structure);
    // Comparing bytes instead of values means that a NaN matches itself and that 0 and -0 count as
    // different, so a repeated result is exactly what a new calculation would start from.
    auto same_bits = [](const auto& a, const auto& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    // the correction columns of rough interfaces only (the structure holds which they are)
    auto same_corrections = [&] {
      if (last.inputs.rho_correction.size() != in.rho_correction.size() ||
          last.inputs.tau_correction.size() != in.tau_correction.size())
        return false;
      // Columns of smooth interfaces are left out because they are not filled and may hold
      // leftovers of an earlier call, which would cause needless mismatches.
      for (std::size_t i = 0; i < comp.simple_layer_list.size(); ++i) {
        if (!comp.simple_layer_list[i].has_rough_interface) continue;
        const std::size_t at = i * n, bytes = n * sizeof(float);
        if (std::memcmp(last.inputs.rho_correction.data() + at, in.rho_correction.data() + at, bytes) != 0 ||
            std::memcmp(last.inputs.tau_correction.data() + at, in.tau_correction.data() + at, bytes) != 0)
          return false;
      }
      return true;
    };
    // A stored result for both polarizations also serves a request for one of them, but a stored s
    // result does not serve a request for p or for both.
    const bool covers = last.pols == layers::batch_polarizations::both || last.pols == pols;
    if (last.valid && covers && std::bit_cast<std::uint32_t>(last.angle) == std::bit_cast<std::uint32_t>(incidence_angle) &&
        same_bits(last.structure, structure) && same_bits(last.inputs.wavenumbers, in.wavenumbers) &&
        same_bits(last.inputs.re_epsilon, in.re_epsilon) && same_bits(last.inputs.im_epsilon, in.im_epsilon) &&
        same_corrections()) {
      // The stored results have as many points as the request, since the wavenumbers were just
      // compared, so the copy fits into `out`.
      std::copy(last.results.begin(), last.results.end(), out.begin());
      return;
    }
    // The stored call is marked invalid before the kernel runs and becomes valid only when all its
    // parts are replaced, so a kernel that declines cannot leave a mixture of old and new data.
    last.valid = false;
    if (layers::compute_r_t_batch(comp, in, incidence_angle, out, grid_workspace_, layers::batch_width::best, pols)) {
      last.angle = incidence_angle;
      last.pols = pols;
      std::swap(last.inputs, in);  // every call fills what it reads of `in` again
      last.structure = std::move(structure);
      last.results.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
      last.valid = true;
      return;
    }
  }
  // Reached when the batch kernel does not apply or declines. Each point is prepared once for both
  // polarizations, and both are computed whatever `pols` asks for.
  for (std::size_t p = 0; p < n; ++p) {
    prepare(wavenumbers[p]);
    for (std::uint8_t pol = 0; pol < 2; ++pol)
      layers::compute_r_t(comp, wavenumbers[p], incidence_angle, pol, out[p].refl[pol], out[p].trans[pol]);
  }
}

// Gives the spectrum together with the net flow in each space. The flows of point p and
// polarization pol (0 is s, 1 is p) start at (2 * p + pol) * K, where K is the number of spaces.
// With K = 3, the p values of point 2 are at 15 to 17. net_flows must hold 2 * K * n values, or
// nothing is computed.
void Tlayer_controller::compute_r_t_flow_grid(std::span<const float> wavenumbers, float incidence_angle,
                                              std::span<layers::sp_results> out, std::span<double> net_flows,
                                              layers::batch_polarizations pols) {
  const std::size_t n = wavenumbers.size(), K = comp.space_list.size();
  if (out.size() < n || net_flows.size() < 2 * K * n || comp.size() < 2 || comp.interface_list.empty()) return;
  if (n > 0 && layers::compute_r_t_batch_applies(comp)) {
    layers::spectral_inputs& in = fill_grid_inputs(
        wavenumbers, incidence_angle, nullptr, [&](std::size_t p) { prepare_wavenumber_new(wavenumbers[p], incidence_angle); });
    if (layers::compute_r_t_flow_batch(comp, in, incidence_angle, out, net_flows, grid_workspace_,
                                       layers::batch_width::best, pols))
      return;
  }
  const bool asked[2] = {pols != layers::batch_polarizations::p_only, pols != layers::batch_polarizations::s_only};
  for (std::size_t p = 0; p < n; ++p) {
    // Clearing the point first, and the flows below, gives a polarization that was not asked for
    // defined values instead of those of an earlier call.
    out[p] = layers::sp_results{};
    prepare_wavenumber_new(wavenumbers[p], incidence_angle);
    for (std::uint8_t pol = 0; pol < 2; ++pol) {
      double* flows = net_flows.data() + (2 * p + pol) * K;
      std::fill_n(flows, K, 0.0);
      if (!asked[pol]) continue;
      layers::compute_r_t(comp, wavenumbers[p], incidence_angle, pol, out[p].refl[pol], out[p].trans[pol]);
      // The flow calculation follows compute_r_t for the same polarization and leaves its results
      // in the space records. They are copied out at once because the next polarization uses the
      // same records.
      layers::compute_intensity_flow(comp, incidence_angle, pol);
      for (std::size_t k = 0; k < K; ++k)
        flows[k] = comp.space_list[k].s_inc_q_correction - comp.space_list[k].s_ainc_q_correction;
    }
  }
}

// The interface numbers are 0-based and both ends belong to the part: with 4 interfaces, 0 to 3 is
// the full range and 2 to 2 a single interface. An invalid range returns 0 and leaves refl and
// trans as they were.
int Tlayer_controller::compute_partial_r_t(int interface_top, int interface_bottom, float wavenumber,
                                           float incidence_angle, std::uint8_t polarization, float& refl,
                                           float& trans) {
  const int parts = static_cast<int>(comp.interface_list.size());
  if (comp.size() < 2 || interface_top < 0 || interface_bottom >= parts || interface_top > interface_bottom) return 0;
  return layers::compute_partial_r_t(comp, interface_top, interface_bottom, wavenumber, incidence_angle, polarization,
                                     refl, trans);
}

// The stack is prepared at angle 0 at every point, while the kernel gets the real incidence angle.
// Both the batch and the point-by-point way do this, so they have to be changed together to keep
// giving the same results.
void Tlayer_controller::compute_partial_r_t_grid(int interface_top, int interface_bottom,
                                                 std::span<const float> wavenumbers, float incidence_angle,
                                                 std::span<layers::sp_results> out, layers::batch_polarizations pols) {
  const std::size_t n = wavenumbers.size();
  const int parts = static_cast<int>(comp.interface_list.size());
  if (out.size() < n || comp.size() < 2 || interface_top < 0 || interface_bottom >= parts ||
      interface_top > interface_bottom)
    return;
  if (n > 0 && layers::compute_partial_r_t_batch_applies(comp, interface_top, interface_bottom)) {
    layers::spectral_inputs& in = fill_grid_inputs(
        wavenumbers, 0.0f, nullptr, [&](std::size_t p) { prepare_wavenumber_new(wavenumbers[p], 0.0f); },
        [&](std::size_t p) {
          // the partial computation reads an entry's material itself where it has one
          for (std::size_t i = 0; i < comp.simple_layer_list.size(); ++i)
            if (const auto& f = comp.simple_layer_list[i].dielectric_function) {
              const layers::complex eps = f(wavenumbers[p]);
              // This value replaces the one just taken from the record, at the same position i * n
              // + p that the kernel reads.
              grid_inputs_.re_epsilon[i * n + p] = static_cast<float>(eps.real());
              grid_inputs_.im_epsilon[i * n + p] = static_cast<float>(eps.imag());
            }
        });
    if (layers::compute_partial_r_t_batch(comp, interface_top, interface_bottom, in, incidence_angle, out,
                                          grid_workspace_, layers::batch_width::best, pols))
      return;
  }
  // Polarizations that are not asked for are skipped and keep the values of the cleared result.
  const bool s = pols != layers::batch_polarizations::p_only, p_pol = pols != layers::batch_polarizations::s_only;
  for (std::size_t p = 0; p < n; ++p) {
    out[p] = layers::sp_results{};
    prepare_wavenumber_new(wavenumbers[p], 0.0f);
    for (std::uint8_t pol = 0; pol < 2; ++pol)
      if (pol == 0 ? s : p_pol)
        layers::compute_partial_r_t(comp, interface_top, interface_bottom, wavenumbers[p], incidence_angle, pol,
                                    out[p].refl[pol], out[p].trans[pol]);
  }
}

// Chooses one of three calculations. With sort_anisotropic equal to 2, records are built afresh
// from the simple layers, and at least 3 are needed. Otherwise the existing old_records are used,
// with the plain kernel for no layer of variable thickness and a separate one for exactly one. In
// all other cases refl and trans are left unchanged, so the caller should give them a starting
// value.
void Tlayer_controller::basic_multilayer_calculation(float wavenumber, float incidence_angle,
                                                     std::uint8_t polarization, float& refl, float& trans) {
  if (sort_anisotropic == 2) {
    std::vector<layers::computational_layer> items;
    for (const auto& l : the_list)
      if (auto* s = as_simple(l.get())) {
        items.push_back(record_of(s));
        sync_record(items.back(), source_of(s), wavenumber);
      }
    if (items.size() >= 3)
      layers::anisotropic2_calculation(items, comp.workspace, wavenumber, incidence_angle, polarization, refl, trans);
    return;
  }
  if (old_records.size() != old_layer_list.size() || old_records.size() < 2) return;
  old_sources_.resize(old_layer_list.size());
  // The layers may have changed since the records were built, so their present values are copied
  // over before a kernel reads them. Record i belongs to layer i, which is why the two lists must
  // have the same length.
  for (std::size_t i = 0; i < old_layer_list.size(); ++i)
    sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
  comp.workspace.reserve(old_records.size());
  if (no_var_thick_layers == 0)
    layers::plain_multilayer_calculation(old_records, comp.workspace, wavenumber, incidence_angle, polarization, refl,
                                         trans);
  else if (no_var_thick_layers == 1)
    layers::var_thick_multilayer_calculation(old_records, no_var_thick_layers, wavenumber, incidence_angle,
                                             polarization, refl, trans);
}

// Computes one wavenumber at many angles in a single batch. The preparation angle, at which the
// layers are set up, and the kernel angle, at which light is followed, are separate lists of equal
// length. False means that the batch gave no result and the caller has to go another way; it can
// also come from the kernel, after the layers have been prepared.
bool Tlayer_controller::basic_multilayer_calculation_angles(float wavenumber, std::span<const float> preparation_angles,
                                                            std::span<const float> kernel_angles,
                                                            std::span<layers::sp_results> out,
                                                            const float* entrance_eps) {
  const std::size_t n = preparation_angles.size(), N = old_records.size();
  if (kernel_angles.size() != n || out.size() < n) return false;
  // Only the case that basic_multilayer_calculation gives to the plain kernel is accepted;
  // anisotropic stacks and layers of variable thickness are turned down.
  if (sort_anisotropic == 2 || no_var_thick_layers != 0 || N != old_layer_list.size() || N < 2) return false;
  // An empty list counts as done. It must be caught here because preparation_angles[n - 1] is read
  // below.
  if (n == 0) return true;
  auto prepare = [&](float angle) {
    prepare_wavenumber(wavenumber, angle);
    if (entrance_eps) {
      old_layer_list.back()->re_epsilon = entrance_eps[0];
      old_layer_list.back()->im_epsilon = entrance_eps[1];
    }
  };
  // the records as basic_multilayer_calculation takes them
  auto sync = [&] {
    old_sources_.resize(N);
    for (std::size_t i = 0; i < N; ++i) sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
  };
  layers::spectral_inputs& in = angle_inputs_;
  in.resize(N, n);
  if (prepared_by_readings(old_layer_list)) {
    // The materials give the same values at every angle: one preparation
    // (at the last angle, where the loop below leaves the layers); only the
    // rough interfaces' factors follow the preparation angle.
    prepare(preparation_angles[n - 1]);
    sync();
    // The points of this batch are angles, so the wavenumber is the same in the whole column, and
    // position i * n + p means entry i at angle p.
    std::fill(in.wavenumbers.begin(), in.wavenumbers.end(), wavenumber);
    for (std::size_t i = 0; i < N; ++i) {
      const layers::computational_layer& r = old_records[i];
      std::fill_n(in.re_epsilon.begin() + static_cast<std::ptrdiff_t>(i * n), n, r.re_epsilon);
      std::fill_n(in.im_epsilon.begin() + static_cast<std::ptrdiff_t>(i * n), n, r.im_epsilon);
    }  // the factor columns are read for rough interfaces only, filled below
    bool rough = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (!old_records[i].has_rough_interface) continue;
      rough = true;
      roughness_layer* r = old_layer_list[i]->roughness_layer_ptr;
      for (std::size_t p = 0; p < n; ++p) {
        r->update_dielectric_functions(wavenumber, preparation_angles[p]);
        in.rho_correction[i * n + p] = r->rho_correction;
        in.tau_correction[i * n + p] = r->tau_correction;
      }
    }
    if (rough) prepare(preparation_angles[n - 1]);  // every layer (and formula constant) as the last point left it
  } else {
    for (std::size_t p = 0; p < n; ++p) {
      // Here the layers may depend on the angle in ways that cannot be read from the materials, so
      // every angle is prepared, synced and taken in turn.
      prepare(preparation_angles[p]);
      sync();
      in.take(old_records, p, wavenumber);
    }
  }
  // The kernel angles travel with the inputs, one per point, so the single angle argument of the
  // batch call is passed as 0.
  in.angles.assign(kernel_angles.begin(), kernel_angles.end());
  comp.workspace.reserve(N);
  return layers::plain_multilayer_calculation_batch(old_records, comp.workspace, in, 0.0f, out.first(n), grid_workspace_);
}

// Works on the same old_records as the plain multilayer calculation and brings them up to date
// first. If they do not match the layer list, or there are fewer than two, the three results keep
// their values. The layers themselves are not prepared here, so that has to be done before the
// call.
void Tlayer_controller::calculate_ellipse(float wavenumber, float incidence_angle, float& tan_psi, float& cos_delta,
                                          float& sin_delta) {
  if (old_records.size() != old_layer_list.size() || old_records.size() < 2) return;
  old_sources_.resize(old_layer_list.size());
  for (std::size_t i = 0; i < old_layer_list.size(); ++i)
    sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
  comp.workspace.reserve(old_records.size());
  layers::calculate_ellipse(old_records, comp.workspace, wavenumber, incidence_angle, tan_psi, cos_delta, sin_delta);
}

// Computes the ellipsometric values of a whole spectrum. The layers are prepared at
// preparation_angle if one is given and at the incidence angle otherwise; the kernel uses the
// incidence angle in either case.
void Tlayer_controller::calculate_ellipse_grid(std::span<const float> wavenumbers, float incidence_angle,
                                               std::span<layers::ellipsometric_values> out,
                                               std::optional<float> preparation_angle) {
  const std::size_t n = wavenumbers.size();
  if (n == 0 || out.size() < n) return;
  const float angle = preparation_angle.value_or(incidence_angle);
  // the older flattening's records at a point, as calculate_ellipse takes them
  auto records_at = [&](float wavenumber) {
    old_sources_.resize(old_layer_list.size());
    for (std::size_t i = 0; i < old_layer_list.size(); ++i)
      sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
    layers::prepare_wavenumber(old_records, wavenumber);
  };
  const bool valid = old_records.size() == old_layer_list.size() && old_records.size() >= 2;
  layers::spectral_inputs& in = ellipse_inputs_;
  // The validity test comes first, so the columns are not tried on records that do not match the
  // layers. A false return from inputs_by_columns leaves the inputs unsized, which is why they are
  // resized below.
  if (!valid || !inputs_by_columns(old_layer_list, old_records.size(), old_column_memos_, wavenumbers, angle,
                                   nullptr, in)) {
    if (!valid) {  // nothing to compute: the layers as the point-by-point loop leaves them
      prepare_wavenumber(wavenumbers[n - 1], angle);
      return;
    }
    in.resize(old_records.size(), n);
    for (std::size_t p = 0; p < n; ++p) {
      // The layers are prepared first, then copied into the records, and only then taken as point
      // p; any other order would store the values of the previous point.
      prepare_wavenumber(wavenumbers[p], angle);
      records_at(wavenumbers[p]);
      in.take(old_records, p, wavenumbers[p]);
    }
  } else {
    // The columns were filled without preparing the layers, so the last point is prepared here to
    // leave layers and records as the point-by-point way does.
    prepare_wavenumber(wavenumbers[n - 1], angle);
    records_at(wavenumbers[n - 1]);
  }
  comp.workspace.reserve(old_records.size());
  layers::basic_ellipse_calculation_batch(old_records, comp.workspace, in, incidence_angle, out.first(n));
}

// Computes the complex reflection amplitude of the part between records index_1 and index_2 for
// one polarization. The second index must be larger than the first and below the number of
// records: with 5 records, 1 to 4 is valid, 4 to 4 is not. Invalid arguments leave `out`
// unchanged.
void Tlayer_controller::coherent_reflection_grid(std::span<const float> wavenumbers, float incidence_angle,
                                                 std::uint8_t pol, int index_1, int index_2,
                                                 std::span<layers::complex> out) {
  const std::size_t n = wavenumbers.size();
  if (n == 0 || out.size() < n || pol > 1 || index_1 < 0 || index_2 <= index_1 || index_2 >= comp.size()) return;
  // The generalized refractive indices are computed from the prepared records, so they must be
  // renewed after every preparation. Both the batch and the loop below use this step.
  auto point = [&](std::size_t p) {
    prepare_wavenumber(wavenumbers[p], incidence_angle);
    layers::compute_generalized_refractive_index_values(comp, wavenumbers[p], incidence_angle);
  };
  if (layers::coherent_reflection_batch_applies(comp, index_1, index_2)) {
    // layers, records, eps and q at the last point, as below
    layers::spectral_inputs& in = fill_grid_inputs(wavenumbers, incidence_angle, nullptr, point);
    // If the kernel declines, the loop below computes all points again, preparing each one anew.
    if (layers::coherent_reflection_batch(comp, index_1, index_2, pol, in, incidence_angle, out.first(n))) return;
  }
  for (std::size_t p = 0; p < n; ++p) {
    point(p);
    // The transmission amplitude is required by the call but not passed on; only the reflection
    // goes into `out`.
    layers::complex t;
    layers::coherent_refl_trans(comp, index_1, index_2, true, pol, wavenumbers[p], out[p], t);
  }
}
