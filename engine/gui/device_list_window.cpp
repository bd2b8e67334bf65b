/*
 * Shows the measuring devices as a table and turns edits, key commands and mouse drags on it into
 * calls on the device list behind it. The list holds the data and the grid only pictures it:
 * handlers copy the current cell into the list's grid_row and grid_col, let the list or a device
 * act, and redraw with set_grid after an edit or a toggle. Rows count from 1 in the list but from
 * 0 in Qt and in device(), hence the conversions by one. The filling_grid_ flag keeps the window's
 * own writes from being taken for user input.
 */
#include "engine/gui/device_list_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QComboBox>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableWidget>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/type_registry.h"
#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"
#include <QMenuBar>
#include "engine/drag_drop_routing.h"
#include "engine/gui/main_window.h"

namespace {

// The New button's entries; an empty entry is a separator line.
const char* const offered_types[] = {
    "OceanOptics ADC1000USB", "OceanOptics USB2000", "OceanOptics USB4000", "OceanOptics NIR512",
    "OceanOptics Omnidriver", "", "Avantes Vis", "Avantes NIR", "Avantes USB2", "Avantes Ethernet",
    "Avantes Ethernet double", "Avantes Ethernet triple", "Avantes Avaspec USB triple",
    "Avantes Ethernet (int. sphere)", "Avantes Avaspec USB (int. sphere)", "Avantes USB (int. sphere R only)",
    "Avantes Ethernet (R, int. sphere)", "Avantes USB2 Vis/NIR comb.", "Avantes USB2 triple", "",
    "tec5 USB (single)", "tec5 USB (double)", "tec5 USB (triple)", "tec5 (integrating sphere)",
    "tec5 (integrating sphere, R)", "", "zezez", "", "Minolta CM-2600d", "Minolta CM-2002", "",
    "Double spectrometer", "", "Public Lab DIY spectrometer", "", "Virtual array spectrometer",
    "Get simulated spectrum", "", "File import", "Kill all and get next file", "", "ZAMP shutter",
    "ZAMP traverse", "ZAMP color sensor", "ZAMP temperature sensor", "ZAMP solid state relay", "ZAMP dual relay",
    "ZAMP RGB button", "ZAMP camera", "Trigger", "", "MINT traverse", "Trinamic traverse", "",
    "Micos corvus x-y-table", "", "Speech reader", "OPC client"};

}  // namespace

