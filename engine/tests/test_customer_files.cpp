// Measurement files of customers and instruments: hand-written files of each
// layout (and damaged ones) read through the engine main window's imports,
// checked for the values at their x, the positions, the rejections and the
// plate numbers; the Quenta CSV layouts split into single files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/customer_files.h"
#include "engine/customer_imports.h"
#include "engine/engine_model.h"
#include "layers/layer_stack_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/scan_data.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Four positions 100 .. 400: position 100 passes just inside both
// thresholds, 200 has Y(T) exactly at the maximum, 300 Y(R coating) exactly
// at the minimum, 400 is plainly good. Values in the spectrum blocks encode
// block, wavelength and column so a value that lands in the wrong place shows.
const char* ostrand_exsitu = R"(Recipe name,R1,,
Type of light,D65,,
Measurement position x [mm],,,100,200,300,400
Measurement position y [mm],,,5,5,5,5
Sub-ID,,,0,0,0,0

Reflectance glass
L*,,,1,1,1,1
a*,,,0,0,0,0
b*,,,0,0,0,0
Y,,,5,5,5,5

Reflectance coating
L*,,,1,1,1,1
a*,,,0,0,0,0
b*,,,0,0,0,0
Y,,,2.01,6,2.0,7

Transmittance
L*,,,1,1,1,1
a*,,,0,0,0,0
b*,,,0,0,0,0
Y,,,97.99,98.0,80,75

Sheet resistance
Ohm/sq,,,10,10,10,10

Reflectance coating
Wave length [nm]
400,,,0.11,0.12,0.13,0.14
500,,,0.21,0.22,0.23,0.24
600,,,0.31,0.32,0.33,0.34

Transmittance
Wave length [nm]
600,,,0.61,0.62,0.63,0.64
500,,,0.51,0.52,0.53,0.54
400,,,0.41,0.42,0.43,0.44
)";

TEST(OstrandLayout, PositionsAndRejectionAtTheThresholds) {
  const auto layout = ostrand_positions(lines_of_text(ostrand_exsitu), false, 98.0f, 2.0f);
  ASSERT_TRUE(layout.ok);
  EXPECT_EQ(layout.first_position_column, 4);
  EXPECT_EQ(layout.no_positions, 4);
  EXPECT_EQ(layout.entries, (std::vector<std::string>{"100", "---", "---", "400"}));
  EXPECT_EQ(ostrand_position_numbers(layout.entries), (std::vector<int>{100, 0, 0, 400}));
  // In-situ: the "Sub-ID" row holds the labels and only Y(T) is tested.
  const auto insitu = ostrand_positions(lines_of_text(ostrand_exsitu), true, 98.0f, 2.0f);
  ASSERT_TRUE(insitu.ok);
  EXPECT_EQ(insitu.entries, (std::vector<std::string>{"0", "---", "0", "0"}));
}

TEST(OstrandLayout, DamagedFilesGiveTheirMessagesInOrder) {
  struct damaged {
    std::string text;
    std::vector<std::string> messages;
  };
  const std::vector<damaged> cases = {
      {"Recipe name,R1,,\nY,,,1\n", {ostrand_position_row_missing}},
      {"Measurement position x [mm],a,b,c\n", {ostrand_first_position_missing}},
      {"Measurement position x [mm],,,1\nReflectance coating\nY,,,5\n",
       {ostrand_transmittance_missing, ostrand_transmittance_y_missing}},
      {"Measurement position x [mm],,,1\nTransmittance\nY,,,5\n",
       {ostrand_reflectance_missing, ostrand_reflectance_y_missing}},
      {"Measurement position x [mm],,,1\nReflectance coating\nTransmittance\nL*,,,1\n",
       {ostrand_transmittance_y_missing}},
  };
  for (const damaged& c : cases) {
    const auto layout = ostrand_positions(lines_of_text(c.text), false, 98.0f, 2.0f);
    EXPECT_FALSE(layout.ok) << c.text;
    EXPECT_EQ(layout.messages, c.messages) << c.text;
  }
}

