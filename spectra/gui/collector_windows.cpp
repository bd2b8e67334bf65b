/*
 * Connects the spectra collector's model to its windows: menu, toolbar, key and mouse input become
 * calls on Tcollector_main and Tcollector_list, followed where needed by a refresh. The collector
 * window and the list window work on the same collector, so a change made in one has to show in
 * the other; redraw_collector and after_change do this by updating both the plot and the list
 * grid. The windows keep references to their model objects, which must outlive them. The 3-D
 * parameter dialog edits copies held in its controls and writes them back on request.
 * install_collector_windows registers the window creator and the dialog handler.
 */
#include "spectra/gui/collector_windows.h"

#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <tuple>

#include "core/gui/basic_dialog.h"
#include "core/gui/command_table.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "spectra/collector_main.h"
#include "spectra/plot_3d_files.h"
#include "spectra/scan_data.h"

// ---------------------------------------------------------------------------
// 3D plot parameters
// ---------------------------------------------------------------------------

Tplotpara_dialog_3d::Tplotpara_dialog_3d(QWidget* parent) : Tplotparameter_dialog(parent) {
  setWindowTitle(QStringLiteral("3D plot parameters"));
  // The base class has already built its axis panels, so they are found and retitled by their
  // exact captions. This happens before the third panel is added; a box with another title is left
  // as it is.
  const auto boxes = findChildren<QGroupBox*>();
  for (QGroupBox* b : boxes) {
    if (b->title() == QStringLiteral("x-axis")) b->setTitle(QStringLiteral("Spectral range"));
    if (b->title() == QStringLiteral("y-axis")) b->setTitle(QStringLiteral("Spectrum"));
  }
  add_axis_panel(p, QStringLiteral("Parameter"));
}

// Fills the controls only. The status check comes last because it has to see the values of all
// three axes.
void Tplotpara_dialog_3d::copy_3d_parameters(const xy_plotparameter_object& para, const axis_object& parameter_axis) {
  copy_parameters(para);
  fill_axis_controls(p, parameter_axis);
  check_status();
}

// The operator &= does not short-circuit: the parameter axis is taken from its controls even when
// the first half was refused. The result is true only if both calls succeed, so false doesn't tell
// which part failed.
bool Tplotpara_dialog_3d::set_new_3d_parameters(xy_plotparameter_object& para, axis_object& parameter_axis) {
  bool ok = set_new_parameters(para);
  ok &= take_axis_controls(p, parameter_axis);
  return ok;
}

void Tplotpara_dialog_3d::check_status() {
  Tplotparameter_dialog::check_status();
  // The parameter panel is checked only once its controls exist; the base class check runs in
  // either case.
  if (p.log) check_axis_status(p);
}

// A loaded file changes the controls, not the plot, whose parameters are set only through
// set_new_3d_parameters. The file is read into local objects first, so a failed load leaves the
// controls as they were and shows the reason.
void Tplotpara_dialog_3d::load_buttonClick() {
  const auto file = user_interaction_service().open_file(
      "Load plot parameters", "VEXOR 3D plot parameters (*.3d);;all files (*)", "*.3d");
  if (!file) return;
  xy_plotparameter_object para;
  axis_object axis;
  std::string why;
  if (load_3d_plot_parameters(*file, para, axis, &why))
    copy_3d_parameters(para, axis);
  else
    user_interaction_service().show_message("Load plot parameters", why, message_kind::error);
}

// Saves what the controls show at this moment, whether or not it has been applied to the plot. If
// the entries are refused, the && skips the writing; the message here concerns a failed write
// only.
void Tplotpara_dialog_3d::Save_buttonClick() {
  const auto file = user_interaction_service().save_file(
      "Save plot parameters", "VEXOR 3d plot parameters (*.3d);;all files (*)", "*.3d");
  if (!file) return;
  xy_plotparameter_object para;
  axis_object axis;
  if (set_new_3d_parameters(para, axis) && !save_3d_plot_parameters(*file, para, axis))
    user_interaction_service().show_message("Save plot parameters", "Saving plot parameter failed!\n\rFile: " + *file,
                                            message_kind::error);
}

