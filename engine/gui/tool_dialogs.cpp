#include "engine/gui/tool_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/gui/small_dialogs.h"
#include "core/user_interaction.h"
#include "engine/parameter_fluctuation.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "optical_constants/susceptibility_terms.h"
#include "views/parameter_views.h"
#include "core/gui/qt_strings.h"

namespace {

std::string ss(const QString& s) { return s.toStdString(); }

// Enter in the sample edit closes the dialog with OK.
class enter_edit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> on_enter;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && on_enter) {
      e->accept();
      on_enter();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

}  // namespace

Tostrand_exsitu_import_dialog::Tostrand_exsitu_import_dialog(const exsitu_import_request& r, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(qs(r.caption));
  auto* form = new QFormLayout;
  Label1 = new QLabel(qs(r.file_name));
  Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(QStringLiteral("Filename:"), Label1);
  auto* edit = new enter_edit(qs(r.sample));
  edit->on_enter = [this] { accept(); };
  sample_edit = edit;
  form->addRow(QStringLiteral("Sample description:"), sample_edit);
  merge_selection = new QCheckBox(QStringLiteral("Merge sample name and position"));
  merge_selection->setChecked(r.merge);
  form->addRow(QString(), merge_selection);
  position_selector = new QComboBox;
  for (const std::string& p : r.positions) position_selector->addItem(qs(p));
  position_selector->setCurrentIndex(r.selected);
  if (r.woollam_layout) position_selector->setMinimumWidth(140);
  form->addRow(QStringLiteral("Position:"), position_selector);
  YT_editor = new QLineEdit(qs(r.yt_text));
  YR_editor = new QLineEdit(qs(r.yr_text));
  if (r.show_thresholds) {
    form->addRow(new QLabel(QStringLiteral("Glass detection:")));
    form->addRow(QStringLiteral("Reject measured spectra if  Y(Transmittance)          >"), YT_editor);
    form->addRow(QStringLiteral("Reject measured spectra if  Y(Reflectance coating) <"), YR_editor);
  } else {
    YT_editor->hide();
    YR_editor->hide();
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  QPushButton *ok = nullptr, *cancel = nullptr;
  layout->addLayout(ok_cancel_row(this, this, ok, cancel));
  ok->setText(QStringLiteral("OK"));
  cancel->setText(QStringLiteral("Cancel"));
}

exsitu_import_answer Tostrand_exsitu_import_dialog::answer() const {
  return {ss(sample_edit->text()), position_selector->currentIndex(), merge_selection->isChecked(),
          ss(YT_editor->text()), ss(YR_editor->text())};
}

// ---------------------------------------------------------------------------

Tpointwise_fit_dialog::Tpointwise_fit_dialog(TVEXOR_98_main& boss, bool km, QWidget* parent)
    : TBasic_dialog(parent), the_boss(boss), kubelka_munk(km) {
  my_caption = km ? QStringLiteral("Kubelka-Munk parameter fitting") : QStringLiteral("Pointwise optical constant fitting");
  auto* grid = new QGridLayout;
  material_selector = new QComboBox;
  material_selector->setEditable(!km);
  layer_selector = new QComboBox;
  unit_editor = new QComboBox;
  for (const char* u : {"1/cm", "nm", "eV", "micron", "THz", "None"}) unit_editor->addItem(QString::fromLatin1(u));
  unit_editor->setCurrentIndex(1);
  np_editor = new QLineEdit;
  min_editor = new QLineEdit;
  max_editor = new QLineEdit;
  grid_n_editor = new QLineEdit;
  grid_k_editor = new QLineEdit;
  grid_test_cb = new QCheckBox(QStringLiteral("Initial grid test"));
  incl_nb_cb = new QCheckBox(QStringLiteral("Include neighbourhood"));
  int row = 0;
  grid->addWidget(new QLabel(km ? QStringLiteral("Stack:") : QStringLiteral("Material:")), row, 0);
  grid->addWidget(material_selector, row++, 1, 1, 4);
  if (km) {
    grid->addWidget(new QLabel(QStringLiteral("Layer:")), row, 0);
    grid->addWidget(layer_selector, row++, 1, 1, 4);
  } else {
    layer_selector->hide();
  }
  grid->addWidget(new QLabel(km ? QStringLiteral("Determine K and S for") : QStringLiteral("Compute optical constants for")),
                  row, 0);
  grid->addWidget(np_editor, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("spectral points from")), row++, 2);
  grid->addWidget(min_editor, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("to")), row, 2);
  grid->addWidget(max_editor, row, 3);
  grid->addWidget(unit_editor, row++, 4);
  if (km) {
    k_min_editor = new QLineEdit;
    k_max_editor = new QLineEdit;
    S_min_editor = new QLineEdit;
    S_max_editor = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Search range K:")), row, 0);
    grid->addWidget(k_min_editor, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("...")), row, 2);
    grid->addWidget(k_max_editor, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("1/cm")), row++, 4);
    grid->addWidget(new QLabel(QStringLiteral("Search range S:")), row, 0);
    grid->addWidget(S_min_editor, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("...")), row, 2);
    grid->addWidget(S_max_editor, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("1/cm")), row++, 4);
  }
  grid->addWidget(grid_test_cb, row, 0);
  grid->addWidget(grid_n_editor, row, 1);
  grid->addWidget(new QLabel(km ? QStringLiteral("grid points for K") : QStringLiteral("grid points for n")), row++, 2, 1, 2);
  grid->addWidget(incl_nb_cb, row, 0);
  grid->addWidget(grid_k_editor, row, 1);
  grid->addWidget(new QLabel(km ? QStringLiteral("grid points for S") : QStringLiteral("grid points for k")), row++, 2, 1, 2);
  content_layout()->addLayout(grid);

  if (km) {
    if (the_boss.stacks)
      for (int i = 0; i < the_boss.stacks->item_count(); ++i)
        material_selector->addItem(qs(the_boss.stacks->stack(i)->object_name));
    connect(material_selector, &QComboBox::currentIndexChanged, this, [this] { update_layer_list(); });
  } else if (the_boss.the_df_list) {
    for (int i = 0; i < the_boss.the_df_list->item_count(); ++i)
      material_selector->addItem(qs(the_boss.the_df_list->item_of_row(i + 1)->object_name));
  }
}

