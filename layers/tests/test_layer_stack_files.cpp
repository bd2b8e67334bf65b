// Layer stack files: text, binary and protected, old enciphered files, the
// material check, the deposition sequence and the customer format.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/tests/bounded_memory.h"
#include "core/user_interaction.h"
#include "layers/layer_stack_files.h"
#include "layers/measured_coating_data.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/kubelka_munk_scatterer.h"

using namespace stack_testing;
namespace fs = std::filesystem;

namespace {

// Every fixture gets its own folder below /tmp, which also serves as the material database path. A
// test that creates two fixtures therefore keeps their files apart.
struct files_fixture : stack_fixture {
  fs::path folder;
  files_fixture() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/stackfilesXXXXXX";
    folder = mkdtemp(pattern);
    fs::create_directories(folder / "materials");
    materials->set_database_path(folder.string());
    // The settings outlive the fixture. Without this reset, a password, magic number or key set by
    // one test would still be in force in the next.
    layer_stack_files_settings() = layer_stack_file_settings{};
  }
  ~files_fixture() { fs::remove_all(folder); }
  // Writes a .oc and a .b file under the material's name and then registers the material. The
  // exports compare names with the database, so a stack built from plain material() is refused.
  dielectric_function_link* db_material(const std::string& name, std::complex<double> n) {
    std::ofstream(folder / "materials" / (name + ".oc")) << "x";
    std::ofstream(folder / "materials" / (name + ".b")) << "x";
    return material(name, n);
  }
  std::string file(const std::string& name) const { return (folder / name).string(); }
  // grid_row counts from 1 and a new stack has two halfspaces, so the row becomes 2, the lower
  // halfspace. Imported layers are then inserted between the two.
  Tlayer_controller* fresh_stack() {
    Tlayer_controller* s = stacks->new_layer_stack();
    s->grid_row = s->item_count();
    return s;
  }
  // Gives one string per item, so that a whole stack can be compared at once. Items that cast to
  // simple_layer read "type:material"; markers and rough interfaces fail the cast and show their
  // type alone.
  static std::vector<std::string> names(Tlayer_controller& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.item_count(); ++i) {
      auto* l = dynamic_cast<simple_layer*>(s.item(i));
      out.push_back(s.item(i)->type_spec + (l ? ":" + l->material_name() : std::string{}));
    }
    return out;
  }
};

// Looks for a part of the text in both places a message can reach, the interaction log and the
// message board. The reference cast throws std::bad_cast if the headless service is not the one in
// use.
bool said(const std::string& text) {
  for (const auto& q : dynamic_cast<headless_interaction&>(user_interaction_service()).log())
    if (q.text.find(text) != std::string::npos) return true;
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}
// Empties both places that said() searches. It has to run before the action under test, or a
// message from an earlier step would satisfy the check.
void forget() {
  dynamic_cast<headless_interaction&>(user_interaction_service()).clear_log();
  message_board().clear();
}

// An unreadable file gives an empty string. A check that some text is absent would then pass, so
// the export has to be asserted before such a check.
std::string read_all(const std::string& path) { return read_file_text(path).value_or(""); }

}  // namespace

