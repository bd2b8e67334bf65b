// Spectrum simulation without a stack: deviation, weights, penalties,
// interval amplitude, limits, measured-data handling, fringe and FFT
// analysis, the angle list, the spectra list and the stored records.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/stream_strings.h"
#include "core/tests/scoped_error_popups.h"
#include "layers/layer_stack.h"
#include "simulation/angle_list.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/fringe_analysis.h"
#include "simulation/layer_mix.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

// A spectrum with given simulated values and measured values on the same grid.
void fill(TSpectrum_simulation& s, float min, float max, const std::vector<float>& sim,
          const std::vector<float>& meas) {
  // The qualified call runs the base class version of set_range instead of the spectrum's own, the
  // one that takes the graph axis along. The values go in after the range, one for each point of
  // the new grid; sim and meas must have equal length for the two grids to agree.
  s.Ty_field::set_range(min, max, static_cast<std::int32_t>(sim.size()), spec_unit_type::nanometer);
  s.y_data = sim;
  s.experiment->set_range(min, max, static_cast<std::int32_t>(meas.size()), spec_unit_type::nanometer);
  s.experiment->set_values(meas);
}

// Turns the weight and penalty texts into the functions the deviation works with. It has to run
// again after each change of a text, or the old functions stay in use. The penalty flag follows
// the text alone, so a text that does not parse still counts as a wish for a penalty.
void compile(TSpectrum_simulation& s) {
  s.weight_func = s.weight_editor.empty() ? nullptr : equation::FunktionsAnalyse(s.weight_editor);
  s.penalty_shape_flag = !s.penalty_editor.empty();
  s.penalty_shape_func = s.penalty_shape_flag ? equation::FunktionsAnalyse(s.penalty_editor) : nullptr;
}

