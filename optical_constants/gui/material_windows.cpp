/*
 * Provides the editing windows for dielectric function models: the grid of susceptibility terms,
 * the window of a model and the spline editor, together with the one function that installs the
 * windows and dialogs of this subsystem. An edit goes to the model object first; then the view is
 * filled again, the owning model recomputes its data and its plot is redrawn. Grid rows and
 * columns are kept in the term list as grid_row and grid_col, which the term editor and the drags
 * read.
 */
#include "optical_constants/gui/material_windows.h"

#include "optical_constants/gui/bergman_window.h"
#include "optical_constants/gui/gas_dialog.h"
#include "optical_constants/gui/inversion_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>

#include "core/gui/copy_drags.h"
#include "core/gui/command_table.h"
#include "core/object_edits.h"
#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/plot_navigation.h"
#include "core/gui/command_table.h"
#include "core/plot_parameters.h"
#include <cmath>
#include "core/gui/command_table.h"
#include "core/nv_generic_list.h"
#include "core/gui/command_table.h"
#include "core/gui/command_table.h"
#include "core/workbook_service.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/gui/material_list_windows.h"
#include "optical_constants/gui/model_windows.h"
#include "optical_constants/gui/term_forms.h"
#include "optical_constants/spline_w95.h"
#include "optical_constants/susceptibility_list.h"
#include "core/gui/command_table.h"
#include "core/gui/qt_strings.h"

namespace {


const char* const separator_entry = "----------------------";

// The type box of a list at the oscillator level and at the Kramers-Kronig level.
const QStringList& oscillator_level_types() {
  // Built on the first call and kept for the program's lifetime, so the returned reference stays
  // valid. The entries are texts only; the separators are ordinary items among them.
  static const QStringList items = {"Dielectric background", "Constant refractive index", "Drude model",
                                    "Extended Drude model",  "Harmonic oscillator",       "Brendel oscillator",
                                    "Kim oscillator",        "Gervais oscillators",       "Debye relaxation",
                                    "Formula for dielectric function", "Formula for n and k", separator_entry,
                                    "Imported data",         separator_entry,             "KKR susceptibility"};
  return items;
}

const QStringList& kkr_level_types() {
  static const QStringList items = {"OJL2 interband transition", "Campi-Coriasso model", "Tauc-Lorentz model",
                                    "Free formula for imag. part"};
  return items;
}

void redraw(vexor_object* object) {
  // Accepts null, so callers can pass an owner or model that may not be there.
  if (!object) return;
  drawing().paint_mode = 10;
  object->update_plot();
}

}  // namespace

// ---------------------------------------------------------------------------
// The term grid

Tv_susceptibility_controller::Tv_susceptibility_controller(nv_susceptibility_controller& list)
    : Tv_generic_list(list, list), terms(list) {
  setWindowTitle(qs(list.object_name));
  fill_type_selection();
  // The workbook entry goes before the printing entries, apart from them.
  add_commands({{"file.read_from_workbook", "Read data from workbook sheet 'Object info'", "&File",
                 [this] {
                   terms.read_data_from_report(report_window(), 1);
                   after_change();
                 }}},
               Print1);
  File1->insertSeparator(Print1);
  add_commands({
      {"actions.set_default_names", "Set default names", "Actions",
       [this] {
         terms.set_default_names();
         after_change();
       }},
      {"actions.sort_susceptibilities", "Sort susceptibilities", "Actions",
       [this] {
         terms.sort_susceptibilities();
         after_change();
       }},
      {"actions.remove_weak_oscillators", "Remove weak oscillators", "Actions",
       [this] {
         terms.remove_weak_oscillators_dialog();
         terms.data_changed = true;
         after_change();
       }},
  });
  File1->insertSeparator(Print1);
  // The list's own operations act on terms, not on the items of a generic list.
  disconnect(grid, &QTableWidget::customContextMenuRequested, nullptr, nullptr);
  // The disconnect above drops every receiver of this signal, so it has to come before this
  // connect or it would remove the new handler too.
  connect(grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QModelIndex index = grid->indexAt(p);
    // Clicks beside the rows, or on a row that holds no term, are ignored. term() counts from 0,
    // grid_row from 1.
    if (!index.isValid() || !terms.term(index.row())) return;
    terms.grid_row = index.row() + 1;
    terms.grid_col = index.column();
    terms.edit_item();
    after_change();
  });
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    // itemChanged also reports cells written by the program; without this test filling the grid
    // would be treated as a series of edits.
    if (filling_grid_) return;
    const int r = cell->row() + 1, c = cell->column();
    // Only column 1 and the even columns from 4 on (4, 6, 8 and so on) take input; columns 2, 3
    // and 5 are passed over. set_grid() uses the same column rule for the item flags, so the two
    // must be changed together.
    if (!terms.term(r - 1) || !(c == 1 || (c >= 4 && c % 2 == 0))) return;
    // edit_cell() takes the row counted from 1: a change in Qt row 2 arrives as r = 3, while the
    // term tested above is term(2).
    terms.edit_cell(r, c, cell->text().toStdString());
    // Fills the grid again, so what the user sees is the value the term holds now and not the raw
    // text typed.
    after_change();
  });
  // Model changes made through the generic buttons reach the graph too.
  for (QAction* a : {New_button, edit_button, delete_button, New2, Edit1, Delete1, Deleteall1})
    connect(a, &QAction::triggered, this, [this] {
      // Qt calls slots in the order of their connection, so whatever the base constructor
      // connected to these actions has run by now and the list already holds the change.
      terms.data_changed = true;
      if (vexor_object* model = terms.owner) {
        model->update_data();
        redraw(model);
        notify_object_edited(*model);
      }
    });
  grid->viewport()->installEventFilter(this);
  set_grid();
  resize(900, 300);
}

