/*
 * Provides one window for the whole family of field distributions and growth monitors, and a list
 * window that opens its entries. The constructor finds out by dynamic_cast which labels, quantity
 * selector and menu entries the object needs. Input travels as text: take_texts() copies the
 * controls into the distribution, the distribution's own handlers work on it, and refresh() copies
 * its state back. The flag filling_ keeps that copying back from being taken for user input. Both
 * window kinds become available through install_distribution_windows().
 */
#include "simulation/gui/distribution_windows.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QToolBar>

#include "core/drawing_surface.h"
#include "fitting/distribution_list.h"
#include "simulation/electric_field.h"
#include "simulation/gui/internal_efficiency_window.h"
#include "simulation/local_absorption.h"
#include "simulation/growth_monitors.h"
#include "spectra/data_column_field.h"

// ---------------------------------------------------------------------------
// Distribution window
// ---------------------------------------------------------------------------

Tv_electric_field_distribution::Tv_electric_field_distribution(TElectric_field_distribution& d)
    : Tv_generic_field(d, d), d_(d) {
  // The controls of this bar are created before the connections and the closing refresh(), which
  // use them.
  auto* bar = new QToolBar(QStringLiteral("Distribution"), this);
  bar->setMovable(false);
  stack_label = new QLabel(QStringLiteral("Layer stack:"), bar);
  stack_name = new QLabel(bar);
  stack_name->setMinimumWidth(90);
  stack_name->setToolTip(QStringLiteral("Drop a layer stack here"));
  stack_name->setAcceptDrops(true);
  bar->addWidget(stack_label);
  bar->addWidget(stack_name);
  bar->addSeparator();
  bar->addWidget(new QLabel(QStringLiteral("Angle:"), bar));
  angle_editor = new QLineEdit(bar);
  angle_editor->setMaximumWidth(60);
  bar->addWidget(angle_editor);
  bar->addWidget(new QLabel(QStringLiteral("Pol.:"), bar));
  polarization_editor = new QComboBox(bar);
  polarization_editor->addItems({QStringLiteral("s-pol"), QStringLiteral("p-pol")});
  bar->addWidget(polarization_editor);
  bar->addSeparator();
  // The time monitor derives from TOpgromon, so it is tested first and excluded from the thickness
  // case. A Ttirk, derived from the time monitor, gives time_axis true and thickness_axis false
  // and gets the label in seconds; a plain TOpgromon gives false and true.
  const bool time_axis = dynamic_cast<TOpgromon_time*>(&d) != nullptr;
  const bool thickness_axis = !time_axis && dynamic_cast<TOpgromon*>(&d) != nullptr;
  range_label = new QLabel(time_axis        ? QStringLiteral("Time range [s]:")
                           : thickness_axis ? QStringLiteral("Thickness range:")
                                            : QStringLiteral("z-range:"),
                           bar);
  bar->addWidget(range_label);
  z_min_editor = new QLineEdit(bar);
  z_min_editor->setMaximumWidth(70);
  bar->addWidget(z_min_editor);
  bar->addWidget(new QLabel(QStringLiteral("..."), bar));
  z_max_editor = new QLineEdit(bar);
  z_max_editor->setMaximumWidth(70);
  bar->addWidget(z_max_editor);
  bar->addWidget(new QLabel(QStringLiteral("Number of points:"), bar));
  z_points_editor = new QLineEdit(bar);
  z_points_editor->setMaximumWidth(60);
  bar->addWidget(z_points_editor);
  // The selector is filled before it is connected, because adding the first item to an empty combo
  // box already changes its index to 0 and would overwrite the stored quantity. Time monitors and
  // plain distributions get no selector.
  if (auto* f = dynamic_cast<TLocal_field*>(&d)) {
    bar->addSeparator();
    quantity_selection = new QComboBox(bar);
    for (const char* item : TLocal_field::quantity_items) quantity_selection->addItem(QString::fromUtf8(item));
    bar->addWidget(quantity_selection);
    connect(quantity_selection, &QComboBox::currentIndexChanged, this, [this, f](int i) {
      if (!filling_ && i >= 0) f->quantity_selectionChange(i);
    });
  } else if (auto* m = dynamic_cast<TOpgromon*>(&d); m && !time_axis) {
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("Compute:"), bar));
    quantity_selection = new QComboBox(bar);
    for (const char* item : TOpgromon::quantity_items) quantity_selection->addItem(QString::fromUtf8(item));
    bar->addWidget(quantity_selection);
    connect(quantity_selection, &QComboBox::currentIndexChanged, this, [this, m](int i) {
      // Only the index is stored; this handler starts no update and no repaint.
      if (!filling_ && i >= 0) m->computed_quantity = i;
    });
  }
  addToolBarBreak();
  addToolBar(bar);

  // textEdited fires for typing but not for setText(), so refresh() does not trigger it. Each
  // keystroke only stores the texts; Return also computes. take_texts() has to precede redraw(),
  // which writes the distribution's strings back into the editors.
  for (QLineEdit* e : {angle_editor, z_min_editor, z_max_editor, z_points_editor}) {
    connect(e, &QLineEdit::textEdited, this, [this] { take_texts(); });
    connect(e, &QLineEdit::returnPressed, this, [this] {
      take_texts();
      d_.Update1Click();
      redraw();
    });
  }
  // Unlike textEdited, this signal also fires when refresh() sets the index, hence the test of
  // filling_.
  connect(polarization_editor, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) d_.polarization_editor = i;
  });

  // Menus: the object window's Update and Report act through the
  // distribution's own handlers; Range edits the spectral grid.
  set_command_handler("update", [this] {
    // The controls are transferred first so that the handler works on what the window shows; the
    // report below keeps the same order.
    take_texts();
    d_.Update1Click();
    redraw();
  });
  set_command_handler("report", [this] {
    take_texts();
    d_.Report1Click();
    redraw();
  });
  set_command_handler("range", [this] { d_.Range1Click(); });
  const QString view = QStringLiteral("View"), options = QStringLiteral("&Options"), objects = QStringLiteral("Objects");
  // Wraps a mode setter so that a repaint follows it. view is used by reference only while the
  // table is built, whereas set is copied into the stored handler.
  const auto mode = [this, &view](std::string id, const char* caption, std::function<void()> set) {
    return window_command{std::move(id), QString::fromUtf8(caption), view, [this, set] {
                            set();
                            redraw();
                          }};
  };
  command_table rows = {
      mode("view.2d_curves", "2-D curves", [this] { d_.set_2d_mode(); }),
      mode("view.3d_cross_hatch", "3-D cross-hatch", [this] { d_.set_3d_mode(31); }),
      mode("view.3d_wire_frame", "3-D wire frame", [this] { d_.set_3d_mode(32); }),
      mode("view.grey_map", "Grey map", [this] { d_.set_3d_mode(33); }),
      {.id = "options.automatic_update", .caption = QStringLiteral("Automatic update"), .menu = options,
       .handler =
           [this] {
             // refresh() is enough here: it re-evaluates checked_when through refresh_commands(),
             // and paint_mode is not touched.
             d_.Automaticupdate1Click();
             refresh();
           },
       .checked_when = [this] { return d_.automatic_update; }},
  };
  // This test and the next are independent: a time monitor passes both and gets the noise and
  // spectrum entries as well as "Rates".
  if (auto* m = dynamic_cast<TOpgromon*>(&d))
    append_commands(rows, {{"options.noise_amplitude_dark_signal", QStringLiteral("Noise amplitude dark signal"), options,
                            [m] { m->Noiseamplitudedarksignal1Click(); }},
                           {"objects.dark_signal", QStringLiteral("Spectrometer dark signal"), objects,
                            [m] { m->spectrometer_dark_signal->show(); }},
                           {"objects.background_signal", QStringLiteral("Spectrometer background signal"), objects,
                            [m] { m->spectrometer_background_signal->show(); }}});
  if (auto* t = dynamic_cast<TOpgromon_time*>(&d))
    rows.push_back({"rates", QStringLiteral("Rates"), {}, [t] { t->Rates1Click(); }});
  // The table is moved away here, so rows have to be appended before this call.
  add_commands(std::move(rows));
  // The collector's file buttons and new-object entries are not used here.
  for (QAction* a : {New1, Open1, Save1, SaveAs1, openbutton, savebutton, printerbutton})
    if (a) a->setVisible(false);
  // Fills the controls from the distribution for the first time; until then the editors are empty.
  refresh();
}

