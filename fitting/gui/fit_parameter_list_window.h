#pragma once
// The window of the fit parameter list ("Fit parameters"): the grid of the
// list, New through the fit parameter selector, the level-1 and
// active-material commands, the slider of the selected row and the batch
// window of a batch fit.

#include <QTimer>
#include <functional>
#include <QWidget>

#include "core/gui/list_window.h"
#include "core/gui/small_dialogs.h"
#include "fitting/batch_fit.h"
#include "fitting/gui/batch_report.h"
#include "fitting/fit_parameter_list.h"

class QLabel;
class QPushButton;

// Fills the selector's multi-selection list with the list's selector lines,
// shows it modally and, after OK, creates a fit parameter per selected
// parameter line, or binds `item` (binding mode). False when cancelled.
bool process_fp_selector_dialog(Tfit_parameter_list& list, Tfit_parameter_selector& selector,
                                fit_parameter* item = nullptr);

class Tv_fit_parameter_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_fit_parameter_list(Tfit_parameter_list& list);
  Tfit_parameter_list& fit_list;
  QLabel* prefit_caption = nullptr;
  void set_grid() override;
  // New: the selector in creation mode, then the grid repainted.
  void new_fit_parameters();
  // Test hook: called with the selector before it is shown.
  std::function<void(Tfit_parameter_selector&)> before_selector_shown;
  // A layer row dragged from a stack window ("running index, count" as
  // layer_parameters_mime_type): one fit parameter per parameter of the layer.
  bool drop_layer_parameters(const QByteArray& data);
  // A master parameter row dragged from the master parameter window (its
  // 0-based position): a fit parameter of that master's value.
  bool drop_master_parameter(const QByteArray& data);
  // The drag of a fit parameter row ended on `target` at a global position:
  // on a spectrum window the row's slider opens with its top left corner at
  // the drop point (less 3 and 4 pixels); on a slider window it opens docked
  // to that slider, below it when the drop point lies in its left half,
  // else to its right. False when neither took the row.
  bool drop_fit_parameter_row(int row, QWidget* target, const QPoint& global_pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint press_;
  int press_row_ = -1;  // row (from 1) a left press may drag
};

// The drag of a fit parameter row: its row number (from 1) as text.
inline constexpr const char* fit_parameter_row_mime_type = "application/x-fit-parameter-row";

// The drag of a layer row of the stack windows.
inline constexpr const char* layer_parameters_mime_type = "application/x-layer-parameters";

// The batch window: the buttons of the sample columns, the label of the
// sample being fitted, the 200 ms loop and the evaluation commands.
class Tbatch_window : public QWidget {
  Q_OBJECT
 public:
  explicit Tbatch_window(Tbatch_control& batch, QWidget* parent = nullptr);
  Tbatch_control& batch;
  QTimer thetimer;
  QLabel* sample_ID = nullptr;
  QPushButton *go_button = nullptr, *stop_button = nullptr, *missing_button = nullptr, *enter_button = nullptr,
              *load_fp_button = nullptr, *load_sp_button = nullptr, *statistics_button = nullptr,
              *best_button = nullptr, *worst_button = nullptr, *pdf_button = nullptr, *restore_button = nullptr,
              *acquire_button = nullptr;
  int current_column = 2;  // the workbook's current column (from 1)
  // Where the buttons take the current column from (none: current_column).
  std::function<int()> column_source;
  // The window's 200 ms timer ticks the batch; off when the program does.
  bool drive_loop = true;
  // The picture of a restored sample that "PDF report" adds per sample
  // (the program's view; none: the report has the tables only).
  batch_sample_picture sample_picture;
  void sync();
};
