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

#include "core/gui/basic_dialog.h"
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
  const auto boxes = findChildren<QGroupBox*>();
  for (QGroupBox* b : boxes) {
    if (b->title() == QStringLiteral("x-axis")) b->setTitle(QStringLiteral("Spectral range"));
    if (b->title() == QStringLiteral("y-axis")) b->setTitle(QStringLiteral("Spectrum"));
  }
  add_axis_panel(p, QStringLiteral("Parameter"));
}

void Tplotpara_dialog_3d::copy_3d_parameters(const xy_plotparameter_object& para, const axis_object& parameter_axis) {
  copy_parameters(para);
  fill_axis_controls(p, parameter_axis);
  check_status();
}

bool Tplotpara_dialog_3d::set_new_3d_parameters(xy_plotparameter_object& para, axis_object& parameter_axis) {
  bool ok = set_new_parameters(para);
  ok &= take_axis_controls(p, parameter_axis);
  return ok;
}

void Tplotpara_dialog_3d::check_status() {
  Tplotparameter_dialog::check_status();
  if (p.log) check_axis_status(p);
}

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
  auto button = [&](const char* text, std::function<void()> action) {
    QAction* a = bar->addAction(QString::fromUtf8(text), this, [this, action] {
      action();
      redraw_collector();
    });
    return a;
  };
  Mode_2d = button("2D", [this] { c_.set_2d_mode(); });
  Mode_mesh = button("Mesh", [this] { c_.set_3d_mode(31); });
  Mode_wire = button("Wire frame", [this] { c_.set_3d_mode(32); });
  Mode_grey = button("Grey map", [this] { c_.set_3d_mode(33); });
  bar->addSeparator();
  Up = button("Up", [this] { c_.observer_up(); });
  Down = button("Down", [this] { c_.observer_down(); });
  Left = button("Left", [this] { c_.observer_left(); });
  Right = button("Right", [this] { c_.observer_right(); });
  Forward = button("Forw.", [this] { c_.observer_forward(); });
  Backward = button("Backw.", [this] { c_.observer_backward(); });
  addToolBarBreak();
  addToolBar(bar);

  // Options
  auto toggle = [this](const char* text, bool& flag, std::function<void()> after = {}) {
    QAction* a = Options->addAction(QString::fromUtf8(text));
    a->setCheckable(true);
    a->setChecked(flag);
    connect(a, &QAction::toggled, this, [&flag, after](bool on) {
      flag = on;
      if (after) after();
    });
    return a;
  };
  QAction* from_book = toggle("Read data from workbook", c_.read_data_from_workbook);
  QAction* from_batch = toggle("Read data from batch control window", c_.read_data_from_batch_control);
  // Switching one source on switches the other off.
  connect(from_book, &QAction::toggled, this, [from_batch](bool on) {
    if (on) from_batch->setChecked(false);
  });
  connect(from_batch, &QAction::toggled, this, [from_book](bool on) {
    if (on) from_book->setChecked(false);
  });
  toggle("Update data after parameter variation", c_.update_data_after_parameter_variation);
  toggle("Update data after parameter fluctuation", c_.update_data_after_parameter_fluctuation);
  Options->addAction(QStringLiteral("Read from worksheet ..."), this, [this] {
    if (auto v = user_interaction_service().input_box("Worksheet selection", "Read data from this workbook: ",
                                                      c_.worksheet))
      c_.worksheet = *v;
  });
  Options->addAction(QStringLiteral("Read from cell ..."), this, [this] {
    if (auto v = user_interaction_service().input_box("Worksheet cell selection", "Start to read data from this cell: ",
                                                      c_.cell_origin))
      c_.cell_origin = *v;
  });
  toggle("Use control characters when drawing text", drawing().use_subscript_superscript_control_chars,
         [this] { redraw_collector(); });

  // Menus of the entries.
  QAction* before = range_action;
  New_and_import = new QMenu(QStringLiteral("New and import"), this);
  menuBar()->insertMenu(before, New_and_import);
  New_and_import->addAction(QStringLiteral("from individual file"), this, [this] { import_from_file(); });
  New_and_import->addAction(QStringLiteral("from scan file"), this, [this] { import_scan_file(); });
  New_and_import->addAction(QStringLiteral("from clipboard"), this, [this] { data_from_clipboard(); });
  Show_list = new QAction(QStringLiteral("&Show List"), this);
  menuBar()->insertAction(before, Show_list);
  connect(Show_list, &QAction::triggered, this, [this] { c_.list->show(); });
  Autocolor = new QAction(QStringLiteral("Autocolor"), this);
  menuBar()->insertAction(before, Autocolor);
  connect(Autocolor, &QAction::triggered, this, [this] {
    c_.list->autocolor();
    c_.list->update_lists();
    redraw_collector();
  });
  Clear_list = new QAction(QStringLiteral("Clear list"), this);
  menuBar()->insertAction(before, Clear_list);
  connect(Clear_list, &QAction::triggered, this, [this] {
    c_.clearlist();
    redraw_collector();
  });
  Legend = Graphics1->addAction(QStringLiteral("Edit legend parameters"), this, [this] { edit_legend_parameters(); });
  disconnect(range_action, nullptr, nullptr, nullptr);
  connect(range_action, &QAction::triggered, this, [this] {
    c_.do_range_dialog(0);
    redraw_collector();
  });

  // Workbook: the single spectra, the blocks, Update.
  for (QAction* a : {Import2, Export2, Importxyfromlefttoright1, Exportxyfromlefttoright1}) a->setVisible(false);
  auto book = [this](const char* text, std::function<void()> action) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    Workbook1->insertAction(Openworkbook1, a);
    connect(a, &QAction::triggered, this, [this, action] {
      action();
      c_.list->update_lists();
      redraw_collector();
    });
  };
  book("Import xy downwards", [this] { workbook_import(false); });
  book("Import xy from left to right", [this] { workbook_import(true); });
  auto block = [this](int (Tcollector_main::*import)(const std::string&, int, int)) {
    workbook_service* w = report_window();
    if (!w) return field_window_not_available("The workbook window");
    (c_.*import)(w->active_sheet_name(), w->row(), w->col());
  };
  book("Import x y1 y2 ... downwards", [block] { block(&Tcollector_main::Import_x_y1y2_from_data_columns); });
  book("Import _ p1 p2 ... x y1 y2 ... downwards",
       [block] { block(&Tcollector_main::Import_p1p2_x_y1y2_from_data_columns); });
  book("Import x y1 y2 ... from left to right", [block] { block(&Tcollector_main::Import_x_y1y2_from_data_rows); });
  book("Import _ p1 p2 ... x y1 y2 ... from left to right",
       [block] { block(&Tcollector_main::Import_p1p2_x_y1y2_from_data_rows); });
  book("Export downwards", [this] { c_.export_workbook(); });
  book("Export downwards using spectrum names", [this] { c_.export_workbook_using_spectrumnames(); });
  book("Export from left to right", [this] { c_.export_workbook_row(); });
  book("Update", [this] { c_.update_from_workbook(); });
}

