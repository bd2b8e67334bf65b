// The station window on the demo installation, with demo samples analysed
// by real engine processes: the channel plots show the samples (fractions
// over 400 .. 2500 nm) on axes taken from the data, the message list
// follows the newest result unless the person has scrolled up, the page
// stays still while a sample is in progress, and the sample names under the
// plots are readable.

#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QFontMetrics>

#include "core/graphic_primitives.h"
#include "core/recording_surface.h"
#include "core/tests/gui_test_support.h"
#include "inline_frontend/gui/station_window.h"
#include "inline_frontend/tests/station_end_to_end_support.h"

namespace e2e {
namespace {

class StationWindowDemo : public station_fixture {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "station_window_demo";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    station_fixture::SetUpTestSuite();
  }
  void TearDown() override {
    if (window) window->close();
    window.reset();
    station_fixture::TearDown();
  }

  void open_window() {
    options.number_of_instances = 1;
    // Taken at the first look: the polls here hand the samples over, not an
    // early poll of the window's own for a second look.
    options.closed_file_interval_ms = 0;
    window = std::make_unique<lumexa_gui::Tlumexa_inline_analysis>(std::make_unique<Tlumexa_inline_analysis>(
        options, automation_engine_factory({}, station_engine_start_options(get_kalda_path(options.executable_path)))));
    ASSERT_TRUE(window->start());
    window->resize(1100, 800);
    window->show();
    QApplication::processEvents();
  }

  // Polls as the timer does, with short pauses that keep events flowing,
  // until the condition holds or the time is up; `each` runs after every
  // poll. The condition is looked at after each poll, so that the window
  // has polled once more after it came true (a sample of the demo is
  // analysed within one pause, and the window shows it at its next poll).
  template <class F, class G>
  bool poll_until(F done, G each, double seconds = 90.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      window->poll();
      QApplication::processEvents();
      each();
      if (done()) return true;
      Delay(20);
    }
    return done();
  }

  // Where the head pages begin in the window.
  int head_pages_top() const {
    QApplication::processEvents();
    return window->head_pages()->mapTo(window.get(), QPoint(0, 0)).y();
  }

  static bool newest_message_visible(QListWidget* list) {
    QApplication::processEvents();
    QListWidgetItem* last = list->item(list->count() - 1);
    return last && list->viewport()->rect().contains(list->visualItemRect(last));
  }

  std::unique_ptr<lumexa_gui::Tlumexa_inline_analysis> window;
};

// The axes of a channel's plot as drawn last, against the range of what it
// shows: the samples' x range must lie on the x axis, and their values must
// span a good part of the y axis rather than a line at its bottom.
void expect_axes_fit(const a_kalda_spectrum& channel, float y_lo, float y_hi, const std::string& what) {
  const auto& xa = *channel.plotpara->x_axis;
  const auto& ya = *channel.plotpara->y_axis;
  EXPECT_LE(xa.data_min, channel.min_measured) << what;
  EXPECT_GE(xa.data_max, channel.max_measured) << what;
  EXPECT_LT(xa.data_max - xa.data_min, 1.5f * (channel.max_measured - channel.min_measured)) << what;
  EXPECT_LE(ya.data_min, y_lo) << what;
  EXPECT_GE(ya.data_max, y_hi) << what;
  EXPECT_GT(y_hi - y_lo, 0.5f * (ya.data_max - ya.data_min)) << what;
}

// Contrast ratio of a colour to white: 1.05 / (L + 0.05) with the relative
// luminance L of the sRGB colour (WCAG 2.1).
double contrast_to_white(colorref c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const double l = 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
  return 1.05 / (l + 0.05);
}

