// Active grids, script grids, the configuration jump list, the script
// collection, the spectrometer view and the measurement series panel, on the
// recording surface with a fake engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/folders.h"
#include "core/generations.h"
#include "core/form_object.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "views/active_grids.h"
#include "views/button_views.h"
#include "views/device_views.h"
#include "views/jump_list_views.h"
#include "views/script_views.h"
#include "views/tests/emf_test_support.h"
#include "views/tests/view_test_support.h"

namespace {

// An engine with the view command, a device list and the series state.
class device_engine : public fake_engine, public view_button_engine {
 public:
  std::string command = "untouched";
  std::vector<std::unique_ptr<Tgeneric_vexor_object>> devices;
  std::vector<device_kind> kinds;
  bool trigger_on = false;
  std::vector<std::string> device_calls, object_commands;
  series_panel_state series;
  std::string sample = "none";
  std::string downloaded_address, downloaded_file;

  void set_view_command(const std::string& c) override { command = c; }
  void toggle_automation_timer() override {}
  bool automation_timer_is_on() const override { return false; }
  std::int64_t automation_time_ms() const override { return 0; }
  void show_next_view() override {}
  void show_previous_view() override {}
  std::string configuration_folder() const override { return {}; }
  std::string template_base_address() const override { return "https://templates.example/"; }
  bool download_from_website(const std::string& address, const std::string& file) override {
    downloaded_address = address;
    downloaded_file = file;
    return true;
  }

  void add_device(const std::string& name, device_kind kind) {
    devices.push_back(std::make_unique<Tgeneric_vexor_object>(name));
    kinds.push_back(kind);
  }
  int view_device_count() override { return static_cast<int>(devices.size()); }
  vexor_object* view_device_at(int i) override { return devices[static_cast<std::size_t>(i)].get(); }
  int view_device_position(const vexor_object* d) override {
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (devices[i].get() == d) return static_cast<int>(i);
    return -1;
  }
  device_state view_device_state(vexor_object* d) override {
    device_state s;
    s.kind = kinds[static_cast<std::size_t>(view_device_position(d))];
    s.trigger_active = trigger_on;
    s.spoken_number = "42";
    return s;
  }
  void view_device_dark_spectrum(vexor_object* d) override { device_calls.push_back("dark " + d->object_name); }
  void view_device_reference_spectrum(vexor_object* d) override {
    device_calls.push_back("reference " + d->object_name);
  }
  series_panel_state view_measurement_series() override { return series; }
  void set_view_measurement_series(const series_panel_state& s) override { series = s; }
  void set_view_sample_description(const std::string& t) override { sample = t; }
  bool object_command(const std::string& name, const std::string& command_text) override {
    object_commands.push_back(name + ": " + command_text + " (" + sample + ")");
    return true;
  }
};

// Scripted answers and a script runner that records what it is given.
class ActiveViews : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = 0.1f;  // a 1000 x 1000 pixel surface
    pixel_factor_y = 0.1f;
    use_translations = false;
    ui = &install_headless(&previous_ui);
    previous_runner = script_runner();
    script_runner().execute_script = [this](vexor_object*, const std::vector<std::string>& lines) {
      scripts.push_back(lines);
      return true;
    };
  }
  void TearDown() override {
    set_user_interaction_service(std::move(previous_ui));
    script_runner() = previous_runner;
  }
  template <class T>
  std::unique_ptr<T> reloaded(T& e, float generation = current_object_generation) {
    object_stream s;
    {
      generation_override g(generation);
      e.store_config(s);
    }
    file_object_version = generation;
    object_stream in(s.take_bytes());
    auto back = std::make_unique<T>();
    back->the_boss = e.the_boss;
    back->load_config(in);
    EXPECT_TRUE(in.at_end());
    return back;
  }

  device_engine engine;
  recording_surface canvas;
  headless_interaction* ui = nullptr;
  std::unique_ptr<user_interaction> previous_ui;
  view_script_runner previous_runner;
  std::vector<std::vector<std::string>> scripts;
};

