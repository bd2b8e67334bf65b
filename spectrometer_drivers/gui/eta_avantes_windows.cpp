/*
 * Builds the Qt windows and dialogs for the ETA and Avantes spectrometers and connects them to
 * driver models that know nothing of Qt. Two patterns are used: the ETA and Vis/NIR dialogs take a
 * set of values and return a changed copy or nothing, while the Avantes Vis form and its hardware
 * dialog edit the strings of a live model and run its handlers. With a live model, input goes
 * widget to model string to handler, and refresh() then copies the model back into the widgets.
 * install_eta_avantes_windows() must run before any of this can be reached through the window
 * factory or the model hooks.
 */
#include "spectrometer_drivers/gui/eta_avantes_windows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/gui/object_window.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/avantes_configuration.h"
#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"
#include "spectrometer_drivers/eta_2005.h"
#include "core/gui/qt_strings.h"

namespace {

std::string ss(const QString& s) { return s.toStdString(); }

// The width is taken from the owner's font because the new field has no parent yet; 12 pixels are
// added for frame and margins. With an average character of 7 pixels, 10 characters give at least
// 82 pixels.
QLineEdit* read_only_field(int characters, QWidget* owner) {
  auto* e = new QLineEdit;
  e->setReadOnly(true);
  e->setMinimumWidth(characters * owner->fontMetrics().averageCharWidth() + 12);
  return e;
}

// ----- ETA parameter dialog -----

std::optional<Teta_main::parameter_entries> run_eta_parameter_dialog(const Teta_main::parameter_request& r) {
  // The specdrv flag decides which controls the dialog creates. The pointers of the others stay
  // null, hence the tests before each optional control here and after exec().
  Teta_parameter_dialog d(r.specdrv);
  d.setWindowTitle(qs(r.caption));
  const Teta_main::parameter_entries& e = r.entries;
  if (d.controller_selector) d.controller_selector->setCurrentIndex(e.controller_item);
  if (d.detector_selector) d.detector_selector->setCurrentIndex(e.detector_item);
  if (d.baudrate_selector) d.baudrate_selector->setCurrentIndex(e.baudrate_item);
  d.spectrum_averaging_editor->setText(qs(e.spectrum_averaging));
  d.scan_averaging_editor->setText(qs(e.scan_averaging));
  d.int_time_editor->setText(qs(e.integration_time));
  d.scattering_editor->setText(qs(e.scattering_factor));
  // The port travels as text, not as an index. A port missing from the list gives findText() -1,
  // which clears the selection, and setEditText() then still shows it: "Com 7" is not listed but
  // appears and is returned unchanged.
  d.port_selector->setCurrentIndex(d.port_selector->findText(qs(e.port)));
  d.port_selector->setEditText(qs(e.port));
  if (d.serial_number_edit) d.serial_number_edit->setText(qs(e.serial_number));
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  // Starting from a copy of the request keeps the entries whose controls were not created, such as
  // the serial number when specdrv is false.
  Teta_main::parameter_entries out = e;
  if (d.controller_selector) out.controller_item = d.controller_selector->currentIndex();
  if (d.detector_selector) out.detector_item = d.detector_selector->currentIndex();
  if (d.baudrate_selector) out.baudrate_item = d.baudrate_selector->currentIndex();
  out.spectrum_averaging = ss(d.spectrum_averaging_editor->text());
  out.scan_averaging = ss(d.scan_averaging_editor->text());
  out.integration_time = ss(d.int_time_editor->text());
  out.scattering_factor = ss(d.scattering_editor->text());
  out.port = ss(d.port_selector->currentText());
  if (d.serial_number_edit) out.serial_number = ss(d.serial_number_edit->text());
  return out;
}

// Unattended neither dialog opens and nothing changes, as without them.
void run_hardware_dialog(Tavantes_parameters& form) {
  if (!user_interaction_service().interactive()) return;
  // The dialog works directly on the form's hardware model, so there is no result to copy back
  // after exec().
  Tv_AVS_HardwareF d(*form.my_hardware_access);
  d.exec();
}

// Returns nullopt both when unattended and when the user cancels, so the caller cannot tell the
// two apart. The values pass through the dialog's my_ members in both directions.
std::optional<Tavantes_main_usb2_vis_nir::parameter_values> run_vis_nir_dialog(
    const Tavantes_main_usb2_vis_nir::parameter_values& v) {
  if (!user_interaction_service().interactive()) return std::nullopt;
  Tavantes_vis_nir_dialog d;
  d.my_caption = QStringLiteral("Avantes Vis/NIR");
  d.my_description = QStringLiteral("Spectrometer settings");
  d.my_wl_min = v.wl_min, d.my_wl_max = v.wl_max, d.my_np = v.np;
  d.my_it_vis = v.it_vis, d.my_avg_vis = v.avg_vis, d.my_it_nir = v.it_nir, d.my_avg_nir = v.avg_nir;
  d.my_scans = v.scans, d.my_transition_wl = v.transition_wl;
  d.my_time_out_ms = v.time_out_ms, d.my_time_out_repetitions = v.time_out_repetitions;
  if (!d.user_interaction()) return std::nullopt;
  // The result is built from scratch, not from v. A field added to parameter_values must therefore
  // be copied in and out here, or the caller gets its default instead of the old value.
  Tavantes_main_usb2_vis_nir::parameter_values out;
  out.wl_min = d.my_wl_min, out.wl_max = d.my_wl_max, out.np = d.my_np;
  out.it_vis = d.my_it_vis, out.avg_vis = d.my_avg_vis, out.it_nir = d.my_it_nir, out.avg_nir = d.my_avg_nir;
  out.scans = d.my_scans, out.transition_wl = d.my_transition_wl;
  out.time_out_ms = d.my_time_out_ms, out.time_out_repetitions = d.my_time_out_repetitions;
  return out;
}

}  // namespace

