#pragma once
// Depth distributions inside a layer stack: the electric field distribution
// ("Electric field distribution"), root of the family, and the absorption
// distribution ("Absorption distribution") that turns its field modulus into
// the absorbed power per depth. Each is a collector: one depth profile per
// spectral position is collected as a curve whose parameter is the spectral
// position; the collector's own grid (min .. max, no_points) is the depth
// axis in micrometres (unit none).
//
// Depth z runs from the boundary between the exit medium and its neighbour
// towards the incidence medium: z <= 0 lies in the exit medium. The field is
// computed by 2 x 2 transfer matrices on the stack's computational list read
// from the incidence medium R[0] to the exit medium R[N-1]; light always
// arrives from R[0] (only sin^2 of the angle enters). The field modulus is
// that of the whole field relative to the incident wave's: for p light the
// tangential and the normal component.
//
// Stream (configurations), after the collector's part:
//   i32 polarization | f32 angle | f32 spec_min | f32 spec_max
//   | i32 spec_points | u8 spec_unit | i32 stack position (-1 none)
//   | above 1.9: u8 automatic update | u8 end mark 1
// Reading is all or nothing: the fields change only when the whole record
// was read.

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "fitting/fitting_services.h"
#include "spectra/collector_main.h"

class Tlayer_stack_list;
class Tlayer_controller;
class simple_layer;
class type_registry;

inline constexpr long double gate_distribution_automatic_update = 1.9L;  // above

class TElectric_field_distribution : public Tcollector_main, public depth_distribution {
 public:
  explicit TElectric_field_distribution(std::string name = "Dummy name");
  ~TElectric_field_distribution() override;

  Tlayer_stack_list* layer_stacks = nullptr;  // not owned
  Tlayer_controller* layer_stack = nullptr;   // not owned
  std::int32_t polarization = 0;              // 0 s, 1 p
  std::int32_t spec_points = 10;
  float angle = 0.0f;  // degrees
  float spec_min = 200.0f, spec_max = 800.0f;
  spec_unit_type spec_unit = spec_unit_type::nanometer;
  bool flip_stack = false;
  bool computed = false;
  bool report_flag = false;
  bool automatic_update = false;  // the "Automatic update" menu check
  std::vector<float> interface_positions;  // micrometres

  // The window's controls as texts (the window edits them, the model checks
  // them): stack label, angle, polarisation index, depth range and points.
  std::string stack_name = "---";
  std::string angle_editor = "0", z_min_editor = "-1", z_max_editor = "5", z_points_editor = "200";
  int polarization_editor = 0;

  // ----- depth_distribution -----
  void set_layer_stacks(Tlayer_stack_list* stacks) override { layer_stacks = stacks; }
  void set_layer_stack(Tlayer_controller* stack) override;
  // The stack the distribution is computed in stays while it is attached.
  bool delete_ok(vexor_object& object) override;
  bool automatic_update_checked() const override { return automatic_update; }

  // ----- the family's operations -----
  // The edit texts into the fields, with the messages of bad entries; back.
  virtual void controls_to_parameters();
  virtual void parameters_to_controls();
  // The entry of the (incidence-first) list holding depth z (cm).
  virtual int calc_index_of_layer(float z);
  // The value stored at depth z (cm), wavenumber wn (1/cm), field modulus ab.
  virtual float recompute(float z, float wn, float ab);
  // Vertical lines at the layer boundaries.
  virtual void plot_interfaces();

  // All profiles; update_data: recalc and a full redraw.
  void recalc() override;
  void update_data() override;
  void do_plot();
  void do_plot(drawing_surface& /*canvas*/) override { do_plot(); }

  // Menu entries.
  void Update1Click();
  void Report1Click();
  // The spectral grid through the collector's range dialog.
  void Range1Click();
  void Automaticupdate1Click() { automatic_update = !automatic_update; }

  // The spectral position of profile k in spec_unit.
  float spectral_position(int k) const;
  // Depth point j (micrometres) of the collector's grid min .. max.
  float depth_point(int j) const {
    return no_points > 1 ? min + (max - min) * static_cast<float>(j) / static_cast<float>(no_points - 1) : min;
  }

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  // The reversed computational list (incidence medium first) with the
  // values of the last recalculation; filled by recalc.
  std::vector<simple_layer*> R_;
  // The layers' dielectric functions at a wavenumber (angle 0).
  void update_materials(float wavenumber);
  // Generalised index q_j = sqrt(eps_j - sin^2(theta) Re eps_0), Im q >= 0.
  std::complex<double> q_of(int j) const;
  // The depth loop value of z micrometres at wavenumber wn into y (the
  // workbook table when report_flag): shared by the subclasses' loops.
  void add_profile(int k, float x_k);
  // Boundary depths (micrometres) of the reversed list.
  void compute_interface_positions_reversed();
  // The collector's axis set-up after a recalculation.
  void finish_collection();
  // True when the configuration is consistent and the stack prepared.
  bool stack_ready(bool new_preparation);
  // The workbook's "Last distribution" sheet, when report_flag is set.
  void prepare_report_sheet();
  void report_cell(int row, int col, double value);
  void report_text(int row, int col, const std::string& text);
  // The own record after the collector's; subclasses append theirs.
  void load_distribution_record(object_stream& s);
  void store_distribution_record(object_stream& s);

 private:
  // Transfer matrices of one wavenumber (see electric_field.cpp).
  using m2 = std::array<std::complex<double>, 4>;  // [11, 12, 21, 22]
  std::vector<m2> listprop_, listinter_;
  std::vector<m2> partial_;  // M(i) for i = 0 .. N-1
  std::complex<double> t0m_{0.0, 0.0};
  double wn_ = 0.0;
  bool init_calc(float wavenumber);
  float calc_alpha_beta(float z);
};

class TAbsorption_distribution : public TElectric_field_distribution {
 public:
  explicit TAbsorption_distribution(std::string name = "Dummy name");
  // dA/dz = 2 kappa k0 n / n_inc |E|^2 / 10000 (per micrometre).
  float recompute(float z, float wn, float ab) override;
};

// Adds the seven distribution types to the distribution list's family.
void register_distribution_types(type_registry& registry);
