#include "core/gui/plot_parameter_dialog.h"

#include "core/gui/basic_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s).trimmed(); }
std::string ss(const QLineEdit* e) { return e->text().toStdString(); }

bool read_number(const QLineEdit* e, float& v) {
  if (number_from_string(ss(e), v)) return true;
  v = 0.0f;
  return false;
}
bool read_int16(const QLineEdit* e, std::int16_t& v) {
  std::int32_t i = 0;
  const bool ok = integer_from_string(ss(e), i);
  v = static_cast<std::int16_t>(ok ? i : 0);
  return ok;
}

}  // namespace

Tplotparameter_dialog::Tplotparameter_dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("2D graphics parameters"));
  auto* top = new QVBoxLayout(this);
  auto* general = new QGroupBox(QStringLiteral("Graph"), this);
  auto* g = new QGridLayout(general);
  const auto edit = [this](int chars) {
    auto* e = new QLineEdit(this);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
    return e;
  };
  title = edit(30);
  title_height = edit(5);
  Frame_mode = edit(3);
  Line_mode = edit(3);
  grid_line_mode = edit(3);
  pen_data = edit(3);
  pen_frame = edit(3);
  pen_grid = edit(3);
  g->addWidget(new QLabel(QStringLiteral("Title:")), 0, 0);
  g->addWidget(title, 0, 1, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Height:")), 0, 4);
  g->addWidget(title_height, 0, 5);
  g->addWidget(new QLabel(QStringLiteral("Frame mode:")), 1, 0);
  g->addWidget(Frame_mode, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Line mode:")), 1, 2);
  g->addWidget(Line_mode, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Grid line mode:")), 1, 4);
  g->addWidget(grid_line_mode, 1, 5);
  g->addWidget(new QLabel(QStringLiteral("Pen data:")), 2, 0);
  g->addWidget(pen_data, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("Pen frame:")), 2, 2);
  g->addWidget(pen_frame, 2, 3);
  g->addWidget(new QLabel(QStringLiteral("Pen grid:")), 2, 4);
  g->addWidget(pen_grid, 2, 5);
  top->addWidget(general);

  axes_row = new QHBoxLayout;
  add_axis_panel(x, QStringLiteral("x-axis"));
  add_axis_panel(y, QStringLiteral("y-axis"));
  top->addLayout(axes_row);

  QHBoxLayout* buttons = ok_cancel_row(this, this, OKBtn, CancelBtn);
  load_button = new QPushButton(QStringLiteral("Load"), this);
  Save_button = new QPushButton(QStringLiteral("Save"), this);
  buttons->insertWidget(0, Save_button);
  buttons->insertWidget(0, load_button);
  top->addLayout(buttons);
  connect(load_button, &QPushButton::clicked, this, [this] { load_buttonClick(); });
  connect(Save_button, &QPushButton::clicked, this, [this] { Save_buttonClick(); });
}

QGroupBox* Tplotparameter_dialog::add_axis_panel(axis_controls& a, const QString& caption) {
  const auto edit = [this](int chars) {
    auto* e = new QLineEdit(this);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
    return e;
  };
  auto* box = new QGroupBox(caption, this);
  auto* f = new QFormLayout(box);
  a.text = edit(16);
  a.height = edit(5);
  a.unit = edit(8);
  a.factor = edit(10);
  a.minimum = edit(10);
  a.maximum = edit(10);
  a.ticks = edit(10);
  a.decimals = edit(3);
  a.offset = edit(8);
  a.length = edit(8);
  a.log = new QCheckBox(QStringLiteral("logarithmic scale"), this);
  a.factor_label = new QLabel(QStringLiteral("Unit factor:"));
  a.ticks_label = new QLabel(QStringLiteral("Tick spacing:"));
  a.decimals_label = new QLabel(QStringLiteral("Decimals:"));
  f->addRow(QStringLiteral("Text:"), a.text);
  f->addRow(QStringLiteral("Height:"), a.height);
  f->addRow(QStringLiteral("Unit:"), a.unit);
  f->addRow(a.factor_label, a.factor);
  f->addRow(QStringLiteral("Minimum:"), a.minimum);
  f->addRow(QStringLiteral("Maximum:"), a.maximum);
  f->addRow(a.ticks_label, a.ticks);
  f->addRow(a.decimals_label, a.decimals);
  f->addRow(QStringLiteral("Offset:"), a.offset);
  f->addRow(QStringLiteral("Length:"), a.length);
  f->addRow(a.log);
  connect(a.log, &QCheckBox::clicked, this, [this] { check_status(); });
  axes_row->addWidget(box);
  return box;
}

void Tplotparameter_dialog::copy_parameters(const xy_plotparameter_object& p) {
  title->setText(qs(p.title));
  title_height->setText(qs(single_to_string(p.title_height, 4, 1)));
  Frame_mode->setText(qs(integer_to_string(p.frame_mode, 2)));
  Line_mode->setText(qs(integer_to_string(p.line_mode, 2)));
  grid_line_mode->setText(qs(integer_to_string(p.grid_line_mode, 2)));
  pen_data->setText(qs(integer_to_string(p.pen_data, 2)));
  pen_frame->setText(qs(integer_to_string(p.pen_frame, 2)));
  pen_grid->setText(qs(integer_to_string(p.pen_grid, 2)));
  fill_axis_controls(x, *p.x_axis);
  fill_axis_controls(y, *p.y_axis);
  check_status();
}

void Tplotparameter_dialog::fill_axis_controls(axis_controls& c, const axis_object& a) {
  c.text->setText(qs(a.text));
  c.unit->setText(qs(a.unit_str));
  c.height->setText(qs(single_to_string(a.letter_height, 4, 1)));
  c.factor->setText(qs(single_to_string(a.factor, 10, -1)));
  c.decimals->setText(qs(integer_to_string(a.decimals, 2)));
  const int d = a.decimals >= 0 ? a.decimals + 2 : -1;
  const float f = a.factor != 0.0f ? a.factor : 1.0f;
  c.minimum->setText(qs(single_to_string(a.data_min / f, 10, d)));
  c.maximum->setText(qs(single_to_string(a.data_max / f, 10, d)));
  c.ticks->setText(qs(single_to_string(a.tick_length / f, 10, d)));
  c.offset->setText(qs(single_to_string(a.offset, 8, 2)));
  c.length->setText(qs(single_to_string(a.len, 8, 2)));
  c.log->setChecked(a.decimals < 0);
}

bool Tplotparameter_dialog::take_axis_controls(const axis_controls& c, axis_object& a) {
  bool ok = true;
  a.text = ss(c.text);
  a.unit_str = ss(c.unit);
  ok &= read_number(c.factor, a.factor);
  ok &= read_number(c.height, a.letter_height);
  ok &= read_int16(c.decimals, a.decimals);
  float v = 0.0f;
  ok &= read_number(c.minimum, v);
  a.data_min = v * a.factor;
  ok &= read_number(c.maximum, v);
  a.data_max = v * a.factor;
  ok &= read_number(c.ticks, v);
  a.tick_length = v * a.factor;
  ok &= read_number(c.offset, a.offset);
  ok &= read_number(c.length, a.len);
  if (a.data_min == a.data_max) ok = false;
  return ok;
}

bool Tplotparameter_dialog::set_new_parameters(xy_plotparameter_object& p) {
  bool ok = true;
  p.title = ss(title);
  ok &= read_number(title_height, p.title_height);
  ok &= read_int16(Frame_mode, p.frame_mode);
  ok &= read_int16(Line_mode, p.line_mode);
  ok &= read_int16(grid_line_mode, p.grid_line_mode);
  ok &= read_int16(pen_frame, p.pen_frame);
  ok &= read_int16(pen_data, p.pen_data);
  ok &= read_int16(pen_grid, p.pen_grid);
  ok &= take_axis_controls(x, *p.x_axis);
  ok &= take_axis_controls(y, *p.y_axis);
  return ok;
}

void Tplotparameter_dialog::check_status() {
  check_axis_status(x);
  check_axis_status(y);
}

void Tplotparameter_dialog::check_axis_status(axis_controls& c) {
  std::int32_t d = 0;
  const bool log = c.log->isChecked();
  if (!integer_from_string(ss(c.decimals), d)) d = log ? -1 : 0;
  if (log && d >= 0) d = -d - 1;
  if (!log && d < 0) d = -d - 1;
  c.decimals->setText(qs(integer_to_string(d, 2)));
  c.decimals->setVisible(!log);
  c.decimals_label->setVisible(!log);
  c.factor->setVisible(!log);
  c.factor_label->setVisible(!log);
  c.ticks->setVisible(!log);
  c.ticks_label->setVisible(!log);
}

void Tplotparameter_dialog::load_buttonClick() {
  const auto file = user_interaction_service().open_file(
      "Load plot parameters", "VEXOR 2D plot parameters (*.2d);;all files (*)", "*.2d");
  if (!file) return;
  xy_plotparameter_object p;
  if (read_plotpara_object_from_file(*file, p)) copy_parameters(p);
}

void Tplotparameter_dialog::Save_buttonClick() {
  const auto file = user_interaction_service().save_file(
      "Save plot parameters", "VEXOR 2d plot parameters (*.2d);;all files (*)", "*.2d");
  if (!file) return;
  xy_plotparameter_object p;
  if (set_new_parameters(p)) save_plotpara_object_to_file(*file, p);
}

void install_plot_parameter_dialog() {
  set_plot_parameter_dialog_handler([](xy_plotparameter_object& p) -> std::optional<bool> {
    if (!user_interaction_service().interactive()) return std::nullopt;
    Tplotparameter_dialog dialog;
    dialog.copy_parameters(p);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.set_new_parameters(p);
  });
}
