#include "acquisition/gui/peripheral_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "acquisition/camera.h"
#include "acquisition/gui/opc_client_window.h"
#include "acquisition/peripheral_panel.h"
#include "core/gui/object_window.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/model_object.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string number_text(float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

}  // namespace

Tperipheral_window::Tperipheral_window(vexor_object& /*object*/, peripheral_panel& panel) : panel_(panel) {
  setWindowTitle(q(panel.panel_caption()));
  auto* layout = new QVBoxLayout(this);
  if (!panel.panel_title().empty()) {
    auto* title = new QLabel(q(panel.panel_title()));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
  }
  picture_label = new QLabel;
  picture_label->setAlignment(Qt::AlignCenter);
  picture_label->setMinimumSize(160, 120);
  picture_label->setVisible(false);
  layout->addWidget(picture_label);
  auto* form = new QFormLayout;
  for (const panel_field& field : panel.panel_fields()) {
    if (field.choice) {
      auto* box = new QComboBox;
      for (const std::string& c : field.choices) box->addItem(q(c));
      std::int32_t* target = field.choice;
      readers_.push_back([box, target] { box->setCurrentIndex(*target); });
      writers_.push_back([box, target] { *target = box->currentIndex(); });
      form->addRow(q(field.label), box);
      continue;
    }
    auto* edit = new QLineEdit;
    edit->setObjectName(q(field.label));
    if (field.text) {
      std::string* t = field.text;
      readers_.push_back([edit, t] { edit->setText(q(*t)); });
      writers_.push_back([edit, t] { *t = edit->text().toStdString(); });
    } else if (field.integer) {
      std::int32_t* v = field.integer;
      readers_.push_back([edit, v] { edit->setText(QString::number(*v)); });
      // A text that is no integer keeps the value.
      writers_.push_back([edit, v] {
        std::int32_t x = 0;
        if (integer_from_string(trim(edit->text().toStdString()), x)) *v = x;
      });
    } else if (field.number) {
      float* v = field.number;
      readers_.push_back([edit, v] { edit->setText(q(number_text(*v))); });
      writers_.push_back([edit, v] {
        float x = 0;
        if (number_from_string(trim(edit->text().toStdString()), x)) *v = x;
      });
    }
    form->addRow(q(field.label), edit);
  }
  for (const panel_check& check : panel.panel_checks()) {
    auto* box = new QCheckBox(q(check.label));
    bool* v = check.value;
    readers_.push_back([box, v] { box->setChecked(*v); });
    writers_.push_back([box, v] { *v = box->isChecked(); });
    form->addRow(QString(), box);
  }
  layout->addLayout(form);

  const auto labels = panel.panel_labels();
  if (!labels.empty()) {
    auto* group = new QGroupBox(tr("State"));
    auto* g = new QVBoxLayout(group);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      auto* l = new QLabel;
      state_labels.push_back(l);
      g->addWidget(l);
    }
    layout->addWidget(group);
  }

  auto* grid = new QGridLayout;
  int n = 0;
  for (const panel_button& b : panel.panel_buttons()) {
    auto* button = new QPushButton(q(b.caption));
    button->setAutoDefault(false);
    button->ensurePolished();
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
    const auto action = b.action;
    connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
    buttons_.emplace_back(button, b.enabled);
    grid->addWidget(button, n / 3, n % 3);
    ++n;
  }
  layout->addLayout(grid);

  auto* ok_cancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(ok_cancel, &QDialogButtonBox::accepted, this, [this] {
    write_fields();
    accept();
    run([this] { panel_.panel_accepted(); });
  });
  connect(ok_cancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(ok_cancel);
  refresh();
  // New camera frames show while the window is open.
  panel_.picture_changed = [this] { show_state(); };
}

Tperipheral_window::~Tperipheral_window() { panel_.picture_changed = nullptr; }

void Tperipheral_window::write_fields() {
  for (auto& w : writers_) w();
}

void Tperipheral_window::run(const std::function<void()>& action) {
  write_fields();
  try {
    if (action) action();
  } catch (const std::exception& e) {
    user_interaction_service().show_message(panel_.panel_caption(), e.what(), message_kind::error);
  }
  refresh();
}

