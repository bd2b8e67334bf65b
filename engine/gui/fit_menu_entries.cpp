/*
 * Turns the fit settings, the batch control window and the parameter variation into menu commands
 * that work on one engine model. Commands are rows of a table: fit_commands() makes those of the
 * engine window, the batch window's constructor makes its own, and both kinds of handler reach the
 * model through captured pointers. Dialog settings go from the model into the dialog and come back
 * after OK. The batch window is kept as a child of its parent widget and is looked up there
 * whenever it is needed, so no other pointer to it is stored. A timer in that window polls the
 * model and lets labels and stopwatch follow a running batch.
 */
#include "engine/gui/fit_menu_entries.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "core/gui/small_dialogs.h"
#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "engine/batch_fit_engine.h"
#include "engine/gui/engine_dialogs.h"
#include "engine/gui/view_output.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "core/text_routines.h"
#include "views/report_and_presentation.h"
#include "views/view_page.h"
#include "views/view_pages.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/gui/fit_dialog.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "views/gui/workbook_window.h"
#include "views/report_window.h"

// The values live in three places: the model, its fit parameter list, and program-wide variables
// and settings. A new setting needs a line in the block before the dialog runs and one in the
// block after it; with one missing, the user's change is lost or a default overwrites the stored
// value.
bool edit_fit_parameters(TVEXOR_98_main& m, QWidget* parent) {
  Tfit_dialog d(parent);
  // The list is used without a test, so the model must already have its fit parameters when this
  // is called.
  Tfit_parameter_list& l = *m.the_fit_parameters;
  d.time_interval = m.fp_set_timer_interval;
  d.time_threshold = m.time_threshold;
  d.max_fit_iterations = m.max_fit_iterations;
  d.tolerance = m.tolerance;
  // These two are global variables and not members of the model, so a change here holds for
  // everything else in the program that reads them.
  d.honey_mode_global_mobility = ::honey_mode_global_mobility;
  d.honey_mode_use_global_mobility = ::honey_mode_use_global_mobility;
  d.multi = l.gridfit_multidimensional;
  d.export_ = l.gridfit_export_to_file;
  d.user_grid_n = l.user_defined_number_of_grid_points;
  d.use_prefit = l.prefit_use_in_fit;
  d.include_current_parameters_in_prefit = l.prefit_include_current_parameters;
  d.restarts = m.no_fit_restarts;
  d.combine = m.combine_intquant_spectra_deviation;
  d.fit_spectra = m.fit_spectra_ignoring_int_quant_optimization;
  d.slider_range = program_wide_settings().thickness_slider_range;
  d.skip_window_update = m.skip_window_update_during_fit;
  d.my_automatic_substrate_update_no_files_to_keep = m.automatic_substrate_update_no_files_to_keep;
  // Moves the members set so far into the controls. The settings after it are written straight
  // into their controls, and they come later so that nothing this call writes can replace them.
  d.copy_original_values_to_dialog();
  d.exclude_opt_func_check->setChecked(m.exclude_optical_functions_from_fit);
  d.exclude_int_quant_check->setChecked(m.exclude_int_quants_from_fit);
  d.Export_rounded_check->setChecked(m.export_rounded_values_in_ole);
  d.apply_factor_in_transfers->setChecked(program_wide_settings().apply_factor_in_fit_parameter_transfers);
  d.automatic_substrate_update_option->setChecked(m.automatic_substrate_update);
  d.automatic_substrate_update_material_editor->setText(QString::fromStdString(m.automatic_substrate_update_material));
  d.automatic_substrate_update_delete_option->setChecked(m.automatic_substrate_file_delete);
  d.script_editor->setPlainText(QString::fromStdString(m.pre_fit_script));
  // Cancel leaves before the first value is written back, so the model keeps all its old settings
  // and data_changed stays as it was.
  if (!d.user_interaction()) return false;
  // Trimming removes blanks and line breaks at both ends, so a script of nothing but white space
  // is stored as an empty one. Line breaks inside the script stay.
  m.pre_fit_script = d.script_editor->toPlainText().trimmed().toStdString();
  m.fp_set_timer_interval = d.time_interval;
  m.time_threshold = d.time_threshold;
  m.max_fit_iterations = d.max_fit_iterations;
  m.tolerance = d.tolerance;
  ::honey_mode_global_mobility = d.honey_mode_global_mobility;
  ::honey_mode_use_global_mobility = d.honey_mode_use_global_mobility;
  l.gridfit_multidimensional = d.multi;
  l.gridfit_export_to_file = d.export_;
  l.user_defined_number_of_grid_points = d.user_grid_n;
  l.prefit_use_in_fit = d.use_prefit;
  l.prefit_include_current_parameters = d.include_current_parameters_in_prefit;
  m.no_fit_restarts = d.restarts;
  m.combine_intquant_spectra_deviation = d.combine;
  m.fit_spectra_ignoring_int_quant_optimization = d.fit_spectra;
  m.exclude_optical_functions_from_fit = d.exclude_opt_func_check->isChecked();
  m.exclude_int_quants_from_fit = d.exclude_int_quant_check->isChecked();
  m.export_rounded_values_in_ole = d.Export_rounded_check->isChecked();
  // Program-wide like the slider range below it: both are stored outside the model and do not
  // belong to the current configuration object.
  program_wide_settings().apply_factor_in_fit_parameter_transfers = d.apply_factor_in_transfers->isChecked();
  program_wide_settings().thickness_slider_range = d.slider_range;
  m.skip_window_update_during_fit = d.skip_window_update;
  m.automatic_substrate_update = d.automatic_substrate_update_option->isChecked();
  m.automatic_substrate_update_material = d.automatic_substrate_update_material_editor->text().toStdString();
  m.automatic_substrate_file_delete = d.automatic_substrate_update_delete_option->isChecked();
  m.automatic_substrate_update_no_files_to_keep = d.my_automatic_substrate_update_no_files_to_keep;
  // The hook is optional and is skipped when nobody has set it. It runs after the interval was
  // stored above, so its reader finds the new value.
  if (m.timers_changed) m.timers_changed();  // a new timer interval takes effect now
  // Set on every OK, also when the user changed nothing.
  m.data_changed = true;
  return true;
}