void Tpointwise_fit_dialog::update_layer_list() {
  if (!kubelka_munk) return;
  layer_selector->clear();
  Tlayer_controller* s = the_boss.the_layer_controller(material_selector->currentIndex());
  if (!s) return;
  for (int j = 0; j < s->item_count(); ++j) layer_selector->addItem(qs(s->item(j)->my_name()));
  if (stored_layer >= 0 && stored_layer < layer_selector->count()) layer_selector->setCurrentIndex(stored_layer);
}

void Tpointwise_fit_dialog::fill(const point_fit_dialog_entries& e) {
  np_editor->setText(qs(e.np));
  min_editor->setText(qs(e.min));
  max_editor->setText(qs(e.max));
  grid_n_editor->setText(qs(e.grid_1));
  grid_k_editor->setText(qs(e.grid_2));
  unit_editor->setCurrentIndex(e.unit);
  grid_test_cb->setChecked(e.grid);
  incl_nb_cb->setChecked(e.neighbourhood);
  if (kubelka_munk) {
    k_min_editor->setText(qs(e.k_min));
    k_max_editor->setText(qs(e.k_max));
    S_min_editor->setText(qs(e.s_min));
    S_max_editor->setText(qs(e.s_max));
    stored_layer = e.layer;
    material_selector->setCurrentIndex(e.stack >= 0 ? e.stack : 0);
    update_layer_list();
  } else {
    const int i = material_selector->findText(qs(e.material));
    material_selector->setCurrentIndex(i >= 0 ? i : 0);
  }
}

point_fit_dialog_entries Tpointwise_fit_dialog::read() const {
  point_fit_dialog_entries e;
  e.np = ss(np_editor->text());
  e.min = ss(min_editor->text());
  e.max = ss(max_editor->text());
  e.grid_1 = ss(grid_n_editor->text());
  e.grid_2 = ss(grid_k_editor->text());
  e.unit = unit_editor->currentIndex();
  e.grid = grid_test_cb->isChecked();
  e.neighbourhood = incl_nb_cb->isChecked();
  if (kubelka_munk) {
    e.k_min = ss(k_min_editor->text());
    e.k_max = ss(k_max_editor->text());
    e.s_min = ss(S_min_editor->text());
    e.s_max = ss(S_max_editor->text());
    e.stack = material_selector->currentIndex();
    e.layer = layer_selector->currentIndex();
  } else {
    e.material = ss(material_selector->currentText());
  }
  return e;
}

// ---------------------------------------------------------------------------

namespace {

// Unattended the fit runs on the settings as they are, as without the dialog.
bool run_point_fit_dialog(TVEXOR_98_main& m, bool km, point_fit_dialog_entries& e) {
  if (!user_interaction_service().interactive()) return true;
  Tpointwise_fit_dialog d(m, km);
  d.fill(e);
  if (!d.user_interaction()) return false;
  e = d.read();
  return true;
}

}  // namespace

namespace {
// "Parameter view selection": a model parameter picked as if a fit parameter
// were defined for it, through a fit parameter of its own.
std::optional<parameter_source_pick> pick_parameter_view_source(vexor_object* engine) {
  auto* m = dynamic_cast<TVEXOR_98_main*>(engine);
  if (!m || !m->the_fit_parameters || !user_interaction_service().interactive()) return std::nullopt;
  Tfit_parameter_selector selector(QApplication::activeWindow());
  selector.setWindowTitle(QStringLiteral("Parameter view selection"));
  selector.variation_flag = true;
  selector.re_scale();
  fit_parameter picked;
  if (!process_fp_selector_dialog(*m->the_fit_parameters, selector, &picked)) return std::nullopt;
  parameter_source_pick pick;
  pick.kind = picked.mode;
  pick.df = picked.df;
  pick.suscept = picked.suscept;
  pick.layer = picked.layer;
  pick.spectrum = picked.spectrum;
  pick.master = picked.master;
  pick.parameter = picked.parameter;
  return pick;
}
}  // namespace

