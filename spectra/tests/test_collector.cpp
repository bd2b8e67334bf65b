// The spectra collector: collected spectra, their list, interpolation in
// wavenumber and parameter, entries, imports, the 2-D family plot and the
// stored forms at their generations.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/recording_surface.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/tests/null_main_window.h"
#include "core/tests/null_workbook.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "spectra/collector_main.h"
#include "spectra/complex_field.h"
#include "spectra/scan_data.h"

namespace {

// A spectrum on 1/cm, so that positions and wavenumbers coincide.
std::unique_ptr<Tspectrum_object> wn_spectrum(float min, float max, std::vector<float> y, float parameter = 0.0f) {
  auto s = std::make_unique<Tspectrum_object>();
  s->spectral_unit = spec_unit_type::wavenumber;
  s->min = min;
  s->max = max;
  // The count is taken before the next line moves y away; in the other order it could be read from
  // an emptied vector.
  s->no_points = static_cast<std::int32_t>(y.size());
  s->y_data = std::move(y);
  s->parameter = parameter;
  return s;
}

// Sets the file and the program version together for one block. The member initialisers save both
// values before the constructor body overwrites them, and the destructor puts them back even when
// an ASSERT leaves the test early.
struct generation_scope {
  float saved_file = file_object_version, saved_program = program_object_version;
  explicit generation_scope(float g) { file_object_version = program_object_version = g; }
  ~generation_scope() {
    file_object_version = saved_file;
    program_object_version = saved_program;
  }
};

// The bytes depend on the version globals in force at the call, so a test that wants a certain
// generation holds a generation_scope around it. Comparing two results compares everything the
// collector stores.
std::vector<std::uint8_t> stored(Tcollector_main& c) {
  object_stream s;
  c.store_config(s);
  return s.bytes();
}


// One worksheet of cells as texts, for the workbook exchange.
class cell_workbook : public null_workbook {
 public:
  // Keyed by row, then column; a key that is absent stands for an empty cell.
  std::map<std::pair<int, int>, std::string> cells;
  int cursor_row = 0, cursor_col = 0;
  void put(int r, int c, const std::string& text) { cells[{r, c}] = text; }
  std::string active_sheet_name() const override { return "Sheet1"; }
  int row() const override { return cursor_row; }
  int col() const override { return cursor_col; }
  // The sheet name is ignored here and in the writers, so every name reaches the same cells.
  std::string read_cell_text(const std::string&, int r, int c) override {
    const auto it = cells.find({r, c});
    return it == cells.end() ? std::string() : it->second;
  }
  // Text that is no number reads as 0, which is also what a cell holding 0 gives;
  // cell_contains_number tells the two apart.
  double read_cell_number(const std::string& s, int r, int c) override {
    float v = 0.0f;
    return number_from_string(read_cell_text(s, r, c), v) ? v : 0.0;
  }
  bool cell_is_empty(const std::string& s, int r, int c) override { return read_cell_text(s, r, c).empty(); }
  bool cell_contains_number(const std::string& s, int r, int c) override {
    float v = 0.0f;
    return number_from_string(read_cell_text(s, r, c), v);
  }
  void write_cell_text(const std::string&, int r, int c, const std::string& t) override { put(r, c, t); }
  // std::to_string writes six decimals, so 20 is stored as 20.000000 and anything finer is lost.
  // Tests should compare such cells as numbers, not as texts.
  void write_cell_number(const std::string&, int r, int c, double v) override { put(r, c, std::to_string(v)); }
  void write_cell_number_and_format(const std::string&, int r, int c, double v, int) override {
    put(r, c, std::to_string(v));
  }
  double number(int r, int c) { return read_cell_number("Sheet1", r, c); }
};

// Makes a cell_workbook the report window for the lifetime of the object. The previous service is
// saved before the constructor replaces it and is restored before book is destroyed, so nested
// instances must end in reverse order, as local variables do.
struct installed_workbook {
  cell_workbook book;
  workbook_service* saved = report_window();
  installed_workbook() { set_report_window(&book); }
  ~installed_workbook() { set_report_window(saved); }
};

// interpol takes a wavenumber whatever the unit of the spectrum, hence the 1.0e7f / nm in the
// arguments. The data rise by 0.1 per 100 nm, so the expected value at x nm is 0.1 + (x - 1000) /
// 1000 inside the grid.
TEST(CollectedSpectrum, InterpolationUnitsAndGiveField) {
  // 0.1, 0.2, ... on 1000..2000 nm; 1500 nm is 6666.67 1/cm.
  Tspectrum_object s;
  s.spectral_unit = spec_unit_type::nanometer;
  s.min = 1000;
  s.max = 2000;
  s.change_no_points(11);
  for (int i = 0; i < 11; ++i) s.y_data[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i + 1);
  EXPECT_NEAR(s.interpol(1.0e7f / 1500.0f), 0.6f, 1e-5f);
  // 1550 nm is halfway between the points 1500 (0.6) and 1600 (0.7).
  EXPECT_NEAR(s.interpol(1.0e7f / 1550.0f), 0.65f, 1e-5f);
  EXPECT_FLOAT_EQ(s.interpol(1.0e7f / 3000.0f), 1.1f);  // beyond the last point
  EXPECT_FLOAT_EQ(s.interpol(1.0e7f / 500.0f), 0.1f);   // far below the first
  // Less than one step below the first point: the first interval continued.
  EXPECT_NEAR(s.interpol(1.0e7f / 950.0f), 0.05f, 1e-5f);
  // give_field over 1200 .. 1400 nm in three points.
  std::vector<float> v;
  // Three points over 1200 .. 1400 nm fall on the grid points 1200, 1300 and 1400, so no
  // interpolation error enters the expected values.
  s.give_field(3, 1200, 1400, spec_unit_type::nanometer, v);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0], 0.3f, 1e-5f);
  EXPECT_NEAR(v[1], 0.4f, 1e-5f);
  EXPECT_NEAR(v[2], 0.5f, 1e-5f);
  // One point with different limits answers its value everywhere.
  auto one = wn_spectrum(100, 900, {0.7f});
  EXPECT_FLOAT_EQ(one->interpol(5), 0.7f);
  EXPECT_FLOAT_EQ(one->interpol(5000), 0.7f);
  // The eV constants of the two directions differ (8065.452 and 8065.0).
  EXPECT_NEAR(Tspectrum_object::convert_to_wavenumber(1.0f, spec_unit_type::electronvolt), 8065.0f, 1e-3f);
  s.spectral_unit = spec_unit_type::electronvolt;
  EXPECT_NEAR(s.x_from_wavenumber(8065.452f), 1.0f, 1e-6f);
}