TEST(SpectrumDeviation, ClosedFormsOfWeightsAndPenalties) {
  TSpectrum_simulation s{"R"};
  const std::vector<float> sim{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  fill(s, 400, 800, sim, sim);
  compile(s);
  s.compute_deviation();
  // Exact comparison is right here: both curves hold the same floats, so each difference is
  // exactly 0.
  EXPECT_EQ(s.fit_deviation, 0.0f);

  // Measured copy shifted by 0.05: mean squared difference 0.0025.
  std::vector<float> shifted;
  for (float v : sim) shifted.push_back(v - 0.05f);
  fill(s, 400, 800, sim, shifted);
  s.compute_deviation();
  EXPECT_NEAR(s.fit_deviation, 0.0025, 1e-7);
  // The difference is simulated minus measured, hence positive: 0.3 - 0.25 = 0.05 at the third
  // point.
  EXPECT_NEAR(s.difference_data[2], 0.05f, 1e-7);

  // The measured curve is still the shifted one, so Z is 0.05 at each point. Z*Z therefore repeats
  // the default result, ABS(Z) gives 0.05 itself and a weight of 2 doubles the mean. For X/400 the
  // weights are 1, 1.25, 1.5, 1.75 and 2, on average 1.5, which gives 0.00375.
  struct row {
    const char *weight, *penalty;
    double expected;
  } rows[] = {
      {"2", "", 0.005},
      {"", "Z*Z", 0.0025},
      {"2", "Z*Z", 0.005},
      {"X/400", "", 0.0025 * (400 + 500 + 600 + 700 + 800) / 400.0 / 5},  // W = position / 400
      {"", "ABS(Z)", 0.05},
  };
  for (const row& r : rows) {
    s.weight_editor = r.weight;
    s.penalty_editor = r.penalty;
    compile(s);
    s.compute_deviation();
    EXPECT_NEAR(s.fit_deviation, r.expected, 1e-6) << r.weight << " / " << r.penalty;
    EXPECT_TRUE(s.deviation_valid);
  }
  // A penalty text that does not parse: reported, never a silent number.
  s.weight_editor.clear();
  // The weight is cleared first, so that the penalty text is the one possible cause of the
  // failure.
  s.penalty_editor = "Z*(";
  compile(s);
  s.compute_deviation();
  EXPECT_FALSE(s.deviation_valid);
  // Besides the cleared flag the number itself is huge, so code that compares deviations without
  // looking at the flag does not take the failure for a good fit.
  EXPECT_GE(s.fit_deviation, 1e29f);
}

// The interval fit compares the minimum and maximum of the two curves interval by interval, not
// point by point. Its result is a sum over the intervals, not a mean.
TEST(SpectrumDeviation, IntervalAmplitudeCountsOnlyClosedIntervals) {
  TSpectrum_simulation s{"R"};
  // 400 .. 800 nm in 9 points (step 50): intervals start at 400, 500, 600, 700.
  std::vector<float> sim(9), meas(9);
  for (int i = 0; i < 9; ++i) {
    sim[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(i));
    // Doubling by a positive factor leaves the positions of minimum and maximum where they are, so
    // the two extrema of an interval differ by exactly lo and hi.
    meas[static_cast<std::size_t>(i)] = 2.0f * sim[static_cast<std::size_t>(i)];
  }
  fill(s, 400, 800, sim, sim);
  s.interval_amplitude_base_length = 100.0f;
  s.do_interval_amplitude_fit();
  EXPECT_EQ(s.fit_deviation, 0.0f);
  fill(s, 400, 800, sim, meas);
  s.do_interval_amplitude_fit();
  // Closed intervals: points {0,1,2}, {3,4}, {5,6}; {7,8} stays open.
  double expected = 0.0;
  // A point on a boundary belongs to the interval it ends: 500 nm (index 2) counts with 400 nm,
  // and the next interval begins at index 3. The sums are about 0.827, 0.593 and 0.998, together
  // 2.417; the open pair {7,8} would add about 1.41, far more than the tolerance.
  for (auto [a, b] : {std::pair{0, 2}, {3, 4}, {5, 6}}) {
    float lo = 1e30f, hi = -1e30f;
    for (int i = a; i <= b; ++i) {
      lo = std::min(lo, sim[static_cast<std::size_t>(i)]);
      hi = std::max(hi, sim[static_cast<std::size_t>(i)]);
    }
    expected += lo * lo + hi * hi;  // (2 lo - lo)^2 + (2 hi - hi)^2
  }
  EXPECT_NEAR(s.fit_deviation, expected, 1e-5);
}

TEST(SpectrumDeviation, ExperimentalLimitsTellTheLastViolation) {
  TSpectrum_simulation s{"R"};
  // The differences are 0, +0.02, 0, -0.02 and 0, so with limits of +0.01 and -0.01 the second
  // point breaks the upper limit and the fourth the lower one.
  fill(s, 400, 800, {0.5f, 0.52f, 0.5f, 0.48f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
  s.experimental_error_upper_limit->the_formula = "0.01";
  // The limit is a formula text; recalc has to follow the assignment for the new text to take
  // effect.
  s.experimental_error_upper_limit->recalc();
  s.experimental_error_lower_limit->the_formula = "-0.01";
  s.experimental_error_lower_limit->recalc();
  compile(s);
  s.compute_deviation();
  // Code 2 stands for the lower limit and 1 for the upper. Both are broken here, and the one at
  // the longer wavelength decides the answer.
  EXPECT_EQ(s.violation_of_experimental_limits(), 2.0f);
  s.y_data[3] = 0.5f;
  // No new deviation was computed in between, so the check follows the current simulated values.
  // With the dip at 700 nm gone, the violation at 500 nm is the last one left.
  EXPECT_EQ(s.violation_of_experimental_limits(), 1.0f);
  s.model_error_max = 0.05f;
  // The largest remaining difference, 0.02, stays below the model error of 0.05, and 0 means no
  // violation.
  EXPECT_EQ(s.violation_of_confidence_limits(), 0.0f);
  // Brings the differences up to date after the change of y_data, before the extremum is asked
  // for. What remains is +0.02 at the second of five points, 500 nm.
  s.compute_deviation();
  EXPECT_NEAR(s.difference_extremum_of_interval(400, 800, 2), 0.02f, 1e-6);
  EXPECT_NEAR(s.difference_extremum_position_of_interval(400, 800, 2), 500.0f, 1e-3);
}

// The curves drawn in a pen's colour.
int curves_in(const recording_surface& rec, int pen) {
  // A recorded primitive carries its pen's colour and not the pen's number, so curves are told
  // apart by colour. The counts mean something only while the pens compared have different
  // colours.
  const colorref colour = drawing().pen_info[static_cast<std::size_t>(pen)].color;
  int n = 0;
  for (const recorded_primitive& p : rec.items())
    if ((p.kind == primitive_kind::polyline || p.kind == primitive_kind::line) && p.pen.color == colour) ++n;
  return n;
}

TEST(SpectrumGraph, AnEmptyMeasurementIsNotDrawnAndTheAxisFollowsTheGrid) {
  TSpectrum_simulation s{"R"};
  // With one pen for both curves the counts below could not tell them apart, so the test stops
  // here in that case.
  ASSERT_NE(s.plotpara->pen_data, s.experiment->plotpara->pen_data);
  // A new spectrum's axis shows its grid 200 .. 2500 nm; a new grid of
  // 400 .. 1000 nm takes the axis along.
  s.set_range(400.0f, 1000.0f, 61, spec_unit_type::nanometer);
  // A reference, not a copy: the later checks through x see what set_range does to the axis.
  const axis_object& x = *s.plotpara->x_axis;
  EXPECT_LE(x.data_min, 400.0f);
  EXPECT_GE(x.data_max, 1000.0f);
  // The axis may reach a little beyond the data, up to 750 nm in length for a grid of 600 nm. The
  // old extent of 2300 nm would fail, so an axis that had merely kept its range is noticed.
  EXPECT_LT(x.data_max - x.data_min, 1.25f * 600.0f);
  // An axis set to a view of its own stays.
  s.plotpara->x_axis->data_min = 500.0f;
  s.plotpara->x_axis->data_max = 700.0f;
  // The new grid differs from the axis limits at both ends, so an axis that followed it would show
  // up in the next two checks.
  s.set_range(450.0f, 900.0f, 46, spec_unit_type::nanometer);
  EXPECT_EQ(x.data_min, 500.0f);
  EXPECT_EQ(x.data_max, 700.0f);

  // Without a measurement (the zeros of the default) only the simulated
  // curve is drawn; a measurement adds its own.
  const auto draw = [&] {
    recording_surface rec;
    // Sends the drawing to the recording surface while the lambda runs. Declared after the
    // surface, the scope ends before the surface is destroyed.
    drawing_target_scope scope(&rec, &rec, 0, 0, 1000, 700);
    s.do_plot(rec);
    return rec;
  };
  s.y_data.assign(static_cast<std::size_t>(s.no_points), 0.4f);
  s.experiment->set_range(450.0f, 900.0f, 46, spec_unit_type::nanometer);
  // The measured grid is set and has 46 points, yet a curve of nothing but zeros counts as no
  // measurement. The decision rests on the values, not on the number of points.
  s.experiment->set_values(std::vector<float>(46, 0.0f));
  EXPECT_FALSE(s.has_measured_data());
  const recording_surface empty = draw();
  EXPECT_GT(curves_in(empty, s.plotpara->pen_data), 0);
  EXPECT_EQ(curves_in(empty, s.experiment->plotpara->pen_data), 0);
  s.experiment->set_values(std::vector<float>(46, 0.3f));
  EXPECT_TRUE(s.has_measured_data());
  EXPECT_GT(curves_in(draw(), s.experiment->plotpara->pen_data), 0);
}

TEST(SpectrumSmoothing, ResolutionAndThreePointSmoothing) {
  std::vector<float> y{0, 0, 0, 10, 0, 0, 0};
  std::vector<float> same = y;
  // The half width h is the resolution in units of range / number of points, halved: 1.714 / (6/7)
  // / 2 = 1. The window reaches beyond a point only from h = 2 on.
  resolution_smoothing(same, 2.0f / 7.0f * 6.0f, 0.0f, 6.0f);  // h = 1: unchanged
  EXPECT_EQ(same, y);
  resolution_smoothing(y, 4.0f / 7.0f * 6.0f, 0.0f, 6.0f);  // h = 2: five-point mean
  EXPECT_NEAR(y[3], 2.0f, 1e-6);
  // The window of point 1 sticks out over the left end, yet the result is 10/5 and not 10/4: the
  // divisor stays five at the edge. The window of point 0 ends at index 2 and does not reach the
  // peak.
  EXPECT_NEAR(y[1], 2.0f, 1e-6);
  EXPECT_NEAR(y[0], 0.0f, 1e-6);
  std::vector<float> z{0, 3, 6, 9};
  three_point_smoothing(z, 0, 3, 1);
  // The end points are averaged with their single neighbour, (0+3)/2 = 1.5 and (6+9)/2 = 7.5.
  // Inner points use the original values on both sides, (0+3+6)/3 = 3, so smoothing must not read
  // results it has just written.
  EXPECT_EQ(z, (std::vector<float>{1.5f, 3.0f, 6.0f, 7.5f}));
}

TEST(MeasuredData, FailedImportKeepsTheOldDataAndMarksThem) {
  TSpectrum_simulation s{"R"};
  s.experiment->set_range(400, 800, 3, spec_unit_type::nanometer);
  s.experiment->set_values({0.1f, 0.2f, 0.3f});
  // Set to true beforehand, so that the false found after the import can only come from the import
  // itself.
  s.measured_data_validation_ok = true;
  const scoped_error_popups popups(false);
  EXPECT_FALSE(s.import_measured_file("/nonexistent/sample.xy"));
  EXPECT_EQ(s.experiment->y_data, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(s.last_import_failed);
  EXPECT_FALSE(s.measured_data_validation_ok);

  const std::string file = (std::filesystem::temp_directory_path() / "simulation_test_garbage.xy").string();
  std::ofstream(file) << "this is no spectrum\n";
  // Unlike the first case the file exists and can be opened, but holds no numbers. Data already
  // loaded must survive this kind of failure too.
  EXPECT_FALSE(s.import_measured_file(file));
  EXPECT_EQ(s.experiment->y_data, (std::vector<float>{0.1f, 0.2f, 0.3f}));

  // A good file replaces the data, divided by 100 and multiplied by the reference.
  std::ofstream(file) << "400 10\n500 20\n600 30\n";
  s.divide_by_100 = true;
  // The flag is global, so it is set back right after the import; otherwise later tests in the
  // same process would run with it off.
  configuration_still_ok = false;  // no stack: only the import
  EXPECT_TRUE(s.import_measured_file(file));
  configuration_still_ok = true;
  EXPECT_FALSE(s.last_import_failed);
  ASSERT_EQ(s.experiment->no_points, 3);
  EXPECT_NEAR(s.experiment->y_data[1], 0.2f, 1e-6);
  // No validation rules are set, so a successful import is enough to turn the flag on again.
  EXPECT_TRUE(s.measured_data_validation_ok);
  std::filesystem::remove(file);
}

TEST(MeasuredData, ValidationRulesAndWvase32Choice) {
  TSpectrum_simulation s{"R"};
  s.experiment->set_range(400, 800, 3, spec_unit_type::nanometer);
  s.experiment->set_values({0.1f, 0.5f, 0.3f});
  s.validate_measured_spectra_rules = {"whole range measured maximum<1.0"};
  EXPECT_TRUE(s.measured_data_validation());
  s.validate_measured_spectra_rules.push_back("whole range measured minimum>0.2");
  // All rules have to hold: the maximum 0.5 is still below 1.0, but the minimum 0.1 is not above
  // 0.2, and that one rule decides.
  EXPECT_FALSE(s.measured_data_validation());
  // A rule whose request is unknown counts as broken. Skipping it would let a misspelt rule pass
  // every measurement.
  s.validate_measured_spectra_rules = {"no such request<1"};
  EXPECT_FALSE(s.measured_data_validation());

  s.incidence_angle = 120.0f;
  s.polarization_type = 0;
  s.spectrum_type = 1;
  s.prepare_wvase32_import();
  EXPECT_EQ(s.experiment->wvase32_spectrum_type, "sTr");
  // An incidence angle beyond 90 degrees is searched as the angle from the other side, 180 - 120 =
  // 60.
  EXPECT_EQ(s.experiment->wvase32_search_angle, 60.0f);
}

TEST(Requests, AveragesAnglesAndCommands) {
  TSpectrum_simulation s{"Rf"};
  fill(s, 400, 800, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1});
  float v = -1.0f;
  // Zero intervals, and then a range running backwards, are refused; the number handed in keeps
  // its -1.
  EXPECT_FALSE(s.evaluate_request("measured average 400 800 0", v));
  EXPECT_FALSE(s.evaluate_request("measured average 800 400 10", v));
  EXPECT_EQ(v, -1.0f);
  EXPECT_TRUE(s.evaluate_request("simulated average 400 800 4", v));
  // The values interpolated at the mid-points are 1.5, 2.5, 3.5 and 4.5, on average 3. The
  // integral below is this average times the width of 400 nm, 1200.
  EXPECT_NEAR(v, 3.0f, 1e-5);  // mid-points 450, 550, 650, 750
  EXPECT_TRUE(s.evaluate_request("simulated integral 400 800 4", v));
  EXPECT_NEAR(v, 1200.0f, 1e-3);
  s.incidence_angle = 12.5f;
  EXPECT_TRUE(s.evaluate_request("angle of incidence", v));
  EXPECT_EQ(v, 12.5f);
  EXPECT_TRUE(s.evaluate_request("value at 600 nm", v));
  EXPECT_NEAR(v, 3.0f, 1e-5);
  EXPECT_FALSE(s.evaluate_request("no such thing", v));

  EXPECT_FALSE(s.object_command("other", "divide by 100"));
  // The name is compared without regard to case, as is the command.
  EXPECT_TRUE(s.object_command("RF", "Divide By 100"));
  EXPECT_NEAR(s.experiment->y_data[0], 0.01f, 1e-7);
  // The return value tells whether the command was addressed to this spectrum, not whether it did
  // anything: an unknown command under the right name still gives true.
  EXPECT_TRUE(s.object_command("rf", "nothing that matches"));
}

TEST(FringeAnalysis, FftRecoversTheThicknessOfASyntheticFilm) {
  // R(nu) = 0.3 + 0.1 cos(4 pi n d nu): d = 20 micron, n = 1.5.
  const double n = 1.5, d_cm = 20e-4;
  // One fringe takes 1 / (2 n d) = 166.7 wavenumbers, so the window of 4500 holds 27 whole
  // fringes.
  auto spectrum = [&](float nu) { return static_cast<float>(0.3 + 0.1 * std::cos(4 * std::numbers::pi * n * d_cm * nu)); };
  fft_thickness_settings s;
  s.wn_min = 500;
  s.wn_max = 5000;
  s.np = 1024;
  s.d_min = 5;
  s.d_max = 50;
  s.n = 1.5f;
  // The factor 8 is 2 for the double pass through the film times 4 for a transform of 4096 points
  // over 1024 samples. One bin is about 0.185 micron, and the 20 micron of the film fall on bin
  // 108.
  const double bin = 10000.0 / (8 * 1.5 * 4500);  // thickness per bin, micron
  for (fft_variant v : {fft_variant::peak, fft_variant::peak_centroid, fft_variant::window_centroid,
                        fft_variant::reference_centroid}) {
    const fft_thickness_result r = fft_thickness_analysis(s, v, spectrum, [](float) { return 1.0f; });
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.power.size(), 4096u);
    if (v == fft_variant::window_centroid || v == fft_variant::reference_centroid) {
      // A centroid over all thicknesses from 5 to 50 micron is pulled by whatever power lies
      // beside the peak, hence the tolerance of 3 micron instead of one bin.
      EXPECT_NEAR(r.thickness, 20.0, 3.0) << static_cast<int>(v);  // centroid of the whole window
    } else {
      EXPECT_NEAR(r.thickness, 20.0, bin) << static_cast<int>(v);
    }
  }
  // The peak bin is a whole multiple of the bin spacing.
  const fft_thickness_result r = fft_thickness_analysis(s, fft_variant::peak, spectrum);
  // The plain peak variant does not interpolate between bins, so its resolution is the bin
  // spacing.
  EXPECT_NEAR(r.thickness / bin, std::round(r.thickness / bin), 1e-3);
  s.np = 1000;
  // The number of points has to suit the transform: 1024 is accepted, 1000 is refused through the
  // done flag. Callers must look at it before they use the thickness.
  EXPECT_FALSE(fft_thickness_analysis(s, fft_variant::peak, spectrum).done);
}

TEST(FringeAnalysis, FringeMaximaGiveThicknessAndIndex) {
  const double n = 1.5, d_cm = 10e-4;
  std::vector<float> x, y;
  for (int i = 0; i <= 4000; ++i) {
    const float nu = 1000.0f + i;
    x.push_back(nu);
    y.push_back(static_cast<float>(0.5 + 0.1 * std::cos(4 * std::numbers::pi * n * d_cm * nu)));
  }
  // The curve runs from 0.4 to 0.6, so 0.55 lies between its mean and its maxima. The maxima are
  // 333.3 wavenumbers apart.
  const auto peaks = find_peaks(x, y, 1000, 5000, 0.55f, 50.0f);
  ASSERT_GE(peaks.size(), 4u);
  std::vector<float> nu;
  for (const curve_peak& p : peaks) nu.push_back(p.position);
  // Uses pairs three fringes apart: 3 / (2 * 1.5 * 1000) = 0.001 cm. The result is in cm, hence
  // the factor 1e4 below, while the index function takes its thickness in micron.
  const float d = thickness_from_peak_pairs(nu, 3, [](float) { return 1.5f; });
  EXPECT_NEAR(d * 1e4, 10.0, 0.05);
  const float index = refractive_index_from_peaks(nu, 10.0f);
  EXPECT_NEAR(index, 1.5, 0.01);
  // With a distance as large as the number of peaks no pair exists, and the answer is 0 rather
  // than a read beyond the end.
  EXPECT_EQ(thickness_from_peak_pairs(nu, static_cast<int>(nu.size()), [](float) { return 1.5f; }), 0.0f);
}

TEST(AngleList, OneBasedAccessEditsAndRecord) {
  Tangle_list a;
  // Positions count from 1. Position 0 here, and 3 in a list of two further down, give 0 instead
  // of failing.
  EXPECT_EQ(a.get_angle(0), 0.0f);
  a.set_no_points(2);
  EXPECT_EQ(a.get_weight(1), 1.0f);
  a.gridSetEditText(1, 1, "30");
  // The first argument is the column (1 angle, 2 weight), the second the entry. An angle of 181
  // and a negative weight are refused and the old values stay: 0 for the angle, and for the weight
  // the value that 0.25 then replaces.
  a.gridSetEditText(1, 2, "181");
  a.gridSetEditText(2, 2, "-0.5");
  a.gridSetEditText(2, 2, "0.25");
  EXPECT_EQ(a.get_angle(1), 30.0f);
  EXPECT_EQ(a.get_angle(2), 0.0f);
  EXPECT_EQ(a.get_weight(2), 0.25f);
  EXPECT_EQ(a.get_angle(3), 0.0f);
  EXPECT_EQ(a.column_name(1), "Anlge");

  object_stream s;
  a.store_config(s);
  s.seek(0);
  // The loader takes the layout from this global, so it has to match the generation the record was
  // stored with.
  file_object_version = program_object_version;
  Tangle_list b;
  b.load_config(s);
  EXPECT_EQ(b.get_no_points(), 2);
  EXPECT_EQ(b.get_angle(1), 30.0f);
  EXPECT_EQ(b.get_weight(2), 0.25f);
}

// The angle list and the layer list read their block whole: cut short
// anywhere in the entries, or with a count the stream cannot hold, the load
// is refused and the list keeps its entries and column widths. A stored
// column width of 500 or more is not taken.
TEST(EntryLists, AShortBlockLeavesTheEntriesAndWideColumnsAreNotTaken) {
  file_object_version = program_object_version;
  const auto check = [](auto& stored, auto& target, auto entries_of) {
    // One width above the limit and one below it, so that the load must decide column by column.
    stored.col_widths[1] = 600;
    stored.col_widths[2] = 77;
    object_stream s;
    stored.store_config(s);
    const std::vector<std::uint8_t> bytes = s.bytes();
    const auto before = entries_of(target);
    const std::vector<std::int32_t> widths = target.col_widths;
    // An entry takes 8 bytes, two fields of 4. The cuts end the stream inside the last field,
    // inside the first field of the last entry and inside the entry before it.
    for (std::size_t cut : {std::size_t{1}, std::size_t{5}, std::size_t{9}}) {
      object_stream short_stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - static_cast<long>(cut)));
      EXPECT_THROW(target.load_config(short_stream), stream_error) << cut;
      EXPECT_EQ(entries_of(target), before) << cut;
      EXPECT_EQ(target.col_widths, widths) << cut;
    }
    std::vector<std::uint8_t> too_many = bytes;
    // The two entries of 8 bytes end the block and the 2-byte count stands right before them, low
    // byte first, so this is the byte to change from 2 to 3.
    const std::size_t count_at = bytes.size() - 2 * 8 - 2;
    too_many[count_at] = 3;  // three entries claimed, two stored
    object_stream claim(too_many);
    EXPECT_THROW(target.load_config(claim), stream_error);
    EXPECT_EQ(entries_of(target), before);

    object_stream whole(bytes);
    target.load_config(whole);
    EXPECT_TRUE(whole.at_end());
    EXPECT_EQ(entries_of(target), entries_of(stored));
    EXPECT_EQ(target.col_widths[1], widths[1]);
    EXPECT_EQ(target.col_widths[2], 77);
    // Two entries and one row for the headings.
    EXPECT_EQ(target.row_count, 3);
  };
  {
    SCOPED_TRACE("angle list");
    Tangle_list stored, target;
    stored.set_no_points(2);
    stored.set_angle(1, 30.0f);
    stored.set_weight(2, 0.25f);
    // The target starts with another number of entries and other values than the stored list, so a
    // load that had taken over part of a block would be noticed.
    target.set_no_points(1);
    target.set_angle(1, 12.0f);
    check(stored, target, [](const Tangle_list& l) {
      std::vector<std::pair<float, float>> v;
      for (int k = 1; k <= l.get_no_points(); ++k) v.emplace_back(l.get_angle(k), l.get_weight(k));
      return v;
    });
  }
  {
    SCOPED_TRACE("layer list");
    Tlayer_list stored, target;
    stored.add_stack(nullptr, 0.5f);
    stored.add_stack(nullptr, 2.0f);
    target.add_stack(nullptr, 0.125f);
    check(stored, target, [](const Tlayer_list& l) {
      std::vector<float> v;
      for (int k = 1; k <= l.item_count(); ++k) v.push_back(l.get_weight(k));
      return v;
    });
  }
}

