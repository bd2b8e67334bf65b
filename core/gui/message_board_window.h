#pragma once
// The window of the message board: the board's lines, oldest first and
// wrapped at the window's edge, and a "Clear" button. It follows the board
// (core/message_board.h) through a listener; lines written on any thread
// appear in order.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class Tmessage_board : public QWidget {
  Q_OBJECT
 public:
  explicit Tmessage_board(QWidget* parent = nullptr);
  ~Tmessage_board() override;

  // Empties the board (and so the window).
  void clear();
  // Gives the window a sizeable border and shows it.
  void show_in_new_window();

  QPlainTextEdit* messages = nullptr;
  QPushButton* Button1 = nullptr;  // "Clear"

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void append_line(const QString& line);
  void replace_last(const QString& line);
  int listener_id_ = 0;
};