TEST(LayerStackFiles, TextRoundTripInOrderAndInverted) {
  files_fixture f;
  auto* air = f.db_material("air", 1.0);
  f.set_halfspaces(air, air);
  auto* H = f.add("Thin film", f.db_material("H", 2.3), 1e-5);
  H->fl_variation_range = 3;
  f.add("Simple layer", f.db_material("L", 1.46), 2.5e-4)->coherent = false;
  f.add<begin_superlattice>("Begin superlattice")->no_of_repetitions = 2;
  f.add("End superlattice");
  // With false the halfspaces stay out: the first line of the file counts 4 layers although the
  // stack has 6 items. The export with true further down counts 6.
  ASSERT_TRUE(f.stack->export_stack_as_text(f.file("a.ls"), false));
  const std::string text = read_all(f.file("a.ls"));
  // rfind with position 0 tries just the start of the text, so a result of 0 means "begins with".
  // The thickness 1e-5 appears with ten decimals.
  EXPECT_EQ(text.rfind("4\r\nThin film\tH\t0.0000100000\t3.0000000000\t0\t0\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Simple layer\tL\t0.0002500000\tincoherent"), std::string::npos);

  Tlayer_controller* s = f.fresh_stack();
  ASSERT_TRUE(s->import_text_as_stack(f.file("a.ls"), false, true, false));
  // The file holds no halfspaces, so the outer two are the new stack's own. That is why they read
  // Vacuum although the exported stack had air.
  EXPECT_EQ(files_fixture::names(*s),
            (std::vector<std::string>{"Halfspace:Vacuum", "Thin film:H", "Simple layer:L", "Begin superlattice",
                                      "End superlattice", "Halfspace:Vacuum"}));
  EXPECT_FALSE(static_cast<simple_layer*>(s->item(2))->coherent);
  EXPECT_FLOAT_EQ(static_cast<simple_layer*>(s->item(1))->fl_variation_range, 3.0f);
  EXPECT_EQ(static_cast<begin_superlattice*>(s->item(3))->no_of_repetitions, 2);

  Tlayer_controller* inv = f.fresh_stack();
  ASSERT_TRUE(inv->import_text_as_stack(f.file("a.ls"), true, true, false));
  // Inverted, the group still opens with its begin marker.
  EXPECT_EQ(files_fixture::names(*inv)[1], "Begin superlattice");
  EXPECT_EQ(files_fixture::names(*inv)[2], "End superlattice");
  // The four layers occupy items 1 to 4, and inversion mirrors them: the film moves from item 1 to
  // item 4. The two markers have to change roles as well, since a plain reversal would put the end
  // before the begin.
  EXPECT_EQ(files_fixture::names(*inv)[4], "Thin film:H");

  // With halfspaces every layer is written.
  ASSERT_TRUE(f.stack->export_stack_as_text(f.file("b.ls"), true));
  EXPECT_EQ(read_all(f.file("b.ls")).rfind("6\r\nHalfspace\tair\r\n", 0), 0u);
}

// The text reader accepts missing trailing columns, but returns false for a missing target file, a
// refused row, an unknown name or too few lines.
TEST(LayerStackFiles, ShortLinesMissingFilesAndRefusedPositions) {
  files_fixture f;
  f.db_material("SiO2", 1.46);
  // The line stops after the thickness. The film is still loaded, and its variation range reads as
  // 0.
  ASSERT_TRUE(save_file_atomically(f.file("short.ls"), std::string("1\r\nThin film\tSiO2\t0.0000120000\r\n")));
  Tlayer_controller* s = f.fresh_stack();
  ASSERT_TRUE(s->import_text_as_stack(f.file("short.ls"), false, true, false));
  ASSERT_EQ(s->item_count(), 3);
  auto* film = static_cast<thin_film*>(s->item(1));
  EXPECT_NEAR(film->thickness, 1.2e-5f, 1e-12);
  EXPECT_FLOAT_EQ(film->fl_variation_range, 0.0f);

  // A text file holding just the word Binary points to the .lsb file of the same name. No
  // redirect.lsb exists here, so the import has to fail.
  ASSERT_TRUE(save_file_atomically(f.file("redirect.ls"), std::string("Binary\r\n")));
  forget();
  EXPECT_FALSE(s->import_text_as_stack(f.file("redirect.ls"), false, true, false));
  EXPECT_TRUE(said("No access to file!"));

  // Row 1 is the upper halfspace, and nothing may be inserted above it. The last argument decides
  // whether the refusal is reported. The quiet call has to come first, because the message of the
  // other one would stay in the log.
  s->grid_row = 1;
  forget();
  EXPECT_FALSE(s->import_text_as_stack(f.file("short.ls"), false, false, true));
  EXPECT_FALSE(said("Adding layer stack at position 1 is not allowed!"));
  EXPECT_FALSE(s->import_text_as_stack(f.file("short.ls"), false, false, false));
  EXPECT_TRUE(said("Adding layer stack at position 1 is not allowed!"));
  EXPECT_EQ(s->item_count(), 3);

  // The announced count of 2 is right, so the failure comes from the lines themselves: one names
  // an unknown material, the other an unknown layer type.
  ASSERT_TRUE(save_file_atomically(f.file("bad.ls"), std::string("2\r\nThin film\tNoSuchMaterial\t1\r\nNo layer\r\n")));
  Tlayer_controller* t = f.fresh_stack();
  forget();
  // A false result does not mean an untouched stack. Text lines are taken one by one, and what was
  // added before the bad line remains.
  EXPECT_FALSE(t->import_text_as_stack(f.file("bad.ls"), false, true, false));
  EXPECT_TRUE(said("Error reading the following line: "));
  EXPECT_EQ(t->item_count(), 3);  // the film with vacuum stays, the unknown line adds nothing

  // The break after the last line starts no line of its own.
  ASSERT_TRUE(save_file_atomically(f.file("cut.ls"), std::string("2\r\nThin film\tSiO2\t0.0000120000\r\n")));
  forget();
  EXPECT_FALSE(f.fresh_stack()->import_text_as_stack(f.file("cut.ls"), false, true, false));
  // Two lines announced and one found is a shortage with a message of its own, not an unreadable
  // line.
  EXPECT_TRUE(said("The file holds fewer layer lines than it announces."));
  EXPECT_FALSE(said("Error reading the following line: "));
}

