#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/generations.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "views/field_view.h"
#include "views/tests/view_test_support.h"
#include "views/view_pages.h"

namespace {

class ViewsList : public ::testing::Test {
 protected:
  void SetUp() override {
    register_test_view_types();
    views.owner = &engine;
    ui().clear_log();
  }
  // Pages end up in call order because the selection is reset to 0 first; with a page selected,
  // new_item would insert in front of it.
  TView_list* add_page(const std::string& caption) {
    views.grid_row = 0;
    auto* p = static_cast<TView_list*>(views.new_item(""));
    p->change_name(caption);
    p->original_name = caption;
    return p;
  }
  fake_engine engine;
  Tviews_list views;
};

// Both captions match "OVERVIEW" when case is ignored, and the later one wins. object_exists is
// stricter and compares with case.
TEST_F(ViewsList, SelectViewTakesTheLastCaseInsensitiveMatch) {
  add_page("Overview");
  add_page("overview");
  views.grid_row = 0;
  views.select_view("OVERVIEW");
  EXPECT_EQ(views.grid_row, 2);
  EXPECT_EQ(views.current_view(), "overview");
  EXPECT_TRUE(views.object_exists("overview"));
  EXPECT_FALSE(views.object_exists("OVERVIEW"));
  // A name that matches no page leaves the selection where it was.
  views.select_view("missing");
  EXPECT_EQ(views.grid_row, 2);
}

TEST_F(ViewsList, ProtectedPagesNeedTheirPassword) {
  add_page("Open");
  auto* secret = add_page("Secret");
  // The page holds the password in the form made by page_password_form, while the queued answers
  // are the plain text a user would type.
  secret->password = page_password_form("pw");
  views.grid_row = 1;
  ui().queue_answer("wrong");
  views.select_view("secret");
  EXPECT_EQ(views.grid_row, 1);
  // Cancelling the prompt counts like a wrong answer: the old page stays selected.
  ui().queue_answer("<cancel>");
  views.select_view("secret");
  EXPECT_EQ(views.grid_row, 1);
  ui().queue_answer("pw");
  views.select_view("secret");
  EXPECT_EQ(views.grid_row, 2);
}

TEST_F(ViewsList, NoPagesMeansDefaults) {
  EXPECT_EQ(views.aspect_ratio(), 1.0f);
  EXPECT_EQ(views.set_printer_orientation(), page_orientation::portrait);
  EXPECT_EQ(views.scaling_mode(), 0);
  EXPECT_EQ(views.current_view(), "");
  views.process_object_command("view object command, a, hide");  // nothing to do
  // The landscape default belongs to a page; the portrait answer above is what an empty list
  // gives.
  add_page("Wide");
  views.grid_row = 1;
  EXPECT_EQ(views.set_printer_orientation(), page_orientation::landscape);
}

TEST_F(ViewsList, NewPageGoesInFrontOfTheCurrentOne) {
  add_page("A");
  add_page("B");
  // Selects B, which is page(1). The new page takes that index and B moves on to page(2).
  views.grid_row = 2;
  auto* p = static_cast<TView_list*>(views.new_item(""));
  EXPECT_EQ(views.page(1), p);
  EXPECT_EQ(p->the_boss, &engine);
}

TEST_F(ViewsList, ObjectCommandStopsAtTheFirstPageThatTakesIt) {
  add_page("1");
  auto* p2 = add_page("2");
  auto* p3 = add_page("3");
  auto* e2 = static_cast<test_element*>(p2->new_item("Test element"));
  auto* e3 = static_cast<test_element*>(p3->new_item("Test element"));
  // The same name on two pages shows the search order: page 2 takes the command, so page 3 must
  // not see it, although its element matches too.
  e2->name = e3->name = "Shared";
  EXPECT_TRUE(views.object_command("shared", "x"));
  EXPECT_EQ(e2->commands.size(), 1u);
  EXPECT_TRUE(e3->commands.empty());
  EXPECT_FALSE(views.object_command("nobody", "x"));
}

TEST_F(ViewsList, ThreePagesRoundTrip) {
  for (const char* caption : {"One", "Two", "Three"}) {
    auto* p = add_page(caption);
    auto* e = static_cast<generic_view*>(p->new_item("Test element"));
    e->name = std::string(caption) + " element";
    p->scaling_mode = 1;
  }
  views.page(1)->x_size = 100;
  object_stream s;
  views.store_config(s);
  const auto bytes = s.take_bytes();

  Tviews_list back;
  back.owner = &engine;
  // The loader goes by this global, so it has to name the generation of the bytes before
  // load_config runs.
  file_object_version = current_object_generation;
  object_stream in(bytes);
  back.load_config(in);
  // Loading must use up exactly what storing wrote; a field read too little or too much shows
  // here.
  EXPECT_TRUE(in.at_end());
  ASSERT_EQ(back.page_count(), 3);
  EXPECT_EQ(back.page(0)->object_name, "One");
  EXPECT_EQ(back.page(1)->object_name, "Two");
  EXPECT_EQ(back.page(2)->object_name, "Three");
  EXPECT_EQ(back.page(1)->element(0)->name, "Two element");
  EXPECT_EQ(back.page(1)->x_size, 100.0f);
  EXPECT_EQ(back.page(2)->scaling_mode, 1);
  EXPECT_EQ(back.page(2)->the_boss, &engine);
  // The loaded configuration shows its first page, not none.
  EXPECT_EQ(back.current_page(), back.page(0));
  EXPECT_EQ(back.current_view(), "One");
  back.process_object_command("view object command, One element, hide");
  EXPECT_FALSE(back.page(0)->element(0)->visible);

  // A damaged copy leaves the list as it was.
  std::vector<std::uint8_t> part(bytes.begin(), bytes.end() - 3);
  object_stream bad(part);
  // Three bytes are missing at the end, so the error comes late in the load. The pages already
  // held must therefore not be touched before the whole stream has been read.
  EXPECT_THROW(back.load_config(bad), stream_error);
  EXPECT_EQ(back.page_count(), 3);
  EXPECT_EQ(back.page(2)->object_name, "Three");
  EXPECT_EQ(back.current_page(), back.page(0));
}

// Expected grid for n spectra. A width of 9700 is shared by the columns and a height of 10000 by
// the rows, both rounded down: 7 spectra in 2 rows of 4 give 9700 / 4 = 2425 and 10000 / 2 = 5000.
struct layout_case {
  int n;
  int rows, columns, width, height;
};

class StandardPages : public ViewsList, public ::testing::WithParamInterface<layout_case> {};

TEST_P(StandardPages, SpectraLayout) {
  const layout_case c = GetParam();
  std::vector<std::unique_ptr<nv_generic_vexor_object>> spectra;
  for (int i = 0; i < c.n; ++i) {
    spectra.push_back(std::make_unique<nv_generic_vexor_object>("S" + std::to_string(i + 1)));
    // The engine gets plain pointers; the local vector owns the spectra and has to outlive their
    // use by the views.
    engine.spectra.push_back(spectra.back().get());
  }
  add_page("Existing");
  // Without a background picture the page holds nothing but field views, so the element count
  // below equals the number of spectra.
  views.picture_folder = "/nonexistent/";
  views.create_view_of_spectra();
  ASSERT_EQ(views.page_count(), 2);
  TView_list* p = views.page(0);
  EXPECT_EQ(p->object_name, "Spectrum view");
  EXPECT_EQ(views.grid_row, 1);
  ASSERT_EQ(p->element_count(), c.n);
  for (int k = 0; k < c.n; ++k) {
    auto* v = dynamic_cast<field_view*>(p->element(k));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->the_field, spectra[static_cast<std::size_t>(k)].get());
    EXPECT_EQ(v->name, "S" + std::to_string(k + 1));
    // Cells fill row by row. With 3 columns, k = 4 lands in row 1, column 1: left 300 + 3233 =
    // 3533, top 5000.
    const int r = k / c.columns, col = k % c.columns;
    EXPECT_EQ(v->left, 300 + col * c.width) << k;
    EXPECT_EQ(v->top, r * c.height) << k;
    EXPECT_EQ(v->width, c.width);
    EXPECT_EQ(v->height, c.height);
  }
  // The last cell row is used.
  EXPECT_EQ(p->element(c.n - 1)->top, (c.rows - 1) * c.height);
  EXPECT_EQ(engine.plots, 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, StandardPages,
                         ::testing::Values(layout_case{1, 1, 1, 9700, 10000}, layout_case{5, 2, 3, 3233, 5000},
                                           layout_case{7, 2, 4, 2425, 5000}, layout_case{12, 3, 4, 2425, 3333}));

TEST_F(ViewsList, OpticalConstantsLeaveOutVacuum) {
  nv_generic_vexor_object vacuum("Vacuum"), glass("Glass");
  engine.materials = {&vacuum};
  engine.vacuum = &vacuum;
  // Vacuum is the sole material here, so nothing remains to show and no page is made at all.
  views.create_view_of_optical_constants();
  EXPECT_EQ(views.page_count(), 0);
  engine.materials = {&vacuum, &glass};
  views.create_view_of_optical_constants();
  ASSERT_EQ(views.page_count(), 1);
  EXPECT_EQ(views.page(0)->object_name, "Optical constant view");
  ASSERT_EQ(views.page(0)->element_count(), 1);
  EXPECT_EQ(views.page(0)->element(0)->name, "Glass");
  EXPECT_EQ(views.page(0)->element(0)->width, 9700);
}

TEST_F(ViewsList, BackgroundPictureWhenTheFileExists) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("views_bg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "view_spectra_background.emf") << "x";
  nv_generic_vexor_object s("S");
  engine.spectra = {&s};
  views.picture_folder = folder.string() + "/";
  views.create_view_of_spectra();
  TView_list* p = views.page(0);
  // One picture plus one spectrum; the picture comes first, at index 0, and spans the full 10000
  // instead of 9700.
  ASSERT_EQ(p->element_count(), 2);
  auto* bg = dynamic_cast<test_picture*>(p->element(0));
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->name, "Background");
  EXPECT_EQ(bg->width, 10000);
  EXPECT_EQ(bg->file, (folder / "view_spectra_background.emf").string());
  std::filesystem::remove_all(folder);
}

TEST_F(ViewsList, WithoutEngineNothingIsBuilt) {
  views.owner = nullptr;
  views.create_view_of_spectra();
  EXPECT_EQ(views.page_count(), 0);
}

}  // namespace
