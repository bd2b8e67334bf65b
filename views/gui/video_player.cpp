#include "views/gui/video_player.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>

#include "views/button_views.h"

namespace {

// The panel paints the player's last frame, scaled into its area.
class video_screen : public QWidget {
 public:
  video_screen(const Tvideo_player& player, QWidget* parent) : QWidget(parent), player_(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!player_.last_frame.isNull()) {
      const QImage scaled = player_.last_frame.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      p.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    }
  }

 private:
  const Tvideo_player& player_;
};

// Owned by the application object, so that it goes before the application.
QPointer<Tvideo_player>& the_player() {
  static QPointer<Tvideo_player> player;
  return player;
}

void close_player() {
  delete the_player().data();
  the_player() = nullptr;
}

QPointer<QWidget>& the_host() {
  static QPointer<QWidget> host;
  return host;
}

std::function<QPoint()>& the_origin() {
  static std::function<QPoint()> origin;
  return origin;
}

}  // namespace

Tvideo_player::Tvideo_player(QWidget* host) : host_(host), had_host_(host != nullptr) {
  QWidget* parent = host;
  if (!parent) {
    own_window_ = new QWidget;
    own_window_->setWindowTitle(QStringLiteral("Video"));
    parent = own_window_;
  }
  screen = new video_screen(*this, parent);
  control_bar = new QWidget(parent);
  auto* row = new QHBoxLayout(control_bar);
  row->setContentsMargins(0, 0, 0, 0);
  play_button = new QPushButton(QStringLiteral("Play"), control_bar);
  stop_button = new QPushButton(QStringLiteral("Stop"), control_bar);
  row->addWidget(play_button);
  row->addWidget(stop_button);
  row->addStretch(1);
  screen->hide();
  control_bar->hide();
  player = new QMediaPlayer(this);
  sink = new QVideoSink(this);
  player->setVideoSink(sink);
  connect(sink, &QVideoSink::videoFrameChanged, this, &Tvideo_player::take_frame);
  connect(play_button, &QPushButton::clicked, this, &Tvideo_player::play);
  connect(stop_button, &QPushButton::clicked, this, &Tvideo_player::stop);
}

Tvideo_player::~Tvideo_player() {
  player->stop();
  if (own_window_) {
    delete own_window_.data();
  } else if (host_) {
    delete screen;
    delete control_bar;
  }
}

void Tvideo_player::take_frame(const QVideoFrame& frame) {
  if (host_lost()) {
    player->stop();
    return;
  }
  if (!frame.isValid()) return;
  const QImage image = frame.toImage();
  if (image.isNull()) return;
  last_frame = image;
  ++frames_received;
  screen->update();
}

void Tvideo_player::show_video(const QString& file, int left, int top, int width, int height) {
  if (file.isEmpty()) {
    player->stop();
    player->setSource(QUrl());
    file_.clear();
    screen->hide();
    control_bar->hide();
    if (own_window_) own_window_->hide();
    return;
  }
  const int bar_height = control_bar->sizeHint().height();
  const int panel_height = std::max(1, height - bar_height - 2);
  if (own_window_) {
    left = top = 0;
    own_window_->resize(std::max(width, control_bar->sizeHint().width()), panel_height + bar_height + 2);
    own_window_->show();
  }
  screen->setGeometry(left, top, std::max(1, width), panel_height);
  control_bar->setGeometry(left + width / 10, top + panel_height + 2, std::max(1, width * 8 / 10), bar_height);
  screen->show();
  screen->raise();
  control_bar->show();
  control_bar->raise();
  if (file != file_) {
    file_ = file;
    last_frame = QImage();
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
  }
}

void Tvideo_player::play() { player->play(); }

void Tvideo_player::stop() { player->stop(); }

bool Tvideo_player::playing() const { return player->playbackState() == QMediaPlayer::PlayingState; }

void install_video_player(QWidget* host, std::function<QPoint()> origin) {
  close_player();
  the_host() = host;
  the_origin() = std::move(origin);
  // The player is made on the first video shown.
  set_video_player_handler([](const std::string& file, int left, int top, int width, int height) {
    if (the_player() && the_player()->host_lost()) close_player();
    if (!the_player()) {
      if (file.empty()) return;
      the_player() = new Tvideo_player(the_host().data());
      the_player()->setParent(QCoreApplication::instance());
    }
    const QPoint at = the_origin() && the_host() ? the_origin()() : QPoint();
    the_player()->show_video(QString::fromStdString(file), at.x() + left, at.y() + top, width, height);
  });
}

void remove_video_player() {
  set_video_player_handler(nullptr);
  close_player();
  the_host() = nullptr;
  the_origin() = nullptr;
}

Tvideo_player* video_player_instance() { return the_player().data(); }
