// Layer stacks and materials between an engine and the configuration
// database (SQLite, MariaDB, ODBC): a stack's SQL export with its material
// check, taking a stored stack back as a new stack or in place of another
// one's layers, the drops onto the database window's grids, and the
// "SQL_load" view command.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "engine/config_db_engine.h"
#include "engine/drag_drop_routing.h"
#include "engine/tests/database_support.h"
#include "engine/engine_model.h"
#include "layers/layer_stack_list.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/material_list.h"

namespace {

bool board_has(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Normal-incidence reflectance and transmittance of a non-absorbing film
// of index n1 and thickness d (cm) between media n0 and n2 at wavenumber
// nu (1/cm), by the Airy sum:
//   r = (r01 + r12 e^{2i delta}) / (1 + r01 r12 e^{2i delta}),
//   t = t01 t12 e^{i delta} / (1 + r01 r12 e^{2i delta}),
//   r_ij = (n_i - n_j)/(n_i + n_j), t_ij = 2 n_i/(n_i + n_j), delta = 2 pi n1 d nu,
//   R = |r|^2, T = (n2/n0) |t|^2.
std::pair<double, double> airy(double n0, double n1, double n2, double d, double nu) {
  const std::complex<double> i(0.0, 1.0);
  const double r01 = (n0 - n1) / (n0 + n1), r12 = (n1 - n2) / (n1 + n2);
  const double t01 = 2 * n0 / (n0 + n1), t12 = 2 * n1 / (n1 + n2);
  const double delta = 2 * M_PI * n1 * d * nu;
  const std::complex<double> den = 1.0 + r01 * r12 * std::exp(2.0 * i * delta);
  const std::complex<double> r = (r01 + r12 * std::exp(2.0 * i * delta)) / den;
  const std::complex<double> t = t01 * t12 * std::exp(i * delta) / den;
  return {std::norm(r), n2 / n0 * std::norm(t)};
}

const char* const film = "TiO2 'rutile' 50%_x";
const char* const air = "Air";

class StackDatabase : public database_test {
 protected:
  const scoped_error_popups popups_{false};
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    message_board().clear();
    ui().clear_log();
    use_sql_database = false;
    db_ = fresh();
    ASSERT_TRUE(connect_test_database(*a_.MySQL_database_window, db_)) << a_.MySQL_database_window->last_error;
    ASSERT_TRUE(connect_test_database(*b_.MySQL_database_window, db_)) << b_.MySQL_database_window->last_error;
  }
  // A film of the given material on engine a's first stack, between two
  // "Air" halfspaces; the materials exported to the database when asked.
  Tlayer_controller& film_stack(bool export_film) {
    Tdf_list& list = *a_.the_df_list;
    auto* n1 = stack_testing::constant_material(list, film, 2.4);
    auto* n0 = stack_testing::constant_material(list, air, 1.0);
    if (export_film) {
      EXPECT_TRUE(list.database_export_single_sql(list.object_index(film), "DF of", true));
    }
    Tlayer_controller& s = *a_.stacks->stack(0);
    s.the_df_list = &list;
    static_cast<simple_layer*>(s.item(0))->df_ptr = n0;
    static_cast<simple_layer*>(s.item(s.item_count() - 1))->df_ptr = n0;
    s.grid_row = s.item_count();
    // Two films of one material, 60 nm on top of 20 nm: optically one 80 nm film.
    for (float d : {60e-7f, 20e-7f}) {
      s.grid_row = s.item_count();
      auto* layer = dynamic_cast<simple_layer*>(s.new_item("Simple layer"));
      layer->df_ptr = n1;
      layer->thickness = d;
    }
    return s;
  }
  test_database db_;
  TVEXOR_98_main a_, b_;
};

}  // namespace

