#pragma once
// The program's media player for the video elements of pages: one
// QMediaPlayer whose frames arrive in a QVideoSink and are painted on the
// display panel, with a control bar ("Play", "Stop") under it. The panel
// and the bar lie on the page's widget (the host); without a host they form
// a window of their own.

#include <QImage>
#include <QPoint>
#include <functional>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMediaPlayer;
class QPushButton;
class QVideoFrame;
class QVideoSink;

class Tvideo_player : public QObject {
  Q_OBJECT
 public:
  explicit Tvideo_player(QWidget* host = nullptr);
  ~Tvideo_player() override;

  // Shows the file in the pixel rectangle of the host: the panel takes the
  // rectangle less the control bar, the bar lies under it. A new file is
  // opened and played; the file playing is only placed again. An empty
  // name hides and closes the player.
  void show_video(const QString& file, int left, int top, int width, int height);
  void play();
  void stop();
  bool playing() const;
  // True when the host has gone (and with it the panel and the bar).
  bool host_lost() const { return had_host_ && !host_; }

  QWidget* screen = nullptr;       // the display panel
  QWidget* control_bar = nullptr;  // "Play" and "Stop"
  QPushButton *play_button = nullptr, *stop_button = nullptr;
  QMediaPlayer* player = nullptr;
  QVideoSink* sink = nullptr;
  QImage last_frame;
  int frames_received = 0;

 private:
  void take_frame(const QVideoFrame& frame);
  QPointer<QWidget> host_;
  bool had_host_ = false;
  QPointer<QWidget> own_window_;
  QString file_;
};

// Installs the player that video elements play through; the host is the
// widget the pages are drawn on (none: a window of its own). Installing
// again closes the player that was made.
// `origin` gives where the page starts on the host (none: at its corner).
void install_video_player(QWidget* host = nullptr, std::function<QPoint()> origin = {});
// The player, made on the first video shown; none before.
Tvideo_player* video_player_instance();
// Closes the player and removes it (before the application ends).
void remove_video_player();
