#include "core/gui/basic_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QHBoxLayout* ok_cancel_row(QDialog* dialog, QWidget* parent, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QStringLiteral("OK"), parent);
  cancel = new QPushButton(QStringLiteral("Cancel"), parent);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

TBasic_dialog::TBasic_dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Basic dialog");
  description_label = new QLabel("This is a short description", this);
  description_label->setWordWrap(true);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::StyledPanel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  content_layout_ = new QVBoxLayout(Bevel1);
  QHBoxLayout* buttons = ok_cancel_row(this, this, OKBtn, CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(description_label);
  layout->addWidget(Bevel1, 1);
  layout->addLayout(buttons);
}

void TBasic_dialog::copy_original_values_to_dialog() {
  setWindowTitle(my_caption);
  description_label->setText(my_description);
}

bool TBasic_dialog::user_interaction() {
  copy_original_values_to_dialog();
  for (;;) {
    if (exec() != QDialog::Accepted) return false;
    if (user_values_are_ok()) return true;
  }
}

bool TBasic_dialog::user_values_are_ok() { return result() != QDialog::Rejected; }