// ---------------------------------------------------------------------------
// The collector
// ---------------------------------------------------------------------------

Tv_collector_main::Tv_collector_main(Tcollector_main& c) : y_field_window<Tgeneric_y_field>(c), c_(c) {
  auto* bar = new QToolBar(QStringLiteral("3-D view"), this);
  bar->setMovable(false);
  // Builds a command whose handler runs the action and then redraws, so the actions in the table
  // below need no redraw of their own. The action is captured by value because the handler is
  // called long after this constructor has returned.
  auto button = [this](const char* id, const char* text, std::function<void()> action,
                       bool separator_before = false) {
    return window_command{.id = id,
                          .caption = QString::fromUtf8(text),
                          .menu = {},
                          .handler =
                              [this, action] {
                                action();
                                redraw_collector();
                              },
                          .separator_before = separator_before};
  };
  add_toolbar_commands(
      {
               button("view.mode_2d", "2D", [this] { c_.set_2d_mode(); }),
               button("view.mode_mesh", "Mesh", [this] { c_.set_3d_mode(31); }),
               button("view.mode_wire_frame", "Wire frame", [this] { c_.set_3d_mode(32); }),
               button("view.mode_grey_map", "Grey map", [this] { c_.set_3d_mode(33); }),
               button("view.observer_up", "Up", [this] { c_.observer_up(); }, true),
               button("view.observer_down", "Down", [this] { c_.observer_down(); }),
               button("view.observer_left", "Left", [this] { c_.observer_left(); }),
               button("view.observer_right", "Right", [this] { c_.observer_right(); }),
               button("view.observer_forward", "Forw.", [this] { c_.observer_forward(); }),
               button("view.observer_backward", "Backw.", [this] { c_.observer_backward(); }),
           },
      bar);
  // The break puts the 3-D bar on a row of its own, so it has to precede addToolBar.
  addToolBarBreak();
  addToolBar(bar);

  // Options: switches of the model; switching one data source on switches
  // the other off.
  auto toggle = [this](const char* id, const char* text, bool& flag, std::function<void()> after = {}) {
    // The flag is a member of the model, bound by reference. The optional follow-up runs before
    // refresh_commands, so that a second flag it clears is also shown as switched off.
    return flag_command(id, QString::fromUtf8(text), QStringLiteral("&Options"), flag, [this, after] {
      if (after) after();
      refresh_commands(this);
    });
  };
  add_commands({
      toggle("options.read_from_workbook", "Read data from workbook", c_.read_data_from_workbook,
             [this] {
               // Clears the other source only when this one is on. Turning on the workbook while
               // the batch control is active leaves just the workbook; turning it off again leaves
               // both off, which is allowed.
               if (c_.read_data_from_workbook) c_.read_data_from_batch_control = false;
             }),
      toggle("options.read_from_batch_control", "Read data from batch control window", c_.read_data_from_batch_control,
             [this] {
               if (c_.read_data_from_batch_control) c_.read_data_from_workbook = false;
             }),
      toggle("options.update_after_variation", "Update data after parameter variation",
             c_.update_data_after_parameter_variation),
      toggle("options.update_after_fluctuation", "Update data after parameter fluctuation",
             c_.update_data_after_parameter_fluctuation),
      {"options.worksheet", "Read from worksheet ...", "&Options",
       [this] {
         // The present name is offered as the default, and only a returned text replaces it. The
         // cell entry below works the same way.
         if (auto v = user_interaction_service().input_box("Worksheet selection", "Read data from this workbook: ",
                                                           c_.worksheet))
           c_.worksheet = *v;
       }},
      {"options.cell", "Read from cell ...", "&Options",
       [this] {
         if (auto v = user_interaction_service().input_box("Worksheet cell selection",
                                                           "Start to read data from this cell: ", c_.cell_origin))
           c_.cell_origin = *v;
       }},
      toggle("options.control_characters", "Use control characters when drawing text",
             drawing().use_subscript_superscript_control_chars, [this] { redraw_collector(); }),
  });

  // Menus of the entries.
  add_commands(
      {
          {"new_and_import.from_file", "from individual file", "New and import", [this] { import_from_file(); }},
          {"new_and_import.from_scan_file", "from scan file", "New and import", [this] { import_scan_file(); }},
          {"new_and_import.from_clipboard", "from clipboard", "New and import", [this] { data_from_clipboard(); }},
          {"show_list", "&Show List", "", [this] { c_.list->show(); }},
          {"autocolor", "Autocolor", "",
           [this] {
             c_.list->autocolor();
             // Called directly because redraw_collector updates the list only when the list has a
             // window.
             c_.list->update_lists();
             redraw_collector();
           }},
          {"clear_list", "Clear list", "",
           [this] {
             c_.clearlist();
             redraw_collector();
           }},
      },
      range_action);
  add_commands({{"graphics.legend", "Edit legend parameters", "Graphics", [this] { edit_legend_parameters(); }}});
  // Gives the range command a handler that ends in a redraw of the whole collector.
  set_command_handler("range", [this] {
    c_.do_range_dialog(0);
    redraw_collector();
  });

  // Workbook: the single spectra, the blocks, Update, before "Open workbook".
  for (QAction* a : {Import2, Export2, Importxyfromlefttoright1, Exportxyfromlefttoright1}) a->setVisible(false);
  auto book = [this](const char* id, const char* text, std::function<void()> action) {
    // Like the toolbar's button helper, but the list is updated in every case before the redraw,
    // since an import can add entries.
    return window_command{.id = id,
                          .caption = QString::fromUtf8(text),
                          .menu = "Workbook",
                          .handler = [this, action] {
                            action();
                            c_.list->update_lists();
                            redraw_collector();
                          }};
  };
  auto block = [this](int (Tcollector_main::*import)(const std::string&, int, int)) {
    // Runs one of the four block imports, passed as a member function pointer, starting at the
    // active sheet's current cell. Without a workbook window the user is told so and nothing is
    // imported. The handlers copy this lambda, since the local one ends with the constructor.
    workbook_service* w = report_window();
    if (!w) return field_window_not_available("The workbook window");
    (c_.*import)(w->active_sheet_name(), w->row(), w->col());
  };
  add_commands({
      book("workbook.import_downwards", "Import xy downwards", [this] { workbook_import(false); }),
      book("workbook.import_left_to_right", "Import xy from left to right", [this] { workbook_import(true); }),
      book("workbook.import_columns", "Import x y1 y2 ... downwards",
           [block] { block(&Tcollector_main::Import_x_y1y2_from_data_columns); }),
      book("workbook.import_parameter_columns", "Import _ p1 p2 ... x y1 y2 ... downwards",
           [block] { block(&Tcollector_main::Import_p1p2_x_y1y2_from_data_columns); }),
      book("workbook.import_rows", "Import x y1 y2 ... from left to right",
           [block] { block(&Tcollector_main::Import_x_y1y2_from_data_rows); }),
      book("workbook.import_parameter_rows", "Import _ p1 p2 ... x y1 y2 ... from left to right",
           [block] { block(&Tcollector_main::Import_p1p2_x_y1y2_from_data_rows); }),
      book("workbook.export_downwards", "Export downwards", [this] { c_.export_workbook(); }),
      book("workbook.export_with_names", "Export downwards using spectrum names",
           [this] { c_.export_workbook_using_spectrumnames(); }),
      book("workbook.export_left_to_right", "Export from left to right", [this] { c_.export_workbook_row(); }),
      book("workbook.update", "Update", [this] { c_.update_from_workbook(); }),
  }, Openworkbook1);
}

