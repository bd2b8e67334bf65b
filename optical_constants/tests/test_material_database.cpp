// The material folder: header layout, name checks, export and import of
// every available material type, overwrite questions and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/material_list.h"
#include "optical_constants/effective_medium.h"
#include "optical_constants/gas.h"

namespace {

struct MaterialDatabase : testing::Test {
  const scoped_error_popups popups_{false};
  void SetUp() override {
    message_board().clear();
    language = 1;
    root_ = make_test_folder("material_db");
    std::filesystem::create_directories(root_ / "materials");
    ui().clear_log();
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string folder() const { return (root_ / "materials").string() + "/"; }
  static bool board_has(const std::string& text) {
    for (const auto& l : message_board().lines())
      if (l == text) return true;
    return false;
  }
  std::filesystem::path root_;
};

}  // namespace

TEST(MaterialHeader, LayoutAndNameChecks) {
  EXPECT_EQ(header_number_text(400.0f), " 4.00000000000000E+0002");
  EXPECT_EQ(header_number_text(-0.00125f).size(), 23u);
  EXPECT_EQ(header_number_text(-0.00125f).substr(0, 3), "-1.");
  EXPECT_EQ(header_number_text(-0.00125f).substr(17), "E-0003");

  material_header h;
  h.name = "Glass";
  h.type_name = "Bruggeman model";
  h.minimum = 300.0f;
  h.maximum = 2500.0f;
  h.unit_text = "nm";
  h.mixture_lines = true;
  h.host = "Host";
  h.particle = "Air";
  const std::string text = material_header_text(h);
  EXPECT_EQ(text.substr(0, 24), "Glass\r\nBruggeman model\r\n");
  const auto back = parse_material_header(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->particle, "Air");
  EXPECT_FLOAT_EQ(back->maximum, 2500.0f);
  // An "Add susceptibilities" header carries the lines without their being read.
  h.type_name = "Add susceptibilities";
  EXPECT_TRUE(parse_material_header(material_header_text(h))->host.empty());
  EXPECT_FALSE(parse_material_header("only one line\r\n"));

  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../etc", "x..y", "tab\there", "nl\n"})
    EXPECT_FALSE(legal_material_name(bad)) << bad;
  for (const char* good : {"Glass", "SnO2:F 2%", "Äther"}) EXPECT_TRUE(legal_material_name(good)) << good;
  EXPECT_EQ(material_folder_of("/data/db"), "/data/db/materials/");
}

TEST_F(MaterialDatabase, EveryTypeRoundTripsThroughTheFolder) {
  Tdf_list list;
  list.set_database_path(root_.string());
  EXPECT_EQ(list.filepath_database(), folder());
  const auto types = object_types().type_names(material_family);
  for (const auto& t : types) list.new_item(t)->change_name("db " + t);
  auto* gas = dynamic_cast<nv_gas*>(list.object_from_name("db Gas"));
  gas->c_krypton = 90.0f;
  gas->c_argon = 10.0f;
  // Mixtures carry their partners' names in the folder and bring them along.
  auto* host = dynamic_cast<dielectric_function_link*>(list.object_from_name("db Imported dielectric function"));
  auto* particle = dynamic_cast<dielectric_function_link*>(list.object_from_name("db Gas"));
  for (auto& m : list.the_list)
    if (auto* mixture = dynamic_cast<mixture_material_parts*>(m.get())) {
      mixture->mix_para().assign_matrix(host);
      mixture->mix_para().assign_particle(particle);
    }
  for (int i = 1; i < list.item_count(); ++i) ASSERT_TRUE(list.database_export_single(i, "DF of", true)) << i;
  EXPECT_TRUE(ui().log().empty());  // silent: no author, no comment

  const auto header = parse_material_header(*read_file_text(folder() + "db Gas.oc"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->type_name, "Gas");
  EXPECT_EQ(header->unit_text, "nm");
  EXPECT_TRUE(header->comment.empty());

  Tdf_list other;
  other.set_database_path(root_.string());
  for (const auto& t : types) {
    bool check = false;
    vexor_object* m = other.pointer_to_df("db " + t, check, true);
    ASSERT_TRUE(check) << t;
    EXPECT_EQ(m->type_spec, t);
    EXPECT_EQ(m->object_name, "db " + t);
    vexor_object* original = list.object_from_name("db " + t);
    if (auto* mixture = dynamic_cast<mixture_material_parts*>(m)) {
      // Positions differ between the lists; the partners are the same materials.
      auto* source = dynamic_cast<mixture_material_parts*>(original);
      if (!is_mixed_df(t)) {
        // The additive mixture's folder entry has no partner lines: it comes
        // back unlinked.
        EXPECT_EQ(mixture->host_material_name(), "") << t;
        continue;
      }
      EXPECT_EQ(mixture->host_material_name(), source->host_material_name()) << t;
      EXPECT_EQ(mixture->particle_material_name(), source->particle_material_name()) << t;
      EXPECT_EQ(mixture->host_material_name(), "db Imported dielectric function") << t;
      continue;
    }
    EXPECT_EQ(m->object_file_bytes(), original->object_file_bytes()) << t;
  }
  EXPECT_FLOAT_EQ(dynamic_cast<nv_gas&>(*other.object_from_name("db gas")).c_krypton, 90.0f);
  EXPECT_TRUE(other.df_in_database("VACUUM"));
  EXPECT_TRUE(other.df_in_database("vacuum"));
  EXPECT_FALSE(other.df_in_database("nothing"));
}

TEST_F(MaterialDatabase, QuestionsOverwriteAndRefusedNames) {
  Tdf_list list;
  list.set_database_path(root_.string());
  list.new_item("Imported dielectric function")->change_name("Glass");
  // Not silent: author and comment are asked.
  ui().queue_answer("Someone");
  ui().queue_answer("clear float");
  ASSERT_TRUE(list.database_export_single(1, "DF of", false));
  auto h = parse_material_header(*read_file_text(folder() + "Glass.oc"));
  EXPECT_EQ(h->author, "Someone");
  EXPECT_EQ(h->comment, "clear float");
  // An existing item is overwritten only after Yes, also when silent.
  ui().queue_answer("no");
  EXPECT_FALSE(list.database_export_single(1, "DF of", true));
  EXPECT_EQ(parse_material_header(*read_file_text(folder() + "Glass.oc"))->author, "Someone");
  ui().queue_answer("yes");
  EXPECT_TRUE(list.database_export_single(1, "DF of", true));
  EXPECT_TRUE(parse_material_header(*read_file_text(folder() + "Glass.oc"))->author.empty());

  // A name that would leave the folder is refused before anything is written.
  list.the_list[1]->change_name("../escape");
  EXPECT_FALSE(list.database_export_single(1, "DF of", true));
  EXPECT_TRUE(board_has("../escape is no legal filename!"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "escape.b"));
  bool check = false;
  EXPECT_EQ(list.pointer_to_df("../Glass", check, true)->type_spec, "Vacuum");
  EXPECT_FALSE(check);

  // The export command asks for the generation; Cancel writes nothing, the
  // answered question exports.
  list.the_list[1]->change_name("Glass2");
  list.grid_row = 2;
  ui().queue_answer("<cancel>");
  list.database_export_action(false);
  EXPECT_FALSE(list.df_in_database("Glass2"));
  list.database_export_action(false);
  EXPECT_TRUE(list.df_in_database("Glass2"));
}

TEST_F(MaterialDatabase, DamagedFilesLeaveTheListAsItWas) {
  Tdf_list list;
  list.set_database_path(root_.string());
  list.new_item("Gas")->change_name("Fill");
  ASSERT_TRUE(list.database_export_single(1, "DF of", true));
  // A cut object file: the import fails and no half material stays.
  auto bytes = *read_file_bytes(folder() + "Fill.b");
  bytes.resize(bytes.size() - 10);
  ASSERT_TRUE(save_file_atomically(folder() + "Fill.b", bytes));
  Tdf_list other;
  other.set_database_path(root_.string());
  EXPECT_FALSE(other.database_import_file("Fill"));
  EXPECT_EQ(other.item_count(), 1);
  // A header naming an unknown type fails likewise.
  std::ofstream(folder() + "Odd.oc") << "Odd\r\nNo such type\r\n";
  std::ofstream(folder() + "Odd.b") << "xxxx";
  EXPECT_FALSE(other.database_import_file("Odd"));
  EXPECT_EQ(other.item_count(), 1);
  // The menu import reports the failure.
  ui().queue_answer("Missing");
  other.Import1Click();
  EXPECT_TRUE(board_has("Database import of Missing failed!"));
}

// The browser's list of the folder and its "materials.txt".
TEST_F(MaterialDatabase, FolderListAndMaterialsTxt) {
  const auto write = [this](const std::string& name, const std::string& bytes) {
    std::ofstream(folder() + name, std::ios::binary) << bytes;
  };
  material_header glass;
  glass.name = "Glass";
  glass.type_name = "Dielectric function model";
  glass.minimum = 300.0f;
  glass.maximum = 2500.0f;
  glass.unit_text = "nm";
  write("Glass.oc", material_header_text(glass));
  write("Glass.b", "x");
  // Written by hand with decimal commas; no object file beside it.
  write("Al.oc", "Al\r\nDielectric function model\r\n 0,2\r\n 1,5E-6\r\neV\r\n");
  write("Orphan.b", "x");  // no header: not listed
  write("Empty.oc", "");   // cannot be read as a header

  const std::vector<material_header> rows = material_folder_headers(folder());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Al");
  EXPECT_FLOAT_EQ(rows[0].minimum, 0.2f);
  EXPECT_EQ(rows[1].name, "Glass");
  EXPECT_TRUE(board_has("I/O error during reading " + folder() + "Empty.oc"));

  const std::string list = folder() + "materials.txt";
  ASSERT_TRUE(export_material_list(rows, list));
  EXPECT_EQ(read_file_text(list).value_or(""),
            "Material name\tSpectral range minimum\tSpectral range maximum\tSpectral unit\r\n"
            "Al\t0.2\t1.5E-6\teV\r\n"
            "Glass\t300\t2500\tnm\r\n");
}

// A material header of 2 GiB (sparse: no disk is used) is refused at once
// with its limit, in a process that could not hold it: the import tells it
// and adds nothing, the folder listing tells it and lists the others; the
// material of normal size is still imported.
TEST_F(MaterialDatabase, AHugeHeaderIsRefusedWithItsLimit) {
  namespace fs = std::filesystem;
  Tdf_list list;
  list.set_database_path(root_.string());
  list.new_item("Imported dielectric function")->change_name("Glass");
  ASSERT_TRUE(list.database_export_single(1, "DF of", true));
  fs::copy_file(folder() + "Glass.b", folder() + "Huge.b");
  huge_file(folder(), "Huge.oc");

  Tdf_list other;
  other.set_database_path(root_.string());
  const int count = other.item_count();
  auto told = [] {
    for (const auto& l : message_board().lines())
      if (refused_with(l, "material header", "1 MB") && l.find("Huge.oc") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(in_bounded_child([&] {
    message_board().clear();
    const bool imported = other.database_import_file("Huge");
    const bool import_told = told();
    message_board().clear();
    const auto entries = material_folder_entries(folder());
    const auto headers = material_folder_headers(folder());
    return !imported && import_told && other.item_count() == count && !other.object_exists("Huge") &&
           told() && entries.size() == 1 && entries[0].header.name == "Glass" &&
           headers.size() == 1 && headers[0].name == "Glass";
  })) << "the huge header was read (or not refused with its limit)";
  EXPECT_TRUE(other.database_import_file("Glass"));
  EXPECT_TRUE(other.object_exists("Glass"));
}
