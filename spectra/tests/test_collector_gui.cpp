// The collector's pictures drawn by Qt: the family of curves with its
// legend, the wire frame, the cross-hatched mesh and the grey-scale map of a
// film's reflectance against thickness, written to screenshots/.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <filesystem>

#include "core/drawing_surface.h"
#include "core/gui/picture_export.h"
#include "core/plot_parameters.h"
#include "spectra/collector_main.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/test_folder.h"
#include "core/tests/qt_test_environment.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QGuiApplication>("test_collector_gui"));

// Normal-incidence reflectance of a film (n = 2.0) of thickness d (nm) on
// glass (n = 1.5) in air, on 400 .. 1000 nm.
void fill_family(Tcollector_main& c) {
  c.set_data(400, 1000, std::vector<float>(121, 0.0f));
  c.spectral_unit = spec_unit_type::nanometer;
  c.plotpara->title = "Film on glass";
  c.plotpara->x_axis->text = "Wavelength";
  c.plotpara->x_axis->unit_str = "nm";
  c.plotpara->x_axis->data_min = 400;
  c.plotpara->x_axis->data_max = 1000;
  c.plotpara->x_axis->tick_length = 100;
  c.plotpara->y_axis->text = "Reflectance";
  c.plotpara->y_axis->data_min = 0;
  c.plotpara->y_axis->data_max = 0.3f;
  c.plotpara->y_axis->tick_length = 0.05f;
  c.plotpara->y_axis->decimals = 2;
  c.p_axis->text = "Thickness [nm]";
  c.p_axis->decimals = 0;
  c.p_axis->tick_length = 50;
  const double n0 = 1.0, n1 = 2.0, n2 = 1.5;
  const double r01 = (n0 - n1) / (n0 + n1), r12 = (n1 - n2) / (n1 + n2);
  for (int k = 0; k < 7; ++k) {
    const double d = 100.0 + 50.0 * k;
    std::vector<float> y(121);
    for (int i = 0; i < 121; ++i) {
      const double lambda = 400.0 + 5.0 * i, delta = 4.0 * M_PI * n1 * d / lambda;
      const double num = r01 * r01 + r12 * r12 + 2 * r01 * r12 * std::cos(delta);
      const double den = 1 + r01 * r01 * r12 * r12 + 2 * r01 * r12 * std::cos(delta);
      y[static_cast<std::size_t>(i)] = static_cast<float>(num / den);
    }
    c.set_values(y);
    c.copy_to_new_object_3("d = " + std::to_string(static_cast<int>(d)) + " nm", std::to_string(d));
  }
  c.sort();
  c.list->autocolor();
}

TEST(CollectorPictures, FamilyWireFrameMeshAndGreyMap) {
  // Run from some other folder, as by hand: the pictures still go to the build
  // folder's screenshots/ and nothing lands beside the working folder.
  namespace fs = std::filesystem;
  struct working_folder {
    fs::path before = fs::current_path(), root = make_test_folder("collector_pictures");
    working_folder() {
      fs::create_directories(root / "run");
      fs::current_path(root / "run");
    }
    ~working_folder() {
      fs::current_path(before);
      fs::remove_all(root);
    }
  } elsewhere;
  for (int mode : {1, 32, 31, 33}) {
    SCOPED_TRACE(mode);
    Tcollector_main c;
    fill_family(c);
    c.plotpara->frame_mode = static_cast<std::int16_t>(mode);
    const std::string file = screenshot_file("collector_frame_mode_" + std::to_string(mode));
    ASSERT_TRUE(export_png_to_file(file, [&] { c.do_plot(); }, 1300, 920));
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    // Something beyond the frame was drawn in colour (the curves, the mesh or the map).
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) {
        const QColor p = image.pixelColor(x, y);
        if (p.saturation() > 80) ++coloured;
      }
    EXPECT_GT(coloured, 200);
  }
  EXPECT_TRUE(fs::exists(fs::path(SCREENSHOT_DIR) / "collector_frame_mode_33.png"));
  EXPECT_FALSE(fs::exists(elsewhere.root / "screenshots"));
  EXPECT_TRUE(fs::is_empty(elsewhere.root / "run"));
}

// A front entry at the top of the value range hides the low entries behind
// it: bumps in those entries far from the viewer leave the picture all but
// unchanged, while the same bumps behind a low front entry show.
TEST(CollectorPictures, FloatingHorizonHidesTheBackOfTheSurface) {
  auto picture = [](float front, bool wiggles, int mode, const std::string& name) {
    Tcollector_main c;
    c.set_data(400, 1000, std::vector<float>(121, 0.0f));
    c.spectral_unit = spec_unit_type::nanometer;
    c.plotpara->x_axis->unit_str = "nm";
    c.plotpara->x_axis->tick_length = 100;
    c.plotpara->y_axis->data_min = 0;
    c.plotpara->y_axis->data_max = 1;
    c.plotpara->y_axis->tick_length = 0.25f;
    c.plotpara->y_axis->decimals = 2;
    c.p_axis->data_min = 0;
    c.p_axis->data_max = 6;
    c.p_axis->tick_length = 1;
    for (int k = 0; k < 7; ++k) {
      std::vector<float> y(121, 0.0f);
      for (int i = 0; i < 121; ++i) {
        if (k == 0) y[static_cast<std::size_t>(i)] = front;
        else if (k >= 2 && wiggles && i >= 10 && i <= 50)  // 450 .. 650 nm, far from the viewer
          y[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * std::pow(std::sin(M_PI * (i - 10) / 40.0), 2));
      }
      c.set_values(y);
      c.copy_to_new_object_3("entry " + std::to_string(k), std::to_string(k));
    }
    c.sort();
    c.plotpara->frame_mode = static_cast<std::int16_t>(mode);
    const std::string file = screenshot_file(name);
    EXPECT_TRUE(export_png_to_file(file, [&] { c.do_plot(); }, 1300, 920));
    return QImage(QString::fromStdString(file));
  };
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
  };
  for (int mode : {31, 32}) {
    SCOPED_TRACE(mode);
    const QImage hidden = picture(1.0f, true, mode, "collector_hidden_back_" + std::to_string(mode));
    const QImage flat = picture(1.0f, false, mode, "collector_flat_back_" + std::to_string(mode));
    ASSERT_EQ(hidden.size(), flat.size());
    const QImage open = picture(0.0f, true, mode, "collector_open_back_" + std::to_string(mode));
    const QImage open_flat = picture(0.0f, false, mode, "collector_open_flat_back_" + std::to_string(mode));
    // In view the bumps change thousands of pixels; behind the wall at most
    // a sliver along its silhouette.
    const int in_view = differing(open, open_flat);
    EXPECT_GT(in_view, 3000);
    EXPECT_LT(differing(hidden, flat), in_view / 20);
  }
}

}  // namespace
