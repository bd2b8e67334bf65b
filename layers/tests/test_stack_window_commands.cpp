// The stack window's commands on the model: F4/F5, the trees and their
// drops, Check, the scattering-loss formula and the fluctuation shortcut
// (dialogs answered by a scripted dialog service).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/master_parameters.h"
#include "core/program_settings.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "layers/layer_dialogs.h"
#include "layers/tests/stack_fixtures.h"

using namespace stack_testing;
namespace fs = std::filesystem;

namespace {

// Matches the exact text anywhere in the log, which keeps growing, so a test calls clear_log()
// first; otherwise a message from an earlier step could satisfy the check.
bool said(const std::string& text) {
  for (const auto& q : ui().log())
    if (q.text == text) return true;
  return false;
}

// fill_controls() drops what it is given, so the answers are the same for every layer: type 1,
// range type 0 and the range as text, "2.5", which the caller has to parse.
struct scripted_fluctuation : fluctuation_dialog {
  void fill_controls(const std::string&, const std::string&, const std::string&, const std::string&, int, int) override {}
  bool show_modal() override { return true; }
  int selected_type() const override { return 1; }
  int selected_range_type() const override { return 0; }
  std::string range_text() const override { return "2.5"; }
  bool for_all() const override { return false; }
};

// Answers the formula dialog with queued entries, the first entry with a bad value.
struct scripted_dialogs : layer_dialogs {
  std::vector<formula_dialog_values> seen;
  std::vector<formula_dialog_values> answers;
  bool formula_parameters(formula_dialog_values& v) override {
    // Recorded before v is overwritten, so seen holds what the caller put into the dialog, not
    // what the dialog answered.
    seen.push_back(v);
    // An empty queue acts as a cancelled dialog, which also ends a caller that asks again after a
    // bad value.
    if (answers.empty()) return false;
    v = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  bool incoherence(incoherence_values& v) override {
    v.all_orders = false;
    // One entry of each kind: index 1 is a valid 0.5, index 2 does not parse and index 3 parses
    // but is negative.
    v.strengths = {"1", "0.5", "x", "-1", "0", "0", "0"};
    return true;
  }
  std::unique_ptr<fluctuation_dialog> fluctuation() override { return std::make_unique<scripted_fluctuation>(); }
};

}  // namespace

TEST(StackWindowCommands, F4AndF5) {
  stack_fixture f;
  auto* a = f.material("A", 1.5);
  f.material("B", 2.0);
  auto* c = f.material("C", 2.5);
  auto* film = f.add("Thin film", a, 1e-5);
  auto* scat = f.add("Scattering layer", a, 1e-3);
  scat->coherent = false;
  auto* plate = f.add<Plate_measured>("Plate (measured spectra)");
  const int first = 0, last = f.materials->item_count() - 1;
  // The wrap checks below need C in the last place. The first entry is looked up by index instead
  // of being assumed to be A.
  ASSERT_EQ(layer_materials::at(f.materials.get(), last), c);
  // Material column: F4 forward with wrap, F5 backward with wrap.
  f.stack->grid_row = 2;
  // Starting on the last material makes a single F4 step wrap to the first one, and the F5 step
  // after it wrap back to C.
  film->df_ptr = c;
  EXPECT_TRUE(f.stack->key_f4_f5(true, 2));
  EXPECT_EQ(film->df_ptr, layer_materials::at(f.materials.get(), first));
  EXPECT_TRUE(f.stack->key_f4_f5(false, 2));
  EXPECT_EQ(film->df_ptr, c);
  // Superposition column.
  EXPECT_TRUE(f.stack->key_f4_f5(true, 5));
  EXPECT_FALSE(film->coherent);
  // Grid rows run one ahead of the item index: row 2 is item 1 (the thin film), row 3 the
  // scattering layer and row 4 the plate.
  f.stack->grid_row = 3;
  ui().clear_log();
  f.stack->key_f4_f5(true, 5);
  EXPECT_FALSE(scat->coherent);
  EXPECT_TRUE(said("Scattering layers must be incoherent at present - sorry, you have no choice here!"));
  f.stack->grid_row = 4;
  // The plate's superposition column steps through flipped as well as coherent, so one F5 step
  // from incoherent changes both flags.
  plate->coherent = false;
  f.stack->key_f4_f5(false, 5);
  EXPECT_TRUE(plate->flipped);
  EXPECT_TRUE(plate->coherent);
  f.stack->grid_row = 99;
  EXPECT_FALSE(f.stack->key_f4_f5(true, 5));
}

// The hint of a predefined stack is the first line of the text file beside
// it: of a received 2 GiB file (one endless line) only a hint's worth is read.
TEST(StackWindowCommands, HintOfAHugeTextFileIsReadOnlyAsFarAsItShows) {
  stack_fixture f;
  const char* t = std::getenv("TMPDIR");
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // directory.
  const fs::path D = fs::path(t ? t : "/tmp") / ("db_huge_hint_" + std::to_string(::getpid()));
  fs::create_directories(D / "panes");
  f.material("Float", 1.52);
  std::ofstream(D / "panes" / "Float 4 mm.ls") << "1\r\nThick layer\tFloat\t0.4000000000\t0.0000000000\t0\t0\r\n";
  std::ofstream(D / "panes" / "Float 4 mm.txt") << std::string(4096, 'a');
  // The temporary stream above is already closed here, so its 4096 letters are on disk. The
  // extension reads as zero bytes and adds no line break, and the letters alone cover the 1023
  // characters expected as the hint.
  fs::resize_file(D / "panes" / "Float 4 mm.txt", std::uint64_t{2} << 30);
  // The settings are shared by the whole program, so the path is put back once the tree has been
  // read.
  const std::string saved = program_wide_settings().database_path;
  program_wide_settings().database_path = D.string();
  EXPECT_TRUE(in_bounded_child([&] {
    const auto roots = f.stack->stacks_tree();
    // The sizes are tested before the indexing; && stops at the first false, so a missing entry
    // gives a failed check instead of an access out of range.
    return roots.size() > 1 && roots[1].children.size() == 1 && roots[1].children[0].text == "Float 4 mm" &&
           roots[1].children[0].hint == std::string(1023, 'a');
  }, std::size_t{64} << 20)) << "the hint file was read whole";
  program_wide_settings().database_path = saved;
  fs::remove_all(D);
}

TEST(StackWindowCommands, TreesAndDrops) {
  stack_fixture f;
  const char* t = std::getenv("TMPDIR");
  const fs::path D = fs::path(t ? t : "/tmp") / "db";
  fs::create_directories(D / "panes" / "clear");
  fs::create_directories(D / "gases");
  program_wide_settings().database_path = D.string();
  auto* glass = f.material("Float", 1.52);
  std::ofstream(D / "panes" / "clear" / "Float 4 mm.ls") << "1\r\nThick layer\tFloat\t0.4000000000\t0.0000000000\t0\t0\r\n";
  // The expected hint is "Clear float glass": the second line and the carriage return before the
  // line feed must both be gone.
  std::ofstream(D / "panes" / "clear" / "Float 4 mm.txt") << "Clear float glass\r\nmore\r\n";
  std::ofstream(D / "gases" / "Argon.ls") << "1\r\nThick layer\tFloat\t1.6000000000\t0.0000000000\t0\t0\r\n";
  // Created before the tree is built, because the last root lists the stacks: child 0 is the
  // receiving stack itself, child 1 this one.
  Tlayer_controller* other = f.stacks->new_layer_stack();

  const auto roots = f.stack->stacks_tree();
  std::vector<std::string> texts;
  for (const auto& r : roots) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"New single layers", "Panes", "Gases", "Stacks in this configuration"}));
  EXPECT_EQ(roots[0].children[0].text, "Thin film");
  // The separator line is an ordinary child and takes up an index of its own.
  EXPECT_EQ(roots[0].children[4].text, "_________________");
  ASSERT_EQ(roots[1].children.size(), 1u);
  ASSERT_EQ(roots[1].children[0].children.size(), 1u);
  const stack_tree_entry pane = roots[1].children[0].children[0];
  EXPECT_EQ(pane.text, "Float 4 mm");
  EXPECT_EQ(pane.hint, "Clear float glass");
  EXPECT_EQ(roots[3].children[1].text, other->object_name);

  // A pane asks "Inverse?"; a gas does not.
  ui().clear_log();
  EXPECT_TRUE(f.stack->drop_tree_entry(pane, 2));
  EXPECT_TRUE(said("Inverse?"));
  // The stack starts with two items, and a drop on row 2 inserts at index 1, between them.
  ASSERT_EQ(f.stack->item_count(), 3);
  // The file names its material only as text; the same pointer shows that the name was resolved to
  // the configuration's existing material.
  EXPECT_EQ(static_cast<simple_layer*>(f.stack->item(1))->df_ptr, glass);
  ui().clear_log();
  EXPECT_TRUE(f.stack->drop_tree_entry(roots[2].children[0], 2));
  EXPECT_FALSE(said("Inverse?"));
  EXPECT_EQ(f.stack->item_count(), 4);
  // A new layer, another stack, the stack itself.
  EXPECT_TRUE(f.stack->drop_tree_entry(roots[0].children[0], 2));
  EXPECT_EQ(f.stack->item(1)->type_spec, "Thin film");
  EXPECT_TRUE(f.stack->drop_tree_entry(roots[3].children[1], 2));
  EXPECT_EQ(f.stack->item(1)->type_id, sub_layer_stack_id);
  ui().clear_log();
  EXPECT_FALSE(f.stack->drop_tree_entry(roots[3].children[0], 2));
  EXPECT_TRUE(said("Error! You cannot enter a layer stack as a sublayer in itself."));
  // Materials onto a simple layer; a row outside the layers does nothing.
  auto* film = dynamic_cast<simple_layer*>(f.stack->item(2));
  // Each accepted drop on row 2 pushed the earlier ones down, giving sublayer stack, thin film,
  // gas, pane from index 1. The refused drop added nothing, so item 2 is the thin film, shown in
  // row 3.
  ASSERT_NE(film, nullptr);
  const auto materials = f.stack->materials_tree();
  EXPECT_EQ(materials[0].text, "Materials (this configuration)");
  EXPECT_EQ(materials[1].text, "Materials in database");
  EXPECT_TRUE(f.stack->drop_material_name("Float", 3));
  EXPECT_EQ(film->df_ptr, glass);
  // The material exists, so only the row can be the reason for the refusal.
  EXPECT_FALSE(f.stack->drop_material_name("Float", 0));
  fs::remove_all(D);
  program_wide_settings().database_path.clear();
}

