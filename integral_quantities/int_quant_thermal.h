#pragma once
// The thermal quantities of a multiple glazing (the U-value by EN 673, g by
// EN 410, ISO 9050 and DIN 67507, total transmittances by ISO 13837, the
// NFRC / ISO 15099 U-factor and SHGC, the ISO 52022-3 g_tot), all computed
// from the layer stack of the assigned spectrum:
//   u and u_10deg                      U-value by EN 673 (the glazing model)
//   g_en410 and its members            g, qi, qe, b, selectivity and pane
//                                      absorptances by EN 410, ISO 9050, DIN 67507
//   first_pane_temperature .. sixth    pane temperatures under solar load
//   total_trans__A_V1_ISO_13837 ..     total transmittances by ISO 13837
//   g                                  simple g-value with a given gap conductance
//   nfrc_ufactor, nfrc_shgc, ...       NFRC / ISO 15099 U-factor and SHGC
//   g_tot_ISO52022_3, ...              ISO 52022-3 g_tot and pane temperatures
// and the virtual tower (no number).
//
// Conventions of the whole family: panes (pane groups), gaps and surfaces are
// counted from the exterior, which is the stack's last halfspace (light at
// angles below 90 degrees enters there). Pane group p is everything solid
// between two gas gaps; gap k lies between groups k and k+1; surfaces run
// 1 .. 2N+2 from the exterior (surfaces 2k and 2k+1 bound gap k) and surface
// i is held at index i-1 of eps. Temperatures are held in K, lengths in m,
// heat-transfer coefficients in W/(m^2 K), irradiances in W/m^2.
//
// Iterative solvers have a pass limit and a convergence test; a case that does
// not converge, a singular radiosity matrix and every degenerate input (equal
// climates where the result divides by their difference, a gap without gas
// data, no irradiance for a gain) leave the result invalid with a message.
//
// Record of u (after the common record; gates "above"):
//   ti, ta f32 | eps[1..4] f32 | compute_eps[1..4] u8 | >3.0: hi, he f32
//   | >3.01: flag_kelvin u8 | >3.17: tilt_angle f32
//   | >3.29: take_emissivity_settings_from_spectrum u8, 103 eps f32, 103 compute_eps u8
//   | >3.33: use_inside_emissivity u8 | >3.54: hi_he_2011 u8 | >4.07: tilt_angle_formula
// Pane temperatures add input_power f32; the NFRC and ISO 52022-3 quantities
// add delta_t_iteration f32 above 4.2; "g" stores delta f32 and above 3.0 hi, he.

#include <array>
#include <string>
#include <vector>

#include "core/mat_inv.h"
#include "integral_quantities/integral_quantities.h"

struct spectral_weights;

// Units the thermal quantities show.
inline constexpr const char* unit_u_value = "W/(m\xC2\xB2K)";
inline constexpr const char* unit_kelvin = "K";
inline constexpr const char* unit_celsius = "\xC2\xB0" "C";

// ---------------------------------------------------------------------------
// EN 673: the glazing model and the U-value
// ---------------------------------------------------------------------------

class u : public integral_quantity {
 public:
  static constexpr int max_gaps = 50;
  static constexpr int eps_count = 103;

  explicit u(const char* type_name = "U");

  float hi = 8.0f, he = 23.0f;          // W/(m^2 K)
  float ti = 290.5f, ta = 275.5f;       // K
  float tilt_angle = 90.0f;             // degrees, 90 vertical
  std::string tilt_angle_formula;
  bool flag_kelvin = true;
  std::array<float, eps_count> eps{};
  std::array<bool, eps_count> compute_eps{};
  // Walk results, 1-based (entry 0 unused).
  std::array<std::string, max_gaps + 1> gas;
  std::array<std::string, max_gaps + 2> pane;
  std::array<int, max_gaps + 1> gas_u{}, gas_index{};
  std::array<float, max_gaps + 1> rho_u{}, mu_u{}, lambda_u{}, c_u{}, s_u{};
  std::array<float, max_gaps + 1> hg_u{}, hr_u{}, dt_u{}, delta_u{}, h_gas_u{};
  std::array<float, max_gaps + 2> d_u{};
  int gas_count = 0, space_count = 0, pane_count = 1;
  bool take_emissivity_settings_from_spectrum = false;
  bool show_take_emi_button = true;
  bool use_inside_emissivity = false;
  bool hi_he_2011 = true;
  // Why the last computation gave no result (empty when it gave one).
  std::string failure;

  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
  float get_internal_quantity(const std::string& name) override;