TEST_F(ActiveViews, ActiveGridKeysMoveTheSelectionWithinTheGrid) {
  active_view_grid g;
  g.the_boss = &engine;
  EXPECT_EQ(g.sectors_x(), 10);
  struct step {
    const char* command;
    int x, y;
    bool redraw;
  };
  // From (1, 1): the edges hold the selection; unknown commands do nothing.
  const step steps[] = {{"cursor left", 1, 1, true},  {"cursor up", 1, 1, true},   {"cursor right", 2, 1, true},
                        {"cursor down", 2, 2, true},  {"f6", 2, 2, false},        {"Cursor left", 2, 2, false},
                        {"+", 2, 2, true},            {"7", 2, 2, true},          {"0", 2, 2, false}};
  for (const auto& s : steps) {
    const int before = engine.plots;
    g.execute_command(s.command);
    EXPECT_EQ(g.selected_sector_x, s.x) << s.command;
    EXPECT_EQ(g.selected_sector_y, s.y) << s.command;
    EXPECT_EQ(engine.plots - before, s.redraw ? 1 : 0) << s.command;
  }
  for (int i = 0; i < 12; ++i) g.execute_command("cursor right");
  EXPECT_EQ(g.selected_sector_x, 10);
  // Return on a plain grid names the selected cell.
  g.selected_sector_x = 3;
  g.selected_sector_y = 2;
  ui->clear_log();
  g.execute_command("return");
  ASSERT_EQ(ui->log().size(), 1u);
  EXPECT_EQ(ui->log()[0].text, "Return key pressed\n\rSector x: 3\n\rSector y: 2");
}

TEST_F(ActiveViews, ActiveGridClickSelectsTakesTheKeyboardAndDrawsTheSelection) {
  active_view_grid g;
  g.the_boss = &engine;
  g.left = 1000;
  g.top = 1000;
  g.width = 4000;  // 400 px, 40 px per column
  g.height = 2000;  // 200 px, 20 px per row
  g.click(100 + 95, 100 + 45, false);  // column 3, row 3
  EXPECT_EQ(g.selected_sector_x, 3);
  EXPECT_EQ(g.selected_sector_y, 3);
  EXPECT_EQ(engine.active, &g);
  EXPECT_EQ(ui->log().size(), 1u);  // the Return message
  g.has_keyboard_focus = true;
  g.draw(canvas);
  const auto rects = canvas.of_kind(primitive_kind::rectangle);
  // The red frame, 100 cells, the selected cell once more in red.
  ASSERT_EQ(rects.size(), 102u);
  EXPECT_EQ(rects[0].pen.color, make_rgb(255, 0, 0));
  EXPECT_EQ(rects[0].x1, 99);
  EXPECT_EQ(rects[0].y2, 302);
  int red_cells = 0;
  for (std::size_t i = 1; i < rects.size(); ++i)
    if (rects[i].brush.color == make_rgb(255, 0, 0)) {
      ++red_cells;
      EXPECT_EQ(rects[i].x1, 100 + 2 * 40);
      EXPECT_EQ(rects[i].y1, 100 + 2 * 20);
    }
  EXPECT_EQ(red_cells, 1);
  // Cell texts "column, row", centred in the column, a fifth of a row below its top.
  const auto texts = canvas.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 100u);
  const auto& t = texts[2 * 10 + 1];  // column 3, row 2
  EXPECT_EQ(t.text, "3, 2");
  EXPECT_EQ(t.font.cell_height, 12);  // 0.6 of a 20 px row
  // Recording surface: 6 px per character, so 24 px wide, centred on x = 200.
  EXPECT_EQ(t.x1, 200 - 12);
}

TEST_F(ActiveViews, ScriptGridRunsCellScriptsAndStoresCaptionBeforeScript) {
  script_grid g;
  g.the_boss = &engine;
  g.left = 0;
  g.top = 0;
  g.width = 5000;  // 500 px: 50 px per column
  g.height = 500;
  ASSERT_EQ(g.caption_array.size(), 10u);
  g.caption_array[0][0] = "Start";
  g.script_array[0][0] = "start fit\r\nupdate";
  g.caption_array[4][0] = "E";
  g.click(10, 20, false);  // left half of column 1
  EXPECT_EQ(g.selected_sector_x, 1);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], (std::vector<std::string>{"start fit", "update"}));
  EXPECT_EQ(g.text(1, 1), "Start");
  // Stored and read back cell by cell.
  auto back = reloaded(g);
  EXPECT_EQ(back->caption_array, g.caption_array);
  EXPECT_EQ(back->script_array, g.script_array);
  EXPECT_EQ(back->selected_sector_x, 1);
  // 10 x 1 -> 5 x 2: the first five captions stay, row 2 is empty.
  g.take_dialog_values("5", "2", "0", "0", "0", "0", "0", "0", true, false, 0, 0, false);
  ASSERT_EQ(g.caption_array.size(), 5u);
  EXPECT_EQ(g.caption_array[0], (std::vector<std::string>{"Start", ""}));
  EXPECT_EQ(g.caption_array[4], (std::vector<std::string>{"E", ""}));
  // A selection left outside by a smaller grid runs nothing.
  g.selected_sector_x = 9;
  g.return_key_action();
  EXPECT_EQ(scripts.size(), 1u);
}

