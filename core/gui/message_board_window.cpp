#include "core/gui/message_board_window.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/message_board.h"

Tmessage_board::Tmessage_board(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Message board");
  messages = new QPlainTextEdit(this);
  messages->setReadOnly(true);
  // Long lines (paths, file names) wrap at the window's edge, between words
  // where they can and anywhere where they cannot, so that every line is
  // read whole at any width of the window.
  messages->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  messages->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  messages->setMaximumBlockCount(static_cast<int>(std::min<std::size_t>(message_board().line_limit(), 1u << 30)));
  Button1 = new QPushButton("Clear", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(messages);
  layout->addWidget(Button1, 0, Qt::AlignLeft);
  connect(Button1, &QPushButton::clicked, this, [this] { clear(); });
  resize(600, 400);

  std::vector<std::string> lines;
  listener_id_ = message_board().add_listener(
      [this](message_board_model::change c, const std::string& line) {
        // Changes may come from any thread: they are applied in the
        // window's thread, in order. Events still queued when the window
        // goes are dropped with it.
        const QString text = QString::fromStdString(line);
        QMetaObject::invokeMethod(
            this,
            [this, c, text] {
              switch (c) {
                case message_board_model::change::appended: append_line(text); break;
                case message_board_model::change::replaced_last: replace_last(text); break;
                case message_board_model::change::cleared: messages->clear(); break;
              }
            },
            Qt::QueuedConnection);
      },
      &lines);
  for (const auto& l : lines) append_line(QString::fromStdString(l));
}

Tmessage_board::~Tmessage_board() {
  message_board().remove_listener(listener_id_);
  message_board().set_visible(false);
}

void Tmessage_board::clear() { message_board().clear(); }

void Tmessage_board::show_in_new_window() {
  setWindowFlags(Qt::Window);
  show();
}

void Tmessage_board::showEvent(QShowEvent* event) {
  message_board().set_visible(true);
  QWidget::showEvent(event);
}

void Tmessage_board::hideEvent(QHideEvent* event) {
  message_board().set_visible(false);
  QWidget::hideEvent(event);
}

void Tmessage_board::append_line(const QString& line) { messages->appendPlainText(line); }

void Tmessage_board::replace_last(const QString& line) {
  if (messages->document()->isEmpty()) {
    messages->appendPlainText(line);
    return;
  }
  QTextCursor cursor(messages->document()->lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(line);
}
