/*
 * Tests writing fit parameter values to text, a name line followed by a value line, and reading
 * them back by name. A plain vector behind the fit_parameter_values interface supplies names,
 * values and factors, and receives the imported best values. A failed import must return false and
 * give an error text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/test_folder.h"
#include "fitting/parameter_value_files.h"

namespace {

struct parameter {
  std::string name;
  float best_value, factor;
};

class test_parameters : public fit_parameter_values {
 public:
  std::vector<parameter> p;
  int no_fit_parameters() const override { return static_cast<int>(p.size()); }
  std::string fit_parameter_name(int i) const override { return p[static_cast<std::size_t>(i)].name; }
  float fit_parameter_value(int i) const override {
    return p[static_cast<std::size_t>(i)].best_value * p[static_cast<std::size_t>(i)].factor;
  }
  float fit_parameter_factor(int i) const override { return p[static_cast<std::size_t>(i)].factor; }
  // Takes the value without its factor, whereas fit_parameter_value returns the product. The
  // import therefore has to divide: 125 in the file with factor 1e7 becomes 1.25e-5.
  void set_fit_parameter_best_value(int i, float v) override { p[static_cast<std::size_t>(i)].best_value = v; }
};

}  // namespace

TEST(ParameterValueFiles, FileRoundTripKeepsValuesWithFactors) {
  test_parameters out;
  out.p = {{"d1", 1.25e-5f, 1e7f}, {"eps", 3.5f, 1.0f}, {"Osc: f", -0.125f, 1.0f}};
  EXPECT_EQ(fpv_text(out), "d1\r\n125\r\neps\r\n3.5\r\nOsc: f\r\n-0.125\r\n");
  const std::string file = (std::filesystem::temp_directory_path() / "fitlists_values.fpv").string();
  ASSERT_TRUE(fpv_export(file, out));
  test_parameters in;
  // The order differs from the exported one, so only matching by name can fill these correctly.
  // "other" is not in the file and has to keep its 7.
  in.p = {{"eps", 0, 1}, {"d1", 0, 1e7f}, {"Osc: f", 0, 1}, {"other", 7, 1}};
  ASSERT_TRUE(fpv_import(file, in));
  std::filesystem::remove(file);
  EXPECT_FLOAT_EQ(in.p[0].best_value, 3.5f);
  EXPECT_FLOAT_EQ(in.p[1].best_value, 1.25e-5f);
  EXPECT_FLOAT_EQ(in.p[2].best_value, -0.125f);
  EXPECT_FLOAT_EQ(in.p[3].best_value, 7);
}

TEST(ParameterValueFiles, ImportRules) {
  test_parameters t;
  t.p = {{"a", 0, 1}, {"a", 0, 1}, {"b", 0, 1}, {"c", 0, 1}};
  // "b" is followed by a name, not a number; the last line "c" is only a value.
  const int set = fpv_import_from_stringlist({"A", "9", "a", "2", "b", "a", "x", "c"}, t);
  EXPECT_EQ(set, 1);
  EXPECT_FLOAT_EQ(t.p[0].best_value, 2);  // only the first of two equal names
  EXPECT_FLOAT_EQ(t.p[1].best_value, 0);
  EXPECT_FLOAT_EQ(t.p[2].best_value, 0);
  EXPECT_FLOAT_EQ(t.p[3].best_value, 0);

  test_parameters none;
  std::string error;
  EXPECT_FALSE(fpv_import("/nonexistent/folder/v.fpv", none, &error));
  EXPECT_FALSE(error.empty());
}

// A 2 GiB file (sparse) is refused at once with the fit parameter set's
// limit, and no value changes.
TEST(ParameterValueFiles, HugeFileIsRefusedBeforeItIsRead) {
  const auto dir = make_test_folder("fitting_huge");
  const auto file = dir / "huge.fpv";
  { std::ofstream(file, std::ios::binary) << "d1\r\n125\r\n"; }
  // The file still begins with a valid pair for "d1", so reading it would replace the 7 checked
  // below. The 64-bit operand is needed because 2 << 30 does not fit a 32-bit int.
  std::filesystem::resize_file(file, std::uint64_t{2} << 30);
  EXPECT_TRUE(in_bounded_child([&] {
    test_parameters in;
    in.p = {{"d1", 7, 1e7f}};
    std::string error;
    return !fpv_import(file.string(), in, &error) && error.find("fit parameter set") != std::string::npos &&
           error.find("at most 4 MB") != std::string::npos && in.p[0].best_value == 7.0f;
  })) << "the huge file was read (or not refused with its limit)";
  std::filesystem::remove_all(dir);
}
