#include "core/gui/fluctuation_dialog.h"

#include "core/gui/basic_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/user_interaction.h"

Tfluctuation_dial::Tfluctuation_dial(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Parameter fluctuation"));
  auto* top = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  parameter_name = new QLabel(this);
  QFont bold = parameter_name->font();
  bold.setBold(true);
  parameter_name->setFont(bold);
  type_selector = new QComboBox(this);
  type_selector->addItems({QStringLiteral("Equal distribution"), QStringLiteral("Gaussian distribution")});
  current_value = new QLabel(this);
  parameter_unit = new QLabel(this);
  fluctuation_variation_string = new QLabel(QStringLiteral("Halfwidth:"), this);
  fluctuation_variation_string->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  range_editor = new QLineEdit(this);
  range_unit_selector = new QComboBox(this);
  g->addWidget(parameter_name, 0, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Fluctuation type:")), 1, 0);
  g->addWidget(type_selector, 1, 1, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Current value:")), 2, 0);
  g->addWidget(current_value, 2, 1);
  g->addWidget(parameter_unit, 2, 2);
  g->addWidget(fluctuation_variation_string, 3, 0);
  g->addWidget(range_editor, 3, 1);
  g->addWidget(range_unit_selector, 3, 2);
  top->addLayout(g);
  for_all_box = new QCheckBox(QStringLiteral("Apply these settings to all thin films"), this);
  top->addWidget(for_all_box);
  top->addLayout(ok_cancel_row(this, this, OKBtn, CancelBtn));
  connect(type_selector, &QComboBox::currentIndexChanged, this, [this] { update_type_selector(); });
  setFixedSize(sizeHint().expandedTo(QSize(313, 241)));
}

void Tfluctuation_dial::fill_controls(const std::string& pname, const std::string& pvalue, const std::string& prange,
                                      const std::string& punit, int the_type, int the_variation_type) {
  parameter_name->setText(QString::fromStdString(pname));
  current_value->setText(QString::fromStdString(pvalue).trimmed());
  parameter_unit->setText(QString::fromStdString(punit));
  range_editor->setText(QString::fromStdString(prange).trimmed());
  type_selector->setCurrentIndex(the_type);
  range_unit_selector->clear();
  range_unit_selector->addItems({QStringLiteral("%"), QString::fromStdString(punit)});
  range_unit_selector->setCurrentIndex(the_variation_type);
  update_type_selector();
}

void Tfluctuation_dial::update_type_selector() {
  fluctuation_variation_string->setText(type_selector->currentIndex() == 1 ? QStringLiteral("Sigma: ")
                                                                           : QStringLiteral("+/-"));
}

bool Tfluctuation_dial::show_modal() {
  if (!user_interaction_service().interactive()) return false;
  return exec() == QDialog::Accepted;
}

int Tfluctuation_dial::selected_type() const { return type_selector->currentIndex(); }
int Tfluctuation_dial::selected_range_type() const { return range_unit_selector->currentIndex(); }
std::string Tfluctuation_dial::range_text() const { return range_editor->text().toStdString(); }
bool Tfluctuation_dial::for_all() const { return for_all_box->isChecked(); }