class CustomerImport : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{true};  // messages reach the (headless) service's log
  void SetUp() override {
    dir = make_test_folder("customer_import");
    while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
    ui().clear_log();
    settings_before = program_wide_settings();
  }
  void TearDown() override {
    set_exsitu_import_dialog_handler(nullptr);
    program_wide_settings() = settings_before;
    fs::remove_all(dir);
  }
  // A spectrum of the given name whose measured data are in nanometres.
  TSpectrum_simulation* add_spectrum(const std::string& name) {
    m.the_spectra->grid_row = m.the_spectra->count() + 1;
    auto* s = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR"));
    s->change_name(name);
    s->experiment->spectral_unit = spec_unit_type::nanometer;
    return s;
  }
  TVEXOR_98_main m;
  fs::path dir;
  program_settings settings_before;
};

TEST_F(CustomerImport, OstrandExsituFillsTheChosenPositionAndNamesTheSample) {
  const fs::path file = dir / "pane17.csv";
  write(file, ostrand_exsitu);
  TSpectrum_simulation* t = add_spectrum("Transmittance");
  TSpectrum_simulation* r = add_spectrum("reflectance COATING");
  TSpectrum_simulation* off = add_spectrum("Transmittance");
  off->import_measured_data = false;

  exsitu_import_request seen;
  set_exsitu_import_dialog_handler([&](const exsitu_import_request& q) -> std::optional<exsitu_import_answer> {
    seen = q;
    return exsitu_import_answer{"Pane 17", 3, true, "90", "bad"};
  });
  ui().queue_answer(file.string());
  import_all_spectra_from_ostrand_exsitu_file(m, false);

  EXPECT_EQ(seen.sample, "pane17");
  EXPECT_EQ(seen.positions, (std::vector<std::string>{"100", "---", "---", "400"}));
  EXPECT_EQ(seen.yt_text, "98.00");
  EXPECT_EQ(m.ostrand_first_position_column, 4);
  EXPECT_EQ(m.ostrand_positions, (std::vector<std::int32_t>{100, 0, 0, 400}));
  // Column 7 (position 400) at each wavelength, whatever order the lines had.
  for (auto [nm, value] : {std::pair{400.0f, 0.44f}, {500.0f, 0.54f}, {600.0f, 0.64f}})
    EXPECT_NEAR(t->experiment->interpol(1e7f / nm), value, 1e-6f) << nm;
  for (auto [nm, value] : {std::pair{400.0f, 0.14f}, {500.0f, 0.24f}, {600.0f, 0.34f}})
    EXPECT_NEAR(r->experiment->interpol(1e7f / nm), value, 1e-6f) << nm;
  // Every spectrum of such a name loses its measured data; one without the
  // import flag is not filled again.
  EXPECT_LE(off->experiment->no_points, 1);
  EXPECT_EQ(m.engine_settings::sample_description, "Pane 17, Pos. 400");
  EXPECT_EQ(m.ostrand_import_path, dir.string());
  // The new Y(T) maximum applies from the next import on; "bad" keeps Y(R).
  EXPECT_FLOAT_EQ(program_wide_settings().ostrand_exsitu_YT_maximum, 90.0f);
  EXPECT_FLOAT_EQ(program_wide_settings().ostrand_exsitu_YR_minimum, 2.0f);
  EXPECT_EQ(program_wide_settings().ostrand_exsitu_default_position_index, 3);
}

TEST_F(CustomerImport, OstrandExportReadsBackThroughTheImport) {
  TSpectrum_simulation* t = add_spectrum("Transmittance");
  t->set_range(300.0f, 1000.0f, 71, spec_unit_type::nanometer);
  std::vector<float> values;
  for (int i = 0; i < 71; ++i) values.push_back(0.5f + 0.001f * static_cast<float>(i));
  t->set_values(values);
  const fs::path file = dir / "export.csv";
  ui().queue_answer(file.string());
  export_simulated_spectra_to_ostrand_exsitu_file(m);
  const auto text = read_file_text(file.string());
  ASSERT_TRUE(text);
  const auto lines = lines_of_text(*text);
  // 12 header lines, 3 colour blocks of 6, 3 sheet-resistance lines, then the block.
  ASSERT_GE(lines.size(), 33u + 2u + 121u);
  EXPECT_EQ(lines[33], "Transmittance");
  // 0.5 + 0.001 i on 300 .. 1000 nm in 10 nm steps: 0.508 at 380 nm, 0.568 at 980 nm.
  EXPECT_EQ(lines[35], "380,,,0.5080");
  EXPECT_EQ(lines[36], "385,,,0.5085");
  EXPECT_EQ(lines[35 + 120], "980,,,0.5680");
  // Its one position has Y 0.0, so it is rejected, yet its column imports.
  const auto layout = ostrand_positions(lines, false, 98.0f, 2.0f);
  ASSERT_TRUE(layout.ok);
  EXPECT_EQ(layout.entries, std::vector<std::string>{"---"});
  set_exsitu_import_dialog_handler([](const exsitu_import_request& q) -> std::optional<exsitu_import_answer> {
    return exsitu_import_answer{q.sample, 0, false, q.yt_text, q.yr_text};
  });
  t->experiment->spectral_unit = spec_unit_type::nanometer;
  ui().queue_answer(file.string());
  import_all_spectra_from_ostrand_exsitu_file(m, false);
  EXPECT_NEAR(t->experiment->interpol(1e7f / 700.0f), 0.54f, 1e-6f);
  EXPECT_EQ(m.engine_settings::sample_description, "export");
}

