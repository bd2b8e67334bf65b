#pragma once
// The station's operator window: the polling timer (1000 ms, idle while a
// tick runs) and the heartbeat timer (5000 ms) drive the station model; the
// window shows the status lines (their height kept for the longest text, a
// sample in progress included, so the page below stays still), the online
// panel and the result messages (following the newest one unless the person
// has scrolled up).
// Clicking the online panel switches the station online or offline; closing
// the window closes the station. The instance panel shows and hides the
// engine windows; below, one page per measuring head draws each of its
// channels (the spectra of the last panes, the reference) with the cursor
// text under the mouse, and opens the head editor. A close asked for while the start-up or a
// tick runs (their waits keep events flowing) is carried out when it has
// ended.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inline_frontend/station.h"

class QComboBox;
class drawing_surface;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;

namespace lumexa_gui {

// One channel of a head, drawn with the display mode of its page; the
// mouse asks for the cursor text (snapped to the curve), a click on a box
// of the ring-buffer strip highlights that spectrum.
class channel_plot : public QWidget {
 public:
  channel_plot(::Tlumexa_inline_analysis& model, int head, std::string channel, QLabel* cursor_label,
               QWidget* parent = nullptr);
  void set_display_mode(int mode);
  int display_mode() const { return display_mode_; }
  const std::string& channel() const { return channel_; }
  // Cursor text at a pixel of the widget (also shown in the label).
  std::string cursor_text_at(int x, int y);
  // Draws what the widget shows, at its size, on a surface.
  void draw_on(drawing_surface& surface);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  lumexa* head() const;
  ::Tlumexa_inline_analysis& model_;
  int head_;
  std::string channel_;
  QLabel* cursor_label_;
  int display_mode_ = 0;
  bool have_cursor_ = false;
  int cursor_x_ = 0, cursor_y_ = 0;
};

class Tlumexa_inline_analysis : public QMainWindow {
 public:
  // Takes the model; call start() to run the creation sequence and the timers.
  explicit Tlumexa_inline_analysis(std::unique_ptr<::Tlumexa_inline_analysis> model, QWidget* parent = nullptr);
  ~Tlumexa_inline_analysis() override;

  // Runs the model's creation sequence and starts both timers.
  bool start();
  // One polling-timer event and one heartbeat-timer event (the timers call these).
  void poll();
  void heartbeat();

  ::Tlumexa_inline_analysis& model() { return *model_; }
  QLabel* message_line() const { return message_line_; }
  QLabel* message_line_2() const { return message_line_2_; }
  QPushButton* online_panel() const { return online_panel_; }
  QListWidget* messages() const { return messages_; }
  QScrollBar* instance_selector() const { return instance_selector_; }
  QLabel* instance_label() const { return instance_label_; }
  QPushButton* show_instance_button() const { return show_instance_button_; }
  QPushButton* hide_it_button() const { return hide_it_button_; }
  QPushButton* show_all_button() const { return show_all_button_; }
  QPushButton* hide_all_button() const { return hide_all_button_; }
  QTabWidget* head_pages() const { return head_pages_; }
  // The channel plots of head page h.
  std::vector<channel_plot*> channel_plots(int h) const;

  // Called once the window has closed the station.
  std::function<void()> on_closed;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void refresh();
  void rebuild_head_pages();

  std::unique_ptr<::Tlumexa_inline_analysis> model_;
  QLabel* message_line_ = nullptr;
  QLabel* message_line_2_ = nullptr;
  QPushButton* online_panel_ = nullptr;
  QListWidget* messages_ = nullptr;
  QScrollBar* instance_selector_ = nullptr;
  QLabel* instance_label_ = nullptr;
  QPushButton *show_instance_button_ = nullptr, *hide_it_button_ = nullptr, *show_all_button_ = nullptr,
              *hide_all_button_ = nullptr;
  QTabWidget* head_pages_ = nullptr;
  int shown_heads_generation_ = -1;
  std::vector<std::vector<channel_plot*>> plots_;  // per head page
  QTimer* polling_ = nullptr;
  static constexpr int polling_interval_ms = 1000;
  // The running poll interval is the early one for a second look.
  bool early_poll_ = false;
  QTimer* give_life_signal_ = nullptr;
  // Lines of the model's message list shown so far (counted since its start).
  std::size_t shown_messages_ = 0;
  bool in_tick_ = false;
  int busy_ = 0;  // start-up or tick running
  bool close_pending_ = false;
  bool closed_ = false;
  void end_busy();
};

}  // namespace lumexa_gui
