/*
 * Links menu commands of the material windows to the model objects behind them and keeps the
 * display in step. Each window holds a reference to its model and owns no material data, so the
 * model must outlive it. A command first lets the model take input, and a refused or cancelled
 * input ends it there. Accepted input leads to the same sequence: recalculate, redraw, then notify
 * that the object was edited. Windows are created through functions that test an object's dynamic
 * type.
 */
#include "optical_constants/gui/model_windows.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "core/gui/command_table.h"
#include "core/object_edits.h"
#include "core/drawing_surface.h"
#include "core/user_interaction.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/nk_file_imports.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "spectra/collector_main.h"
#include "optical_constants/susceptibility_list.h"
#include "core/gui/qt_strings.h"

// Row 0 holds the headings, so index i sits in grid row i + 1: index 0 is labelled C1 and its
// edits are named value1, name1 and digits1. The edits must all exist before fill() runs at the
// end.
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

// Overwrites whatever was typed with the model's present state, which is why the masters command
// also calls it after refused entries.
void Tmaster_parameter_dialog::fill() {
  const auto values = model.master_value_texts();
  for (std::size_t i = 0; i < master_count; ++i) {
    value_edits[i]->setText(qs(values[i]).trimmed());
    name_edits[i]->setText(qs(model.names[i]));
    digit_edits[i]->setText(QString::number(model.dig[i]));
  }
}

// Gathers all rows as plain text and hands them over in one call; conversion is left to the model,
// whose result decides whether the dialog closes for good.
bool Tmaster_parameter_dialog::take_entries() {
  std::array<std::string, master_count> values, digits, names;
  for (std::size_t i = 0; i < master_count; ++i) {
    values[i] = value_edits[i]->text().toStdString();
    digits[i] = digit_edits[i]->text().toStdString();
    names[i] = name_edits[i]->text().toStdString();
  }
  return model.accept_master_entries(values, digits, names);
}

// The base window receives the same object as a material along with its term list, so suscept_list
// must already be set when the window is created.
Tv_master_model::Tv_master_model(nv_master_model& model) : Tv_df_model(model, *model.suscept_list), master(model) {
  add_commands(
      {
          {"parameters.masters", "Masters", "Parameters", [this] { show_master_parameter_dialog(); }},
          {"parameters.slaves", "Slaves", "Parameters", [this] { master.show_slave_parameters(); }},
      },
      range_action);
}

Tv_fluorescent_material::Tv_fluorescent_material(Tfluorescent_material& m)
    : Tv_df_model(m, *m.suscept_list), material(m) {
  add_commands(
      {
          {"parameters.quantum_efficiency", "Quantum efficiency", "Parameters",
           [this] { material.Quantumefficiency1Click(); }},
          {"parameters.emission_distribution", "Spectral distribution of emitted radiation", "Parameters",
           [this] { material.Spectraldistributionofemittedradiation1Click(); }},
      },
      range_action);
}

// Returns at once when unattended, since a modal exec() would wait for an answer nobody can give.
void Tv_master_model::show_master_parameter_dialog() {
  if (!user_interaction_service().interactive()) return;
  Tmaster_parameter_dialog dialog(master, this);
  for (;;) {
    // Cancel leaves the function here, also after an earlier refused attempt, so neither
    // recalculation nor notification follows.
    if (dialog.exec() != QDialog::Accepted) return;
    if (dialog.take_entries()) break;
    dialog.fill();
  }
  // The data are brought up to date before the plot is drawn from them, and the notification comes
  // last so that receivers find the finished state.
  master.data_changed = true;
  master.update_data();
  drawing().paint_mode = 10;
  master.update_plot();
  notify_object_edited(master);
}

// ---------------------------------------------------------------------------
// n and k tables over a parameter

Tv_interpolate_tables::Tv_interpolate_tables(nv_interpolate_tables& material)
    : Tv_dielectric_function(material), tables(material) {
  // Changing the name is passed straight to the material without a recalculation, because the name
  // does not enter the interpolation; setting the value does and goes through recalc_and_redraw().
  add_commands(
      {
          {"master_parameter.set_value", "set value", "Master parameter", [this] { set_master_value(); }},
          {"master_parameter.change_name", "change name", "Master parameter",
           [this] { tables.edit_master_parameter_name(); }},
          {"tables.n", "n", "Tables", [this] { show_n_tables(); }},
          {"tables.k", "k", "Tables", [this] { show_k_tables(); }},
          {.id = "import.new_table",
           .caption = "New n and k table",
           .menu = "Import",
           .handler = [this] { import_new_table(); },
           .separator_before = true},
          {"import.woollam_tables", "All n and k tables from a single Woollam file", "Import",
           [this] { import_woollam_file(); }},
      },
      range_action);
}

Tv_interpolate_tables::~Tv_interpolate_tables() = default;

// The material captions its own collector and, if that has fewer than two grid points, gives it
// the material's range before showing it.
void Tv_interpolate_tables::show_n_tables() { tables.show_n_tables(); }

void Tv_interpolate_tables::show_k_tables() { tables.show_k_tables(); }

// update_data() interpolates n and k at the current master parameter for each grid point and
// stores eps: n = 2 and k = 1 give eps1 = 4 - 1 = 3 and eps2 = 2 * 2 * 1 = 4. It must therefore
// run after a change of parameter or tables and before the plot update.
void Tv_interpolate_tables::recalc_and_redraw() {
  tables.update_data();
  drawing().paint_mode = 10;
  tables.update_plot();
  notify_object_edited(tables);
}

void Tv_interpolate_tables::set_master_value() {
  if (tables.edit_master_parameter()) recalc_and_redraw();
}

// The filter index travels with the path because the import uses it to choose the reader. The
// parameter then asked for becomes the current master parameter, so the redraw shows the material
// at the new table's value.
void Tv_interpolate_tables::import_new_table() {
  const auto choice =
      user_interaction_service().open_file_of_type(windowTitle().toStdString() + ": Import", material_import_filter(), "", 1);
  if (!choice) return;
  if (tables.import_new_table(choice->path, choice->filter_index)) recalc_and_redraw();
}

// The material asks for confirmation before it replaces its tables; declining gives false and
// nothing is redrawn. After success the tables are already recalculated, but the edit notification
// is sent only from here.
void Tv_interpolate_tables::import_woollam_file() {
  const auto file = user_interaction_service().open_file(windowTitle().toStdString() + ": Woollam alloy file",
                                                         "Woollam alloy file (*.txt)", "*.txt");
  if (!file) return;
  if (tables.import_all_tables_from_woollam_file(*file)) recalc_and_redraw();
}

// A creator answers null for an object that is not its own. dynamic_cast also matches derived
// classes and the first match wins, so a new type derived from one tested here needs its test
// placed before its base.
void install_model_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<nv_interpolate_tables*>(&o)) return std::make_unique<Tv_interpolate_tables>(*m);
    return nullptr;
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<nv_master_model*>(&o)) return std::make_unique<Tv_master_model>(*m);
    if (auto* m = dynamic_cast<Tfluorescent_material*>(&o)) return std::make_unique<Tv_fluorescent_material>(*m);
    // Both Kramers-Kronig classes get the same window class, whose templated constructor needs
    // only a suscept_list from the model.
    if (auto* m = dynamic_cast<nv_KKR_df*>(&o)) return std::make_unique<Tv_kkr_df_model>(*m);
    if (auto* m = dynamic_cast<TKKR_df*>(&o)) return std::make_unique<Tv_kkr_df_model>(*m);
    return nullptr;
  });
}