// The owner's type_spec decides which terms are offered. A list without an owner gets the
// oscillator-level types.
void Tv_susceptibility_controller::fill_type_selection() {
  Type_selection->clear();
  const bool kkr_level = terms.owner && terms.owner->type_spec == "KKR dielectric function";
  Type_selection->addItems(kkr_level ? kkr_level_types() : oscillator_level_types());
}

void Tv_susceptibility_controller::set_grid() {
  // Changing the flags of an item emits itemChanged just as changing its text does, so the mark
  // has to cover the loop as well as the base class's filling.
  filling_grid_ = true;
  Tv_generic_list::set_grid();
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 1; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* cell = grid->item(r, c)) {
        // Beyond the column rule, a value cell must have text: an empty one stays locked. Column 1
        // can be edited even when it is empty.
        const bool editable = terms.term(r) && (c == 1 || (c >= 4 && c % 2 == 0 && !cell->text().isEmpty()));
        cell->setFlags(editable ? cell->flags() | Qt::ItemIsEditable : cell->flags() & ~Qt::ItemIsEditable);
      }
  filling_grid_ = false;
}

// The common end of the edits made in this window. The model's data must be updated before the
// redraw, or the graph would show the old curve; the notification comes last, when data and plot
// are both current. Without an owner only the grid is filled.
void Tv_susceptibility_controller::after_change() {
  set_grid();
  if (vexor_object* model = terms.owner) {
    model->update_data();
    redraw(model);
    notify_object_edited(*model);
  }
}

QString Tv_susceptibility_controller::drag_text() const {
  // grid_row counts from 1 and may point at no term, in which case the text is empty.
  susceptibility* t = terms.term(terms.grid_row - 1);
  if (!t) return {};
  // Stays -1 when the terms have no owner or when the owning model is not part of a material list.
  int material = -1;
  if (vexor_object* model = terms.owner)
    if (auto* list = dynamic_cast<Tdf_list*>(model->owner)) material = list->index_of(model);
  QStringList parameters;
  const int c = terms.grid_col;
  // An odd column or one before column 4 stands for the whole term, so all its fit parameters are
  // listed, counted from 1.
  if (c % 2 == 1 || c < 4) {
    for (int p = 1; p <= t->no_of_fit_parameters(); ++p) parameters << QString::number(p);
  } else {
    // A value column stands for a single parameter: column 4 gives 1, column 6 gives 2, column 8
    // gives 3.
    parameters << QString::number(c / 2 - 1);
  }
  // The fields are material index, term index from 0 and parameter numbers. For material 5,
  // grid_row 3 and column 6 the text is "5;2;2"; from column 1 of a term with three parameters it
  // is "5;2;1,2,3".
  return QStringLiteral("%1;%2;%3").arg(material).arg(terms.grid_row - 1).arg(parameters.join(','));
}

