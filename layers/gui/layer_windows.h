#pragma once
// The windows of the layer stacks.
//   Tv_layer_controller  "Layer stack": the stack tree (layer types, the
//       layer databases, the configuration's stacks) on the left, the layer
//       grid with the type selector and New, Edit, Delete in the middle, the
//       material tree on the right. F4/F5 act on the selected cell, the right
//       button edits a layer, a left drag carries the layer's running index
//       and its number of fit parameters (layer_drag_mime_type); tree items,
//       materials (material_mime_type) and stacks (stack_drag_mime_type)
//       dropped on a layer row act on that row. Menus File, Options, &Check,
//       Manipulate, Update lists, Fluctuation, Wizards, Actions.
//   Tv_layer_stack_list  "Layer stacks": the list grid with &Export (incl.
//       HS, excl. HS), &Import and Duplicate; a left drag carries the
//       stack's position (stack_drag_mime_type).
//   Tv_wizard  the step window of every layer wizard.
//   Tv_measured_coating_data  "Coating spectra": the three spectra with
//       the imports in three column orders, the workbook columns and
//       "Divide spectra by 100".
//   Tgradient_parameter_dialog, TIncoherence  the layer dialogs, installed
//       as the model's layer dialog service.

#include <QDialog>
#include <vector>

#include "core/gui/list_window.h"
#include "core/gui/object_window.h"
#include "layers/layer_stack.h"
#include "layers/layer_dialogs.h"
#include "spectra/gui/y_field_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Tgeneric_wizard;
class Tlayer_stack_list;
class Tmeasured_coating_data;

inline constexpr const char* layer_drag_mime_type = "application/x-layer-parameters";  // "index count"
inline constexpr const char* layer_stack_drag_mime_type = "application/x-layer-stack-index";
inline constexpr const char* stack_tree_mime_type = "application/x-layer-stack-tree-entry";

class Tv_layer_controller : public Tv_generic_vexor_object {
  Q_OBJECT
 public:
  explicit Tv_layer_controller(Tlayer_controller& stack);

  Tlayer_controller& stack;
  QTreeWidget *stacks = nullptr, *materials = nullptr;
  QWidget *stacks_panel = nullptr, *materials_panel = nullptr;
  QTableWidget* grid = nullptr;
  QComboBox* type_selection = nullptr;
  QPushButton *new_button = nullptr, *edit_button = nullptr, *delete_button = nullptr;

  // Grid from the stack (rows, texts, colours, selection).
  void set_grid();
  void refresh() override;
  // Both trees from the stack (nothing of the databases when no path is set).
  void update_database_path();
  // The tree entry of a tree item, or none.
  const stack_tree_entry* entry_of(QTreeWidgetItem* item) const;
  // Drops at grid row `row` (1-based): a tree entry, a material, a stack.
  bool drop_entry_at(const stack_tree_entry& e, int row);
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;
  void vk_f4_action() override;
  void vk_f5_action() override;
  // The mime data of a drag of the selected layer.
  QMimeData* layer_drag_data() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void take_selection();
  // Gives the side lists the width of their names (the grid keeps at least
  // two fifths), until the person moves a panel's edge.
  void fit_side_lists();
  bool sized_by_person_ = false;
  void after(bool repaint = true);
  std::vector<stack_tree_entry> stack_entries_, material_entries_;
  class QSplitter* splitter_ = nullptr;
  QPoint press_;
  bool filling_ = false;
};

class Tv_layer_stack_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_layer_stack_list(Tlayer_stack_list& list);
  Tlayer_stack_list& stacks;
  void import_click();
  void export_click(bool with_halfspaces);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint press_;
};

class wizard_picture;

class Tv_wizard : public Tv_generic_vexor_object {
  Q_OBJECT
 public:
  explicit Tv_wizard(Tgeneric_wizard& wizard);
  Tgeneric_wizard& wizard;
  QLabel* explanation = nullptr;
  QPushButton *left_button = nullptr, *right_button = nullptr, *action_button = nullptr, *action2_button = nullptr;
  wizard_picture* wizzard_display = nullptr;
  // Buttons and picture from the wizard; closes when the wizard has ended.
  void sync();
  void refresh() override { sync(); }
};

class Tv_measured_coating_data : public y_field_window<Tgeneric_y_field> {
 public:
  explicit Tv_measured_coating_data(Tmeasured_coating_data& data);
  Tmeasured_coating_data& data;
  void import_from_file() override;
  // The coating's name, "Coating spectra" while it has none.
  void set_caption(const std::string& caption) override;

 private:
  // The graph after an import or a new range: scaled to the grid and the
  // spectra when they took new data, otherwise drawn again as it is.
  void show_spectra(bool taken);
};

class Tgradient_parameter_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tgradient_parameter_dialog(QWidget* parent = nullptr);
  void fill(const formula_dialog_values& v);
  void take(formula_dialog_values& v) const;
  QLabel *explanation = nullptr, *formula_label = nullptr;
  QLineEdit* formula = nullptr;
  QLineEdit* values[6] = {};
  QLineEdit* names[6] = {};
};

class TIncoherence : public QDialog {
  Q_OBJECT
 public:
  explicit TIncoherence(QWidget* parent = nullptr);
  void fill(const incoherence_values& v);
  void take(incoherence_values& v) const;
  void update_all();
  QCheckBox* all_orders = nullptr;
  QLineEdit* strengths[7] = {};
};

// Installs the windows of the layer objects and the layer dialog service.
void install_layer_windows();
