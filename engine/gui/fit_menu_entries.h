#pragma once
// The engine window's fit entries: the fit settings dialog ("Options",
// "Fit", "Parameters"), the batch control window and its options, the
// batch fit started and stopped from the "Actions" menu, and the parameter
// variation entries.

#include <QWidget>

#include "core/gui/command_table.h"

class QMenu;
class QTimer;
class TVEXOR_98_main;
class Tbatch_window;
class Tv_report_window;

// The settings of the fit dialog copied in, the dialog run, and on OK the
// values copied back; false when cancelled.
bool edit_fit_parameters(TVEXOR_98_main& m, QWidget* parent);
// "Parameter variation": the fit parameter selector in its variation layout
// (any parameter of the model; minimum "0", maximum "1", points "11"), then
// the variation of the chosen parameter. False when cancelled or refused.
bool parameter_variation_with_selector(TVEXOR_98_main& m, QWidget* parent);
// "Loop through results and generate PDF file": the main window leaves its
// object tree for the main view, then every sample of the batch is
// restored in turn; each one the user adds ("Add this to PDF report?")
// becomes a page of the designer's report list (the plain engine has none).
// The number of pages added.
int loop_through_results_and_generate_pdf(TVEXOR_98_main& m);

// The batch control window: the batch's buttons above its workbook. The
// program ticks the batch loop; the buttons act on the workbook's current
// column.
class TClock;

class Tv_batch_control : public QWidget {
  Q_OBJECT
 public:
  Tv_batch_control(TVEXOR_98_main& main, QWidget* parent = nullptr);
  TVEXOR_98_main& m;
  Tbatch_window* buttons = nullptr;
  Tv_report_window* book = nullptr;
  // Caption label and workbook from the model.
  void refresh();
  // The stopwatch of the batch: made when a batch first starts, running
  // while the batch runs; "Clock" shows it when it exists.
  TClock* my_clock = nullptr;
  // The commands of its menus ("prepare.*", "actions.*"), from which they
  // were made.
  const command_table& commands() const { return commands_; }

 private:
  command_table commands_;
  // Starts and stops my_clock with the batch.
  void follow_batch_clock();
  QTimer* label_timer_ = nullptr;
};

// The entries of the engine window's menus at the menu paths given (an
// empty path leaves its entries out): "Parameters" in the fit options, the
// "Batch control" menu in the options, the parameter variation and batch
// fit entries in the actions.
command_table fit_commands(TVEXOR_98_main& m, QWidget* parent, const QString& fit_options, const QString& options,
                           const QString& actions);
// The batch control window of an engine window (made on first use).
Tv_batch_control* show_batch_control(TVEXOR_98_main& m, QWidget* parent);