TEST(SpectrumRecord, RoundTripAndOldGenerations) {
  TSpectrum_simulation a{"Rf"};
  a.spectrum_type = 4;
  // Beyond 90 degrees, so the loaded spectrum must come back with flip_stack set, although the
  // test does not set it itself.
  a.incidence_angle = 95.0f;
  a.formula_editor = "Y*C1";
  a.weight_editor = "2";
  a.penalty_editor = "Z*Z";
  a.d[0] = 3.5f;
  a.names[0] = "Scale";
  a.angle_distribution->set_no_points(1);
  a.angle_distribution->set_angle(1, 7.0f);
  a.validate_measured_spectra_rules = {"angle of incidence<100"};
  a.interval_amplitude_fit = true;
  a.my_u_value.tilt_angle = 45.0f;
  a.experiment->set_range(1, 2, 2, spec_unit_type::micron);
  a.experiment->set_values({0.25f, 0.75f});

  for (float generation : {current_object_generation, 1.50f, 2.17f, 3.0f}) {
    object_stream s;
    {
      // The old generation applies to storing only and ends with this block; reading goes by
      // file_object_version, set below.
      generation_override g(generation);
      a.store_config(s);
    }
    s.seek(0);
    file_object_version = generation;
    TSpectrum_simulation b{"x"};
    b.load_config(s);
    // The reader must use up exactly what the writer wrote. In a file with several objects one
    // byte too many or too few would shift all that follows.
    EXPECT_TRUE(s.at_end()) << generation;
    EXPECT_EQ(b.spectrum_type, 4);
    EXPECT_EQ(b.incidence_angle, 95.0f);
    EXPECT_TRUE(b.flip_stack);
    EXPECT_EQ(b.formula_editor, "Y*C1");
    EXPECT_EQ(b.weight_editor, "2");
    EXPECT_EQ(b.experiment->y_data, (std::vector<float>{0.25f, 0.75f}));
    // Fields that generation 1.50 does not store come back with their defaults, although the
    // source object had other values.
    if (generation == 1.50f) {
      EXPECT_EQ(b.d[0], 1.0f);
      EXPECT_EQ(b.names[0], "Noname");
      EXPECT_EQ(b.angle_distribution->get_no_points(), 0);
      EXPECT_EQ(b.difference_pen, 2);
      EXPECT_EQ(b.penalty_editor, "");
      EXPECT_FALSE(b.interval_amplitude_fit);
    } else if (generation == current_object_generation) {
      EXPECT_EQ(b.d[0], 3.5f);
      EXPECT_EQ(b.names[0], "Scale");
      EXPECT_EQ(b.angle_distribution->get_angle(1), 7.0f);
      EXPECT_EQ(b.penalty_editor, "Z*Z");
      EXPECT_EQ(b.validate_measured_spectra_rules.size(), 1u);
      EXPECT_TRUE(b.interval_amplitude_fit);
      EXPECT_EQ(b.my_u_value.tilt_angle, 45.0f);
    }
  }
  file_object_version = program_object_version;
}

