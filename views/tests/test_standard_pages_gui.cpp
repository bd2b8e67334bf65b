// Pages of graphs drawn by Qt: every text of a graph (title, captions,
// tick labels, legend) lies whole inside the graph's cell of the page, at
// the size the main window opens with and on a tall page. The standard page
// of optical constants (one to four materials) goes to
// screenshots/view_optical_constants_<n>.png, a page of two or three
// multiple spectra views side by side to
// screenshots/view_multiple_spectra_<n>_<page width>.png.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/qt_drawing_surface.h"
#include "core/tests/qt_test_environment.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "spectra/collector_main.h"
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

using cell_texts = std::vector<text_box_surface::box>;

// Draws the page on the image, element by element, and returns each
// element's texts.
std::vector<cell_texts> draw_page(TView_list& page, QImage& image) {
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  pixel_factor_x = 0.0001f * static_cast<float>(image.width());
  pixel_factor_y = 0.0001f * static_cast<float>(image.height());
  page.compute_data_before_draw();
  std::vector<cell_texts> texts;
  for (int i = 0; i < page.element_count(); ++i) {
    text_box_surface surface(painter);
    drawing_target_scope scope(&surface, &surface, 0, 0, image.width(), image.height());
    page.element(i)->draw(surface);
    texts.push_back(surface.boxes);
  }
  return texts;
}

// Each text of the element lies inside the element's cell, with one pixel
// of slack for the rounding of the cell's edges.
void expect_texts_inside(const generic_view& cell, const cell_texts& texts, const std::string& at) {
  const QRectF room(cell.left * pixel_factor_x, cell.top * pixel_factor_y, cell.width * pixel_factor_x,
                    cell.height * pixel_factor_y);
  for (const auto& t : texts) {
    EXPECT_TRUE(room.adjusted(-1, -1, 1, 1).contains(t.rect))
        << at << ", " << cell.name << ": \"" << t.text << "\" at (" << t.rect.left() << ", " << t.rect.top()
        << ") to (" << t.rect.right() << ", " << t.rect.bottom() << ") outside the cell (" << room.left() << ", "
        << room.top() << ") to (" << room.right() << ", " << room.bottom() << ")";
  }
}

bool drawn(const cell_texts& texts, const std::string& text) {
  for (const auto& t : texts)
    if (t.text == text) return true;
  return false;
}

void save_screenshot(const QImage& image, const std::string& name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  ASSERT_TRUE(image.save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
}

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
// A page of view elements drawn by the tests below: the views of a stand-in
// engine, and the drawing state put back afterwards.
class drawn_page_test : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    pixel_factor_x = pixel_factor_y = 0.0f;
    drawing().current_dc = nullptr;
    drawing().measure_textextent_dc = nullptr;
  }

  fake_engine engine;
  Tviews_list views;
};

class OpticalConstantsPage : public drawn_page_test {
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
    const auto texts = draw_page(page, image);
    const std::string at = std::to_string(size.width()) + " x " + std::to_string(size.height());
    for (int i = 0; i < n; ++i) {
      const generic_view& cell = *page.element(i);
      const cell_texts& own = texts[static_cast<std::size_t>(i)];
      expect_texts_inside(cell, own, at);
      // Letters at the main window's size stay readable.
      if (size.width() == 1100) {
        for (const auto& t : own) {
          EXPECT_GE(t.cell_height, 16) << cell.name << ": \"" << t.text << "\"";
        }
      }
      EXPECT_TRUE(drawn(own, cell.name) && drawn(own, "Wavenumber [1/cm]") && drawn(own, "Refractive index (n + i k)"))
          << at << ", " << cell.name << ": title and both captions drawn";
    }
    if (size.width() == 1100) save_screenshot(image, "view_optical_constants_" + std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Materials, OpticalConstantsPage, ::testing::Values(1, 2, 3, 4));

// Spectra shaped like those of the demo configuration's coated glass on
// 400 .. 2500 nm (0 reflectance, 1 transmittance, 2 absorptance):
// transmittance falling and reflectance rising into the infrared, the rest
// absorbed.
float demo_value(int kind, float nm) {
  const float t = 0.82f / (1.0f + std::exp((nm - 1300.0f) / 180.0f)) + 0.04f;
  const float r = 0.08f + 0.7f / (1.0f + std::exp(-(nm - 1500.0f) / 220.0f));
  return kind == 0 ? r : kind == 1 ? t : 1.0f - r - t;
}

// A page of 2 or 3 multiple spectra views side by side (the parameter),
// each showing reflectance, transmittance and absorptance in nm.
class MultipleSpectraPage : public drawn_page_test {
 protected:
  void SetUp() override {
    register_test_view_types();
    views.owner = &engine;
    page = static_cast<TView_list*>(views.new_item("View list"));
    ASSERT_NE(page, nullptr);
    const int n = GetParam();
    for (int k = 0; k < n; ++k) {
      auto* view = dynamic_cast<multiple_spectra_view*>(page->new_item("Multiple spectra view"));
      ASSERT_NE(view, nullptr);
      view->left = 300 + k * (9700 / n);
      view->top = 0;
      view->width = 9700 / n;
      view->height = 10000;
      Tcollector_main& c = *view->the_collector_object;
      c.set_range(400.0f, 2500.0f, 211, spec_unit_type::nanometer);
      const char* names[] = {"Reflectance", "Transmittance", "Absorptance"};
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<float> values;
        for (int i = 0; i < c.no_points; ++i) values.push_back(demo_value(kind, 400.0f + 10.0f * i));
        c.set_data(400.0f, 2500.0f, values);
        ASSERT_NE(c.copy_to_new_object_3(names[kind], "0"), nullptr);
      }
      c.auto_scale_graphics(true, true);
    }
  }

  TView_list* page = nullptr;
};

TEST_P(MultipleSpectraPage, EveryTextOfAGraphLiesWholeInItsCell) {
  const int n = GetParam();
  ASSERT_EQ(page->element_count(), n);
  for (const QSize size : {QSize(1100, 690), QSize(640, 900)}) {
    QImage image(size, QImage::Format_ARGB32);
    const auto texts = draw_page(*page, image);
    const std::string at = std::to_string(size.width()) + " x " + std::to_string(size.height());
    for (int i = 0; i < n; ++i) {
      const cell_texts& own = texts[static_cast<std::size_t>(i)];
      expect_texts_inside(*page->element(i), own, at);
      for (const char* text : {"Wavelength [nm]", "Data", "Reflectance", "Transmittance", "Absorptance"}) {
        EXPECT_TRUE(drawn(own, text)) << at << ", view " << i << ": \"" << text << "\" drawn";
      }
    }
    save_screenshot(image, "view_multiple_spectra_" + std::to_string(n) + "_" + std::to_string(size.width()));
  }
}

INSTANTIATE_TEST_SUITE_P(Views, MultipleSpectraPage, ::testing::Values(2, 3));

}  // namespace
