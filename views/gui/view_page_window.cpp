#include "views/gui/view_page_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMimeData>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <typeinfo>

#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/gui/language_editor.h"
#include "views/gui/picture_clipboard_qt.h"
#include "core/gui/small_dialogs.h"
#include "views/gui/text_element_editors.h"
#include "views/gui/video_player.h"
#include "views/gui/jump_dialog.h"
#include "views/gui/view_grid_dialog.h"
#include "views/int_quant_view.h"
#include "views/jump_list_views.h"
#include "views/parameter_views.h"
#include "views/view_page.h"
#include "core/gui/qt_strings.h"

namespace {


const char* const items_filter = "View items (*.vwi);;All files (*)";

QString drop_format;
page_drop_handler drop_handler;

QDialogButtonBox* ok_cancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

void set_page_drop_handler(const QString& format, page_drop_handler handler) {
  drop_format = format;
  drop_handler = std::move(handler);
}

// ----- dialogs -----

view_mode_dialog::view_mode_dialog(TView_list& page, QWidget* parent) : QDialog(parent), page_(page) {
  setWindowTitle(qs(page.object_name));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QButtonGroup(this);
  const char* captions[3] = {"Stretched, no fixed aspect ratio", "Stretched with preserved aspect ratio",
                             "Absolute coordinates"};
  for (int i = 0; i < 3; ++i) {
    mode_buttons[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
    group->addButton(mode_buttons[i], i);
    layout->addWidget(mode_buttons[i]);
  }
  mode_buttons[page.scaling_mode >= 0 && page.scaling_mode < 3 ? page.scaling_mode : 0]->setChecked(true);
  layout->addWidget(new QLabel(QStringLiteral("View dimensions:"), this));
  auto* sizes = new QHBoxLayout;
  x_edit = new QLineEdit(qs(general_number_text(page.x_size, 7)), this);
  y_edit = new QLineEdit(qs(general_number_text(page.y_size, 7)), this);
  sizes->addWidget(x_edit);
  sizes->addWidget(new QLabel(QStringLiteral("x"), this));
  sizes->addWidget(y_edit);
  layout->addLayout(sizes);
  comments_box = new QCheckBox(QStringLiteral("Draw with comments"), this);
  comments_box->setChecked(page.draw_with_comments);
  layout->addWidget(comments_box);
  layout->addWidget(ok_cancel(this));
}

std::string view_mode_dialog::try_accept() {
  int mode = 0;
  for (int i = 0; i < 3; ++i)
    if (mode_buttons[i]->isChecked()) mode = i;
  return page_.apply_mode(mode, x_edit->text().toStdString(), y_edit->text().toStdString(),
                          comments_box->isChecked());
}

view_comment_dialog::view_comment_dialog(const std::string& comment, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Change object comment"));
  auto* layout = new QVBoxLayout(this);
  memo = new QPlainTextEdit(qs(comment), this);
  layout->addWidget(memo, 1);
  layout->addWidget(ok_cancel(this));
  resize(420, 260);
}

// ----- the page window -----

Tv_view_list::Tv_view_list(TView_list& page) : Tv_generic_list(page, page), page_(page) {
  setWindowTitle(qs(page.object_name));
  grid->viewport()->setAcceptDrops(true);
  grid->viewport()->installEventFilter(this);
  set_command_handler("toolbar.new", [this] { new_element(); });
  // The New button offers the page's element types with their separators.
  Type_selection->clear();
  // Types whose elements this program cannot make yet are shown disabled.
  auto* types = qobject_cast<QStandardItemModel*>(Type_selection->model());
  first_enabled_type_ = -1;
  for (const std::string& t : TView_list::new_button_types()) {
    if (t.find_first_not_of('-') == std::string::npos) {
      Type_selection->insertSeparator(Type_selection->count());
      continue;
    }
    Type_selection->addItem(qs(t));
    const int index = Type_selection->count() - 1;
    if (object_types().knows(view_element_family, t)) {
      if (first_enabled_type_ < 0) first_enabled_type_ = index;
    } else if (types) {
      types->item(index)->setEnabled(false);
      types->item(index)->setToolTip(QStringLiteral("Not available: this element type is not built yet"));
    }
  }
  if (first_enabled_type_ >= 0) Type_selection->setCurrentIndex(first_enabled_type_);

  // Names and positions are entered in the grid; the page takes them.
  disconnect(grid, &QTableWidget::itemChanged, this, nullptr);
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    if (filling_grid_ || cell->column() < 1 || cell->column() > 5) return;
    const int row = cell->row() + 1, col = cell->column();
    const std::string text = cell->text().toStdString();
    page_.grid_row = row;
    page_.grid_col = col;
    page_.gridSetEditText(col, row, text);
    after_page_change();
  });

