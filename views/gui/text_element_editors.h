#pragma once
// The editors of text-lines elements on view pages: the text-lines editor
// (Tstringlist_editor) for every lines element, and the script editor
// Tscript_editor of script elements, which adds the script text and its
// protection. install_text_element_editors makes the elements' edit open them.

#include "core/gui/text_editors.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
struct lines_editor_values;
struct script_editor_values;

// Fills a text-lines editor from the values, and back after OK.
void fill_lines_editor(Tstringlist_editor& editor, const lines_editor_values& values);
void read_lines_editor(const Tstringlist_editor& editor, lines_editor_values& values);

class Tscript_editor : public Tstringlist_editor {
  Q_OBJECT
 public:
  explicit Tscript_editor(QWidget* parent = nullptr);
  void fill(const script_editor_values& values);
  void read(script_editor_values& values) const;

  QPlainTextEdit* script_memo = nullptr;
  QCheckBox* password_check = nullptr;
  QLineEdit* password_edit = nullptr;
};

void install_text_element_editors();
