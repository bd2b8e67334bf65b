#pragma once
// The windows of the parameter-side lists: fit parameter sets ("Pick
// file"), master parameters ("Fluctuation", rows dragged onto the fit
// parameter list), final numbers and optical functions (their "Templates"
// menus). Each edits its cells through the list's own grid edit.

#include <functional>
#include <string>
#include <vector>

#include "core/gui/list_window.h"
#include "fitting/final_number_unit.h"
#include "fitting/fp_set_unit.h"
#include "fitting/function_list_unit.h"
#include "fitting/master_list.h"

class QMenu;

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
  QAction* Pickfile1 = nullptr;
  // "Pick file": the set of the current row takes the chosen file's name
  // without folder; cancelling empties it.
  void pick_file();
};

class Tv_master_parameters : public Tv_parameter_list_window {
  Q_OBJECT
 public:
  explicit Tv_master_parameters(Tmaster_parameters& list);
  Tmaster_parameters& masters;
  QAction* Fluctuation1 = nullptr;
  void fluctuation();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint press_;
  int press_row_ = -1;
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
