#include "fitting/gui/fit_parameter_list_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <optional>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/user_interaction.h"
#include "fitting/gui/batch_report.h"
#include "fitting/gui/parameter_list_windows.h"
#include "fitting/gui/slider_window.h"
#include "spectra/spectrum.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_record.h"

bool process_fp_selector_dialog(Tfit_parameter_list& list, Tfit_parameter_selector& selector, fit_parameter* item) {
  const std::vector<Tfit_parameter_list::selector_line> lines = list.fp_selector_lines();
  selector.the_list->clear();
  selector.the_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const auto& l : lines) {
    auto* row = new QListWidgetItem(QString::fromStdString(l.text), selector.the_list);
    if (!l.is_parameter) {
      QFont f = row->font();
      f.setBold(!l.text.empty() && l.text[0] != ' ');
      row->setFont(f);
    }
  }
  if (selector.exec() != QDialog::Accepted) return false;
  std::vector<int> selected;
  for (int i = 0; i < selector.the_list->count(); ++i)
    if (selector.the_list->item(i)->isSelected()) selected.push_back(i);
  list.apply_fp_selector_selection(lines, selected, item);
  return true;
}

Tv_fit_parameter_list::Tv_fit_parameter_list(Tfit_parameter_list& list) : Tv_generic_list(list, list), fit_list(list) {
  // Fit parameters are made through the selector: no type to choose.
  for (QToolBar* bar : findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == Type_selection) a->setVisible(false);
  disconnect(New_button, &QAction::triggered, nullptr, nullptr);
  connect(New_button, &QAction::triggered, this, [this] { new_fit_parameters(); });
  grid->viewport()->setAcceptDrops(true);
  grid->viewport()->installEventFilter(this);
  Parameters1 = new QMenu(QStringLiteral("Parameters"), this);
  Setlevel1parameters1 = Parameters1->addAction(QStringLiteral("Set level 1 parameters"));
  Getlevel1parameters1 = Parameters1->addAction(QStringLiteral("Get level 1 parameters"));
  Parameters1->addSeparator();
  Freezeall1 = Parameters1->addAction(QStringLiteral("Freeze all"));
  Slider1 = Parameters1->addAction(QStringLiteral("Slider"));
  Activematerial1 = new QMenu(QStringLiteral("Active material"), this);
  SetActiveMaterial1 = Activematerial1->addAction(QStringLiteral("Set active material"));
  Selectallparameters1 = Activematerial1->addAction(QStringLiteral("Select all parameters"));
  Selectoscillators1 = Activematerial1->addAction(QStringLiteral("Select oscillators"));
  Selectoscillatorstrengths1 = Activematerial1->addAction(QStringLiteral("Select oscillator strengths"));
  Setdefaultnames1 = Activematerial1->addAction(QStringLiteral("Susceptibilities: Set default names"));
  Sortsusceptibilities1 = Activematerial1->addAction(QStringLiteral("Sort susceptibilities"));
  menuBar()->insertMenu(menus_insert_point(), Parameters1);
  menuBar()->insertMenu(menus_insert_point(), Activematerial1);
  auto on = [this](QAction* a, auto&& fn) {
    connect(a, &QAction::triggered, this, [this, fn] {
      fn();
      set_grid();
    });
  };
  on(Setlevel1parameters1, [this] { fit_list.set_level_1_parameters(); });
  on(Getlevel1parameters1, [this] { fit_list.get_level_1_parameters(); });
  on(Freezeall1, [this] { fit_list.freeze_all(); });
  on(Slider1, [this] {
    fit_list.grid_row = grid->currentRow() + 1;
    fit_list.slider_of_selected_row();
  });
  on(SetActiveMaterial1, [this] { fit_list.set_active_material_dialog(); });
  on(Selectallparameters1, [this] { fit_list.active_material_select_all_parameters(); });
  on(Selectoscillators1, [this] { fit_list.active_material_select_oscillators(); });
  on(Selectoscillatorstrengths1, [this] { fit_list.active_material_select_oscillator_strengths(); });
  on(Setdefaultnames1, [this] { fit_list.active_material_set_default_names(); });
  on(Sortsusceptibilities1, [this] { fit_list.active_material_sort(); });

  // The commands that work on the selected row take it first.
  auto on_row = [this, on](QAction* a, auto&& fn) {
    on(a, [this, fn] {
      fit_list.grid_row = grid->currentRow() + 1;
      fn();
    });
  };
  Fit1 = new QMenu(QStringLiteral("Fit"), this);
  QMenu* grid_fit = Fit1->addMenu(QStringLiteral("Grid fit"));
  Grid10 = grid_fit->addAction(QStringLiteral("with 10 points"));
  Grid20 = grid_fit->addAction(QStringLiteral("with 20 points"));
  Grid50 = grid_fit->addAction(QStringLiteral("with 50 points"));
  Grid100 = grid_fit->addAction(QStringLiteral("with 100 points"));
  Doallgridfits1 = grid_fit->addAction(QStringLiteral("Do all grid fits"));
  Fit1->addSeparator();
  Limitsfromsliders1 = Fit1->addAction(QStringLiteral("Limits from sliders"));
  Honeymodemobility1 = Fit1->addAction(QStringLiteral("Honey mode mobility"));
  Setalltofrozen1 = Fit1->addAction(QStringLiteral("Set all to 'Frozen'"));
  Setalltodownhillsimplex1 = Fit1->addAction(QStringLiteral("Set all to 'Downhill simplex'"));
  Setalltohoneymode1 = Fit1->addAction(QStringLiteral("Set all to 'Honey mode'"));
  Showoriginalparametername1 = Fit1->addAction(QStringLiteral("Show original parameter name"));
  Fit1->addSeparator();
  Setexperimentallimits1 = Fit1->addAction(QStringLiteral("Set experimental limits for all spectra"));
  Findconfidencelimits1 = Fit1->addAction(QStringLiteral("Find confidence limits of selected fit parameter"));
  menuBar()->insertMenu(menus_insert_point(), Fit1);
  for (int n : {10, 20, 50, 100}) {
    QAction* a = n == 10 ? Grid10 : n == 20 ? Grid20 : n == 50 ? Grid50 : Grid100;
    on_row(a, [this, n] { fit_list.fit_the_grid(n); });
  }
  on(Doallgridfits1, [this] { fit_list.do_all_grid_fits(); });
  on(Limitsfromsliders1, [this] { fit_list.limits_from_sliders(); });
  on_row(Honeymodemobility1, [this] { fit_list.honey_mode_mobility_of_selected_row(); });
  on(Setalltofrozen1, [this] { fit_list.freeze_all(); });
  on(Setalltodownhillsimplex1, [this] { fit_list.set_all_to_downhill_simplex(); });
  on(Setalltohoneymode1, [this] { fit_list.set_all_to_honey_mode(); });
  on_row(Showoriginalparametername1, [this] { fit_list.show_original_parameter_name(); });
  on(Setexperimentallimits1, [this] {
    if (!fit_list.the_boss || !fit_list.the_boss->set_experimental_limits_for_all_spectra())
      user_interaction_service().show_message("Fit parameters", "There are no spectra to set limits for.",
                                              message_kind::warning);
  });
  on_row(Findconfidencelimits1, [this] {
    if (fit_list.grid_row >= 1 && fit_list.grid_row <= fit_list.no_fit_parameters())
      fit_list.find_confidence_interval(fit_list.grid_row);
  });

  // File: the value files and the JSON exchange.
  QAction* before = Print1;
  Exportfpv1 = new QAction(QStringLiteral("Export values to fpv file"), this);
  Importfpv1 = new QAction(QStringLiteral("Import values from fpv file"), this);
  Exportjson1 = new QAction(QStringLiteral("Export to JSON file"), this);
  Importjson1 = new QAction(QStringLiteral("Import values from JSON file"), this);
  for (QAction* a : {Exportfpv1, Importfpv1, Exportjson1, Importjson1}) File1->insertAction(before, a);
  File1->insertSeparator(before);
  on(Exportfpv1, [this] { fit_list.fpv_export_dialog(); });
  on(Importfpv1, [this] { fit_list.fpv_import_dialog(); });
  on(Exportjson1, [this] { fit_list.json_export(); });
  on(Importjson1, [this] { fit_list.json_import(); });

  // "All" deletes every fit parameter; the pre-fit sets have their own bar.
  All_button = Panel2->addAction(QStringLiteral("All"));
  All_button->setToolTip(QStringLiteral("Delete all fit parameters"));
  on(All_button, [this] { fit_list.delete_all(); });
  QToolBar* prefit_bar = addToolBar(QStringLiteral("Pre-fit sets"));
  prefit_bar->setMovable(false);
  prefit_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  prefit_caption = new QLabel(this);
  prefit_bar->addWidget(prefit_caption);
  prefit_new_button = prefit_bar->addAction(QStringLiteral("New"));
  prefit_delete_button = prefit_bar->addAction(QStringLiteral("Delete"));
  prefit_previous_button = prefit_bar->addAction(QStringLiteral("Previous"));
  prefit_next_button = prefit_bar->addAction(QStringLiteral("Next"));
  on(prefit_new_button, [this] { fit_list.prefit_set_new(); });
  on(prefit_delete_button, [this] { fit_list.prefit_set_delete(); });
  on(prefit_previous_button, [this] { fit_list.prefit_set_previous(); });
  on(prefit_next_button, [this] { fit_list.prefit_set_next(); });

  // Cell edits reach the fit parameters (in place of the generic rename),
  // after the grid's signal has returned.
  disconnect(grid, &QTableWidget::itemChanged, nullptr, nullptr);
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    const int row = cell->row() + 1, col = cell->column();
    const std::string text = cell->text().toStdString();
    if (row > fit_list.no_fit_parameters() || col < 1 || fit_list.cell_name(row, col) == text) return;
    QMetaObject::invokeMethod(
        this,
        [this, row, col, text] {
          fit_list.gridSetEditText(col, row, text);
          set_grid();
        },
        Qt::QueuedConnection);
  });

  // Keys of the "Variation" column; a right click opens the row's slider.
  grid->installEventFilter(this);
  set_grid();
}