void Tperipheral_window::refresh() {
  for (auto& r : readers_) r();
  show_state();
}

void Tperipheral_window::show_state() {
  const auto labels = panel_.panel_labels();
  for (std::size_t i = 0; i < labels.size() && i < state_labels.size(); ++i) state_labels[i]->setText(q(labels[i]));
  for (auto& [button, enabled] : buttons_) button->setEnabled(!enabled || enabled());
  const panel_picture p = panel_.picture();
  if (p.bgr && p.width > 0 && p.height > 0) {
    const QImage image(p.bgr, p.width, p.height, p.width * 3, QImage::Format_BGR888);
    picture_label->setPixmap(QPixmap::fromImage(image.copy()).scaled(320, 240, Qt::KeepAspectRatio));
    picture_label->setVisible(true);
  } else if (picture_label->isVisible()) {
    picture_label->setText(tr("No picture"));
  }
  setWindowTitle(q(panel_.panel_caption()));
}

QPushButton* Tperipheral_window::button(const QString& caption) const {
  for (const auto& [b, e] : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

void Tperipheral_window::set_geometry(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
}
void Tperipheral_window::get_geometry(int& left, int& top, int& width, int& height) const {
  left = x();
  top = y();
  width = this->width();
  height = this->height();
}
void Tperipheral_window::set_caption(const std::string& caption) { setWindowTitle(q(caption)); }
void Tperipheral_window::show() { QDialog::show(); }
void Tperipheral_window::show_modal() {
  refresh();
  // Only a person ends a modal window; unattended it is shown and left open.
  if (!user_interaction_service().interactive()) {
    show();
    return;
  }
  exec();
}
void Tperipheral_window::hide() { QDialog::hide(); }
bool Tperipheral_window::visible() const { return isVisible(); }

namespace {

QImage image_of(const zamp_video::video_frame& f) {
  return QImage(f.bgr.data(), f.width, f.height, f.width * 3, QImage::Format_BGR888).copy();
}

// A surveillance picture: the frame with the date and time and a small
// analogue clock, saved as JPEG (the Spy folder is made when missing).
bool write_spy_picture(const zamp_video::video_frame& f, const std::string& file_name) {
  QImage image = image_of(f);
  if (image.isNull()) return false;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QDateTime now = QDateTime::currentDateTime();
  p.setFont(QFont(QStringLiteral("Arial"), 10));
  p.setPen(Qt::yellow);
  p.drawText(QPoint(6, 16), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  const QPointF centre(image.width() - 30.0, 30.0);
  const double radius = 22.0;
  p.drawEllipse(centre, radius, radius);
  for (int mark = 0; mark < 12; ++mark) {
    const double a = mark * 30.0 * M_PI / 180.0;
    p.drawLine(centre + QPointF(std::sin(a), -std::cos(a)) * (radius - 4),
               centre + QPointF(std::sin(a), -std::cos(a)) * radius);
  }
  const QTime t = now.time();
  const auto hand = [&](double turns, double length) {
    const double a = turns * 2.0 * M_PI;
    p.drawLine(centre, centre + QPointF(std::sin(a), -std::cos(a)) * length);
  };
  hand((t.hour() % 12 + t.minute() / 60.0) / 12.0, radius * 0.5);
  hand((t.minute() + t.second() / 60.0) / 60.0, radius * 0.8);
  hand(t.second() / 60.0, radius * 0.9);
  p.end();
  const QString name = QString::fromStdString(file_name);
  QDir().mkpath(QFileInfo(name).absolutePath());
  return image.save(name, "JPG");
}

}  // namespace

void install_peripheral_windows() {
  install_opc_client_window();
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The camera's pictures go to JPEG files and the clipboard through Qt.
    if (auto* camera = dynamic_cast<zamp_camera*>(&o)) {
      camera->the_camera->frame_video1->picture_writer = write_spy_picture;
      camera->the_camera->clipboard_writer = [](const zamp_video::video_frame& f) {
        QGuiApplication::clipboard()->setImage(image_of(f));
      };
    }
    if (auto* p = dynamic_cast<has_peripheral_panel*>(&o)) return std::make_unique<Tperipheral_window>(o, p->panel());
    return nullptr;
  });
}