  // U from the coefficients: 1/U = 1/hi + 1/he + sum 1/(hr + hg) + sum d.
  virtual void final_computation();
  // hi and he by the 2011 or the older rule.
  virtual void compute_hi_he();
  // Every emissivity 0.837, every one computed from the stack.
  virtual void initialize_eps();

  // The options dialog (the pane-temperature variant with the climate) and
  // the computation after it.
  void run_options_dialog(bool pane_temperature_variant);
  // Fixes the emissivity of surface i (1-based) and clears its compute mark.
  void set_emissivity(int i, float value);
  void compute_tilt_angle();
  // Effective emissivity of surface index s (0-based) of the assigned stack.
  float get_eps(int surface);
  // Normal to effective emissivity by the EN 673 ratio table.
  static float effective_emissivity(float normal);
  // A and n of the EN 673 Nusselt law for a tilt (degrees).
  static void get_a_n(float tilt, float& a, float& n);

 protected:
  // The assigned spectrum's stack, flip mark cleared and rebuilt while the
  // configuration is consistent; none without spectrum or stack.
  iq_layer_stack* prepared_stack();
  // Steps 4 to 6 of the stack walk: panes, gaps, gas data and labels.
  // `with_gas_data`: store the stored gas properties of each gap. False when
  // the stack holds more gaps than the arrays.
  bool walk_stack(iq_layer_stack& stack, bool with_gas_data);
  // Gap k takes a gas entry: its width, its label and, when asked, its gas data.
  void take_gap(std::size_t k, const iq_layer_stack::layer_entry& e, bool with_gas_data);
  // Copies the spectrum's own settings when asked, then computes every
  // surface whose mark is set.
  void compute_emissivities(iq_layer_stack& stack);
  // EN 673 gap coefficients, iterated, and the pane-centre conductances;
  // false (with `failure`) for a gap without usable gas data.
  bool compute_gap_coefficients();
  void set_pane_labels(const char* prefix, const std::vector<float>& widths_m);
  void fail(const std::string& why);
  bool has_stack_layers(iq_layer_stack& stack) const;
  // The stack's solar optics over a table of wavenumbers at normal
  // incidence, s polarisation: r and t per point and, with gas gaps (after
  // walk_stack), the flow through gap k = 1 .. gas_count (net_flow of its
  // thick layer) at flow(point, k). One grid call of the stack.
  struct solar_optics {
    std::vector<float> r, t;
    std::vector<double> flows;
    std::size_t thick_layers = 0;
    std::array<int, max_gaps + 1> gap_layer{};
    double flow(std::size_t point, int gap) const;
    // The fraction of the light of one point that pane p = 1 .. gaps + 1
    // absorbs, from the flows F_k through the gaps (forward minus backward
    // intensity), handed to add(p, a):
    //   a_1 = 1 - R - F_1,  a_p = F_(p-1) - F_p,  a_(N+1) = F_N - T;
    //   one pane (no gap): a_1 = 1 - R - T, in One's precision (EN 410 sums
    //   in single precision, the others in double).
    template <class One = double, class Add>
    void add_pane_absorption(std::size_t point, int gaps, Add&& add) const {
      const float rp = r[point], tp = t[point];
      if (gaps == 0) {
        add(1, One(1) - rp - tp);
        return;
      }
      double before = flow(point, 1);
      add(1, 1.0 - rp - before);
      for (int p = 2; p <= gaps; ++p) {
        const double after = flow(point, p);
        add(p, before - after);
        before = after;
      }
      add(gaps + 1, before - tp);
    }
  };
  solar_optics solar_optics_of(iq_layer_stack& stack, std::span<const float> wavenumbers) const;
};

class u_10deg : public u {
 public:
  u_10deg();
};

// ---------------------------------------------------------------------------
// EN 410 / ISO 9050 / DIN 67507: g-value family
// ---------------------------------------------------------------------------