// With a constant value v the sum over one-degree steps is close to 4 pi v, so the scaled value
// must be 1 / (4 pi), about 0.0796, whatever v was. The start value 2 makes sure that scaling
// really takes place.
TEST(CollectedSpectrum, AngleDistributionNormalisedOverTheSolidAngle) {
  // An isotropic distribution: sum 2 pi sin(theta_j) dtheta -> 4 pi.
  Tspectrum_scatterer_object s;
  s.spectral_unit = spec_unit_type::none;
  s.min = 0;
  s.max = 180;
  s.change_no_points(181);
  std::fill(s.y_data.begin(), s.y_data.end(), 2.0f);
  s.normalize_angle_distribution();
  EXPECT_NEAR(s.y_data[90], 1.0 / (4.0 * M_PI), 1e-5);
  // Nothing to scale: unchanged.
  std::fill(s.y_data.begin(), s.y_data.end(), 0.0f);
  s.normalize_angle_distribution();
  EXPECT_EQ(s.y_data[10], 0.0f);
}

// Each two-point spectrum spans 0 .. 2000, so at 1000 it gives the mean of its two values: 2 for
// parameter 20, 6 for parameter 10 and 10 for parameter 40. All later expectations are built from
// these three numbers.
TEST(CollectorList, InterpolationOverTheParameterAndSort) {
  Tcollector_list list;
  EXPECT_FLOAT_EQ(list.get_interpolated_value(1000, 3), 0.0f);  // empty
  list.spectra.push_back(wn_spectrum(0, 2000, {1, 3}, 20.0f));
  EXPECT_FLOAT_EQ(list.get_interpolated_value(1000, -5), 2.0f);  // one item
  list.spectra.push_back(wn_spectrum(0, 2000, {5, 7}, 10.0f));
  list.spectra.push_back(wn_spectrum(0, 2000, {9, 11}, 40.0f));
  // The items were added as 20, 10, 40; the interpolation checks below are made on the ascending
  // order 10, 20, 40.
  list.sort();
  EXPECT_EQ(list.item(0).parameter, 10.0f);
  EXPECT_EQ(list.item(2).parameter, 40.0f);
  // Halfway between two parameters: the mean of their values at x.
  EXPECT_FLOAT_EQ(list.get_interpolated_value(1000, 15), (6.0f + 2.0f) / 2.0f);
  // 30 is halfway between 20 and 40, so the result is 6, the mean of 2 and 10.
  EXPECT_FLOAT_EQ(list.get_interpolated_value(1000, 30), 2.0f + (10.0f - 2.0f) / 2.0f);
  // Outside the range: the nearest end item.
  EXPECT_FLOAT_EQ(list.get_interpolated_value(1000, 0), 6.0f);
  EXPECT_FLOAT_EQ(list.get_interpolated_value(1000, 99), 10.0f);
  // Equal parameters keep their order.
  list.spectra.push_back(wn_spectrum(0, 1, {0}, 10.0f));
  // The name marks the item added last, so that its place among the two items of parameter 10 can
  // be seen after sorting.
  list.item(3).name = "later";
  list.sort();
  EXPECT_EQ(list.item(0).name, "");
  EXPECT_EQ(list.item(1).name, "later");
}

// Grid rows count from 1 while list items count from 0: row 1 is item 0 and row 3 is item 2.
// step_cell takes the column first and then the row, as gridSetEditText does.
TEST(CollectorList, MenuActionsGridCellsAndSteps) {
  Tcollector_list list;
  for (int i = 0; i < 8; ++i) list.new_spectrum("Spectrum");
  list.autocolor();
  std::vector<int> pens, lines;
  for (int i = 0; i < 8; ++i) pens.push_back(list.item(i).color), lines.push_back(list.item(i).line_type);
  // Pen 5 is left out, so six pens are available; the seventh item starts again at pen 1 and takes
  // line type 3 to remain distinguishable.
  EXPECT_EQ(pens, (std::vector<int>{1, 2, 3, 4, 6, 7, 1, 2}));
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 1, 1, 1, 3, 3}));

  // Line types are not stepped through one by one: 8 is followed by 11, and 16 wraps to 1. Colour
  // 8 wraps to 0 and terahertz to wavenumber in the same way.
  list.item(0).line_type = 8;
  list.step_cell(3, 1);
  EXPECT_EQ(list.item(0).line_type, 11);
  list.item(0).line_type = 16;
  list.step_cell(3, 1);
  EXPECT_EQ(list.item(0).line_type, 1);
  list.item(0).color = 8;
  list.step_cell(2, 1);
  EXPECT_EQ(list.item(0).color, 0);
  list.item(0).spectral_unit = spec_unit_type::terahertz;
  list.step_cell(7, 1);
  EXPECT_EQ(list.item(0).spectral_unit, spec_unit_type::wavenumber);
  list.step_cell(4, 1);
  EXPECT_FALSE(list.item(0).active);
  // The key acts on the column that the previous step_cell call worked on, so this line depends on
  // the Active step just before it.
  list.process_grid_key(0x74, false);  // F5 in the Active column
  EXPECT_TRUE(list.item(0).active);
  list.process_grid_key(0x74, true);  // not with Alt alone
  EXPECT_TRUE(list.item(0).active);

  // Numbering from 1 gives item 2 the parameter 3; doubled and shifted by 0.5 it becomes 6.5.
  list.set_parameters_to_index(1);
  list.multiply_parameters(2.0f);
  list.add_parameter_offset(0.5f);
  EXPECT_FLOAT_EQ(list.item(2).parameter, 6.5f);
  EXPECT_EQ(list.cell_name(3, 1), single_to_string(6.5f, 7, 10));
  EXPECT_EQ(list.column_name(3), "Line Type");
  // Text that does not parse must leave the old parameter in place instead of setting 0.
  list.gridSetEditText(1, 3, "not a number");
  EXPECT_FLOAT_EQ(list.item(2).parameter, 6.5f);
  list.gridSetEditText(1, 3, "1.25");
  EXPECT_FLOAT_EQ(list.item(2).parameter, 1.25f);

  // Only the last path component becomes the name; the blank in the folder name must not confuse
  // the split.
  list.item(1).filename = "/data/run 7/sample.std";
  list.set_filenames_as_spectrumnames();
  EXPECT_EQ(list.item(1).name, "sample.std");

  // A type name the list does not create gives a null pointer and adds no item, so the count stays
  // at the eight made above.
  EXPECT_EQ(list.new_spectrum("Material"), nullptr);
  EXPECT_EQ(list.count(), 8);
}