void Tv_collector_main::redraw_collector() {
  drawing().paint_mode = 10;
  c_.update_plot();
  if (c_.list->window()) c_.list->update_lists();
}

void Tv_collector_main::import_from_file() {
  const auto& table = import_format_table(family);
  const std::string suggested = c_.last_import_file.empty() ? "*.std" : c_.last_import_file;
  const int index = c_.last_import_filter_index > 0 ? c_.last_import_filter_index : 1;
  if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", field_window_filter(table), suggested,
                                                                 index)) {
    c_.last_import_file = choice->path;
    c_.last_import_filter_index = choice->filter_index;
    c_.import_files({choice->path}, choice->filter_index);
  }
  redraw_collector();
}

void Tv_collector_main::import_scan_file() {
  auto file = user_interaction_service().open_file("Import scan file", "Scan file (*.scn)", "*.scn");
  if (!file) return;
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

void Tv_collector_main::data_from_clipboard() {
  const std::int32_t np = c_.no_points;
  const float lo = c_.min, hi = c_.max;
  const spec_unit_type unit = c_.spectral_unit;
  if (::data_from_clipboard(c_)) c_.copy_to_new_object("from clipboard");
  c_.set_range(lo, hi, np, unit);
  redraw_collector();
}

void Tv_collector_main::workbook_import(bool rows) {
  rows ? c_.import_xy_from_left_to_right() : c_.import_xy_downwards();
}

void Tv_collector_main::workbook_export(bool rows) {
  rows ? c_.export_workbook_row() : c_.export_workbook();
}

bool Tv_collector_main::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  c_.process_key_input(key);
  return y_field_window<Tgeneric_y_field>::process_key_input(key, modifiers);
}

