// The spectrometer window base: conversions by measurement type against
// hand-computed values, the dark factor, signal checks, HDR weights and
// rows, stability recognition and persistence by generation.
#include <gtest/gtest.h>

#include <cmath>

#include "acquisition/spectrometer_window_base.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"

namespace {

// A driver whose detector gives the counts the test sets.
class scripted_driver : public Tmain {
 public:
  // Thirteen points over 400 to 1000 nm lie 50 nm apart. The ready flag makes measurements call
  // raw_spectrum() below; without it the window records simulated data.
  scripted_driver() {
    dev_min = 400.0f;
    dev_max = 1000.0f;
    dev_nop = 13;
    initialize_subobjects();
    spectrometer_ready = true;
  }
  // The counts that the next measurement delivers, one per pixel. They stay in force until a test
  // replaces them.
  std::vector<float> next;
  // False makes get_OK() report the measurement as invalid while the counts still arrive.
  bool valid = true;
  void raw_spectrum() override { set_raw_values(next); }
  void get_OK() override { OK = valid; }
};

std::vector<float> constant(std::size_t n, float v) { return std::vector<float>(n, v); }

}  // namespace

TEST(SpectrometerWindowBase, DarkBackgroundAndSampleGiveTheNormalisedSpectrum) {
  scripted_driver w;
  w.next = constant(13, 100.0f);
  // The dark comes first, because the background and the sample are both stored or computed with
  // it subtracted.
  w.acquire_dark();
  w.next = constant(13, 2100.0f);
  w.acquire_background();
  EXPECT_FLOAT_EQ(w.ref->y_data[5], 2000.0f);  // background is dark-subtracted
  w.next = constant(13, 600.0f);
  w.acquire_sample();
  ASSERT_EQ(w.no_points, 13);
  EXPECT_FLOAT_EQ(w.y_data[5], 0.25f);  // (600 - 100) / 2000
  w.next = constant(13, 1100.0f);
  // Measures again and divides by the same background: (1100 - 100) / 2000 = 0.5. Emission then
  // only subtracts the dark, which gives 1000.
  w.TransmittanceClick();
  EXPECT_FLOAT_EQ(w.y_data[0], 0.5f);
  w.EmissionClick();
  EXPECT_FLOAT_EQ(w.y_data[0], 1000.0f);
  // The maxima are raw counts: 1100, not the dark-subtracted 1000.
  EXPECT_EQ(w.signal_max, 1100);
  EXPECT_EQ(w.dark_max, 100);
}

TEST(SpectrometerWindowBase, SmallBackgroundsDivideAsOneHundredth) {
  scripted_driver w;
  w.dark->set_values(constant(13, 0.0f));
  // Below, at and far under the limit, a negative background included, the divisor is 0.01, so 1 /
  // 0.01 = 100.
  for (float b : {0.005f, 0.01f, -3.0f}) {
    w.ref->set_values(constant(13, b));
    w.next = constant(13, 1.0f);
    w.TransmittanceClick();
    EXPECT_FLOAT_EQ(w.y_data[3], 100.0f) << b;
  }
}

TEST(SpectrometerWindowBase, DynamicDarkFactorUsesTheCentredPixelWindow) {
  scripted_driver w;
  w.dynamic_dark_correction = true;  // c = 6, w = 5: pixels 1 to 11
  std::vector<float> d(13, 10.0f);
  d[0] = 1000.0f;  // outside the window
  d[12] = 1000.0f;
  w.dark->set_values(d);
  w.ref->set_values(constant(13, 1.0f));
  w.next = constant(13, 20.0f);
  w.EmissionClick();
  // Signal sum over dark sum inside the window: 11 x 20 / (11 x 10) = 2. With the two end pixels
  // counted it would be 260 / 2110, about 0.12.
  EXPECT_FLOAT_EQ(w.dark_signal_factor, 2.0f);
  EXPECT_FLOAT_EQ(w.y_data[5], 0.0f);  // 20 - 2 x 10
  // A zero dark sum leaves the dark unscaled.
  w.dark->set_values(constant(13, 0.0f));
  w.EmissionClick();
  EXPECT_FLOAT_EQ(w.dark_signal_factor, 1.0f);
}

TEST(SpectrometerWindowBase, AnInvalidMeasurementKeepsTheResultButChecksTheSignal) {
  scripted_driver w;
  w.next = constant(13, 0.0f);
  w.acquire_dark();
  w.next = constant(13, 1000.0f);
  w.acquire_background();
  w.next = constant(13, 500.0f);
  w.acquire_sample();
  const auto kept = w.y_data;
  w.valid = false;
  w.next = constant(13, 70000.0f);
  w.acquire_sample();
  EXPECT_EQ(w.y_data, kept);
  EXPECT_FALSE(w.data_ready);
  // 70000 exceeds the default overload threshold of 64000. The check runs although the spectrum
  // itself was rejected.
  EXPECT_EQ(w.signal_label, "Overload!");
}