// Common last step of the commands that change the collector. The paint mode is set on the drawing
// surface before update_plot draws with it; the list is refreshed only if its window exists.
void Tv_collector_main::redraw_collector() {
  drawing().paint_mode = 10;
  c_.update_plot();
  if (c_.list->window()) c_.list->update_lists();
}

void Tv_collector_main::import_from_file() {
  const auto& table = import_format_table(family);
  // The dialog starts from the last imported file, or from a pattern if there was none. Filter
  // indices count from 1, so a stored value of 0 or less means no earlier choice and selects the
  // first format.
  const std::string suggested = c_.last_import_file.empty() ? "*.std" : c_.last_import_file;
  const int index = c_.last_import_filter_index > 0 ? c_.last_import_filter_index : 1;
  if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", file_dialog_filter(table), suggested,
                                                                 index)) {
    // The choice is stored before the import runs, so the next dialog offers it again whatever the
    // import does. After a cancelled dialog both members keep their values, though the redraw
    // below still takes place.
    c_.last_import_file = choice->path;
    c_.last_import_filter_index = choice->filter_index;
    c_.import_files({choice->path}, choice->filter_index);
  }
  redraw_collector();
}

void Tv_collector_main::import_scan_file() {
  auto file = user_interaction_service().open_file("Import scan file", "Scan file (*.scn)", "*.scn");
  if (!file) return;
  // The scan is read completely into a local object before the collector is involved. If loading
  // throws, the message is shown and the method returns before import_scan and the redraw.
  scan_data scan;
  try {
    scan.loadfromfile(*file);
  } catch (const std::exception& e) {
    user_interaction_service().show_message(c_.object_name, e.what(), message_kind::error);
    return;
  }
  c_.import_scan(scan, *file);
  redraw_collector();
}