// On a small element a cell text wider than its cell is drawn whole in a
// smaller font instead of being cut to its first letters; only a text that
// does not fit even at the smallest readable font is cut.
TEST_F(ActiveViews, CellTextsShrinkToFitTheirCells) {
  script_grid g;
  g.left = 0;
  g.top = 0;
  g.width = 2000;   // 200 px: 50 px per column, 48 px of room
  g.height = 1000;  // 100 px: 50 px per row, font 30 px (15 px per character here)
  g.take_dialog_values("4", "2", "0", "0", "0", "0", "0", "0", true, false, 0, 0, false);
  g.caption_array[0][0] = "Fit";                        // 45 px: as it is
  g.caption_array[1][0] = "Fit level";                  // 135 px at 30 px
  g.caption_array[2][0] = "A very long material name";  // too long even at 8 px
  g.draw(canvas);
  const auto texts = canvas.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "Fit");
  EXPECT_EQ(texts[0].font.cell_height, 30);
  EXPECT_EQ(texts[1].text, "Fit level");
  EXPECT_EQ(texts[1].font.cell_height, 10);  // 30 x 48 / 135
  EXPECT_EQ(texts[2].font.cell_height, 8);
  EXPECT_EQ(texts[2].text, "A very long ");  // 12 characters of 4 px
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const int cell_left = 50 * static_cast<int>(k);
    const int w = static_cast<int>(texts[k].text.size()) * texts[k].font.cell_height / 2;
    EXPECT_GE(texts[k].x1, cell_left) << k;
    EXPECT_LE(texts[k].x1 + w, cell_left + 50) << k;
    // Centred in the row's height (the baseline lies 0.8 of the font below the text's top).
    EXPECT_NEAR(texts[k].y1 - 0.3 * texts[k].font.cell_height, 25.0, 1.5) << k;
  }
}

TEST_F(ActiveViews, ScriptGridPasteEditsTheCellUnderThePoint) {
  script_grid g;
  g.left = 0;
  g.top = 0;
  g.width = 5000;
  g.height = 500;
  for (const char* a : {"Fit", "start fit", "yes", "255"}) ui->queue_answer(a);
  g.paste_action(120, 10);  // column 3
  EXPECT_EQ(g.selected_sector_x, 3);
  EXPECT_EQ(g.caption_array[2][0], "Fit");
  EXPECT_EQ(g.script_array[2][0], "start fit");
  EXPECT_EQ(g.fill_color[2][0], make_rgb(255, 0, 0));
  ui->clear_log();
  g.paste_action(120, 60);  // below the grid
  EXPECT_TRUE(ui->log().empty());
}

TEST_F(ActiveViews, CraftedScriptGridRecordsAreRefused) {
  script_grid g;
  object_stream s;
  {
    generation_override gen(current_object_generation);
    g.store_config(s);
  }
  auto bytes = s.take_bytes();
  // The sector counts follow the rectangle part; claim 50000 x 50000 cells.
  object_stream probe;
  {
    generation_override gen(current_object_generation);
    static_cast<rectangle&>(g).rectangle::store_config(probe);
  }
  const std::size_t at = probe.bytes().size();
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 4; ++b) bytes[at + 4 * k + b] = static_cast<std::uint8_t>((50000 >> (8 * b)) & 0xFF);
  file_object_version = current_object_generation;
  object_stream in(bytes);
  script_grid back;
  EXPECT_THROW(back.load_config(in), stream_error);
}

