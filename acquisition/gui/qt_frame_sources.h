#pragma once
// Frame sources of the camera device on Qt Multimedia: the cameras of
// QMediaDevices through QCamera and a capture session, and a video file
// through QMediaPlayer (tests and demonstrations). Both take their frames
// from a QVideoSink and hand them on as 24-bit blue, green, red rows.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/camera.h"

class QCamera;
class QMediaCaptureSession;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace zamp_video {

// The frame of a sink in the camera's own layout; none for an empty frame.
std::optional<video_frame> frame_from_qt(const QVideoFrame& frame);

class qt_sink_frame_source : public QObject, public frame_source {
 public:
  qt_sink_frame_source();
  void pause() override { paused_ = true; }
  void resume() override { paused_ = false; }
  std::optional<video_frame> current_frame() override { return current_; }
  int frames_received() const { return frames_; }

 protected:
  QVideoSink* sink = nullptr;
  bool paused_ = false;

 private:
  void take(const QVideoFrame& frame);
  std::optional<video_frame> current_;
  int frames_ = 0;
};

// The cameras of the system, by their descriptions.
class qt_camera_frame_source : public qt_sink_frame_source {
 public:
  qt_camera_frame_source();
  ~qt_camera_frame_source() override;
  std::vector<std::string> devices() override;
  // 0, or 1 when there is no such camera, 2 when it does not start.
  int start(int device) override;
  void stop() override;

 private:
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QCamera> camera_;
};

// A video file played as the camera's frames.
class qt_video_file_frame_source : public qt_sink_frame_source {
 public:
  explicit qt_video_file_frame_source(const QString& file);
  std::vector<std::string> devices() override;
  // 0, or 2 when the device is not the file.
  int start(int device) override;
  void stop() override;

 private:
  QString file_;
  QMediaPlayer* player_ = nullptr;
};

}  // namespace zamp_video

// Makes the system's cameras the camera device's live source.
void install_live_camera_source();
