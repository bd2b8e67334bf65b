#include "views/gui/picture_clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "views/picture_views.h"

namespace {

constexpr const char* emf_mime = "image/x-emf";

class system_picture_clipboard : public picture_clipboard {
 public:
  std::vector<std::uint8_t> metafile() override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(emf_mime)) return {};
    const QByteArray b = data->data(emf_mime);
    return {b.begin(), b.end()};
  }
  std::vector<std::uint8_t> bitmap() override {
    const QImage image = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return {};
    std::vector<std::uint32_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) rgb.push_back(line[x] & 0xFFFFFFu);
    }
    return bmp_picture::encode(image.width(), image.height(), rgb);
  }
  void set_metafile(const std::vector<std::uint8_t>& bytes) override {
    auto* data = new QMimeData;
    data->setData(emf_mime, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
  }
  void set_bitmap(const std::vector<std::uint8_t>& bytes) override {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP")) return;
    QGuiApplication::clipboard()->setImage(image);
  }
};

}  // namespace

void install_system_picture_clipboard() {
  set_picture_clipboard_service(std::make_unique<system_picture_clipboard>());
}