// The clipboard is read into the collector's own field, which serves as a carrier for the new
// entry. Its range, number of points and unit are therefore saved first and set again at the end,
// also when nothing usable was found.
void Tv_collector_main::data_from_clipboard() {
  const std::int32_t np = c_.no_points;
  const float lo = c_.min, hi = c_.max;
  const spec_unit_type unit = c_.spectral_unit;
  // The leading :: selects the free function; the plain name would find this member. The copy has
  // to be made before set_range, while the collector still holds the pasted data.
  if (::data_from_clipboard(c_)) c_.copy_to_new_object("from clipboard");
  c_.set_range(lo, hi, np, unit);
  redraw_collector();
}

// rows chooses the reading direction: true reads from left to right, false downwards. There is no
// refresh here; the menu entries get it from the book helper, other callers have to see to it
// themselves.
void Tv_collector_main::workbook_import(bool rows) {
  rows ? c_.import_xy_from_left_to_right() : c_.import_xy_downwards();
}

void Tv_collector_main::workbook_export(bool rows) {
  rows ? c_.export_workbook_row() : c_.export_workbook();
}

// The collector sees the key first, then the base window gets the same key. The result is the base
// window's alone, so it doesn't tell whether the collector used the key.
bool Tv_collector_main::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  c_.process_key_input(key);
  return y_field_window<Tgeneric_y_field>::process_key_input(key, modifiers);
}

bool Tv_collector_main::edit_legend_parameters() {
  QDialog d(this);
  d.setWindowTitle(QStringLiteral("Legend parameters"));
  auto* layout = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
  // Labels, values, edit lines and entries share one index order: top, left, height, mode, width.
  // set_legend_parameters receives the texts by position, so a change of order has to be made in
  // all of these places.
  const std::array<const char*, 5> labels = {"Top position [mm]:", "Left position [mm]:", "Text height [mm]:",
                                             "Mode:", "Width [mm]:"};
  const std::array<std::int32_t, 5> values = {c_.parameter.top, c_.parameter.left, c_.parameter.height,
                                              c_.parameter.mode, c_.parameter.width};
  std::array<QLineEdit*, 5> edits{};
  for (std::size_t k = 0; k < 5; ++k) {
    edits[k] = new QLineEdit(QString::number(values[k]), &d);
    form->addRow(QString::fromUtf8(labels[k]), edits[k]);
  }
  layout->addLayout(form);
  QPushButton *ok = nullptr, *cancel = nullptr;
  layout->addLayout(ok_cancel_row(&d, &d, ok, cancel));
  if (d.exec() != QDialog::Accepted) return false;
  std::array<std::string, 5> entries;
  for (std::size_t k = 0; k < 5; ++k) entries[k] = edits[k]->text().toStdString();
  // The texts are handed over unparsed, and the model decides whether to accept them. By then the
  // dialog is closed; a refusal returns false without a redraw, just as Cancel does.
  if (!c_.set_legend_parameters(entries)) return false;
  redraw_collector();
  return true;
}