// Creates one of two sets of controls: with specdrv a serial number, otherwise controller,
// detector and baud rate. Averaging, integration time, port and scattering correction exist in
// both, so callers may use those without a null test.
Teta_parameter_dialog::Teta_parameter_dialog(bool specdrv, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("ETA Optik spectrometer parameters"));
  auto* form = new QFormLayout;
  if (specdrv) {
    serial_number_edit = new QLineEdit;
    form->addRow(QStringLiteral("Serial number"), serial_number_edit);
  } else {
    controller_selector = new QComboBox;
    // The item index is what goes back to the model as controller_item, so the list must keep the
    // order of eta_controller_names. The detector and baud rate lists follow the same rule.
    for (const char* n : eta_controller_names) controller_selector->addItem(QString::fromLatin1(n));
    form->addRow(QStringLiteral("Controller"), controller_selector);
    detector_selector = new QComboBox;
    for (const char* n : eta_detector_names) detector_selector->addItem(QString::fromLatin1(n));
    form->addRow(QStringLiteral("Detector"), detector_selector);
  }
  // Takes the member pointer by reference, so that one call both creates the editor and stores it
  // in the dialog. A null after text leaves out the trailing label.
  auto row = [&](const char* before, QLineEdit*& edit, const char* after) {
    edit = new QLineEdit;
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(8 * fontMetrics().averageCharWidth() + 12);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QString::fromLatin1(before)));
    line->addWidget(edit);
    if (after) line->addWidget(new QLabel(QString::fromLatin1(after)));
    line->addStretch(1);
    form->addRow(line);
  };
  row("Averaging over ", spectrum_averaging_editor, "spectra");
  row("Averaging over ", scan_averaging_editor, "scans");
  row("Integration time [ms]", int_time_editor, nullptr);
  port_selector = new QComboBox;
  // Editable, so that a port outside the list can be typed. The order of the items is free, since
  // the port is looked up and returned by its text.
  port_selector->setEditable(true);
  if (specdrv)
    port_selector->addItems({QStringLiteral("USB port"), QStringLiteral("Serial port"), QString(),
                             QStringLiteral("No hardware")});
  else
    port_selector->addItems({QStringLiteral("Com 1"), QStringLiteral("Com 2"), QStringLiteral("Com 3"),
                             QStringLiteral("Com 4"), QString()});
  form->addRow(QStringLiteral("Port"), port_selector);
  if (!specdrv) {
    baudrate_selector = new QComboBox;
    for (int b : eta_baudrates) baudrate_selector->addItem(QString::number(b));
    form->addRow(QStringLiteral("Baud rate"), baudrate_selector);
  }
  row("Scattering correction", scattering_editor, nullptr);
  // Has to follow row(), which has just limited the editor to the width of 8 characters; the
  // scattering factor gets 12.
  scattering_editor->setMaximumWidth(12 * fontMetrics().averageCharWidth() + 12);
  QPushButton *ok = nullptr, *cancel = nullptr;
  QHBoxLayout* buttons = ok_cancel_row(this, this, ok, cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

Tv_eta_window::Tv_eta_window(Teta_main& model) : Tv_spectrometer_window(model) {
  // The handler keeps a reference to the model, so the model must outlive this window.
  add_commands({{.id = "workbook.export_last_raw_data", .caption = QStringLiteral("Export last raw data"),
                 .menu = QStringLiteral("Workbook"), .handler = [&model] { model.Exportlastrawdata1Click(); },
                 .separator_before = true}});
}

// ----- Avantes Vis -----

as161_chart::as161_chart(Tavantes_parameters& form, QWidget* parent) : QWidget(parent), form_(form) {
  setMinimumSize(360, 180);
}

// Draws straight from the form's Series1 at each repaint and keeps no copy, so after a change of
// the series an update() is enough. The frame is drawn first and remains when there is nothing to
// plot.
void as161_chart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The margins hold the axis labels: 50 pixels on the left for the 46 pixel wide count labels, 24
  // below for the 20 pixel high wavelength labels.
  const QRectF area = QRectF(rect()).adjusted(50, 10, -10, -24);
  p.setPen(Qt::black);
  p.drawRect(area);
  const auto& s = form_.Series1;
  // A line needs two points; with fewer only the empty frame is shown.
  if (s.size() < 2) return;
  // The x range is searched over all points, so the series need not be sorted. y1 starts at 0
  // because the vertical axis begins there, whatever the smallest value is.
  double x0 = s.front().x, x1 = s.back().x, y1 = 0.0;
  for (const auto& pt : s) {
    x0 = std::min(x0, pt.x), x1 = std::max(x1, pt.x);
    y1 = std::max(y1, pt.y);
  }
  // All points at the same x would make at() divide by zero. Written as a negation, the test also
  // stops when the comparison fails because of a NaN.
  if (!(x1 > x0)) return;
  // Leaves 5 % of room above the peak: a maximum of 1000 gives an axis up to 1050. Without a
  // positive value the axis ends at 1, which keeps the division in at() valid.
  y1 = y1 > 0 ? y1 * 1.05 : 1.0;
  // Maps data to pixels, with y reversed because widget coordinates grow downwards. For x from 400
  // to 800, x = 600 lands in the middle of the area; y = 0 lies on its bottom edge.
  auto at = [&](double x, double y) {
    return QPointF(area.left() + (x - x0) / (x1 - x0) * area.width(), area.bottom() - y / y1 * area.height());
  };
  p.drawText(QRectF(area.left(), area.bottom() + 2, 80, 20), Qt::AlignLeft, QString::number(x0, 'f', 0));
  p.drawText(QRectF(area.right() - 80, area.bottom() + 2, 80, 20), Qt::AlignRight, QString::number(x1, 'f', 0));
  p.drawText(QRectF(0, area.top(), 46, 20), Qt::AlignRight, QString::number(y1, 'f', 0));
  p.drawText(QRectF(0, area.bottom() - 16, 46, 20), Qt::AlignRight, QStringLiteral("0"));
  p.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 1; i < s.size(); ++i) {
    // A segment takes its colour from its right-hand point s[i], so the line leading to a
    // saturated point is red.
    p.setPen(QPen(s[i].saturated ? QColor(Qt::red) : QColor(0, 0, 170), 1.5));
    p.drawLine(at(s[i - 1].x, s[i - 1].y), at(s[i].x, s[i].y));
  }
}