class g_en410 : public u {
 public:
  explicit g_en410(const char* type_name = "g (EN 410)");
  bool flag_en410 = true;
  bool flag_iso9050 = false;
  float r_e = 0.0f, t_e = 0.0f, qi = 0.0f;
  std::array<float, max_gaps + 2> ae_u{};  // [1..51]

  void final_computation() override;

 protected:
  // Sets the flags: 0 EN 410, 1 ISO 9050, 2 DIN 67507.
  void choose_table(int standard);
  spectral_weights table() const;
};

// The members that report another result of the same computation.
enum class g_en410_result { qi, qe, b, selectivity, absorption };

class g_en410_member : public g_en410 {
 public:
  g_en410_member(const char* type_name, int standard, g_en410_result result, int pane_number = 0);
  void compute() override;

 private:
  g_en410_result result_;
  int pane_number_;
};

#define GLAZING_G_MEMBER(cls, name, standard, result, pane) \
  class cls : public g_en410_member {                        \
   public:                                                   \
    cls() : g_en410_member(name, standard, result, pane) {}  \
  };
class g_iso9050 : public g_en410 {
 public:
  g_iso9050() : g_en410("g (ISO 9050)") { choose_table(1); }
};
class g_din67507 : public g_en410 {
 public:
  g_din67507() : g_en410("g (DIN 67507)") { choose_table(2); }
};
GLAZING_G_MEMBER(qi_en410, "qi (EN 410)", 0, g_en410_result::qi, 0)
GLAZING_G_MEMBER(qi_iso9050, "qi (ISO 9050)", 1, g_en410_result::qi, 0)
GLAZING_G_MEMBER(qi_67507, "qi (DIN 67507)", 2, g_en410_result::qi, 0)
GLAZING_G_MEMBER(qe_en410, "qe (EN 410)", 0, g_en410_result::qe, 0)
GLAZING_G_MEMBER(qe_iso9050, "qe (ISO 9050)", 1, g_en410_result::qe, 0)
GLAZING_G_MEMBER(qe_67507, "qe (DIN 67507)", 2, g_en410_result::qe, 0)
GLAZING_G_MEMBER(b_en410, "b (EN 410)", 0, g_en410_result::b, 0)
GLAZING_G_MEMBER(b_iso9050, "b (ISO 9050)", 1, g_en410_result::b, 0)
GLAZING_G_MEMBER(b_din67507, "b (DIN 67507)", 2, g_en410_result::b, 0)
GLAZING_G_MEMBER(selectivity_en410, "Selectivity (EN 410)", 0, g_en410_result::selectivity, 0)
GLAZING_G_MEMBER(selectivity_iso9050, "Selectivity (ISO 9050)", 1, g_en410_result::selectivity, 0)
GLAZING_G_MEMBER(selectivity_din67507, "Selectivity (DIN 67507)", 2, g_en410_result::selectivity, 0)
#undef GLAZING_G_MEMBER

// "Abs. 1st pane (EN 410)" .. "Abs. 6th pane (DIN 67507)": one class per
// standard and pane, created by the factory with its type name.
class pane_absorption : public g_en410_member {
 public:
  pane_absorption(const char* type_name, int standard, int pane_number)
      : g_en410_member(type_name, standard, g_en410_result::absorption, pane_number) {}
};

// ---------------------------------------------------------------------------
// Pane temperatures under solar load
// ---------------------------------------------------------------------------

class first_pane_temperature : public g_en410 {
 public:
  explicit first_pane_temperature(const char* type_name = "Temperature 1st pane", int pane_number = 1);
  float input_power = 1200.0f;  // W/m^2
  vektor v;                     // pane temperatures of the last computation, K

  void compute() override;
  void compute_hi_he() override {}
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
  virtual void edit_extended();

 private:
  int pane_number_;
};

class second_pane_temperature : public first_pane_temperature {
 public:
  second_pane_temperature() : first_pane_temperature("Temperature 2nd pane", 2) {}
};
class third_pane_temperature : public first_pane_temperature {
 public:
  third_pane_temperature() : first_pane_temperature("Temperature 3rd pane", 3) {}
};
class fourth_pane_temperature : public first_pane_temperature {
 public:
  fourth_pane_temperature() : first_pane_temperature("Temperature 4th pane", 4) {}
};
class fifth_pane_temperature : public first_pane_temperature {
 public:
  fifth_pane_temperature() : first_pane_temperature("Temperature 5th pane", 5) {}
};
class sixth_pane_temperature : public first_pane_temperature {
 public:
  sixth_pane_temperature() : first_pane_temperature("Temperature 6th pane", 6) {}
};