TEST(SpectrometerWindowBase, SignalChecksTableOfLimits) {
  scripted_driver w;
  w.check_range_minimum = 400.0f;
  w.check_range_maximum = 1000.0f;
  struct row {
    float dark, min, max;
    int result;
  };
  // A dark average at the maximum passes; just above it is 1; crossed
  // limits give 2 (the second test wins).
  for (const row& r : {row{1.0f, 0.0f, 1.0f, 0}, row{1.5f, 0.0f, 1.0f, 1}, row{0.5f, 1.0f, 2.0f, 2},
                       row{5.0f, 10.0f, 1.0f, 2}}) {
    w.dark->set_values(constant(13, r.dark));
    w.tolerated_dark_average_minimum = r.min;
    w.tolerated_dark_average_maximum = r.max;
    EXPECT_EQ(w.dark_signal_check(), r.result) << r.dark;
    EXPECT_EQ(w.dark_label, r.result == 0 ? "" : "Check dark spectrum!");
  }
  w.check_signal(70000.0f, 10.0f);
  EXPECT_EQ(w.signal_label, "Overload!");
}

TEST(SpectrometerWindowBase, SimulatedDataBeforeTheDriverIsReady) {
  Tmain w;
  w.dev_nop = 20;
  w.ref->set_values(constant(512, 1.0f));
  w.typ = measure_raw;
  w.record_data();  // headless: the default level 5000
  ASSERT_EQ(w.no_points, 20);
  // The simulated noise adds less than 5 counts to the level.
  for (float v : w.y_data) {
    EXPECT_GE(v, 5000.0f);
    EXPECT_LT(v, 5005.0f);
  }
}

TEST(SpectrometerWindowBase, HdrWeightsAndRows) {
  Tmain w;
  w.hdr_max_counts = 32767;
  EXPECT_NEAR(w.hdr_weight(0), std::exp(-std::pow(0.8 / 0.28, 2)), 1e-6);
  // 26214 is 0.8 of the maximum, where the Gaussian alone would give 1. The small weight shows a
  // second factor that fades counts out on the way to 0.9 of the maximum, 29490.3, above which the
  // weight is exactly 0.
  EXPECT_NEAR(w.hdr_weight(26214), 0.0112f, 0.0005f);
  EXPECT_LT(w.hdr_weight(29490), 1e-6f);
  EXPECT_EQ(w.hdr_weight(29491), 0.0f);
  // Three ranges: typ 203 stores Trunc(raw) into the third reference row.
  w.hdr_no_dynamic_ranges = 3;
  w.hdr_adjust_arrays();
  w.raw->set_data(400.0f, 900.0f, {1234.9f, 10.2f});
  const auto own = w.y_data;
  w.typ = 203;
  w.take_raw_data();
  // Truncated, not rounded: 1234.9 becomes 1234. The window's own spectrum must stay untouched by
  // such a recording.
  EXPECT_EQ(w.hdr_reference[2], (std::vector<std::int32_t>{1234, 10}));
  EXPECT_EQ(w.y_data, own);
  // Types ending in 00 name no range. Taking the last digits minus one as the row would give -1,
  // so nothing may be stored.
  for (int t : {100, 200, 300}) {
    w.typ = t;
    w.take_raw_data();
  }
  EXPECT_TRUE(w.hdr_dark[0].empty());
  // One range: (S - D) / (R - D) where the weight is not zero.
  w.hdr_no_dynamic_ranges = 1;
  w.hdr_adjust_arrays();
  w.hdr_dark[0] = {100, 100};
  w.hdr_reference[0] = {10100, 100};  // second pixel: reference equals dark
  w.hdr_sample[0] = {5100, 300};
  w.compute_hdr_spectrum();
  // (5100 - 100) / (10100 - 100) = 0.5. The second pixel would divide 200 by 0 and yields 0
  // instead.
  EXPECT_FLOAT_EQ(w.y_data[0], 0.5f);
  EXPECT_FLOAT_EQ(w.y_data[1], 0.0f);
}

TEST(SpectrometerWindowBase, NumberedExportNames) {
  // The number is padded to five digits and goes in front of the extension.
  EXPECT_EQ(Tmain::numbered_file_name("/d/run.txt", 7), "/d/run00007.txt");
  EXPECT_EQ(Tmain::numbered_file_name("/d/run.txt", 12345), "/d/run12345.txt");
}