// A refused export has to leave nothing on disk, neither the stack file nor the small .ls file
// that goes with a binary one.
TEST(LayerStackFiles, MaterialCheckAndUnwritableLayersWriteNothing) {
  files_fixture f;
  // material() registers the name without creating database files, which is what makes the
  // material check fail.
  f.add("Thin film", f.material("not stored", 1.7), 1e-5);
  forget();
  EXPECT_FALSE(f.stack->export_stack_as_text(f.file("c.ls"), false));
  EXPECT_TRUE(said("not stored not in database!"));
  EXPECT_TRUE(said("Mismatch between names in database and DF names!"));
  EXPECT_FALSE(fs::exists(f.file("c.ls")));
  // After the path come the halfspace flag, a text, the protection flag, the magic number, the
  // password and the generation to write.
  EXPECT_FALSE(f.stack->export_stack_as_binary(f.file("c.lsb"), false, "", false, 1, "", 4.0f));
  EXPECT_FALSE(fs::exists(f.file("c.lsb")));

  files_fixture g;
  // The material is stored this time, so the refusal is due to the layer type.
  g.add("Thickness averaging", g.db_material("A", 1.5));
  EXPECT_FALSE(g.stack->export_stack_as_binary(g.file("d.lsb"), false, "", false, 1, "", 4.0f));
  EXPECT_FALSE(fs::exists(g.file("d.lsb")));
  EXPECT_FALSE(fs::exists(g.file("d.ls")));
  EXPECT_FALSE(g.stack->export_stack_as_text(g.file("d.ls"), false));
  // The materials folder is the one entry expected here. Going through the whole folder also
  // catches a leftover under an unforeseen name, such as a temporary file.
  for (const auto& e : fs::directory_iterator(g.folder)) EXPECT_TRUE(e.is_directory()) << e.path();
}