// Stores the texts as typed, without parsing or range checks here. During refresh() the controls
// hold a mixture of old and new values, so nothing is taken from them then.
void Tv_electric_field_distribution::take_texts() {
  if (filling_) return;
  d_.angle_editor = angle_editor->text().toStdString();
  d_.z_min_editor = z_min_editor->text().toStdString();
  d_.z_max_editor = z_max_editor->text().toStdString();
  d_.z_points_editor = z_points_editor->text().toStdString();
  d_.polarization_editor = polarization_editor->currentIndex();
}

// For changes that affect the drawing itself: the paint mode has to be set before refresh() passes
// on to the base class.
void Tv_electric_field_distribution::redraw() {
  drawing().paint_mode = 10;
  refresh();
}

// filling_ is raised while the controls are written and lowered before the base class refresh. If
// the stored polarisation went from 0 to 1, setCurrentIndex() emits a change, and the connected
// handler ignores it because the flag is set.
void Tv_electric_field_distribution::refresh() {
  filling_ = true;
  stack_name->setText(QString::fromStdString(d_.stack_name));
  angle_editor->setText(QString::fromStdString(d_.angle_editor));
  z_min_editor->setText(QString::fromStdString(d_.z_min_editor));
  z_max_editor->setText(QString::fromStdString(d_.z_max_editor));
  z_points_editor->setText(QString::fromStdString(d_.z_points_editor));
  // Any stored value other than 1 is shown as s-pol, so 0 and 5 both select index 0. The next
  // take_texts() then stores the index shown.
  polarization_editor->setCurrentIndex(d_.polarization_editor == 1 ? 1 : 0);
  // The selector is null for objects without a choice of quantity, so it is tested before use.
  if (quantity_selection) {
    if (auto* f = dynamic_cast<TLocal_field*>(&d_)) quantity_selection->setCurrentIndex(f->quantity_selection);
    else if (auto* m = dynamic_cast<TOpgromon*>(&d_)) quantity_selection->setCurrentIndex(m->computed_quantity);
  }
  refresh_commands(this);
  filling_ = false;
  Tv_generic_field::refresh();
}