// Returns false without showing a dialog when the model has no fit parameters or no object to take
// the chosen one.
bool parameter_variation_with_selector(TVEXOR_98_main& m, QWidget* parent) {
  if (!m.the_fit_parameters || !m.parameter_variation_the_parameter) return false;
  Tfit_parameter_selector selector(parent);
  selector.setWindowTitle(QStringLiteral("Parameter variation"));
  // The flag has to be set before re_scale(), which lays the selector out according to the state
  // it finds.
  selector.variation_flag = true;
  selector.re_scale();
  selector.min_editor->setText(QStringLiteral("0"));
  selector.max_editor->setText(QStringLiteral("1"));
  selector.no_points_editor->setText(QStringLiteral("11"));
  // The choice goes into the parameter object the model owns. start_parameter_variation() below
  // receives just the three texts, so this object is how it learns which parameter to vary.
  if (!process_fp_selector_dialog(*m.the_fit_parameters, selector, m.parameter_variation_the_parameter.get()))
    return false;
  // The range and the number of points are passed on as the user typed them. Checking them is left
  // to the model, whose answer becomes the result.
  return m.start_parameter_variation(selector.min_editor->text().toStdString(),
                                     selector.max_editor->text().toStdString(),
                                     selector.no_points_editor->text().toStdString());
}

// Works on the live model: when the loop ends, the description, spectra and fit parameters of the
// last sample stay loaded.
int loop_through_results_and_generate_pdf(TVEXOR_98_main& m) {
  Tbatch_control& batch = batch_control_of(m);
  // Null for a model that is not a designer. The samples are then still shown one after the other,
  // but no page is added and the result is 0.
  auto* designer = dynamic_cast<TPallax_designer*>(&m);
  // Each sample is seen on the main view, not behind the object tree.
  if (m.leave_object_tree) m.leave_object_tree();
  int added = 0;
  // Sample columns start at 2. With a last column of 4 the loop visits 2, 3 and 4; with a last
  // column below 2 it does not run and the result is 0.
  const int last = batch.last_sample_column();
  for (int c = 2; c <= last; ++c) {
    // Row 2 of the results sheet holds the sample's name, which serves both as the model's sample
    // description and as the title of the question.
    const std::string name = trim(batch.cell(batch_results_sheet, 2, c));
    m.engine_settings::sample_description = name;
    // Spectra and fit parameters of the same column are both loaded before the plot is updated, so
    // that the user judges, and the report shows, a matching pair.
    batch.loadspectra_at(c);
    batch.Loadfitparameters_from(c);
    m.update_plot();
    const bool add = user_interaction_service().confirm(name, "Add this to PDF report?", false);
    // Looked up again for each sample, so a page change between two samples is followed. The model
    // may have no views at all.
    TView_list* page = m.views ? m.views->current_page() : nullptr;
    // The tests run from left to right, so the picture is drawn only when there is a report to
    // take it. A page the report refuses is not counted.
    if (add && designer && designer->the_report && page &&
        designer->the_report->add_page_from_picture(view_page_metafile(*page, 1123, 794)))
      ++added;
  }
  return added;
}

