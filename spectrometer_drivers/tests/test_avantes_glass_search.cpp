// The moving-glass searches of the AvaSpec multichannel forms, driven by a
// simulated production line: every scan of the spectrometer sees the scene
// of its frame (open beam in a gap, a pane of some transmittance), and the
// table says at which frame a search must end and which frame's spectrum it
// must keep. With a flat lamp of 200 counts/ms, 5 ms and the frame's
// transmittance S, every pixel counts 810 + 1000 S, so the kept spectrum
// tells its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "core/numeric_routines.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avaspec_multichannel.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

double counts_of(double s) { return 810.0 + 1000.0 * s; }

struct line_case {
  const char* what;
  char search;  // 'g' gap, 's' sample
  std::vector<double> frames;
  std::int32_t limit;
  bool found;
  int stopped_at;       // the first device's scans when the search stopped
  double kept_level;    // the transmittance of the kept frame (found only)
};

const line_case line_cases[] = {
    {"gap: brightest candidate of the gap", 'g', {0.5, 0.5, 0.99, 1.0, 0.995, 0.5}, 50, true, 5, 1.0},
    {"gap: one candidate, then glass", 'g', {0.5, 0.98, 0.5, 0.5}, 50, true, 3, 0.98},
    {"gap: a pane only, scan limit", 'g', {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 6, false, 6, 0.0},
    {"gap: taken at the limit is not found", 'g', {0.5, 0.99, 1.0, 0.995, 0.5}, 4, false, 4, 0.0},
    {"gap: outside the tolerance is no gap", 'g', {0.5, 0.95, 0.96, 0.5, 0.5}, 5, false, 5, 0.0},
    {"pane: two agreeing dark frames", 's', {1.0, 1.0, 0.6, 0.6, 1.0}, 50, true, 4, 0.6},
    {"pane: bright frame resets the first dark", 's', {1.0, 0.6, 1.0, 0.6, 0.62, 0.6}, 50, true, 5, 0.62},
    {"pane: dissimilar dark frames start again", 's', {1.0, 0.5, 0.7, 0.7, 0.7}, 50, true, 4, 0.7},
    {"pane: only gaps, scan limit", 's', {1.0, 1.0, 0.99, 1.0, 1.0, 1.0}, 5, false, 5, 0.0},
};

template <class Form>
struct GlassSearch : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_avaspec_library();
    lib = dynamic_cast<simulated_avaspec_library*>(avaspec_entry_points());
    lib->devices.resize(1);
    simulated_detector& d = lib->detector_of(0);
    d.lamp_width = 1.0e12;  // flat lamp
    ui().clear_log();
    error_messages_clear();
  }
  void TearDown() override {
    unload_avaspec_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    error_messages_clear();
  }
  // The line shows these frames one after another (the last one repeats).
  void run_line(std::vector<double> frames) {
    lib->devices[0].scene = [frames](simulated_detector& d, std::uint32_t scan) {
      const double s = frames[std::min<std::size_t>(scan - 1, frames.size() - 1)];
      d.sample = [s](double) { return s; };
    };
  }
  simulated_avaspec_library* lib = nullptr;
};

using forms = ::testing::Types<Tavaspec_multi_form_qx, Tavantes_avaspec_multichannel_form>;
TYPED_TEST_SUITE(GlassSearch, forms);

TYPED_TEST(GlassSearch, ProductionLineTable) {
  TypeParam form;
  form.btnCommunicationClick();
  form.btnActivateClick();
  // Training on the open beam learns 1810 counts.
  this->run_line({1.0});
  EXPECT_TRUE(form.do_the_training(5));
  EXPECT_FLOAT_EQ(form.max_intensity, 1810.0f);
  EXPECT_EQ(form.table.m_Device[0].NrMeas, 5u);
  const simulated_detector& d = this->lib->detector_of(0);
  for (const line_case& c : line_cases) {
    this->run_line(c.frames);
    const bool found = c.search == 'g' ? form.find_next_gap(c.limit, 0.02f) : form.find_next_sample(c.limit, 0.01f);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(form.scan_timeout, !c.found) << c.what;
    EXPECT_EQ(form.table.m_Device[0].NrMeas, static_cast<std::uint32_t>(c.stopped_at)) << c.what;
    EXPECT_FALSE(form.measurement_in_progress_flag) << c.what;
    if (!c.found) continue;
    ASSERT_EQ(form.my_np[0], 2048) << c.what;
    const auto& y = form.my_spectral_data[0];
    const double mean = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
    EXPECT_NEAR(mean, counts_of(c.kept_level), 1e-3) << c.what;
    EXPECT_NEAR(form.my_wavelengths[0][1000], d.wavelength(1000), 1e-9) << c.what;
  }
  // The sample search doubles its threshold, the gap search does not.
  EXPECT_FLOAT_EQ(form.allowed_avg_signal_deviation, 0.02f);
  form.find_next_gap(3, 0.01f);
  EXPECT_FLOAT_EQ(form.allowed_avg_signal_deviation, 0.01f);
}

TYPED_TEST(GlassSearch, LimitOfTheLastRunStopsALaterMeasurement) {
  TypeParam form;
  form.btnCommunicationClick();
  form.btnActivateClick();
  this->run_line({1.0});
  form.do_the_training(4);
  form.edtNrOfScans = "20";
  form.measurement_in_progress_flag = true;
  form.btnStartMeasurementClick();
  while (form.measurement_in_progress_flag) process_window_messages();
  EXPECT_EQ(form.table.m_Device[0].NrMeas, 4u);
  // Without a training nothing is a gap and nothing is dark: the limit ends it.
  TypeParam fresh;
  fresh.btnCommunicationClick();
  fresh.btnActivateClick();
  fresh.max_intensity = 0.0f;
  this->run_line({0.5, 1.0});
  EXPECT_FALSE(fresh.find_next_gap(3, 0.02f));
  EXPECT_FALSE(fresh.find_next_sample(3, 0.02f));
  // With no spectrometer the waits end at once.
  this->lib->detector_of(0).present = false;
  TypeParam none;
  none.btnCommunicationClick();
  none.btnActivateClick();
  EXPECT_FALSE(none.find_next_gap(3, 0.02f));
  EXPECT_FALSE(none.measurement_in_progress_flag);
}

TEST(GlassForms, ButtonsReportTheirResults) {
  use_vendor_libraries(vendor_library_choice::simulated);
  reset_simulated_instruments();
  unload_avaspec_library();
  auto* lib = dynamic_cast<simulated_avaspec_library*>(avaspec_entry_points());
  lib->devices.resize(1);
  lib->detector_of(0).lamp_width = 1.0e12;
  Tavantes_avaspec_multichannel_form form;
  form.btnCommunicationClick();
  form.btnActivateClick();
  form.measurement_in_progress_flag = true;
  form.training(3);
  while (form.measurement_in_progress_flag) process_window_messages();
  EXPECT_EQ(form.output_label, "Max. signal: 1810");
  lib->devices[0].scene = [](simulated_detector& d, std::uint32_t scan) {
    const double s = scan < 3 ? 0.5 : 1.0;
    d.sample = [s](double) { return s; };
  };
  form.gap_search_click();
  EXPECT_EQ(form.output_label, "Gap detected");
  form.max_intensity = 1.0e6f;  // nothing like the learned gap any more
  form.gap_search_click();
  EXPECT_EQ(form.output_label, "Error finding gap ...");
  unload_avaspec_library();
  use_vendor_libraries(vendor_library_choice::installed);
  reset_simulated_instruments();
}

}  // namespace
