#pragma once
// A spectrum whose stack answers the panes' grid calls (and, unless asked
// otherwise, the whole stack's grid call too; the whole stack's grid with
// flows always) with the plain interface's point-by-point loops; every other
// call goes to the real stack. Tests and
// benchmarks compare the stack's whole-grid paths with it.

#include <span>
#include <string>

#include "integral_quantities/integral_quantities.h"

struct point_by_point_stack : iq_layer_stack {
  iq_layer_stack& s;
  bool whole_stack_on_grid;
  point_by_point_stack(iq_layer_stack& stack, bool whole_stack_on_grid)
      : s(stack), whole_stack_on_grid(whole_stack_on_grid) {}
  void clear_flip_stack() override { s.clear_flip_stack(); }
  bool prepare_layer_list_new() override { return s.prepare_layer_list_new(); }
  int thick_layer_count() const override { return s.thick_layer_count(); }
  bool thick_layer_is_gas(int j) const override { return s.thick_layer_is_gas(j); }
  void prepare_wavenumber(float wavenumber) override { s.prepare_wavenumber(wavenumber); }
  void compute_r_t(float wavenumber, float angle, int polarisation, float& r, float& t) override {
    s.compute_r_t(wavenumber, angle, polarisation, r, t);
  }
  void compute_r_t_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r,
                        float* t) override {
    if (whole_stack_on_grid) s.compute_r_t_grid(wavenumbers, angle, polarisation, r, t);
    else iq_layer_stack::compute_r_t_grid(wavenumbers, angle, polarisation, r, t);
  }
  void compute_partial_r_t(int first, int last, float wavenumber, float angle, int polarisation, float& r,
                           float& t) override {
    s.compute_partial_r_t(first, last, wavenumber, angle, polarisation, r, t);
  }
  float sheet_resistance() override { return s.sheet_resistance(); }
  int layer_count() const override { return s.layer_count(); }
  layer_entry layer(int j) const override { return s.layer(j); }
  gas_state gas_properties(int j, bool iso52022, float T) const override { return s.gas_properties(j, iso52022, T); }
  void compute_intensity_flow(float angle, int polarisation) override { s.compute_intensity_flow(angle, polarisation); }
  double net_flow(int k) const override { return s.net_flow(k); }
  // The whole stack with its flows, always point by point (as the glazing
  // quantities with gas gaps computed it before the stack's flow grid).
  void compute_r_t_flow_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r, float* t,
                             double* flows) override {
    iq_layer_stack::compute_r_t_flow_grid(wavenumbers, angle, polarisation, r, t, flows);
  }
};

struct point_by_point_spectrum : iq_spectrum {
  iq_spectrum& s;
  point_by_point_stack stack;
  explicit point_by_point_spectrum(iq_spectrum& spectrum, bool whole_stack_on_grid = false)
      : s(spectrum), stack(*spectrum.layer_stack(), whole_stack_on_grid) {}
  std::string name() const override { return s.name(); }
  float interpol(float wavenumber) const override { return s.interpol(wavenumber); }
  float experiment_interpol(float wavenumber) const override { return s.experiment_interpol(wavenumber); }
  iq_layer_stack* layer_stack() override { return &stack; }
  float incidence_angle() const override { return s.incidence_angle(); }
};
