#include "acquisition/gui/opc_client_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/opc_client.h"
#include "core/gui/object_window.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The lines of a memo, shown from the first.
void show_lines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QStringList all;
  for (const auto& l : lines) all << q(l);
  const QString text = all.join(QLatin1Char('\n'));
  if (memo->toPlainText() != text) memo->setPlainText(text);
}

constexpr int element_role = Qt::UserRole;       // the full item name
constexpr int path_role = Qt::UserRole + 1;      // the item path
constexpr int browsed_role = Qt::UserRole + 2;   // a branch already filled

}  // namespace

// ----- the item browser -----

Topc_browse_dialog::Topc_browse_dialog(opc_xml_da_connection& server, QWidget* parent)
    : QDialog(parent), server_(server) {
  setWindowTitle(QStringLiteral("Browse OPC server items"));
  auto* layout = new QVBoxLayout(this);
  tree = new QTreeWidget(this);
  tree->setHeaderLabels({QStringLiteral("Element"), QStringLiteral("Item name")});
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  layout->addWidget(tree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* branch) { fill(branch); });
  resize(460, 360);
  browsed_ = fill(nullptr);
}

bool Topc_browse_dialog::fill(QTreeWidgetItem* branch) {
  if (branch && branch->data(0, browsed_role).toBool()) return true;
  std::vector<opc_browse_element> elements;
  const std::string path = branch ? branch->data(0, path_role).toString().toStdString() : std::string();
  const std::string name = branch ? branch->data(0, element_role).toString().toStdString() : std::string();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = server_.browse(path, name, elements);
  QApplication::restoreOverrideCursor();
  if (!ok) {
    user_interaction_service().show_message("OPC client", "Browsing the OPC server failed: " + server_.last_error,
                                            message_kind::error);
    return false;
  }
  if (branch) {
    qDeleteAll(branch->takeChildren());
    branch->setData(0, browsed_role, true);
  }
  for (const opc_browse_element& e : elements) {
    auto* item = new QTreeWidgetItem({q(e.name), e.is_item ? q(e.item_name) : QString()});
    item->setData(0, element_role, q(e.item_name));
    item->setData(0, path_role, q(e.item_path));
    if (e.is_item) item->setCheckState(0, Qt::Unchecked);
    // A branch shows its expander before it is browsed.
    if (e.has_children) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (branch)
      branch->addChild(item);
    else
      tree->addTopLevelItem(item);
  }
  return true;
}

std::vector<std::string> Topc_browse_dialog::chosen() const {
  std::vector<std::string> names;
  std::vector<QTreeWidgetItem*> pending;
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) pending.push_back(tree->topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    if (item->checkState(0) == Qt::Checked) names.push_back(item->data(0, element_role).toString().toStdString());
    for (int i = item->childCount() - 1; i >= 0; --i) pending.push_back(item->child(i));
  }
  return names;
}

// ----- the window -----

