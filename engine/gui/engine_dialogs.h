#pragma once
// The small dialogs and windows of the engine main window: the toolbar
// dialog (which toolbar buttons are shown), the rating dialog (the five
// levels that classify a fit), the automation dialog (the automation
// timer's settings), the stopwatch, the about box and the snapshot history.
// The three parameter dialogs are filled by the caller, run with
// user_interaction() and read back only after OK.

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/gui/basic_dialog.h"
#include "views/text_views.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TToolbar_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit TToolbar_dialog(QWidget* parent = nullptr);
  bool menu = true, export_ = true, acquire = false, view = true, workbook = true, import_ = true, start = true,
       method = true, toolbarvisible = true, autoscale = true;
  void copy_original_values_to_dialog() override;
  bool user_interaction() override;
  void allon_buttonClick();
  void alloff_buttonClick();

  QCheckBox *method_box = nullptr, *import_box = nullptr, *start_box = nullptr, *export_box = nullptr,
            *workbook_box = nullptr, *view_box = nullptr, *autoscale_box = nullptr, *menu_box = nullptr,
            *acquire_box = nullptr, *toolbarvisible_box = nullptr;
  QPushButton *allon_button = nullptr, *alloff_button = nullptr;
};

class TRATING_DIALOG : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit TRATING_DIALOG(QWidget* parent = nullptr);
  std::array<float, 5> threshold{};
  std::array<std::string, 5> description;
  bool show_rating = true;
  void copy_original_values_to_dialog() override;
  // Every level is read; a threshold that does not convert is reported
  // ("Warning: <entry> could not be converted to a number.") and refused.
  bool user_values_are_ok() override;

  std::array<QLineEdit*, 5> threshold_edit{};
  std::array<QLineEdit*, 5> description_edit{};
  QCheckBox* show_rating_box = nullptr;
};

class Tautomation_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tautomation_dialog(QWidget* parent = nullptr);
  std::int32_t interval = 1000, time_maximum = 0;
  bool autostart = false, cycle = false, logging = false, clear_log_file = false;
  std::string log_file;
  void copy_original_values_to_dialog() override;
  bool user_values_are_ok() override;
  // "Set": a file chosen in the open dialog; "Clear": no log file.
  void set_logfile_buttonClick();
  void clear_log_file_buttonClick();

  QLineEdit *interval_edit = nullptr, *time_maximum_edit = nullptr;
  QCheckBox *autostart_box = nullptr, *cycle_box = nullptr, *logging_box = nullptr, *clear_log_file_box = nullptr;
  QLabel* log_file_label = nullptr;
  QPushButton *set_button = nullptr, *clear_button = nullptr;
};

// The stopwatch window "Clock". It shows and drives a stopwatch: the main
// window's clock the program's stopwatch that the script's clock commands
// and the clock views use; without one it keeps a stopwatch of its own.
// The stopwatch's start_ms and stop_ms are the start and stop tick counts.
class TClock : public QDialog {
  Q_OBJECT
 public:
  explicit TClock(QWidget* parent = nullptr, view_stopwatch* watch = nullptr);
  view_stopwatch& watch() const { return *watch_; }
  virtual void start();
  virtual void stop();
  // (stop - start) / 1000 s with 3 decimals, without unit.
  virtual std::string stopped_time_in_secs() const;
  // (now - start) / 1000 s with 2 decimals and " s".
  virtual std::string time_since_start_in_secs() const;
  float time_in_secs() const;
  bool running() const { return timer.isActive(); }
  // The label and the timer after the stopwatch was started or stopped
  // elsewhere (the script's clock commands).
  void follow_stopwatch();

  QLabel* time_label = nullptr;
  QPushButton *start_button = nullptr, *stop_button = nullptr;
  QTimer timer;

 private:
  view_stopwatch own_watch_;
  view_stopwatch* watch_;
};

// "About ...": a text and OK, which frees the box.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(const std::string& text, QWidget* parent = nullptr);
  QPlainTextEdit* text_area = nullptr;
  QPushButton* ok_button = nullptr;
};

// "Snapshot history": the history lines, the last one selected; a double
// click on a line calls `load` with it and closes the window.
class Tsnapshot_history_window : public QDialog {
  Q_OBJECT
 public:
  Tsnapshot_history_window(const std::vector<std::string>& lines, std::function<void(const std::string&)> load,
                           QWidget* parent = nullptr);
  QListWidget* history_list = nullptr;

 private:
  std::function<void(const std::string&)> load_;
};