void value_range_of(const std::vector<float>& v, std::size_t n, float& lo, float& hi) {
  n = std::min(n, v.size());
  lo = *std::min_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
  hi = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST_F(StationWindowDemo, ShowsTheDemoSamplesFollowsTheNewestResultAndKeepsItsLayout) {
  make_product();
  open_window();
  ASSERT_EQ(window->head_pages()->count(), 1);
  const int top = head_pages_top();

  // Samples in progress: the page below the status lines does not move.
  bool seen_in_progress = false;
  int moved = 0;
  auto watch_layout = [&] {
    if (window->message_line_2()->text().startsWith("Sample:")) {
      seen_in_progress = true;
      moved = std::max(moved, std::abs(head_pages_top() - top));
    }
  };
  // Looked at between the events too, not only between two polls: a
  // sample of the demo is analysed in a few milliseconds.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, watch_layout);
  watch.start(1);
  auto samples = measure(4);
  ASSERT_TRUE(poll_until([&] { return results().size() == samples.size(); }, watch_layout));
  watch.stop();
  EXPECT_TRUE(seen_in_progress);
  EXPECT_EQ(moved, 0);
  // The status line shows its lines without the carriage returns of the model.
  EXPECT_FALSE(window->message_line_2()->text().contains('\r'));

  // Both display modes show the curves on axes from the data: the demo's
  // samples are reflectance and transmittance as fractions over 400 .. 2500 nm.
  const auto plots = window->channel_plots(0);
  ASSERT_EQ(plots.size(), 2u);
  auto* mode = window->head_pages()->widget(0)->findChild<QComboBox*>();
  ASSERT_NE(mode, nullptr);
  const lumexa& head = window->model().heads()[0];
  for (auto* plot : plots) plot->repaint();
  for (const auto& channel : head.the_spectra) {
    ASSERT_GT(channel.no_points_measured_data, 1);
    EXPECT_NEAR(channel.min_measured, 400.0f, 1.0f);
    EXPECT_NEAR(channel.max_measured, 2500.0f, 1.0f);
    float lo = 0, hi = 0, all_lo = 1e30f, all_hi = -1e30f;
    for (const auto& place : channel.my_ring_buffer->the_spectra) {
      if (place.no_points < 2) continue;
      value_range_of(place.the_data, static_cast<std::size_t>(place.no_points), lo, hi);
      all_lo = std::min(all_lo, lo);
      all_hi = std::max(all_hi, hi);
    }
    EXPECT_GE(all_lo, 0.0f);
    EXPECT_LE(all_hi, 1.0f);  // fractions, not percent
    expect_axes_fit(channel, all_lo, all_hi, "Last panes " + channel.name);
  }
  screenshot(window.get(), "station_window_demo_last_panes");
  mode->setCurrentIndex(mode->findText("Last spectrum"));
  for (auto* plot : plots) plot->repaint();
  for (const auto& channel : head.the_spectra) {
    float lo = 0, hi = 0;
    value_range_of(channel.measured_data, static_cast<std::size_t>(channel.no_points_measured_data), lo, hi);
    expect_axes_fit(channel, lo, hi, "Last spectrum " + channel.name);
  }
  screenshot(window.get(), "station_window_demo_last_spectrum");
  mode->setCurrentIndex(mode->findText("Last panes"));

  // The sample names in the strip under each plot are as high as the
  // window's own texts, and the curves stand out from the white page with
  // the contrast of at least 3 : 1 asked of graphics (WCAG 2.1, 1.4.11).
  {
    const int window_text = QFontMetrics(window->font()).height();
    recording_surface canvas;
    std::size_t names = 0, curves = 0;
    for (auto* plot : plots) {
      canvas.clear();
      plot->draw_on(canvas);
      for (const auto& line : canvas.of_kind(primitive_kind::polyline)) {
        if (line.points.size() < 10) continue;  // frames and grid lines
        ++curves;
        EXPECT_GE(contrast_to_white(line.pen.color), 3.0) << std::hex << line.pen.color;
      }
      for (const auto& t : canvas.of_kind(primitive_kind::text)) {
        if (t.text.size() < 2 || t.text[0] != 'S' || t.text.find_first_not_of("0123456789", 1) != std::string::npos)
          continue;
        ++names;
        EXPECT_GE(t.font.cell_height, window_text) << t.text;
      }
    }
    EXPECT_GE(names, plots.size());
    EXPECT_GE(curves, plots.size());
  }

  // The newest result is in view.
  QListWidget* list = window->messages();
  ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "too few messages to scroll";
  EXPECT_TRUE(newest_message_visible(list));

  // Scrolled up to read an older line, the list stays there while results arrive.
  list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  ASSERT_EQ(list->verticalScrollBar()->value(), 0);
  const int count = list->count();
  auto more = measure(2);
  samples.insert(samples.end(), more.begin(), more.end());
  // a result is filed on its engine's lane and told on the station's thread
  // after it: wait for both
  ASSERT_TRUE(poll_until([&] { return results().size() == samples.size() && list->count() > count; }, [] {}));
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);

  // Back at the end, it follows again.
  list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  more = measure(1);
  samples.insert(samples.end(), more.begin(), more.end());
  ASSERT_TRUE(poll_until([&] { return results().size() == samples.size(); }, [] {}));
  EXPECT_TRUE(newest_message_visible(list));
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(head_pages_top(), top);
  screenshot(window.get(), "station_window_demo");
}

}  // namespace
}  // namespace e2e