// ---------------------------------------------------------------------------

Tv_batch_control::Tv_batch_control(TVEXOR_98_main& main, QWidget* parent) : QWidget(parent, Qt::Window), m(main) {
  // Qt::Window in the base constructor makes this a window of its own although it has a parent.
  // The parent still owns it, and show_batch_control() finds it among the parent's children.
  setWindowTitle(QStringLiteral("Batch control"));
  auto* top = new QVBoxLayout(this);
  // Must exist before the command table is built, because press() takes the pointers of its
  // buttons at that moment.
  buttons = new Tbatch_window(batch_control_of(m), this);
  buttons->drive_loop = false;  // the program ticks the batch
  // The workbook's cursor column counts from 0; sample columns from 2.
  buttons->column_source = [this] { return std::max(2, m.the_batch_control->col() + 1); };
  // "PDF report": each sample restored and the current view page drawn.
  buttons->sample_picture = [this](int column) {
    // Restore, update, then draw: in another order the picture would show the sample before this
    // one. The sample stays loaded afterwards.
    batch_control_of(m).restore_sample(column);
    m.update_plot();
    TView_list* page = m.views ? m.views->current_page() : nullptr;
    // Without a current page the result is a null image. The size has nearly the same proportions
    // as the report pages made above: 1600 / 1131 and 1123 / 794 are both about 1.41.
    return page ? render_view_image(*page, QSize(1600, 1131)) : QImage();
  };
  book = new Tv_report_window(*m.the_batch_control, this);
  // Takes away the window flags, so that the workbook sits inside this window's layout instead of
  // opening as a window of its own.
  book->setWindowFlags(Qt::Widget);
  // The "Prepare" menu: new pages, and samples from customer files; the
  // "Actions": the loop, the pages, the templates and the evaluation. Each
  // entry shows the batch again after it ran.
  Tbatch_control* batch = &batch_control_of(m);
  const QString prepare = QStringLiteral("Prepare"), actions = QStringLiteral("Actions");
  // Builds one table row and wraps its action so that the refresh cannot be forgotten. The handler
  // captures this window, so a copy of the table must not be used after the window is gone.
  auto row = [this](const char* id, const char* text, const QString& menu, std::function<void()> fn,
                    bool separator_before = false) {
    return window_command{.id = id,
                          .caption = QString::fromUtf8(text),
                          .menu = menu,
                          .handler =
                              [this, fn = std::move(fn)] {
                                fn();
                                // Runs as soon as the action returns. What a batch does in later
                                // ticks reaches the labels through the timer below.
                                refresh();
                              },
                          .separator_before = separator_before};
  };
  // The workbook's cursor counts from 0; the batch's rows and columns from 1.
  auto column = [this] { return std::max(2, m.the_batch_control->col() + 1); };
  // The entry clicks the real button, so menu and button take the same path. Qt ignores click() on
  // a disabled button, and the entry then does nothing either.
  auto press = [](QPushButton* b) { return [b] { b->click(); }; };
  // column() is worked out when an entry is chosen, not while the table is built. A cursor at 0 or
  // 1 gives sample column 2, a cursor at 4 gives column 5.
  commands_ = {
      row("prepare.new_batch_fit", "New batch fit", prepare, [batch] { batch->new_batch(); }),
      row("prepare.new_batch_fit_keeping_spectra", "New batch fit, keeping measured spectra", prepare,
          [batch] { batch->prepare_new_batch_fit_keeping_spectra(); }),
      row("prepare.new_results_page", "New results page", prepare, [batch] { batch->prepare_results_page(); }),
      row("prepare.series_of_acquired_spectra", "Series of acquired spectra", prepare,
          [batch] { batch->prepare_sample_series(); }),
      row("prepare.quenta_ngq_file", "New results page for Quenta NGQ file", prepare,
          [batch] { batch->prepare_quenta_ngq_batch_fit(); }),
      row("prepare.ostrand_exsitu_file", "New results page for Ostrand exsitu file", prepare,
          [batch] { batch->prepare_ostrand_exsitu_batch_fit(); }),
      row("prepare.quenta_51_spectra", "New results page for Quenta 5.1 spectra", prepare,
          [batch] { batch->new_batch_fit_for_quenta_51_files(); }),
      row("prepare.cumulative_zeiss_csv_file", "New batch fit for cumulative Zeiss *-csv file (single spectrum analysis)",
          prepare, [batch] { batch->prepare_batch_fit_for_cumulative_Zeiss_csv_file(); }),
      row("actions.go", "Go!", actions, press(buttons->go_button)),
      row("actions.fit_missing_samples", "Fit all missing samples", actions, press(buttons->missing_button)),
      row("actions.fit_current_sample", "Fit current sample", actions,
          [batch, column] { batch->fit_current_sample(column()); }),
      row("actions.stop", "Stop", actions, press(buttons->stop_button)),
      row("actions.enter_fit_parameters", "Enter fit parameters into table", actions, press(buttons->enter_button)),
      row("actions.load_spectra", "Load spectra into VEXOR", actions, press(buttons->load_sp_button)),
      row("actions.load_fit_parameters", "Load fit parameters into VEXOR", actions, press(buttons->load_fp_button)),
      row("actions.restore", "Restore VEXOR (spectra and parameters)", actions, press(buttons->restore_button)),
      row("actions.recompute_functions", "Re-compute functions", actions, [batch] { batch->recompute_functions(); }),
      row("actions.store_spectra_to_input_page", "Store spectra to 'input spectra' page", actions,
          [batch] { batch->store_spectra_to_input_spectra_page(); }, true),
      row("actions.add_multiple_files", "Add multiple files", actions,
          [this, batch] { batch->Addmultiplefiles1Click(m.the_batch_control->row() + 1); }),
      row("actions.scan_directory", "Scan directory", actions, [batch] { batch->scan_directory(true, false); }),
      row("actions.acquire_series", "Acquire a series of spectra", actions,
          [this, batch] {
            // Shown first, because the command can also be run from commands() while the window is
            // hidden.
            show();
            batch->Acquireaseriesofspectra1Click();
          }),
      row("actions.create_start_value_page", "Create start value page", actions,
          [batch] { batch->create_start_value_page(); }),
      row("actions.create_input_spectra_page", "Create page for input spectra", actions,
          [batch] { batch->create_input_spectra_page(); }),
      row("actions.write_spectra_to_input_page", "Write all spectra to page of input spectra", actions,
          [batch, column] { batch->store_spectra_to_input_spectra_page_column(column()); }),
      row("actions.save_template", "Save current content as template", actions, [batch] { batch->save_template(); }),
      row("actions.load_template", "Load template", actions, [batch] { batch->load_template(); }),
      row("actions.statistics", "Statistics", actions, press(buttons->statistics_button), true),
      row("actions.find_best_fit", "Find best fit", actions, press(buttons->best_button)),
      row("actions.find_worst_fit", "Find worst fit", actions, press(buttons->worst_button)),
      row("actions.loop_through_results", "Loop through results", actions,
          [this, batch] {
            // The window would cover the main view on which the results appear, so it is hidden
            // until the loop returns.
            hide();
            if (m.leave_object_tree) m.leave_object_tree();
            batch->loop_through_results();
            show();
          }),
      row("actions.loop_through_results_pdf", "Loop through results and generate PDF file", actions,
          [this] {
            // No call of leave_object_tree here: the function below does that itself.
            hide();
            loop_through_results_and_generate_pdf(m);
            show();
          }),
      row("actions.generate_pdf_report", "Generate PDF report", actions, press(buttons->pdf_button)),
      row("actions.clock", "Clock", actions,
          [this] {
            // The stopwatch is made by follow_batch_clock() once it sees a batch running; until
            // then the entry does nothing.
            if (!my_clock) return;
            my_clock->show();
            my_clock->raise();
          }),
  };
  auto* bar = new QMenuBar(this);
  // The menu bar is made from the stored table, so a command added there appears in the menu
  // without further code.
  add_menu_commands(this, bar, commands_);
  top->setMenuBar(bar);
  top->addWidget(buttons);
  top->addWidget(book, 1);
  // The label follows the batch while it runs.
  label_timer_ = new QTimer(this);
  label_timer_->setInterval(200);
  // A tick syncs the buttons and the stopwatch but does not redraw the workbook, which refresh()
  // does after a command.
  connect(label_timer_, &QTimer::timeout, this, [this] {
    buttons->sync();
    follow_batch_clock();
  });
  // Not stopped when the window is hidden, so the stopwatch also follows a batch that runs
  // meanwhile.
  label_timer_->start();
  resize(900, 600);
  refresh();
}