TEST(LayerStackFiles, BinaryRoundTripKeepsMeasuredSpectraAndScatterers) {
  files_fixture f;
  auto* air = f.db_material("air", 1.0);
  f.set_halfspaces(air, air);
  auto* c = f.add<Plate_measured>("Plate (measured spectra)");
  c->set_coating_name("pane 4mm");
  // The grid has two points, so each of the three spectra below is given two values.
  c->my_data->set_range(1000.0f, 2000.0f, 2, spec_unit_type::wavenumber);
  c->my_data->change_no_points(2);
  c->my_data->transmittance = {0.8f, 0.7f};
  c->my_data->reflectance_top = {0.08f, 0.09f};
  c->my_data->reflectance_bottom = {0.1f, 0.11f};
  c->flipped = true;
  auto* sc = f.add<scattering_layer>("Scattering layer", f.db_material("paint", 1.5), 0.002);
  sc->scattering_properties->real_data.assign(sc->scattering_properties->real_data.size(), 12.0f);
  forget();
  EXPECT_FALSE(f.stack->export_stack_as_text(f.file("m.ls"), false));
  EXPECT_TRUE(said("seems to contain a layer with measured data"));
  ASSERT_TRUE(f.stack->export_stack_as_binary(f.file("m.lsb"), false, "", false, 1, "", 4.0f));
  // The binary export also writes this one-word .ls file. Importing m.ls follows it to m.lsb, so a
  // stack can be opened by its .ls name in whichever form it was saved.
  EXPECT_EQ(read_all(f.file("m.ls")), "Binary\r\n");
  Tlayer_controller* s = f.fresh_stack();
  ASSERT_TRUE(s->import_text_as_stack(f.file("m.ls"), false, true, false));
  ASSERT_EQ(s->item_count(), 4);
  auto* back = dynamic_cast<Plate_measured*>(s->item(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->my_coating_name, "pane 4mm");
  // The comparison is exact on purpose: the floats have to come back bit for bit, with no rounding
  // through text.
  EXPECT_EQ(back->my_data->reflectance_bottom, (std::vector<float>{0.1f, 0.11f}));
  EXPECT_TRUE(back->flipped);
  auto* sb = dynamic_cast<scattering_layer*>(s->item(2));
  ASSERT_TRUE(sb);
  EXPECT_FLOAT_EQ(sb->scattering_properties->real_data[0], 12.0f);
  EXPECT_FLOAT_EQ(sb->thickness, 0.002f);
}

TEST(LayerStackFiles, ProtectedFilesNeedTheRightPasswordAndMagicNumber) {
  files_fixture f;
  f.add("Thin film", f.db_material("H", 2.3), 1e-5);
  f.add("Thin film", f.db_material("L", 1.5), 2e-5);
  // The magic number 2.5 fixes the number of filler bytes: its whole part gives 2 before the
  // password, and its fraction in hundredths gives 50 after the zeros.
  ASSERT_TRUE(f.stack->export_stack_as_binary(f.file("p.lsp"), false, "protected", true, 2.5f, "ab", 4.0f));
  EXPECT_EQ(read_all(f.file("p.ls")), "Protected\r\n");
  // Layout after the generation and the flag: 2 fillers, "ab", 8 zeros, 50 fillers, then "Test".
  const auto bytes = *read_file_bytes(f.file("p.lsp"));
  // Bytes 0 to 3 hold the generation as a 32-bit float and byte 4 the protection flag. Bytes 5 and
  // 6 are fillers, which puts the password at 7 and 8.
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[7], 'a');
  EXPECT_EQ(bytes[8], 'b');
  for (int i = 9; i < 17; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i)], 0);
  for (int i = 17; i < 67; ++i) EXPECT_LT(bytes[static_cast<std::size_t>(i)], 255);
  // 67 is 4 + 1 + 2 + 2 + 8 + 50, the first byte after the trailing fillers. The length that
  // follows is 8 because four characters take two bytes each.
  object_stream head(std::vector<std::uint8_t>(bytes.begin() + 67, bytes.end()));
  EXPECT_EQ(head.read_i32(), 8);  // "Test" in UTF-16

  Tlayer_controller* s = f.fresh_stack();
  forget();
  EXPECT_FALSE(s->import_text_as_stack(f.file("p.ls"), false, true, false));  // settings: no password
  EXPECT_TRUE(said("nothing was loaded"));
  EXPECT_EQ(s->item_count(), 2);  // not even cleared
  layer_stack_files_settings().password = "ab";
  // 2.4 has the same whole part as 2.5, so just the trailing count is off. The right password
  // alone does not open the file.
  layer_stack_files_settings().magic_number = 2.4f;  // wrong magic number
  EXPECT_FALSE(s->import_text_as_stack(f.file("p.ls"), false, true, false));
  layer_stack_files_settings().magic_number = 2.5f;
  ASSERT_TRUE(s->import_text_as_stack(f.file("p.ls"), false, true, false));
  EXPECT_EQ(files_fixture::names(*s)[2], "Thin film:L");
  EXPECT_EQ(magic_leading_count(2.5f), 2);
  EXPECT_EQ(magic_trailing_count(2.5f), 50);
}