// ---------------------------------------------------------------------------
// The list of spectra
// ---------------------------------------------------------------------------

Tv_collector_list::Tv_collector_list(Tcollector_list& list, Tcollector_main* collector)
    : Tv_generic_list(list, list), spectra_(list), collector_(collector) {
  for (QAction* a : {New_button, New2})
    if (a) a->setVisible(false);
  // A widget placed in a toolbar is shown and hidden through the action that holds it, so the
  // toolbars are searched for the action belonging to Type_selection.
  for (auto* bar : findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == Type_selection) a->setVisible(false);
  auto entry = [this](const char* id, const char* text, const char* menu, std::function<void()> action) {
    // Wraps an action so that grid and plot are brought up to date after it, even if the user
    // cancelled a dialog inside it.
    return window_command{.id = id,
                          .caption = QString::fromUtf8(text),
                          .menu = QString::fromUtf8(menu),
                          .handler = [this, action] {
                            action();
                            after_change();
                          }};
  };
  command_table rows = {
      entry("import", "Import", "", [this] { import_into_selected(); }),
      entry("new_and_import", "New and import", "",
            [this] {
              // With a collector window open its own import is used, which remembers file and
              // format. Without one the same kind of dialog is shown here, starting at the first
              // format and remembering nothing. A list without a collector has no target, so
              // nothing is imported.
              if (auto* w = collector_ ? dynamic_cast<Tv_collector_main*>(collector_->window()) : nullptr)
                w->import_from_file();
              else if (collector_) {
                const auto& table = import_format_table(spectrum_family::form_based);
                if (auto choice = user_interaction_service().open_file_of_type(
                        "Import spectrum", file_dialog_filter(table), "*.std", 1))
                  collector_->import_files({choice->path}, choice->filter_index);
              }
            }),
      entry("autocolor", "&Autocolor", "", [this] { spectra_.autocolor(); }),
      entry("sort", "&Sort", "", [this] { spectra_.sort(); }),
      entry("parameters.set_from_0", "Set to 0, 1, 2, 3, ...", "Parameters",
            [this] { spectra_.set_parameters_to_index(0); }),
      entry("parameters.set_from_1", "Set to 1, 2, 3, 4, ...", "Parameters",
            [this] { spectra_.set_parameters_to_index(1); }),
      entry("parameters.multiply", "Multiply by constant factor", "Parameters",
            [this] { spectra_.ask_parameter_factor(); }),
      entry("parameters.add_offset", "Add offset", "Parameters", [this] { spectra_.ask_parameter_offset(); }),
  };
  // One command per unit, all under the same menu. The init-capture gives each handler its own
  // copy of the unit, as the loop variable is gone when the command is used.
  for (auto [id, text, unit] : {std::tuple{"units.wavenumber", "1/cm", spec_unit_type::wavenumber},
                                std::tuple{"units.electronvolt", "eV", spec_unit_type::electronvolt},
                                std::tuple{"units.nanometer", "nm", spec_unit_type::nanometer},
                                std::tuple{"units.micron", "micron", spec_unit_type::micron},
                                std::tuple{"units.terahertz", "THz", spec_unit_type::terahertz}})
    rows.push_back(entry(id, text, "Set all spectral units", [this, unit = unit] { spectra_.set_all_spectral_units(unit); }));
  append_commands(rows, {
      entry("actions.filenames_as_names", "Set filenames as spectrum names", "Actions",
            [this] { spectra_.set_filenames_as_spectrumnames(); }),
      entry("actions.activate_all", "Activate all", "Actions", [this] { spectra_.set_all_active(true); }),
      entry("actions.deactivate_all", "De-activate all", "Actions", [this] { spectra_.set_all_active(false); }),
  });
  add_commands(std::move(rows));
  // Mouse presses in a table reach its viewport, not the table widget, so the filter has to be
  // installed there.
  grid->viewport()->installEventFilter(this);
  // Virtual dispatch inside a constructor ends at this class; the qualified name says so openly.
  // The first fill of the grid happens here.
  Tv_collector_list::set_grid();
}