// The order inside matters: the type selector is filled before set_grid runs at the end, because
// set_grid reads first_enabled_type_ to correct the selection.
Tv_spectrometer_list::Tv_spectrometer_list(nv_spectrometer_list& devices)
    : Tv_generic_list(devices, devices), devices_(devices) {
  setWindowTitle(QString::fromStdString(devices.object_name));
  Type_selection->clear();
  // A combo box uses a QStandardItemModel by default, and only through that model can single
  // entries be disabled. With another model the cast gives null and unknown types stay selectable.
  auto* types = qobject_cast<QStandardItemModel*>(Type_selection->model());
  for (const char* t : offered_types) {
    if (!*t) {
      Type_selection->insertSeparator(Type_selection->count());
      continue;
    }
    Type_selection->addItem(QString::fromUtf8(t));
    // Separators occupy an index too, so the position is taken from the combo box and not from the
    // array's text entries. "Avantes Vis", the sixth type, gets index 6 because the separator
    // before it holds index 5.
    const int index = Type_selection->count() - 1;
    if (object_types().knows(device_family, t)) {
      if (first_enabled_type_ < 0) first_enabled_type_ = index;
    } else if (types) {
      types->item(index)->setEnabled(false);
      types->item(index)->setToolTip(QStringLiteral("Not available: this device type is not built yet"));
    }
  }
  // When the registry knows none of the types, first_enabled_type_ is still -1 and there is
  // nothing to create, so the New button is switched off.
  if (first_enabled_type_ >= 0) Type_selection->setCurrentIndex(first_enabled_type_);
  else New_button->setEnabled(false);

  grid->setWordWrap(false);

  // A name entered in the grid goes to the device.
  disconnect(grid, &QTableWidget::itemChanged, this, nullptr);
  // Skips changes made while set_grid fills the table, and edits in column 0. The redraw at the
  // end replaces the typed text with what the list now holds, and its own itemChanged signals
  // return at the first test, so the handler does not recurse.
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    if (filling_grid_ || cell->column() < 1) return;
    const int row = cell->row() + 1, col = cell->column();
    devices_.grid_row = row;
    devices_.grid_col = col;
    // The column goes first here. An edit in the top row's name cell arrives as column 1, row 1.
    devices_.accept_cell(col, row, cell->text().toStdString());
    set_grid();
  });

  // Mouse events of a table view are delivered to its viewport, so a filter on the grid itself
  // would not see the presses and moves that start a drag.
  grid->viewport()->installEventFilter(this);
  add_commands({{"edit.export_spectrum_buffer", QStringLiteral("Export spectrum buffer data to workbook"),
                 QStringLiteral("Edit"), [this] { export_spectrum_buffer(); }}});
  // The setting windows of the AS5216 spectrometers, at the end of the bar;
  // offered while a program has installed their opener.
  const QString as5216 = QStringLiteral("AS5216");
  // The helper may capture as5216 by reference because it is used only inside this constructor.
  // The handler it builds lives longer and therefore captures its value by copy.
  const auto setting = [&as5216](const char* id, const char* text, as5216_setting which) {
    return window_command{.id = id,
                          .caption = QString::fromUtf8(text),
                          .menu = as5216,
                          .handler = [which] {
                            // The opener is looked up at each call, so one installed after this
                            // window was built still works, and the entry does nothing while there
                            // is none.
                            if (as5216_setting_window_opener()) as5216_setting_window_opener()(which);
                          },
                          .enabled_when = [] { return static_cast<bool>(as5216_setting_window_opener()); }};
  };
  add_commands({setting("as5216.digital_io", "Digital I/O", as5216_setting::digital_io),
                setting("as5216.analog_io", "Analog I/O", as5216_setting::analog_io),
                setting("as5216.eeprom", "EEPROM", as5216_setting::eeprom)},
               nullptr);
  set_grid();
}

// Lets the base class fill the cells, then adds the colours and markers on top, so the base call
// has to come first.
void Tv_spectrometer_list::set_grid() {
  filling_grid_ = true;
  Tv_generic_list::set_grid();
  // A device that acquires at automation steps: a light red tint with dark text
  // and a red marker before its name; the other devices as plain rows.
  QPixmap dot(10, 10);
  // A new pixmap has undefined content, so it is cleared before the circle is painted.
  dot.fill(Qt::transparent);
  {
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 0, 0));
    p.setBrush(QColor(220, 30, 30));
    // The half-pixel inset leaves room for the one-pixel outline: centred on 0.5 and 9.5, it
    // covers exactly 0 to 10 and is not clipped.
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
  }
  const QIcon marker(dot);
  // Bounded by both counts, so a grid with fewer rows than devices, or the reverse, is not read
  // past its end.
  for (int i = 0; i < devices_.device_count() && i < grid->rowCount(); ++i) {
    const generic_spectrometer* d = devices_.device(i);
    const bool acquiring = d && d->acquire_at_automation_steps;
    for (int c = 1; c < grid->columnCount(); ++c) {
      QTableWidgetItem* cell = grid->item(i, c);
      if (!cell) continue;
      // Both cases set colours, icon and tip explicitly, so a row whose acquisition was switched
      // off loses its tint and marker. The tinted case fixes black text, which stays readable
      // under a dark palette.
      cell->setBackground(acquiring ? QColor(255, 222, 222) : palette().color(QPalette::Base));
      cell->setForeground(acquiring ? QColor(Qt::black) : palette().color(QPalette::Text));
      if (c == 1) {
        cell->setIcon(acquiring ? marker : QIcon());
        cell->setToolTip(acquiring ? QStringLiteral("Acquires at automation steps (F4/F5 to switch)")
                                   : QStringLiteral("Does not acquire at automation steps (F4/F5 to switch)"));
      }
    }
  }
  // Moves the selector back to a usable type if it stands on a disabled entry, on a separator or
  // on nothing; index -1 yields a null item.
  if (auto* types = qobject_cast<QStandardItemModel*>(Type_selection->model()); types && first_enabled_type_ >= 0) {
    const QStandardItem* current = types->item(Type_selection->currentIndex());
    if (!current || !current->isEnabled()) Type_selection->setCurrentIndex(first_enabled_type_);
  }
  filling_grid_ = false;
}