TEST(SpectrumRecord, EllipsometryRecordKeepsBothChannelsAndFormulas) {
  TEllipsometry a{"E"};
  a.formula_editor = "Y*2";
  a.formula_editor2 = "Z";
  a.weight_editor = "1";
  a.weight_editor2 = "3";
  // The second set of values is the delta channel, checked as delta_exp after loading.
  a.set_measured_data(300, 900, {1, 2, 3}, {4, 5, 6});
  a.y_data.assign(static_cast<std::size_t>(a.no_points), 0.5f);
  for (float generation : {current_object_generation, 2.17f}) {
    object_stream s;
    {
      generation_override g(generation);
      a.store_config(s);
    }
    s.seek(0);
    file_object_version = generation;
    TEllipsometry b{"x"};
    b.load_config(s);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(b.formula_editor, "Y*2");
    EXPECT_EQ(b.formula_editor2, "Z");
    EXPECT_EQ(b.weight_editor2, "3");
    EXPECT_EQ(b.delta_exp, (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(b.exp_max, 900.0f);
    EXPECT_EQ(b.y_data.front(), 0.5f);
  }
  file_object_version = program_object_version;
  // The cosine is 0 and the sine -1, and the angle is given as 270 rather than -90. The next case
  // takes 45 degrees from a ratio of 1, and a cosine of -1.01, just outside the range of acos,
  // gives 180 instead of not a number.
  EXPECT_EQ(ellipsometry_display_values(1, 1.0f, 0.0f, -1.0f, 0).b, 270.0f);
  EXPECT_NEAR(ellipsometry_display_values(1, 1.0f, 0.0f, 1.0f, 0).a, 45.0f, 1e-4);
  EXPECT_EQ(ellipsometry_display_values(1, 1.0f, -1.01f, 0.0f, 0).b, 180.0f);
}

TEST(SpectraList, FactoryDeviationFormulaTablesAndFiles) {
  Tspectra_list list;
  const scoped_error_popups popups(false);
  // An empty list has no deviation and counts as validated.
  EXPECT_EQ(list.deviation(), 0.0f);
  EXPECT_TRUE(list.measured_data_validation_ok());
  // Type names are compared with regard to case, and an unknown one gives a null pointer that
  // callers must check.
  EXPECT_EQ(list.new_item("r,t,atr"), nullptr);
  auto* a = static_cast<TSpectrum_simulation*>(list.new_item("R,T,ATR"));
  auto* b = static_cast<TSpectrum_simulation*>(list.new_item("Ellipsometry spectrum"));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(b->is_ellipsometry());
  a->spectrum_weight = 1.0f;
  a->fit_deviation = 2.0f;
  b->spectrum_weight = 0.5f;
  b->fit_deviation = 4.0f;
  // Spectra without a measurement add nothing; measured ones their weighted
  // deviations.
  EXPECT_EQ(list.deviation(), 0.0f);
  a->experiment->set_values(std::vector<float>(static_cast<std::size_t>(a->experiment->no_points), 0.3f));
  static_cast<TEllipsometry*>(b)->set_measured_data(b->min, b->max, {0.5f, 0.6f}, {0.1f, 0.2f});
  // A weighted sum, not divided by the weights: 1 * 2 + 0.5 * 4 = 4.
  EXPECT_EQ(list.deviation(), 4.0f);

  a->change_name("Rf");
  // The numbers run on across the spectra, with names in capitals: 6 belongs to the second one,
  // which still has its default name. A number past the end gives an empty text.
  EXPECT_EQ(list.spectrum_name_for_equations(1), "RF(MEASURED)");
  EXPECT_EQ(list.spectrum_name_for_equations(6), "DUMMY NAME(DELTA, SIMULATED)");
  EXPECT_EQ(list.spectrum_name_for_equations(8), "");

  // Halves go to the even neighbour, 10.5 to 10 and 11.5 to 12, and -0.4 gives 0 without a minus
  // sign. Export and import must build the same name, or the import would not find its file.
  EXPECT_EQ(Tspectra_list::automatic_file_name("/data", "S1", "Rf", 10.5f, 11.5f, -0.4f, automatic_file_kind::xy),
            "/data/S1___Rf___10___12___0.xy");
  // A sample description that would lead elsewhere names no file: the
  // automatic export and import refuse it with the message, writing nothing.
  EXPECT_EQ(Tspectra_list::automatic_sample_name_problem("S1"), "");
  for (const char* bad : {"..", "../etc", "a/b", "a\\b", "x..y", "tab\there"}) {
    EXPECT_NE(Tspectra_list::automatic_sample_name_problem(bad), "") << bad;
    // Emptied for each name, so that the message found below belongs to this call and not to the
    // one before.
    message_board().clear();
    EXPECT_FALSE(list.automatic_export_of_measured_spectra("/nonexistent-folder", bad, 0, 0, 0)) << bad;
    EXPECT_NE(message_board().last_line().find("cannot be part of a file name"), std::string::npos) << bad;
    EXPECT_FALSE(list.automatic_import_of_measured_spectra("/nonexistent-folder", bad, 0, 0, 0)) << bad;
  }

  // Storing and loading the list: both types come back.
  object_stream s;
  list.store_config(s);
  s.seek(0);
  file_object_version = program_object_version;
  Tspectra_list copy;
  copy.load_config(s);
  ASSERT_EQ(copy.count(), 2);
  EXPECT_EQ(copy.spectrum(0)->object_name, "Rf");
  EXPECT_EQ(copy.spectrum(1)->type_spec, "Ellipsometry spectrum");

  // The automatic import: a spectrum whose file is missing keeps its data and
  // the list reports it; a spectrum without the import flag is untouched.
  const std::string folder = std::filesystem::temp_directory_path().string();
  a->experiment->set_values({0.7f, 0.7f, 0.7f});
  // Leaves the first spectrum as the only one that looks for a file, so the failure reported is
  // its own.
  b->import_measured_data = false;
  EXPECT_FALSE(list.automatic_import_of_measured_spectra(folder, "no_such_sample", 0, 0, 0));
  EXPECT_TRUE(a->last_import_failed);
  EXPECT_EQ(a->experiment->y_data, (std::vector<float>{0.7f, 0.7f, 0.7f}));
  EXPECT_FALSE(list.measured_data_validation_ok());
  ASSERT_TRUE(list.automatic_export_of_measured_spectra(folder, "sim_test", 1, 2, 3));
  // Overwritten between export and import, so that the 0.7 checked below can only come from the
  // file.
  a->experiment->set_values({0.1f, 0.1f, 0.1f});
  EXPECT_TRUE(list.automatic_import_of_measured_spectra(folder, "sim_test", 1, 2, 3));
  EXPECT_NEAR(a->experiment->y_data[0], 0.7f, 1e-5);
  EXPECT_FALSE(a->last_import_failed);
  // Removing a file that does not exist returns false without an exception, so the loop works
  // whether or not the second spectrum was exported.
  for (const char* n : {"Rf", "Dummy name"})
    std::filesystem::remove(Tspectra_list::automatic_file_name(folder, "sim_test", n, 1, 2, 3, automatic_file_kind::xy));
}

}  // namespace