TEST_F(ActiveViews, JumpListFoldsOnItsTitleAndResolvesEntries) {
  jump_to_configuration_list j;
  j.the_boss = &engine;
  j.left = 0;
  j.top = 1000;
  j.height = 200;  // 20 px font: title band 30 px, entry lines 22 px
  j.targets.anzahl_vokabeln_plus();
  j.targets.anzahl_vokabeln_plus();
  j.targets.set_wort(1, 1, "Float glass");
  j.targets.set_wort(1, 2, "  /data/float.vx2 ");
  j.targets.set_wort(2, 1, "Template");
  j.targets.set_wort(2, 2, "(website) sub\\a.vx2");
  j.draw(canvas);
  const auto texts = canvas.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "Dummy name   \u25B2");
  EXPECT_TRUE(texts[0].font.bold);
  EXPECT_EQ(texts[1].text, "Float glass");
  EXPECT_FALSE(texts[1].font.bold);
  EXPECT_EQ(j.select_height, 660);  // three rows of 22 px
  // The first entry line starts 30 px below the top (pixel 100).
  j.click(5, 131, false);
  EXPECT_EQ(engine.command, "Load /data/float.vx2");
  j.click(5, 153, false);
  EXPECT_EQ(engine.downloaded_address, "https://templates.example/sub/a.vx2");
  EXPECT_EQ(engine.downloaded_file, file_in_application_directory("___configuration_download.vx2"));
  EXPECT_EQ(engine.command, "Load " + engine.downloaded_file);
  // The title band folds and unfolds.
  j.display_mode = 2;
  j.click(5, 120, false);
  EXPECT_EQ(j.display_mode, -1);
  canvas.clear();
  j.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Dummy name   \u25BC"}));
  EXPECT_EQ(j.select_height, 220);
  j.click(5, 120, false);
  EXPECT_EQ(j.display_mode, 2);
  // Stored with its table.
  auto back = reloaded(j);
  EXPECT_EQ(back->targets.meine_liste(), j.targets.meine_liste());
  EXPECT_EQ(back->display_mode, 2);
}

TEST_F(ActiveViews, ScriptCollectionRunsTheEntrysLines) {
  script_collection c;
  c.the_boss = &engine;
  c.top = 0;
  c.height = 100;  // 10 px font: title band 15 px, entry lines 11 px
  c.targets.anzahl_vokabeln_plus();
  c.targets.set_wort(1, 1, "Fit");
  c.targets.set_wort(1, 2, " start fit\nwait until fit stopped ");
  c.click(0, 16, false);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], (std::vector<std::string>{"start fit", "wait until fit stopped"}));
  c.click(0, 30, false);  // below the last entry: nothing
  EXPECT_EQ(scripts.size(), 1u);
  EXPECT_EQ(engine.command, "untouched");
}

TEST_F(ActiveViews, SpectrometerViewMeasuresBelowItsMiddleAndKeepsItsDevice) {
  engine.add_device("Shutter", view_engine::device_kind::peripheral);
  engine.add_device("MCS 1", view_engine::device_kind::spectrometer);
  spectrometer_view v;
  v.the_boss = &engine;
  v.left = 1000;
  v.top = 1000;
  v.width = 2000;
  v.height = 2000;  // pixels 100..300, middle at 200
  v.take_source(engine.devices[1].get());
  EXPECT_EQ(v.name, "MCS 1");
  v.click(150, 200, false);
  EXPECT_TRUE(engine.device_calls.empty());
  v.click(150, 201, false);
  v.click(250, 201, false);
  EXPECT_EQ(engine.device_calls, (std::vector<std::string>{"dark MCS 1", "reference MCS 1"}));
  const auto log = ui->log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, "Prepare dark measurement of spectrometer MCS 1. Press OK when ready!");
  EXPECT_EQ(log[3].text, "Background measurement of spectrometer MCS 1 finished!");
  // The device is stored by its position and found again.
  auto back = reloaded(v);
  EXPECT_EQ(back->list_index, 1);
  back->update_pointers();
  EXPECT_EQ(back->the_spectrometer, engine.devices[1].get());
  EXPECT_FALSE(v.delete_ok(*engine.devices[1]));
  EXPECT_TRUE(v.delete_ok(*engine.devices[0]));
  // Without a device -1 is stored and nothing is bound.
  spectrometer_view none;
  none.the_boss = &engine;
  auto unbound = reloaded(none);
  EXPECT_EQ(unbound->list_index, -1);
  unbound->update_pointers();
  EXPECT_EQ(unbound->the_spectrometer, nullptr);
  EXPECT_EQ(unbound->column_name(1), "No reference");
}

