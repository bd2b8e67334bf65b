// Stack database exports: one-layer definitions of panes, foils and screen
// prints, coatings with their emissivity files, and the partial flip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/generations.h"
#include "core/program_settings.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "layers/measured_coating_data.h"
#include "layers/tests/stack_fixtures.h"

using namespace stack_testing;
namespace fs = std::filesystem;

namespace {

// Gives a test its own empty database tree and points the program-wide settings and the materials
// list at it. The path is the same for every instance and whatever stands there is deleted, so one
// fixture must be gone before the next is built.
struct database_fixture : stack_fixture {
  fs::path D;
  database_fixture() {
    const char* t = std::getenv("TMPDIR");
    D = fs::path(t ? t : "/tmp") / "database";
    // Files left by an aborted run would satisfy the fs::exists checks below, so the tree is
    // emptied before it is built.
    fs::remove_all(D);
    // create_directories makes "coatings" along with "coatings/low-e". No "emissivity" folder is
    // made here, so the coating export has to create that one itself.
    for (const char* f : {"materials", "panes", "foils", "screenprints", "coatings/low-e"}) fs::create_directories(D / f);
    program_wide_settings().database_path = D.string();
    materials->set_database_path(D.string());
    ui().clear_log();
  }
  ~database_fixture() {
    fs::remove_all(D);
    program_wide_settings().database_path.clear();
  }
  // Writes two dummy files under the material's name and returns an in-memory material with index
  // n. The files make the name count as stored; a test that wants an unstored material calls
  // material() directly.
  dielectric_function_link* db_material(const std::string& name, std::complex<double> n) {
    std::ofstream(D / "materials" / (name + ".oc")) << "x";
    std::ofstream(D / "materials" / (name + ".b")) << "x";
    return material(name, n);
  }
  std::string prompt_default(const std::string& caption) const {
    for (const auto& q : ui().log())
      if (q.caption == caption) return q.text;
    return {};
  }
};

// Binary mode keeps "\r\n" as it stands on disk, which the line-end checks need. A file that
// cannot be opened gives an empty string.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(StackExports, OneLayerDefinitionsProposeTheirThickness) {
  database_fixture f;
  auto* glass = f.db_material("Float", 1.52);
  f.set_halfspaces(f.db_material("Air", 1.0), glass);
  auto* pane = f.add<thick_layer>("Thick layer", glass, 0.4);
  pane->coherent = false;
  // Rows count from 1 with the top halfspace included, so row 2 is item(1), the pane.
  f.stack->grid_row = 2;
  struct item {
    Tlayer_controller::database_kind kind;
    const char* folder;
    double thickness;
    bool coherent;
    std::string file;
  };
  // Thickness is in cm: 0.4 gives "4 mm" for a pane and 0.005 gives "50 microns" for an incoherent
  // foil. A coherent foil and a screen print get the bare name.
  for (const item& c : {item{Tlayer_controller::database_kind::pane, "panes", 0.4, false, "Float 4 mm.ls"},
                       item{Tlayer_controller::database_kind::foil, "foils", 0.005, false, "Float 50 microns.ls"},
                       item{Tlayer_controller::database_kind::foil, "foils", 0.005, true, "Float.ls"},
                       item{Tlayer_controller::database_kind::screenprint, "screenprints", 0.02, false, "Float.ls"}}) {
    // One layer object serves all four cases, so each pass sets both thickness and coherence, or
    // the previous case would leak in.
    pane->thickness = static_cast<float>(c.thickness);
    pane->coherent = c.coherent;
    ASSERT_TRUE(f.stack->export_layer_as_database_entry(c.kind, "Float")) << c.file;
    const fs::path written = f.D / c.folder / c.file;
    ASSERT_TRUE(fs::exists(written)) << written;
    const std::string text = read(written);
    EXPECT_EQ(text.substr(0, 3), "1\r\n");
    // Read back into a stack of its own: the one layer between its halfspaces.
    Tlayer_controller* back = f.stacks->new_layer_stack();
    ASSERT_TRUE(back->import_text_as_stack(written.string(), false, true, true)) << text;
    ASSERT_EQ(back->item_count(), 3);
    auto* l = dynamic_cast<simple_layer*>(back->item(1));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->material_name(), "Float");
    EXPECT_NEAR(l->thickness, c.thickness, 1e-6);
    // This holds for the third case too, where the exported foil was coherent.
    EXPECT_FALSE(l->coherent) << "a thick layer reads back incoherent";
  }
}

TEST(StackExports, RefusalsWriteNothing) {
  database_fixture f;
  f.set_halfspaces(f.db_material("Air", 1.0), f.db_material("Float", 1.52));
  // Made without database files, so its name is unknown to the database and the export must
  // refuse.
  f.add<thick_layer>("Thick layer", f.material("Not stored", 1.6), 0.4);
  f.stack->grid_row = 2;
  EXPECT_FALSE(f.stack->export_layer_as_pane("x"));
  bool mismatch = false;
  // The whole log is searched, because the message need not be the last entry.
  for (const auto& q : ui().log()) mismatch |= q.text == "Mismatch between names in database and DF names!";
  EXPECT_TRUE(mismatch);
  EXPECT_TRUE(fs::is_empty(f.D / "panes"));
  // A missing folder.
  f.stack->grid_row = 1;
  fs::remove_all(f.D / "foils");
  // Drops the earlier mismatch message, so that back() below belongs to the foil export.
  ui().clear_log();
  EXPECT_FALSE(f.stack->export_layer_as_foil("x"));
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Error: Database folder for foils could not be found!");
  // A row outside the layers.
  f.stack->grid_row = 9;
  // The stack has three rows, so row 9 names no layer.
  EXPECT_FALSE(f.stack->export_layer_as_screenprint("x"));
}