TEST_F(CustomerImport, OstrandPaneWizardWithoutStackSaysSoAndKeepsTheSample) {
  const fs::path file = dir / "p.csv";
  write(file, ostrand_exsitu);
  while (m.stacks->item_count() > 0 && m.stacks->delete_last_item_no_question()) {}
  m.engine_settings::sample_description = "before";
  ui().queue_answer(file.string());
  import_all_spectra_from_ostrand_exsitu_file(m, true);
  bool said = false;
  for (const auto& q : ui().log()) said = said || q.text == no_stack_for_pane_wizard_message;
  EXPECT_TRUE(said);
  EXPECT_EQ(m.engine_settings::sample_description, "before");
}

// Quenta NGQ: the "stamp" head in capitals, two positions 12 and 13, a
// line with a letter in item 4 ending the list.
const char* quenta_ngq = "Quenta NGQ export\n"
                         "STAMP;head;x;Position\n"
                         "2024;a;1;12\n"
                         "2024;a;2;13\n"
                         "2024;a;3;X\n"
                         "2024;a;4;14\n";

TEST(QuentaLayout, PositionsAndPlateNumbers) {
  EXPECT_EQ(quenta_positions(lines_of_text(quenta_ngq)), (std::vector<std::string>{"12", "13"}));
  EXPECT_TRUE(quenta_positions(lines_of_text("no head\n1;2;3;4\n")).empty());
  EXPECT_TRUE(quenta_positions(lines_of_text("x\nstamp;a;b;c")).empty());
  const std::vector<std::pair<std::string, std::string>> plates = {
      {"Line3_Plate0815.csv", "Plate0815"}, {"sample.csv", "sample"}, {"Plate12", ""}, {"x_Plate7.a.b", "Plate7"}};
  for (const auto& [text, plate] : plates) EXPECT_EQ(quenta_plate_number(text), plate) << text;
}

TEST_F(CustomerImport, QuentaNgqImportNamesThePlateAndPosition) {
  const fs::path file = dir / "Line3_Plate0815.csv";
  write(file, quenta_ngq);
  set_exsitu_import_dialog_handler([](const exsitu_import_request& q) -> std::optional<exsitu_import_answer> {
    EXPECT_EQ(q.positions, (std::vector<std::string>{"12", "13"}));
    return exsitu_import_answer{q.sample, 0, true, "", ""};
  });
  ui().queue_answer(file.string());
  quenta_ngq_import(m);
  EXPECT_EQ(m.engine_settings::sample_description, "Plate0815, Pos. 12");
  EXPECT_EQ(m.ostrand_positions, (std::vector<std::int32_t>{12, 13}));
}

TEST(QuentaCsv, ResultChannelLayoutSplitsByPaneWithRoundedPositions) {
  const std::string text =
      "Result Channel;first line is not looked at\n"
      "header\n"
      "Result Channel;Rf\n"
      "a;Plate Id;c;d;x;y;400;500;600\n"
      "r;7;c;d;2.5;3.5;0.1;0.2;0.3\n"
      "r;07;c;d;1;1;0.4;0.5;0.6\n"
      "r;8;c;d;-0.5;10.49;0.7;0.8\n"
      "r;../x;c;d;1;1;0.7;0.8;0.9\n";
  int refused = 0;
  const auto only7 = quenta_result_channel_files(lines_of_text(text), 7, &refused);
  ASSERT_EQ(only7.size(), 1u);
  EXPECT_EQ(only7[0].name, "7___Rf___2___4___0.xy");
  EXPECT_EQ(only7[0].contents, "400,0.1\n500,0.2\n600,0.3\n");
  const auto all = quenta_result_channel_files(lines_of_text(text), std::nullopt, &refused);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].name, "8___Rf___0___10___0.xy");
  EXPECT_EQ(all[2].contents, "400,0.7\n500,0.8\n");  // fewer values, fewer points
  EXPECT_EQ(refused, 1);                               // the pane id that leaves the folder
  EXPECT_TRUE(quenta_result_channel_files(lines_of_text("Result Channel;Rf\nx\n"), std::nullopt).empty());
}

