#pragma once
// The language editor ("Language editor"): edits a word table (sprachen) row
// by row in two memos showing two of its columns, and as a whole in a grid
// (column 0 numbers the rows, the table's header row is the first editable
// row). Words and languages are added, duplicated, deleted and sorted; the
// table is loaded from and saved to word table files and exchanged with
// tab-separated text files.

#include <QDialog>
#include <memory>
#include <string>

#include "core/word_table.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class Tlanguage_editor_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tlanguage_editor_form(QWidget* parent = nullptr);

  // Edits the caller's table modally (captioned with its my_title); the
  // table stays the caller's.
  void edit(sprachen& table);
  // Shows the editor on a table without running it (tests, screenshots).
  void attach(sprachen& table);

  std::string column_name(int i) const;
  std::string row_name(int i) const;
  std::string cell_name(int r, int c) const;
  QColor cell_color(int r, int c) const;

  void refresh_display();
  void store_memos();
  void step_row(int delta);
  void step_column(int which, int delta);
  void new_word();
  void duplicate_word();
  void delete_word();
  void new_language();

  sprachen* my_words = nullptr;
  int word_index = 0, language1 = 0, language2 = 1;
  bool save_question = true;
  std::string file_name;

  QLabel *row_label = nullptr, *heading = nullptr, *column_label1 = nullptr, *column_label2 = nullptr,
         *file_label = nullptr;
  QPlainTextEdit *memo1 = nullptr, *memo2 = nullptr;
  QTableWidget* grid = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<sprachen> own_;
  bool filling_ = false;
};
