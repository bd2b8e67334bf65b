/*
 * Turns a term's dialog description into a modal form and writes the edited texts back on OK.
 * Editors are created in the order of the fields, and that shared index is the only link between
 * the two. The description is held by reference, so it must outlive the form. Once installed as
 * runner, run_term_form serves the terms' edit requests.
 */
#include "optical_constants/gui/term_forms.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "core/gui/help_pages.h"
#include "core/user_interaction.h"
#include "core/gui/qt_strings.h"

// Several forms share a page, such as Tojl_dialog and Tojl2_dialog with 2222. An unlisted form
// gives 0, which the constructor takes as the sign to hide Help.
int Tterm_form::help_context(const std::string& form) {
  static const std::map<std::string, int> contexts = {
      {"Tdielectric_background_dialog", 2211}, {"Tharm_osc_dialog", 2212}, {"Tdrude_dialog", 2213},
      {"Text_drude_dialog", 2213},             {"Tbrendel_dialog", 2214},  {"Tkim_dialog", 2214},
      {"Tgervais_dialog", 2214},               {"Tfree_dialog", 2221},     {"Tliberty_dialog", 2221},
      {"Tojl_dialog", 2222},                   {"Tojl2_dialog", 2222},     {"Tcampi_dialog", 2223},
      {"Ttauc_lorentz_dialog", 2224}};
  const auto it = contexts.find(form);
  return it == contexts.end() ? 0 : it->second;
}

std::string Tterm_form::help_page_name(int context) { return "term_" + std::to_string(context) + ".html"; }

Tterm_form::Tterm_form(term_dialog& d, QWidget* parent) : QDialog(parent), description(d) {
  setObjectName(qs(d.form));
  setWindowTitle(qs(d.caption));
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::StyledPanel);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* form = new QFormLayout(bevel);
  for (const term_dialog_field& f : d.fields) {
    QWidget* editor = nullptr;
    // The label text itself selects the multi-line editor, so renaming that field in a term would
    // turn it into a single-line edit.
    if (f.label == "Formula") {
      auto* e = new QPlainTextEdit(qs(f.text), bevel);
      e->setMinimumSize(320, 90);
      editor = e;
    } else {
      auto* e = new QLineEdit(qs(f.text).trimmed(), bevel);
      // A capacity of 0 sets no limit here; a capacity of 20 admits 30 typed characters.
      if (f.text_capacity) e->setMaxLength(static_cast<int>(f.text_capacity) + 10);
      e->setMinimumWidth(140);
      editor = e;
    }
    editor->setObjectName(qs(f.label));
    editors.push_back(editor);
    form->addRow(qs(f.label), editor);
  }
  for (const std::string& note : d.notes) {
    auto* l = new QLabel(qs(note), bevel);
    l->setWordWrap(true);
    form->addRow(l);
  }
  QHBoxLayout* buttons = ok_cancel_row(this, this, OKBtn, CancelBtn);
  HelpBtn = new QPushButton(QStringLiteral("Help"), this);
  buttons->addWidget(HelpBtn);
  const int context = help_context(d.form);
  HelpBtn->setVisible(context != 0);
  connect(HelpBtn, &QPushButton::clicked, this,
          [this, context] { show_help_page(help_page_name(context), windowTitle().toStdString()); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bevel, 1);
  layout->addLayout(buttons);
  // Tab order: the fields top to bottom, then OK, Cancel and Help.
  QWidget* previous = nullptr;
  for (QWidget* e : editors) {
    if (previous) setTabOrder(previous, e);
    previous = e;
  }
  // Without fields previous is still null, and the tab chain starts at OK.
  if (previous) setTabOrder(previous, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, HelpBtn);
  if (!editors.empty()) editors.front()->setFocus();
}

// Texts are copied as typed, without trimming or conversion. The cast finds out which of the two
// editor kinds stands at each index.
void Tterm_form::take_texts() {
  for (std::size_t i = 0; i < editors.size() && i < description.fields.size(); ++i) {
    if (auto* e = qobject_cast<QLineEdit*>(editors[i])) description.fields[i].text = e->text().toStdString();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(editors[i]))
      description.fields[i].text = p->toPlainText().toStdString();
  }
}

// The description is written only after OK, so a cancelled form leaves its texts as they were.
dialog_close run_term_form(term_dialog& description) {
  if (!user_interaction_service().interactive()) return dialog_close::cancel;
  Tterm_form form(description);
  if (form.exec() != QDialog::Accepted) return dialog_close::cancel;
  form.take_texts();
  return dialog_close::ok;
}

void install_term_dialogs() { set_term_dialog_runner(run_term_form); }