// Qt::Window makes this a window of its own although it has a parent, which still owns and deletes
// it. The form is held by reference and must outlive the window.
Tv_avantes_parameters_window::Tv_avantes_parameters_window(Tavantes_parameters& form, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form) {
  auto* layout = new QVBoxLayout(this);
  auto* menu_bar = new QMenuBar(this);
  layout->setMenuBar(menu_bar);
  add_menu_commands(this, menu_bar,
                    {{"exit", QStringLiteral("&Exit"), {},
                      [this] {
                        // The model's exit action runs before the window is hidden. close() does
                        // not delete the window here, so the owner can show it again.
                        form_.Exit1Click();
                        close();
                      }},
                     {"configure_hardware", QStringLiteral("&Configure Hardware"), {}, [this] {
                        form_.ConfigureHardware1Click();
                        // The hardware configuration may change what the form holds, so all fields
                        // are read again afterwards.
                        refresh();
                      }}});

  auto* top = new QHBoxLayout;
  auto* settings = new QGroupBox(QStringLiteral("Measurement"));
  auto* sf = new QFormLayout(settings);
  edtInttime = new QLineEdit;
  sf->addRow(QStringLiteral("Integration time [ms]"), edtInttime);
  edtAvg = new QLineEdit;
  sf->addRow(QStringLiteral("Number of scans"), edtAvg);
  edtPixnr = new QLineEdit;
  sf->addRow(QStringLiteral("Pixel"), edtPixnr);
  btnMeasure1x = new QPushButton(QStringLiteral("Start Single Measurement"));
  sf->addRow(btnMeasure1x);
  Button1 = new QPushButton(QStringLiteral("Process last data"));
  sf->addRow(Button1);
  edtDLL = read_only_field(10, this);
  sf->addRow(QStringLiteral("DLL version"), edtDLL);
  top->addWidget(settings);

  auto* channels = new QGroupBox(QStringLiteral("Channels at the pixel"));
  auto* grid = new QGridLayout(channels);
  grid->addWidget(new QLabel(QStringLiteral("Counts")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Wavelength [nm]")), 0, 2);
  // Channel 0 is the master and 1 to 7 are the slaves. Row 0 of the grid holds the headings, so
  // channel c sits in row c + 1.
  for (int c = 0; c < 8; ++c) {
    grid->addWidget(new QLabel(c == 0 ? QStringLiteral("Master") : QStringLiteral("Slave%1").arg(c)), c + 1, 0);
    counts_fields[c] = read_only_field(10, this);
    wavelength_fields[c] = read_only_field(9, this);
    grid->addWidget(counts_fields[c], c + 1, 1);
    grid->addWidget(wavelength_fields[c], c + 1, 2);
  }
  top->addWidget(channels);
  layout->addLayout(top);

  Chart1 = new as161_chart(form_, this);
  layout->addWidget(Chart1, 1);
  auto* bottom = new QHBoxLayout;
  lblSaturated = new QLabel(QStringLiteral("saturated"));
  lblSaturated->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
  bottom->addWidget(lblSaturated);
  spectrum_table = new QPlainTextEdit;
  spectrum_table->setReadOnly(true);
  spectrum_table->setMaximumHeight(6 * fontMetrics().height());
  bottom->addWidget(spectrum_table, 1);
  layout->addLayout(bottom);

  // textEdited is emitted for typing but not for setText(), so refresh() does not write back into
  // the form. Each keystroke reaches the form, and a measurement started next uses the text as it
  // stands.
  connect(edtInttime, &QLineEdit::textEdited, this, [this](const QString& t) { form_.edtInttime = ss(t); });
  connect(edtAvg, &QLineEdit::textEdited, this, [this](const QString& t) { form_.edtAvg = ss(t); });
  // The pixel is passed on only when editing ends, by Enter or loss of focus, because its handler
  // is run with it and refresh() then rewrites every field. Doing this per keystroke would act on
  // half-typed numbers.
  connect(edtPixnr, &QLineEdit::editingFinished, this, [this] {
    form_.edtPixnr = ss(edtPixnr->text());
    form_.edtPixnrExit();
    refresh();
  });
  // The click handler works on the form alone; refresh() is what brings its results to the screen.
  connect(btnMeasure1x, &QPushButton::clicked, this, [this] {
    form_.btnMeasure1xClick();
    refresh();
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    form_.Button1Click();
    refresh();
  });
  setWindowTitle(qs(form_.caption));
  resize(820, 620);
  refresh();
}

// Copies from form to widgets only. Call it after any model operation that may change the form,
// since the form has no way here to notify the window.
void Tv_avantes_parameters_window::refresh() {
  setWindowTitle(qs(form_.caption));
  edtInttime->setText(qs(form_.edtInttime));
  edtAvg->setText(qs(form_.edtAvg));
  edtPixnr->setText(qs(form_.edtPixnr));
  edtDLL->setText(qs(form_.edtDLL));
  for (int c = 0; c < 8; ++c) {
    counts_fields[c]->setText(qs(form_.counts_fields[static_cast<std::size_t>(c)]));
    wavelength_fields[c]->setText(qs(form_.wavelength_fields[static_cast<std::size_t>(c)]));
  }
  lblSaturated->setVisible(form_.lblSaturated);
  QString table;
  for (const std::string& line : form_.spectrum_table) table += qs(line) + QLatin1Char('\n');
  spectrum_table->setPlainText(table);
  // The chart reads the series itself and only needs a repaint request.
  Chart1->update();
}

// Builds the two pages and binds each editor to a string of the model. The fields stay empty at
// this point; showEvent() fills them. The model is held by reference and must outlive the dialog.
Tv_AVS_HardwareF::Tv_AVS_HardwareF(TAVS_HardwareF& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("AVS_HardwareF"));
  setWindowTitle(qs(model.caption));
  PageControlHardWare = new QTabWidget;
  auto* hardware = new QWidget;
  auto* hf = new QFormLayout(hardware);
  edtDetectorName = read_only_field(20, this);
  hf->addRow(QStringLiteral("Detector:"), edtDetectorName);
  EditNrOfChan = new QLineEdit;
  auto* channel_row = new QHBoxLayout;
  channel_row->addWidget(EditNrOfChan);
  channel_row->addWidget(new QLabel(QStringLiteral("Min=1, Max=8")));
  hf->addRow(QStringLiteral("Number Of Channels:"), channel_row);
  EditNrOfPix = read_only_field(8, this);
  hf->addRow(QStringLiteral("Number Of Pixels per Channel:"), EditNrOfPix);
  PageControlHardWare->addTab(hardware, QStringLiteral("Hardware Settings"));

  auto* channel_page = new QWidget;
  auto* cl = new QVBoxLayout(channel_page);
  auto* group = new QGroupBox(QStringLiteral("Spectrometer Channel"));
  auto* gl = new QGridLayout(group);
  // The group makes the eight buttons exclusive and gives each its channel number as id, which is
  // the value stored in the model.
  auto* buttons = new QButtonGroup(this);
  for (int c = 0; c < 8; ++c) {
    RadioGroupWLChan[c] = new QRadioButton(c == 0 ? QStringLiteral("Master") : QStringLiteral("Slave%1").arg(c));
    buttons->addButton(RadioGroupWLChan[c], c);
    // Two rows of four: channel 5, "Slave5", goes to row 1, column 1.
    gl->addWidget(RadioGroupWLChan[c], c / 4, c % 4);
  }
  cl->addWidget(group);
  auto* cf = new QFormLayout;
  // Creates the editor through the reference to the member pointer, with the permitted range as a
  // label behind it if a hint is given. The hint is text only; nothing here enforces it.
  auto edit = [&](const char* label, QLineEdit*& e, const char* hint) {
    e = new QLineEdit;
    if (hint) {
      auto* row = new QHBoxLayout;
      row->addWidget(e);
      row->addWidget(new QLabel(QString::fromLatin1(hint)));
      cf->addRow(QString::fromLatin1(label), row);
    } else {
      cf->addRow(QString::fromLatin1(label), e);
    }
  };
  edit("Intercept", EditI, nullptr);
  edit("First Coefficient", Editx1, nullptr);
  edit("Second Coefficient", Editx2, nullptr);
  edit("Third Coefficient", Editx3, nullptr);
  edit("Fourth Coefficient", Editx4, nullptr);
  edit("Gain", EditG, "1 to 5");
  edit("Offset", EditO, "-300 to 300");
  edit("Start Pixel", EditSP, nullptr);
  edit("End Pixel", EditEP, nullptr);
  cl->addLayout(cf);
  PageControlHardWare->addTab(channel_page, QStringLiteral("Channel Settings"));

  OKBtn = new QPushButton(QStringLiteral("OK"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"));
  OKBtn->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControlHardWare);
  layout->addLayout(row);

  // The channel number must be stored before the handler runs, as the handler takes no argument.
  // One set of editors serves all eight channels, so refresh() then loads the texts for the chosen
  // one.
  connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
    model_.RadioGroupWLChan = id;
    model_.RadioGroupWLChanClick();
    refresh();
  });
  // These bindings need the editors created above, as leave() connects to the pointer it is given.
  leave(EditNrOfChan, model_.EditNrOfChan, &TAVS_HardwareF::EditNrOfChanExit);
  leave(Editx1, model_.Editx1, &TAVS_HardwareF::Editx1Exit);
  leave(Editx2, model_.Editx2, &TAVS_HardwareF::Editx2Exit);
  leave(Editx3, model_.Editx3, &TAVS_HardwareF::Editx3Exit);
  leave(Editx4, model_.Editx4, &TAVS_HardwareF::Editx4Exit);
  leave(EditI, model_.EditI, &TAVS_HardwareF::EditIExit);
  leave(EditG, model_.EditG, &TAVS_HardwareF::EditGExit);
  leave(EditO, model_.EditO, &TAVS_HardwareF::EditOExit);
  leave(EditSP, model_.EditSP, &TAVS_HardwareF::EditSPExit);
  leave(EditEP, model_.EditEP, &TAVS_HardwareF::EditEPExit);
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    // The model decides whether OK may close the dialog; if it returns false the dialog stays open
    // with the entries in place.
    if (model_.OKBtnClick()) accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    model_.CancelBtnClick();
    reject();
  });
}

