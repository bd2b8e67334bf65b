#include "inline_frontend/gui/lumexa_inline_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumexa_gui {

namespace {

QString colour_style(std::uint32_t c) {
  return QStringLiteral("background-color: rgb(%1, %2, %3);")
      .arg(c & 0xFF)
      .arg((c >> 8) & 0xFF)
      .arg((c >> 16) & 0xFF);
}

}  // namespace

Tlumexa_inline_analysis::Tlumexa_inline_analysis(std::unique_ptr<::Tlumexa_inline_analysis> model, QWidget* parent)
    : QMainWindow(parent), model_(std::move(model)) {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  online_panel_ = new QPushButton(QStringLiteral("Offline"), central);
  message_line_ = new QLabel(QStringLiteral("- idle -"), central);
  message_line_2_ = new QLabel(QStringLiteral("- idle -"), central);
  messages_ = new QListWidget(central);
  layout->addWidget(online_panel_);
  layout->addWidget(message_line_);
  layout->addWidget(message_line_2_);
  layout->addWidget(messages_, 1);
  setCentralWidget(central);
  setWindowTitle(QStringLiteral("Lumexa"));

  polling_ = new QTimer(this);
  polling_->setInterval(1000);
  give_life_signal_ = new QTimer(this);
  give_life_signal_->setInterval(5000);
  connect(polling_, &QTimer::timeout, this, [this] { poll(); });
  connect(give_life_signal_, &QTimer::timeout, this, [this] { heartbeat(); });
  connect(online_panel_, &QPushButton::clicked, this, [this] {
    if (model_->online())
      model_->go_offline();
    else
      model_->go_online();
    refresh();
  });
}

Tlumexa_inline_analysis::~Tlumexa_inline_analysis() = default;

bool Tlumexa_inline_analysis::start() {
  ++busy_;
  const bool ok = model_->start();
  refresh();
  polling_->start();
  give_life_signal_->start();
  end_busy();
  return ok;
}

void Tlumexa_inline_analysis::end_busy() {
  if (--busy_ == 0 && close_pending_) {
    close_pending_ = false;
    close();
  }
}

void Tlumexa_inline_analysis::poll() {
  // Waits inside a tick keep events flowing; a tick never starts inside another.
  if (in_tick_ || closed_ || !model_->online()) return;
  in_tick_ = true;
  ++busy_;
  polling_->stop();
  model_->tick();
  if (model_->start_minimized() && !isMinimized()) showMinimized();
  if (!close_pending_) polling_->start();
  in_tick_ = false;
  refresh();
  end_busy();
}

void Tlumexa_inline_analysis::heartbeat() {
  if (closed_) return;
  model_->heartbeat_tick();
  refresh();
}

void Tlumexa_inline_analysis::refresh() {
  setWindowTitle(QString::fromStdString(model_->caption()));
  message_line_->setText(QString::fromStdString(model_->message_line()));
  message_line_2_->setText(QString::fromStdString(model_->message_line_2()));
  const bool online = model_->online();
  online_panel_->setText(online ? QStringLiteral("Online") : QStringLiteral("Offline"));
  online_panel_->setStyleSheet(
      colour_style(online ? model_->settings().online_color : model_->settings().offline_color));
  const auto& lines = model_->messages();
  for (; shown_messages_ < lines.size(); ++shown_messages_)
    messages_->addItem(QString::fromStdString(lines[shown_messages_]));
}

void Tlumexa_inline_analysis::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  polling_->stop();
  give_life_signal_->stop();
  if (busy_ > 0) {
    // The model is inside its start-up or a tick: close when it has left it.
    close_pending_ = true;
    event->ignore();
    return;
  }
  closed_ = true;
  model_->close();
  refresh();
  event->accept();
  if (on_closed) on_closed();
}

}  // namespace lumexa_gui
