#pragma once
// Small editor windows: the text viewer Teditor ("Text Editor", lines
// filled by the caller, "SaveAs" writes them to a text file), the string-list
// editor Tstringlist_editor (a memo with word wrap, font and background
// colours and a picture), and the comment dialog of edit_memo_string.

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <string>

#include "core/gui/command_table.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class Teditor : public QMainWindow {
  Q_OBJECT
 public:
  explicit Teditor(QWidget* parent = nullptr);
  // Asks for a file name (through the user-interaction service) and writes
  // the lines; false when nothing was written.
  bool save_as();
  QPlainTextEdit* thelines = nullptr;
  // Its menu bar's one entry, "save_as".
  const command_table& commands() const { return commands_; }

 private:
  command_table commands_;
};

class Tstringlist_editor : public QDialog {
  Q_OBJECT
 public:
  explicit Tstringlist_editor(QWidget* parent = nullptr);
  // Enables the picture buttons while a picture is set (not owned).
  void set_picture(QImage* picture);
  void apply_colours();
  // The colour dialog on a colour; the chosen one is kept after OK.
  void choose_colour(QColor& target);

  QPlainTextEdit* memo = nullptr;
  QCheckBox *word_wrap = nullptr, *background_check = nullptr, *image_check = nullptr;
  QPushButton *font_color_button = nullptr, *back_color_button = nullptr, *image_button = nullptr,
              *paste_button = nullptr, *copy_button = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
  QColor font_color = Qt::black;
  QColor back_color = Qt::white;
  QImage* my_metafile = nullptr;
};

// Shows the text editor window modally on the text (the caption as its
// title); when the person closes it, its text is the result.
std::string edit_in_text_editor(const std::string& caption, const std::string& text);

// Shows the comment dialog ("Change object comment") with the text; after OK
// the memo's text replaces it. Unattended runs keep the text. The title is
// not shown.
bool edit_memo_string(const std::string& title, std::string& text);
