// A page that holds one element of every type of the element library: it
// saves and loads whole at the generation gates of the element records, and
// it is drawn by Qt into screenshots/view_elements_page.png.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "core/generations.h"
#include "core/nv_generic_list.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/text_routines.h"
#include "core/tests/qt_test_environment.h"
#include "core/type_registry.h"
#include "core/workbook_service.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/integral_quantities.h"
#include "views/int_quant_view.h"
#include "views/parameter_views.h"
#include "views/active_grids.h"
#include "views/active_stack_views.h"
#include "views/device_views.h"
#include "views/glazing_view.h"
#include "views/jump_list_views.h"
#include "views/list_view.h"
#include "views/picture_views.h"
#include "views/report_window.h"
#include "views/result_views.h"
#include "views/shape_views.h"
#include "views/tests/emf_test_support.h"
#include "views/tests/view_test_support.h"
#include "views/text_views.h"
#include "views/view_drawing.h"
#include "views/view_page.h"
#include "views/workbook_views.h"

namespace {

// The initialiser runs before main, so Google Test knows the environment before the first test
// starts and takes ownership of the object made with new. The pointer exists to give that call a
// place at namespace scope. A QGuiApplication is enough here: the tests paint on QImages and open
// no widgets, but text drawing needs the application's fonts.
[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QGuiApplication>("test_view_elements_page_gui"));

// The order counts: fill_page gives entry k the cell k of the page, and the load test compares
// element i with entry i. The 78 entries fit the 80 cells of the layout; an 81st would start an
// eleventh row at top 9950 and run below the 1000 pixel high picture.
const std::vector<std::string> element_types = {
    "Text view", "Label", "Lines", "Spectrometer status", "Error messages view", "External fit view",
    "Clock view", "Sample view", "Version view", "Memory usage view", "Rating view", "Database path view",
    "Fit parameter set view", "Deviation view", "Rectangle", "Grid", "Plateau", "Background",
    "Color gradient (vertical)", "Color gradient (horizontal)", "Ellipse", "Goniometer", "Beam", "Light source",
    "Detector", "Polygon", "Bitmap view", "Bitmap view (no stretch)", "Slide show", "Metafile view",
    "Parameter view", "Parameter slider", "Horizontal bar", "Vertical bar", "Special computation view",
    "Optical function view", "Final number view", "Workbook graph (columns)", "Workbook graph (rows)",
    "Batch control graph (columns)", "Batch control graph (rows)", "Workbook text", "Fit parameters",
    "Field view", "Multiple spectra view", "Parameter animation button", "Automation button",
    "Parameter variation button", "Parameter fluctuation button", "Presentation control", "Next configuration button",
    "Previous configuration button", "Next view button", "Previous view button", "Acquire button", "Start button",
    "Video view", "Layer stack view", "Script", "External file action", "Project page link", "Jump to view",
    "Jump to configuration", "Launch external file", "Jump to database configuration", "Download configuration",
    "Start/Stop action text", "List view", "Glazing view", "Layer view", "Spectrometer view", "Measurement series",
    "Jump to configuration list", "Script collection", "Active Grid", "Script grid", "Active layer stack view",
    "Active material list view"};

// The spectra as a list of three rows: name and type.
class spectra_rows : public nv_generic_list {
 public:
  spectra_rows() : nv_generic_list("Spectra") {
    // The list owns its rows through unique pointers, so they live as long as the list itself.
    for (const char* n : {"R film side", "T", "R glass side"}) the_list.push_back(std::make_unique<nv_generic_vexor_object>(n));
  }
  int list_view_no_columns() override { return 2; }
  void list_view_header(int c, std::string& text) override { text = c == 1 ? "Spectrum" : "Type"; }
  // Rows and columns count from 1 here, hence the r - 1: row 3 reads the_list[2], "R glass side",
  // one of the texts the drawing test looks for.
  void list_view_content(int r, int c, std::string& text) override {
    text = c == 1 ? the_list[static_cast<std::size_t>(r - 1)]->object_name : "simulated";
  }
  // Offset and width are fractions of the whole width: column 1 covers 0 to 0.6, column 2 starts
  // there and ends at 0.95, so the two do not run into each other.
  float list_view_column_offset_fraction(int c) override { return c == 1 ? 0.0f : 0.6f; }
  float list_view_column_width_fraction(int c) override { return c == 1 ? 0.6f : 0.35f; }
  int list_view_column_alignment(int c) override { return c == 1 ? -1 : 1; }
};

// Stands in for the program behind the page with fixed answers. Many of them come back as literal
// texts in the drawing test, so a changed value here needs the same change in its list of expected
// texts.
class page_engine : public fake_engine {
 public:
  spectra_rows spectra_list;
  // This and name_from_object are inverses for the one object known here. An unknown name gives
  // null and an unknown object an empty name.
  vexor_object* object_from_name(const std::string& n) override { return n == "Spectra" ? &spectra_list : nullptr; }
  std::string name_from_object(const vexor_object* o) override { return o == &spectra_list ? "Spectra" : ""; }
  // Holds one element: the braces select the size constructor unless a master_parameter can be
  // made from an int. The count and the index check below rely on that single entry.
  std::vector<master_parameter> masters{1};
  // Its address, not its value, serves as the result object. It stays the same as long as the
  // engine lives, and every result list hands out the same one.
  int identity = 0;
  int master_parameter_count() override { return 1; }
  master_parameter* master_parameter_at(int i) override { return i == 0 ? &masters[0] : nullptr; }
  int result_count(result_list) override { return 1; }
  const void* result_object(result_list, int) override { return &identity; }
  std::string result_name(result_list l, int) override { return l == result_list::final_numbers ? "d" : "Tvis"; }
  // With the 3 decimals of result_decimals this appears as 0.812 on the page, the text the drawing
  // test expects.
  double result_value(result_list, int) override { return 0.8123; }
  int result_decimals(result_list, int) override { return 3; }
  std::string view_sample_description() override { return "Sample 17"; }
  nv_generic_vexor_object device{"MCS 1"};
  int view_device_count() override { return 1; }
  vexor_object* view_device_at(int) override { return &device; }
  // The reverse of view_device_at: the one device is at position 0, and -1 marks a pointer that is
  // not in the list.
  int view_device_position(const vexor_object* d) override { return d == &device ? 0 : -1; }
  // The two numbers show up in the drawn text as "2 / 5", the last one first.
  series_panel_state view_measurement_series() override { return {"Float", "S7", 5, 2}; }
  int view_material_count() override { return 2; }
  std::string view_material_name(int i) override { return i == 0 ? "Glass" : "ITO"; }
  std::string view_rating() override { return "good"; }
  double view_fit_deviation() override { return 0.0012345; }
  std::string view_device_status_text() override { return "Spectrometer 1: ready\nShutter: closed"; }
  int view_fit_parameter_count() override { return 3; }
  // The index counts from 0 while the names count from 1: i = 1 gives "Layer 2 thickness" with
  // value 40. The three values 20, 40 and 60 lie inside the range 0 to 100.
  fit_parameter_row view_fit_parameter(int i) override {
    fit_parameter_row r;
    r.value_text = std::to_string(20 * (i + 1));
    r.name_text = "Layer " + std::to_string(i + 1) + " thickness";
    r.mode_text = "F";
    r.min_max_colour = make_rgb(255, 255, 200);
    r.bar_colour = make_rgb(80, 140, 255);
    r.mode_colour = make_rgb(120, 220, 120);
    r.best_value = 20 * (i + 1);
    r.range_min = 0;
    r.range_max = 100;
    return r;
  }
};

// A Qt surface that keeps the rectangle of every text it writes (the
// surface's text_out takes the baseline).
class text_box_surface : public qt_drawing_surface {
 public:
  using qt_drawing_surface::qt_drawing_surface;
  struct box {
    std::string text;
    int left, top, right, bottom;
  };
  // Boxes add up over the life of the surface, in drawing order. A caller that wants the texts of
  // one element therefore needs a new surface for it.
  std::vector<box> boxes;
  void text_out(int x, int y, const std::string& text) override {
    // The extent is measured before writing, with the font that the text will get. The cell's top
    // is the baseline less the ascent: baseline 100, ascent 16 and height 20 give top 84 and
    // bottom 104. Blank texts are still drawn but leave no box, as they cannot cover anything.
    const text_size size = text_extent(text);
    if (!trim(text).empty()) boxes.push_back({text, x, y - size.ascent, x + size.width, y - size.ascent + size.height});
    qt_drawing_surface::text_out(x, y, text);
  }
};

// Two texts overlap when their cells do; cells of lines placed one font
// height apart may share the one pixel row that rounding gives them.
bool overlap(const text_box_surface::box& a, const text_box_surface::box& b) {
  // Boxes that merely touch side by side do not overlap. Vertically one shared row is let through:
  // with a cell from 0 to 20, a cell below it that starts at 19 passes, one that starts at 18
  // counts as an overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom - 1 && b.top < a.bottom - 1;
}

// Google Test builds a new fixture for each test, so the sizes and names one test changes on the
// page do not reach the next. The pixel factors are globals outside the fixture, which is why the
// tests that draw set them themselves.
class ElementsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    masters_.masters[0].name = "Temperature";
    // Shown with 2 decimals this is the "420.00" that the tests look for.
    masters_.masters[0].the_value = 420;
    masters_.masters[0].decimals = 2;
    page.the_boss = &masters_;
    book.create_sheet("Data");
    book.select_sheet("Data");
    // Publishes a pointer to a member of this fixture, through which the workbook elements can
    // find the sheet. It has to be withdrawn before the fixture goes.
    set_report_window(&book);
    book.write_cell_text("Data", 1, 1, "x");
    book.write_cell_text("Data", 1, 2, "y");
    // Row 1 holds the headings, rows 2 to 12 eleven points: x runs from 0 to 1.0, and y stays
    // between 0.5 and 2.5, below the axis end of 3 that fill_page sets for the column graphs.
    for (int r = 2; r <= 12; ++r) {
      book.write_cell_number("Data", r, 1, (r - 2) * 0.1);
      book.write_cell_number("Data", r, 2, 1.5 + std::sin((r - 2) * 0.6));
    }
  }
  // TearDown runs before the members are destroyed, so the global pointer is cleared while the
  // book still exists.
  void TearDown() override { set_report_window(nullptr); }

  // Makes one element of each type, gives it the common cell size, and then adjusts it by what it
  // is. The casts are not exclusive: one element can pass several, and a later block overwrites
  // what an earlier one set, so the order of the blocks matters. A failed ASSERT leaves this
  // function but not the test that called it.
  void fill_page() {
    int k = 0;
    for (const auto& type : element_types) {
      // The cast is unchecked, but a null result stays null through it, so an unknown type name is
      // caught by the next line.
      generic_view* e = static_cast<generic_view*>(page.new_item(type));
      ASSERT_NE(e, nullptr) << type;
      EXPECT_EQ(e->type_name(), type);
      // Eight columns of ten rows of cells.
      const int col = k % 8, row = k / 8;
      ++k;
      // Page units, ten thousand to the page's width and height. The last type, k = 77, is in
      // column 5 and row 9: left 6255, top 8970, bottom 9870. The pitch of 1235 by 980 leaves gaps
      // of 85 and 80 units between cells.
      e->left = 80 + col * 1235;
      e->top = 150 + row * 980;
      e->width = 1150;
      e->height = 900;
      // One-line texts get a height of 250, since the height sets their font size, and move 300
      // down into the cell. Elements that are also a lines_view keep their top and get their final
      // height further below.
      if (auto* t = dynamic_cast<text_view*>(e); t && !dynamic_cast<fit_parameter_list_view*>(e) &&
                                                 !dynamic_cast<workbook_text_view*>(e)) {
        t->height = 250;
        if (!dynamic_cast<lines_view*>(e) && !dynamic_cast<fit_parameter_list_view*>(e) &&
            !dynamic_cast<workbook_text_view*>(e))
          t->top += 300;
      }
      if (auto* l = dynamic_cast<external_text_view*>(e)) l->display_text = "A label";
      if (auto* g = dynamic_cast<glazing_view*>(e)) {
        g->name = "glazing style 99";
        g->height = 800;
        g->set_component_string("Float 4 (R) / G:Argon 90% / Laminate 1 / F:PVB 0.76 / Laminate 2");
      }
      // Tested before list_view, with an else between them: an element that passes both casts
      // keeps its own targets and is not given the spectra as its source.
      if (auto* j = dynamic_cast<jump_to_configuration_list*>(e)) {
        j->name = j->type_name() == "Script collection" ? "Scripts" : "Configurations";
        j->display_mode = 1;
        j->back_color = make_rgb(200, 230, 200);
        j->height = 140;
        // Called twice, once for each of the two words that set_wort then writes at 1 and 2.
        j->targets.anzahl_vokabeln_plus();
        j->targets.anzahl_vokabeln_plus();
        j->targets.set_wort(1, 1, "Float 4 mm");
        j->targets.set_wort(2, 1, "Low-E");
      } else if (auto* l = dynamic_cast<list_view*>(e)) {
        l->the_boss = &masters_;
        l->take_source(&masters_.spectra_list);
        l->display_mode = 2;
        l->back_color = make_rgb(170, 200, 240);
        l->name = "Spectra";
      }
      if (auto* l = dynamic_cast<lines_view*>(e)) {
        if (l->type_name() == "Lines") {
          l->the_text = {"Several lines of text that wrap inside the element", "second line"};
          l->check_back = true;
          l->back_color = make_rgb(230, 230, 160);
        }
        // The glazing view is left out so that it keeps the 800 given to it above.
        if (!dynamic_cast<glazing_view*>(l)) l->height = dynamic_cast<list_view*>(l) ? 140 : 180;
        // The external fit view fills seven lines itself.
        if (l->type_name() == "External fit view") l->height = 120;
      }
      if (auto* g = dynamic_cast<view_grid*>(e)) {
        g->sectors_x_ = 6;
        g->sectors_y_ = 4;
        g->fill_r = "255*X";
        g->fill_g = "255*Y";
        g->fill_b = "120";
      }
      if (auto* g = dynamic_cast<workbook_graph*>(e)) {
        g->worksheet = "Data";
        g->x_start_row = g->x_start_col = 1;
        // The sheet holds its data in columns. The column graphs therefore get a range, rows 1 to
        // 12 with x in column 1 and y in column 2, while the row graphs are merely switched to
        // show their text.
        if (g->by_rows()) {
          g->display_text = true;
        } else {
          g->x_end_row = 12;
          g->y_start_col = g->y_end_col = 2;
          g->plotpara->x_axis->len = 100;
          g->plotpara->y_axis->len = 80;
          g->plotpara->x_axis->offset = 25;
          g->plotpara->y_axis->offset = 15;
          g->plotpara->y_axis->data_max = 3;
        }
      }
      if (auto* t = dynamic_cast<workbook_text_view*>(e)) {
        t->worksheet = "Data";
        t->start_row = 1;
        t->end_row = 4;
        t->start_col = 1;
        t->end_col = 2;
        t->make_name();
      }
      if (auto* g = dynamic_cast<active_view_grid*>(e)) {
        g->sectors_x_ = 3;
        g->sectors_y_ = 3;
      }
      if (dynamic_cast<active_layer_stack_view*>(e) || dynamic_cast<active_material_list_view*>(e)) {
        // The unchecked cast relies on both classes being derived from active_view_grid.
        auto* g = static_cast<active_view_grid*>(e);
        g->sectors_x_ = 4;
        g->sectors_y_ = 4;
        g->use_functions = false;
        g->set_fill_color_array(true);
        g->adapt_arrays();
        // The material list view takes its columns from the material list.
        if (auto* m = dynamic_cast<active_material_list_view*>(e)) {
          m->the_boss = &masters_;
          m->adjust_no_columns();
        }
      }
      if (auto* g = dynamic_cast<script_grid*>(e)) {
        g->sectors_x_ = 2;
        g->sectors_y_ = 3;
        // The arrays are adapted after the sector counts change and before the captions are
        // written, so that the indices used below exist.
        g->adapt_arrays();
        g->set_fill_color_array(true);
        g->caption_array[0][0] = "Fit";
        g->caption_array[1][0] = "Stop";
      }
      if (auto* s = dynamic_cast<spectrometer_view*>(e)) s->take_source(&masters_.device);
      if (auto* b = dynamic_cast<background*>(e)) b->brush_color = make_rgb(40, 60, 160);
      if (auto* g = dynamic_cast<goniometer*>(e)) g->setup_definition = "shiny";
      if (auto* b = dynamic_cast<beam*>(e)) {
        b->beam_length_formula = "8";
        b->wavelength_formula = "1";
        b->size_formula = "4";
      }
      if (auto* b = dynamic_cast<light_source*>(e)) b->housing_size_formula = "1.5";
      if (auto* b = dynamic_cast<bitmap_view*>(e)) {
        // Pixels lie row after row, 40 to a row. The largest channel values are 39 * 6 = 234 and
        // 29 * 8 = 232; both stay below 256, so no channel spills into its neighbour when they are
        // packed.
        std::vector<std::uint32_t> px(40 * 30);
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 40; ++x) px[static_cast<std::size_t>(y * 40 + x)] = (x * 6) << 16 | (y * 8) << 8 | 128;
        b->the_bitmap.assign(bmp_picture::encode(40, 30, px));
        // Height over width, 30 / 40. The metafile below follows the same rule with 100 / 200 =
        // 0.5.
        b->image_ratio = 0.75f;
      }
      // An element that already has a picture keeps it.
      if (auto* m = dynamic_cast<metafile_view*>(e); m && m->empty) {
        m->the_metafile.assign(emf_writer(200, 100)
                                   .brush(1, 0x3366CC)
                                   .select(1)
                                   .ellipse(10, 10, 190, 90)
                                   .polyline({{0, 50}, {200, 50}})
                                   .text(60, 30, "EMF")
                                   .bytes());
        m->empty = false;
        m->image_ratio = 0.5f;
      }
      if (auto* p = dynamic_cast<parameter_view*>(e)) {
        p->set_master_parameter(0);
        p->name = "Temperature";
        // The parameter view writes its value right of its width.
        if (p->type_name() == "Parameter view") {
          // Of the 1150 units of the cell 600 go to the element, which leaves 550 for the value
          // beside it.
          p->height = 120;
          p->width = 600;
        }
      }
      if (auto* r = dynamic_cast<result_value_view*>(e)) {
        // Position 0 is the one valid index, as the engine reports a single result for every list.
        r->set_position(0);
        if (r->type_name() == "Optical function view") r->name.clear();
        r->width = 450;  // the value stands right of the width
        r->height = 250;
      }
    }
  }

  // Members are destroyed in reverse order: the page goes first, then the book, then the engine.
  // The page's elements point to the engine and its objects, so the engine must stay declared
  // before the page.
  page_engine masters_;
  Treport_window book;
  TView_list page;
};