// An item without points has two ways out: a list on its own warns, while a list inside an engine
// asks the main window for the data set named like the item. In both cases values that cannot be
// supplied must leave the caller's vector empty, which is why v starts with two numbers.
TEST(CollectorList, ItemsWithoutPointsAskTheMainWindowOrWarn) {
  Tcollector_list list;
  list.new_spectrum("Spectrum")->name = "R (simulated)";
  std::vector<float> v{1, 2};
  // The number of lines is taken first, so the check below proves that a new warning was written
  // and not that an old one is still last.
  const std::size_t lines = message_board().lines().size();
  {
    const scoped_error_popups popups(false);
    list.give_selected_field(0, 5, 400, 800, spec_unit_type::nanometer, v);
  }
  EXPECT_TRUE(v.empty());
  ASSERT_GT(message_board().lines().size(), lines);
  EXPECT_EQ(message_board().lines().back(), "Warning collector list: no valid data!");
  EXPECT_FALSE(list.data_valid_for_3D());

  // Inside an engine (the collector's list, under a collector, under the
  // main window) the main window gives the data set of the item's name.
  struct main_window : null_main_window {
    std::string asked;
    bool fill_field(const std::string& name, int n, float, float, spec_unit_type, std::vector<float>& values) override {
      asked = name;
      if (name != "R (simulated)") return false;
      values.assign(static_cast<std::size_t>(n), 0.25f);
      return true;
    }
  } main;
  Tcollector_main collector;
  // The owner link is what leads from the collector to the window; without it the list would be in
  // the situation of the first half of the test.
  collector.owner = &main;
  collector.list->new_spectrum("Spectrum")->name = "R (simulated)";
  collector.list->new_spectrum("Spectrum")->name = "unknown";
  const std::size_t before = message_board().lines().size();
  collector.list->give_selected_field(0, 5, 400, 800, spec_unit_type::nanometer, v);
  EXPECT_EQ(main.asked, "R (simulated)");
  EXPECT_EQ(v, std::vector<float>(5, 0.25f));
  collector.list->give_selected_field(1, 5, 400, 800, spec_unit_type::nanometer, v);
  EXPECT_EQ(main.asked, "unknown");
  EXPECT_TRUE(v.empty());
  // A name the main window does not know empties the values but writes no warning, unlike the list
  // without an owner.
  EXPECT_EQ(message_board().lines().size(), before);
}

TEST(Collector, EntriesCopyTheGridAndTakeTheirPens) {
  Tcollector_main c;
  EXPECT_EQ(c.no_points, 200);
  EXPECT_FLOAT_EQ(c.min, 500.0f);
  // Replaces the default grid, so that the copies below can be recognised by their five values.
  c.set_data(400, 800, {1, 2, 3, 4, 5});
  auto* a = c.copy_to_new_object("a.std");
  // The second text decides: a number becomes the parameter and the first text the name, while a
  // text such as thick becomes the name itself and the parameter stays 0.
  auto* b = c.copy_to_new_object_3("d = 20 nm", "20");
  auto* t = c.copy_to_new_object_3("ignored", "thick");
  ASSERT_TRUE(a && b && t);
  EXPECT_EQ(a->name, "no name");
  EXPECT_EQ(a->filename, "a.std");
  EXPECT_EQ(a->y_data, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b->name, "d = 20 nm");
  EXPECT_FLOAT_EQ(b->parameter, 20.0f);
  EXPECT_EQ(t->name, "thick");
  EXPECT_FLOAT_EQ(t->parameter, 0.0f);
  EXPECT_EQ(a->color, 1);
  EXPECT_EQ(b->color, 2);
  EXPECT_EQ(t->color, 3);

  c.add_external_spectrum("R 8°", false);
  c.add_external_spectrum("Psi 70", true);
  // Three copies were there before, so the two external spectra together add six entries.
  ASSERT_EQ(c.list->count(), 9);
  EXPECT_EQ(c.list->item(3).name, "R 8° (simulated)");
  EXPECT_EQ(c.list->item(4).color, 2);
  EXPECT_EQ(c.list->item(7).name, "Psi 70 (delta, simulated)");
  EXPECT_EQ(c.list->item(7).line_type, 3);
  EXPECT_EQ(c.list->item(7).no_points, 0);

  // n of a material on its own grid from the material's n,k.
  nv_generic_complex_field m("Glass");
  // The stored n and k are all 0, so the 1.15 expected below can come only from the function
  // passed in: the middle of 1000 .. 2000 is 1500, and 1 + 1500 / 10000 = 1.15.
  m.set_data(1000, 2000, {0, 0, 0}, {0, 0, 0});
  m.spectral_unit = spec_unit_type::wavenumber;
  auto* n = c.add_external_nv_dielectric_function_n_only(m, 7.0f, "n glass", [](float wn, float& nn, float& kk) {
    nn = 1.0f + wn / 10000.0f;
    kk = 0.0f;
  });
  ASSERT_TRUE(n);
  EXPECT_EQ(n->no_points, 3);
  EXPECT_FLOAT_EQ(n->y_data[1], 1.15f);
  EXPECT_FLOAT_EQ(n->parameter, 7.0f);
}

