#pragma once
// The base window of the modal parameter dialogs. The caller fills the
// dialog's fields, calls user_interaction() and, after OK, reads the fields
// back. Subclasses put their controls into content_layout(), copy their
// fields into the controls in copy_original_values_to_dialog() and parse
// them back in user_values_are_ok(), answering false for an entry they
// cannot accept: the dialog is then shown again with the entries as the
// user left them.

#include <QDialog>
#include <QString>

class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TBasic_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit TBasic_dialog(QWidget* parent = nullptr);

  // Caption := my_caption, description label := my_description; subclasses
  // also copy their own fields into their controls.
  virtual void copy_original_values_to_dialog();
  // Copies the values once, then shows the dialog modally until it ends
  // with Cancel, or with OK and acceptable values. True after OK.
  virtual bool user_interaction();
  // True unless the dialog ended with Cancel.
  virtual bool user_values_are_ok();

  QVBoxLayout* content_layout() const { return content_layout_; }

  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* description_label = nullptr;
  QString my_caption;
  QString my_description;

 private:
  QVBoxLayout* content_layout_ = nullptr;
};

// A new button row with OK (the default button) and Cancel at its right end,
// made as children of `parent` and wired to the dialog's accept and reject.
// Buttons of the caller's own go in front of them (insertWidget at 0).
QHBoxLayout* ok_cancel_row(QDialog* dialog, QWidget* parent, QPushButton*& ok, QPushButton*& cancel);