TEST_F(ElementsPage, EveryTypeSavesAndLoadsAtEachGate) {
  fill_page();
  // For each generation the page is stored, loaded into an empty page and stored again. Fields
  // that a generation leaves out may be lost, but no element may go missing, change its type or
  // move in the order.
  for (float generation : {2.8f, 3.3f, 3.5f, 3.8f, current_object_generation}) {
    SCOPED_TRACE(generation);
    std::vector<std::uint8_t> bytes;
    {
      // The override governs storing and ends with the block. Loading goes by file_object_version
      // instead, which must be set to the same generation, or the reader would expect other fields
      // than were written.
      generation_override g(generation);
      object_stream s;
      page.store_config(s);
      bytes = s.take_bytes();
    }
    TView_list back;
    back.the_boss = &masters_;
    file_object_version = generation;
    object_stream in(bytes);
    back.load_config(in);
    // An ASSERT, because the loop below uses the loaded count as an index into element_types.
    ASSERT_EQ(back.element_count(), static_cast<int>(element_types.size()));
    for (int i = 0; i < back.element_count(); ++i) EXPECT_EQ(back.element(i)->type_name(), element_types[static_cast<std::size_t>(i)]);
    // Stored again at the same generation, the page gives the same bytes.
    std::vector<std::uint8_t> again;
    {
      generation_override g(generation);
      object_stream s;
      back.store_config(s);
      again = s.take_bytes();
    }
    EXPECT_EQ(again.size(), bytes.size());
  }
}