// The last argument of the export makes the writer produce older forms, so no stored sample files
// are needed: 3.30 enciphers the lines, 3.37 writes them plain, and 3.00 has no header.
TEST(LayerStackFiles, OldEncipheredProtectedFileAndGenerationForms) {
  files_fixture f;
  f.add("Thin film", f.db_material("H", 2.3), 1e-5);
  f.add<roughness_layer>("Rough interface")->set_formula("C1");
  layer_stack_files_settings().password = "pw";
  layer_stack_files_settings().magic_number = 1.05f;
  // The fixture of an old file, made by our writer at generation 3.30.
  ASSERT_TRUE(f.stack->export_stack_as_binary(f.file("old.lsp"), false, "Designer", true, 1.05f, "pw", 3.30f));
  const std::string raw = read_all(f.file("old.lsp"));
  // The length 7 is needed because the text contains zero bytes; without it the string would end
  // after the T. It is "Thin" in UTF-16, low byte first, without the final zero.
  EXPECT_EQ(raw.find(std::string("T\0h\0i\0n", 7)), std::string::npos);  // lines are enciphered
  Tlayer_controller* s = f.fresh_stack();
  ASSERT_TRUE(s->import_binary_as_stack(f.file("old.lsp"), false, true, false));
  EXPECT_EQ(files_fixture::names(*s),
            (std::vector<std::string>{"Halfspace:Vacuum", "Thin film:H", "Rough interface", "Halfspace:Vacuum"}));
  EXPECT_EQ(static_cast<roughness_layer*>(s->item(2))->formula, "C1");

  // Another installation's key: the lines are unreadable and reported.
  layer_stack_files_settings().stack_file_key = "another key";
  Tlayer_controller* t = f.fresh_stack();
  forget();
  t->import_binary_as_stack(f.file("old.lsp"), false, true, false);
  EXPECT_TRUE(said("Error reading the following line"));
  EXPECT_EQ(t->item_count(), 2);
  layer_stack_files_settings().stack_file_key = default_stack_file_key;

  // 3.37 writes plain lines with "Test", 3.00 neither header nor protection flag.
  ASSERT_TRUE(f.stack->export_stack_as_binary(f.file("g337.lsb"), false, "Designer", false, 1, "", 3.37f));
  EXPECT_NE(read_all(f.file("g337.lsb")).find(std::string("T\0h\0i\0n", 7)), std::string::npos);
  ASSERT_TRUE(f.stack->export_stack_as_binary(f.file("g300.lsb"), false, "Designer", false, 1, "", 3.00f));
  object_stream s300(*read_file_bytes(f.file("g300.lsb")));
  EXPECT_NEAR(s300.read_f32(), 3.0f, 1e-4);
  // The film and the rough interface make 2, as the halfspaces were left out. Reading the file
  // into a new stack below adds them to its two halfspaces, giving 4.
  EXPECT_EQ(s300.read_i32(), 2);  // the layer count follows the generation directly
  Tlayer_controller* u = f.fresh_stack();
  ASSERT_TRUE(u->import_binary_as_stack(f.file("g300.lsb"), false, true, false));
  EXPECT_EQ(u->item_count(), 4);
}

// Binary import is all or nothing, unlike text import: layers read before the damage must not
// reach the stack.
TEST(LayerStackFiles, NewerAndDamagedFilesLeaveTheStack) {
  files_fixture f;
  f.add("Thin film", f.db_material("H", 2.3), 1e-5);
  ASSERT_TRUE(f.stack->export_stack_as_binary(f.file("x.lsb"), true, "", false, 1, "", 4.0f));
  auto bytes = *read_file_bytes(f.file("x.lsb"));
  // Cutting five bytes off the end leaves the beginning intact, so the reader meets the damage
  // late.
  bytes.resize(bytes.size() - 5);
  ASSERT_TRUE(save_file_atomically(f.file("cut.lsb"), bytes));
  // The file consists of a generation number and nothing else, so it has to be refused on that
  // number alone.
  object_stream newer;
  newer.write_f32(99.0f);
  ASSERT_TRUE(save_file_atomically(f.file("new.lsb"), newer.bytes()));
  Tlayer_controller* s = f.fresh_stack();
  forget();
  EXPECT_FALSE(s->import_binary_as_stack(f.file("cut.lsb"), false, true, false));
  EXPECT_FALSE(s->import_binary_as_stack(f.file("new.lsb"), false, true, false));
  EXPECT_TRUE(said(newer_file_message));
  EXPECT_EQ(s->item_count(), 2);
}

