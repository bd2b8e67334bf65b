#include "views/gui/view_grid_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/user_interaction.h"
#include "views/shape_views.h"
#include "core/gui/qt_strings.h"

namespace {
std::string ss(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

Tview_grid_dialog::Tview_grid_dialog(view_grid& grid, QWidget* parent) : QDialog(parent), grid_(grid) {
  setWindowTitle("View grid dialog");
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("View grid properties", this);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  layout->addWidget(heading);

  auto* sectors = new QFormLayout;
  sectors_x_edit = new QLineEdit(this);
  sectors_y_edit = new QLineEdit(this);
  sectors->addRow("Sectors x:", sectors_x_edit);
  sectors->addRow("Sectors y:", sectors_y_edit);
  layout->addLayout(sectors);

  draw_lines_box = new QCheckBox("Draw lines in different colors", this);
  use_functions_box = new QCheckBox("Use functions for line and fill colors (as given below)", this);
  layout->addWidget(draw_lines_box);
  layout->addWidget(use_functions_box);

  auto* formulas = new QGridLayout;
  const auto add = [&](int row, int column, const char* label, QLineEdit*& edit) {
    edit = new QLineEdit(this);
    formulas->addWidget(new QLabel(label, this), row, 2 * column);
    formulas->addWidget(edit, row, 2 * column + 1);
  };
  add(0, 0, "Fill color red:", fill_red);
  add(1, 0, "Fill color green:", fill_green);
  add(2, 0, "Fill color blue:", fill_blue);
  add(0, 1, "Line color red:", line_red);
  add(1, 1, "Line color green:", line_green);
  add(2, 1, "Line color blue:", line_blue);
  layout->addLayout(formulas);

  auto* scheme_row = new QHBoxLayout;
  scheme_box = new QComboBox(this);
  for (const auto& n : view_grid::color_scheme_names()) scheme_box->addItem(qs(n));
  apply_scheme_box = new QCheckBox("Apply color scheme", this);
  line_color_button = new QPushButton("Set line color", this);
  scheme_row->addWidget(new QLabel("Color scheme:", this));
  scheme_row->addWidget(scheme_box, 1);
  scheme_row->addWidget(apply_scheme_box);
  scheme_row->addWidget(line_color_button);
  layout->addLayout(scheme_row);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(scheme_box, qOverload<int>(&QComboBox::activated), this, [this](int) { apply_scheme_box->setChecked(true); });
  connect(line_color_button, &QPushButton::clicked, this, [this] {
    if (auto c = user_interaction_service().choose_color("Line color", line_color)) {
      line_color = *c & 0xFFFFFF;
      show_line_color();
    }
  });
  fill_from_grid();
}

void Tview_grid_dialog::show_line_color() {
  const QColor c(static_cast<int>(line_color & 0xFF), static_cast<int>((line_color >> 8) & 0xFF),
                 static_cast<int>((line_color >> 16) & 0xFF));
  line_color_button->setStyleSheet(QString("border-left: 14px solid %1; padding: 3px 8px;").arg(c.name()));
}

void Tview_grid_dialog::fill_from_grid() {
  sectors_x_edit->setText(QString::number(grid_.sectors_x_));
  sectors_y_edit->setText(QString::number(grid_.sectors_y_));
  fill_red->setText(qs(grid_.fill_r));
  fill_green->setText(qs(grid_.fill_g));
  fill_blue->setText(qs(grid_.fill_b));
  line_red->setText(qs(grid_.line_r));
  line_green->setText(qs(grid_.line_g));
  line_blue->setText(qs(grid_.line_b));
  draw_lines_box->setChecked(grid_.draw_lines);
  use_functions_box->setChecked(grid_.use_functions);
  line_color = grid_.line_color;
  show_line_color();
  const int n = scheme_box->count();
  scheme_box->setCurrentIndex(grid_.color_scheme >= 0 && grid_.color_scheme < n ? grid_.color_scheme : 0);
  apply_scheme_box->setChecked(false);
}

bool Tview_grid_dialog::take_values() {
  return grid_.take_dialog_values(ss(sectors_x_edit), ss(sectors_y_edit), ss(fill_red), ss(fill_green),
                                  ss(fill_blue), ss(line_red), ss(line_green), ss(line_blue),
                                  draw_lines_box->isChecked(), use_functions_box->isChecked(), line_color,
                                  scheme_box->currentIndex(), apply_scheme_box->isChecked());
}

// Unattended the grid stays as it is, as without the dialog.
void run_view_grid_dialog(view_grid& grid) {
  if (!user_interaction_service().interactive()) return;
  Tview_grid_dialog dialog(grid, QApplication::activeWindow());
  while (dialog.exec() == QDialog::Accepted) {
    if (dialog.take_values()) return;
    dialog.fill_from_grid();
  }
}

void install_view_grid_dialog() { set_view_grid_dialog_handler(run_view_grid_dialog); }