void Tv_fit_parameter_list::set_grid() {
  const QSignalBlocker block(grid);
  Tv_generic_list::set_grid();
  // Every column of a parameter's row is edited in place.
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 1; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* cell = grid->item(r, c))
        cell->setFlags(r < fit_list.no_fit_parameters() ? cell->flags() | Qt::ItemIsEditable
                                                        : cell->flags() & ~Qt::ItemIsEditable);
  if (prefit_caption) {
    fit_list.update_prefit_text();
    prefit_caption->setText(QString::fromStdString(fit_list.prefit_caption) + QStringLiteral(":"));
  }
}

void Tv_fit_parameter_list::new_fit_parameters() {
  Tfit_parameter_selector selector(this);
  if (before_selector_shown) before_selector_shown(selector);
  process_fp_selector_dialog(fit_list, selector);
  set_grid();
}

// ---------------------------------------------------------------------------
// batch window

Tbatch_window::Tbatch_window(Tbatch_control& b, QWidget* parent) : QWidget(parent), batch(b) {
  setWindowTitle(QStringLiteral("Batch control"));
  auto* top = new QVBoxLayout(this);
  sample_ID = new QLabel(this);
  QFont f = sample_ID->font();
  f.setBold(true);
  sample_ID->setFont(f);
  top->addWidget(sample_ID);
  auto* grid = new QGridLayout;
  int n = 0;
  auto button = [&](QPushButton*& into, const char* text, auto&& fn) {
    into = new QPushButton(QString::fromUtf8(text), this);
    grid->addWidget(into, n / 4, n % 4);
    ++n;
    connect(into, &QPushButton::clicked, this, [this, fn] {
      if (column_source) current_column = column_source();
      fn();
      sync();
    });
  };
  button(go_button, "Go!", [this] { batch.go(); });
  button(stop_button, "Stop", [this] { batch.stop(); });
  button(missing_button, "Fit all missing samples", [this] { batch.fit_all_missing_samples(); });
  button(enter_button, "VX2 --> WB", [this] { batch.Enterfitparameters_in(current_column); });
  button(load_fp_button, "FP --> VX2", [this] { batch.Loadfitparameters_from(current_column); });
  button(load_sp_button, "SP --> VX2", [this] {
    batch.loadspectra_at(current_column);
    if (batch.engine) {
      batch.engine->update_data();
      batch.engine->update_plot();
    }
  });
  button(restore_button, "FP+SP --> VX2", [this] {
    batch.loadspectra_at(current_column);
    batch.Loadfitparameters_from(current_column);
  });
  button(acquire_button, "Acquire", [this] { batch.acquire_spectra_at(current_column); });
  button(statistics_button, "Statistics", [this] { batch.statistics(); });
  button(best_button, "Find best fit", [this] { batch.find_best_fit(); });
  button(worst_button, "Find worst fit", [this] { batch.find_worst_fit(); });
  button(pdf_button, "PDF report", [this] {
    const std::optional<std::string> file =
        user_interaction_service().save_file("Batch fit report", "PDF files (*.pdf);;All files (*)", "");
    if (!file || file->empty()) return;
    std::string why;
    if (!write_batch_report_pdf(batch, *file, why, sample_picture))
      user_interaction_service().show_message("Batch fit", "The report could not be written: " + why,
                                              message_kind::error);
  });
  top->addLayout(grid);
  thetimer.setInterval(200);
  connect(&thetimer, &QTimer::timeout, this, [this] {
    batch.timer_tick();
    sync();
  });
  sync();
}

