// The material database commands of scripts ("select material from
// database", "save material to database", "update database lists") and the
// active layer stack view's material choice, run by a real engine on a
// material folder and on the configuration database in SQLite: the line
// runs, the material arrives in the configuration or in the database, and
// the database lists follow.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/engine_services.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "engine/tests/database_support.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"
#include "views/active_stack_views.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

bool board_has(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The material database window as the person uses it modally: the row of
// the material to pick is selected and OK pressed (nothing when the
// material is not listed, as after Cancel).
std::string material_to_pick;
class picking_window : public object_window {
 public:
  explicit picking_window(TDF_Database& browser) : browser_(browser) {}
  void set_geometry(int, int, int, int) override {}
  void get_geometry(int& l, int& t, int& w, int& h) const override { l = t = w = h = 0; }
  void set_caption(const std::string&) override {}
  void set_border_style(window_border_style) override {}
  void check_position_on_screen() override {}
  void show() override {}
  void show_modal() override {
    ++shown_modal;
    for (int r = 1; r <= browser_.count(); ++r)
      if (browser_.cell_name(r, 0) == material_to_pick) {
        browser_.select_row(r);
        browser_.modal_ok = true;
      }
  }
  void hide() override {}
  bool visible() const override { return false; }
  void save_settings_before_close() override {}
  void refresh() override {}
  static inline int shown_modal = 0;

 private:
  TDF_Database& browser_;
};

// The real part of the dielectric function a constant material holds.
float epsilon_of(vexor_object* m) {
  auto* df = dynamic_cast<nv_dielectric_function*>(m);
  return df && !df->real_data.empty() ? df->real_data[0] : -1.0f;
}

class MaterialScripts : public database_test {
 protected:
  const scoped_error_popups popups_{false};
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    message_board().clear();
    install_scripted_person(&previous_);
    use_sql_database = false;
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / ("material_scripts_" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "materials");
    fs::create_directories(folder_ / "coatings");
    saved_database_path_ = program_wide_settings().database_path;
    ASSERT_TRUE(m_.select_database(folder_.string()));
    db_ = fresh();
    ASSERT_TRUE(connect_test_database(*m_.MySQL_database_window, db_)) << m_.MySQL_database_window->last_error;
    material_to_pick.clear();
    picking_window::shown_modal = 0;
    set_object_window_factory([](vexor_object& o) -> std::unique_ptr<object_window> {
      if (auto* browser = dynamic_cast<TDF_Database*>(&o)) return std::make_unique<picking_window>(*browser);
      return nullptr;
    });
  }
  void TearDown() override {
    set_object_window_factory(nullptr);
    set_user_interaction_service(std::move(previous_));
    use_sql_database = false;
    program_wide_settings().database_path = saved_database_path_;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // A material made elsewhere and put into the folder (and the SQL tables
  // when asked), as another engine would.
  void store_elsewhere(const std::string& name, double n, bool in_sql) {
    Tdf_list other;
    other.set_database_path(folder_.string());
    stack_testing::constant_material(other, name, n);
    const int index = other.object_index(name);
    ASSERT_TRUE(other.database_export_single(index, "DF of", true));
    if (in_sql) {
      other.set_sql_store(m_.MySQL_database_window.get());
      ASSERT_TRUE(other.database_export_single_sql(index, "DF of", true));
    }
  }
  int row_of(const std::string& name) { return m_.the_df_list->object_index(name) + 1; }
  bool run(const std::string& line) { return m_.process_script_line(line); }

  TVEXOR_98_main m_;
  test_database db_;
  fs::path folder_;
  std::string saved_database_path_;
  std::unique_ptr<user_interaction> previous_;
};

}  // namespace

TEST_P(MaterialScripts, SavedMaterialArrivesInTheFolderAndTheListsFollow) {
  Tdf_list& list = *m_.the_df_list;
  stack_testing::constant_material(list, "Script film", 2.0);
  TDF_Database& browser = list.database_browser();
  EXPECT_EQ(browser.count(), 0);

  EXPECT_TRUE(run("save material to database, " + std::to_string(row_of("Script film"))));
  EXPECT_TRUE(fs::exists(folder_ / "materials" / "Script film.b"));
  EXPECT_TRUE(fs::exists(folder_ / "materials" / "Script film.oc"));
  ASSERT_EQ(browser.count(), 1);
  EXPECT_EQ(browser.cell_name(1, 0), "Script film");
  EXPECT_FALSE(m_.MySQL_database_window->material_exists("Script film"));

  // A material another program put into the folder is listed after the
  // lists are read again.
  store_elsewhere("Other film", 1.5, false);
  EXPECT_EQ(browser.count(), 1);
  EXPECT_TRUE(run("update database lists"));
  ASSERT_EQ(browser.count(), 2);
  EXPECT_EQ(browser.cell_name(2, 0), "Script film");
  EXPECT_EQ(browser.cell_name(1, 0), "Other film");

  // A row without a material writes nothing and says so.
  EXPECT_TRUE(run("save material to database, 99"));
  EXPECT_TRUE(board_has("row 99 holds no material"));
  EXPECT_EQ(browser.count(), 2);
}