TEST(LayerStackFiles, DepositionSequenceAndCustomerFormat) {
  files_fixture f;
  auto* a = f.db_material("A", 1.4);
  auto* b = f.db_material("B", 2.0);
  f.add("Thin film", a, 10e-7);
  f.add("Thin film", b, 20e-7);
  f.add("Thin film", a, 30e-7);
  ASSERT_TRUE(f.stack->save_dns(f.file("s.dns")));
  // Material and thickness alternate, starting with the lowest layer, and thicknesses are in
  // nanometres: 30e-7 cm becomes 30.00. Reading the file turns the order round again, so the items
  // below match one to one.
  EXPECT_EQ(read_all(f.file("s.dns")), "A\r\n30.00\r\nB\r\n20.00\r\nA\r\n10.00\r\n");
  Tlayer_controller* s = f.fresh_stack();
  ASSERT_TRUE(s->import_dns(f.file("s.dns")));
  ASSERT_EQ(s->item_count(), 5);
  for (int i = 1; i <= 3; ++i) {
    auto* l = static_cast<simple_layer*>(s->item(i));
    auto* o = static_cast<simple_layer*>(f.stack->item(i));
    // Comparing pointers shows that the import found the existing material by its name and did not
    // create a second one.
    EXPECT_EQ(l->df_ptr, o->df_ptr);
    EXPECT_NEAR(l->thickness, o->thickness, 1e-12);
  }
  f.material("SiO2", 1.46);
  // Nothing separates the number from the name, so the reader has to split "120.5SiO2" where the
  // number ends. 120.5 nm is 120.5e-7 cm.
  ASSERT_TRUE(save_file_atomically(f.file("c.txt"), std::string("120.5SiO2\r\n")));
  Tlayer_controller* t = f.fresh_stack();
  ASSERT_TRUE(t->import_customer_format_1(f.file("c.txt")));
  ASSERT_EQ(t->item_count(), 3);
  EXPECT_EQ(static_cast<simple_layer*>(t->item(1))->material_name(), "SiO2");
  EXPECT_NEAR(static_cast<simple_layer*>(t->item(1))->thickness, 120.5e-7f, 1e-12);
}

TEST(LayerStackFiles, ConvertSuperlatticesIntoNormalLayers) {
  files_fixture f;
  auto* glass = f.material("glass", 1.5);
  f.set_halfspaces(f.material("air", 1.0), glass);
  f.add<begin_superlattice>("Begin superlattice")->no_of_repetitions = 2;
  f.add("Thin film", f.material("A", 1.4), 1e-5);
  f.add("Thin film", f.material("B", 2.0), 2e-5);
  f.add("End superlattice");
  // The conversion changes this very stack, so the reference values have to be computed first. Two
  // repetitions of A and B become four films with the same R and T.
  const rt before = compute(*f.stack, 12000, 10, 0);
  ASSERT_TRUE(f.stack->convert_superlattices_into_normal_layers());
  EXPECT_EQ(files_fixture::names(*f.stack),
            (std::vector<std::string>{"Halfspace:air", "Thin film:A", "Thin film:B", "Thin film:A", "Thin film:B",
                                      "Halfspace:glass"}));
  const rt after = compute(*f.stack, 12000, 10, 0);
  EXPECT_FLOAT_EQ(after.R, before.R);
  EXPECT_FLOAT_EQ(after.T, before.T);
}

TEST(LayerStackFiles, ScriptCommandsLoadOnlyFromTheDatabaseFolders) {
  // "load from file" takes stack files below the database folder,
  // "load from pre-defined panes" below its "panes" folder; names that lead
  // elsewhere are refused with a message and leave the stack as it was.
  files_fixture f;
  auto* air = f.db_material("air", 1.0);
  f.set_halfspaces(air, air);
  f.add("Thin film", f.db_material("H", 2.3), 1e-5);
  // The database lies one level below the fixture's folder. That puts outside.ls within reach of
  // "../" while it is still not part of the database.
  const fs::path database = f.folder / "database";
  fs::create_directories(database / "panes");
  ASSERT_TRUE(f.stack->export_stack_as_text((database / "panes" / "p.ls").string(), false));
  ASSERT_TRUE(f.stack->export_stack_as_text(f.file("outside.ls"), false));
  // The link has a legal name inside the panes folder but leads out of it, so checking the name is
  // not enough; the resolved path has to be compared.
  fs::create_symlink(f.folder / "outside.ls", database / "panes" / "link.ls");
  // The path is shared by the whole program and is put back at the end. The checks in between are
  // EXPECTs, which do not leave the function before that happens.
  const std::string saved_path = program_wide_settings().database_path;
  program_wide_settings().database_path = database.string();
  Tlayer_controller* s = f.fresh_stack();
  struct command {
    std::string text;
    bool loads;
    const char* message;
  };
  const std::string outside = f.file("outside.ls");
  const std::string inside = (database / "panes" / "p.ls").string();
  // Both kinds of slash and absolute paths inside the database load. Refusals come in two kinds:
  // ".." or a control character makes the name illegal, while a legal name that leads elsewhere
  // lies outside the folder.
  for (const command& c : std::vector<command>{
           {"load from pre-defined panes, p.ls", true, ""},
           {"load from file, panes/p.ls", true, ""},
           {"load from file, panes\\p.ls", true, ""},
           {"load from file, " + inside, true, ""},
           {"load from file, " + outside, false, "lies outside the folder"},
           {"load from file, ../outside.ls", false, "is no legal filename"},
           {"load from pre-defined panes, ../../outside.ls", false, "is no legal filename"},
           {"load from pre-defined panes, link.ls", false, "lies outside the folder"},
           {"load from pre-defined panes, p\x01.ls", false, "is no legal filename"},
       }) {
    // clear() removes the halfspaces too. A refused command therefore leaves 0 items, and a
    // successful one gives 3: the film between two halfspaces.
    s->clear();
    forget();
    // The command returns true for refused names as well, so the item count has to tell whether
    // something was loaded.
    EXPECT_TRUE(s->object_command(s->object_name, c.text)) << c.text;
    EXPECT_EQ(s->item_count(), c.loads ? 3 : 0) << c.text;
    if (!c.loads) {
      EXPECT_TRUE(said(c.message)) << c.text;
    }
  }
  // Without a database folder, even the command that succeeded first above has to be refused.
  program_wide_settings().database_path = "";
  s->clear();
  forget();
  s->object_command(s->object_name, "load from pre-defined panes, p.ls");
  EXPECT_EQ(s->item_count(), 0);
  EXPECT_TRUE(said("No database folder"));
  program_wide_settings().database_path = saved_path;
}