void Tv_batch_control::refresh() {
  buttons->sync();
  book->grid_update();
}

// Acts on changes only: batch on and clock stopped starts it, batch off and clock running stops
// it, and equal states return early. Without that test each tick would start the clock anew. As it
// is polled every 200 ms, the clock lags the batch by about that much.
void Tv_batch_control::follow_batch_clock() {
  const bool running = batch_control_of(m).batch_operation;
  if (running && !my_clock) {
    // No stopwatch is passed, so the clock keeps its own and leaves the program's stopwatch, which
    // scripts use, alone.
    my_clock = new TClock(this);
    my_clock->setWindowFlag(Qt::Window);
  }
  if (!my_clock || running == my_clock->running()) return;
  if (running)
    my_clock->start();
  else
    my_clock->stop();
}

// Needs a parent that is not null. The empty name matches any object name, and the search stays
// with direct children, so a batch window deeper in the tree is not taken for this one.
Tv_batch_control* show_batch_control(TVEXOR_98_main& m, QWidget* parent) {
  auto* w = parent->findChild<Tv_batch_control*>(QString(), Qt::FindDirectChildrenOnly);
  if (!w) w = new Tv_batch_control(m, parent);
  // Qt hides a visible window when its flags change, so the show() below is needed even for a
  // window that was already open.
  w->setWindowFlag(Qt::WindowStaysOnTopHint, m.batch_control_always_on_top);
  w->refresh();
  w->show();
  w->raise();
  return w;
}