void Tv_collector_list::set_grid() {
  grid->setWordWrap(false);
  Tv_generic_list::set_grid();
}

// Refreshes the grid first, then the plot of the collector if there is one. A list on its own has
// no plot to update.
void Tv_collector_list::after_change() {
  set_grid();
  if (collector_) {
    drawing().paint_mode = 10;
    collector_->update_plot();
  }
}

void Tv_collector_list::import_into_selected() {
  if (!collector_) return;
  const int row = spectra_.grid_row;
  // grid_row counts from 1 while the entries count from 0: with five spectra the rows 1 to 5 are
  // valid, and row 3 is passed on as index 2. A row outside this range ends the method without a
  // dialog.
  if (row < 1 || row > spectra_.count()) return;
  const auto& table = import_format_table(spectrum_family::form_based);
  // The collector's last format is proposed, but a new choice is not stored here. The refresh
  // comes from the menu entry's wrapper, not from this method.
  if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", file_dialog_filter(table), "*.std",
                                                                 collector_->last_import_filter_index > 0
                                                                     ? collector_->last_import_filter_index
                                                                     : 1))
    collector_->onlyimport(row - 1, choice->path, choice->filter_index);
}

// Keeps the model's selected cell in step with the mouse. A right click on the third row, second
// column sets grid_row = 3 and grid_col = 1, then calls step_cell(1, 3), column first. It is
// consumed by returning true, while other presses go on to the base class. A press beside the
// cells gives an invalid index and leaves the selection alone.
bool Tv_collector_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    const QModelIndex index = grid->indexAt(e->position().toPoint());
    if (index.isValid()) {
      grid->setCurrentCell(index.row(), index.column());
      spectra_.grid_row = index.row() + 1;
      spectra_.grid_col = index.column();
      if (e->button() == Qt::RightButton) {
        spectra_.step_cell(index.column(), index.row() + 1);
        after_change();
        return true;
      }
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}

QString Tv_collector_main::object_file_filter(bool save) const {
  return save ? QStringLiteral("Collector object (*.col);;All files (*)")
              : QStringLiteral("Collector (*.col);;All files (*)");
}

void install_collector_windows() {
  // Returns null for objects of other classes. The owner of a list is cast as well: if it is no
  // collector, the list window gets a null pointer and works without plot and imports.
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* c = dynamic_cast<Tcollector_main*>(&o)) return std::make_unique<Tv_collector_main>(*c);
    if (auto* l = dynamic_cast<Tcollector_list*>(&o))
      return std::make_unique<Tv_collector_list>(*l, dynamic_cast<Tcollector_main*>(l->owner));
    return nullptr;
  });
  // The result has three states: empty when no dialog can be shown or the user cancels, otherwise
  // whether the entries were accepted. The check for an interactive session comes before the
  // dialog is built, and p and axis are written only after OK.
  set_plot_3d_dialog_handler([](xy_plotparameter_object& p, axis_object& axis) -> std::optional<bool> {
    if (!user_interaction_service().interactive()) return std::nullopt;
    Tplotpara_dialog_3d dialog;
    dialog.copy_3d_parameters(p, axis);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.set_new_3d_parameters(p, axis);
  });
}