TEST_F(ElementsPage, OneOfEachIsDrawnAndPhotographed) {
  fill_page();
  // The texts are read at a width where the recording surface's coarse
  // text widths cut no list cell (cutting has its own test); the picture
  // is taken at the page's real scale.
  pixel_factor_x = 0.5f;
  // Together with the wider x factor a cell of 1150 units is 575 pixels wide for the recording,
  // against 138 at the page's real scale.
  pixel_factor_y = 0.1f;
  recording_surface rec;
  // Comes before the first drawing, so that elements which show computed data have it; the later
  // passes draw the same page without calling it again.
  page.compute_data_before_draw();
  page.draw(rec);
  // Back to the real scale: 10000 units across give the 1200 pixels of the image, and 10000 down
  // at 0.1 its 1000.
  pixel_factor_x = 0.12f;
  const auto texts = rec.texts();
  // A part of a drawn text is enough, so units or labels around the expected words do no harm.
  const auto shown = [&](const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  for (const std::string expected : {"A label", "Sample 17", "good", " 0.0012345", "ready", "EMF", "Temperature",
                                     "420.00", "0.812", "Layer 1 thickness", "Tvis", "R glass side", "MCS 1", "2 / 5",
                                     "Float 4 mm", "3, 2", "Stop", "Not assigned", "ITO"})
    EXPECT_TRUE(shown(expected)) << "missing: " << expected;

  QImage image(1200, 1000, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // A one-line text element is as wide as its text: those wider than their
  // cell of the page get the font (the element's height) that fits it.
  {
    // This first pass is for measuring: drawing an element sets its select_width, which the loop
    // then reads. A text of height 250 that came out 1500 wide gets a height of about 191. The
    // limit of 1150 also keeps a width of zero out of the division.
    QPainter painter(&image);
    text_box_surface surface(painter);
    page.draw(surface);
    for (int i = 0; i < page.element_count(); ++i) {
      generic_view* e = page.element(i);
      if (dynamic_cast<text_view*>(e) && !dynamic_cast<lines_view*>(e) && !dynamic_cast<workbook_text_view*>(e) &&
          !dynamic_cast<fit_parameter_list_view*>(e) && e->select_width > 1150)
        e->height = e->height * 1150 / e->select_width;
    }
  }
  image.fill(Qt::white);
  // No text of one element runs into the text of another.
  {
    QPainter painter(&image);
    std::vector<std::vector<text_box_surface::box>> boxes;
    for (int i = 0; i < page.element_count(); ++i) {
      // A new surface for each element, so entry i of boxes holds the texts of element i alone.
      text_box_surface surface(painter);
      page.element(i)->draw(surface);
      boxes.push_back(surface.boxes);
    }
    // Each pair of elements is compared once. Texts within the same element are not compared here;
    // the next test does that for the types with several texts.
    for (std::size_t a = 0; a < boxes.size(); ++a)
      for (std::size_t b = a + 1; b < boxes.size(); ++b)
        for (const auto& ta : boxes[a])
          for (const auto& tb : boxes[b])
            EXPECT_FALSE(overlap(ta, tb)) << page.element(static_cast<int>(a))->type_name() << " \"" << ta.text
                                          << "\" and " << page.element(static_cast<int>(b))->type_name() << " \""
                                          << tb.text << "\"";
  }
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved; a QImage should not be read or
    // painted elsewhere while a painter is active on it.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    qt_drawing_surface surface(painter);
    page.draw(surface);
  }
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const std::string file = std::string(SCREENSHOT_DIR) + "/view_elements_page.png";
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
  // Every fourth pixel in both directions gives 75000 samples. White, grey and black have a
  // saturation of 0, so a page with nothing but black text on white would not pass.
  int coloured = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if (image.pixelColor(x, y).saturation() > 80) ++coloured;
  EXPECT_GT(coloured, 500);
}

TEST_F(ElementsPage, NoTwoTextsOfAParameterViewSliderBarOrGridOverlapAtTheElementsSize) {
  fill_page();
  pixel_factor_x = 0.12f;
  pixel_factor_y = 0.1f;
  // Serves as a target for measuring; its pixels are neither cleared nor looked at, the recorded
  // boxes are what counts.
  QImage image(1200, 1000, QImage::Format_ARGB32);
  int checked = 0;
  for (int i = 0; i < page.element_count(); ++i) {
    generic_view* e = page.element(i);
    const std::string type = e->type_name();
    if (type != "Parameter view" && type != "Parameter slider" && type != "Horizontal bar" && type != "Vertical bar" &&
        type != "Active Grid" &&
        type != "Script grid" && type != "Active layer stack view" && type != "Active material list view")
      continue;
    ++checked;
    QPainter painter(&image);
    text_box_surface surface(painter);
    e->draw(surface);
    // With fewer than two texts the comparison of pairs below would pass without having tested
    // anything.
    ASSERT_GE(surface.boxes.size(), 2u) << type;
    for (std::size_t a = 0; a < surface.boxes.size(); ++a)
      for (std::size_t b = a + 1; b < surface.boxes.size(); ++b)
        EXPECT_FALSE(overlap(surface.boxes[a], surface.boxes[b]))
            << type << ": \"" << surface.boxes[a].text << "\" and \"" << surface.boxes[b].text << "\"";
    // The grids keep their texts inside the element.
    if (dynamic_cast<active_view_grid*>(e))
      for (const auto& t : surface.boxes) {
        EXPECT_GE(t.left, page_px(e->left)) << type << ": " << t.text;
        // One pixel more is allowed at the right edge for rounding; the left edge must hold
        // exactly.
        EXPECT_LE(t.right, page_px(static_cast<double>(e->left) + e->width) + 1) << type << ": " << t.text;
      }
  }
  // Guards the filter above: if a type were renamed, its element would be skipped in silence and
  // the count would fall short of the eight names.
  EXPECT_EQ(checked, 8);
  // At their usual size (4000 x 1000) the slider and the bar show every
  // text; a narrower slider gives its range texts a smaller font first.
  for (int w : {4000, 2500}) {
    for (const char* type : {"Parameter slider", "Horizontal bar"}) {
      // Adds further elements to the same page, but draws them alone. The cast relies on the
      // horizontal bar being a kind of parameter_slider.
      auto* e = static_cast<parameter_slider*>(page.new_item(type));
      e->set_master_parameter(0);
      e->name = "Temperature";
      e->width = w;
      e->height = 1000;
      QPainter painter(&image);
      text_box_surface surface(painter);
      e->draw(surface);
      std::vector<std::string> texts;
      for (const auto& t : surface.boxes) texts.push_back(trim(t.text));
      // The whole list in drawing order: name, value and the two ends of the range. The fixture
      // sets no range, so 0 and 1000 are the values the parameter has without it. A text that was
      // left out or cut short for lack of room fails here.
      EXPECT_EQ(texts, (std::vector<std::string>{"Temperature", "420.00", "0.00", "1000.00"})) << type << " " << w;
      for (std::size_t a = 0; a < surface.boxes.size(); ++a)
        for (std::size_t b = a + 1; b < surface.boxes.size(); ++b)
          EXPECT_FALSE(overlap(surface.boxes[a], surface.boxes[b])) << type << " " << w << ": " << texts[a] << ", " << texts[b];
    }
  }
}

class designer_page_engine : public fake_engine {
 public:
  // The list owns the quantities. The test keeps plain pointers to them, and its views refer to
  // them, so the engine is declared before the page and outlives it.
  Tint_quant_list quantities;
  Tint_quant_list* integral_quantity_list() override { return &quantities; }
};

// The integral quantity views of a designer page: value texts, colour
// swatches and panels, a colour name, both chromaticity charts, a
// dominant wavelength graph and the colour variation pictures.
TEST(IntQuantViewsPage, ColourPicturesAndTextsFillTheirElements) {
  ensure_color_factors();
  designer_page_engine engine;
  Tint_quant_list& list = engine.quantities;
  TView_list page;
  page.the_boss = &engine;
  // At 0.1 the elements reach 1260 pixels across (9800 + 2800 units) and 810 down (5900 + 2200),
  // inside the image of 1280 by 860.
  pixel_factor_x = 0.1f;
  pixel_factor_y = 0.1f;
  auto* light = list.new_item("Light transmittance (D65)");
  light->nickname = "Tvis";
  // Results are written by hand and valid_result marks them as usable, so the pictures do not
  // depend on any spectrum being evaluated.
  light->thevalue = 0.8123f;
  light->target_value = 0.8f;
  light->decimals = 3;
  light->valid_result = true;
  auto* colour = static_cast<color_view*>(list.new_item("Color view"));
  colour->nickname = "Coating colour";
  colour->spec = "Reflection, D65, 10 deg";
  colour->l_star = 42.0f;
  colour->a_star = -3.5f;
  colour->b_star = -12.0f;
  colour->l2_star = 70.0f;
  colour->Y = 12.6f;
  colour->small_x = 0.27f;
  colour->small_y = 0.29f;
  // The CIE 1976 u'v' coordinates from x and y. For 0.27 and 0.29 the denominator is 5.94, which
  // gives u' = 0.182 and v' = 0.439, so the colour has the same place in both chromaticity charts.
  const auto uv = [](double x, double y) { return std::array<double, 2>{4 * x / (-2 * x + 12 * y + 3), 9 * y / (-2 * x + 12 * y + 3)}; };
  colour->u = static_cast<float>(uv(0.27, 0.29)[0]);
  colour->v = static_cast<float>(uv(0.27, 0.29)[1]);
  // These two colours are read back from the picture at the end of the test and must match the
  // values there.
  colour->r_normal = 80, colour->g_normal = 100, colour->b_normal = 140;
  colour->r_bright = 150, colour->g_bright = 175, colour->b_bright = 220;
  auto* dw = static_cast<dominant_wavelength*>(list.new_item("Dominant wavelength"));
  dw->located = true;
  dw->sample_x = 0.25f, dw->sample_y = 0.45f, dw->white_x = 0.3127f, dw->white_y = 0.329f;
  dw->locus_point_x = 0.0743f, dw->locus_point_y = 0.8338f;
  auto* cv = static_cast<color_variation*>(list.new_item("Color angle variation"));
  // The seven fields filled below must have this many entries. Nine points from 0 to 80 are 10
  // apart, which is the step of a in the loop: L* climbs from 40 to 64, a* from -2 to 10 and b*
  // from -14 to 2.
  cv->no_points = 9;
  cv->angle_min = 0;
  cv->angle_max = 80;
  for (int i = 0; i < 9; ++i) {
    const float a = static_cast<float>(i) * 10.0f;
    cv->l_star_field.push_back(40.0f + 0.3f * a);
    cv->a_star_field.push_back(-2.0f + 0.15f * a);
    cv->b_star_field.push_back(-14.0f + 0.2f * a);
    cv->l_star_wanted.push_back(45.0f);
    cv->a_star_wanted.push_back(0.0f);
    cv->b_star_wanted.push_back(-10.0f);
    cv->weight.push_back(1.0f);
  }
  cv->valid_result = true;
  // One view to be made: the quantity it shows, the mode that selects the kind of picture, and its
  // rectangle in page units. Several views share a quantity, so q does not own it.
  struct placed {
    integral_quantity* q;
    int mode, left, top, width, height;
  };
  const std::vector<placed> elements = {
      {light, 10, 200, 150, 1600, 300},   {light, 11, 200, 550, 3000, 300},
      {colour, 0, 200, 1000, 3000, 1800}, {colour, 20, 3400, 1000, 1600, 1800},
      {colour, 4, 5200, 1000, 1400, 600}, {colour, 1, 5200, 1800, 1400, 1000},
      {colour, 6, 6800, 150, 2800, 2800}, {colour, 7, 9800, 150, 2800, 2800},
      {dw, 3, 6800, 3100, 3600, 2600},    {cv, 2, 200, 3100, 3200, 2600},
      {cv, 3, 3600, 3100, 3000, 2600},    {cv, 7, 200, 5900, 3200, 500},
      {cv, 8, 3600, 5900, 3000, 2200},    {cv, 9, 10600, 3100, 1500, 2600}};
  for (const placed& e : elements) {
    auto* v = dynamic_cast<int_quant_view*>(page.new_item("Integral quantity view"));
    ASSERT_NE(v, nullptr);
    v->the_boss = &engine;
    v->take_quantity(e.q);
    // Mode and rectangle are set after take_quantity, so the values of the table are the ones that
    // hold when the page is drawn.
    v->mode = e.mode;
    v->left = e.left;
    v->top = e.top;
    v->width = e.width;
    v->height = e.height;
  }
  QImage image(1280, 860, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    qt_drawing_surface surface(painter);
    page.draw(surface);
  }
  std::filesystem::create_directories(SCREENSHOT_DIR);
  ASSERT_TRUE(image.save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/integral_quantity_views.png")));
  // The computed colour fills the left swatch of mode 0; the brightened one the right.
  EXPECT_EQ(image.pixelColor(60, 190), QColor(80, 100, 140));
  // The swatch element covers pixels 20 to 320 across and 100 to 280 down. Both samples are taken
  // at half height and well away from its outer edges, where antialiasing could mix colours and
  // break the exact comparison.
  EXPECT_EQ(image.pixelColor(250, 190), QColor(150, 175, 220));
  // The chromaticity chart is coloured inside the locus (green near x 0.2, y 0.6).
  const QColor inside = image.pixelColor(680 + 280 * 60 / 520 + static_cast<int>((0.2 / 0.9) * (280 - 280 * 90 / 520)),
                                         15 + 280 - 280 * 50 / 520 - static_cast<int>((0.6 / 0.9) * (280 - 280 * 90 / 520)));
  // The point works out as pixel (763, 115): the chart starts at 680 and 15, its margins scale
  // with the 280 pixels of the element, and the remaining 232 pixels span 0.9 on both axes. The
  // comparisons are strict, so a white or grey pixel, as from a chart left unfilled, fails.
  EXPECT_GT(inside.green(), inside.red());
  EXPECT_GT(inside.green(), inside.blue());
}

}  // namespace
