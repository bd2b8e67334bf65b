#pragma once
// Dialogs of the engine's tools: the position dialog of the customer and
// instrument file imports ("Ostrand file import"), the settings of the
// pointwise and Kubelka-Munk fits, and the menu entries that start the
// imports, the export, the point fits, the parameter fluctuation, the
// quality check and the substrate tables.

#include <QComboBox>
#include <QDialog>

#include "core/gui/basic_dialog.h"
#include "core/gui/command_table.h"
#include "engine/customer_imports.h"
#include "engine/point_fits.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;
class TVEXOR_98_main;

class Tostrand_exsitu_import_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tostrand_exsitu_import_dialog(const exsitu_import_request& request, QWidget* parent = nullptr);
  exsitu_import_answer answer() const;

  QLineEdit* sample_edit = nullptr;
  QCheckBox* merge_selection = nullptr;
  QComboBox* position_selector = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit *YT_editor = nullptr, *YR_editor = nullptr;
};

// The pointwise dialog; the Kubelka-Munk dialog adds the layer selector and
// the two search ranges.
class Tpointwise_fit_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  Tpointwise_fit_dialog(TVEXOR_98_main& boss, bool kubelka_munk, QWidget* parent = nullptr);
  void fill(const point_fit_dialog_entries& e);
  point_fit_dialog_entries read() const;
  // The layers of the selected stack.
  void update_layer_list();

  TVEXOR_98_main& the_boss;
  bool kubelka_munk;
  QComboBox *material_selector = nullptr, *layer_selector = nullptr, *unit_editor = nullptr;
  QLineEdit *np_editor = nullptr, *min_editor = nullptr, *max_editor = nullptr, *grid_n_editor = nullptr,
            *grid_k_editor = nullptr;
  QLineEdit *k_min_editor = nullptr, *k_max_editor = nullptr, *S_min_editor = nullptr, *S_max_editor = nullptr;
  QCheckBox *grid_test_cb = nullptr, *incl_nb_cb = nullptr;
  int stored_layer = -1;
};

// Installs the position dialog and the point-fit dialogs.
void install_tool_dialogs();
// The entries of the tools in the main window's menus at the menu paths
// given; `after` runs after each.
command_table tool_commands(TVEXOR_98_main& m, const QString& actions, const QString& import_menu,
                            const QString& export_menu, const std::function<void()>& after);