void Tbatch_window::sync() {
  sample_ID->setText(QString::fromStdString(batch.sample_ID));
  if (drive_loop && batch.timer_enabled && !thetimer.isActive()) thetimer.start();
  if ((!drive_loop || !batch.timer_enabled) && thetimer.isActive()) thetimer.stop();
}

bool Tv_fit_parameter_list::drop_layer_parameters(const QByteArray& data) {
  const QList<QByteArray> items = data.split(' ');
  if (items.size() < 2) return false;
  bool ok_index = false, ok_count = false;
  const int index = items[0].toInt(&ok_index), count = items[1].toInt(&ok_count);
  if (!ok_index || !ok_count || index < 0 || count <= 0) return false;
  for (int k = 1; k <= count; ++k) fit_list.new_fit_parameter(fit_source_layer, index, -1, -1, k);
  set_grid();
  return true;
}

bool Tv_fit_parameter_list::drop_master_parameter(const QByteArray& data) {
  bool ok = false;
  const int index = data.trimmed().toInt(&ok);
  if (!ok || index < 0) return false;
  fit_list.new_fit_parameter(fit_source_master, index, -1, -1, 1);
  set_grid();
  return true;
}

bool Tv_fit_parameter_list::drop_fit_parameter_row(int row, QWidget* target, const QPoint& global_pos) {
  fit_parameter* fp = fit_list.item(row - 1);
  if (!fp || !target) return false;
  QWidget* window = target->window();
  auto* onto_slider = qobject_cast<Tslider*>(window);
  bool onto_spectrum = false;
  if (auto* w = dynamic_cast<Tv_generic_vexor_object*>(window))
    onto_spectrum = dynamic_cast<Tgeneric_y_field*>(w->my_nv_object) != nullptr;
  if (!onto_slider && !onto_spectrum) return false;
  fit_list.grid_row = row;
  grid->setCurrentCell(row - 1, std::max(grid->currentColumn(), 0));
  fit_list.slider_of_selected_row();
  auto* slider = dynamic_cast<Tslider*>(fp->the_slider.get());
  if (!slider || slider == onto_slider) return false;
  place_dropped_slider(*slider, onto_slider, global_pos);
  return true;
}