TEST_P(StackDatabase, ExportedStackComesBackAsNewStackAndInPlaceOfAnother) {
  Tlayer_controller& s = film_stack(true);
  ui().queue_answer("4.98");
  ui().queue_answer("Low-e 'A' 100% TiO₂ on α-Si");
  ui().queue_answer("glass_tag");
  ASSERT_TRUE(s.export_stack_to_sql(false));
  const auto rows = a_.MySQL_database_window->show_all_layer_stacks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].description, "Low-e 'A' 100% TiO₂ on α-Si");
  EXPECT_EQ(rows[0].tag, "glass_tag");
  // The row holds the binary stack file of this generation.
  const auto data = a_.MySQL_database_window->layer_stack_data(rows[0].idx);
  ASSERT_TRUE(data && data->size() > 4);
  float generation = 0.0f;
  std::memcpy(&generation, data->data(), 4);
  EXPECT_NEAR(generation, 4.98, 1e-4);

  // Engine b has no materials: the film's material comes from the SQL tables.
  Tdf_list& list_b = *b_.the_df_list;
  auto* air_b = stack_testing::constant_material(list_b, air, 1.0);
  ASSERT_TRUE(take_database_layer_stack(b_, rows[0].idx, nullptr));
  EXPECT_FALSE(use_sql_database);
  ASSERT_EQ(b_.stacks->item_count(), 2);
  Tlayer_controller& taken = *b_.stacks->stack(1);
  EXPECT_EQ(taken.object_name, "Low-e 'A' 100% TiO₂ on α-Si");
  ASSERT_EQ(taken.item_count(), 4);
  // The layers in their order.
  for (int k : {1, 2}) {
    auto* layer = dynamic_cast<simple_layer*>(taken.item(k));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->material_name(), film);
    EXPECT_FLOAT_EQ(layer->thickness, k == 1 ? 60e-7f : 20e-7f);
  }
  EXPECT_TRUE(list_b.object_exists(film));
  for (int k : {0, 3}) static_cast<simple_layer*>(taken.item(k))->df_ptr = air_b;
  // The optics of the stack that came back against the closed form of one 80 nm film.
  for (float nu : {12000.0f, 18000.0f, 25000.0f}) {
    const auto [R, T] = airy(1.0, 2.4, 1.0, 80e-7, nu);
    const auto got = stack_testing::compute(taken, nu, 0.0f, 0);
    EXPECT_NEAR(got.R, R, 2e-4) << nu;
    EXPECT_NEAR(got.T, T, 2e-4) << nu;
  }

  // In place of another stack: its name stays, its layers are the stored ones.
  Tlayer_controller& standard = *b_.stacks->stack(0);
  standard.grid_row = standard.item_count();
  standard.new_item("Simple layer");
  standard.new_item("Simple layer");
  const std::string name = standard.object_name;
  ASSERT_TRUE(take_database_layer_stack(b_, rows[0].idx, &standard));
  EXPECT_EQ(standard.object_name, name);
  ASSERT_EQ(standard.item_count(), 4);
  EXPECT_EQ(dynamic_cast<simple_layer*>(standard.item(1))->material_name(), film);
  EXPECT_FLOAT_EQ(dynamic_cast<simple_layer*>(standard.item(1))->thickness, 60e-7f);
  EXPECT_FALSE(use_sql_database);
  // A row that does not exist changes nothing.
  EXPECT_FALSE(take_database_layer_stack(b_, rows[0].idx + 100, nullptr));
  EXPECT_EQ(b_.stacks->item_count(), 2);
}

TEST_P(StackDatabase, StackWithAMaterialMissingFromTheDatabaseIsNotStored) {
  Tlayer_controller& s = film_stack(false);
  ASSERT_FALSE(s.export_stack_to_sql(false));
  EXPECT_TRUE(a_.MySQL_database_window->show_all_layer_stacks().empty());
  EXPECT_TRUE(board_has(std::string("Error: ") + film + " not in database!"));
  // A stack outside an engine's list has no database and is not exported.
  Tlayer_stack_list loose;
  EXPECT_FALSE(loose.new_layer_stack()->export_stack_to_sql(false));
}

TEST_P(StackDatabase, DropsOntoTheDatabaseGridsStoreTheDraggedObject) {
  Tlayer_controller& s = film_stack(false);
  vexor_object* material = a_.the_df_list->object_from_name(film);
  ASSERT_NE(material, nullptr);
  drop_target grid;
  grid.kind = drop_target::control::data_grid;
  grid.name = "material_selection";
  drag_source d;
  d.source = material;
  ASSERT_TRUE(process_dragdrop(a_, d, grid, 10, 10));
  EXPECT_TRUE(a_.MySQL_database_window->material_exists(film));
  // A stack dropped on the material grid is no material: not taken.
  d.source = &s;
  EXPECT_FALSE(process_dragdrop(a_, d, grid, 10, 10));
  grid.name = "layer_stack_selection";
  ASSERT_TRUE(process_dragdrop(a_, d, grid, 10, 10));
  ASSERT_EQ(a_.MySQL_database_window->show_all_layer_stacks().size(), 1u);
}

TEST_P(StackDatabase, SqlLoadCommandLoadsTheFileAndRecordsItsRow) {
  a_.sql_database_name = "Stored one";
  a_.sql_database_description = "with a film";
  film_stack(false);
  const auto idx = generate_new_record_and_save(a_);
  ASSERT_TRUE(idx);
  // Loading the row (on SQL Server through the view command) brings the stack.
  ASSERT_TRUE(load_from_record(b_, *idx));
  EXPECT_EQ(b_.sql_database_name, "Stored one");
  EXPECT_EQ(b_.MySQL_database_window->database_configuration_idx, *idx);
  EXPECT_EQ(b_.stacks->stack(0)->item_count(), 4);
  EXPECT_TRUE(b_.view_command.empty());

  // The command itself: too short, or a file that is not there, loads nothing.
  EXPECT_FALSE(process_sql_load_command(b_, "SQL_load "));
  EXPECT_FALSE(process_sql_load_command(b_, "SQL_load " + temporary_filename_in_user_folder()));
  const std::string file = temporary_filename_in_user_folder();
  ASSERT_TRUE(a_.save_configuration_file(file));
  TVEXOR_98_main c;
  c.MySQL_database_window->sql_load_row = quor_row{*idx, "Stored one", "with a film", "", "", "", 1.0f, 0};
  ASSERT_TRUE(process_sql_load_command(c, "SQL_load " + file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(c.sql_database_description, "with a film");
  EXPECT_EQ(c.MySQL_database_window->database_configuration_idx, *idx);
  EXPECT_NE(c.view_command_info.find("   SQL import: Stored one"), std::string::npos);
}

INSTANTIATE_DATABASE_TESTS(StackDatabase);