// ---------------------------------------------------------------------------
// ISO 13837 total solar transmittance (at most two gaps)
// ---------------------------------------------------------------------------

class total_trans_iso13837 : public g_en410 {
 public:
  // spectrum_b: ISO 13837 table 4 instead of table 2.
  total_trans_iso13837(const char* type_name, bool spectrum_b, float he_value);
  void compute() override;
  void compute_hi_he() override {}

 private:
  bool spectrum_b_;
};

#define GLAZING_13837(cls, name, b, he_value)              \
  class cls : public total_trans_iso13837 {                 \
   public:                                                  \
    cls() : total_trans_iso13837(name, b, he_value) {}      \
  };
GLAZING_13837(total_trans__A_V1_ISO_13837, "Total transm. A V1 (ISO 13837)", false, 21.0f)
GLAZING_13837(total_trans__A_V2_ISO_13837, "Total transm. A V2 (ISO 13837)", false, 61.0f)
GLAZING_13837(total_trans__A_V3_ISO_13837, "Total transm. A V3 (ISO 13837)", false, 106.0f)
GLAZING_13837(total_trans__A_V4_ISO_13837, "Total transm. A V4 (ISO 13837)", false, 146.0f)
GLAZING_13837(total_trans__B_V1_ISO_13837, "Total transm. B V1 (ISO 13837)", true, 21.0f)
GLAZING_13837(total_trans__B_V2_ISO_13837, "Total transm. B V2 (ISO 13837)", true, 61.0f)
GLAZING_13837(total_trans__B_V3_ISO_13837, "Total transm. B V3 (ISO 13837)", true, 106.0f)
GLAZING_13837(total_trans__B_V4_ISO_13837, "Total transm. B V4 (ISO 13837)", true, 146.0f)
#undef GLAZING_13837

// ---------------------------------------------------------------------------
// NFRC / ISO 15099
// ---------------------------------------------------------------------------

class nfrc_ufactor : public u {
 public:
  static constexpr int max_passes = 100000;

  nfrc_ufactor(const char* type_name = "NFRC U-value", float ti_value = 294.15f, float ta_value = 255.15f,
               float solar = 0.0f, float generation = 3.79f);

  matrix_type m;
  vektor s, w, omega, theta, theta_last_iteration, thetas, thetas_last_iteration, qr;
  vektor hr_gap, hc_gap, rh, rk, r, qabs;
  vektor absorbed_fraction;  // solar absorptance of each pane group, of the last solar_absorption
  float rh0 = 0, rk0 = 0, r0 = 0, rah = 0;
  float theta_sky = 255.15f, emissivity_sky = 1.0f, qr_sky = 0;
  float theta_room = 294.15f, emissivity_room = 1.0f, qr_room = 0;
  float theta_amb = 0, hr_out = 0, hr_in = 0, hc_out = 0, hc_in = 0;
  float windspeed = 5.5f;
  float solar_power = 0.0f;
  float solar_t = 0.0f;
  float delta_t_iteration = 0.0001f;
  int passes = 0;  // passes of the last solver run

  void compute() override;
  void final_computation() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
  float get_internal_quantity(const std::string& name) override;

  virtual float air_density(float T) const;
  virtual float air_specific_heat_capacity(float T) const;
  virtual float air_thermal_conductivity(float T) const;
  virtual float air_dynamic_viscosity(float T) const;

  // The convective coefficients of one pass (hc_in, hc_out, hc_gap).
  void compute_convective_film_coefficients();
  void compute_hc_in();
  void compute_hc_out();
  void compute_hc_gaps_iso15099();
  // ISO 15099 Nusselt number of a gap at the angle theta (degrees, already
  // limited), Rayleigh number ra and width l (m).
  static double gap_nusselt(double ra, double theta, double l);