// Binds an editor to one model string and its exit handler. The lambda keeps a reference to that
// string, so text must be a member of the model and not a temporary.
void Tv_AVS_HardwareF::leave(QLineEdit* edit, std::string& text, void (TAVS_HardwareF::*handler)()) {
  connect(edit, &QLineEdit::editingFinished, this, [this, edit, &text, handler] {
    // editingFinished also comes when the user merely passes through a field. setText() clears the
    // modified flag, so the handler runs only after real typing, and clearing the flag here
    // prevents a second run for the same edit.
    if (!edit->isModified()) return;
    edit->setModified(false);
    // The string is stored first because the handler takes no argument.
    text = ss(edit->text());
    (model_.*handler)();
  });
}

void Tv_AVS_HardwareF::showEvent(QShowEvent* event) {
  // FormShow() comes first so that refresh() copies the state it leaves, and both precede the base
  // class so that the dialog appears filled.
  model_.FormShow();
  refresh();
  QDialog::showEvent(event);
}

// Copies model to widgets. Text that has been typed but not yet passed on by leave() would be
// overwritten.
void Tv_AVS_HardwareF::refresh() {
  EditNrOfChan->setText(qs(model_.EditNrOfChan));
  EditNrOfPix->setText(qs(model_.EditNrOfPix));
  edtDetectorName->setText(qs(model_.edtDetectorName));
  // An index outside 0 to 7 leaves the buttons as they are instead of reading past the array.
  // setChecked() does not emit idClicked, so the channel handler is not run again from here.
  if (model_.RadioGroupWLChan >= 0 && model_.RadioGroupWLChan < 8) RadioGroupWLChan[model_.RadioGroupWLChan]->setChecked(true);
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {Editx1, &model_.Editx1}, {Editx2, &model_.Editx2}, {Editx3, &model_.Editx3},
      {Editx4, &model_.Editx4}, {EditI, &model_.EditI},   {EditG, &model_.EditG},
      {EditO, &model_.EditO},   {EditSP, &model_.EditSP}, {EditEP, &model_.EditEP}};
  for (const auto& [edit, text] : fields) edit->setText(qs(*text));
}

