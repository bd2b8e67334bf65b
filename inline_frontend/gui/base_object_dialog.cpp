#include "inline_frontend/gui/base_object_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/folders.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "inline_frontend/station_objects.h"
#include "views/emf_picture.h"

Tbase_object_dialog::Tbase_object_dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Base object dialog"));
  auto* top = new QHBoxLayout;
  auto* form = new QFormLayout;
  auto add = [&](QLabel*& label, QLineEdit*& edit, const char* caption) {
    label = new QLabel(QString::fromUtf8(caption), this);
    edit = new QLineEdit(this);
    form->addRow(label, edit);
  };
  add(Label1, name_edit, "Name:");
  add(Label2, Left_edit, "Left:");
  add(Label3, Top_edit, "Top:");
  add(Label4, Width_edit, "Width:");
  add(Label5, height_edit, "Height:");
  auto* buttons = new QVBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Fill color"), this);
  Button2 = new QPushButton(QStringLiteral("Edge color"), this);
  Button3 = new QPushButton(QStringLiteral("Select metafile"), this);
  Button4 = new QPushButton(QStringLiteral("Kill metafile"), this);
  for (auto* b : {Button1, Button2, Button3, Button4}) buttons->addWidget(b);
  buttons->addStretch(1);
  Image1 = new QLabel(this);
  Image1->setFixedSize(120, 120);
  Image1->setFrameShape(QFrame::Box);
  top->addLayout(form, 1);
  top->addLayout(buttons);
  top->addWidget(Image1);

  auto* box = new QDialogButtonBox(this);
  OKBtn = box->addButton(QDialogButtonBox::Ok);
  CancelBtn = box->addButton(QDialogButtonBox::Cancel);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  extra_ = new QVBoxLayout;
  layout->addLayout(extra_);
  layout->addWidget(box);

  connect(Button1, &QPushButton::clicked, this, [this] { fill_color(); });
  connect(Button2, &QPushButton::clicked, this, [this] { edge_color(); });
  connect(Button3, &QPushButton::clicked, this, [this] { select_metafile(); });
  connect(Button4, &QPushButton::clicked, this, [this] { kill_metafile(); });
}

Tbase_object_dialog::~Tbase_object_dialog() = default;

void Tbase_object_dialog::copy_from(const base_object& object) {
  setWindowTitle(QString::fromStdString(object.name));
  name_edit->setText(QString::fromStdString(object.name));
  Left_edit->setText(QString::fromStdString(trim(single_to_string(object.left, 10, 5))));
  Top_edit->setText(QString::fromStdString(trim(single_to_string(object.top, 10, 5))));
  Width_edit->setText(QString::fromStdString(trim(single_to_string(object.width, 10, 5))));
  height_edit->setText(QString::fromStdString(trim(single_to_string(object.height, 10, 5))));
  my_metafile.reset();
  if (object.the_metafile && !object.the_metafile->empty()) my_metafile = std::make_unique<emf_picture>(*object.the_metafile);
  my_bk_color = object.bk_color;
  my_edge_color = object.edge_color;
  paint_it();
}

void Tbase_object_dialog::copy_to(base_object& object) const {
  object.name = name_edit->text().toStdString();
  auto number = [](const QLineEdit* e, float old) {
    return static_cast<float>(float_from_text(trim(e->text().toStdString()), old));
  };
  object.left = number(Left_edit, object.left);
  object.top = number(Top_edit, object.top);
  object.width = number(Width_edit, object.width);
  object.height = number(height_edit, object.height);
  if (my_metafile && !my_metafile->empty()) {
    // The picture is stored under the object's (new) name and read back from there.
    const std::string file = object.picture_file();
    create_folder(kalda_objects().kalda_path + "database/object_images");
    auto picture = std::make_unique<emf_picture>();
    if (my_metafile->save_file(file) && picture->load_file(file))
      object.the_metafile = std::move(picture);
    else
      object.the_metafile = std::make_unique<emf_picture>(*my_metafile);
  } else {
    object.the_metafile.reset();
  }
  object.bk_color = my_bk_color;
  object.edge_color = my_edge_color;
}

void Tbase_object_dialog::paint_it() {
  QPixmap pixmap(Image1->size());
  pixmap.fill(Qt::white);
  {
    QPainter painter(&pixmap);
    qt_drawing_surface surface(painter);
    if (my_metafile && !my_metafile->empty()) {
      my_metafile->play(surface, 0, 0, pixmap.width() - 1, pixmap.height() - 1);
    } else {
      surface.set_brush({true, my_bk_color});
      surface.set_pen({pen_style::solid, 1, my_edge_color});
      surface.rectangle(1, 1, pixmap.width() - 1, pixmap.height() - 1);
    }
  }
  Image1->setPixmap(pixmap);
}

void Tbase_object_dialog::choose_colour(colorref& colour, const QString& title) {
  const QColor chosen =
      QColorDialog::getColor(QColor(red_of(colour), green_of(colour), blue_of(colour)), this, title);
  if (chosen.isValid()) colour = make_rgb(chosen.red(), chosen.green(), chosen.blue());
  paint_it();
}

void Tbase_object_dialog::fill_color() { choose_colour(my_bk_color, QStringLiteral("Fill color")); }
void Tbase_object_dialog::edge_color() { choose_colour(my_edge_color, QStringLiteral("Edge color")); }

void Tbase_object_dialog::select_metafile() {
  const auto file = user_interaction_service().open_file(
      "Select metafile", "Windows metafile (enhanced) (*.emf);;Windows metafile (*.wmf);;All files (*)", "");
  if (file) {
    auto picture = std::make_unique<emf_picture>();
    if (picture->load_file(*file))
      my_metafile = std::move(picture);
    else
      user_interaction_service().show_message("Base object dialog", *file + " is no enhanced metafile.",
                                              message_kind::warning);
  }
  paint_it();
}

void Tbase_object_dialog::kill_metafile() {
  my_metafile.reset();
  paint_it();
}

void install_base_object_editor() {
  set_base_object_editor([](base_object& object) {
    Tbase_object_dialog dialog;
    dialog.copy_from(object);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.copy_to(object);
    return true;
  });
}