  const QString actions = QStringLiteral("Actions");
  command_table rows{{"actions.automation", QStringLiteral("Automation"), actions, [this] { automation_dialog(); }}};
  for (const char* c : {"Left", "Top", "Width", "Height"}) {
    const std::string coordinate = c;
    rows.push_back({"actions." + lower_case(coordinate) + "_formula", qs(coordinate + " formula"), actions,
                    [this, coordinate] { formula_prompt(coordinate); }});
  }
  append_commands(rows, {
      {"actions.comment", QStringLiteral("Comment"), actions, [this] { comment_dialog(); }},
      {"actions.source", QStringLiteral("Source"), actions, [this] { source_option(); }},
      {"actions.snap_to_grids", QStringLiteral("Snap to grids"), actions, [this] { snap_to_grids(); }},
      // The selected element's own clipboard and export operations.
      {.id = "actions.paste", .caption = QStringLiteral("Paste"), .menu = actions,
       .handler = [this] { element_operation(&TView_list::paste_action); }, .separator_before = true},
      {"actions.copy", QStringLiteral("Copy"), actions, [this] { element_operation(&TView_list::copy_action); }},
      {"actions.export", QStringLiteral("Export"), actions, [this] { element_operation(&TView_list::export_action); }},
      {.id = "actions.export_items", .caption = QStringLiteral("Export items"), .menu = actions,
       .handler = [this] { export_items(); }, .separator_before = true},
  });
  const char* imports[4][2] = {{"actions.import_at_bottom", "Import items at bottom"},
                               {"actions.import_at_top", "Import items at top"},
                               {"actions.import_above_selected", "Import items above selected object"},
                               {"actions.import_below_selected", "Import items below selected object"}};
  for (int i = 0; i < 4; ++i)
    rows.push_back({imports[i][0], QString::fromUtf8(imports[i][1]), actions, [this, i] { import_items(i); }});
  const QString options = QStringLiteral("&Options");
  append_commands(rows, {
      {.id = "options.password", .caption = QStringLiteral("Password"), .menu = options,
       .handler = [this] { password_option(); }, .separator_before = true},
      {"options.mode", QStringLiteral("Mode"), options, [this] { mode_option(); }},
  });
  add_commands(std::move(rows));
  Page_menu = command_menu(menuBar(), actions);
  set_command_handler("update", [this] { update_page(); });

  // A protected page shows nothing of itself without its password.
  if (!page_.password.empty() && !page_.verify_password()) {
    unlocked_ = false;
    protected_label = new QLabel(QStringLiteral("This view is password protected."), centralWidget());
    protected_label->setAlignment(Qt::AlignCenter);
    centralWidget()->layout()->addWidget(protected_label);
    grid->hide();
    for (QToolBar* bar : centralWidget()->findChildren<QToolBar*>()) bar->setEnabled(false);
    for (QMenu* m : {Edit_menu, Page_menu, Options}) m->setEnabled(false);
    Update1->setEnabled(false);
    if (report1) report1->setEnabled(false);  // the report would list the elements
    return;
  }
  set_grid();
}

void Tv_view_list::save_settings_before_close() {
  // A locked window's empty grid says nothing about the page's columns.
  if (unlocked_) Tv_generic_list::save_settings_before_close();
  else Tv_generic_vexor_object::save_settings_before_close();
}

void Tv_view_list::set_grid() {
  if (!unlocked_) return;
  filling_grid_ = true;
  Tv_generic_list::set_grid();
  // The type remembered by the list may be one this program cannot make.
  if (auto* types = qobject_cast<QStandardItemModel*>(Type_selection->model()); types && first_enabled_type_ >= 0) {
    const QStandardItem* current = types->item(Type_selection->currentIndex());
    if (!current || !current->isEnabled()) Type_selection->setCurrentIndex(first_enabled_type_);
  }
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 2; c <= 5 && c < grid->columnCount(); ++c)
      if (QTableWidgetItem* cell = grid->item(r, c); cell && page_.element(r))
        cell->setFlags(cell->flags() | Qt::ItemIsEditable);
  filling_grid_ = false;
}

void Tv_view_list::take_grid_selection() {
  if (grid->currentRow() >= 0) {
    page_.grid_row = grid->currentRow() + 1;
    page_.grid_col = grid->currentColumn();
  }
}

void Tv_view_list::after_page_change() {
  if (page_.the_boss) page_.the_boss->update_plot();
  set_grid();
}

void Tv_view_list::export_items() {
  if (!unlocked_) return;
  if (auto file = user_interaction_service().save_file("Export items", items_filter, "*.vwi"))
    page_.export_items(*file);
}

void Tv_view_list::import_items(int placement) {
  if (!unlocked_) return;
  take_grid_selection();
  if (auto file = user_interaction_service().open_file("Import items", items_filter, "*.vwi")) {
    page_.import_items(*file, static_cast<import_placement>(placement));
    after_page_change();
  }
}