TEST_P(MaterialScripts, SavedMaterialArrivesInTheSqlTables) {
  use_sql_database = true;
  stack_testing::constant_material(*m_.the_df_list, "Sql film", 3.0);
  EXPECT_TRUE(run("save material to database, " + std::to_string(row_of("Sql film"))));
  Tconfig_db_access& db = *m_.MySQL_database_window;
  ASSERT_TRUE(db.material_exists("Sql film"));
  EXPECT_EQ(db.object_type("Sql film"), "Imported dielectric function");

  // Another engine on the same database takes the material back with its values.
  TVEXOR_98_main other;
  ASSERT_TRUE(connect_test_database(*other.MySQL_database_window, db_));
  ASSERT_TRUE(other.the_df_list->database_import_flexible("Sql film"));
  EXPECT_FLOAT_EQ(epsilon_of(other.the_df_list->the_list.back().get()), 9.0f);
}

TEST_P(MaterialScripts, SelectedMaterialArrivesInTheConfiguration) {
  store_elsewhere("Picked film", 1.5, false);
  EXPECT_TRUE(run("update database lists"));
  material_to_pick = "Picked film";
  EXPECT_TRUE(run("select material from database"));
  EXPECT_EQ(picking_window::shown_modal, 1);
  const int row = row_of("Picked film");
  ASSERT_GT(row, 0);
  EXPECT_FLOAT_EQ(epsilon_of(m_.the_df_list->the_list[static_cast<std::size_t>(row - 1)].get()), 2.25f);

  // With the SQL tables in use the picked name is taken from them.
  use_sql_database = true;
  store_elsewhere("Sql picked", 2.0, true);
  EXPECT_TRUE(run("update database lists"));
  material_to_pick = "Sql picked";
  EXPECT_TRUE(run("select material from database"));
  ASSERT_GT(row_of("Sql picked"), 0);
  EXPECT_FLOAT_EQ(epsilon_of(m_.the_df_list->the_list[static_cast<std::size_t>(row_of("Sql picked") - 1)].get()),
                  4.0f);

  // A material of the folder that the SQL tables lack does not arrive, and
  // the board says so.
  store_elsewhere("Folder only", 1.2, false);
  EXPECT_TRUE(run("update database lists"));
  material_to_pick = "Folder only";
  const int before = m_.the_df_list->item_count();
  EXPECT_TRUE(run("select material from database"));
  EXPECT_EQ(m_.the_df_list->item_count(), before);
  EXPECT_TRUE(board_has("Folder only could not be imported from the SQL database"));

  // Nothing picked: nothing arrives. Nobody there: no window, and the board says why.
  material_to_pick = "Not listed";
  EXPECT_TRUE(run("select material from database"));
  EXPECT_EQ(m_.the_df_list->item_count(), before);
  auto headless = set_user_interaction_service(std::make_unique<headless_interaction>());
  material_to_pick = "Picked film";
  const int shown = picking_window::shown_modal;
  EXPECT_TRUE(run("select material from database"));
  EXPECT_EQ(picking_window::shown_modal, shown);
  EXPECT_TRUE(board_has("nobody is there to choose a material"));
  EXPECT_EQ(m_.the_df_list->item_count(), before);
  set_user_interaction_service(std::move(headless));
}

// Return on the material row of an active layer stack view lets the person
// pick a material from the database; it arrives in the configuration and
// becomes the material of that layer.
TEST_P(MaterialScripts, ActiveStackViewGivesThePickedMaterialToTheLayer) {
  store_elsewhere("Layer film", 1.8, false);
  Tlayer_controller& stack = *m_.stacks->stack(0);
  if (m_.views->page_count() == 0) m_.views->new_item("View list");
  TView_list* page = m_.views->page(0);
  auto* view = static_cast<active_layer_stack_view*>(page->new_item("Active layer stack view"));
  ASSERT_NE(view, nullptr);
  view->take_source(&stack);
  const int layer_row = 1;
  view->selected_sector_x = layer_row + 1;
  view->selected_sector_y = 2;
  material_to_pick = "Layer film";
  view->return_key_action();
  ASSERT_GT(row_of("Layer film"), 0);
  auto* layer = dynamic_cast<simple_layer*>(stack.item(layer_row - 1));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->material_name(), "Layer film");
  EXPECT_EQ(static_cast<const void*>(layer->df_ptr),
            static_cast<const void*>(dynamic_cast<dielectric_function_link*>(
                m_.the_df_list->the_list[static_cast<std::size_t>(row_of("Layer film") - 1)].get())));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, MaterialScripts, ::testing::Values(test_backend::sqlite),
                         [](const ::testing::TestParamInfo<test_backend>& info) { return backend_name(info.param); });
