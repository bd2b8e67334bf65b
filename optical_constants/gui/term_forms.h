#pragma once
// The parameter forms of the susceptibility terms. Each term describes its
// form (caption, labelled fields top to bottom, notes) in describe_dialog;
// Tterm_form lays that description out as the fixed OK/Cancel form with a
// Help button, and install_term_dialogs() makes it the runner of every
// term's edit. The forms differ only in what the terms describe, plus:
//   - the help context of each form (none for the Debye relaxation, whose
//     Help button stays hidden), whose page of the help folder "Help" opens;
//   - a "Formula" field is a multi-line editor.
// Unattended (no person at the keyboard) the runner answers Cancel at once.

#include <QString>
#include <string>
#include <vector>

#include "core/gui/basic_dialog.h"
#include "optical_constants/susceptibility_terms.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class Tterm_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tterm_form(term_dialog& description, QWidget* parent = nullptr);

  // The edited texts back into the description's fields.
  void take_texts();
  // The help context of a form class; 0 for none.
  static int help_context(const std::string& form);
  // The page of a help context in the program's help folder ("Help" opens
  // it): "term_<context>.html".
  static std::string help_page_name(int context);

  term_dialog& description;
  std::vector<QWidget*> editors;  // one per field, QLineEdit or QPlainTextEdit
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
};

// The runner of term_dialog through Tterm_form (modal); Cancel when nobody
// can answer.
dialog_close run_term_form(term_dialog& description);
// Installs run_term_form as the term dialog runner.
void install_term_dialogs();
