// The material database browser over a material folder written by the
// material list and by hand: listing and pairing, headers with decimal
// commas and mixture lines, the preview and its refusals, comment editing,
// renaming, deleting with ".bu" copies, the exports and the type-ahead.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"

namespace fs = std::filesystem;

namespace {

bool board_has(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

void write(const fs::path& p, const std::string& text) {
  ASSERT_TRUE(save_file_atomically(p.string(), text.data(), text.size()));
}

class MaterialBrowser : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    message_board().clear();
    root = fs::temp_directory_path() / ("material_browser_" + std::to_string(::getpid()));
    fs::create_directories(root / "materials");
    person = &install_headless();
    // Three materials written by the material list, one header without
    // object file, a mixture header and a fluorescent object file.
    Tdf_list list;
    list.set_database_path(root.string());
    for (const char* name : {"Metal", "Air", "Glass"}) {
      auto* m = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
      m->change_name(name);
      const float n = name[0] == 'G' ? 1.5f : 1.0f;
      m->set_data(300.0f, 2500.0f, {n * n, n * n}, {0.0f, 0.0f});
      m->spectral_unit = spec_unit_type::nanometer;
      ASSERT_TRUE(list.database_export_single(list.object_index(name), "", true));
    }
    write(root / "materials" / "Zinc.oc",
          "Zinc\r\nImported dielectric function\r\n300,0\r\n2500.00000001\r\nnm\r\nAnn\r\n2026-01-01\r\n   zinc\r\n");
    write(root / "materials" / "Mix.oc",
          "Mix\r\nBruggeman model\r\n 3.00000000000000E+0002\r\n 2.50000000000000E+0003\r\nnm\r\nBob\r\n2026-01-02\r\n"
          "   mixed\r\nGlass\r\nAir\r\n");
    vexor_object* f = list.new_item("Fluorescent material");
    f->change_name("Glow");
    ASSERT_TRUE(list.database_export_single(list.object_index("Glow"), "", true));
    browser = std::make_unique<TDF_Database>();
    browser->set_database_folder(root.string());
  }
  void TearDown() override {
    browser.reset();
    set_user_interaction_service(std::make_unique<headless_interaction>());
    fs::remove_all(root);
  }
  int row_of(const std::string& name) {
    for (int r = 1; r <= browser->count(); ++r)
      if (browser->cell_name(r, 0) == name) return r;
    return 0;
  }
  fs::path root;
  headless_interaction* person = nullptr;
  std::unique_ptr<TDF_Database> browser;
};

}  // namespace

TEST_F(MaterialBrowser, ListsHeadersAndLoadsThePreview) {
  ASSERT_EQ(browser->count(), 6);
  EXPECT_EQ(browser->cell_name(1, 0), "Air");  // by file name
  EXPECT_EQ(TDF_Database::column_name(0), "Name");
  EXPECT_EQ(TDF_Database::column_name(5), "Date");
  // Decimal comma and excess digits are shown short.
  const int zinc = row_of("Zinc");
  EXPECT_EQ(browser->cell_name(zinc, 1), "300");
  EXPECT_EQ(browser->cell_name(zinc, 2), "2500");
  // The first row is selected and previewed.
  EXPECT_EQ(browser->name_label, "Air");
  // Glass: n = 1.5 in the preview.
  browser->select_row(row_of("Glass"));
  float n = 0, k = 0;
  browser->this_df->get_n_kappa(10000.0f, n, k);
  EXPECT_NEAR(n, 1.5f, 1e-5f);
  browser->show_original_graph = false;
  browser->fill_n_k();
  EXPECT_NEAR(browser->real_val(10), 1.5f, 1e-5f);
  // A header without object file: header shown, preview unchanged.
  browser->select_row(zinc);
  EXPECT_EQ(browser->name_label, "Zinc");
  browser->this_df->get_n_kappa(10000.0f, n, k);
  EXPECT_NEAR(n, 1.5f, 1e-5f);
  // A mixture reads ten lines.
  browser->select_row(row_of("Mix"));
  ASSERT_NE(browser->selected(), nullptr);
  EXPECT_TRUE(browser->selected()->header.mixture_lines);
  EXPECT_EQ(browser->selected()->header.host, "Glass");
  EXPECT_EQ(browser->selected()->header.particle, "Air");
  // A fluorescent material is listed but not previewed.
  message_board().clear();
  browser->select_row(row_of("Glow"));
  EXPECT_TRUE(board_has("File format not recognized by view object"));
  browser->this_df->get_n_kappa(10000.0f, n, k);
  EXPECT_NEAR(n, 1.5f, 1e-5f);
}

