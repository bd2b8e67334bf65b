#include "acquisition/gui/qt_frame_sources.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFileInfo>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstring>

namespace zamp_video {

std::optional<video_frame> frame_from_qt(const QVideoFrame& frame) {
  if (!frame.isValid()) return std::nullopt;
  const QImage image = frame.toImage().convertToFormat(QImage::Format_BGR888);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  video_frame f;
  f.width = image.width();
  f.height = image.height();
  const std::size_t row = static_cast<std::size_t>(f.width) * 3;
  f.bgr.resize(row * static_cast<std::size_t>(f.height));
  for (int y = 0; y < f.height; ++y) std::memcpy(f.bgr.data() + row * static_cast<std::size_t>(y), image.constScanLine(y), row);
  return f;
}

qt_sink_frame_source::qt_sink_frame_source() : sink(new QVideoSink(this)) {
  connect(sink, &QVideoSink::videoFrameChanged, this, &qt_sink_frame_source::take);
}

void qt_sink_frame_source::take(const QVideoFrame& frame) {
  if (paused_) return;
  auto f = frame_from_qt(frame);
  if (!f) return;
  current_ = std::move(*f);
  ++frames_;
  if (on_new_frame) on_new_frame();
}

// ----- cameras -----

qt_camera_frame_source::qt_camera_frame_source() = default;

qt_camera_frame_source::~qt_camera_frame_source() { stop(); }

std::vector<std::string> qt_camera_frame_source::devices() {
  std::vector<std::string> out;
  for (const QCameraDevice& d : QMediaDevices::videoInputs()) out.push_back(d.description().toStdString());
  return out;
}

int qt_camera_frame_source::start(int device) {
  const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
  if (device < 1 || device > cameras.size()) return 1;
  stop();
  camera_ = std::make_unique<QCamera>(cameras[device - 1]);
  session_ = std::make_unique<QMediaCaptureSession>();
  session_->setCamera(camera_.get());
  session_->setVideoSink(sink);
  camera_->start();
  paused_ = false;
  return camera_->error() == QCamera::NoError ? 0 : 2;
}

void qt_camera_frame_source::stop() {
  if (camera_) camera_->stop();
  session_.reset();
  camera_.reset();
}

// ----- a video file -----

qt_video_file_frame_source::qt_video_file_frame_source(const QString& file)
    : file_(file), player_(new QMediaPlayer(this)) {
  player_->setVideoSink(sink);
}

std::vector<std::string> qt_video_file_frame_source::devices() {
  return {QFileInfo(file_).fileName().toStdString()};
}

int qt_video_file_frame_source::start(int device) {
  if (device != 1) return 2;
  paused_ = false;
  player_->setSource(QUrl::fromLocalFile(file_));
  player_->play();
  return 0;
}

void qt_video_file_frame_source::stop() { player_->stop(); }

}  // namespace zamp_video

void install_live_camera_source() {
  zamp_video::set_live_frame_source_factory(
      [] { return std::make_unique<zamp_video::qt_camera_frame_source>(); });
}
