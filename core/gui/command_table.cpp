#include "core/gui/command_table.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <iterator>

#include "core/word_table.h"

namespace {

const char* const id_property = "command_id";
// The title a menu made from a table was made with: its rows find it by this
// even when the shown title has been translated since.
const char* const title_property = "command_menu_title";
// The word an entry or a menu is translated by, where its row gives one.
const char* const key_property = "command_key";
// The text the table last gave an entry (its caption, then its
// translation): an entry whose window has given it a text of its own since
// (a recent file's name) keeps that text.
const char* const shown_property = "command_shown";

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
  a->setProperty(key_property, c.key.isEmpty() ? c.caption : c.key);
  a->setProperty(shown_property, c.caption);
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

// The entries that sit on a menu bar itself have no menu that opens: the bar
// asks the model for their state whenever a person comes to it (the mouse
// enters or presses on the bar, the window becomes active), so an entry that
// a change elsewhere enabled can be clicked at once.
class bar_state_refresher : public QObject {
 public:
  explicit bar_state_refresher(QMenuBar* bar) : QObject(bar), bar_(bar) {
    bar->installEventFilter(this);
    if (QWidget* window = bar->window(); window && window != bar) window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Enter:
      case QEvent::MouseButtonPress:
      case QEvent::ShortcutOverride:
      case QEvent::WindowActivate:
        for (QAction* a : bar_->actions())
          if (!a->menu()) refresh_action(a);
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMenuBar* bar_;
};

void refresh_bar_on_use(QMenuBar* bar) {
  if (bar->property("command_bar_refresh").toBool()) return;
  bar->setProperty("command_bar_refresh", true);
  new bar_state_refresher(bar);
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
      QMenu* menu = command_menu(bar, c.menu, before);
      if (menu && !c.key.isEmpty()) menu->setProperty(key_property, c.key);
      actions.push_back(nullptr);
      continue;
    }
    if (QMenu* menu = command_menu(bar, c.menu, before)) {
      actions.push_back(add_menu_command(owner, menu, c, before));
      continue;
    }
    QAction* a = make_action(bar, owner, c);
    bar->insertAction(before, a);
    if (c.enabled_when || c.checked_when) refresh_bar_on_use(bar);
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

QString command_key(const QAction* action) {
  return action ? action->property(key_property).toString() : QString();
}

void translate_commands(QWidget* window) {
  if (!translations || !window) return;
  auto translated = [](const QString& word) {
    return QString::fromStdString(caption_translation(word.toStdString()));
  };
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    const QVariant key = menu->property(key_property);
    const QVariant made = menu->property(title_property);
    if (key.isValid())
      menu->setTitle(translated(key.toString()));
    else if (made.isValid())
      menu->setTitle(translated(made.toString()));
  }
  for (QAction* a : window->findChildren<QAction*>()) {
    if (a->property(id_property).isNull() || a->text() != a->property(shown_property).toString()) continue;
    a->setText(translated(a->property(key_property).toString()));
    a->setProperty(shown_property, a->text());
  }
}

void refresh_command(QAction* action) {
  if (action) refresh_action(action);
}

void refresh_commands(QWidget* window) {
  for (QAction* a : window->findChildren<QAction*>())
    if (!a->property(id_property).isNull()) refresh_action(a);
}
