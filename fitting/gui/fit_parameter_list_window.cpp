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

#include "core/gui/copy_drags.h"
#include "core/gui/command_table.h"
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
  set_command_handler("toolbar.new", [this] { new_fit_parameters(); });
  grid->viewport()->setAcceptDrops(true);
  grid->viewport()->installEventFilter(this);
  // Every command repaints the grid; those that work on the selected row
  // take it first.
  auto on = [this](const char* id, const char* caption, const char* menu, std::function<void()> fn,
                   bool separator = false) {
    return window_command{.id = id,
                          .caption = caption,
                          .menu = menu,
                          .handler =
                              [this, fn] {
                                fn();
                                set_grid();
                              },
                          .separator_before = separator};
  };
  auto on_row = [this, on](const char* id, const char* caption, const char* menu, std::function<void()> fn,
                           bool separator = false) {
    return on(
        id, caption, menu,
        [this, fn] {
          fit_list.grid_row = grid->currentRow() + 1;
          fn();
        },
        separator);
  };
  const char* const parameters = "Parameters";
  const char* const active = "Active material";
  const char* const fit = "Fit";
  const char* const grid_fit = "Fit > Grid fit";
  command_table rows = {
      on("parameters.set_level_1", "Set level 1 parameters", parameters, [this] { fit_list.set_level_1_parameters(); }),
      on("parameters.get_level_1", "Get level 1 parameters", parameters, [this] { fit_list.get_level_1_parameters(); }),
      on("parameters.freeze_all", "Freeze all", parameters, [this] { fit_list.freeze_all(); }, true),
      on_row("parameters.slider", "Slider", parameters, [this] { fit_list.slider_of_selected_row(); }),
      on("active_material.set", "Set active material", active, [this] { fit_list.set_active_material_dialog(); }),
      on("active_material.select_all", "Select all parameters", active,
         [this] { fit_list.active_material_select_all_parameters(); }),
      on("active_material.select_oscillators", "Select oscillators", active,
         [this] { fit_list.active_material_select_oscillators(); }),
      on("active_material.select_strengths", "Select oscillator strengths", active,
         [this] { fit_list.active_material_select_oscillator_strengths(); }),
      on("active_material.default_names", "Susceptibilities: Set default names", active,
         [this] { fit_list.active_material_set_default_names(); }),
      on("active_material.sort", "Sort susceptibilities", active, [this] { fit_list.active_material_sort(); }),
  };
  for (int n : {10, 20, 50, 100}) {
    static const char* const ids[] = {"fit.grid.10", "fit.grid.20", "fit.grid.50", "fit.grid.100"};
    static const char* const captions[] = {"with 10 points", "with 20 points", "with 50 points", "with 100 points"};
    const int k = n == 10 ? 0 : n == 20 ? 1 : n == 50 ? 2 : 3;
    rows.push_back(on_row(ids[k], captions[k], grid_fit, [this, n] { fit_list.fit_the_grid(n); }));
  }
  append_commands(
      rows,
      {
          on("fit.grid.all", "Do all grid fits", grid_fit, [this] { fit_list.do_all_grid_fits(); }),
          on("fit.limits_from_sliders", "Limits from sliders", fit, [this] { fit_list.limits_from_sliders(); }, true),
          on_row("fit.honey_mode_mobility", "Honey mode mobility", fit,
                 [this] { fit_list.honey_mode_mobility_of_selected_row(); }),
          on("fit.all_frozen", "Set all to 'Frozen'", fit, [this] { fit_list.freeze_all(); }),
          on("fit.all_downhill_simplex", "Set all to 'Downhill simplex'", fit,
             [this] { fit_list.set_all_to_downhill_simplex(); }),
          on("fit.all_honey_mode", "Set all to 'Honey mode'", fit, [this] { fit_list.set_all_to_honey_mode(); }),
          on_row("fit.show_original_name", "Show original parameter name", fit,
                 [this] { fit_list.show_original_parameter_name(); }),
          on(
              "fit.experimental_limits", "Set experimental limits for all spectra", fit,
              [this] {
                if (!fit_list.the_boss || !fit_list.the_boss->set_experimental_limits_for_all_spectra())
                  user_interaction_service().show_message("Fit parameters", "There are no spectra to set limits for.",
                                                          message_kind::warning);
              },
              true),
          on_row("fit.confidence_limits", "Find confidence limits of selected fit parameter", fit,
                 [this] {
                   if (fit_list.grid_row >= 1 && fit_list.grid_row <= fit_list.no_fit_parameters())
                     fit_list.find_confidence_interval(fit_list.grid_row);
                 }),
      });
  add_commands(std::move(rows));

  // File: the value files and the JSON exchange, before the printing entries.
  add_commands(
      {
          on("file.export_fpv", "Export values to fpv file", "&File", [this] { fit_list.fpv_export_dialog(); }),
          on("file.import_fpv", "Import values from fpv file", "&File", [this] { fit_list.fpv_import_dialog(); }),
          on("file.export_json", "Export to JSON file", "&File", [this] { fit_list.json_export(); }),
          on("file.import_json", "Import values from JSON file", "&File", [this] { fit_list.json_import(); }),
      },
      Print1);
  File1->insertSeparator(Print1);

  // "All" deletes every fit parameter; the pre-fit sets have their own bar.
  window_command all = on("toolbar.delete_all", "All", "", [this] { fit_list.delete_all(); });
  all.tip = QStringLiteral("Delete all fit parameters");
  add_toolbar_commands({std::move(all)});
  QToolBar* prefit_bar = addToolBar(QStringLiteral("Pre-fit sets"));
  prefit_bar->setMovable(false);
  prefit_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  prefit_caption = new QLabel(this);
  prefit_bar->addWidget(prefit_caption);
  add_toolbar_commands(
      {
          on("prefit.new", "New", "", [this] { fit_list.prefit_set_new(); }),
          on("prefit.delete", "Delete", "", [this] { fit_list.prefit_set_delete(); }),
          on("prefit.previous", "Previous", "", [this] { fit_list.prefit_set_previous(); }),
          on("prefit.next", "Next", "", [this] { fit_list.prefit_set_next(); }),
      },
      prefit_bar);

  // Cell edits reach the fit parameters (in place of the generic rename).
  take_cell_edits([this](int row, int col, const std::string& text) {
    if (row <= fit_list.no_fit_parameters()) fit_list.gridSetEditText(col, row, text);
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
    if (drags_from(e, press_)) {
      const int row = press_row_;
      press_row_ = -1;
      auto* data = new QMimeData;
      data->setData(fit_parameter_row_mime_type, QByteArray::number(row));
      run_drag(this, data, Qt::CopyAction | Qt::LinkAction);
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