// Block layout: head, then per block header lines up to "mean", the
// wavelength line 4 and the value lines 6 lines after "mean", the next block
// 39 lines after "mean".
std::string quenta_block_file() {
  std::vector<std::string> l = {"file head", "stamp;pane;name;label"};
  auto block = [&](const std::string& name) {
    l.push_back("h;5;" + name + ";A1");
    l.push_back("h;5;" + name + ";A2");
    const std::size_t mean = l.size();
    l.push_back("h;5;" + name + ";Mean");
    while (l.size() < mean + 4) l.push_back("");
    l.push_back("400;1,000;500");  // wavelength line; the comma is removed
    l.push_back("");
    l.push_back("0.1;0.2;0.3");
    l.push_back("0.4;0.5;0.6");
    while (l.size() < mean + 39) l.push_back("");
  };
  block("RuvoFirst");
  block("Tf");
  block("ruvo2");
  block("Rg");
  return [&] {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }();
}

TEST(QuentaCsv, BlockLayoutWritesEveryMeasurementAndSkipsLaterRuvoBlocks) {
  const auto split = quenta_block_layout_files(lines_of_text(quenta_block_file()));
  ASSERT_TRUE(split.head_found);
  EXPECT_EQ(split.pane_id, "5");
  std::vector<std::string> names;
  for (const auto& f : split.files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"5___RuvoFirst___0___A1___0.xy", "5___RuvoFirst___0___A2___0.xy",
                                             "5___Tf___0___A1___0.xy", "5___Tf___0___A2___0.xy",
                                             "5___Rg___0___A1___0.xy", "5___Rg___0___A2___0.xy"}));
  EXPECT_EQ(split.files[1].contents, "400;0.4\n1000;0.5\n500;0.6\n");
  // Damaged: no head; a file that ends inside the first block.
  EXPECT_FALSE(quenta_block_layout_files(lines_of_text("a\nb\n")).head_found);
  const auto cut = quenta_block_layout_files(lines_of_text("x\nstamp\nh;5;T;A1\nh;5;T;mean\n"));
  EXPECT_TRUE(cut.head_found);
  EXPECT_TRUE(cut.files.empty());
}

TEST_F(CustomerImport, SingleQuentaCsvFileIsSplitIntoThePaneFolder) {
  const fs::path file = dir / "block.csv";
  write(file, quenta_block_file());
  ui().queue_answer(file.string());
  const std::string out = extract_single_spectra_from_single_quenta_csv_file(m);
  EXPECT_EQ(out, (dir / "5").string());
  EXPECT_TRUE(fs::exists(dir / "5" / "5___Tf___0___A2___0.xy"));
}

TEST(WoollamLayout, PositionsInOrderOfFirstAppearanceAndSentechNames) {
  const std::string text =
      "VASEmethod\n"
      "E 400 55 20.1 130.2 0.1 0.2 10 20\n"
      "E\t500  55 21.1 131.2 0.1 0.2 10\t20\n"
      "uR 400 55 0.3 0.01 7 8\n"
      "E 400 55 20.5 130.5 0.1 0.2 15 20\n"
      "e 400 55 20.5 130.5 0.1 0.2 99 99\n";
  const auto lines = lines_of_text(text);
  EXPECT_EQ(woollam_positions(lines), (std::vector<std::string>{"10 20", "15 20"}));
  EXPECT_EQ(woollam_lines_of_position(lines, "10 20").size(), 2u);
  EXPECT_EQ(sentech_sample_name("/data/set/R_probe7.csv"), "probe7");
  EXPECT_EQ(sentech_sample_name("R_.csv"), "");
}

