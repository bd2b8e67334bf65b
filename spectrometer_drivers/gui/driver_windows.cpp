/*
 * Builds the device-specific windows and dialogs of the spectrometer drivers and registers them,
 * so that a model object gets the window that fits its class. The main windows extend a general
 * one with tool bars and commands that act on the model, then bring the display up to date by a
 * refresh or a redraw. Overridden refresh methods call the base version first and return early
 * while their own widgets are missing. The parameter dialogs are filled, run modally and read by
 * free functions that the drivers reach through hooks. A frame source adapter turns a numbered Qt
 * camera into one chosen by name.
 */
#include "spectrometer_drivers/gui/driver_windows.h"
#include "spectrometer_drivers/gui/as5216_setting_windows.h"

#include "spectrometer_drivers/gui/avaspec_form_window.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/gui/qt_frame_sources.h"
#include "core/gui/text_editors.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/gui/eta_avantes_windows.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/omt_spectrometer.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "core/gui/qt_strings.h"

namespace {


// A label on a tool bar with a little room on either side.
QLabel* panel_label(QToolBar* bar, const std::string& text) {
  auto* label = new QLabel(qs(text));
  label->setContentsMargins(6, 0, 6, 0);
  // The bar takes ownership of the label; the returned pointer serves only to change it later.
  bar->addWidget(label);
  return label;
}

// A widget on a tool bar is shown and hidden through its action.
void show_on_bar(QToolBar* bar, QWidget* w, bool visible) {
  // A widget that is not on this bar matches no action, and nothing changes.
  for (QAction* a : bar->actions())
    if (bar->widgetForAction(a) == w) a->setVisible(visible);
}

}  // namespace

// ----- Ocean -----

