// The climate dialog: the temperature and heat transfer settings of the glazing computations.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "core/word_table.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// The interface text of an English text in the current language.
std::string translate_or(const std::string& english);

// ---------------------------------------------------------------------------
// Climate dialog

Ttemperature_settings_window::Ttemperature_settings_window(Ttemperature_settings_dialog& m, QWidget* parent)
    : QDialog(parent), model(m) {
  setWindowTitle(q(translate_or("Temperature settings")));
  auto* v = new QVBoxLayout(this);
  const std::string title = translate_or("Parameters for temperature computations");
  build(basic, model.basic, q(title + " (Basic)"));
  build(iso52022, model.iso52022, q(title + " (ISO52022)"));
  v->addWidget(basic.box);
  v->addWidget(iso52022.box);
  QPushButton *ok = nullptr, *cancel = nullptr;
  v->addLayout(ok_cancel_row(this, this, ok, cancel));
  connect(ok, &QPushButton::clicked, this, [this] { take_texts(); });
  show_model();
}

void Ttemperature_settings_window::build(group_controls& c, Ttemperature_settings_dialog::group& g,
                                         const QString& title) {
  c.box = new QGroupBox(title);
  auto* grid = new QGridLayout(c.box);
  c.combo = new QComboBox;
  for (const std::string& item : Ttemperature_settings_dialog::climate_items()) c.combo->addItem(q(item));
  grid->addWidget(new QLabel(q(translate_or("Climate:"))), 0, 0);
  grid->addWidget(c.combo, 0, 1, 1, 3);
  for (auto& e : c.editors) {
    e = new QLineEdit;
    e->setMaximumWidth(80);
  }
  const QString celsius = QString::fromUtf8("[\xC2\xB0" "C]");
  grid->addWidget(new QLabel(q(translate_or("Interior:"))), 1, 0);
  grid->addWidget(c.editors[0], 1, 1);
  grid->addWidget(new QLabel(celsius), 1, 2);
  grid->addWidget(c.editors[2], 1, 3);
  grid->addWidget(new QLabel("[W/m2K]"), 1, 4);
  grid->addWidget(new QLabel(q(translate_or("Exterior:"))), 2, 0);
  grid->addWidget(c.editors[1], 2, 1);
  grid->addWidget(new QLabel(celsius), 2, 2);
  grid->addWidget(c.editors[3], 2, 3);
  grid->addWidget(new QLabel("[W/m2K]"), 2, 4);
  grid->addWidget(new QLabel(q(translate_or("Global radiation:"))), 3, 0);
  grid->addWidget(c.editors[4], 3, 1);
  grid->addWidget(new QLabel("[W/m2]"), 3, 2);
  connect(c.combo, &QComboBox::textActivated, this, [this, &g](const QString& text) {
    take_texts();
    g.combo_text = s_of(text);
    g.combo_change();
    show_model();
  });
}

void Ttemperature_settings_window::show_model() {
  for (auto [c, g] : {std::pair{&basic, &model.basic}, std::pair{&iso52022, &model.iso52022}}) {
    const QSignalBlocker block(c->combo);
    c->combo->setCurrentText(q(g->combo_text));
    for (std::size_t k = 0; k < 5; ++k) {
      c->editors[k]->setText(q(g->editor_texts[k]));
      c->editors[k]->setEnabled(g->editors_enabled);
    }
  }
}

void Ttemperature_settings_window::take_texts() {
  for (auto [c, g] : {std::pair{&basic, &model.basic}, std::pair{&iso52022, &model.iso52022}}) {
    g->combo_text = s_of(c->combo->currentText());
    for (std::size_t k = 0; k < 5; ++k) g->editor_texts[k] = s_of(c->editors[k]->text());
  }
}

std::string translate_or(const std::string& english) {
  if (!use_translations || !translations) return english;
  return translations->translation(english, language, english);
}
