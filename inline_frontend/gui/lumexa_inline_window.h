#pragma once
// The station's operator window: the polling timer (1000 ms, idle while a
// tick runs) and the heartbeat timer (5000 ms) drive the station model; the
// window shows the status lines, the online panel and the result messages.
// Clicking the online panel switches the station online or offline; closing
// the window closes the station. A close asked for while the start-up or a
// tick runs (their waits keep events flowing) is carried out when it has
// ended.

#include <QMainWindow>
#include <functional>
#include <memory>

#include "inline_frontend/lumexa_inline_unit.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace lumexa_gui {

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

  // Called once the window has closed the station.
  std::function<void()> on_closed;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void refresh();

  std::unique_ptr<::Tlumexa_inline_analysis> model_;
  QLabel* message_line_ = nullptr;
  QLabel* message_line_2_ = nullptr;
  QPushButton* online_panel_ = nullptr;
  QListWidget* messages_ = nullptr;
  QTimer* polling_ = nullptr;
  QTimer* give_life_signal_ = nullptr;
  std::size_t shown_messages_ = 0;
  bool in_tick_ = false;
  int busy_ = 0;  // start-up or tick running
  bool close_pending_ = false;
  bool closed_ = false;
  void end_busy();
};

}  // namespace lumexa_gui
