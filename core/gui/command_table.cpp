#include "core/gui/command_table.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <iterator>

namespace {

const char* const id_property = "command_id";
// The title a menu made from a table was made with: its rows find it by this
// even when the shown title has been translated since.
const char* const title_property = "command_menu_title";

// What an action asks of the model before it shows: kept beside the action,
// which owns it.
class command_state : public QObject {
 public:
  command_state(QAction* action, std::function<bool()> enabled, std::function<bool()> checked)
      : QObject(action), enabled_when(std::move(enabled)), checked_when(std::move(checked)) {}
  std::function<bool()> enabled_when, checked_when;

  void refresh(QAction* action) const {
    if (enabled_when) action->setEnabled(enabled_when());
    if (checked_when) action->setChecked(checked_when());
  }
};

void refresh_action(QAction* action) {
  if (auto* state = action->findChild<command_state*>(QString(), Qt::FindDirectChildrenOnly)) state->refresh(action);
}

// The submenu titled `title` among `actions` (by the title it was made with
// from a table, else by the title it shows), or null.
QMenu* submenu_titled(const QList<QAction*>& actions, const QString& title) {
  for (QAction* a : actions) {
    if (!a->menu()) continue;
    const QVariant made = a->menu()->property(title_property);
    if ((made.isValid() ? made.toString() : a->menu()->title()) == title) return a->menu();
  }
  return nullptr;
}

// Makes the action of `c` (not yet placed) with its id, tips, key and check mark.
QAction* make_action(QObject* parent, QWidget* owner, const window_command& c) {
  auto* a = new QAction(c.caption, parent);
  a->setProperty(id_property, QString::fromStdString(c.id));
  a->setObjectName(QString::fromStdString(c.id));
  if (!c.shortcut.isEmpty()) a->setShortcut(c.shortcut);
  if (!c.tip.isEmpty()) {
    a->setToolTip(c.tip);
    a->setStatusTip(c.tip);
  }
  if (c.checked_when) a->setCheckable(true);
  if (c.hidden) a->setVisible(false);
  if (c.handler) QObject::connect(a, &QAction::triggered, owner, [handler = c.handler] { handler(); });
  if (c.enabled_when || c.checked_when) {
    new command_state(a, c.enabled_when, c.checked_when);
    refresh_action(a);
  }
  return a;
}

// Asks the model for the state of a menu's entries each time it opens.
void refresh_on_show(QMenu* menu) {
  if (menu->property("command_refresh").toBool()) return;
  menu->setProperty("command_refresh", true);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    for (QAction* a : menu->actions()) refresh_action(a);
  });
}

}  // namespace

QMenu* command_menu(QMenuBar* bar, const QString& path, QAction* before) {
  if (path.isEmpty()) return nullptr;
  QMenu* menu = nullptr;
  for (const QString& title : path.split(QStringLiteral(" > "))) {
    QMenu* next = submenu_titled(menu ? menu->actions() : bar->actions(), title);
    if (!next) {
      next = new QMenu(title, menu ? static_cast<QWidget*>(menu) : static_cast<QWidget*>(bar));
      next->setToolTipsVisible(true);
      next->setProperty(title_property, title);
      // Qt appends where `before` is not an entry of that menu or bar.
      if (menu)
        menu->insertMenu(before, next);
      else
        bar->insertMenu(before, next);
    }
    menu = next;
  }
  return menu;
}

QAction* add_menu_command(QWidget* owner, QMenu* menu, const window_command& c, QAction* before) {
  if (c.separator_before) menu->insertSeparator(before);
  QAction* a = make_action(menu, owner, c);
  menu->insertAction(before, a);
  refresh_on_show(menu);
  return a;
}

std::vector<QAction*> add_menu_commands(QWidget* owner, QMenuBar* bar, const command_table& table,
                                        QAction* before) {
  std::vector<QAction*> actions;
  actions.reserve(table.size());
  for (const window_command& c : table) {
    if (c.submenu) {
      command_menu(bar, c.menu, before);
      actions.push_back(nullptr);
      continue;
    }
    if (QMenu* menu = command_menu(bar, c.menu, before)) {
      actions.push_back(add_menu_command(owner, menu, c, before));
      continue;
    }
    QAction* a = make_action(bar, owner, c);
    bar->insertAction(before, a);
    actions.push_back(a);
  }
  return actions;
}

std::vector<QAction*> add_toolbar_commands(QWidget* owner, QToolBar* bar, const command_table& table) {
  std::vector<QAction*> actions;
  actions.reserve(table.size());
  for (const window_command& c : table) {
    if (c.separator_before) bar->addSeparator();
    QAction* a = make_action(bar, owner, c);
    bar->addAction(a);
    actions.push_back(a);
  }
  return actions;
}

window_command flag_command(std::string id, const QString& caption, const QString& menu, bool& flag,
                            std::function<void()> after) {
  return {.id = std::move(id),
          .caption = caption,
          .menu = menu,
          .handler =
              [&flag, after = std::move(after)] {
                flag = !flag;
                if (after) after();
              },
          .checked_when = [&flag] { return flag; }};
}

window_command with_separator(window_command command) {
  command.separator_before = true;
  return command;
}

void append_commands(command_table& table, command_table rows) {
  table.insert(table.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

std::string command_id(const QAction* action) {
  return action ? action->property(id_property).toString().toStdString() : std::string();
}

QAction* command_action(const QWidget* window, const std::string& id) {
  if (!window || id.empty()) return nullptr;
  const QString wanted = QString::fromStdString(id);
  for (QAction* a : window->findChildren<QAction*>())
    if (a->property(id_property).toString() == wanted) return a;
  return nullptr;
}

void refresh_command(QAction* action) {
  if (action) refresh_action(action);
}

void refresh_commands(QWidget* window) {
  for (QAction* a : window->findChildren<QAction*>())
    if (!a->property(id_property).isNull()) refresh_action(a);
}