 protected:
  // Clears the result and the walk state of a new solution and takes the tilt.
  void begin_solution();
  // Walk, emissivities, solar absorption; false (result invalid) when the
  // glazing cannot be solved. Leaves the stack for the solver runs.
  bool prepare_glazing();
  // Direct solar transmittance and the solar absorptance of every pane group.
  void solar_absorption();
  // Inverts the radiosity matrix of the surfaces' emissivities into m; false
  // (with `failure`) when it is singular.
  bool invert_radiosity_matrix();
  // Radiative and convective coefficients and the series resistances from
  // the current face temperatures.
  void update_coefficients();
  // The pane temperatures that balance qabs with the current resistances;
  // false (with `failure`) when that system is singular.
  bool solve_pane_balance();
  // One solution with the absorbed power absorbed_fraction * solar_power,
  // starting from the linear profile between the climates or, with
  // `from_last_solution`, from the temperatures of the last run (m must be
  // inverted); false (with `failure`) when it does not converge or a value
  // becomes undefined.
  bool run_solver(bool from_last_solution);
  // Face temperatures from the pane temperatures and the current resistances.
  void set_surface_temperatures();
  // Heat flow into the room through the room-side film, W/m^2.
  double heat_flow_to_room() const { return (static_cast<double>(hc_in) + hr_in) * (thetas(2 * gas_count + 2) - theta_room); }

  iq_layer_stack* stack_ = nullptr;  // the stack being solved (during compute)
};

class nfrc_ufactor_summer : public nfrc_ufactor {
 public:
  nfrc_ufactor_summer();
};

class nfrc_shgc : public nfrc_ufactor {
 public:
  nfrc_shgc(const char* type_name = "NFRC SHGC", float ti_value = 297.15f, float ta_value = 305.15f,
            float solar = 783.0f, float generation = 3.79f);
  void compute() override;
  void final_computation() override { valid_result = true; }
};

class nfrc_shgc_winter : public nfrc_shgc {
 public:
  nfrc_shgc_winter();
};

// ---------------------------------------------------------------------------
// ISO 52022-3
// ---------------------------------------------------------------------------

class g_tot_ISO52022_3 : public nfrc_shgc {
 public:

  g_tot_ISO52022_3(const char* type_name = "g_tot (ISO52022-3)", float ti_value = 293.0f, float ta_value = 278.0f,
                   float hci = 3.6f, float hce = 18.0f, float solar = 300.0f, float generation = 4.6f);
  float h_c_i = 3.6f, h_c_e = 18.0f;
  float g_th = 0, q_th_0 = 0, g_c = 0, q_c_0 = 0, qi = 0;
  std::vector<float> pane_temperature, gas_temperature, eps_52022, eps_prime_52022, q_th, q_th_prime, h_g,
      net_power_leaving_pane;

  void compute() override;
  void final_computation() override;
  float get_internal_quantity(const std::string& name) override;

 private:
  void solar_absorption_iso9050();
  void initialise_temperatures();
  // One run; false when it does not converge or a value becomes undefined.
  bool iterate(int pass_limit);
};

class g_tot_ISO52022_3_summer : public g_tot_ISO52022_3 {
 public:
  g_tot_ISO52022_3_summer();
};

// "Temperature pane 1 (ISO52022)" .. "Temperature pane 6 (ISO52022)".
class pane_1_temperature_ISO52022_3 : public g_tot_ISO52022_3 {
 public:
  explicit pane_1_temperature_ISO52022_3(const char* type_name = "Temperature pane 1 (ISO52022)");
};
#define GLAZING_52022_PANE(cls, p)                                                                             \
  class cls : public pane_1_temperature_ISO52022_3 {                                                           \
   public:                                                                                                     \
    cls() : pane_1_temperature_ISO52022_3("Temperature pane " #p " (ISO52022)") {}                             \
  };
GLAZING_52022_PANE(pane_2_temperature_ISO52022_3, 2)
GLAZING_52022_PANE(pane_3_temperature_ISO52022_3, 3)
GLAZING_52022_PANE(pane_4_temperature_ISO52022_3, 4)
GLAZING_52022_PANE(pane_5_temperature_ISO52022_3, 5)
GLAZING_52022_PANE(pane_6_temperature_ISO52022_3, 6)
#undef GLAZING_52022_PANE

// ---------------------------------------------------------------------------
// "g": the simple g-value with a given gap conductance (DIN 67507 weights)
// ---------------------------------------------------------------------------

class g : public integral_quantity {
 public:
  g();
  float delta = 1.0f, hi = 8.0f, he = 23.0f;
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};