bool Tv_susceptibility_controller::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport() && drag_move(event, press_)) {
    const QModelIndex index = grid->indexAt(press_);
    if (index.isValid() && terms.term(index.row())) {
      // drag_text() reads the row and column from the list, so both must be set before it is
      // called.
      terms.grid_row = index.row() + 1;
      terms.grid_col = index.column();
      auto* mime = new QMimeData;
      mime->setData(susceptibility_parameter_mime_type, drag_text().toUtf8());
      run_drag(this, mime);
      return true;
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The model window

void Tv_df_model::add_model_items() {
  add_commands(
      {
          {"susceptibilities", "Susceptibilities", "", [this] { show_susceptibilities(); }},
          {"recalc", "Recalc", "", [this] { recalc_and_redraw(); }},
      },
      range_action);
}

void Tv_df_model::show_susceptibilities() { list_.show(); }

void Tv_df_model::recalc_and_redraw() {
  // The field is recalculated before the redraw, so that the plot shows the new values.
  field().recalc();
  redraw(my_nv_object);
}

// ---------------------------------------------------------------------------
// The spline editor

Tv_spline_field::Tv_spline_field(Tspline_field& field) : Tv_generic_field(field, field), spline(field) {
  // A curve that runs outside the stored y range (the spectral density of a
  // mixture opens at 0..2 whatever its height) is fitted when the window
  // opens; a stored range that holds the curve is kept.
  if (!field.y_data.empty()) {
    float lo = 0.0f, hi = 0.0f;
    value_range(field.y_data.data(), static_cast<int>(field.y_data.size()), lo, hi);
    axis_object& ya = *field.plotpara->y_axis;
    // A curve with infinite or undefined limits leaves the axis alone. With a stored range of 0 to
    // 2, a curve from 0.5 to 5 is rescaled over 0 to 5, while one from 0.2 to 1.5 changes nothing.
    // The lower limit passed on is never above 0.
    if (std::isfinite(lo) && std::isfinite(hi) && (hi > ya.data_max || lo < ya.data_min))
      autoscale_axis(ya, std::min(lo, 0.0f), hi);
  }
  // Builds the commands that choose what a mouse click does. Both lambdas capture action by value,
  // since they outlive this call. The tick depends on spline.action alone, so at most one of the
  // three entries carries it.
  auto point_action = [this](const char* id, const char* caption, int action) {
    return window_command{.id = id,
                          .caption = caption,
                          .menu = "Points",
                          .handler =
                              [this, action] {
                                spline.set_action(static_cast<std::int16_t>(action));
                                check_action_items();
                              },
                          .checked_when = [this, action] { return spline.action == action; }};
  };
  add_commands(
      {
          point_action("points.add", "Add Point", Tspline_field::action_add),
          point_action("points.move", "Move Point", Tspline_field::action_move),
          point_action("points.delete", "Delete Point", Tspline_field::action_delete),
          {.id = "points.delete_all",
           .caption = "Delete all Points",
           .menu = "Points",
           .handler =
               [this] {
                 spline.delete_all_points();
                 check_action_items();
               },
           .checked_when = [] { return false; }},
          {.id = "points.continuous_update",
           .caption = "Continous Update",
           .menu = "Points",
           .handler =
               [this] {
                 spline.toggle_continuous_update();
                 // The handler changes only the spline; the tick follows once the conditions are
                 // evaluated again.
                 check_action_items();
               },
           .checked_when = [this] { return spline.continuous_update; },
           .separator_before = true},
      },
      range_action);
  panel = new QLabel(this);
  if (Panel2) Panel2->addWidget(panel);
  check_action_items();
  // Presses, moves and releases on the graph now pass through eventFilter() first.
  canvas()->installEventFilter(this);
  // Without tracking, Qt sends move events only while a button is held, and the spline would not
  // see the pointer hovering.
  canvas()->setMouseTracking(true);
}

void Tv_spline_field::check_action_items() { refresh_commands(this); }

bool Tv_spline_field::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canvas()) return Tv_generic_field::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return Tv_generic_field::eventFilter(watched, event);
  auto* e = static_cast<QMouseEvent*>(event);
  const QPoint p = e->position().toPoint();
  const unsigned shift = shift_state_of(e->modifiers());
  // All three calls get the pointer position in canvas pixels. The mouse button and the shift
  // state are passed only with the press.
  canvas()->with_graph_area([&] {
    if (type == QEvent::MouseButtonPress) spline.mouse_down(p.x(), p.y(), e->button() == Qt::LeftButton, shift);
    else if (type == QEvent::MouseMove) spline.mouse_move(p.x(), p.y());
    else spline.mouse_up(p.x(), p.y());
  });
  // The owners are updated on release only, so a drag does not recompute the whole configuration
  // at each move. The loop climbs to the outermost owner; a spline without an owner is its own top
  // and needs no further update.
  if (type == QEvent::MouseButtonRelease) {
    // The whole configuration follows an edited curve.
    vexor_object* top = &spline;
    while (top->owner) top = top->owner;
    if (top != &spline) {
      top->update_data();
      top->update_plot();
    }
  }
  canvas()->update();
  // Presses and releases end here, while moves still reach the canvas's own handling.
  return type != QEvent::MouseMove;
}

// ---------------------------------------------------------------------------

void install_material_windows() {
  // Comes first because the creators for complex fields also match derived classes, whose windows
  // must be added later; install_inversion_windows() at the end adds such a one.
  install_complex_import_windows();
  install_term_dialogs();
  install_gas_dialog();
  install_material_list_windows();
  install_dielectric_function_windows();
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<nv_susceptibility_controller*>(&o)) return std::make_unique<Tv_susceptibility_controller>(*l);
    return nullptr;
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The two model classes are tested separately but share one window class. suscept_list is
    // dereferenced here, so a model must have its term list before its window is created.
    if (auto* m = dynamic_cast<nv_df_model*>(&o)) return std::make_unique<Tv_df_model>(*m, *m->suscept_list);
    if (auto* m = dynamic_cast<Tdf_model*>(&o)) return std::make_unique<Tv_df_model>(*m, *m->suscept_list);
    return nullptr;
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* s = dynamic_cast<Tspline_field*>(&o)) return std::make_unique<Tv_spline_field>(*s);
    return nullptr;
  });
  install_model_windows();
  install_bergman_window();
  install_inversion_windows();
}