TEST(SpectrometerWindowBase, StabilityScanClassifiesDarkBackgroundAndSample) {
  scripted_driver w;
  // A spectrum counts as stable only when both rows agree within 1 %, so each new level below
  // needs two samples before it is classified.
  w.ring_buffer->set_buffer_size(2);
  w.ring_buffer->tolerated_deviation_in_percent = 1.0f;
  w.start_external_learn();
  w.ring_buffer->automatic_pixel_range_selection();
  // Learning: the first stable spectrum is dark and background at once.
  w.next = constant(13, 10.0f);
  w.acquire_sample();
  EXPECT_EQ(w.stability_check_classification, -1);  // one of two rows only
  w.acquire_sample();
  EXPECT_EQ(w.stability_check_classification, 1);
  EXPECT_FALSE(w.learning_first_round);
  w.next = constant(13, 1000.0f);
  w.acquire_sample();
  // The buffer now holds one row of 10 and one of 1000, which is not stable. -1 stands for no
  // classification.
  EXPECT_EQ(w.stability_check_classification, -1);
  w.acquire_sample();
  EXPECT_EQ(w.stability_check_classification, 1);  // brighter than the background
  // The brighter stable spectrum replaces the background, less the learned dark: 1000 - 10 = 990.
  EXPECT_FLOAT_EQ(w.ref->y_data[4], 990.0f);
  // Scanning: a spectrum like the dark, then one in between.
  w.start_external_scan();
  w.next = constant(13, 10.0f);
  w.acquire_sample();
  w.acquire_sample();
  EXPECT_EQ(w.stability_check_classification, 2);
  w.next = constant(13, 505.0f);
  w.acquire_sample();
  w.acquire_sample();
  EXPECT_EQ(w.stability_check_classification, 0);
  // (505 - 10) / 990 = 0.5, computed with the dark and background from the learning phase.
  EXPECT_NEAR(w.y_data[4], 0.5f, 1e-6f);
  EXPECT_EQ(Tmain::stability_check_status(2), "Dark spectrum");
}

TEST(SpectrometerWindowBase, PersistenceByGeneration) {
  struct row {
    float generation;
    bool checks, stability, hdr, nonlinearity, glass;
  };
  for (const row& r : {row{2.9f, false, false, false, false, false}, row{4.0f, true, false, false, false, false},
                       row{4.44f, true, true, true, false, false}, row{5.0f, true, true, true, true, true}}) {
    Tmain a;
    // The values set from here on differ from the defaults, so a field that was not stored can be
    // told from one that was.
    a.overload_threshold = 123.0f;
    a.stability_check = true;
    a.ring_buffer->set_buffer_size(4);
    a.hdr_no_dynamic_ranges = 2;
    // Sizes the rows for two ranges; the entry with index 1 is written only after that.
    a.hdr_adjust_arrays();
    a.hdr_integration_time[1] = 77;
    a.apply_nonlinearity_correction = true;
    a.nonlinearity_coefficient_2 = 9.0f;
    a.glass_gap_training_scans = 5;
    a.timer_interval = 3333;
    // Set before storing, as file_object_version is before loading: both have to name the same
    // generation for the layouts to match.
    program_object_version = r.generation;
    object_stream s;
    a.store_config(s);
    s.seek(0);
    file_object_version = r.generation;
    Tmain b;
    b.load_config(s);
    EXPECT_TRUE(s.at_end()) << r.generation;
    EXPECT_EQ(b.timer_interval, 3333);
    EXPECT_EQ(b.overload_threshold, r.checks ? 123.0f : 64000.0f) << r.generation;
    EXPECT_EQ(b.stability_check, r.stability) << r.generation;
    EXPECT_EQ(b.ring_buffer->buffer_size, r.stability ? 4 : 1);
    EXPECT_EQ(b.hdr_no_dynamic_ranges, r.hdr ? 2 : 1);
    // Without the stored HDR block only one range exists, and index 1 must not be read.
    if (r.hdr) {
      EXPECT_EQ(b.hdr_integration_time[1], 77);
    }
    EXPECT_EQ(b.apply_nonlinearity_correction, r.hdr);  // flag from 4.43 on
    // At 4.44 the correction's flag is restored but its coefficient still comes from the default;
    // at 5.0 both are restored.
    EXPECT_EQ(b.nonlinearity_coefficient_2, r.nonlinearity ? 9.0f : default_nonlinearity_coefficient_2);
    EXPECT_EQ(b.glass_gap_training_scans, r.glass ? 5 : 100);
  }
  // Global state: later tests would otherwise run with the last row's generation.
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
}