Tv_avantes_vis_window::Tv_avantes_vis_window(Tavantes_spectrometer& model) : Tv_spectrometer_window(model), vis_(model) {
  add_commands({{"parameters", QStringLiteral("Parameters"), {}, [this] { show_parameter_form(); }}});
}

// The window is created at the first call and reused afterwards, so it keeps its size and
// position. It refers to the parameter object of that first call, which must therefore stay the
// same object. As a child it is deleted with this window.
void Tv_avantes_vis_window::show_parameter_form() {
  vis_.Parameters1Click();
  if (!form_window_) form_window_ = new Tv_avantes_parameters_window(*vis_.the_parameters, this);
  // Needed for a reused window, which would otherwise show the values from its last use.
  form_window_->refresh();
  form_window_->show();
  form_window_->raise();
}

// ----- Avantes Vis/NIR -----

Tavantes_vis_nir_dialog::Tavantes_vis_nir_dialog(QWidget* parent) : TBasic_dialog(parent) {
  // Creates the editor, stores it in the member and also returns it, so that the call can stand
  // directly inside addRow().
  auto field = [this](QLineEdit*& e) {
    e = new QLineEdit;
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(12 * fontMetrics().averageCharWidth() + 12);
    return e;
  };
  auto* range = new QGroupBox(QStringLiteral("Output wavelength range [nm]"));
  auto* rf = new QFormLayout(range);
  rf->addRow(QStringLiteral("Minimum:"), field(wl_min));
  rf->addRow(QStringLiteral("Maximum:"), field(wl_max));
  rf->addRow(QStringLiteral("Number of points:"), field(np));
  auto* spectrometers = new QHBoxLayout;
  // The tuples carry the addresses of the member pointers, because the editors do not exist yet;
  // field(*it) and field(*avg) then fill in the members themselves.
  for (auto [title, it, avg] : {std::tuple{"Spectrometer Vis", &it_vis, &avg_vis},
                                std::tuple{"Spectrometer NIR", &it_nir, &avg_nir}}) {
    auto* box = new QGroupBox(QString::fromLatin1(title));
    auto* bf = new QFormLayout(box);
    bf->addRow(QStringLiteral("Integration time [ms]:"), field(*it));
    bf->addRow(QStringLiteral("Averaging [number of spectra]"), field(*avg));
    spectrometers->addWidget(box);
  }
  auto* general = new QFormLayout;
  general->addRow(QStringLiteral("Number of scans:"), field(scans));
  general->addRow(QStringLiteral("Wavelength transition Vis / NIR:"), field(wl_transition));
  auto* timeout = new QGroupBox(QStringLiteral("Timeout:"));
  auto* tf = new QFormLayout(timeout);
  tf->addRow(QStringLiteral("Check interval [ms]:"), field(time_out_ms));
  tf->addRow(QStringLiteral("Check repetitions:"), field(time_out_repetitions));
  content_layout()->addWidget(range);
  content_layout()->addLayout(spectrometers);
  content_layout()->addLayout(general);
  content_layout()->addWidget(timeout);
  setWindowTitle(QStringLiteral("Avantes Vis/Nir parameters"));
}

