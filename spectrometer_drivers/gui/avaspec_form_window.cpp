/*
 * Shows a multichannel spectrometer form as a Qt window with a chart, while the state itself stays
 * in the avaspec_form_base that both hold by reference. A control's signal copies the widgets into
 * the form, runs the form's operation and then copies the form back into the widgets; the form's
 * changed callback triggers the same copy back. Filling the widgets emits those signals too, so
 * the refreshing_ flag breaks the loop. The chart reads the form's series at paint time, and the
 * installed opener keeps one window per form.
 */
#include "spectrometer_drivers/gui/avaspec_form_window.h"

#include <QPointer>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "spectrometer_drivers/avaspec_multichannel.h"
#include "core/gui/qt_strings.h"

namespace {


// Indexed by a series' position in the form, not by its place among the active ones, so a channel
// keeps its colour when others are switched off. The index is not wrapped and must stay below 16.
const QColor series_colours[] = {Qt::red,       Qt::blue,        Qt::darkGreen, Qt::magenta,
                                 Qt::darkCyan,  Qt::darkYellow,  Qt::black,     Qt::darkRed,
                                 Qt::darkBlue,  Qt::darkMagenta, Qt::gray,      Qt::green,
                                 Qt::cyan,      Qt::darkGray,    Qt::yellow,    Qt::lightGray};

}  // namespace

