// Fit parameters made by list and position numbers, by names and by level,
// and the JSON exchange file of the fit parameter values.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "engine/fit_parameter_json.h"

namespace {

// Supplies the object lists that the creation functions look into and logs what they ask for.
// Positions here start at zero, while the creation functions take object positions from one:
// material 2 of a test row is Silver at index 1. Term positions are the exception and start at
// one.
struct fake_sources : fit_parameter_sources {
  struct material {
    std::string name;
    material_class kind;
    std::vector<std::string> terms;
  };
  struct par {
    std::string name;
    float best, factor;
  };
  // One material for each kind the tests tell apart. The rows of the creation table address them
  // by position, so reordering or inserting materials changes the expected results.
  std::vector<material> materials{{"Tabulated", material_class::other, {}},
                                  {"Silver", material_class::form_model, {"drude", "lorentz"}},
                                  {"Glass", material_class::nv_model, {"constant"}},
                                  {"Master", material_class::nv_master_model, {}},
                                  {"Mix", material_class::mixture, {}}};
  std::vector<int> stacks{3, 4};
  std::vector<par> parameters;
  std::vector<std::string> log;
  int repaints = 0;

  int no_materials() override { return static_cast<int>(materials.size()); }
  material_class material_kind(int p) override { return materials.at(p).kind; }
  int no_terms(int p) override { return static_cast<int>(materials.at(p).terms.size()); }
  // Ignores case, as the lookup of "SILVER" needs, and returns a position from zero, or -1 for an
  // unknown name.
  int material_position_by_name(const std::string& n) override {
    for (std::size_t i = 0; i < materials.size(); ++i)
      if (QString::fromStdString(materials[i].name).compare(QString::fromStdString(n), Qt::CaseInsensitive) == 0)
        return static_cast<int>(i);
    return -1;
  }
  // Compares exactly and counts from one, so "lorentz" in Silver gives 2, which ends up as index 1
  // in the logged call.
  int term_position_by_name(int p, const std::string& t) override {
    const auto& terms = materials.at(p).terms;
    for (std::size_t i = 0; i < terms.size(); ++i)
      if (terms[i] == t) return static_cast<int>(i) + 1;
    return -1;
  }
  int term_parameter_index_by_name(int, int, const std::string& n) override { return n == "plasma frequency" ? 2 : 0; }
  int no_stacks() override { return static_cast<int>(stacks.size()); }
  int no_layers(int s) override { return stacks.at(s); }
  // The layers of both stacks form one row: layer 0 of the second stack follows the 3 layers of
  // the first and gets 3 + 0 = 3.
  int layer_running_index(int s, int l) override { return (s == 0 ? 0 : stacks[0]) + l; }
  int no_spectra() override { return 2; }
  int no_master_parameters() override { return 1; }
  void new_fit_parameter(int a, int b, int c, int d, int e) override {
    std::ostringstream o;
    o << a << " " << b << " " << c << " " << d << " " << e;
    log.push_back(o.str());
  }
  void repaint_fit_parameter_grid() override { ++repaints; }
  bool object_command(const std::string& o, const std::string& c) override {
    log.push_back(o + ": " + c);
    return true;
  }
  void apply_fit_option_to_last_fitparameter(const std::string& o) override { log.push_back("option " + o); }
  int no_fit_parameters() override { return static_cast<int>(parameters.size()); }
  std::string fit_parameter_name(int i) override { return parameters.at(i).name; }
  // The value seen from outside is factor times best, and the setter below divides by the factor
  // to match. With factor 2, setting 8000 stores a best of 4000; the factor must not be zero.
  float fit_parameter_value(int i) override { return parameters.at(i).factor * parameters.at(i).best; }
  void set_fit_parameter_value_by_index(int i, float v) override { parameters.at(i).best = v / parameters.at(i).factor; }
};

TEST(fit_parameter_creation, by_list_and_position_numbers) {
  struct row {
    int list, object, sub, parameter;
    // The five numbers of the new_fit_parameter() call as the fake logs them, separated by spaces.
    const char* made;  // "" = nothing
    int repaints;
  };
  const row table[] = {
      {1, 2, 1, 5, "1 1 0 -1 5", 1},   // form-based model: kind 1 with the term
      {1, 3, 1, 5, "0 2 0 -1 5", 1},   // non-visual model: kind 0 carrying the term
      {1, 3, 2, 5, "", 1},             // no such term
      {1, 4, 0, 7, "0 3 -1 -1 7", 1},  // master model
      {1, 5, 0, 7, "0 4 -1 -1 7", 1},  // effective medium
      {1, 1, 1, 7, "", 1},             // a tabulated material makes nothing but repaints
      {1, 6, 1, 7, "", 0},
      {2, 2, 1, 3, "2 3 -1 -1 3", 1},  // running index counts the layers of stack 1 first
      {2, 1, 4, 3, "", 0},
      {2, 3, 1, 3, "", 0},
      {3, 2, 0, 1, "3 1 -1 -1 1", 1},
      {3, 3, 0, 1, "", 0},
      {4, 1, 9, 99, "4 0 -1 -1 -1", 1},  // whatever the parameter argument
      {4, 0, 0, 1, "", 0},
      {5, 1, 1, 1, "", 0},
  };
  for (const auto& r : table) {
    // A new fake for each row, so the log and the repaint count start empty and hold the effect of
    // one call.
    fake_sources s;
    create_fit_parameter(s, r.list, r.object, r.sub, 0, r.parameter);
    if (*r.made)
      EXPECT_EQ(s.log, std::vector<std::string>{r.made}) << r.list << " " << r.object;
    else
      EXPECT_TRUE(s.log.empty()) << r.list << " " << r.object;
    EXPECT_EQ(s.repaints, r.repaints) << r.list << " " << r.object;
  }
}

// Only the first two calls by name make a parameter; the five after them each break one condition
// and must leave the log untouched.
TEST(fit_parameter_creation, by_names_and_by_level) {
  fake_sources s;
  create_fit_parameter_by_name(s, "material", "SILVER", "lorentz", "x", "plasma frequency");
  create_fit_parameter_by_name(s, "material", "glass", "constant", "", "other");
  create_fit_parameter_by_name(s, "Material", "silver", "drude", "", "plasma frequency");  // list name exactly
  create_fit_parameter_by_name(s, "layers stack", "silver", "drude", "", "plasma frequency");
  create_fit_parameter_by_name(s, "material", "silver", "gauss", "", "plasma frequency");
  // By number the mixture does give a parameter, as the table above shows, but by name with a term
  // it gives none.
  create_fit_parameter_by_name(s, "material", "mix", "drude", "", "plasma frequency");
  create_fit_parameter_by_name(s, "material", "gold", "drude", "", "plasma frequency");
  EXPECT_EQ(s.log, (std::vector<std::string>{"1 1 1 -1 2", "0 2 0 -1 0"}));

  // Without this the entries made by name would precede the commands in the next comparison.
  s.log.clear();
  generate_fit_parameters_by_level(s, "Front", 2, "1,0,500");
  // The subobject comes before the level in the arguments: 3 is the subobject and 1 the level, as
  // the expected text shows.
  generate_fit_parameters_of_subobject_by_level(s, "Front", 3, 1, "6");
  EXPECT_EQ(s.log, (std::vector<std::string>{"Front: Generate fit parameters for level 2 with option 1,0,500",
                                             "Front: Generate fit parameters of subobject 3 for level 1 with option 6"}));
}

// Each test gets its own temporary folder, removed with the fixture, so no exchange file carries
// over from one test to the next.
class json_exchange : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a usable folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string file() const { return dir_.path().toStdString() + "/test_json.json"; }
  std::string read() const {
    std::ifstream in(file());
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before an
  // import reads it. Earlier content is replaced.
  void write(const std::string& text) const { std::ofstream(file()) << text; }
  QTemporaryDir dir_;
};

TEST_F(json_exchange, export_writes_one_line_with_a_member_per_parameter) {
  fake_sources s;
  // Covers quotes that need escaping, a factor and a repeated name. The file gets 4000 * 2 = 8000,
  // both Thickness members in list order, and 0.2f with the digits it has as a double.
  s.parameters = {{"Thickness", 112.5f, 1}, {"Drude \"wp\"", 4000.0f, 2}, {"Thickness", 0.2f, 1}};
  json_export_fit_parameters(s, file());
  EXPECT_EQ(read(), "{\"Thickness\":\"112.5\",\"Drude \\\"wp\\\"\":\"8000\",\"Thickness\":\"0.20000000298023224\"}");
}

TEST_F(json_exchange, import_sets_matching_parameters_and_a_round_trip_keeps_the_values) {
  fake_sources s;
  s.parameters = {{"Thickness", 112.5f, 1}, {"Omega", 4000.0f, 2}, {"Angle", 0.3f, 1}};
  json_export_fit_parameters(s, file());
  // Overwrites the values so that the checks below can pass only if the import really sets them.
  s.parameters[0].best = 1;
  s.parameters[1].best = 1;
  s.parameters[2].best = 1;
  EXPECT_EQ(json_import_fit_parameters(s, file()), 3);
  EXPECT_FLOAT_EQ(s.parameters[0].best, 112.5f);
  EXPECT_FLOAT_EQ(s.parameters[1].best, 4000.0f);  // a factor does not change a round trip
  EXPECT_FLOAT_EQ(s.parameters[2].best, 0.3f);

  write("{\"Angle\": 12.5, \"Thickness\": \"80\", \"Thickness\": \"90\", \"Unknown\": \"1\", \"Omega\": [1]}");
  // Angle and Thickness count, making 2. Unknown matches no parameter, the array for Omega is not
  // taken as a value, and the second Thickness is ignored.
  EXPECT_EQ(json_import_fit_parameters(s, file()), 2);
  EXPECT_FLOAT_EQ(s.parameters[2].best, 12.5f);  // a number value works like a string
  EXPECT_FLOAT_EQ(s.parameters[0].best, 80.0f);  // the first member of a key
  EXPECT_FLOAT_EQ(s.parameters[1].best, 4000.0f);
}

TEST_F(json_exchange, bad_files_change_nothing) {
  fake_sources s;
  s.parameters = {{"Thickness", 5.0f, 1}};
  // Has to come before the loop, whose first write() creates the file. A missing file throws,
  // while a file with unusable content just gives 0.
  EXPECT_THROW(json_import_fit_parameters(s, file()), std::runtime_error);  // missing file
  // In turn: an array at the top, an unclosed object, plain text, an empty file, a value that is
  // no number, and a matching name one level too deep.
  for (const char* text : {"[\"Thickness\", \"1\"]", "{\"Thickness\": \"1\"", "not json", "",
                           "{\"Thickness\": \"one\"}", "{\"x\": {\"Thickness\": \"1\"}}"}) {
    write(text);
    EXPECT_EQ(json_import_fit_parameters(s, file()), 0) << text;
    EXPECT_FLOAT_EQ(s.parameters[0].best, 5.0f) << text;
  }
  // The parent folders do not exist, so the file cannot be opened, and the export reports this by
  // throwing.
  EXPECT_THROW(json_export_fit_parameters(s, dir_.path().toStdString() + "/no/such/folder/x.json"),
               std::runtime_error);
}

}  // namespace
