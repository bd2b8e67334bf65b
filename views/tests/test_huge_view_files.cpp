// The readers of received view files (element files, bitmaps, slide lists,
// metafiles, presentation page lists, workbooks) refuse a 2 GiB file
// (sparse, so it costs no disk) at once with their message, before anything
// is read, and leave what they would have filled as it was; files of normal
// size are still read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/form_object.h"
#include "core/message_board.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "core/tests/stream_test_support.h"
#include "core/tests/test_folder.h"
#include "views/emf_picture.h"
#include "views/picture_views.h"
#include "views/report_and_presentation.h"
#include "views/report_window.h"
#include "views/tests/emf_test_support.h"
#include "views/tests/view_test_support.h"
#include "views/view_page.h"

namespace fs = std::filesystem;

namespace {


// The designer as far as a presentation needs it.
class fake_designer : public Tgeneric_vexor_object, public presentation_owner {
 public:
  // Starts with one page and zeroed counters, so that a refused list can be told from a loaded one
  // by pages, updates and loaded_folder together.
  fake_designer() : Tgeneric_vexor_object("Designer") {}
  std::vector<std::string> pages{"Overview"};
  int index = 0, updates = 0;
  std::string loaded_folder;
  // Hands out the member itself, not a copy, so whatever the list reader changes shows up in
  // pages.
  std::vector<std::string>& presentation_pages() override { return pages; }
  int& presentation_page_index() override { return index; }
  void update_presentation() override { ++updates; }
  void presentation_file_loaded(const std::string& folder) override { loaded_folder = folder; }
};

// One reader under test. The kind and the limit are the words its refusal is checked for, and the
// callback builds its own model, so the cases do not depend on each other.
struct huge_case {
  const char* kind;
  const char* limit;
  // Reads the file into a model filled beforehand; true when the reader
  // failed and the model is as it was.
  std::function<bool(const std::string& file)> refused_and_kept;
};

// Gives the names in page order, so one comparison notices an element that was added, lost or
// moved.
std::vector<std::string> element_names(const TView_list& page) {
  std::vector<std::string> names;
  for (int i = 0; i < page.element_count(); ++i) names.push_back(page.element(i)->name);
  return names;
}

// Each test gets its folder in SetUp and loses it in TearDown, the huge file included. The log and
// the message board are emptied first, because the refusals are looked for in them.
class HugeViewFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    register_test_view_types();
    dir = make_test_folder("views_huge");
    ui().clear_log();
    message_board().clear();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(HugeViewFiles, ReadersRefuseAHugeFileAtOnceAndKeepTheirModel) {
  // A single huge file serves all the cases, since it is meant to be turned down for its size
  // whatever reader gets it.
  const std::string huge = huge_file(dir, "huge");
  const std::vector<std::uint8_t> small_picture = bmp_picture::encode(2, 1, {0xFF0000u, 0x00FF00u});
  const huge_case cases[] = {
      {"object file", "64 MB",
       [](const std::string& file) {
         TView_list page("Overview");
         static_cast<test_element*>(page.new_item("Test element"))->name = "A";
         // The append is tried only after the import has failed, so read stays false only if both
         // refuse the file.
         const bool read = page.import_items(file, import_placement::at_bottom) || page.append_items(file);
         return !read && element_names(page) == std::vector<std::string>{"A"};
       }},
      {"bitmap", "257 MB",
       [&](const std::string& file) {
         bmp_picture picture;
         // If the picture cannot be filled beforehand, the case fails here instead of passing with
         // nothing to keep.
         if (!picture.assign(small_picture)) return false;
         return !picture.load_file(file) && picture.width() == 2 && picture.height() == 1;
       }},
      {"slide list", "1 MB",
       [](const std::string& file) {
         slide_show show;
         show.bitmap_files = file;
         // A new show has no files, so "kept" means here that the list is still empty.
         return !show.read_list_file() && show.the_files.empty();
       }},
      {"metafile", "64 MB",
       [](const std::string& file) {
         emf_picture picture;
         if (!picture.assign(emf_writer(40, 30).rectangle(1, 1, 20, 20).bytes())) return false;
         // The width of 40 given to emf_writer reads back as a frame width of 400, which proves
         // that the first picture is still in place.
         return !picture.load_file(file) && picture.frame_width() == 400;
       }},
      {"presentation", "1 MB",
       [](const std::string& file) {
         fake_designer designer;
         Tpresentation_list list;
         list.the_boss = &designer;
         // Beyond the unchanged pages, the designer must not have been told of a load: no update
         // and no folder.
         return !list.load_text_file(file) && designer.pages == std::vector<std::string>{"Overview"} &&
                designer.updates == 0 && designer.loaded_folder.empty();
       }},
      {"workbook", "64 MB",
       [](const std::string& file) {
         Treport_window book;
         book.write_cell_text(book.active_sheet_name(), 1, 1, "Thickness");
         const std::string sheet = book.active_sheet_name();
         // Both formats are tried on the same book, and the cell written before must outlast the
         // two attempts. The book also has to keep the refusal in last_error, apart from what
         // reaches the user.
         return !book.loadfromfile(file, "2007") && !book.loadfromfile(file, "97") &&
                book.read_cell_text(sheet, 1, 1) == "Thickness" &&
                refused_with(book.last_error(), "workbook", "64 MB");
       }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(in_bounded_child([&] {
      // Cleared again for each case, as otherwise the refusal of an earlier reader could satisfy
      // the check of a later one.
      ui().clear_log();
      message_board().clear();
      // The order matters: the reader has to run before everything_said collects the messages, and
      // && guarantees that.
      return c.refused_and_kept(huge) && refused_with(everything_said(), c.kind, c.limit);
    })) << c.kind << ": the huge file was read, or not refused with its limit, or the model changed";
  }
}

// The counterpart to the refusals: with small files the same load functions must succeed, so a
// reader that turned everything down would fail here.
TEST_F(HugeViewFiles, FilesOfNormalSizeAreStillRead) {
  const std::string metafile = (dir / "page.emf").string();
  ASSERT_TRUE(save_file_atomically(metafile, emf_writer(40, 30).rectangle(1, 1, 20, 20).bytes()));
  emf_picture picture;
  ASSERT_TRUE(picture.load_file(metafile));
  EXPECT_EQ(picture.frame_width(), 400);

  const std::string pages = (dir / "pages.txt").string();
  // The empty line in the middle must not become a page, and the line ends must not stay in the
  // names: three lines give two pages.
  ASSERT_TRUE(save_file_atomically(pages, std::string_view("Overview\r\n\r\nResults\r\n")));
  fake_designer designer;
  Tpresentation_list list;
  list.the_boss = &designer;
  ASSERT_TRUE(list.load_text_file(pages));
  // The designer already had "Overview", so simply adding the file's pages would have listed it
  // twice.
  EXPECT_EQ(designer.pages, (std::vector<std::string>{"Overview", "Results"}));
  // The designer receives the folder of the file with a closing slash, not the path of the file.
  EXPECT_EQ(designer.loaded_folder, dir.string() + "/");
}
