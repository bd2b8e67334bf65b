// The spectrometer window offscreen on a simulated detector: the speed
// buttons measure dark, background and sample, the labels follow the checks,
// the timer menu records continuously; screenshots into screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "acquisition/gui/spectrometer_window.h"
#include "acquisition/spectrometer_window_base.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_spectrometer_window_gui", [] {
  install_object_windows();
  install_spectra_windows();
  install_acquisition_windows();
});

// A lamp of a Gaussian profile over 400 .. 1000 nm, a dark level of 80
// counts and a sample of 30 % to 60 % reflectance.
class lamp_driver : public Tmain {
 public:
  lamp_driver() : Tmain("Lamp spectrometer") {
    dev_min = 400.0f;
    dev_max = 1000.0f;
    dev_nop = 301;
    initialize_subobjects();
    spectrometer_ready = true;
  }
  int mode = 0;  // 0 dark, 1 lamp, 2 sample
  void raw_spectrum() override {
    std::vector<float> c(301);
    for (int i = 0; i < 301; ++i) {
      const double l = 400.0 + 2.0 * i;
      const double lamp = 30000.0 * std::exp(-std::pow((l - 680.0) / 220.0, 2));
      const double r = 0.3 + 0.3 * (l - 400.0) / 600.0;
      c[static_cast<std::size_t>(i)] = static_cast<float>(80.0 + (mode == 0 ? 0.0 : mode == 1 ? lamp : r * lamp));
    }
    set_raw_values(c);
  }
};

}  // namespace

TEST(SpectrometerWindowGui, SpeedButtonsMeasureAndTheLabelsFollow) {
  lamp_driver d;
  d.show();
  auto* w = dynamic_cast<Tv_spectrometer_window*>(d.window());
  ASSERT_NE(w, nullptr);
  w->resize(1100, 620);
  d.mode = 0;
  ASSERT_TRUE(trigger_command(w, "toolbar.measure_dark"));
  d.mode = 1;
  ASSERT_TRUE(trigger_command(w, "toolbar.measure_background"));
  // A dark average of 80 counts is above the tolerated 0 .. 1.
  EXPECT_EQ(w->dark_label->text(), QStringLiteral("Check dark spectrum!"));
  EXPECT_EQ(w->background_label->text(), QStringLiteral("Check background spectrum!"));
  d.mode = 2;
  ASSERT_TRUE(trigger_command(w, "toolbar.measure_reflectance"));
  ASSERT_EQ(d.no_points, 301);
  EXPECT_NEAR(d.y_data[150], 0.45f, 1e-4f);  // (S - D)/(B) at 700 nm
  screenshot(w, "spectrometer_window");
  // Continuous recording from the timer menu: the timer measures again.
  QAction* on = command_action(w, "timer.on");
  ASSERT_NE(on, nullptr);
  d.timer_interval = 20;
  d.y_data.assign(301, 0.0f);
  on->trigger();
  EXPECT_TRUE(d.timer_enabled);
  EXPECT_TRUE(w->recording.isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(d.y_data[150] - 0.45f) < 1e-4f; }, 5000));
  ASSERT_TRUE(trigger_command(w, "timer.off"));
  EXPECT_FALSE(w->recording.isActive());
  // The stability check from its menu: the label says so.
  ASSERT_TRUE(trigger_command(w, "stability.active"));
  EXPECT_EQ(w->stability_label->text(), QStringLiteral("Stability check on"));
  screenshot(w, "spectrometer_window_stability");
  d.raw->show();
  if (QWidget* raw = dynamic_cast<QWidget*>(d.raw->window())) {
    raw->resize(700, 450);
    d.raw->auto_scale_graphics(true, true);
    screenshot(raw, "spectrometer_window_raw");
  }
}

// The check marks follow the model: an entry flips its flag, and a flag the
// model changed shows at the next refresh; the timer measures one spectrum
// of three; Learn waits while a scan runs.
TEST(SpectrometerWindowGui, CheckMarksFollowTheModel) {
  lamp_driver d;
  d.show();
  auto* w = dynamic_cast<Tv_spectrometer_window*>(d.window());
  ASSERT_NE(w, nullptr);
  const std::pair<const char*, bool*> toggles[] = {
      {"timer.export_to_file", &d.export_to_file},
      {"timer.increment_filename", &d.increment_filename},
      {"settings.apply_nonlinearity_correction", &d.apply_nonlinearity_correction},
      {"settings.dynamic_dark_correction", &d.dynamic_dark_correction},
      {"log.dark_signal", &d.log_dark_signal},
      {"log.background_signal", &d.log_background_signal},
      {"log.sample_signal", &d.log_sample_signal}};
  for (const auto& [id, flag] : toggles) {
    QAction* a = command_action(w, id);
    ASSERT_NE(a, nullptr) << id;
    ASSERT_TRUE(a->isCheckable()) << id;
    const bool before = *flag;
    EXPECT_EQ(a->isChecked(), before) << id;
    a->trigger();
    EXPECT_EQ(*flag, !before) << id;
    EXPECT_EQ(a->isChecked(), !before) << id;
    *flag = before;  // changed by the model, e.g. a loaded configuration
    w->refresh();
    EXPECT_EQ(a->isChecked(), before) << id;
  }

  QAction* reflectance = command_action(w, "timer.reflectance");
  QAction* emission = command_action(w, "timer.emission");
  ASSERT_TRUE(reflectance && emission);
  emission->trigger();
  EXPECT_TRUE(d.timer_emission);
  EXPECT_FALSE(d.timer_reflectance || d.timer_transmittance);
  EXPECT_TRUE(emission->isChecked());
  EXPECT_FALSE(reflectance->isChecked());
  emission->trigger();  // choosing the chosen one keeps it
  EXPECT_TRUE(d.timer_emission);
  EXPECT_TRUE(emission->isChecked());

  QAction* scan = command_action(w, "toolbar.scan");
  QAction* learn = command_action(w, "toolbar.learn");
  ASSERT_TRUE(scan && learn);
  EXPECT_TRUE(learn->isEnabled());
  QAction* stability = command_action(w, "stability.active");
  ASSERT_NE(stability, nullptr);
  stability->trigger();
  EXPECT_TRUE(stability->isChecked());
  EXPECT_EQ(scan->text(), QStringLiteral("Stop"));
  EXPECT_FALSE(learn->isEnabled());
  scan->trigger();
  EXPECT_FALSE(d.stability_check);
  EXPECT_EQ(scan->text(), QStringLiteral("Scan"));
  EXPECT_TRUE(learn->isEnabled());
}