void Tv_view_list::automation_dialog() {
  if (!unlocked_) return;
  take_grid_selection();
  generic_view* e = page_.selected_element();
  if (!e || !user_interaction_service().interactive()) return;
  Tformel_dialog dialog(this);
  dialog.my_caption = QStringLiteral("View automation settings");
  dialog.my_description = QStringLiteral(
      "Enter expressions for time development. The formula symbol time is the elapsed automation time in ms.");
  dialog.left = qs(e->left_formula);
  dialog.width = qs(e->width_formula);
  dialog.top = qs(e->top_formula);
  dialog.height = qs(e->height_formula);
  if (!dialog.user_interaction()) return;
  const auto errors = page_.set_position_formulas(dialog.left.toStdString(), dialog.width.toStdString(),
                                                  dialog.top.toStdString(), dialog.height.toStdString());
  for (const std::string& error : errors) user_interaction_service().show_message("View automation settings", error);
  after_page_change();
}

void Tv_view_list::formula_prompt(const std::string& coordinate) {
  if (!unlocked_) return;
  take_grid_selection();
  page_.edit_formula(coordinate);
  after_page_change();
}

void Tv_view_list::comment_dialog() {
  if (!unlocked_) return;
  take_grid_selection();
  generic_view* e = page_.selected_element();
  if (!e || !user_interaction_service().interactive()) return;
  view_comment_dialog dialog(e->comment, this);
  if (dialog.exec() == QDialog::Accepted) page_.set_comment(dialog.memo->toPlainText().toStdString());
}

void Tv_view_list::element_operation(void (TView_list::*operation)()) {
  if (!unlocked_) return;
  take_grid_selection();
  (page_.*operation)();
  after_page_change();
}

void Tv_view_list::snap_to_grids() {
  if (!unlocked_) return;
  page_.snap_to_grids();
  set_grid();
}

void Tv_view_list::update_page() {
  if (!unlocked_) return;
  page_.update_command();
  set_grid();
}

void Tv_view_list::source_option() {
  if (!unlocked_) return;
  take_grid_selection();
  if (generic_view* e = page_.selected_element(); e && get_parameter_view_assignment(*e)) after_page_change();
}

void Tv_view_list::new_element() {
  if (!unlocked_) return;
  const std::string type = Type_selection->currentText().toStdString();
  const int before = page_.element_count();
  new_object();
  if (page_.element_count() != before + 1) return;
  generic_view* e = page_.element(before);
  // Parameter elements take their parameter from the selection at once;
  // sliders and bars then open their own editor.
  const bool plain = type == "Parameter view" && typeid(*e) == typeid(parameter_view);
  const bool ranged = (type == "Parameter slider" && typeid(*e) == typeid(parameter_slider)) ||
                      (type == "Horizontal bar" && typeid(*e) == typeid(parameter_horiz_bar)) ||
                      (type == "Vertical bar" && typeid(*e) == typeid(parameter_vert_bar));
  if (!plain && !ranged) return;
  get_parameter_view_assignment(*e);
  if (ranged) e->edit();
  after_page_change();
}

void Tv_view_list::password_option() {
  if (!unlocked_) return;
  page_.edit_password();
}

void Tv_view_list::mode_option() {
  if (!unlocked_ || !user_interaction_service().interactive()) return;
  view_mode_dialog dialog(page_, this);
  // Shown again with the entries as they are until they are taken or cancelled.
  while (dialog.exec() == QDialog::Accepted) {
    const std::string message = dialog.try_accept();
    if (message.empty()) {
      after_page_change();
      return;
    }
    user_interaction_service().show_message(page_.object_name, message);
  }
}

void install_view_windows() {
  install_view_grid_dialog();
  install_jump_dialog();
  install_text_element_editors();
  install_video_player();
  set_view_mode_chooser([](const std::string& caption, const std::string& description,
                           const std::vector<std::string>& options, const std::vector<int>& modes,
                           int selected) -> std::optional<int> {
    Tmode_dialog dialog(QApplication::activeWindow());
    dialog.my_caption = qs(caption);
    dialog.my_description = qs(description);
    for (const auto& o : options) dialog.options << qs(o);
    dialog.assigned_mode = modes;
    dialog.number_of_modes = static_cast<int>(options.size());
    dialog.selected_mode = selected;
    if (!dialog.user_interaction()) return std::nullopt;
    return dialog.selected_mode;
  });
  install_system_picture_clipboard();
  set_word_table_editor([](sprachen& table) {
    Tlanguage_editor_form editor;
    editor.edit(table);
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* page = dynamic_cast<TView_list*>(&o)) return std::make_unique<Tv_view_list>(*page);
    return nullptr;
  });
}

bool Tv_view_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport() && drop_handler && !drop_format.isEmpty()) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (e->mimeData()->hasFormat(drop_format)) {
        e->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      if (e->mimeData()->hasFormat(drop_format)) {
        const QModelIndex at = grid->indexAt(e->position().toPoint());
        if (drop_handler(page_, at.isValid() ? at.row() + 1 : -1, *e->mimeData())) {
          e->acceptProposedAction();
          set_grid();
        }
        return true;
      }
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}