TEST_F(ActiveViews, SpectrometerViewDrawsPeripheralsAsTexts) {
  engine.add_device("Trigger 1", view_engine::device_kind::trigger);
  engine.add_device("Voice", view_engine::device_kind::speech_reader);
  spectrometer_view v;
  v.the_boss = &engine;
  v.left = 1000;
  v.top = 1000;
  v.width = 2000;
  v.height = 2000;
  v.take_source(engine.devices[0].get());
  for (bool on : {true, false}) {
    engine.trigger_on = on;
    canvas.clear();
    v.draw(canvas);
    const auto t = canvas.of_kind(primitive_kind::text);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "Trigger 1");
    EXPECT_EQ(t[0].text_color, on ? make_rgb(255, 0, 0) : make_rgb(128, 128, 128));
    EXPECT_EQ(t[0].font.cell_height, 50);  // a quarter of the height
    EXPECT_EQ(t[0].y1 - 40, 120);          // top at 10 % (the recording surface's ascent is 0.8 of the cell)
  }
  engine.device_calls.clear();
  v.click(150, 250, false);  // peripherals take no clicks
  EXPECT_TRUE(engine.device_calls.empty());
  v.take_source(engine.devices[1].get());
  canvas.clear();
  v.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"42"}));
}

TEST_F(ActiveViews, DevicePicturesFollowTheEmptyFlagGate) {
  measurement_series_view m;
  m.the_metafile.assign(emf_writer(100, 50).ellipse(0, 0, 100, 50).bytes());
  m.empty = false;
  auto now = reloaded(m, 2.72f);
  EXPECT_FALSE(now->empty);
  EXPECT_EQ(now->the_metafile.bytes(), m.the_metafile.bytes());
  auto old = reloaded(m, 2.71f);  // the picture follows the base directly
  EXPECT_FALSE(old->empty);
  EXPECT_EQ(old->the_metafile.bytes(), m.the_metafile.bytes());
  m.empty = true;
  EXPECT_TRUE(reloaded(m, 2.72f)->empty);
}

TEST_F(ActiveViews, MeasurementSeriesRunsItsScriptsInOrder) {
  measurement_series_view m;
  m.the_boss = &engine;
  m.left = 0;
  m.top = 0;
  m.width = 10000;  // 1000 px
  m.height = 10000;
  engine.series = {"Glass", "S12", 3, 0};
  const int acquire_x = 700, acquire_y = 600;
  m.click(acquire_x, acquire_y, false);
  m.click(acquire_x, acquire_y, false);
  m.click(acquire_x, acquire_y, false);
  EXPECT_EQ(engine.object_commands,
            (std::vector<std::string>{"measurement series prepare new series: execute (none)",
                                      "measurement series measurement script: execute (S12_1)",
                                      "measurement series measurement script: execute (S12_2)",
                                      "measurement series measurement script: execute (S12_3)"}));
  EXPECT_EQ(engine.series.count, 3);
  // The fourth asks whether to save; no starts a new series.
  ui->clear_log();
  ui->queue_answer("no");
  m.click(acquire_x, acquire_y, false);
  ASSERT_FALSE(ui->log().empty());
  EXPECT_EQ(ui->log()[0].text, "Series is finished, Want to save results before starting a new series?");
  EXPECT_EQ(engine.series.count, 1);
  // Repeat measurement and repeat fit in the bottom band; the title band ignores clicks.
  engine.object_commands.clear();
  m.click(100, 900, false);
  m.click(900, 900, false);
  m.click(500, 150, false);
  EXPECT_EQ(engine.object_commands, (std::vector<std::string>{"measurement series measurement script: execute (S12_1)",
                                                              "measurement series repeat fit: execute (S12_1)"}));
  // The count asks until it gets a whole number of at least 1.
  ui->queue_answer("0");
  ui->queue_answer("x");
  ui->queue_answer("5");
  m.click(100, 450, false);
  EXPECT_EQ(engine.series.n, 5);
  // The panel's red texts.
  m.draw(canvas);
  const auto texts = canvas.texts();
  for (const char* t : {"Measurement series", "Glass", "S12", "1 / 5", "Acquire next"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(t)), texts.end()) << t;
}

}  // namespace