TEST_F(CustomerImport, ScanFileFillsSpectraByListPositionAndSelectsTheFirstForAStaleDefault) {
  scan_data cube;
  cube.set_size(3, 2, 4);
  cube.positions = {10, 20, 30};
  cube.sheet_resistance = {1.0f, 2.0f, 3.0f};
  cube.x_min = {400.0f, 1000.0f};
  cube.x_max = {700.0f, 4000.0f};
  cube.no_points = {4, 3};
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 2; ++s)
      for (int w = 0; w < 4; ++w)
        cube.spectral_data[static_cast<std::size_t>(cube.the_index(p, s, w))] =
            static_cast<float>(100 * p + 10 * s + w);
  const fs::path file = dir / "line.scn";
  ASSERT_TRUE(cube.savetofile(file.string()));
  TSpectrum_simulation* first = add_spectrum("Anything");
  TSpectrum_simulation* second = add_spectrum("Else");
  program_wide_settings().ostrand_exsitu_default_position_index = 3;
  exsitu_import_request seen;
  set_exsitu_import_dialog_handler([&](const exsitu_import_request& q) -> std::optional<exsitu_import_answer> {
    seen = q;
    return exsitu_import_answer{q.sample, 1, true, "", ""};
  });
  ui().queue_answer(file.string());
  import_all_spectra_from_scan_file(m);
  EXPECT_EQ(seen.selected, 0);
  EXPECT_EQ(seen.positions, (std::vector<std::string>{"10", "20", "30"}));
  // List entry k takes cube spectrum k at position 20; names play no part.
  ASSERT_EQ(first->experiment->no_points, 4);
  EXPECT_FLOAT_EQ(first->experiment->min, 400.0f);
  EXPECT_FLOAT_EQ(first->experiment->yval(2), 102.0f);
  ASSERT_EQ(second->experiment->no_points, 3);
  EXPECT_FLOAT_EQ(second->experiment->max, 4000.0f);
  EXPECT_FLOAT_EQ(second->experiment->yval(2), 112.0f);
  EXPECT_EQ(m.engine_settings::sample_description, "line, Pos. 20");
  // A third spectrum has no cube spectrum: said, and its data stay.
  TSpectrum_simulation* third = add_spectrum("Third");
  const auto kept = third->experiment->values();
  ui().clear_log();
  ui().queue_answer(file.string());
  import_all_spectra_from_scan_file(m);
  EXPECT_EQ(third->experiment->values(), kept);
  bool said = false;
  for (const auto& q : ui().log()) said = said || q.text.find("fewer spectra") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(CustomerImport, CancelledDialogsSayNoFileAndChangeNothing) {
  TSpectrum_simulation* t = add_spectrum("Transmittance");
  const auto before = t->experiment->values();
  ui().queue_answer("<cancel>");
  quenta_ngq_import(m);
  ui().queue_answer("<cancel>");
  import_all_spectra_from_scan_file(m);
  int said = 0;
  for (const auto& q : ui().log()) said += q.text == no_file_selected_message;
  EXPECT_EQ(said, 2);
  EXPECT_EQ(t->experiment->values(), before);
}

}  // namespace

TEST_F(CustomerImport, PartialOpusImportHonoursTheDeclaredDataKind) {
  // The file holds absorbance (first stored value A = 0.12397846579551697 at
  // 3997.4 1/cm): a transmittance spectrum takes T = 10^-A = 0.751660 from
  // the part asked for, a reflectance spectrum refuses it and keeps its data.
  const std::string file = std::string(PROJECT_SOURCE_DIR) + "/spectra/tests/data/formats/opus/BF_lo_01_soil_cal.1";
  TSpectrum_simulation* t = add_spectrum("T sample");
  t->spectrum_type = 1;
  TSpectrum_simulation* r = add_spectrum("R sample");
  r->spectrum_type = 0;
  r->experiment->set_values(std::vector<float>(static_cast<std::size_t>(r->experiment->no_points), 0.25f));
  const std::vector<float> kept = r->experiment->y_data;
  import_opus_partial(m, "T sample", file, 3900.0f, 4000.0f);
  ASSERT_GT(t->experiment->no_points, 40);
  EXPECT_NEAR(t->experiment->y_data.back(), 0.751660f, 2e-6);
  import_opus_partial(m, "R sample", file, 3900.0f, 4000.0f);
  EXPECT_EQ(r->experiment->y_data, kept);
}