Tocean_parameter_dialog::Tocean_parameter_dialog(QWidget* parent) : QDialog(parent) {
  // The constructor only builds the fields. run_ocean_parameter_dialog loads them afterwards,
  // which replaces the starting values given here, such as the 60 ms.
  setWindowTitle(QStringLiteral("Parameters"));
  auto* form = new QFormLayout;
  int_time_editor = new QLineEdit(QStringLiteral("60"));
  form->addRow(QStringLiteral("Integration time [ms]"), int_time_editor);
  averaging_editor = new QLineEdit;
  auto* averaging = new QHBoxLayout;
  averaging->addWidget(new QLabel(QStringLiteral("Averaging over")));
  averaging->addWidget(averaging_editor);
  averaging->addWidget(new QLabel(QStringLiteral("spectra")));
  form->addRow(averaging);
  scan_editor = new QLineEdit;
  auto* scans = new QHBoxLayout;
  scans->addWidget(new QLabel(QStringLiteral("Averaging over")));
  scans->addWidget(scan_editor);
  scans->addWidget(new QLabel(QStringLiteral("scans")));
  form->addRow(scans);
  pixel_editor = new QLineEdit;
  auto* pixels = new QHBoxLayout;
  pixels->addWidget(new QLabel(QStringLiteral("Averaging over")));
  pixels->addWidget(pixel_editor);
  pixels->addWidget(new QLabel(QStringLiteral("pixels")));
  form->addRow(pixels);
  port_selector = new QComboBox;
  port_selector->addItems({QStringLiteral("Com 1"), QStringLiteral("Com 2"), QStringLiteral("Com 3"),
                           QStringLiteral("Com 4"), QString()});
  form->addRow(QStringLiteral("Port"), port_selector);
  baudrate_selector = new QComboBox;
  baudrate_selector->addItems({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                               QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")});
  form->addRow(QStringLiteral("Baud rate"), baudrate_selector);
  auto* channel = new QGroupBox(QStringLiteral("Channel"));
  auto* channels = new QHBoxLayout(channel);
  channel_a = new QCheckBox(QStringLiteral("Master"));
  channel_b = new QCheckBox(QStringLiteral("Slave 1"));
  channel_a->setChecked(true);
  channels->addWidget(channel_a);
  channels->addWidget(channel_b);
  // Clicking one channel box sets the other to the opposite state.
  connect(channel_a, &QCheckBox::clicked, this, [this](bool on) { channel_b->setChecked(!on); });
  // clicked, unlike toggled, is not emitted by setChecked, so the two handlers do not set each
  // other off. Unticking Master ticks Slave 1 and the other way round, which keeps exactly one of
  // them ticked.
  connect(channel_b, &QCheckBox::clicked, this, [this](bool on) { channel_a->setChecked(!on); });
  form->addRow(channel);
  serial_number_edit = new QLineEdit;
  form->addRow(QStringLiteral("Serial number"), serial_number_edit);
  fan_edit = new QCheckBox(QStringLiteral("Fan enabled"));
  cooler_edit = new QCheckBox(QStringLiteral("Cooler enabled"));
  high_gain_edit = new QCheckBox(QStringLiteral("High gain enabled"));
  form->addRow(fan_edit);
  form->addRow(cooler_edit);
  form->addRow(high_gain_edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The widgets above were made without a parent; adding them to the dialog's layout makes the
  // dialog their parent, so they are deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

namespace {

// Loads the entries into a fresh dialog, runs it modally and reads the fields back. Cancel gives
// an empty optional, which the caller can tell from an OK without changes.
std::optional<Tocean_main::parameter_entries> run_ocean_parameter_dialog(const Tocean_main::parameter_request& r) {
  Tocean_parameter_dialog d;
  d.setWindowTitle(qs(r.caption.empty() ? std::string("Parameters") : r.caption + ": parameters"));
  const Tocean_main::parameter_entries& e = r.entries;
  d.int_time_editor->setText(qs(e.integration_time));
  d.averaging_editor->setText(qs(e.spectrum_averaging));
  d.scan_editor->setText(qs(e.scan_averaging));
  d.pixel_editor->setText(qs(e.pixels));
  // A port that is not in the list gives -1, which leaves the box without a selection.
  const int port = d.port_selector->findText(qs(e.port));
  d.port_selector->setCurrentIndex(port);
  d.baudrate_selector->setCurrentIndex(e.baudrate_item);
  // Setting the boxes from code does not run their click handlers, so both have to be set here.
  d.channel_a->setChecked(e.channel_a);
  d.channel_b->setChecked(!e.channel_a);
  d.fan_edit->setChecked(e.fan);
  d.cooler_edit->setChecked(e.cooler);
  d.high_gain_edit->setChecked(e.high_gain);
  d.serial_number_edit->setText(qs(e.serial_number));
  // Port and baud rate are never passed to the driver.
  d.port_selector->setEnabled(false);
  d.baudrate_selector->setEnabled(false);
  d.channel_a->setEnabled(r.channel_enabled);
  d.channel_b->setEnabled(r.channel_enabled);
  // Disabled boxes keep their state and are still read below, so an option that cannot be changed
  // comes back as it was passed in.
  for (QCheckBox* b : {d.fan_edit, d.cooler_edit, d.high_gain_edit}) b->setEnabled(r.options_enabled);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  Tocean_main::parameter_entries out;
  out.integration_time = d.int_time_editor->text().toStdString();
  out.spectrum_averaging = d.averaging_editor->text().toStdString();
  out.scan_averaging = d.scan_editor->text().toStdString();
  out.pixels = d.pixel_editor->text().toStdString();
  out.port = d.port_selector->currentText().toStdString();
  out.baudrate_item = d.baudrate_selector->currentIndex();
  // Slave 1 needs no entry of its own, as its box is the opposite of this one.
  out.channel_a = d.channel_a->isChecked();
  out.fan = d.fan_edit->isChecked();
  out.cooler = d.cooler_edit->isChecked();
  out.high_gain = d.high_gain_edit->isChecked();
  out.serial_number = d.serial_number_edit->text().toStdString();
  return out;
}

}  // namespace

// ocean_ refers to the same object as the base window's model, but with its Ocean type, so the
// model must outlive the window.
Tv_ocean_window::Tv_ocean_window(Tocean_main& model) : Tv_spectrometer_window(model), ocean_(model) {
  addToolBarBreak();
  panel = addToolBar(QStringLiteral("Device"));
  adc_label = panel_label(panel, model.adc_label);
  spectrometer_label = panel_label(panel, model.spectrometer_label);
  serial_number_label = panel_label(panel, model.serial_number_label);
  temperature_label = panel_label(panel, model.temperature_label);
  overexposed_label = panel_label(panel, model.overexposed_label);
  overexposed_label->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
  add_commands({{"workbook.export_original_wavelength", QStringLiteral("Export original wavelength"),
                 QStringLiteral("Workbook"), [this] { ocean_.Exportoriginalwavelength1Click(); }}});
  // While this constructor runs, the call reaches this class's refresh even when an omni window is
  // being made. That subclass therefore calls refresh again at its own end.
  refresh();
}

void Tv_ocean_window::refresh() {
  Tv_spectrometer_window::refresh();
  // A refresh that arrives before the device bar is built has nothing to fill.
  if (!adc_label) return;
  adc_label->setText(qs(ocean_.adc_label));
  spectrometer_label->setText(qs(ocean_.spectrometer_label));
  // The model keeps the bare number; the prefix is added for display only.
  serial_number_label->setText(QStringLiteral("Serial number: ") + qs(ocean_.serial_number_label));
  // Visibility is a separate flag in the model, so the text is kept up to date even while its
  // label is hidden.
  show_on_bar(panel, serial_number_label, ocean_.serial_number_label_visible);
  temperature_label->setText(qs(ocean_.temperature_label));
  show_on_bar(panel, temperature_label, ocean_.temperature_label_visible);
  overexposed_label->setText(qs(ocean_.overexposed_label));
  show_on_bar(panel, overexposed_label, ocean_.overexposed_label_visible);
}

Tv_ocean_omni_window::Tv_ocean_omni_window(Tocean_omni_spectrometer& model) : Tv_ocean_window(model), omni_(model) {
  // The controller labels belong to the driver library's controllers, not to OmniDriver.
  show_on_bar(panel, adc_label, false);
  // Hiding them once is enough, because the inherited refresh changes the text of these two labels
  // but not their visibility.
  show_on_bar(panel, spectrometer_label, false);
  add_toolbar_commands({{"toolbar.search_spectrometers", QStringLiteral("Search spectrometers"), {},
                         [this] {
                           // The search works on the model; the refresh after it rebuilds the
                           // visible list from the model's ids.
                           omni_.search_spectrometers();
                           refresh();
                         }}},
                       panel);
  spectrometer_ids = new QListWidget;
  // Room for about four entries: with a text height of 16 the limit is 4 * 16 + 8 = 72 pixels.
  // Longer lists scroll.
  spectrometer_ids->setMaximumHeight(4 * fontMetrics().height() + 8);
  spectrometer_ids->setMinimumWidth(22 * fontMetrics().averageCharWidth());
  panel->addWidget(spectrometer_ids);
  connect(spectrometer_ids, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means that no row is current, which is no choice to pass on to the model.
    if (row >= 0) omni_.spectrometer_idsClick(row);
  });
  // The parameter button takes the selected spectrometer first.
  set_command_handler("toolbar.conf", [this] {
    omni_.SpeedButton2Click();
    refresh();
  });
  refresh();
}

void Tv_ocean_omni_window::refresh() {
  Tv_ocean_window::refresh();
  if (!spectrometer_ids) return;
  // clear and setCurrentRow change the current row, and the signal for that would select a
  // spectrometer in the model merely because the list was redrawn. The blocker lasts until the
  // function returns.
  const QSignalBlocker block(spectrometer_ids);
  spectrometer_ids->clear();
  for (const std::string& id : omni_.spectrometer_ids) spectrometer_ids->addItem(qs(id));
  spectrometer_ids->setCurrentRow(omni_.selected_id);
}

// ----- tec5 controllers -----

Tv_tec5_controller_window::Tv_tec5_controller_window(Ttec5_spectrometer_controller& model)
    : y_field_window<Tgeneric_y_field>(model), controller_(model) {
  // The plot-parameter button of the controller does nothing.
  graph_para_button->setVisible(false);
  // One row of buttons is built per channel. Channels are numbered from 1 as in the model, while
  // grid rows and buttons_ start at 0, hence each c - 1 below.
  addToolBarBreak();
  QToolBar* bar = addToolBar(QStringLiteral("Channels"));
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 2, 4, 2);
  static const char* const captions[] = {"Sample", "Reference", "Dark", "Correction", "Int. time", "Averaging"};
  for (int c = 1; c <= model.channels(); ++c) {
    grid->addWidget(new QLabel(QStringLiteral("Channel %1").arg(c)), c - 1, 0);
    std::vector<QPushButton*> row;
    // The order of the captions fixes the meaning of row[0] to row[5] in the connections below and
    // of the second argument of channel_button. Change them together.
    for (int b = 0; b < 6; ++b) {
      auto* button = new QPushButton(QString::fromUtf8(captions[b]));
      grid->addWidget(button, c - 1, b + 1);
      row.push_back(button);
    }
    // The channel number is captured by value, because the loop variable is gone when a button is
    // clicked. Sample, reference and dark go through after, which rescales and redraws; the other
    // three call the controller without that step.
    connect(row[0], &QPushButton::clicked, this, [this, c] { after([this, c] { controller_.sample_click(c); }); });
    connect(row[1], &QPushButton::clicked, this, [this, c] { after([this, c] { controller_.reference_click(c); }); });
    connect(row[2], &QPushButton::clicked, this, [this, c] { after([this, c] { controller_.dark_click(c); }); });
    connect(row[3], &QPushButton::clicked, this, [this, c] { controller_.slave(c).corr->show(); });
    connect(row[4], &QPushButton::clicked, this, [this, c] { controller_.int_time_click(c); });
    connect(row[5], &QPushButton::clicked, this, [this, c] { controller_.averaging_click(c); });
    buttons_.push_back(row);
  }
  setup_button = new QPushButton(QStringLiteral("Setup"));
  // Column 0 holds the channel label and columns 1 to 6 the buttons, so Setup goes in column 7.
  // The stretch in column 8 takes up the spare width and keeps the buttons together on the left.
  grid->addWidget(setup_button, 0, 7);
  connect(setup_button, &QPushButton::clicked, this, [this] { after([this] { controller_.SpeedButton2Click(); }); });
  grid->setColumnStretch(8, 1);
  bar->addWidget(panel);
  const QString options = QStringLiteral("&Options");
  command_table rows;
  // The command id ends in the channel number, so channel 2 gives options.channel_assignment_2.
  // Ids have to differ between channels for a command to be found by its id.
  for (int c = 1; c <= model.channels(); ++c)
    rows.push_back({"options.channel_assignment_" + std::to_string(c),
                    c == 1 ? QStringLiteral("Set channel assignment 1 ") : QStringLiteral("Set channel assignment %1").arg(c),
                    options, [this, c] { controller_.set_channel_assignment(c); }});
  rows.push_back({"options.graphics_options", QStringLiteral("Graphics options"), options, [this] {
                    // The program's text editor window; closing it takes its text.
                    if (user_interaction_service().interactive()) {
                      // The options are stored as separate lines but edited as one text, so a
                      // newline is put after each. The controller takes the edited text back as a
                      // whole.
                      std::string text;
                      for (const std::string& line : controller_.graphics_options) text += line + "\n";
                      controller_.set_graphics_options_text(edit_in_text_editor("Graphics options", text));
                    } else {
                      // Taken when the interaction service is not interactive; no editor window is
                      // opened from here.
                      controller_.edit_graphics_options();
                    }
                    redraw();
                  }});
  add_commands(std::move(rows));
}

// channel counts from 1 and which from 0 in the order of the captions, so (2, 1) is the Reference
// button of channel 2. Numbers out of range throw std::out_of_range; that includes channel 0,
// whose index wraps round to a huge value.
QPushButton* Tv_tec5_controller_window::channel_button(int channel, int which) const {
  return buttons_.at(static_cast<std::size_t>(channel - 1)).at(static_cast<std::size_t>(which));
}

void Tv_tec5_controller_window::after(const std::function<void()>& action) {
  action();
  // Rescales the fields of all channels, not just the one clicked, because the Setup button comes
  // through here too and names no channel. The cast gives the pointers in the braced list one
  // common type, which the range loop needs to deduce it.
  for (int c = 1; c <= controller_.channels(); ++c)
    for (Tgeneric_y_field* f : {static_cast<Tgeneric_y_field*>(&controller_.slave(c)), controller_.slave(c).ref.get(),
                                controller_.slave(c).dark.get()})
      f->auto_scale_graphics(true, true);
  redraw();
}

// ----- MiniScan -----

Tv_miniscan_window::Tv_miniscan_window(Tminiscan_data& model) : y_field_window<Tgeneric_y_field>(model) {
  // Import, range and the two workbook imports are not offered.
  Import1->menuAction()->setVisible(false);
  range_action->setVisible(false);
  Import2->setVisible(false);
  Importxyfromlefttoright1->setVisible(false);
  const QString options = QStringLiteral("&Options");
  // The handler keeps a reference to the model, so the model has to outlive this window.
  command_table rows = {{"options.connection_parameters", QStringLiteral("Connection parameters"), options,
                         [&model] { model.serial_port.Pick_port_only(); }}};
  // The mirror command belongs to one special model class. The cast gives null for other models,
  // and the row is then left out of the menu.
  if (auto* c1 = dynamic_cast<Tminiscan_special1*>(&model))
    rows.push_back({"options.mirror_reflectance", QStringLiteral("Mirror reflectance"), options,
                    [c1] { c1->Mirrorreflectance1Click(); }});
  add_commands(std::move(rows));
}

// ----- Minolta -----

// The instrument measures reflectance only: "Initialize" and
// "Communication" stand beside Measure Reflectance, Scan and Learn.
Tv_minolta_window::Tv_minolta_window(Tminolta_main& model)
    : Tv_spectrometer_window(model, [this, &model](command_table& rows) {
        // This may run while the base window is still being constructed, so it only stores the
        // this pointer in a handler and calls nothing on it. Commands that do not apply are marked
        // hidden and stay in the table.
        for (window_command& c : rows)
          if (c.id == "toolbar.measure_transmittance" || c.id == "toolbar.measure_emission" ||
              c.id == "toolbar.measure_dark" || c.id == "toolbar.measure_background" || c.id == "toolbar.timer")
            c.hidden = true;
        // The result is used directly, so the base window's rows have to contain toolbar.conf.
        const auto conf = std::find_if(rows.begin(), rows.end(), [](const window_command& c) { return c.id == "toolbar.conf"; });
        // The row is changed before the insert below, since inserting can invalidate the iterator.
        conf->caption = QStringLiteral("Communication");
        conf->handler = [this, &model] {
          model.Parameters1Click();
          refresh();
        };
        // Inserting at conf puts Initialize directly in front of Communication.
        rows.insert(conf, {"toolbar.initialize", QStringLiteral("Initialize"), {}, [&model] { model.initializations(); }});
      }) {
  // The tick is read from the model's own flag through a function; no second copy is kept here
  // that could get out of step.
  add_commands({{.id = "options.log_transfer_data", .caption = QStringLiteral("log transfer data"),
                 .menu = QStringLiteral("&Options"), .handler = [&model] { model.logtransferdata1Click(); },
                 .checked_when = [&model] { return model.log_transfer_data; }}});
}

// ----- webcam -----

Tcamera_control_window::Tcamera_control_window(Tpublic_lab_diy_spectrometer& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(QStringLiteral("Camera"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  ComboBox_Cams = new QComboBox;
  ComboBox_Cams->setMinimumContentsLength(24);
  row->addWidget(ComboBox_Cams, 1);
  SpeedButton_RunVideo = new QPushButton(QStringLiteral("Run video"));
  row->addWidget(SpeedButton_RunVideo);
  layout->addLayout(row);
  frame_video1 = new QLabel;
  frame_video1->setMinimumSize(320, 240);
  frame_video1->setAlignment(Qt::AlignCenter);
  frame_video1->setStyleSheet(QStringLiteral("background: black; color: white"));
  layout->addWidget(frame_video1, 1);
  connect(SpeedButton_RunVideo, &QPushButton::clicked, this, [this] {
    // The camera is passed by name, so its position in the box does not have to match any device
    // number.
    model_.start_camera(ComboBox_Cams->currentText().toStdString());
    refresh();
  });
  refresh();
}

void Tcamera_control_window::refresh() {
  // The constructor already calls this, so the_camera must exist before the dialog is made.
  Tcamera_control& camera = *model_.the_camera;
  {
    // Rebuilding the list is not a choice by the user, so the box's signals are held back. The
    // inner braces end that before the picture is drawn.
    const QSignalBlocker block(ComboBox_Cams);
    ComboBox_Cams->clear();
    for (const std::string& name : camera.ComboBox_Cams) ComboBox_Cams->addItem(qs(name));
    // A selected name that is no longer in the list gives -1, which shows no selection.
    ComboBox_Cams->setCurrentIndex(ComboBox_Cams->findText(qs(camera.selected)));
  }
  // The frame the last spectrum was read from, with its row marked.
  const video_frame& f = model_.video_image;
  // The pixel count has to match the size, because the loops below read width times height values;
  // a frame that is empty or only partly set up gets the text instead. The factors are cast before
  // they are multiplied, so the product is not computed in int.
  if (f.width > 0 && f.height > 0 && f.rgb.size() == static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height)) {
    QImage image(f.width, f.height, QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      // Format_RGB32 wants the unused top byte to be 0xFF, so the pixel 0x302010 is stored as
      // 0xFF302010.
      for (int x = 0; x < f.width; ++x) line[x] = 0xFF000000u | f.at(x, y);
    }
    // Fits the picture into 640 by 480, twice the label's minimum size, whatever size the label
    // has now. A frame of 1280 by 720 becomes 640 by 360.
    frame_video1->setPixmap(QPixmap::fromImage(image.scaled(frame_video1->minimumSize() * 2, Qt::KeepAspectRatio)));
  } else {
    // Setting a text also removes an earlier picture from the label, so no old frame stays on
    // view.
    frame_video1->setText(camera.running ? QStringLiteral("No frame yet") : QStringLiteral("No video"));
  }
}

Tv_public_lab_window::Tv_public_lab_window(Tpublic_lab_diy_spectrometer& model)
    : Tv_spectrometer_window(model), webcam_(model) {
  addToolBarBreak();
  QToolBar* bar = addToolBar(QStringLiteral("Video row"));
  y_offset_label = panel_label(bar, model.y_offset_label);
  // The up arrow moves the row read up in the image (a smaller offset).
  add_toolbar_commands({{.id = "toolbar.row_up", .caption = QStringLiteral("\u25B2"),
                          .handler =
                              [this] {
                                // The three row commands change the offset in the model and then
                                // refresh, because the label is rewritten only there.
                                webcam_.decrease_y_offset();
                                refresh();
                              },
                          .tip = QStringLiteral("Read the row above")},
                         {.id = "toolbar.row_down", .caption = QStringLiteral("\u25BC"),
                          .handler =
                              [this] {
                                webcam_.increase_y_offset();
                                refresh();
                              },
                          .tip = QStringLiteral("Read the row below")},
                         {"toolbar.row_set", QStringLiteral("Set"), {},
                          [this] {
                            webcam_.edit_y_offset();
                            refresh();
                          }}},
                       bar);
  add_commands({{"camera", QStringLiteral("Camera"), {}, [this] { show_camera(); }}});
  refresh();
}

void Tv_public_lab_window::show_camera() {
  // Made on first use and then kept. Closing a dialog merely hides it, and as a child of this
  // window it is deleted along with it.
  if (!camera_) camera_ = new Tcamera_control_window(webcam_, this);
  // Updated before it is shown, so that it opens with the present camera list and frame.
  camera_->refresh();
  camera_->show();
}

void Tv_public_lab_window::refresh() {
  Tv_spectrometer_window::refresh();
  // The label is made after the base constructor has finished, so a refresh that comes before that
  // ends here.
  if (!y_offset_label) return;
  y_offset_label->setText(qs(webcam_.y_offset_label));
  // The open or hidden camera dialog is updated along with the window, which keeps its picture in
  // step with the model.
  if (camera_) camera_->refresh();
}

// ----- the webcam's camera -----

qt_webcam_frame_source::qt_webcam_frame_source(std::unique_ptr<zamp_video::frame_source> inner)
    : inner_(std::move(inner)) {}

std::vector<std::string> qt_webcam_frame_source::cameras() { return inner_->devices(); }

bool qt_webcam_frame_source::start(const std::string& camera) {
  // The list is copied once, so that the iterators compared and subtracted below belong to the
  // same vector.
  const std::vector<std::string> names = inner_->devices();
  const auto it = std::find(names.begin(), names.end(), camera);
  // The inner source counts devices from 1 and returns 0 on success. With cameras A and B, B is
  // found at offset 1 and started as number 2. An unknown name gives false without starting
  // anything, and of two equal names the first is taken.
  return it != names.end() && inner_->start(static_cast<int>(it - names.begin()) + 1) == 0;
}

bool qt_webcam_frame_source::grab(video_frame& frame) {
  const auto f = inner_->current_frame();
  // On false the caller's frame is left untouched, so check the result before using it as a new
  // picture.
  if (!f || f->empty()) return false;
  frame.width = f->width;
  frame.height = f->height;
  frame.rgb.resize(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height));
  for (std::size_t i = 0; i < frame.rgb.size(); ++i) {
    // Three bytes per pixel, with the rows following each other without padding, so pixel 2 starts
    // at byte 6.
    const std::uint8_t* p = f->bgr.data() + 3 * i;
    // The bytes come in the order blue, green, red and are packed with red on top: 0x10, 0x20,
    // 0x30 give 0x302010. The top byte stays zero.
    frame.rgb[i] = (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
  }
  return true;
}

// ----- the omt parameters -----

Tomt_parameters::Tomt_parameters(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dialog"));
  auto* form = new QFormLayout(this);
  device_id_edit = new QLineEdit(this);
  integration_time_edit = new QLineEdit(this);
  averaging_edit = new QLineEdit(this);
  form->addRow(QStringLiteral("Device ID:"), device_id_edit);
  form->addRow(QStringLiteral("Integration time [ms]"), integration_time_edit);
  auto* averaging_row = new QHBoxLayout;
  averaging_row->addWidget(new QLabel(QStringLiteral("Average over "), this));
  averaging_row->addWidget(averaging_edit);
  averaging_row->addWidget(new QLabel(QStringLiteral("spectra"), this));
  form->addRow(averaging_row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

static Tomt_main::parameter_texts run_omt_parameters(const Tomt_main::parameter_texts& in) {
  // The active window becomes the parent, which keeps the dialog in front of it. If no window is
  // active the parent is null, which Qt accepts for a top-level dialog.
  Tomt_parameters d(QApplication::activeWindow());
  d.device_id_edit->setText(qs(in.device));
  d.integration_time_edit->setText(qs(in.integration_time));
  d.averaging_edit->setText(qs(in.averaging));
  d.exec();
  // OK and Cancel alike: the fields as the person left them.
  return {in.device, d.integration_time_edit->text().toStdString(), d.averaging_edit->text().toStdString()};
}

// ----- the factory -----

void install_driver_windows() {
  install_as5216_setting_windows();
  // Latest first: the most derived windows are added last.
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<Tminiscan_data*>(&o)) return std::make_unique<Tv_miniscan_window>(*m);
    if (auto* m = dynamic_cast<Tminolta_main*>(&o)) return std::make_unique<Tv_minolta_window>(*m);
    if (auto* m = dynamic_cast<Tpublic_lab_diy_spectrometer*>(&o)) return std::make_unique<Tv_public_lab_window>(*m);
    if (auto* m = dynamic_cast<Ttec5_spectrometer_controller*>(&o)) return std::make_unique<Tv_tec5_controller_window>(*m);
    // Has to stand before the Tocean_main test: an omni spectrometer is also a Tocean_main and
    // would otherwise get the plain Ocean window, without the list of spectrometers.
    if (auto* m = dynamic_cast<Tocean_omni_spectrometer*>(&o)) return std::make_unique<Tv_ocean_omni_window>(*m);
    if (auto* m = dynamic_cast<Tocean_main*>(&o)) return std::make_unique<Tv_ocean_window>(*m);
    // Null tells the caller that the object is of none of these classes.
    return nullptr;
  });
  // The accessors return references to the drivers' dialog hooks, so these assignments replace
  // whatever was installed before.
  Tocean_main::parameter_dialog() = run_ocean_parameter_dialog;
  Tomt_main::parameter_dialog() = run_omt_parameters;
  set_installed_frame_source_factory([] {
    // Each call makes a new adapter that owns a Qt camera source of its own, so two users do not
    // share a running camera object.
    return std::make_unique<qt_webcam_frame_source>(std::make_unique<zamp_video::qt_camera_frame_source>());
  });
  install_eta_avantes_windows();
  install_avaspec_form_windows();
}