// A 2 GiB stack file (sparse), text or binary or a deposition sequence, and a 2 GiB measured data
// table are refused at once with their limits in the message; the stack and
// the measured data stay as they were.
TEST(LayerStackFiles, HugeFilesAreRefusedBeforeTheyAreRead) {
  files_fixture f;
  auto* air = f.db_material("air", 1.0);
  f.set_halfspaces(air, air);
  f.add("Thin film", f.db_material("H", 2.3), 1e-5);
  for (const char* name : {"huge.ls", "huge.lsb", "huge.dat"}) {
    { std::ofstream(f.file(name), std::ios::binary).put('x'); }
    // The inner braces have closed the stream by now. Growing the one-byte file makes it sparse,
    // so it takes hardly any disk space. The 64-bit type is needed because 2 << 30 does not fit a
    // signed 32-bit int.
    fs::resize_file(f.file(name), std::uint64_t{2} << 30);
  }
  using import_fn = bool (*)(Tlayer_controller&, const std::string&);
  // Lambdas without captures convert to plain function pointers, so four readers with different
  // signatures fit into one table. The same .ls file serves three of them, since the size is
  // refused before the content matters.
  const std::pair<const char*, import_fn> readers[] = {
      {"huge.ls", [](Tlayer_controller& s, const std::string& x) { return s.import_text_as_stack(x, false, false, false); }},
      {"huge.lsb", [](Tlayer_controller& s, const std::string& x) { return s.import_binary_as_stack(x, false, false, false); }},
      {"huge.ls", [](Tlayer_controller& s, const std::string& x) { return s.import_dns(x); }},
      {"huge.ls", [](Tlayer_controller& s, const std::string& x) { return s.import_customer_format_1(x); }},
  };
  const auto before = files_fixture::names(*f.stack);
  for (const auto& [name, read] : readers) {
    EXPECT_TRUE(in_bounded_child([&] {
      forget();
      f.stack->grid_row = 1;
      // A false result alone is not enough: the limit has to be named and the layers have to be
      // unchanged, so that an import failing for another reason does not pass.
      return !read(*f.stack, f.file(name)) && said("object file") && said("at most 64 MB") &&
             files_fixture::names(*f.stack) == before;
    })) << name << ": the huge file was read (or not refused with its limit)";
  }
  EXPECT_TRUE(in_bounded_child([&] {
    Tmeasured_coating_data data("measured");
    data.transmittance = {1.0f, 2.0f};
    // The copy shows that the refusal comes before the existing spectrum is cleared or resized.
    const auto kept = data.transmittance;
    forget();
    return !data.import_data_table(f.file("huge.dat"), 2, Tmeasured_coating_data::column_order::t_rtop_rbottom) &&
           said("at most 64 MB") && data.transmittance == kept;
  })) << "measured data: the huge file was read (or not refused with its limit)";
}
