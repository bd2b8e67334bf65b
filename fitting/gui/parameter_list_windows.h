#pragma once
// The windows of the parameter-side lists: fit parameter sets ("Pick
// file"), master parameters ("Fluctuation", rows dragged onto the fit
// parameter list), final numbers and optical functions (their "Templates"
// menus). Each edits its cells through the list's own grid edit.

#include <functional>
#include <string>
#include <vector>

#include "core/gui/list_window.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/slave_list.h"

class QMenu;
class Tfit_parameter_selector;
class workbook_service;

// "Update" of a fitting list window: the window's update, then `more`.
void update_also(Tv_generic_vexor_object& window, std::function<void()> more);

// The drag of a master parameter row: its 0-based position as text.
inline constexpr const char* master_parameter_mime_type = "application/x-master-parameter";

// A list window whose data cells are edited through the list: the given
// columns become editable for item rows and an edit goes to `edit` (column,
// row from 1, text); the grid is rebuilt afterwards.
class Tv_parameter_list_window : public Tv_generic_list {
  Q_OBJECT
 public:
  Tv_parameter_list_window(vexor_object& object, object_list& list, std::vector<int> editable_columns);
  void set_grid() override;
  std::function<void(int col, int row, const std::string& text)> edit;

 protected:
  // Adds a "Templates" menu of the formula templates (all of them, or those
  // of both windows); `add` appends one item with the text.
  void add_template_menu(bool function_list, std::function<void(const std::string& text)> add);

 private:
  std::vector<int> editable_;
};

class Tv_fp_set_list : public Tv_parameter_list_window {
  Q_OBJECT
 public:
  explicit Tv_fp_set_list(nv_fp_set_list& list);
  nv_fp_set_list& sets;
  // "Pick file": the set of the current row takes the chosen file's name
  // without folder; cancelling empties it.
  void pick_file();
};

class Tv_master_parameters : public Tv_parameter_list_window {
  Q_OBJECT
 public:
  explicit Tv_master_parameters(Tmaster_parameters& list);
  Tmaster_parameters& masters;
  void fluctuation();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint press_;
  int press_row_ = -1;
};

// The slave parameters of a master-model material: New through the fit
// parameter selector (the material's terms and their parameters), the
// formula column edited in place and the "Lookup table" menu exchanging
// the slaves' tables with the workbook.
class Tv_slave_parameter_list : public Tv_parameter_list_window {
  Q_OBJECT
 public:
  explicit Tv_slave_parameter_list(nv_slave_parameter_list& list);
  nv_slave_parameter_list& slaves;
  // New: the selector of the material's term parameters.
  void new_slaves();
  // Test hook: called with the selector before it is shown.
  std::function<void(Tfit_parameter_selector&)> before_selector_shown;

 private:
  slave_parameter_item* current_slave() const;
  void lookup_table_action(const std::function<void(workbook_service&)>& action);
};

class Tv_final_number_list : public Tv_parameter_list_window {
  Q_OBJECT
 public:
  explicit Tv_final_number_list(nv_final_number_list& list);
  nv_final_number_list& numbers;
};

class Tv_function_list : public Tv_parameter_list_window {
  Q_OBJECT
 public:
  explicit Tv_function_list(nv_function_list& list);
  nv_function_list& functions;
};

// Adds the creators of these windows.
void install_parameter_list_windows();