avaspec_chart::avaspec_chart(avaspec_form_base& form, QWidget* parent) : QWidget(parent), form_(form) {
  setMinimumSize(420, 200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

namespace {
// The bottom axis: the devices' range (at least 1 nm wide) and its tick step.
struct wavelength_axis {
  // Members are initialised in declaration order, so step, which is computed from x0 and x1, has
  // to come last.
  double x0, x1, step;
  // A maximum at or below the minimum gives a 1 nm axis, so that the divisions by x1 - x0 do not
  // meet zero. A range of 200 to 1100 spans 900 and gets a step of 100, 400 to 700 spans 300 and
  // gets 50; a span of exactly 200 still gets 10.
  explicit wavelength_axis(const avaspec_form_base& form)
      : x0(form.axis_min),
        x1(form.axis_max > form.axis_min ? form.axis_max : form.axis_min + 1.0),
        step((x1 - x0) > 600 ? 100.0 : (x1 - x0) > 200 ? 50.0 : 10.0) {}
};
}  // namespace

QRect avaspec_chart::plot_area() const {
  const QFontMetrics fm(font());
  const wavelength_axis axis(form_);
  // Either end can have the wider text, so both are measured. A widest text of 40 pixels gives a
  // right margin of 24; one of 10 pixels would give 9 and is raised to 12.
  const int widest = std::max(fm.horizontalAdvance(QString::number(axis.x0, 'f', 0)),
                              fm.horizontalAdvance(QString::number(axis.x1, 'f', 0)));
  const int left = fm.horizontalAdvance("70000") + 12, bottom = fm.height() * 2 + 6, top = 8,
            right = std::max(12, widest / 2 + 4);
  return QRect(left, top, width() - left - right, height() - top - bottom);
}

std::vector<avaspec_chart::axis_label> avaspec_chart::wavelength_labels() const {
  const QFontMetrics fm(font());
  const QRect plot = plot_area();
  const wavelength_axis axis(form_);
  std::vector<axis_label> labels;
  // Starts at the first multiple of the step inside the range: an axis from 350 to 1100 has a step
  // of 100, so ceil(3.5) * 100 gives 400 and the labels run up to 1100.
  for (double x = std::ceil(axis.x0 / axis.step) * axis.step; x <= axis.x1; x += axis.step) {
    const QString text = QString::number(x, 'f', 0);
    // The same mapping as px in paintEvent; keep the two alike. With the plot at left 50 and 600
    // wide, 400 nm on an axis from 350 to 1100 lands at 50 + 50 / 750 * 600 = 90.
    const double at = plot.left() + (x - axis.x0) / (axis.x1 - axis.x0) * plot.width();
    const double w = fm.horizontalAdvance(text) + 2.0;
    labels.push_back({text, QRectF(at - w / 2.0, plot.bottom() + 4, w, fm.height())});
  }
  return labels;
}

void avaspec_chart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  const QFontMetrics fm(font());
  const QRect plot = plot_area();
  const int left = plot.left();
  p.setPen(Qt::black);
  p.drawRect(plot);
  // Left axis fixed (-100 to 70000 counts, 0 to 40000 for AS5216); bottom axis the devices' range.
  const double y1 = form_.axis_counts_max, y0 = y1 > 50000.0 ? -100.0 : 0.0;
  const wavelength_axis axis(form_);
  const double x0 = axis.x0, x1 = axis.x1;
  const auto px = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
  // Widget y grows downwards, so counts are subtracted from the bottom edge. With 0 to 40000
  // counts on a height of 200, 10000 lies 50 pixels above the bottom.
  const auto py = [&](double y) { return plot.bottom() - (y - y0) / (y1 - y0) * plot.height(); };
  for (double y = 0.0; y <= y1; y += 10000.0) {
    p.drawLine(QPointF(plot.left() - 4, py(y)), QPointF(plot.left(), py(y)));
    p.drawText(QRectF(0, py(y) - fm.height() / 2.0, left - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(y, 'f', 0));
  }
  for (const axis_label& label : wavelength_labels()) {
    const double x = label.box.center().x();
    p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    p.drawText(label.box, Qt::AlignHCenter, label.text);
  }
  p.drawText(QRectF(plot.left(), plot.bottom() + 4 + fm.height(), plot.width(), fm.height()), Qt::AlignHCenter,
             "Wavelength [nm]");
  // Set only after the ticks and captions, which lie outside the plot. From here on, parts of a
  // curve beyond the axis ranges are cut off at the frame.
  p.setClipRect(plot);
  // Counts drawn series only, so skipped ones leave no gap in the legend.
  int legend_row = 0;
  for (std::size_t k = 0; k < form_.series.size(); ++k) {
    const chart_series& s = form_.series[k];
    if (!s.active || s.x.empty()) continue;
    QPainterPath path;
    path.moveTo(px(s.x[0]), py(s.y[0]));
    // Stops at the shorter of the two vectors, so a wavelength without a count draws no point.
    for (std::size_t i = 1; i < s.x.size() && i < s.y.size(); ++i) path.lineTo(px(s.x[i]), py(s.y[i]));
    p.setPen(QPen(series_colours[k], 1.5));
    p.drawPath(path);
    if (form_.legend_visible) {
      const int y = plot.top() + 6 + legend_row++ * (fm.height() + 2);
      p.drawLine(plot.right() - 120, y + fm.height() / 2, plot.right() - 100, y + fm.height() / 2);
      p.setPen(Qt::black);
      p.drawText(plot.right() - 95, y + fm.ascent(), qs(s.title));
    }
  }
}

// The form must outlive this window, which keeps a reference to it and hooks itself into
// form.changed.
Tv_avaspec_form_window::Tv_avaspec_form_window(avaspec_form_base& form, QWidget* parent)
    : QWidget(parent), form_(form) {
  setWindowTitle(qs(form.caption));
  auto* top = new QVBoxLayout(this);
  auto* upper = new QHBoxLayout;
  top->addLayout(upper);

  auto* init = new QGroupBox("Initialization");
  auto* il = new QGridLayout(init);
  btnCommunication = new QPushButton("Open Communication");
  auto* connect = new QGroupBox("Connect");
  auto* cl = new QHBoxLayout(connect);
  auto* group = new QButtonGroup(this);
  const char* items[] = {"USB", "Ethernet", "Both"};
  // The loop index is the value kept in ConnectRGrp: 0 for USB, 1 for Ethernet, 2 for Both.
  for (int i = 0; i < 3; ++i) {
    connect_items[i] = new QRadioButton(items[i]);
    group->addButton(connect_items[i], i);
    cl->addWidget(connect_items[i]);
  }
  btnActivate = new QPushButton("Activate All");
  // Row 0 of each table carries the captions, since Qt's own headers are hidden below. The table's
  // size is fixed here; fill does not change it.
  sgShowList = new QTableWidget(30, 3);
  sgShowList->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgShowList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  il->addWidget(btnCommunication, 0, 0);
  il->addWidget(connect, 0, 1);
  il->addWidget(btnActivate, 0, 2);
  il->addWidget(sgShowList, 1, 0, 1, 3);
  upper->addWidget(init, 2);

  auto* prep = new QGroupBox("Prepare Measurement Data");
  auto* pl = new QGridLayout(prep);
  chkSync = new QCheckBox("Synchronize");
  cbMaster = new QComboBox;
  sgMeasData = new QTableWidget(30, 8);
  pl->addWidget(chkSync, 0, 0);
  pl->addWidget(new QLabel("Master Spectrometer in SYNC mode = "), 0, 1);
  pl->addWidget(cbMaster, 0, 2);
  pl->addWidget(sgMeasData, 1, 0, 1, 3);
  upper->addWidget(prep, 3);

  auto* middle = new QHBoxLayout;
  top->addLayout(middle, 1);
  auto* meas = new QGroupBox("Measurement");
  auto* ml = new QGridLayout(meas);
  edtNrOfScans = new QLineEdit;
  btnStartMeasurement = new QPushButton("Start Measurement");
  btnStopMeasurement = new QPushButton("Stop Measurement");
  chkPreScan = new QCheckBox("AvaSpec-3648 PreScan");
  training_button = new QPushButton("Training");
  gap_search = new QPushButton("Find gap");
  sample_search = new QPushButton("Find sample");
  output_label = new QLabel;
  ml->addWidget(new QLabel("Nr Of Scans"), 0, 0);
  ml->addWidget(edtNrOfScans, 0, 1);
  ml->addWidget(new QLabel("(-1 = infinite)"), 0, 2);
  ml->addWidget(btnStartMeasurement, 1, 0, 1, 3);
  ml->addWidget(btnStopMeasurement, 2, 0, 1, 3);
  ml->addWidget(chkPreScan, 3, 0, 1, 3);
  ml->addWidget(training_button, 4, 0);
  ml->addWidget(gap_search, 4, 1);
  ml->addWidget(sample_search, 4, 2);
  ml->addWidget(output_label, 5, 0, 1, 3);
  ml->setRowStretch(6, 1);
  middle->addWidget(meas);
  Chart1 = new avaspec_chart(form);
  middle->addWidget(Chart1, 1);

  auto* stats = new QGroupBox("Measurement Statistics");
  auto* sl = new QGridLayout(stats);
  edtTotalTime = new QLineEdit;
  edtTotalTime->setReadOnly(true);
  edtUpdateRate = new QLineEdit;
  sgTimeInfo = new QTableWidget(30, 4);
  sgTimeInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sl->addWidget(new QLabel("Elapsed Time since Start"), 0, 0);
  sl->addWidget(edtTotalTime, 0, 1);
  sl->addWidget(new QLabel("seconds"), 0, 2);
  sl->addWidget(new QLabel("Update table below every"), 0, 3);
  sl->addWidget(edtUpdateRate, 0, 4);
  sl->addWidget(new QLabel("scans"), 0, 5);
  sl->addWidget(sgTimeInfo, 1, 0, 1, 6);
  top->addWidget(stats);
  chkDisableGraph = new QCheckBox("Disable Graphical Output");
  top->addWidget(chkDisableGraph);
  auto* bar = new QHBoxLayout;
  for (auto*& panel : status_panels) {
    panel = new QLabel;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumWidth(200);
    bar->addWidget(panel);
  }
  bar->addStretch(1);
  top->addLayout(bar);
  for (QTableWidget* t : {sgShowList, sgMeasData, sgTimeInfo}) {
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setVisible(false);
    t->setMinimumHeight(150);
  }

  // Wraps a form operation as a slot. The operation is copied into the returned lambda because it
  // has to live on after this constructor returns.
  const auto run = [this](auto op) {
    return [this, op] {
      // Signals caused by refresh stop here; otherwise a half-filled window would be copied back
      // over the form.
      if (refreshing_) return;
      // Comes first so that the operation works on what is on the screen. The number of scans and
      // the update rate have no signal connected, so this is also how their text reaches the form.
      take_settings();
      op();
      refresh();
    };
  };
  QObject::connect(btnCommunication, &QPushButton::clicked, this, run([this] { form_.btnCommunicationClick(); }));
  QObject::connect(btnActivate, &QPushButton::clicked, this, run([this] { form_.btnActivateClick(); }));
  QObject::connect(btnStartMeasurement, &QPushButton::clicked, this, run([this] { form_.btnStartMeasurementClick(); }));
  QObject::connect(btnStopMeasurement, &QPushButton::clicked, this, run([this] { form_.btnStopMeasurementClick(); }));
  QObject::connect(training_button, &QPushButton::clicked, this, run([this] { form_.training_button_click(); }));
  QObject::connect(gap_search, &QPushButton::clicked, this, run([this] { form_.gap_search_click(); }));
  QObject::connect(sample_search, &QPushButton::clicked, this, run([this] { form_.sample_search_click(); }));
  QObject::connect(chkSync, &QCheckBox::toggled, this, run([this] { form_.chkSyncClick(); }));
  QObject::connect(chkPreScan, &QCheckBox::toggled, this, run([this] { form_.chkPreScanClick(); }));
  QObject::connect(chkDisableGraph, &QCheckBox::toggled, this, run([] {}));
  QObject::connect(group, &QButtonGroup::idClicked, this, run([] {}));
  QObject::connect(cbMaster, &QComboBox::currentIndexChanged, this, run([] {}));
  QObject::connect(sgShowList, &QTableWidget::currentCellChanged, this, run([] {}));
  QObject::connect(sgMeasData, &QTableWidget::cellChanged, this, run([] {}));
  // changed holds a single callback, so a second window on the same form would take the
  // notifications away from the first.
  form_.changed = [this] { refresh(); };
  refresh();
  resize(1100, 760);
}

// Without this, the form would call refresh on a destroyed window at its next change.
Tv_avaspec_form_window::~Tv_avaspec_form_window() { form_.changed = nullptr; }

void Tv_avaspec_form_window::take_settings() {
  for (int i = 0; i < 3; ++i)
    if (connect_items[i]->isChecked()) form_.ConnectRGrp = i;
  form_.chkSync_checked = chkSync->isChecked();
  form_.chkPreScan_checked = chkPreScan->isChecked();
  form_.chkDisableGraph = chkDisableGraph->isChecked();
  form_.cbMaster_index = cbMaster->currentIndex();
  form_.edtNrOfScans = edtNrOfScans->text().toStdString();
  form_.edtUpdateRate = edtUpdateRate->text().toStdString();
  // Row 0 is the caption row and -1 means no current cell; in both cases the form keeps its last
  // selection.
  if (sgShowList->currentRow() >= 1) form_.sgShowList.row = sgShowList->currentRow();
  // Only columns 3 to 7 below the captions are read back. Qt addresses a cell as row, column, but
  // the form's grid as column, row.
  for (int r = 1; r < sgMeasData->rowCount(); ++r)
    for (int c = 3; c < 8; ++c)
      if (QTableWidgetItem* item = sgMeasData->item(r, c)) form_.sgMeasData.set_cell(c, r, item->text().toStdString());
}

// Builds new items on each call; setItem hands them to the table, which deletes the ones they
// replace. It also emits cellChanged, so call this only while refreshing_ is set.
void Tv_avaspec_form_window::fill(QTableWidget* table, const string_grid& grid) {
  for (int r = 0; r < grid.row_count(); ++r)
    for (int c = 0; c < grid.col_count(); ++c) {
      auto* item = new QTableWidgetItem(qs(grid.cell(c, r)));
      if (r == 0 || c < grid.fixed_cols()) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setBackground(palette().button());
      }
      table->setItem(r, c, item);
    }
  table->resizeColumnsToContents();
}

void Tv_avaspec_form_window::refresh() {
  // Has to stay set until the last widget is filled, because Qt emits the signals from within the
  // setters.
  refreshing_ = true;
  setWindowTitle(qs(form_.caption));
  for (int i = 0; i < 3; ++i) connect_items[i]->setChecked(form_.ConnectRGrp == i);
  btnActivate->setEnabled(form_.btnActivate_enabled);
  btnStartMeasurement->setEnabled(form_.btnStartMeasurement_enabled);
  btnStopMeasurement->setEnabled(form_.btnStopMeasurement_enabled);
  chkSync->setEnabled(form_.chkSync_enabled);
  chkSync->setChecked(form_.chkSync_checked);
  chkPreScan->setVisible(form_.chkPreScan_visible);
  chkPreScan->setChecked(form_.chkPreScan_checked);
  chkDisableGraph->setChecked(form_.chkDisableGraph);
  // Clearing moves the index to -1 and emits currentIndexChanged; without the flag, take_settings
  // would write that -1 into the form. The saved index can be set only once the items are back.
  cbMaster->clear();
  for (const std::string& s : form_.cbMaster_items) cbMaster->addItem(qs(s));
  cbMaster->setCurrentIndex(form_.cbMaster_index);
  edtNrOfScans->setText(qs(form_.edtNrOfScans));
  edtUpdateRate->setText(qs(form_.edtUpdateRate));
  edtTotalTime->setText(qs(form_.edtTotalTime));
  output_label->setText(qs(form_.output_label));
  for (int i = 0; i < 3; ++i) status_panels[i]->setText(qs(form_.status_panels[static_cast<std::size_t>(i)]));
  fill(sgShowList, form_.sgShowList);
  fill(sgMeasData, form_.sgMeasData);
  fill(sgTimeInfo, form_.sgTimeInfo);
  sgShowList->setCurrentCell(form_.sgShowList.row, 0);
  Chart1->update();
  refreshing_ = false;
}

void install_avaspec_form_windows() {
  // One window per form, shown while its model is shown. Guarded pointers:
  // a window still open when the program ends is left to the window system
  // rather than deleted after the application object has gone.
  static std::map<avaspec_form_base*, QPointer<Tv_avaspec_form_window>> windows;
  avaspec_form_window_opener() = [](avaspec_form_base& form, bool show) {
    if (!show) {
      if (auto it = windows.find(&form); it != windows.end()) {
        // The pointer is null if the window has already gone, and deleting null does nothing. The
        // destructor unhooks itself from the form, so the form must still exist at this point.
        delete it->second.data();
        windows.erase(it);
      }
      return;
    }
    // A form seen for the first time gets a null entry here, and the entry of a destroyed window
    // has turned null by itself; both get a new window. A window that was merely hidden is shown
    // again.
    QPointer<Tv_avaspec_form_window>& w = windows[&form];
    if (!w) w = new Tv_avaspec_form_window(form);
    w->show();
    w->raise();
  };
}