TEST(Collector, FormulaChangesEveryEntryAndABadOneChangesNothing) {
  Tcollector_main c;
  c.list->spectra.push_back(wn_spectrum(0, 2, {1, 1, 1}));
  c.list->spectra.push_back(wn_spectrum(10, 20, {2, 4}));
  // X is the position on the entry's own grid, not on the collector's: the first entry adds 0, 1,
  // 2 to its values, the second adds 10 and 20.
  c.formula_editor = "X+Y";
  c.recalc();
  EXPECT_EQ(c.list->item(0).y_data, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(c.list->item(1).y_data, (std::vector<float>{12, 24}));
  // The failing formula runs on values already changed once, so an entry touched before the error
  // would no longer hold 12 and 24.
  c.formula_editor = "X+*";
  {
    const scoped_error_popups popups(false);
    c.recalc();
  }
  EXPECT_EQ(c.list->item(1).y_data, (std::vector<float>{12, 24}));
  EXPECT_EQ(message_board().lines().back(), "Error in formula");
}

TEST(Collector, FileAndScanImportsKeepTheCollectorsGrid) {
  const auto dir = make_test_folder("collector");
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) {
    files.push_back((dir / ("s" + std::to_string(k) + ".std")).string());
    // File k holds the limits 400 and 800, a count of 3, a name and the values k, k + 1, k + 2, so
    // each file can be told by its data.
    std::ofstream(files.back()) << "400\n800\n3 1\nfile " << k << "\n" << k << "\n" << k + 1 << "\n" << k + 2 << "\n";
  }
  // A file that does not exist must be passed over without ending the import; three of the four
  // names count.
  files.push_back((dir / "missing.std").string());
  Tcollector_main c;
  {
    const scoped_error_popups popups(false);
    EXPECT_EQ(c.import_files(files, 1), 3);
  }
  // Each file brings its own grid of 3 points over 400 .. 800, yet the collector must still show
  // its defaults afterwards.
  EXPECT_EQ(c.no_points, 200);
  EXPECT_FLOAT_EQ(c.min, 500.0f);
  EXPECT_FLOAT_EQ(c.max, 5000.0f);
  ASSERT_EQ(c.list->count(), 3);
  // New entries go before the selected row (the first, once there is one).
  auto entry = [&](const std::string& file) -> Tspectrum_object& {
    for (auto& s : c.list->spectra)
      if (s->filename == file) return *s;
    throw std::runtime_error("no entry " + file);
  };
  EXPECT_EQ(entry(files[2]).y_data, (std::vector<float>{2, 3, 4}));
  EXPECT_FLOAT_EQ(entry(files[2]).min, 400.0f);
  // Pens follow the import order, not the row: the first file has pen 1 and the third pen 3.
  EXPECT_EQ(entry(files[0]).color, 1);
  EXPECT_EQ(entry(files[2]).color, 3);
  EXPECT_FLOAT_EQ(entry(files[2]).parameter, 0.0f);

  scan_data scan;
  // Two positions, one range and three points make six values, numbered 0 to 5. Position 4 owns
  // the first three and position 9 the last three.
  scan.set_size(2, 1, 3);
  scan.positions = {4, 9};
  scan.x_min = {300};
  scan.x_max = {700};
  scan.no_points = {3};
  for (std::size_t i = 0; i < scan.spectral_data.size(); ++i) scan.spectral_data[i] = static_cast<float>(i);
  EXPECT_EQ(c.import_scan(scan, "line.scn"), 2);
  EXPECT_EQ(entry("line.scn  9  0").y_data, (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(entry("line.scn  4  0").y_data, (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(c.no_points, 200);
  std::filesystem::remove_all(dir);
}

// The limits get a margin of 5 percent of the span on each side: x from 0 .. 100 to -5 .. 105, y
// from -1 .. 3 to -1.2 .. 3.2. The inactive entry at 50 must not widen the y axis.
TEST(Collector, LegendEntriesAndAutomaticScaling) {
  Tcollector_main c;
  c.set_data(0, 100, std::vector<float>(11, 0.0f));
  c.spectral_unit = spec_unit_type::wavenumber;
  c.list->spectra.push_back(wn_spectrum(0, 100, {-1, 3}));
  c.list->spectra.push_back(wn_spectrum(0, 100, {50, 50}));
  c.list->item(1).active = false;
  c.auto_scale_graphics(true, true);
  EXPECT_FLOAT_EQ(c.plotpara->x_axis->data_min, -5.0f);
  EXPECT_FLOAT_EQ(c.plotpara->x_axis->data_max, 105.0f);
  EXPECT_FLOAT_EQ(c.plotpara->y_axis->data_min, -1.2f);
  EXPECT_FLOAT_EQ(c.plotpara->y_axis->data_max, 3.2f);
  // One text that is no number rejects the whole set, so the values before it must not be taken
  // over either; top still has its old value.
  EXPECT_FALSE(c.set_legend_parameters({"1", "2", "x", "4", "5"}));
  EXPECT_EQ(c.parameter.top, 200);
  EXPECT_TRUE(c.set_legend_parameters({"10", "20", "3", "1", "60"}));
  EXPECT_EQ(c.parameter.width, 60);
}

// Fifty entries are the largest family that gets a legend, so the test draws once at that limit
// and once with one entry more. The entry names serve as the trace of the legend among the drawn
// texts.
TEST(Collector, DrawsTheActiveFamilyAndALegendOfAtMostFifty) {
  Tcollector_main c;
  c.set_data(0, 100, std::vector<float>(11, 0.0f));
  c.spectral_unit = spec_unit_type::wavenumber;
  c.plotpara->y_axis->data_min = 0;
  c.plotpara->y_axis->data_max = 100;
  for (int k = 0; k < 50; ++k) {
    c.list->spectra.push_back(wn_spectrum(0, 100, {static_cast<float>(k), static_cast<float>(k)}));
    c.list->item(k).name = "entry " + std::to_string(k);
  }
  recording_surface surface;
  auto count_texts = [&](const std::string& text) {
    int n = 0;
    for (const auto& t : surface.texts())
      if (t == text) ++n;
    return n;
  };
  {
    drawing_target_scope scope(&surface, &surface, 0, 0, 1000, 700);
    c.do_plot();
  }
  EXPECT_EQ(count_texts("entry 49"), 1);
  c.list->spectra.push_back(wn_spectrum(0, 100, {1, 1}));
  // Without this the texts of the first plot would still be counted and the second check would
  // find the legend again.
  surface.clear();
  {
    drawing_target_scope scope(&surface, &surface, 0, 0, 1000, 700);
    c.do_plot();
  }
  EXPECT_EQ(count_texts("entry 49"), 0);  // 51 entries: no legend
}

// Writes a collector at several generations, reads it back and writes it again; equal bytes show
// that nothing stored was lost or altered. The fields set first differ from their defaults, so a
// field that is not read back is noticed.
TEST(Collector, StreamsAtTheirGenerations) {
  Tcollector_main c;
  c.set_data(400, 800, {1, 2, 3});
  c.copy_to_new_object_3("d", "12.5");
  c.abstand = 7.0f;
  c.phi_i = 30;
  c.worksheet = "Sheet 2";
  c.update_data_after_parameter_variation = true;
  c.parameter.mode = 3;

  // The values lie on both sides of the format steps tested here: 3.83 for the worksheet and the
  // update flag, 2.13 for the string format and 1.655 for the 3-D block.
  for (float g : {4.5f, 3.5f, 2.13f, 2.12f, 1.655f}) {
    SCOPED_TRACE(g);
    generation_scope scope(g);
    const auto bytes = stored(c);
    Tcollector_main back;
    object_stream in(bytes);
    back.load_config(in);
    // The reader must take exactly what the writer produced; a field missing on one side would
    // leave bytes over or run short.
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(stored(back), bytes);
    ASSERT_EQ(back.list->count(), 1);
    EXPECT_EQ(back.list->item(0).name, "d");
    EXPECT_FLOAT_EQ(back.list->item(0).parameter, 12.5f);
    EXPECT_EQ(back.parameter.mode, 3);
    // 1.655 itself carries no 3-D block: the defaults stay.
    EXPECT_EQ(back.phi_i, g > 1.655f ? 30 : -45);
    EXPECT_EQ(back.abstand, g > 1.655f ? 7.0f : 5.0f);
    // Below this generation the stream has no place for the worksheet, so the new collector keeps
    // its own default.
    EXPECT_EQ(back.worksheet, g > 3.83f ? "Sheet 2" : "");
    EXPECT_EQ(back.update_data_after_parameter_variation, g > 3.83f);
  }
  // Names are stream strings from 2.13 on, 51-byte short strings before.
  {
    generation_scope scope(2.12f);
    object_stream s;
    c.list->item(0).store_config(s);
    // The sum is 137 bytes. A short string takes 51 bytes however short its text is, and 3 * 4 are
    // the three y values as floats.
    EXPECT_EQ(s.bytes().size(), 4u + 51 + 51 + 1 + 4 + 4 + 3 * 4 + 2 + 2 + 4 + 1 + 1);
  }
  // A short file and a foreign item type change nothing.
  generation_scope scope(4.5f);
  auto bytes = stored(c);
  Tcollector_main target;
  // The entry that has to survive the failed loads; a loader that cleared the list before it had
  // read everything would lose it.
  target.copy_to_new_object("kept");
  // (Stream strings at the very end are read leniently, as everywhere.)
  for (std::size_t cut : {bytes.size() / 2, bytes.size() - 40}) {
    object_stream in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_THROW(target.load_config(in), stream_error);
    ASSERT_EQ(target.list->count(), 1);
    EXPECT_EQ(target.list->item(0).filename, "kept");
    EXPECT_EQ(target.no_points, 200);
  }
}

// Row 2 holds the axis text and the two parameters, rows 3 to 6 the data, with x in column B and
// one spectrum each in C and D.
TEST(CollectorWorkbook, BlockWithParametersSortsAndResamplesEachColumn) {
  installed_workbook w;
  const scoped_error_popups quiet(false);
  // B2 "d [nm]", parameters 2.5 and "thick"; x descending in column B.
  w.book.put(2, 2, "d [nm]");
  w.book.put(2, 3, "2.5");
  w.book.put(2, 4, "thick");
  // The x values descend and leave a gap between 400 and 200, so the import has to sort them and
  // interpolate onto an even grid. Both y columns are proportional to x, which makes wrongly
  // paired rows visible.
  const std::vector<std::array<float, 3>> rows{{600, 0.6f, 6}, {500, 0.5f, 5}, {400, 0.4f, 4}, {200, 0.2f, 2}};
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (int c = 0; c < 3; ++c) w.book.put(3 + static_cast<int>(k), 2 + c, std::to_string(rows[k][static_cast<std::size_t>(c)]));
  Tcollector_main c("nm");  // a caption that names a unit
  EXPECT_EQ(c.Import_p1p2_x_y1y2_from_data_columns("Sheet1", 2, 2), 2);
  EXPECT_EQ(c.p_axis->text, "d [nm]");
  EXPECT_EQ(c.parameter.mode, 2);
  ASSERT_EQ(c.list->count(), 2);
  // Sorted by parameter: the entry named after the text (parameter 0) first.
  EXPECT_EQ(c.list->item(0).name, "thick");
  EXPECT_FLOAT_EQ(c.list->item(0).parameter, 0.0f);
  EXPECT_FLOAT_EQ(c.list->item(1).parameter, 2.5f);
  // Resampled onto 4 points from 200 to 600 nm: 200, 333.3, 466.7, 600.
  const Tspectrum_object& y1 = c.list->item(1);
  EXPECT_EQ(y1.spectral_unit, spec_unit_type::nanometer);  // from the caption
  EXPECT_FLOAT_EQ(y1.min, 200.0f);
  EXPECT_FLOAT_EQ(y1.max, 600.0f);
  ASSERT_EQ(y1.y_data.size(), 4u);
  // 333.3 lies between the rows 200 and 400, two thirds of the way up, giving 0.333; 466.7 lies
  // between 400 and 500 and gives 0.467.
  EXPECT_NEAR(y1.y_data[1], 0.2f + (1000.0f / 3 - 200) / 200 * 0.2f, 1e-6f);
  EXPECT_NEAR(y1.y_data[2], 0.4f + (1400.0f / 3 - 400) / 100 * 0.1f, 1e-6f);
  // A block import leaves the collector's grid at that of the last column.
  EXPECT_EQ(c.no_points, 4);
}

TEST(CollectorWorkbook, ShortColumnsNoUnitAndTheExportsBlock) {
  installed_workbook w;
  const scoped_error_popups quiet(false);
  for (int r = 1; r <= 3; ++r) w.book.put(r, 1, std::to_string(r * 10));
  w.book.put(1, 2, "1"), w.book.put(2, 2, "2"), w.book.put(3, 2, "3");
  // The cell in row 3 stays empty, which makes this column shorter than the x column.
  w.book.put(1, 3, "7"), w.book.put(2, 3, "8");  // two values only
  Tcollector_main c("Collector");
  c.set_data(0, 1, {9, 9});
  EXPECT_EQ(c.Import_x_y1y2_from_data_columns("Sheet1", 1, 1), 2);
  // The order of the entries is left open; each is found by the column name the import put into
  // its file name.
  const Tspectrum_object& first = c.list->item(0).filename == "Column 1" ? c.list->item(0) : c.list->item(1);
  EXPECT_EQ(first.filename, "Column 1");
  EXPECT_EQ(first.spectral_unit, spec_unit_type::none);  // the caption names no unit
  // The short column: the warning, and the entry holds the spectrum as it was.
  EXPECT_EQ(c.list->count(), 2);
  const auto& lines = message_board().lines();
  // The whole message board is searched, as the warning need not be the last line.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning: not enough data points!"), lines.end());
  const Tspectrum_object& second = c.list->item(0).filename == "Column 2" ? c.list->item(0) : c.list->item(1);
  EXPECT_EQ(second.y_data, (std::vector<float>{1, 2, 3}));

  // Export downwards at A1: grid in column A, parameters in row 1.
  installed_workbook out;
  c.list->item(0).parameter = 4;
  c.list->item(1).parameter = 5;
  c.export_workbook();
  EXPECT_TRUE(out.book.read_cell_text("Sheet1", 1, 1).empty());
  EXPECT_DOUBLE_EQ(out.book.number(2, 1), 10.0);
  EXPECT_DOUBLE_EQ(out.book.number(4, 1), 30.0);
  EXPECT_DOUBLE_EQ(out.book.number(1, 2), 4.0);
  EXPECT_DOUBLE_EQ(out.book.number(1, 3), 5.0);
  // Each entry contributes 2 at x = 20, so the sum is 4 in whichever order the columns were
  // written.
  EXPECT_DOUBLE_EQ(out.book.number(3, 2) + out.book.number(3, 3), 4.0);  // both entries hold 1 2 3 at x = 20
  c.export_workbook_using_spectrumnames();
  EXPECT_EQ(out.book.read_cell_text("Sheet1", 1, 1), "");  // unit none
  EXPECT_EQ(out.book.read_cell_text("Sheet1", 1, 2), c.list->item(0).name);
}

// The layout of the column import with rows and columns exchanged: x runs along row 2 and the
// single spectrum along row 3, with its parameter in front. The x values are already ascending and
// even, so the y values must come back unchanged.
TEST(CollectorWorkbook, RowBlocksReadLikeColumnBlocksTurned) {
  installed_workbook w;
  const scoped_error_popups quiet(false);
  // x along row 2 from C2 (B2 holds the corner), p1 in B3, y in row 3.
  w.book.put(2, 2, "corner");
  for (int c = 0; c < 4; ++c) {
    w.book.put(2, 3 + c, std::to_string(100 * (c + 1)));
    w.book.put(3, 3 + c, std::to_string(2 * (c + 1)));
  }
  w.book.put(3, 2, "7.5");
  Tcollector_main c("nm");
  EXPECT_EQ(c.Import_p1p2_x_y1y2_from_data_rows("Sheet1", 2, 2), 1);
  ASSERT_EQ(c.list->count(), 1);
  EXPECT_FLOAT_EQ(c.list->item(0).parameter, 7.5f);
  EXPECT_EQ(c.list->item(0).y_data, (std::vector<float>{2, 4, 6, 8}));
  EXPECT_FLOAT_EQ(c.list->item(0).min, 100.0f);
  EXPECT_FLOAT_EQ(c.list->item(0).max, 400.0f);
  EXPECT_EQ(c.parameter.mode, 1);
}

// The sheet is checked first and the cell origin second, and both checks come before the old
// family is cleared. The entry made at the start shows this: it outlives both refusals and is
// replaced only by the successful read.
TEST(CollectorWorkbook, UpdateNeedsSheetAndOriginAndReadsTheFamilyAgain) {
  installed_workbook w;
  const scoped_error_popups quiet(false);
  Tcollector_main c("Collector");
  c.copy_to_new_object("old");
  c.read_data_from_workbook = true;
  c.update_from_workbook();
  EXPECT_EQ(message_board().lines().back(), "Cannot read from workbook - no worksheet defined.");
  c.worksheet = "Sheet1";
  c.update_from_workbook();
  EXPECT_EQ(message_board().lines().back(), "Cannot read from workbook - no cell origin defined.");
  EXPECT_EQ(c.list->count(), 1);  // nothing cleared
  // x is the row number and y its square, starting at B3, so the last value of the imported
  // spectrum is 36.
  for (int r = 3; r <= 6; ++r) {
    w.book.put(r, 2, std::to_string(r));
    w.book.put(r, 3, std::to_string(r * r));
  }
  c.cell_origin = "B3";
  c.update_data_after_parameter_variation = true;
  // Goes through the hook that follows a parameter variation instead of calling the update
  // directly, and therefore needs the flag set on the line before.
  c.parameter_variation_finished_action();
  ASSERT_EQ(c.list->count(), 1);
  EXPECT_EQ(c.list->item(0).filename, "Column 1");
  EXPECT_FLOAT_EQ(c.list->item(0).y_data.back(), 36.0f);
}

TEST(Collector3d, ModeAndObserverButtons) {
  Tcollector_main c;
  // A 2-D frame mode is kept in f_mode_bu when the plot goes to 3-D, so that set_2d_mode can
  // return to it.
  c.plotpara->frame_mode = 3;
  c.set_3d_mode(32);
  EXPECT_EQ(c.f_mode_bu, 3);
  c.set_3d_mode(31);  // from one 3-D mode to another: the 2-D mode becomes 1
  EXPECT_EQ(c.f_mode_bu, 1);
  c.set_2d_mode();
  EXPECT_EQ(c.plotpara->frame_mode, 1);
  c.plotpara->frame_mode = 5;
  c.set_3d_mode(33);
  c.set_2d_mode();
  EXPECT_EQ(c.plotpara->frame_mode, 5);

  // The height changes in steps of 0.5 and stops at the floor: 0.2 goes to 0, not to -0.3.
  c.beobachter.z = 0.2f;
  c.observer_down();
  EXPECT_EQ(c.beobachter.z, 0.0f);
  c.observer_up();
  EXPECT_EQ(c.beobachter.z, 0.5f);
  // At -85 degrees the observer does not turn further left; to the right the angle grows by 5
  // degrees per step.
  c.phi_i = -85;
  c.observer_left();
  EXPECT_EQ(c.phi_i, -85);
  c.phi_i = -45;
  c.observer_right();
  EXPECT_EQ(c.phi_i, -40);
  // After a turn the position is worked out again from distance 5 and the new angle, so phi_i and
  // beobachter stay in step.
  EXPECT_NEAR(c.beobachter.x, 5.0 * std::cos(-40.0 * M_PI / 180.0), 1e-5);
  EXPECT_NEAR(c.beobachter.y, 5.0 * std::sin(-40.0 * M_PI / 180.0), 1e-5);
  c.observer_forward();
  EXPECT_EQ(c.abstand, 4.0f);
  c.observer_backward();
  EXPECT_EQ(c.abstand, 5.0f);
}

// The axis texts of the 3-D plot carry their unit line only when the axis
// has a unit: no empty "[]" below a text.
TEST(Collector3d, AxisTextsShowTheirUnitOnlyWhenThereIsOne) {
  // Draws a small 3-D family with the given x unit and returns the texts by value, since the
  // recording surface ends with the lambda. The parameter axis has no unit in either run.
  const auto texts_of = [](const std::string& x_unit) {
    Tcollector_main c;
    c.set_data(0, 100, std::vector<float>(11, 0.0f));
    c.plotpara->y_axis->data_min = 0;
    c.plotpara->y_axis->data_max = 1;
    c.list->spectra.push_back(wn_spectrum(0, 100, {0.2f, 0.4f}, 0));
    c.list->spectra.push_back(wn_spectrum(0, 100, {0.3f, 0.5f}, 1));
    c.plotpara->x_axis->text = "Wavelength";
    c.plotpara->x_axis->unit_str = x_unit;
    c.p_axis->text = "p-axis";
    c.p_axis->unit_str = "";
    c.plotpara->frame_mode = 32;
    recording_surface rec;
    drawing_target_scope scope(&rec, &rec, 0, 0, 2970, 2100);
    c.do_plot();
    return rec.texts();
  };
  const auto has = [](const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  const auto without = texts_of("");
  EXPECT_TRUE(has(without, "Wavelength"));
  EXPECT_TRUE(has(without, "p-axis"));
  // Looks for the brackets inside every text, so an empty unit is found whether it is drawn alone
  // or appended to another text.
  for (const std::string& t : without) EXPECT_EQ(t.find("[]"), std::string::npos) << t;
  EXPECT_TRUE(has(texts_of("nm"), "Wavelength [nm]"));
}

// The default observer looks at the unit cube from (5 cos -45, 5 sin -45, 2):
// the viewing base is e_phi = (1, 1, 0)/sqrt 2 and e_norm = (-1, 1, 0)/sqrt 2.
TEST(Collector3d, ViewingBaseOfTheDefaultObserver) {
  Tcollector_main c;
  // The viewing base and the extent are results of this call; project and the limits checked below
  // rely on it.
  c.find_scale();
  EXPECT_NEAR(c.e_phi.x, M_SQRT1_2, 1e-6);
  EXPECT_NEAR(c.e_phi.y, M_SQRT1_2, 1e-6);
  EXPECT_NEAR(c.e_norm.x, -M_SQRT1_2, 1e-6);
  EXPECT_NEAR(c.e_norm.y, M_SQRT1_2, 1e-6);
  // Perspective by hand: the corner (0, 0, 0) is 5 away along e_norm and 2
  // below the observer.
  float b = 0, h = 0;
  // The floor lies 2 below the observer and the depth is 5, so h is -2 / 5 = -0.4; the corner (1,
  // 1, 1) is only 1 below and gives -0.2.
  c.project({0, 0, 0}, b, h);
  EXPECT_NEAR(b, 0.0, 1e-6);
  EXPECT_NEAR(h, -2.0 / 5.0, 1e-6);
  c.project({1, 1, 1}, b, h);
  // (1, 1) lies on the e_phi line through the origin: the same depth, 5.
  EXPECT_NEAR(b, M_SQRT2 / 5.0, 1e-6);
  EXPECT_NEAR(h, -1.0 / 5.0, 1e-6);
  // The extent: b from 0 (the corner line x = y = 0) to sqrt 2/5, h from the
  // nearest floor corner (1, 0, 0) up to the top corner (0, 1, 1).
  EXPECT_NEAR(c.bmin, 0.0, 1e-6);
  EXPECT_NEAR(c.bmax, M_SQRT2 / 5.0, 1e-6);
  // The corner (1, 0, 0) is nearer than the origin by half the diagonal, 0.707, and (0, 1, 1) is
  // farther by the same amount. That gives h from -2 / 4.293 = -0.466 to -1 / 5.707 = -0.175.
  const double near_depth = 5.0 - M_SQRT1_2, far_depth = 5.0 + M_SQRT1_2;
  EXPECT_NEAR(c.hmin, -2.0 / near_depth, 1e-6);
  EXPECT_NEAR(c.hmax, -1.0 / far_depth, 1e-6);
}

// A high front entry hides a low back entry behind it; a low front entry
// leaves a high back entry in sight.
TEST(Collector3d, TheFloatingHorizonHidesTheBackBehindTheFront) {
  // Where a point of the unit cube lands on the page, by the projection of
  // the default observer worked out by hand.
  const double ox = 5 * std::cos(-M_PI / 4), oy = 5 * std::sin(-M_PI / 4), oz = 2;
  // A second, independent form of the projection: n is the depth along the viewing direction, and
  // both picture coordinates are divided by it. Using the collector's own project here would let
  // an error there cancel out.
  auto picture = [&](double x, double y, double z, double& b, double& h) {
    const double dx = x - ox, dy = y - oy, dz = z - oz;
    const double n = (-dx + dy) * M_SQRT1_2;
    b = (dx + dy) * M_SQRT1_2 / n;
    h = dz / n;
  };
  double bmin = 1e9, bmax = -1e9, hmin = 1e9, hmax = -1e9;
  // The three bits of k are the coordinates of a cube corner: k = 5 is (1, 0, 1). The extent over
  // all eight corners is needed to map picture coordinates to the page.
  for (int k = 0; k < 8; ++k) {
    double b = 0, h = 0;
    picture(k >> 2 & 1, k >> 1 & 1, k & 1, b, h);
    bmin = std::min(bmin, b), bmax = std::max(bmax, b), hmin = std::min(hmin, h), hmax = std::max(hmax, h);
  }
  // Draws two constant spectra, the one with parameter 0 nearest to the observer and the one with
  // parameter 1 behind it. The returned pen lets the caller tell data lines from frame and axes by
  // colour.
  auto render = [&](float front, float back, recording_surface& rec) {
    Tcollector_main c;
    c.set_data(0, 100, std::vector<float>(101, 0.0f));
    c.spectral_unit = spec_unit_type::wavenumber;
    c.plotpara->y_axis->data_min = 0;
    c.plotpara->y_axis->data_max = 1;
    c.list->spectra.push_back(wn_spectrum(0, 100, {front, front}, 0));
    c.list->spectra.push_back(wn_spectrum(0, 100, {back, back}, 1));
    c.plotpara->frame_mode = 32;
    drawing_target_scope scope(&rec, &rec, 0, 0, 2970, 2100);  // 10 pixels per mm
    c.do_plot();
    EXPECT_EQ(c.points_y, 2);
    EXPECT_EQ(c.p_axis->data_max, 1.0f);
    return c.plotpara->pen_data;
  };
  // Page pixels of a cube point: x axis 50 + 150 mm, parameter axis 35 + 150 mm.
  auto pixel = [&](double x, double y, double z) {
    double b = 0, h = 0;
    picture(x, y, z, b, h);
    const double mm_x = (b - bmin) * 150.0 / (bmax - bmin) + 50.0;
    const double mm_y = (h - hmin) * 150.0 / (hmax - hmin) + 35.0;
    return std::pair<double, double>{mm_x * 10.0, (210.0 - mm_y) * 10.0};
  };
  auto drawn_near = [&](const recording_surface& rec, std::int16_t pen, std::pair<double, double> p) {
    const colorref data = drawing().pen_info[static_cast<std::size_t>(pen)].color;
    for (const auto& l : rec.of_kind(primitive_kind::line)) {
      if (l.pen.color != data) continue;
      // Distance from the point to the segment: t is the foot of the perpendicular as a fraction
      // of the line, limited to its ends. A line of length 0 takes t = 0, which avoids a division
      // by zero. The limit of 2.5 pixels, a quarter of a millimetre, absorbs the rounding to whole
      // pixels.
      const double vx = l.x2 - l.x1, vy = l.y2 - l.y1, len2 = vx * vx + vy * vy;
      double t = len2 > 0 ? ((p.first - l.x1) * vx + (p.second - l.y1) * vy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      if (std::hypot(l.x1 + t * vx - p.first, l.y1 + t * vy - p.second) < 2.5) return true;
    }
    return false;
  };
  recording_surface high_front, low_front;
  // A front at height 1 appears between -0.2 and -0.233 in the picture, a back at height 0 between
  // -0.35 and -0.4, hence below the front line and hidden. With the heights exchanged the back
  // lies above the front and must be drawn.
  const std::int16_t pen = render(1, 0, high_front);
  render(0, 1, low_front);
  // Three places along the entries are tried, so a horizon that works only in the middle or only
  // near one end would be noticed.
  for (double x : {0.1, 0.5, 0.9}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(drawn_near(high_front, pen, pixel(x, 0, 1)));   // the front entry
    EXPECT_FALSE(drawn_near(high_front, pen, pixel(x, 1, 0)));  // the back, behind it
    EXPECT_TRUE(drawn_near(low_front, pen, pixel(x, 1, 1)));    // the back, above the front
  }
}

}  // namespace
