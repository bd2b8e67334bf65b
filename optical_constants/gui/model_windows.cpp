#include "optical_constants/gui/model_windows.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "core/drawing_surface.h"
#include "core/user_interaction.h"
#include "optical_constants/kkr_df_unit.h"
#include "optical_constants/suscept_controller_unit.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

Tmaster_parameter_dialog::Tmaster_parameter_dialog(nv_master_model& m, QWidget* parent)
    : QDialog(parent), model(m) {
  setWindowTitle(QStringLiteral("Master parameters"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Values"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Names"), this), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Digits"), this), 0, 3);
  for (std::size_t i = 0; i < master_count; ++i) {
    const int row = static_cast<int>(i) + 1;
    grid->addWidget(new QLabel(QStringLiteral("C%1").arg(row), this), row, 0);
    value_edits[i] = new QLineEdit(this);
    name_edits[i] = new QLineEdit(this);
    name_edits[i]->setMaxLength(static_cast<int>(master_name_capacity));
    name_edits[i]->setMinimumWidth(200);
    digit_edits[i] = new QLineEdit(this);
    digit_edits[i]->setMaximumWidth(60);
    value_edits[i]->setObjectName(QStringLiteral("value%1").arg(row));
    name_edits[i]->setObjectName(QStringLiteral("name%1").arg(row));
    digit_edits[i]->setObjectName(QStringLiteral("digits%1").arg(row));
    grid->addWidget(value_edits[i], row, 1);
    grid->addWidget(name_edits[i], row, 2);
    grid->addWidget(digit_edits[i], row, 3);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, static_cast<int>(master_count) + 1, 0, 1, 4);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  fill();
}

void Tmaster_parameter_dialog::fill() {
  const auto values = model.master_value_texts();
  for (std::size_t i = 0; i < master_count; ++i) {
    value_edits[i]->setText(qs(values[i]).trimmed());
    name_edits[i]->setText(qs(model.names[i]));
    digit_edits[i]->setText(QString::number(model.dig[i]));
  }
}

bool Tmaster_parameter_dialog::take_entries() {
  std::array<std::string, master_count> values, digits, names;
  for (std::size_t i = 0; i < master_count; ++i) {
    values[i] = value_edits[i]->text().toStdString();
    digits[i] = digit_edits[i]->text().toStdString();
    names[i] = name_edits[i]->text().toStdString();
  }
  return model.accept_master_entries(values, digits, names);
}

Tv_master_model::Tv_master_model(nv_master_model& model) : Tv_df_model(model, *model.suscept_list), master(model) {
  Parameters1 = new QMenu(QStringLiteral("Parameters"), this);
  menuBar()->insertMenu(range_action, Parameters1);
  Masters1 = Parameters1->addAction(QStringLiteral("Masters"), this, &Tv_master_model::show_master_parameter_dialog);
  Slaves1 = Parameters1->addAction(QStringLiteral("Slaves"), this, [this] { master.show_slave_parameters(); });
}

void Tv_master_model::show_master_parameter_dialog() {
  if (!user_interaction_service().interactive()) return;
  Tmaster_parameter_dialog dialog(master, this);
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return;
    if (dialog.take_entries()) break;
    dialog.fill();
  }
  master.data_changed = true;
  master.update_data();
  drawing().paint_mode = 10;
  master.update_plot();
}

void install_model_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<nv_master_model*>(&o)) return std::make_unique<Tv_master_model>(*m);
    if (auto* m = dynamic_cast<nv_KKR_df*>(&o)) return std::make_unique<Tv_kkr_df_model>(*m);
    if (auto* m = dynamic_cast<TKKR_df*>(&o)) return std::make_unique<Tv_kkr_df_model>(*m);
    return nullptr;
  });
}