bool Tv_collector_main::edit_legend_parameters() {
  QDialog d(this);
  d.setWindowTitle(QStringLiteral("Legend parameters"));
  auto* layout = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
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
  for (auto* bar : findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == Type_selection) a->setVisible(false);
  QAction* before = menus_insert_point();
  auto top = [this, before](const char* text, std::function<void()> action) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    menuBar()->insertAction(before, a);
    connect(a, &QAction::triggered, this, [this, action] {
      action();
      after_change();
    });
    return a;
  };
  top("Import", [this] { import_into_selected(); });
  top("New and import", [this] {
    if (auto* w = collector_ ? dynamic_cast<Tv_collector_main*>(collector_->window()) : nullptr) w->import_from_file();
    else if (collector_) {
      const auto& table = import_format_table(spectrum_family::form_based);
      if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", field_window_filter(table),
                                                                     "*.std", 1))
        collector_->import_files({choice->path}, choice->filter_index);
    }
  });
  top("&Autocolor", [this] { spectra_.autocolor(); });
  top("&Sort", [this] { spectra_.sort(); });
  auto menu = [this, before](const char* title) {
    auto* m = new QMenu(QString::fromUtf8(title), this);
    menuBar()->insertMenu(before, m);
    return m;
  };
  auto item = [this](QMenu* m, const char* text, std::function<void()> action) {
    m->addAction(QString::fromUtf8(text), this, [this, action] {
      action();
      after_change();
    });
  };
  QMenu* parameters = menu("Parameters");
  item(parameters, "Set to 0, 1, 2, 3, ...", [this] { spectra_.set_parameters_to_index(0); });
  item(parameters, "Set to 1, 2, 3, 4, ...", [this] { spectra_.set_parameters_to_index(1); });
  item(parameters, "Multiply by constant factor", [this] { spectra_.ask_parameter_factor(); });
  item(parameters, "Add offset", [this] { spectra_.ask_parameter_offset(); });
  QMenu* units = menu("Set all spectral units");
  for (auto [text, unit] : {std::pair{"1/cm", spec_unit_type::wavenumber}, std::pair{"eV", spec_unit_type::electronvolt},
                            std::pair{"nm", spec_unit_type::nanometer}, std::pair{"micron", spec_unit_type::micron},
                            std::pair{"THz", spec_unit_type::terahertz}})
    item(units, text, [this, unit = unit] { spectra_.set_all_spectral_units(unit); });
  QMenu* actions = menu("Actions");
  item(actions, "Set filenames as spectrum names", [this] { spectra_.set_filenames_as_spectrumnames(); });
  item(actions, "Activate all", [this] { spectra_.set_all_active(true); });
  item(actions, "De-activate all", [this] { spectra_.set_all_active(false); });
  grid->viewport()->installEventFilter(this);
  Tv_collector_list::set_grid();
}

void Tv_collector_list::set_grid() {
  grid->setWordWrap(false);
  Tv_generic_list::set_grid();
}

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
  if (row < 1 || row > spectra_.count()) return;
  const auto& table = import_format_table(spectrum_family::form_based);
  if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", field_window_filter(table), "*.std",
                                                                 collector_->last_import_filter_index > 0
                                                                     ? collector_->last_import_filter_index
                                                                     : 1))
    collector_->onlyimport(row - 1, choice->path, choice->filter_index);
}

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
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* c = dynamic_cast<Tcollector_main*>(&o)) return std::make_unique<Tv_collector_main>(*c);
    if (auto* l = dynamic_cast<Tcollector_list*>(&o))
      return std::make_unique<Tv_collector_list>(*l, dynamic_cast<Tcollector_main*>(l->owner));
    return nullptr;
  });
  set_plot_3d_dialog_handler([](xy_plotparameter_object& p, axis_object& axis) -> std::optional<bool> {
    if (!user_interaction_service().interactive()) return std::nullopt;
    Tplotpara_dialog_3d dialog;
    dialog.copy_3d_parameters(p, axis);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.set_new_3d_parameters(p, axis);
  });
}