// Fills the editors from the my_ members, so those must be set before the dialog is run. The texts
// written here are parsed again by user_values_are_ok().
void Tavantes_vis_nir_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  wl_min->setText(qs(single_to_string(my_wl_min, 8, 1)));
  wl_max->setText(qs(single_to_string(my_wl_max, 8, 1)));
  np->setText(QString::number(my_np));
  it_vis->setText(qs(single_to_string(my_it_vis, 7, 2)));
  it_nir->setText(qs(single_to_string(my_it_nir, 7, 2)));
  avg_vis->setText(QString::number(my_avg_vis));
  avg_nir->setText(QString::number(my_avg_nir));
  scans->setText(QString::number(my_scans));
  wl_transition->setText(qs(single_to_string(my_transition_wl, 8, 2)));
  time_out_ms->setText(QString::number(my_time_out_ms));
  time_out_repetitions->setText(QString::number(my_time_out_repetitions));
}

// Checks all entries and takes them over only as a whole. If "abc" is entered for the number of
// points and everything else is valid, one warning appears, the result is false and no my_ member
// has changed.
bool Tavantes_vis_nir_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  bool ok = true;
  // Reports a field and notes the failure without stopping, so each unreadable field gets its own
  // message in one pass.
  auto warn = [&ok](QLineEdit* e) {
    user_interaction_service().show_message(
        "Warning", "Warning: " + ss(e->text()) + " could not be converted to a number.", message_kind::warning);
    ok = false;
  };
  // Parses as double and then narrows to float; surrounding spaces are allowed. On failure v is
  // left alone.
  auto real = [&](QLineEdit* e, float& v) {
    double d = 0.0;
    if (double_from_string(trim(ss(e->text())), d))
      v = static_cast<float>(d);
    else
      warn(e);
  };
  auto whole = [&](QLineEdit* e, std::int32_t& v) {
    if (!integer_from_string(trim(ss(e->text())), v)) warn(e);
  };
  // Parsing goes into local copies, so that a later failure cannot leave the members half updated.
  float lo = my_wl_min, hi = my_wl_max, a = my_it_vis, b = my_it_nir, t = my_transition_wl;
  std::int32_t n = my_np, av = my_avg_vis, an = my_avg_nir, s = my_scans, ms = my_time_out_ms,
               reps = my_time_out_repetitions;
  real(wl_min, lo);
  real(wl_max, hi);
  whole(np, n);
  real(it_vis, a);
  whole(avg_vis, av);
  real(it_nir, b);
  whole(avg_nir, an);
  whole(scans, s);
  real(wl_transition, t);
  whole(time_out_ms, ms);
  whole(time_out_repetitions, reps);
  // The output grid is made with this many points: keep it to what a
  // spectrum can hold.
  if (ok && (n < 2 || n > 100000)) {
    // Both limits are allowed: 2 and 100000 pass, 1 and 100001 are refused. The test is skipped
    // when a field could not be read, as that has already been reported.
    user_interaction_service().show_message("Warning", "Warning: the number of points must lie between 2 and 100000.",
                                            message_kind::warning);
    ok = false;
  }
  if (!ok) return false;
  // Reached only when every field was read and the number of points is in range.
  my_wl_min = lo, my_wl_max = hi, my_np = n, my_it_vis = a, my_avg_vis = av, my_it_nir = b, my_avg_nir = an;
  my_scans = s, my_transition_wl = t, my_time_out_ms = ms, my_time_out_repetitions = reps;
  return true;
}

// Registers one creator for both window families and sets the three dialog hooks. The hooks are
// assigned through the references the models return, so a later assignment would replace these
// functions.
void install_eta_avantes_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<Teta_main*>(&o)) return std::make_unique<Tv_eta_window>(*m);
    if (auto* m = dynamic_cast<Tavantes_spectrometer*>(&o)) return std::make_unique<Tv_avantes_vis_window>(*m);
    // A null result tells that the object belongs to neither family handled here.
    return nullptr;
  });
  Teta_main::parameter_dialog() = run_eta_parameter_dialog;
  Tavantes_parameters::hardware_dialog() = run_hardware_dialog;
  Tavantes_main_usb2_vis_nir::parameter_dialog() = run_vis_nir_dialog;
}
