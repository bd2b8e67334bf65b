#pragma once
// Colour quantities that drive the model: the colour fluctuation (mean colour
// distance of the design when the fluctuating quantities take their high and
// low values) and the colour angle variation (weighted mean square deviation
// of three colour values from wanted curves over a range of incidence
// angles), with its generalisation to a free formula, the angle variation.

#include <array>
#include <memory>
#include <vector>

#include "integral_quantities/integral_quantities.h"

class xy_plotparameter_object;

inline constexpr long double gate_color_fluctuation_mode = 4.01L;
inline constexpr long double gate_color_fluctuation_detailed = 4.75L;
// The detailed computation recalculates the model 3^n times: more than this
// many fluctuating quantities (3^10 = 59,049 recalculations) are refused.
inline constexpr int max_detailed_fluctuating_quantities = 10;

class color_fluctuation : public integral_quantity {
 public:
  color_fluctuation();
  int computation_mode = 0;  // 0, 1 fast; 2, 3 detailed; 1, 3 without L*
  float l_star = 0, a_star = 0, b_star = 0;
  std::vector<float> l_star_min, l_star_max, a_star_min, a_star_max, b_star_min, b_star_max, de_min, de_max;
  std::vector<std::string> variation_ID_min, variation_ID_max;
  std::string last_export_filename;

  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  std::string full_name() const override;
  void edit() override;
  void export_data_to_workbook() override;
  void export_data_to_csv_file() override;
  // The semicolon file's text (CR LF line ends).
  std::string csv_text() const;
  void write_workbook(workbook_service& workbook) const;
  // Colour distance of the current mode from the design colour.
  float distance(float l, float a, float b) const;

 private:
  bool engine_available() const;
  void read_colour(float& l, float& a, float& b);
};

// The entries of the colour angle variation dialog, as the dialog shows them.
struct color_variation_entries {
  std::string angle_min, angle_max, no_points;
  std::array<std::string, 3> pens;
  std::array<std::string, 4> formulas;  // first, second, third wanted curve, weight
  std::string the_formula;              // the angle variation's computed formula
  std::array<bool, 3> use{}, show{};
  bool plot_weight = false, reverse = false;
  int illu = 1, observer = 0, color_set = 1;
};

class color_variation : public integral_quantity {
 public:
  color_variation();
  ~color_variation() override;
  int illu = 1, observation_angle = 0;
  int pen_lstar = 1, pen_astar = 2, pen_bstar = 4;
  int color_set = 1;  // 1 L*a*b*, 2 XYZ, 3 xyz, 4 Hunter Lab, 5 L*C*h
  float angle_min = 0.0f, angle_max = 80.0f;
  int no_points = 9;
  std::vector<float> l_star_field, a_star_field, b_star_field;
  std::vector<float> l_star_wanted, a_star_wanted, b_star_wanted, weight;
  std::string l_star_formula = "100", a_star_formula = "0", b_star_formula = "0", weight_formula = "1.0";
  bool use_l_star = false, use_a_star = true, use_b_star = true;
  bool plot_l_star = true, plot_a_star = true, plot_b_star = true, plot_weight = false;
  bool reverse_plot = false;
  std::unique_ptr<xy_plotparameter_object> plotpara, plotpara_mode_3;
  std::string last_export_filename = "*.csv";

  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
  void export_data_to_workbook() override;
  void export_data_to_csv_file() override;
  void set_fields();
  float angle_of_point(int i) const;
  // The dialog's entries from the quantity, and OK: every entry checked,
  // then taken; false after "Error in dialog parameters" (only the colour
  // set is taken then). The angle variation checks and takes its subset.
  color_variation_entries dialog_entries() const;
  bool take_dialog_entries(const color_variation_entries& e, bool angle_variant);
  // Labels of the three colour rows of a colour set (1..5).
  static std::array<std::string, 3> colour_row_labels(int set);
  std::string csv_text() const;
  void write_workbook(workbook_service& workbook) const;

 protected:
  void compute_wanted_curves(bool all);
  // Sets the simulation's angle of incidence (mirrored with reverse_plot)
  // and recomputes it.
  void set_angle(float angle);
  // The three values of the colour set of the simulation at its angle.
  bool colour_values(float& v1, float& v2, float& v3) const;
  template <class PerAngle, class Deviation>
  void run(PerAngle per_angle, Deviation deviation);
};

class angle_variation : public color_variation {
 public:
  angle_variation();
  std::string the_formula;
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};
