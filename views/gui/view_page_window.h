#pragma once
// The window of a view page (TView_list): the list window's grid with one
// row per element (name, left, top, width, height, source, type), the New
// button with the page's element types, and the page's commands: the
// selected element's Paste, Copy and Export, element
// files (export, the four imports), the position-formula dialog and the four
// single-formula prompts, the comment dialog, snapping to grids, Update, and
// the options Password and Mode. Name and position cells are edited in the
// grid and go through the page's grid entry (percentages of the page).
//
// A protected page asks for its password (through the user-interaction
// service) when its window opens; without the right password the window
// shows only that the page is protected and offers none of its commands.

#include <QDialog>
#include <QString>
#include <functional>

#include "core/gui/list_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QRadioButton;
class TView_list;

// The display-mode dialog: three scaling modes, the page dimensions and
// "Draw with comments". try_accept takes the entries through the page's
// apply_mode and answers the message to show when they are not taken.
class view_mode_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit view_mode_dialog(TView_list& page, QWidget* parent = nullptr);
  std::string try_accept();
  QRadioButton* mode_buttons[3] = {nullptr, nullptr, nullptr};
  QLineEdit *x_edit = nullptr, *y_edit = nullptr;
  QCheckBox* comments_box = nullptr;

 private:
  TView_list& page_;
};

// "Change object comment": a memo with the element's comment.
class view_comment_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit view_comment_dialog(const std::string& comment, QWidget* parent = nullptr);
  QPlainTextEdit* memo = nullptr;
};

class Tv_view_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_view_list(TView_list& page);

  TView_list& page() const { return page_; }
  // False when the page is protected and the password was not given.
  bool unlocked() const { return unlocked_; }

  void set_grid() override;
  void save_settings_before_close() override;

  // The page's commands on the selected element (the grid's selection is
  // taken first).
  void export_items();
  void import_items(int placement);
  void automation_dialog();
  void formula_prompt(const std::string& coordinate);
  void comment_dialog();
  void snap_to_grids();
  // Paste, Copy or Export of the selected element.
  void element_operation(void (TView_list::*operation)());
  void update_page();
  void password_option();
  void mode_option();
  // "Source": the selected parameter element's parameter from the engine's
  // selection. The New button: parameter elements take theirs at once.
  void source_option();
  void new_element();

  QMenu* Page_menu = nullptr;
  QLabel* protected_label = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void take_grid_selection();
  void after_page_change();
  TView_list& page_;
  bool unlocked_ = true;
  bool filling_grid_ = false;
  int first_enabled_type_ = -1;
};

// Data of that format dragged from other windows onto a page window's grid
// goes to the handler with the page and the grid row under the mouse (row 0
// is the header, -1 below the rows); true when it was taken. The engine
// window installs it while it is open; an empty format removes it.
using page_drop_handler = std::function<bool(TView_list& page, int row, const QMimeData& data)>;
void set_page_drop_handler(const QString& format, page_drop_handler handler);

// Adds the page window to the window factory (after install_object_windows).
void install_view_windows();