// ---------------------------------------------------------------------------
// Distribution list window
// ---------------------------------------------------------------------------

const char* const Tv_distribution_list::offered_types[6] = {"Local absorption",       "Local field",
                                                            "",                       "Optical growth monitor",
                                                            "Opt. growth mon. (time)", "TIRK etching monitor"};

Tv_distribution_list::Tv_distribution_list(nv_distribution_list& list) : Tv_generic_list(list, list) {
  setWindowTitle(QStringLiteral("Distribution list"));
  // Drops the entries present so far, so that only the types offered here can be selected.
  Type_selection->clear();
  for (const char* t : offered_types) Type_selection->addItem(QString::fromUtf8(t));
  // the separator line is no type: the selection moves on to the next item
  connect(Type_selection, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Choosing the empty entry at index 2 moves on to index 3, "Optical growth monitor". That call
    // enters this handler again, finds a non-empty text and stops.
    if (i >= 0 && Type_selection->itemText(i).isEmpty()) Type_selection->setCurrentIndex(i + 1);
  });
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // rowAt() counts from 0 and gives -1 below the last row. A click on the third grid row gives 2
    // and opens list row 3; a click on empty space becomes row 0, which opens nothing.
    const int row = grid->rowAt(p.y());
    open_row(row + 1);  // grid row r - 1 shows list row r
  });
}

// grid_row is set first because edit_item() takes no argument and set_grid() is to show the new
// position. List rows count from 1: with 3 items, rows 1 to 3 are opened, while 0 and 4 only move
// the position. The cast holds because the constructor accepts nothing but an
// nv_distribution_list.
void Tv_distribution_list::open_row(int row) {
  nv_distribution_list& l = static_cast<nv_distribution_list&>(list());
  l.grid_row = row;
  set_grid();
  if (row >= 1 && row <= l.item_count()) l.edit_item();
}

// ---------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------

void install_distribution_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The cast also matches derived classes, so the growth and etching monitors get this window
    // too, and its constructor sorts out the differences.
    if (auto* d = dynamic_cast<TElectric_field_distribution*>(&o))
      return std::make_unique<Tv_electric_field_distribution>(*d);
    return nullptr;
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<nv_distribution_list*>(&o)) return std::make_unique<Tv_distribution_list>(*l);
    return nullptr;
  });
  // Included here so that a single installation call covers this window as well.
  install_internal_efficiency_window();
}