TEST(StackExports, CoatingGoesBinaryWithItsEmissivityFile) {
  database_fixture f;
  f.set_halfspaces(f.db_material("Air", 1.0), f.db_material("Float", 1.52));
  f.add("Thin film", f.db_material("Silver", std::complex<double>(0.1, 3.0)), 12e-7);
  f.add("Thin film", f.db_material("ZnO", 2.0), 40e-7);
  // Answers are taken in the order of the prompts: file name, folder, a number, emissivity. The
  // "ignored" argument does not end up as the file name.
  for (const std::string& answer : {std::string("LowE"), (f.D / "coatings" / "low-e").string(), std::string("4.98"),
                                    std::string("0.04")})
    ui().queue_answer(answer);
  // The lambda runs only on failure and prints every prompt, which shows where answers and
  // questions got out of step.
  ASSERT_TRUE(f.stack->export_layer_as_coating("ignored")) << [] {
    std::string all;
    for (const auto& q : ui().log()) all += q.caption + ": " + q.text + "\n";
    return all;
  }();
  const fs::path lsb = f.D / "coatings" / "low-e" / "LowE.lsb";
  ASSERT_TRUE(fs::exists(lsb));
  // The ".ls" file is just a marker; the layers themselves are in the ".lsb" next to it.
  EXPECT_EQ(read(f.D / "coatings" / "low-e" / "LowE.ls"), "Binary\r\n");
  // The folder below "emissivity" mirrors the one chosen below "coatings".
  EXPECT_EQ(read(f.D / "emissivity" / "low-e" / "LowE.emi"), "0.04\r\nnormal\r\n");
  Tlayer_controller* back = f.stacks->new_layer_stack();
  ASSERT_TRUE(back->import_binary_as_stack(lsb.string(), false, true, true));
  ASSERT_EQ(back->item_count(), 4);
  EXPECT_EQ(dynamic_cast<simple_layer*>(back->item(1))->material_name(), "Silver");
  EXPECT_EQ(dynamic_cast<simple_layer*>(back->item(2))->material_name(), "ZnO");
  // Saved into the coatings folder itself, without an emissivity: no ".emi".
  for (const std::string& answer :
       {std::string("Plain"), (f.D / "coatings").string(), std::string("4.98"), std::string()})
    ui().queue_answer(answer);
  ASSERT_TRUE(f.stack->export_layer_as_coating(""));
  EXPECT_TRUE(fs::exists(f.D / "coatings" / "Plain.lsb"));
  EXPECT_FALSE(fs::exists(f.D / "emissivity" / "Plain.emi"));
}

TEST(StackExports, FlipPartOfTheStack) {
  stack_fixture f;
  auto* a = f.material("A", 1.5);
  auto* b = f.material("B", 2.0);
  auto* c = f.material("C", 2.5);
  f.add("Thin film", a, 1e-5);
  f.add("Thin film", b, 1e-5);
  f.add("Thin film", c, 1e-5);
  // Writes the stack as one string: H for a halfspace, the material name for a layer, else the
  // first letter of the type. B can mean material B or a begin marker, so the markers are also
  // checked by type_id.
  auto names = [&] {
    std::string s;
    for (int i = 0; i < f.stack->item_count(); ++i) {
      auto* l = dynamic_cast<simple_layer*>(f.stack->item(i));
      s += l ? (l->type_id == halfspace_id ? std::string("H") : l->material_name()) : f.stack->item(i)->type_spec.substr(0, 1);
    }
    return s;
  };
  EXPECT_EQ(names(), "HABCH");
  f.stack->flip_layerstack(1, 3);  // rows 2 to 4
  EXPECT_EQ(names(), "HCBAH");
  f.stack->flip_layerstack(0, 3);  // rows 1 to 4 touch only one end
  EXPECT_EQ(names(), "HCBAH");
  // A superlattice keeps its begin marker above its group.
  f.stack->grid_row = 3;
  // A new item goes in above the current row. Row 3 puts the begin marker before B, and row 6, by
  // then the lower halfspace, puts the end marker after A.
  f.stack->new_item("Begin superlattice");
  f.stack->grid_row = 6;
  f.stack->new_item("End superlattice");
  EXPECT_EQ(names(), "HCBBAEH");
  // Plain reversal of C, begin, B, A, end gives end, A, B, begin, C; exchanging the two markers
  // makes that begin, A, B, end, C.
  f.stack->flip_layerstack(1, 5);
  EXPECT_EQ(names(), "HBABECH") << "the markers are swapped back";
  EXPECT_EQ(f.stack->item(1)->type_id, begin_superlattice_id);
  EXPECT_EQ(f.stack->item(4)->type_id, end_superlattice_id);
  // Unbalanced: nothing changes.
  f.stack->flip_layerstack(1, 2);
  EXPECT_EQ(names(), "HBABECH");
}