// An object file that is refused (here: too large) says why instead of
// passing for an unknown format; the preview stays.
TEST_F(MaterialBrowser, ARefusedPreviewFileSaysWhy) {
  browser->select_row(row_of("Glass"));
  fs::resize_file(root / "materials" / "Metal.b", std::uint64_t{2} << 30);  // sparse
  message_board().clear();
  browser->select_row(row_of("Metal"));
  EXPECT_TRUE(board_has("Metal.b is 2048 MB large; at most 64 MB are read"));
  EXPECT_FALSE(board_has("File format not recognized"));
  EXPECT_FALSE(browser->preview_loaded);
  float n = 0, k = 0;
  browser->this_df->get_n_kappa(10000.0f, n, k);
  EXPECT_NEAR(n, 1.5f, 1e-5f);
}

TEST_F(MaterialBrowser, CommentRenameAndDelete) {
  browser->select_row(row_of("Glass"));
  browser->set_comment("float glass\nfrom the line");
  browser->select_row(row_of("Air"));  // writes the first material's header
  const auto text = read_file_text((root / "materials" / "Glass.oc").string());
  ASSERT_TRUE(text.has_value());
  const auto h = parse_material_header(*text);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->comment, "   float glass   from the line");

  // Renaming to the current name: "Sorry", nothing touched.
  browser->select_row(row_of("Glass"));
  person->queue_answer("yes");
  person->queue_answer("Glass");
  message_board().clear();
  EXPECT_FALSE(browser->rename_material());
  EXPECT_TRUE(board_has("Sorry - a material with this name exists in the database."));
  // Renaming to a new name moves both files.
  browser->select_row(row_of("Glass"));
  person->queue_answer("yes");
  person->queue_answer("Window glass");
  ASSERT_TRUE(browser->rename_material());
  EXPECT_TRUE(fs::exists(root / "materials" / "Window glass.b"));
  EXPECT_TRUE(fs::exists(root / "materials" / "Window glass.oc"));
  EXPECT_FALSE(fs::exists(root / "materials" / "Glass.b"));
  EXPECT_NE(row_of("Window glass"), 0);
  const auto renamed = parse_material_header(*read_file_text((root / "materials" / "Window glass.oc").string()));
  EXPECT_EQ(renamed->name, "Window glass");

  // Deleting keeps ".bu" copies; "no" keeps the material.
  browser->select_row(row_of("Metal"));
  person->queue_answer("no");
  EXPECT_FALSE(browser->delete_material());
  EXPECT_TRUE(fs::exists(root / "materials" / "Metal.b"));
  browser->select_row(row_of("Metal"));
  person->queue_answer("yes");
  ASSERT_TRUE(browser->delete_material());
  EXPECT_FALSE(fs::exists(root / "materials" / "Metal.b"));
  EXPECT_TRUE(fs::exists(root / "materials" / "Metal.b.bu"));
  EXPECT_TRUE(fs::exists(root / "materials" / "Metal.oc.bu"));
  EXPECT_EQ(row_of("Metal"), 0);
}

TEST_F(MaterialBrowser, ExportsAndTypeAhead) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  // Export all writes a table per material with an object file the preview reads.
  EXPECT_EQ(browser->export_all(out.string()), 3);
  const auto table = read_file_text((out / "Glass.txt").string());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->substr(0, 21), "nm eps_real  eps_imag");
  EXPECT_NE(table->find("2.25000000"), std::string::npos);
  // The list file: a header line and one line per material.
  ASSERT_TRUE(browser->export_list((out / "materials.txt").string()));
  const auto list = *read_file_text((out / "materials.txt").string());
  EXPECT_EQ(list.substr(0, list.find("\r\n")),
            "Material name\tSpectral range minimum\tSpectral range maximum\tSpectral unit");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7);
  // Type-ahead: M selects Metal (Mix sorts after it by file name), Z Zinc,
  // a letter after all initials the last row.
  browser->move_to_material('m');
  EXPECT_EQ(browser->name_label, "Metal");
  browser->move_to_material('Z');
  EXPECT_EQ(browser->name_label, "Zinc");
  browser->move_to_material('H');
  EXPECT_EQ(browser->name_label, "Metal");  // G(low), G(lass) < H <= M
  // Unattended, the modal selection chooses nothing and waits for nobody.
  EXPECT_EQ(browser->material_selected_from_database(), "");
}

TEST_F(MaterialBrowser, EmptyFolderIsHarmless) {
  const fs::path empty = root / "empty";
  fs::create_directories(empty / "materials");
  TDF_Database b;
  b.set_database_folder(empty.string());
  EXPECT_EQ(b.count(), 0);
  EXPECT_EQ(b.name_label, "No item selected");
  b.move_to_material('A');
  EXPECT_EQ(b.export_all((root / "empty").string()), 0);
  EXPECT_FALSE(b.delete_material());
}