Topc_client_window::Topc_client_window(opc_client& device) : device_(device) {
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("OPC client"));
  auto* main = new QHBoxLayout(this);
  log_memo = new QPlainTextEdit(this);
  log_memo->setReadOnly(true);
  log_memo->setMinimumWidth(220);
  main->addWidget(log_memo);
  auto* right = new QVBoxLayout;
  main->addLayout(right, 1);

  auto* top = new QGridLayout;
  computer_edit = new QLineEdit(this);
  server_box = new QComboBox(this);
  server_box->setEditable(true);
  server_box->lineEdit()->setPlaceholderText(QStringLiteral("Select OPC Server"));
  server_box->setMinimumWidth(240);
  connect_button = new QPushButton(QStringLiteral("Connect to server"), this);
  disconnect_button = new QPushButton(QStringLiteral("Disconnect from server"), this);
  add_items_button = new QPushButton(QStringLiteral("Add items"), this);
  pause_button = new QPushButton(QStringLiteral("Pause listening"), this);
  for (QPushButton* b : {connect_button, disconnect_button, add_items_button})
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
  pause_button->setMinimumWidth(pause_button->fontMetrics().horizontalAdvance(QStringLiteral("Continue listening")) + 24);
  top->addWidget(new QLabel(QStringLiteral("Computer:"), this), 0, 0);
  top->addWidget(computer_edit, 0, 1);
  top->addWidget(server_box, 0, 2, 1, 2);
  top->addWidget(connect_button, 1, 0);
  top->addWidget(disconnect_button, 1, 1);
  top->addWidget(add_items_button, 1, 2);
  top->addWidget(pause_button, 1, 3);
  right->addLayout(top);

  values_memo = new QPlainTextEdit(this);
  values_memo->setReadOnly(true);
  values_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  right->addWidget(values_memo, 1);

  auto* bottom = new QGridLayout;
  nick_name_edit = new QLineEdit(this);
  update_rate_edit = new QLineEdit(this);
  value_label = new QLabel(QStringLiteral("---"), this);
  opc_name_label = new QLabel(QStringLiteral("---"), this);
  test_button = new QPushButton(QStringLiteral("Test"), this);
  bottom->addWidget(new QLabel(QStringLiteral("Nickname:"), this), 0, 0);
  bottom->addWidget(nick_name_edit, 0, 1);
  bottom->addWidget(new QLabel(QStringLiteral("Value:"), this), 0, 2);
  bottom->addWidget(value_label, 0, 3);
  bottom->addWidget(new QLabel(QStringLiteral("Update rate:"), this), 1, 0);
  bottom->addWidget(update_rate_edit, 1, 1);
  bottom->addWidget(new QLabel(QStringLiteral("OPC name:"), this), 1, 2);
  bottom->addWidget(opc_name_label, 1, 3);
  bottom->addWidget(test_button, 1, 4);
  bottom->setColumnStretch(3, 1);
  right->addLayout(bottom);

  Topc_client_form& f = *device_.opc_form;
  connect(connect_button, &QPushButton::clicked, this, [this, &f] {
    get_form_values();
    f.connect();
    refresh();
  });
  connect(disconnect_button, &QPushButton::clicked, this, [this, &f] {
    f.disconnect();
    refresh();
  });
  connect(add_items_button, &QPushButton::clicked, this, [this] { add_items(); });
  connect(pause_button, &QPushButton::clicked, this, [this, &f] {
    if (f.listening)
      f.pause_listening();
    else
      f.continue_listening();
    refresh();
  });
  connect(test_button, &QPushButton::clicked, this, [this, &f] {
    f.write_test();
    refresh();
  });
  connect(&listen_timer, &QTimer::timeout, this, [this] { listen(); });
  resize(900, 420);
  update_form();
  refresh();
}

void Topc_client_window::get_geometry(int& left, int& top, int& width, int& height) const {
  left = x();
  top = y();
  width = this->width();
  height = this->height();
}

void Topc_client_window::set_caption(const std::string& caption) { setWindowTitle(q(caption)); }

void Topc_client_window::get_form_values() {
  Topc_client_form& f = *device_.opc_form;
  f.opc_computer_name = trim(computer_edit->text().toStdString());
  f.opc_server_name = trim(server_box->currentText().toStdString());
  f.nick_name = nick_name_edit->text().toStdString();
  std::int32_t rate = 0;
  if (!integer_from_string(trim(update_rate_edit->text().toStdString()), rate)) rate = 0;
  f.opc_update_rate = rate;
  f.get_form_values();
}

void Topc_client_window::update_form() {
  Topc_client_form& f = *device_.opc_form;
  f.update_form();
  computer_edit->setText(q(f.opc_computer_name));
  if (!f.opc_server_name.empty() && server_box->findText(q(f.opc_server_name)) < 0)
    server_box->addItem(q(f.opc_server_name));
  server_box->setCurrentText(q(f.opc_server_name));
  update_rate_edit->setText(QString::number(f.opc_update_rate));
  nick_name_edit->setText(q(f.nick_name));
}

void Topc_client_window::add_items() {
  get_form_values();
  Topc_client_form& f = *device_.opc_form;
  if (trim(f.opc_server_name).empty()) {
    user_interaction_service().show_message(
        "Information", "No OPC server selected!\n\rSelect OPC Server first before you try to connect ...",
        message_kind::information);
    return;
  }
  Topc_browse_dialog browser(f.server, this);
  if (!browser.browsed()) return;
  if (browser.exec() != QDialog::Accepted) return;
  f.add_items(browser.chosen());
  refresh();
}

void Topc_client_window::listen() {
  Topc_client_form& f = *device_.opc_form;
  if (f.poll()) refresh();
}

void Topc_client_window::refresh() {
  const Topc_client_form& f = *device_.opc_form;
  show_lines(log_memo, f.log_memo);
  show_lines(values_memo, f.values_memo);
  value_label->setText(q(f.value_label));
  opc_name_label->setText(q(f.opc_name_label));
  pause_button->setText(q(f.pause_button));
  connect_button->setEnabled(!f.active);
  disconnect_button->setEnabled(f.active);
  // Reading at the update rate while connected and listening.
  const bool listening = f.active && f.listening && !f.my_selected_items.empty();
  listen_timer.setInterval(std::max(50, f.opc_update_rate));
  if (listening && !listen_timer.isActive()) listen_timer.start();
  if (!listening) listen_timer.stop();
}

void install_opc_client_window() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* device = dynamic_cast<opc_client*>(&o)) return std::make_unique<Topc_client_window>(*device);
    return nullptr;
  });
}