command_table fit_commands(TVEXOR_98_main& m, QWidget* parent, const QString& fit_options, const QString& options,
                           const QString& actions) {
  // The handlers run long after this call has returned. They hold copies of this pointer and of
  // the parent pointer, so both objects must live as long as the table is in use.
  TVEXOR_98_main* p = &m;
  command_table t;
  if (!fit_options.isEmpty())
    t.push_back({"fit_options.parameters", "Parameters", fit_options, [p, parent] { edit_fit_parameters(*p, parent); }});
  if (!options.isEmpty()) {
    const QString batch = options + QStringLiteral(" > Batch control");
    t.push_back({"options.batch_control.right", "Synchronize batch control window: Right side", batch,
                 [p] {
                   // Right and bottom exclude each other. With bottom on, choosing this turns
                   // right on and bottom off; choosing it again turns right off, and then neither
                   // is on.
                   p->synchronize_batch_right = !p->synchronize_batch_right;
                   if (p->synchronize_batch_right) p->synchronize_batch_bottom = false;
                   p->update_plot();
                 },
                 {}, {}, [p] { return p->synchronize_batch_right; }});
    t.push_back({"options.batch_control.bottom", "Synchronize batch control window: Bottom", batch,
                 [p] {
                   p->synchronize_batch_bottom = !p->synchronize_batch_bottom;
                   if (p->synchronize_batch_bottom) p->synchronize_batch_right = false;
                   p->update_plot();
                 },
                 {}, {}, [p] { return p->synchronize_batch_bottom; }});
    // The setting is kept in the model, so it also works before the window exists:
    // show_batch_control() applies it when the window is opened.
    t.push_back({"options.batch_control.on_top", "Batch control always on top", batch,
                 [p, parent] {
                   p->batch_control_always_on_top = !p->batch_control_always_on_top;
                   if (auto* w = parent->findChild<Tv_batch_control*>(QString(), Qt::FindDirectChildrenOnly)) {
                     // Noted before the flag changes, since that change hides the window. A window
                     // that was open is shown again, and a hidden one stays hidden.
                     const bool visible = w->isVisible();
                     w->setWindowFlag(Qt::WindowStaysOnTopHint, p->batch_control_always_on_top);
                     if (visible) w->show();
                   }
                 },
                 {}, {}, [p] { return p->batch_control_always_on_top; }});
  }
  if (!actions.isEmpty()) {
    t.push_back({"actions.parameter_variation", "Parameter variation", actions,
                 [p, parent] { parameter_variation_with_selector(*p, parent); }});
    // Asks nothing: the variation runs with what the model already holds.
    t.push_back({"actions.repeat_parameter_variation", "Repeat parameter variation", actions,
                 [p] { p->run_parameter_variation(); }});
    t.push_back({"actions.show_batch_control", "Show batch control", actions,
                 [p, parent] { show_batch_control(*p, parent); }});
    // The batch starts without the window being opened; a window that already exists is brought up
    // to date.
    t.push_back({"actions.start_batch_fit", "Start batch fit", actions, [p, parent] {
                   batch_control_of(*p).batch_fit();
                   if (auto* w = parent->findChild<Tv_batch_control*>(QString(), Qt::FindDirectChildrenOnly))
                     w->refresh();
                 }});
    t.push_back({"actions.stop_batch_fit", "Stop batch fit", actions, [p] { batch_control_of(*p).stop(); }});
  }
  return t;
}
