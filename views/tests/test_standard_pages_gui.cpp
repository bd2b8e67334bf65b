// The standard page of optical constants drawn by Qt: every text of a
// material's graph (title, captions, tick labels) lies whole inside the
// material's cell of the page, for one to four materials and for a wide
// and a tall page. The pages at the size the main window opens with go to
// screenshots/view_optical_constants_<n>.png.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/qt_drawing_surface.h"
#include "core/tests/qt_test_environment.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "views/field_view.h"
#include "views/tests/view_test_support.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QGuiApplication>("test_standard_pages_gui"));

// A Qt surface that keeps the pixel rectangle of every text it writes,
// turned as the surface turns it (about the baseline's left end).
class text_box_surface : public qt_drawing_surface {
 public:
  using qt_drawing_surface::qt_drawing_surface;
  struct box {
    std::string text;
    QRectF rect;
    int cell_height;
  };
  std::vector<box> boxes;
  void text_out(int x, int y, const std::string& text) override {
    const text_size size = text_extent(text);
    QTransform turn;
    turn.translate(x, y);
    turn.rotate(-font().escapement / 10.0);
    boxes.push_back({text, turn.mapRect(QRectF(0, -size.ascent, size.width, size.height)), font().cell_height});
    qt_drawing_surface::text_out(x, y, text);
  }
};

// Materials as the demo configuration has them: two constant refractive
// indices and a background with a Drude term, on 3000 to 27000 1/cm.
std::unique_ptr<nv_df_model> material(const std::string& name, int kind) {
  auto m = std::make_unique<nv_df_model>();
  m->change_name(name);
  m->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  nv_susceptibility_controller& terms = *m->suscept_list;
  terms.grid_row = 0;
  if (kind == 2) {
    static_cast<dielectric_background*>(terms.new_term("Dielectric background"))->real_p = 3.8f;
    auto* drude = static_cast<drude_model*>(terms.new_term("Drude model"));
    drude->omega_p = 16000.0f;
    drude->omega_tau = 1200.0f;
  } else {
    static_cast<const_refr_index*>(terms.new_term("Constant refractive index"))->the_value = kind == 0 ? 1.52f : 2.05f;
  }
  terms.data_changed = true;
  m->update_data();
  return m;
}

// A page of 1 to 4 materials (the parameter).
class OpticalConstantsPage : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    register_test_view_types();
    views.owner = &engine;
    const char* names[] = {"float glass", "top coat", "conducting oxide", "back glass"};
    for (int k = 0; k < GetParam(); ++k) {
      materials.push_back(material(names[k], k % 3));
      engine.materials.push_back(materials.back().get());
    }
    views.create_view_of_optical_constants();
  }
  void TearDown() override {
    pixel_factor_x = pixel_factor_y = 0.0f;
    drawing().current_dc = nullptr;
    drawing().measure_textextent_dc = nullptr;
  }

  // Draws the page at the size, element by element, and returns each
  // graph's texts.
  std::vector<std::vector<text_box_surface::box>> draw_page(QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    pixel_factor_x = 0.0001f * static_cast<float>(image.width());
    pixel_factor_y = 0.0001f * static_cast<float>(image.height());
    TView_list& page = *views.page(0);
    page.compute_data_before_draw();
    std::vector<std::vector<text_box_surface::box>> texts;
    for (int i = 0; i < page.element_count(); ++i) {
      text_box_surface surface(painter);
      drawing_target_scope scope(&surface, &surface, 0, 0, image.width(), image.height());
      page.element(i)->draw(surface);
      texts.push_back(surface.boxes);
    }
    return texts;
  }

  fake_engine engine;
  Tviews_list views;
  std::vector<std::unique_ptr<nv_df_model>> materials;
};

TEST_P(OpticalConstantsPage, EveryTextOfAGraphLiesWholeInItsCell) {
  const int n = GetParam();
  ASSERT_EQ(views.page_count(), 1);
  TView_list& page = *views.page(0);
  ASSERT_EQ(page.element_count(), n);
  // The page of the main window at its first size, and a tall narrow one.
  for (const QSize size : {QSize(1100, 690), QSize(640, 900)}) {
    QImage image(size, QImage::Format_ARGB32);
    const auto texts = draw_page(image);
    const std::string at = std::to_string(size.width()) + " x " + std::to_string(size.height());
    for (int i = 0; i < n; ++i) {
      const generic_view& cell = *page.element(i);
      const QRectF room(cell.left * pixel_factor_x, cell.top * pixel_factor_y, cell.width * pixel_factor_x,
                        cell.height * pixel_factor_y);
      bool title = false, x_caption = false, y_caption = false;
      for (const auto& t : texts[static_cast<std::size_t>(i)]) {
        title |= t.text == cell.name;
        x_caption |= t.text == "Wavenumber [1/cm]";
        y_caption |= t.text == "Refractive index (n + i k)";
        // One pixel of slack for the rounding of the cell's edges.
        EXPECT_TRUE(room.adjusted(-1, -1, 1, 1).contains(t.rect))
            << at << ", " << cell.name << ": \"" << t.text << "\" at (" << t.rect.left() << ", " << t.rect.top()
            << ") to (" << t.rect.right() << ", " << t.rect.bottom() << ") outside the cell (" << room.left() << ", "
            << room.top() << ") to (" << room.right() << ", " << room.bottom() << ")";
        // Letters at the main window's size stay readable.
        if (size.width() == 1100) {
          EXPECT_GE(t.cell_height, 16) << cell.name << ": \"" << t.text << "\"";
        }
      }
      EXPECT_TRUE(title && x_caption && y_caption) << at << ", " << cell.name << ": title and both captions drawn";
    }
    if (size.width() == 1100) {
      std::filesystem::create_directories(SCREENSHOT_DIR);
      ASSERT_TRUE(image.save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/view_optical_constants_" +
                                                    std::to_string(n) + ".png")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Materials, OpticalConstantsPage, ::testing::Values(1, 2, 3, 4));

}  // namespace
