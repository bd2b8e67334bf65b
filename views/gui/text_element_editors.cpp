#include "views/gui/text_element_editors.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/gui/qt_drawing_surface.h"
#include "core/text_lines.h"
#include "views/script_views.h"
#include "views/view_drawing.h"

namespace {

QString joined_lines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const auto& line : lines) list << QString::fromStdString(line);
  return list.join(QLatin1Char('\n'));
}

std::vector<std::string> lines_of(const QPlainTextEdit* memo) {
  return lines_at_any_break(memo->toPlainText().toStdString(), after_last_break::no_line);
}

}  // namespace

void fill_lines_editor(Tstringlist_editor& editor, const lines_editor_values& v) {
  if (!v.caption.empty()) editor.setWindowTitle(QString::fromStdString(v.caption));
  editor.memo->setPlainText(joined_lines(v.lines));
  editor.word_wrap->setChecked(v.word_wrap);
  editor.memo->setLineWrapMode(v.word_wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  editor.background_check->setChecked(v.background);
  editor.font_color = to_qcolor(v.text_color);
  editor.back_color = to_qcolor(v.back_color);
  editor.image_check->setVisible(v.offers_picture);
  editor.image_check->setChecked(v.offers_picture && v.use_picture);
  editor.apply_colours();
  editor.move(v.dialog_left, v.dialog_top);
}

void read_lines_editor(const Tstringlist_editor& editor, lines_editor_values& v) {
  v.lines = lines_of(editor.memo);
  v.word_wrap = editor.word_wrap->isChecked();
  v.background = editor.background_check->isChecked();
  v.text_color = colorref_of(editor.font_color);
  v.back_color = colorref_of(editor.back_color);
  if (v.offers_picture) v.use_picture = editor.image_check->isChecked();
  v.dialog_left = editor.x();
  v.dialog_top = editor.y();
}

Tscript_editor::Tscript_editor(QWidget* parent) : Tstringlist_editor(parent) {
  auto* top = static_cast<QVBoxLayout*>(layout());
  auto* heading = new QLabel(QStringLiteral("Automation script"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  heading->setFont(bold);
  top->insertWidget(0, heading);
  top->insertWidget(1, new QLabel(QStringLiteral("Description as it appears to the user in a view:"), this));
  memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 6);
  // Below the description's buttons, above OK and Cancel.
  int at = top->count() - 1;
  top->insertWidget(at++, new QLabel(QStringLiteral("The script:"), this));
  script_memo = new QPlainTextEdit(this);
  script_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  script_memo->setFont(mono);
  top->insertWidget(at++, script_memo, 2);
  auto* protection = new QGroupBox(QStringLiteral("Protection:"), this);
  auto* row = new QHBoxLayout(protection);
  password_check = new QCheckBox(QStringLiteral("Check password when user tries to edit script"), protection);
  row->addWidget(password_check);
  row->addStretch(1);
  row->addWidget(new QLabel(QStringLiteral("Password:"), protection));
  password_edit = new QLineEdit(protection);
  password_edit->setEchoMode(QLineEdit::Password);
  row->addWidget(password_edit);
  top->insertWidget(at, protection);
  resize(640, 560);
}

void Tscript_editor::fill(const script_editor_values& v) {
  fill_lines_editor(*this, v);
  script_memo->setPlainText(joined_lines(v.script));
  password_check->setChecked(v.check_password);
  password_edit->clear();
}

void Tscript_editor::read(script_editor_values& v) const {
  read_lines_editor(*this, v);
  v.script = lines_of(script_memo);
  v.check_password = password_check->isChecked();
  v.new_password = password_edit->text().toStdString();
}

void install_text_element_editors() {
  set_lines_editor_handler([](lines_editor_values& v) {
    Tstringlist_editor editor;
    fill_lines_editor(editor, v);
    if (editor.exec() != QDialog::Accepted) return false;
    read_lines_editor(editor, v);
    return true;
  });
  set_script_editor_handler([](script_editor_values& v) {
    Tscript_editor editor;
    editor.fill(v);
    if (editor.exec() != QDialog::Accepted) return false;
    editor.read(v);
    return true;
  });
}
