#pragma once
// A window's commands as one table (stable id, caption, menu path, shortcut,
// enabled-when, handler) and the code that makes menus and toolbar buttons
// from it, so that a menu entry, its key, a script and a test name the same
// command.

#include <QKeySequence>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

struct window_command {
  // Stable and never translated: tests and scripts name the command by it.
  std::string id = {};
  // As the menu or the button shows it, with its "&" mnemonic.
  QString caption = {};
  // The menu from the menu bar, its levels separated by " > " ("File actions
  // > Options > Fit"); empty: the entry sits on the menu bar itself.
  QString menu = {};
  std::function<void()> handler = {};
  QKeySequence shortcut = {};
  // Asked whenever its menu opens (an entry on the menu bar itself: whenever
  // the mouse comes to the bar or its window becomes active) and by
  // refresh_commands; empty: always.
  std::function<bool()> enabled_when = {};
  // A check mark that follows the model, asked the same way; empty: the entry
  // has no check mark.
  std::function<bool()> checked_when = {};
  // Tool tip and status tip.
  QString tip = {};
  bool separator_before = false;
  bool hidden = false;
  // The row only makes the menu `menu` at this place among its parent's
  // entries (a submenu that comes before the entries added to it later).
  bool submenu = false;
  // The word the word table translates the entry by (of a submenu row: the
  // menu's title), where it is not the caption itself ("Save as" for "Save
  // &As..."); empty: the caption.
  QString key = {};
};

using command_table = std::vector<window_command>;

// An entry with a check mark that follows `flag` of the model: triggering it
// flips the flag, then runs `after` (when given).
window_command flag_command(std::string id, const QString& caption, const QString& menu, bool& flag,
                            std::function<void()> after = {});
// The row with a separator line above its entry.
window_command with_separator(window_command command);

// Appends the rows of `rows` to `table`.
void append_commands(command_table& table, command_table rows);

// The menu at `path` below the menu bar, made (in order, with tool tips
// shown) where it does not exist yet; a new menu goes before `before` when
// that is an entry of its parent (the bar or a menu), else at the parent's
// end. Each level is found by the title it was made with (translating the
// shown title does not lose it), a menu made by hand by its title. The bar's
// own entries: path empty, answer null.
QMenu* command_menu(QMenuBar* bar, const QString& path, QAction* before = nullptr);

// Adds the entries of `table` to the menus of `bar` in table order, each
// action a child of its menu carrying its id. `before` may be an entry of the
// bar or of one of its menus: an entry or new menu whose parent holds it goes
// before it, the others at the end of their parent. Answers the actions in
// table order (null for the rows that only make a menu).
std::vector<QAction*> add_menu_commands(QWidget* owner, QMenuBar* bar, const command_table& table,
                                        QAction* before = nullptr);
// One entry into a given menu (entries that a window adds to a menu it made
// itself, such as a list of recent files), before `before` when that is one
// of the menu's entries, else at its end.
QAction* add_menu_command(QWidget* owner, QMenu* menu, const window_command& command, QAction* before = nullptr);
// Toolbar buttons from `table` (the menu path is not used).
std::vector<QAction*> add_toolbar_commands(QWidget* owner, QToolBar* bar, const command_table& table);

// The action of the command `id` in `window` (its menus and toolbars), or
// null.
QAction* command_action(const QWidget* window, const std::string& id);
// The command id an action carries; empty for actions not made from a table.
std::string command_id(const QAction* action);
// Shows every entry of `window` made from a table (its menus, toolbars and
// the menus they make) in the current language: the entry's text and the
// menu's title are the word table's translation of its row's key, or of its
// caption (the title a menu was made with) where the row gives none. A word
// the table does not know shows as it stands; an entry to which its window
// gave a text of its own (a recent file's name) keeps it; without a word
// table nothing changes.
void translate_commands(QWidget* window);
// The key an action carries: its row's key or caption; empty for actions
// not made from a table.
QString command_key(const QAction* action);
// Asks enabled-when and checked-when of one command action.
void refresh_command(QAction* action);
// Asks enabled-when and checked-when of every command action of `window`.
void refresh_commands(QWidget* window);