// Without a current row the list keeps its previous position, so the command that follows acts on
// that one.
void Tv_spectrometer_list::take_grid_selection() {
  if (grid->currentRow() >= 0) {
    devices_.grid_row = grid->currentRow() + 1;
    devices_.grid_col = grid->currentColumn();
  }
}

void Tv_spectrometer_list::toggle_acquisition() {
  take_grid_selection();
  devices_.toggle_acquire_at_automation_steps();
  set_grid();
}

void Tv_spectrometer_list::export_spectrum_buffer() {
  take_grid_selection();
  if (generic_spectrometer* d = devices_.device(devices_.grid_row - 1)) d->export_spectrum_buffer_data_to_workbook();
}

// Columns 1 and 2 hold name and type, so channel numbers are the column minus 2. With two spectra,
// columns 3 and 4 give channels 1 and 2, while column 5 is refused.
bool Tv_spectrometer_list::drop_channel(int row, int column, QWidget* target, const QPoint& global_pos) {
  generic_spectrometer* device = devices_.device(row - 1);
  if (!device || column <= 2 || column - 2 > device->no_spectra) return false;
  drag_source source;
  source.source = device;
  source.channel = column - 2;
  source.sub_item_name = device->name_of_spectrum(column - 2);
  return route_object_drop(source, target, global_pos);
}

bool Tv_spectrometer_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      const QModelIndex at = grid->indexAt(e->position().toPoint());
      // Each press forgets the previous candidate first, so a press on an empty area or a name
      // cell cannot continue an older drag.
      drag_row_ = drag_column_ = -1;
      if (e->button() == Qt::LeftButton && at.isValid()) {
        generic_spectrometer* d = devices_.device(at.row());
        // Only channel cells start a drag.
        if (d && at.column() > 2 && at.column() - 2 <= d->no_spectra) {
          drag_row_ = at.row() + 1;
          drag_column_ = at.column();
          press_ = e->position().toPoint();
        }
      }
    } else if (event->type() == QEvent::MouseMove && drag_row_ > 0) {
      auto* e = static_cast<QMouseEvent*>(event);
      // The drag starts only after the platform's minimum distance, so a slightly shaky click
      // still counts as a click.
      if ((e->buttons() & Qt::LeftButton) &&
          (e->position().toPoint() - press_).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = drag_row_, column = drag_column_;
        // Cleared before exec, which runs its own event loop until the drop; a move handled
        // meanwhile must not start a second drag.
        drag_row_ = drag_column_ = -1;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-device-channel"), QByteArray::number(column - 2));
        drag->setMimeData(data);
        drag->exec(Qt::LinkAction | Qt::CopyAction);
        // The drop goes to whatever lies under the mouse where the drag ended.
        const QPoint at = QCursor::pos();
        drop_channel(row, column, QApplication::widgetAt(at), at);
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      drag_row_ = drag_column_ = -1;
    }
  }
  // Presses and releases are only observed and still reach the base class, so selecting and
  // editing cells work as usual.
  return Tv_generic_list::eventFilter(watched, event);
}

void install_device_list_window() {
  // Returns null for other kinds of object; the cast also accepts classes derived from the device
  // list.
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* list = dynamic_cast<nv_spectrometer_list*>(&o)) return std::make_unique<Tv_spectrometer_list>(*list);
    return nullptr;
  });
}