void install_tool_dialogs() {
  set_parameter_source_picker(&pick_parameter_view_source);
  set_exsitu_import_dialog_handler([](const exsitu_import_request& r) -> std::optional<exsitu_import_answer> {
    // Unattended the import takes the proposed position, as without the dialog.
    if (!user_interaction_service().interactive()) return proposed_exsitu_import_answer(r);
    Tostrand_exsitu_import_dialog d(r);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.answer();
  });
  set_point_fit_dialog_handler(&run_point_fit_dialog);
}

command_table tool_commands(TVEXOR_98_main& m, const QString& actions, const QString& import_menu,
                            const QString& export_menu, const std::function<void()>& after) {
  command_table t;
  auto add = [&](const char* id, const QString& menu, const char* text, std::function<void()> f) {
    t.push_back({id, QString::fromUtf8(text), menu, [f, after] {
                   f();
                   if (after) after();
                 }});
  };
  TVEXOR_98_main* p = &m;
  add("actions.parameter_fluctuation", actions, "Parameter fluctuation", [p] { Parameterfluctuation1Click(*p); });
  add("actions.repeat_parameter_fluctuation", actions, "Repeat parameter fluctuation",
      [p] { Repeatparameterfluctuation1Click(*p); });
  add("actions.parameter_fluctuation_settings", actions, "Parameter fluctuation settings",
      [p] { show_parameter_fluctuation_settings(*p); });
  add("actions.km_fit", actions, "KM fit", [p] { KMfit1Click(*p); });
  add("actions.pointwise_fit", actions, "Pointwise optical constant fitting",
      [p] { Pointwiseopticalconstantfitting1Click(*p); });
  add("actions.repeat_pointwise_fit", actions, "Repeat pointwise optical constant fitting",
      [p] { Repeatpointwiseopticalconstantfitting1Click(*p); });

  add("import.ostrand_exsitu", import_menu, "Import all spectra from a OSTRAND exsitu file",
      [p] { import_all_spectra_from_ostrand_exsitu_file(*p, false); });
  add("import.ostrand_exsitu_pane_wizard", import_menu, "Import pane wizard spectra from a OSTRAND exsitu file",
      [p] { import_all_spectra_from_ostrand_exsitu_file(*p, true); });
  add("import.ostrand_insitu", import_menu, "Import all spectra from a Ostrand insitu file",
      [p] { import_all_spectra_from_ostrand_insitu_file(*p); });
  add("import.quenta_ngq", import_menu, "Import all spectra from an Quenta NGQ exsitu file",
      [p] { quenta_ngq_import(*p); });
  add("import.quenta_iic", import_menu, "Import all spectra from an Quenta IIC exsitu file",
      [p] { quenta_IIC_exsitu_import(*p); });
  add("import.scan_file", import_menu, "Import all spectra from a scan file",
      [p] { import_all_spectra_from_scan_file(*p); });
  add("import.woollam_dat", import_menu, "Import all spectra from a single Woollam *.dat file",
      [p] { import_all_spectra_from_woollam_dat_file(*p); });
  add("import.wvase32_ascii", import_menu, "Import all spectra from single WVASE32 ASCII file",
      [p] { import_all_spectra_from_wvase32_ascii_file(*p); });
  add("import.tohospec3100_ascii", import_menu, "Import all spectra from single TohoSpec3100 ASCII file",
      [p] { import_all_spectra_from_tohospec3100_ascii_file(*p); });
  add("import.sentech_spectraray", import_menu, "Import all spectra from Sentech SpectraRay files",
      [p] { import_all_spectra_from_sentech_spectraray_files(*p); });
  add("import.window_text", import_menu, "Import all spectra from Window text file",
      [p] { import_all_spectra_from_window_text_file(*p); });
  add("import.window_text_pane_wizard", import_menu, "Import pane wizard spectra from Window text file",
      [p] { import_pane_wizard_spectra_from_window_text_file(*p, -1, -1); });
  add("import.workbook_block", import_menu, "Import all spectra from workbook block",
      [p] { import_all_spectra_from_workbook_block(*p); });
  add("import.workbook_column", import_menu, "Import all spectra from workbook column",
      [p] { import_all_spectra_from_workbook_column(*p); });
  add("import.quenta_csv_files", import_menu, "Extract single spectra from Quenta CSV files",
      [p] { extract_single_spectra_from_quenta_csv_files(*p); });
  add("import.quenta_csv_file", import_menu, "Extract single spectra from a single Quenta CSV file",
      [p] { extract_single_spectra_from_single_quenta_csv_file(*p); });
  add("export.ostrand_exsitu", export_menu, "All simulated spectra to OSTRAND exsitu file",
      [p] { export_simulated_spectra_to_ostrand_exsitu_file(*p); });
  return t;
}