bool Tv_fit_parameter_list::eventFilter(QObject* watched, QEvent* event) {
  // The variation keys belong to the grid, not to a menu shortcut.
  if (watched == grid && event->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool ctrl = (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    if ((ctrl && (k->key() == Qt::Key_H || k->key() == Qt::Key_D)) || k->key() == Qt::Key_F4 || k->key() == Qt::Key_F5) {
      event->accept();
      return true;
    }
  }
  if (watched == grid && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    std::optional<fit_grid_key> key;
    if (mods == Qt::ControlModifier && k->key() == Qt::Key_H) key = fit_grid_key::ctrl_h;
    if (mods == Qt::ControlModifier && k->key() == Qt::Key_D) key = fit_grid_key::ctrl_d;
    if (mods != Qt::AltModifier && k->key() == Qt::Key_F4) key = fit_grid_key::f4;
    if (mods != Qt::AltModifier && k->key() == Qt::Key_F5) key = fit_grid_key::f5;
    // Keys typed into an open cell editor go to the editor, not the grid.
    if (key && fit_list.grid_key(*key, grid->currentColumn(), grid->currentRow() + 1, false)) {
      fit_list.grid_row = grid->currentRow() + 1;
      fit_list.grid_col = grid->currentColumn();
      set_grid();
      return true;
    }
  }
  if (watched == grid->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    const int at = grid->rowAt(e->position().toPoint().y());
    press_row_ = e->button() == Qt::LeftButton && at >= 0 && at < fit_list.no_fit_parameters() ? at + 1 : -1;
    press_ = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
      const int row = grid->rowAt(e->position().toPoint().y());
      if (row >= 0 && row < fit_list.no_fit_parameters()) {
        grid->setCurrentCell(row, grid->currentColumn() < 0 ? 0 : grid->currentColumn());
        fit_list.grid_row = row + 1;
        fit_list.slider_of_selected_row();
        return true;
      }
    }
  }
  if (watched == grid->viewport() && event->type() == QEvent::MouseMove && press_row_ > 0) {
    auto* e = static_cast<QMouseEvent*>(event);
    if ((e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - press_).manhattanLength() >= QApplication::startDragDistance()) {
      const int row = press_row_;
      press_row_ = -1;
      auto* drag = new QDrag(this);
      auto* data = new QMimeData;
      data->setData(fit_parameter_row_mime_type, QByteArray::number(row));
      drag->setMimeData(data);
      drag->exec(Qt::CopyAction | Qt::LinkAction);
      // The row goes to whatever lies under the mouse where the drag ended.
      const QPoint at = QCursor::pos();
      drop_fit_parameter_row(row, QApplication::widgetAt(at), at);
      return true;
    }
  }
  if (watched == grid->viewport() && event->type() == QEvent::MouseButtonRelease) press_row_ = -1;
  if (watched == grid->viewport()) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (e->mimeData()->hasFormat(layer_parameters_mime_type) || e->mimeData()->hasFormat(master_parameter_mime_type)) {
        e->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      if (e->mimeData()->hasFormat(layer_parameters_mime_type)) {
        drop_layer_parameters(e->mimeData()->data(layer_parameters_mime_type));
        e->acceptProposedAction();
        return true;
      }
      if (e->mimeData()->hasFormat(master_parameter_mime_type)) {
        drop_master_parameter(e->mimeData()->data(master_parameter_mime_type));
        e->acceptProposedAction();
        return true;
      }
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}
