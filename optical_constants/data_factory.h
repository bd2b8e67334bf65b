#pragma once
// The data factory ("Data factory"): a workbench for one column of data on
// an equidistant grid with fixed operations (-log Y, 10^-Y, 1 - Y,
// 1 - C1 - C2, three-point averaging and smoothing, derivative, FFT power
// spectra of its own data or of C1), the formula with the auxiliary data
// sets C1, C2, C3 (spectra) and C4 (a spline definition), and the settings
// of a peak search. Every operation changes only the factory's own values
// and grid.
//
// Stream (".dtf" object files: Single generation, then this), after the
// formula field: the records of C1, C2, C3 (spectrum fields) and of C4
// (spline field); C4 is read only when the stream holds more, so files
// without it keep C4 as it was. The peak-search settings are not stored.

#include <memory>
#include <string>
#include <vector>

#include "spectra/formula_field.h"

class Tspline_field;

inline constexpr const char* data_factory_filter = "Data factory configuration (*.dtf)|*.dtf|All files (*.*)|*.*";

class Ty_field1 : public Ty_field {
 public:
  explicit Ty_field1(std::string name = "Data factory");
  ~Ty_field1() override;

  std::unique_ptr<Tgeneric_y_field> f1, f2, f3;  // C1, C2, C3
  std::unique_ptr<Tspline_field> s1;              // C4
  float peak_search_width = 10.0f;
  float peak_search_min = 500.0f;
  float peak_search_max = 1000.0f;
  float peak_height_threshold = 0.0f;

  // "Apply formula": Y := formula(X, Y, C1 .. C4 at x); "Error in formula"
  // and no change when it does not compile.
  bool apply_formula();
  void minus_log();        // y := -log10(y)
  void ten_to_minus_y();   // y := 10^(-y)
  void one_minus_y();      // y := 1 - y
  void one_minus_c1_c2();  // y := 1 - C1(x) - C2(x)
  // Means of consecutive triples (up to two trailing points dropped), on
  // the grid of the triples' centres.
  void average_3_points();
  // Each value the mean of itself and its neighbours (ends: of two).
  void smooth_3_points();
  // Central differences, one-sided at the ends.
  void differentiate();
  // |DFT|^2 of the source resampled onto M = max(512, next power of two)
  // points: M / 2 values on 0 .. (M - 1) / (2 w), w the source's width.
  void fft_power();
  void fft_power_c1();
  // The inherited Go! and Range: every value 0.
  void recalc() override;
  // The four peak-search settings (0 minimum, 1 maximum, 2 separation,
  // 3 threshold) through an input box, asked until the entry is a number.
  bool edit_peak_search_setting(int which);

  // ".dtf" files; a file that does not read leaves the factory as it was.
  bool save_dtf(const std::string& file_name, std::string* error = nullptr);
  bool load_dtf(const std::string& file_name, std::string* error = nullptr);

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 private:
  float c(const Tgeneric_y_field& f, float x) const;
  void power_spectrum_of(float source_min, float source_max, const std::vector<float>& values);
  void changed();
};
