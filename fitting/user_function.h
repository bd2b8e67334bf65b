#pragma once
// A user-defined function y(x) on an interval [min, max], from a formula of
// X, a lookup table of (x, y) points or data imported on an equidistant grid
// of np points, and random x values distributed like its integration weight
// (through the "ladder", the inverse of the cumulative distribution).
// angle_distribution is the variant over the angle of incidence Theta in
// degrees, whose weight is y(Theta) sin(Theta).
//
// Record (no generation gates):
//   the_function stream string | lut_np int32 | lut_np pairs x, y Single
//   | plot parameters | active, use_formula, use_lut, use_imported_data 1 byte
//   each | np int32 | min, max Single | spectral_unit 1 byte
//   | when use_imported_data: np Singles of imported_data
// Loading is all or nothing; afterwards the formula is parsed (when used)
// and the ladder rebuilt.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"

class object_stream;

class user_function {
 public:
  user_function();
  virtual ~user_function();
  user_function(const user_function&) = delete;
  user_function& operator=(const user_function&) = delete;

  std::string the_function;
  equation::formula_ptr the_func;
  std::vector<float> lut_x, lut_y;  // x ascending
  std::unique_ptr<xy_plotparameter_object> display_parameters;
  float min = 0.0f, max = 1.0f;
  std::int32_t np = 20;
  spec_unit_type spectral_unit = spec_unit_type::none;
  bool active = true;
  bool use_formula = true;
  bool use_lut = false;
  bool use_imported_data = false;
  std::vector<float> imported_data;  // np values on min + (max - min) i / (np - 1)
  std::vector<float> ladder;         // x at equal steps of the cumulative distribution

  std::int32_t lut_np() const { return static_cast<std::int32_t>(lut_x.size()); }

  // The formula (X = x, a failed evaluation counts 0), then the table, then
  // the imported data, each replacing the previous source when switched on.
  float y(float x) const;
  float lut(float x) const;
  float interpol(float x) const;
  virtual float integration_value(float x) const { return y(x); }
  // Rebuilds the ladder; a message and an unchanged ladder for np <= 1 or a
  // zero integral.
  virtual void compute_ladder();
  // A random x distributed like integration_value; 0 without a ladder.
  float a_value() const;
  // Parses the_function into the_func.
  void parse_formula();
  // The edit window ("User function", fitting/user_function_display.h),
  // modal; afterwards the ladder is rebuilt. Without a window library the
  // function stays as it was.
  void edit();

  virtual void load_config(object_stream& stream);
  virtual void store_config(object_stream& stream) const;
};

class angle_distribution : public user_function {
 public:
  angle_distribution();
  // y(Theta) sin(Theta), Theta in degrees.
  float integration_value(float x) const override;
};