TEST(StackWindowCommands, CheckLossFormulaFluctuationAndIncoherence) {
  stack_fixture f;
  auto* a = f.material("A", 1.5);
  auto* t1 = f.add("Thin film", a, 1e-5);
  auto* t2 = f.add("Thin film", a, 2e-5);
  auto* thick = f.add("Thick layer", a, 0.1);
  EXPECT_TRUE(f.stack->check_click());
  f.stack->grid_row = 3;
  f.stack->new_item("Variable thickness");  // two of them cannot be computed
  f.stack->new_item("Variable thickness");
  ui().clear_log();
  EXPECT_FALSE(f.stack->check_click());
  EXPECT_TRUE(said("Error in preparation of layer stack"));
  // The deletions have to hit exactly the two inserted layers, as t1, t2 and thick are still used
  // further down.
  f.stack->grid_row = 3;
  f.stack->delete_item();
  f.stack->delete_item();

  // Without dialogs nothing changes.
  set_layer_dialog_service(nullptr);
  EXPECT_FALSE(f.stack->set_scattering_loss_formula_click());
  auto dialogs = std::make_unique<scripted_dialogs>();
  // Ownership moves to the dialog service below; this plain pointer stays usable until the service
  // is replaced at the end of the test.
  scripted_dialogs* d = dialogs.get();
  formula_dialog_values bad, good;
  bad.formula = good.formula = "exp(-C1*Z)";
  bad.values = {"0.5", "x", "1", "1", "1", "1"};
  good.values = {"0.5", "2", "1", "1", "1", "1"};
  good.names = {"sigma", "b", "c", "d", "e", "f"};
  // The order matters: the bad answer has to come first to force a second showing, and the good
  // one then ends the loop.
  d->answers = {bad, good};
  set_layer_dialog_service(std::move(dialogs));
  ASSERT_TRUE(f.stack->set_scattering_loss_formula_click());
  ASSERT_EQ(d->seen.size(), 2u) << "a value that does not parse shows the dialog again";
  EXPECT_EQ(d->seen[0].formula_label, "Y(X,Z,C1,...,C6)=");
  EXPECT_EQ(d->seen[0].explanation, "Z refers to the depth within the layer stack, measured in nm.");
  EXPECT_EQ(d->seen[1].values[1], "x") << "the entries are kept";
  EXPECT_EQ(f.stack->scattering_loss_formula, "exp(-C1*Z)");
  EXPECT_FLOAT_EQ(f.stack->scattering_loss_parameter_value[1], 2.0f);
  EXPECT_EQ(f.stack->scattering_loss_parameter_name[0], "sigma");

  // Fluctuation of the selected film goes to the other thin films only.
  f.stack->grid_row = 2;
  // Row 2 is t1. The script answers false to for_all(), yet t2 is expected to receive the range
  // too, while the thick layer keeps 0.
  EXPECT_TRUE(f.stack->fluctuation_click());
  EXPECT_FLOAT_EQ(t1->fl_variation_range, 2.5f);
  EXPECT_EQ(t1->fl_type, 1);
  EXPECT_FLOAT_EQ(t2->fl_variation_range, 2.5f);
  EXPECT_FLOAT_EQ(thick->fl_variation_range, 0.0f);

  // Incoherence of a thick layer: bad and negative strengths keep their values.
  ui().clear_log();
  thick->edit();
  EXPECT_FALSE(thick->incoherent_all_reflections);
  EXPECT_FLOAT_EQ(thick->incoherent_reflection_factors[1], 0.5f);
  // Factors 2 and 3 were answered with "x" and "-1" and stay at their earlier 1.0, while the valid
  // 0.5 beside them is taken over.
  EXPECT_FLOAT_EQ(thick->incoherent_reflection_factors[2], 1.0f);
  EXPECT_FLOAT_EQ(thick->incoherent_reflection_factors[3], 1.0f);
  EXPECT_TRUE(said("Error with the expression x"));
  // A thin film has no such editor.
  t1->edit();
  // The scripted answer would set this flag to false, so its staying true shows that the dialog's
  // values never reached the thin film.
  EXPECT_TRUE(t1->incoherent_all_reflections);
  // The service outlives the test, so it is removed here to keep the scripted answers out of later
  // tests.
  set_layer_dialog_service(nullptr);
}
