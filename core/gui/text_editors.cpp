/*
 * Builds three text editing windows and carries text between them and their callers, converting
 * std::string to QString and back. Two functions run a window to its end and hand over the result,
 * one by return value, one through a reference. The string-list dialog leaves its text and colours
 * in public members and edits a picture it does not own. Those two functions and the colour choice
 * first check for an interactive user, so an unattended run does not wait there.
 */
#include "core/gui/text_editors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "core/user_interaction.h"

Teditor::Teditor(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Text Editor"));
  thelines = new QPlainTextEdit(this);
  thelines->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::TypeWriter);
  thelines->setFont(f);
  setCentralWidget(thelines);
  commands_ = {{"save_as", QStringLiteral("SaveAs"), QString(), [this] { save_as(); }}};
  add_menu_commands(this, menuBar(), commands_);
  resize(640, 480);
}

bool Teditor::save_as() {
  const auto file = user_interaction_service().save_file("Save text", "Text files (*.txt);;All files (*)", "*.txt");
  if (!file) return false;
  // The added break ends the last line: "a" becomes "a" and a break, an empty editor gives a lone
  // break, and text already ending in a break gets a second.
  const std::string text = thelines->toPlainText().toStdString() + "\n";
  std::string error;
  if (!save_file_atomically(*file, text.data(), text.size(), &error)) {
    user_interaction_service().show_message("Text Editor", error, message_kind::error);
    return false;
  }
  return true;
}

namespace {
// Ends a local event loop when the watched window closes.
class close_watch : public QObject {
 public:
  explicit close_watch(QEventLoop& loop) : loop_(loop) {}
  // Returning false lets the close event reach the window, which still closes; the filter merely
  // ends the loop as well.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Close) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};
}  // namespace

std::string edit_in_text_editor(const std::string& caption, const std::string& text) {
  // Unattended the text stays as it is.
  if (!user_interaction_service().interactive()) return text;
  Teditor editor(QApplication::activeWindow());
  editor.setWindowFlag(Qt::Window);
  if (!caption.empty()) editor.setWindowTitle(QString::fromStdString(caption));
  editor.thelines->setPlainText(QString::fromStdString(text));
  editor.setWindowModality(Qt::ApplicationModal);
  // show() returns at once, so this loop holds the function until the close event. The editor is a
  // stack object that outlives its closing, so its text can be read afterwards. There is no
  // cancel: the text present at closing is returned.
  QEventLoop loop;
  close_watch watch(loop);
  editor.installEventFilter(&watch);
  editor.show();
  loop.exec();
  return editor.thelines->toPlainText().toStdString();
}

Tstringlist_editor::Tstringlist_editor(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dialog"));
  auto* top = new QVBoxLayout(this);
  memo = new QPlainTextEdit(this);
  top->addWidget(memo, 1);
  auto* row = new QHBoxLayout;
  word_wrap = new QCheckBox(QStringLiteral("Automatic word wrap"), this);
  // Set before toggled is connected, so the handler does not run; QPlainTextEdit already wraps at
  // the widget width by default.
  word_wrap->setChecked(true);
  font_color_button = new QPushButton(QStringLiteral("Font color"), this);
  back_color_button = new QPushButton(QStringLiteral("Background color"), this);
  background_check = new QCheckBox(QStringLiteral("Background"), this);
  image_check = new QCheckBox(QStringLiteral("Image"), this);
  image_button = new QPushButton(QStringLiteral("Image"), this);
  paste_button = new QPushButton(QStringLiteral("Paste"), this);
  copy_button = new QPushButton(QStringLiteral("Copy"), this);
  for (QWidget* w : std::initializer_list<QWidget*>{word_wrap, font_color_button, back_color_button, background_check,
                                                    image_check, image_button, paste_button, copy_button})
    row->addWidget(w);
  top->addLayout(row);
  auto* box = new QDialogButtonBox(this);
  OKBtn = box->addButton(QDialogButtonBox::Ok);
  CancelBtn = box->addButton(QDialogButtonBox::Cancel);
  top->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(word_wrap, &QCheckBox::toggled, this, [this](bool on) {
    memo->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  connect(font_color_button, &QPushButton::clicked, this, [this] { choose_colour(font_color); });
  connect(back_color_button, &QPushButton::clicked, this, [this] { choose_colour(back_color); });
  // Background and image exclude each other, though both may be off. Ticking one unticks the
  // other, whose handler then runs with on = false and does nothing, so the calls end there.
  connect(background_check, &QCheckBox::toggled, this, [this](bool on) {
    if (on) image_check->setChecked(false);
  });
  connect(image_check, &QCheckBox::toggled, this, [this](bool on) {
    if (on) background_check->setChecked(false);
  });
  // The picture handlers test the pointer at each click and so follow a later set_picture. Loading
  // and pasting overwrite the caller's image at once, and Cancel does not restore it; an
  // unreadable image changes nothing.
  connect(image_button, &QPushButton::clicked, this, [this] {
    if (!my_metafile) return;
    const std::string folder = QApplication::applicationDirPath().toStdString() + "/pictures/";
    if (auto file = user_interaction_service().open_file("Image", "Pictures (*.png *.svg *.jpg);;All files (*)",
                                                         folder + "*.png")) {
      QImage image(QString::fromStdString(*file));
      if (!image.isNull()) *my_metafile = image;
    }
  });
  connect(paste_button, &QPushButton::clicked, this, [this] {
    if (!my_metafile) return;
    const QImage image = QApplication::clipboard()->image();
    if (!image.isNull()) *my_metafile = image;
  });
  connect(copy_button, &QPushButton::clicked, this, [this] {
    if (my_metafile) QApplication::clipboard()->setImage(*my_metafile);
  });
  // Has to follow the creation of the buttons, which it disables through their pointers.
  set_picture(nullptr);
  apply_colours();
  resize(560, 360);
}

void Tstringlist_editor::choose_colour(QColor& target) {
  if (!user_interaction_service().interactive()) return;
  const QColor chosen = QColorDialog::getColor(target, this);
  // A cancelled colour dialog returns an invalid colour, and target then keeps its value.
  if (chosen.isValid()) target = chosen;
  apply_colours();
}

// The picture must stay alive while it is set, because the button handlers read and write through
// this pointer; null detaches it.
void Tstringlist_editor::set_picture(QImage* picture) {
  my_metafile = picture;
  for (QPushButton* b : {image_button, paste_button, copy_button}) b->setEnabled(picture != nullptr);
}

void Tstringlist_editor::apply_colours() {
  QPalette p = memo->palette();
  p.setColor(QPalette::Text, font_color);
  p.setColor(QPalette::Base, back_color);
  memo->setPalette(p);
}

// The text is assigned only after OK, so false, from Cancel or an unattended run, leaves it
// unchanged; OK returns true even without an edit.
bool edit_memo_string(const std::string& /*title*/, std::string& text) {
  if (!user_interaction_service().interactive()) return false;
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Change object comment"));
  auto* top = new QVBoxLayout(&dialog);
  auto* memo = new QPlainTextEdit(QString::fromStdString(text), &dialog);
  top->addWidget(memo, 1);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  top->addWidget(box);
  dialog.resize(480, 300);
  if (dialog.exec() != QDialog::Accepted) return false;
  text = memo->toPlainText().toStdString();
  return true;
}
