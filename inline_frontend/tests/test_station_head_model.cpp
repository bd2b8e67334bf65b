// The measuring-head model: settings saved and read back, the line view's
// box, the pane's spectra loaded into the channels and their ring buffers,
// re-running a pane, the setters' input boxes, the channel files by name,
// and the drawing and cursor texts of a channel on a recording surface.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/recording_surface.h"
#include "core/settings_pairs.h"
#include "core/user_interaction.h"
#include "inline_frontend/station_objects.h"
#include "spectra/data_column_field.h"
#include "spectra/scan_data.h"
#include "spectra/spc_files.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the head tests. The globals behind kalda_objects(), the interaction service and the
// message board are shared by the whole process, so SetUp gives each test a fresh state and an own
// folder tree, and TearDown puts the globals and the service back.
class HeadModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep two test processes, or two tests of one
    // process, out of each other's folder. A folder left by a run that broke off is removed before
    // it is used again.
    root = fs::temp_directory_path() / ("station_head_model_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    kalda = root.string() + "/";
    kalda_objects() = kalda_globals{};
    kalda_objects().kalda_path = kalda;
    kalda_objects().product = "P";
    auto ui = std::make_unique<headless_interaction>();
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty. Tests
    // use it to queue answers and to read the log.
    ui_ = ui.get();
    previous_ui_ = set_user_interaction_service(std::move(ui));
    message_board().clear();
  }
  void TearDown() override {
    // The call returns the headless service, and the discarded result destroys it, so ui_ must not
    // be used after this line.
    set_user_interaction_service(std::move(previous_ui_));
    kalda_objects() = kalda_globals{};
    fs::remove_all(root);
  }
  // Creates the missing parent folders first, since an ofstream does not. Binary mode keeps the
  // newlines as given, and the temporary stream is closed at the end of the statement, so the file
  // is complete before a test reads it.
  static void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path settings() const { return root / "database/products/P/H1"; }
  fs::path measurements(const std::string& sub) const { return root / "database/products/P/measurements/H1" / sub; }
  // A head H1 with channels R (option 2: x-y text) and T.
  lumexa make_head(const std::string& extra = "") {
    // The file alternates a key line with a value line. The text in extra is appended as further
    // pairs and must keep that alternation and end with a newline.
    write_text(settings() / "info.txt", "Number of spectra\n2\nSpectrum 1\nR\nSpectrum 2\nT\nSpectrum option 1\n2\n"
                                        "Spectrum option 2\n2\nBuffer size\n3\n" + extra);
    lumexa head;
    head.name = "H1";
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a head.
    EXPECT_TRUE(head.initialize(kalda, "P"));
    return head;
  }
  // The names are sorted because directory iteration has no fixed order. A missing folder sets ec
  // and gives an empty list instead of an exception, so an empty result stands for an empty folder
  // as well as for an absent one.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }

  fs::path root;
  std::string kalda;
  // Not owned: the object belongs to the interaction service from SetUp to TearDown.
  headless_interaction* ui_ = nullptr;
  std::unique_ptr<user_interaction> previous_ui_;
};

// The values set here differ from those the constructor or make_head gives (left 20 becomes 12.5,
// buffer size 3 becomes 5), so a setting that was not saved or not read shows up in the second
// head.
TEST_F(HeadModel, SettingsAreSavedAndReadBack) {
  lumexa head = make_head("Remote path\n" + (root / "remote").string() + "\nDefault extension\nxy\n"
                          "Maximum number of positions\n7\n");
  head.left = 12.5f;
  head.top = 3.0f;
  head.width = 2.0f;
  head.height = 4.0f;
  head.bk_color = make_rgb(10, 20, 30);
  head.edge_color = make_rgb(1, 2, 3);
  head.the_spectra[1].option = 4;
  head.change_ring_buffer_size(5);
  head.save_settings("");
  std::vector<std::string> lines;
  read_settings_file((settings() / "info.txt").string(), lines);
  // "Height" precedes "Width"; the colour keys are written.
  const auto at = [&](const std::string& key) { return std::find(lines.begin(), lines.end(), key) - lines.begin(); };
  EXPECT_LT(at("Height"), at("Width"));
  // A missing key gives lines.size(), and the value is read one line after the key. This has to
  // stop the test before such an index runs past the end.
  ASSERT_LT(at("BKcolor_G"), static_cast<long>(lines.size()));
  // The value stands on the line after its key: green of (10, 20, 30) is 20, and blue of (1, 2, 3)
  // is 3.
  EXPECT_EQ(lines[static_cast<std::size_t>(at("BKcolor_G") + 1)], "20");
  EXPECT_EQ(lines[static_cast<std::size_t>(at("Edgecolor_B") + 1)], "3");

  // A second object of the same name starts from the constructor's values, so what it holds after
  // initialize came from the file and not from memory.
  lumexa again;
  again.name = "H1";
  ASSERT_TRUE(again.initialize(kalda, "P"));
  EXPECT_FLOAT_EQ(again.left, 12.5f);
  EXPECT_FLOAT_EQ(again.width, 2.0f);
  EXPECT_FLOAT_EQ(again.height, 4.0f);
  ASSERT_EQ(again.the_spectra.size(), 2u);
  EXPECT_EQ(again.the_spectra[1].name, "T");
  EXPECT_EQ(again.the_spectra[1].option, 4);
  // The path was given without a final slash and comes back with one, ready for a file name to be
  // appended.
  EXPECT_EQ(again.remote_path, (root / "remote").string() + "/");
  EXPECT_EQ(again.default_extension, "xy");
  EXPECT_EQ(again.ring_buffer_size, 5);
  EXPECT_EQ(again.max_no_positions, 7);
  // The colours are not read back: the constructor's stay.
  EXPECT_EQ(again.bk_color, 255u);
  EXPECT_EQ(again.edge_color, 0u);

  std::vector<std::string> info;
  again.give_info(info);
  // The order counts: name, path and extension, then the channels indented by three spaces, then
  // the buffer size.
  EXPECT_EQ(info, (std::vector<std::string>{"H1", "Remote path: " + again.remote_path, "Default extension: xy", "   R",
                                            "   T", "Buffer size: 5"}));
}

TEST_F(HeadModel, TheBoxIsPlacedOnTheLineViewAndHit) {
  auto& g = kalda_objects();
  g.base_left = 10;
  g.base_top = 20;
  // 1000 pixels over 100 m and 500 pixels over 50 m both make 10 pixels per metre, so the expected
  // box can be worked out by hand.
  g.pixel_width = 1000;
  g.pixel_height = 500;
  g.width_m = 100.0f;
  g.height_m = 50.0f;
  g.pixel_offset_x = 5;
  lumexa head;  // left 20, top 20, width 1, height 5 metres
  head.name = "Head A";
  const auto r = head.rectangle();
  // 20 m are 200 pixels. With the base of 10 and less the offset of 5, the left edge is at 205;
  // the top is 20 + 200 = 220. The box of 1 x 5 m then reaches to 215 and 270.
  EXPECT_EQ(r.x1, 10 + 200 - 5);
  EXPECT_EQ(r.y1, 20 + 200);
  EXPECT_EQ(r.x2, r.x1 + 10);
  EXPECT_EQ(r.y2, r.y1 + 50);
  EXPECT_TRUE(head.hit(r.x1 + 1, r.y1 + 1));
  EXPECT_FALSE(head.hit(r.x1, r.y1 + 1));  // the edge is outside

  recording_surface canvas;
  head.draw(canvas);
  const auto boxes = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].brush.color, make_rgb(255, 0, 0));
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Head A"});
  // The name is centred on the box.
  const auto text = canvas.of_kind(primitive_kind::text)[0];
  const int width = canvas.text_extent("Head A").width;
  // The middle of the box is 205 + 5 = 210. Half the text width is taken off in whole pixels, so
  // the rounding here has to match the one in draw.
  EXPECT_EQ(text.x1, r.x1 + 5 - width / 2);
}

TEST_F(HeadModel, APanesSpectraAreFoundUnderTheirPositionsAndBuffered) {
  // The extension must agree with the files written below, because it becomes part of the file
  // name that is looked up.
  lumexa head = make_head("Default extension\nxy\n");
  head.activate_ring_buffers();
  // R only under the full position, T under the pane name alone.
  write_text(measurements("analyzed") / "P7___R___1___2___3.xy", "400 0.25\n500 0.5\n600 0.75\n");
  write_text(measurements("analyzed") / "P7___T.xy", "400 0.1\n600 0.15\n800 0.2\n");
  // Both position triples are the same here. The scan test further down fills the second alone,
  // and there it picks the spectrum for the prediction.
  head.load_spectra("P7", "1", "2", "3", "1", "2", "3");
  EXPECT_EQ(head.the_spectra[0].measured_data, (std::vector<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_FLOAT_EQ(head.the_spectra[0].min_measured, 400.0f);
  EXPECT_FLOAT_EQ(head.the_spectra[0].max_measured, 600.0f);
  EXPECT_EQ(head.the_spectra[1].no_points_measured_data, 3);
  EXPECT_FLOAT_EQ(head.the_spectra[1].max_measured, 800.0f);
  EXPECT_EQ(head.the_spectra[0].prediction_buffer, head.the_spectra[0].measured_data);
  EXPECT_EQ(head.current_pane_id(), "P7");
  EXPECT_FALSE(head.is_new_pane("P7"));
  EXPECT_TRUE(head.is_new_pane("P8"));
  const auto& rb = *head.the_spectra[0].my_ring_buffer;
  // This is the capacity from "Buffer size" in info.txt, not the number of filled places: a single
  // spectrum has been loaded so far, and current_index points at it.
  EXPECT_EQ(rb.no_spectra, 3);
  EXPECT_EQ(rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pane_id, "P7");
  EXPECT_EQ(rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pos_y, "2");

  // Empty position parts are dropped together with their separator, so "", "12", "" adds just
  // ___12 and no run of underscores.
  EXPECT_EQ(head.spectrum_filename("P7", "R", "", "12", ""),
            kalda + "database/products/P/measurements/H1/analyzed/P7___R___12.xy");

  // The prediction goes to an outside spectrum on the measured grid.
  nv_generic_y_field field("prediction");
  head.copy_data_to_external_y_field("R", field);
  EXPECT_EQ(field.no_points, 3);
  EXPECT_FLOAT_EQ(field.min, 400.0f);
  EXPECT_FLOAT_EQ(field.max, 600.0f);
  EXPECT_EQ(field.values(), (std::vector<float>{0.25f, 0.5f, 0.75f}));
}

TEST_F(HeadModel, AScanPaneFillsTheRingBuffersAlongThePane) {
  lumexa head = make_head("Default extension\nscn\n");
  head.activate_ring_buffers();
  scan_data sc;
  // The sizes are three positions, one spectrum and two points per spectrum, in the order in which
  // the_index takes its arguments below.
  sc.set_size(3, 1, 2);  // one spectrum: only channel R is filled
  for (int p = 0; p < 3; ++p) sc.positions[static_cast<std::size_t>(p)] = 10 * (p + 1);
  sc.x_min[0] = 400.0f;
  sc.x_max[0] = 700.0f;
  sc.no_points[0] = 2;
  // Place p holds {10p, 10p + 1}, that is {0, 1}, {10, 11} and {20, 21}, so each expected vector
  // tells which position it came from.
  for (int p = 0; p < 3; ++p)
    for (int w = 0; w < 2; ++w) sc.spectral_data[static_cast<std::size_t>(sc.the_index(p, 0, w))] = 10.0f * p + w;
  fs::create_directories(measurements("in progress"));
  ASSERT_TRUE(sc.savetofile((measurements("in progress") / "P9.scn").string()));
  // An older file of the same name that holds no scan. The values checked below can come only from
  // the file in progress, yet both files have to be gone after the load.
  write_text(measurements("analyzed") / "P9.scn", "old");
  const auto t_before = head.the_spectra[1].measured_data;

  // The positions 0, 20, -100000 are those that the ring buffer gives its place 1, where the scan
  // position 20 is stored as y. That place therefore supplies the prediction buffer {10, 11}.
  head.load_spectra("P9", "", "", "", "0", "20", "-100000");
  const auto& r = head.the_spectra[0];
  EXPECT_EQ(r.measured_data, (std::vector<float>{0.0f, 1.0f}));  // position 0
  EXPECT_FLOAT_EQ(r.max_measured, 700.0f);
  const auto& rb = *r.my_ring_buffer;
  ASSERT_EQ(rb.no_spectra, 3);
  // The places are filled in scan order, so the last of the three positions, index 2, is the
  // current one.
  EXPECT_EQ(rb.current_index, 2);
  EXPECT_EQ(rb.the_spectra[0].pos_x, "0");
  EXPECT_EQ(rb.the_spectra[2].pos_y, "30");
  EXPECT_EQ(rb.the_spectra[1].pos_z, "-100000");
  EXPECT_EQ(r.prediction_buffer, (std::vector<float>{10.0f, 11.0f}));  // the place at y 20
  EXPECT_EQ(head.the_spectra[1].measured_data, t_before);  // beyond the scan's spectra
  EXPECT_FALSE(fs::exists(measurements("in progress") / "P9.scn"));
  EXPECT_FALSE(fs::exists(measurements("analyzed") / "P9.scn"));
  EXPECT_EQ(head.current_pane_id(), "P9");
}

TEST_F(HeadModel, ReRunningAPaneCopiesItsMeasurementsBackToNew) {
  lumexa head = make_head();
  // Two of the five files should be copied. P70___R.dat begins with the same characters but
  // belongs to another pane, P7___1___2___3.txt names no channel, and last.txt names no pane.
  for (const char* f : {"P7___R___1___2___3.dat", "P7___T___1___2___3.dat", "P7___1___2___3.txt", "P70___R.dat",
                        "last.txt"})
    write_text(measurements("analyzed") / f, f);
  head.re_run_pane("P7");
  EXPECT_EQ(names_in(measurements("new")), (std::vector<std::string>{"P7___R___1___2___3.dat", "P7___T___1___2___3.dat"}));
  EXPECT_EQ(names_in(measurements("analyzed")).size(), 5u);  // copies, not moves
  ASSERT_FALSE(ui_->log().empty());
  EXPECT_EQ(ui_->log().back().text, "H1 files copied for pane P7");

  // With a remote folder the copies go there.
  head.remote_path = (root / "remote").string() + "/";
  // Nothing has created the remote folder before this call, so re_run_pane has to make it as well
  // as fill it.
  head.re_run_pane("P7");
  EXPECT_EQ(names_in(root / "remote").size(), 2u);

  write_text(measurements("in progress") / "P8___R.dat", "x");
  write_text(measurements("in progress") / ".filing slots" / "1", "a filing record");
  head.clean_folders();
  // The slots folder itself survives the cleaning while the record in it is deleted; the ordinary
  // file beside it goes too.
  EXPECT_EQ(names_in(measurements("in progress")), std::vector<std::string>{".filing slots"});
  EXPECT_TRUE(names_in(measurements("in progress") / ".filing slots").empty());
  EXPECT_TRUE(names_in(measurements("analyzed")).empty());
  EXPECT_TRUE(names_in(measurements("new")).empty());
  EXPECT_TRUE(names_in(root / "remote").empty());
}

TEST_F(HeadModel, InputBoxesAskAgainUntilTheAnswerIsValid) {
  lumexa head = make_head();
  head.activate_ring_buffers();
  // Answers are used in the order they are queued. The first is refused for its period and the box
  // asks again, which takes "std".
  ui_->queue_answer("d.at");
  ui_->queue_answer("std");
  head.set_default_extension();
  EXPECT_EQ(head.default_extension, "std");
  // "0" is a number but no valid size, "three" is no number, and 4 is taken. That makes two
  // refusals for the count below.
  for (const char* a : {"0", "three", "4"}) ui_->queue_answer(a);
  head.set_ring_buffer_size();
  EXPECT_EQ(head.ring_buffer_size, 4);
  // The new size must reach the buffers of the channels too, which exist because
  // activate_ring_buffers was called first.
  EXPECT_EQ(head.the_spectra[1].my_ring_buffer->no_spectra, 4);
  ui_->queue_answer("-3");
  head.set_maximum_number_of_positions();
  EXPECT_EQ(head.max_no_positions, -3);
  ui_->queue_answer("x");
  head.edit_option_by_name("R");
  EXPECT_EQ(head.the_spectra[0].option, 2);
  ui_->queue_answer("4");
  // The number counts from one: 2 means the_spectra[1], channel T.
  head.edit_option(2);
  EXPECT_EQ(head.the_spectra[1].option, 4);
  // Each log entry adds 0 or 1. One refusal for the period and two for the size make the 3
  // expected below.
  int refusals = 0;
  for (const auto& q : ui_->log())
    refusals += q.text.find("cannot be converted to a valid number for the size") != std::string::npos ||
                q.text.find("must not contain a period") != std::string::npos;
  EXPECT_EQ(refusals, 3);
  // Unattended with a refused proposal: the asking ends, nothing is taken.
  head.ring_buffer_size = 0;
  // No answers are left in the queue, so the proposal itself, 0, is what comes back. Asking again
  // would get the same answer each time, hence the setter has to give up instead of looping.
  head.set_ring_buffer_size();
  EXPECT_EQ(head.ring_buffer_size, 0);
}

TEST_F(HeadModel, ChannelFilesByName) {
  lumexa head = make_head();
  // Plot parameters: saved by name, read back by initialize.
  head.get_graphics_by_name("T")->title = "T of H1";
  head.get_graphics_by_name("T")->y_axis->data_max = 1.0f;
  ASSERT_TRUE(head.save_graphics_by_name("T"));
  EXPECT_TRUE(fs::exists(settings() / "plotpara___T.2d"));
  EXPECT_EQ(head.get_graphics_by_name("none"), nullptr);
  // Reference and correction files.
  EXPECT_EQ(head.get_reference_filename("R"), (settings() / "reference___R.spc").string());
  // The same bytes serve as correction and reference. 0.5, 0.25 and 1.0 are exact in binary, which
  // the comparison without tolerance after reading back relies on.
  const std::vector<std::uint8_t> spc = spc_file_bytes(400.0f, 800.0f, {0.5f, 0.25f, 1.0f}, 16);
  std::ofstream(settings() / "correction___R.spc", std::ios::binary)
      .write(reinterpret_cast<const char*>(spc.data()), static_cast<std::streamsize>(spc.size()));
  std::ofstream(settings() / "reference___R.spc", std::ios::binary)
      .write(reinterpret_cast<const char*>(spc.data()), static_cast<std::streamsize>(spc.size()));

  lumexa again;
  again.name = "H1";
  ASSERT_TRUE(again.initialize(kalda, "P"));
  EXPECT_EQ(again.get_graphics_by_name("T")->title, "T of H1");
  EXPECT_FLOAT_EQ(again.get_graphics_by_name("T")->y_axis->data_max, 1.0f);
  EXPECT_EQ(again.get_graphics_by_name("R")->title, "---");  // no file: the defaults
  // The reference is already there after initialize, with no call of load_reference_file.
  EXPECT_EQ(again.the_spectra[0].no_points_reference_data, 3);
  again.load_correction_file("R");
  EXPECT_EQ(again.the_spectra[0].correction_data, (std::vector<float>{0.5f, 0.25f, 1.0f}));
  // Deleting and then loading again shows the fallback: with no file the correction becomes two
  // points of 1.0. A reference without a file ends up with no points at all.
  again.delete_correction_file("R");
  again.load_correction_file("R");
  EXPECT_EQ(again.the_spectra[0].correction_data, (std::vector<float>{1.0f, 1.0f}));
  again.delete_reference_file("R");
  again.load_reference_file("R");
  EXPECT_EQ(again.the_spectra[0].no_points_reference_data, 0);
}

// A channel of four ring-buffer places drawn on a plot of 297 x 210 mm over
// 594 x 420 pixels (2 pixels per mm).
class ChannelDrawing : public HeadModel {
 protected:
  void SetUp() override {
    HeadModel::SetUp();
    auto& d = drawing();
    // The drawing object is shared by the process, so its pixel values are kept for TearDown,
    // which reads them back by index in this same order.
    saved_ = {d.pixel_maxx, d.pixel_maxy, d.pixel_offset_x, d.pixel_offset_y};
    d.pagewidth = 297.0f;
    d.pageheight = 210.0f;
    d.pixel_maxx = 594;
    d.pixel_maxy = 420;
    d.pixel_offset_x = 0;
    d.pixel_offset_y = 0;
    c.name = "T";
    c.measured_data = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    c.no_points_measured_data = 5;
    c.min_measured = 400.0f;
    c.max_measured = 800.0f;
    c.activate_ring_buffer();
    c.my_ring_buffer->set_no_spectra(4);
    // Five spectra go into four places, each save moving on by one and wrapping round: A at 1, B
    // at 2, C at 3, D at 0, and E at 1 again, over A. Each save keeps a copy of measured_data, so
    // later changes to c leave these places alone.
    for (const char* pane : {"A", "B", "C", "D", "E"}) c.save_to_ring_buffer(pane, "1", "2", "3");  // newest: E at place 1
  }
  void TearDown() override {
    auto& d = drawing();
    d.pixel_maxx = saved_[0];
    d.pixel_maxy = saved_[1];
    d.pixel_offset_x = saved_[2];
    d.pixel_offset_y = saved_[3];
    HeadModel::TearDown();
  }
  a_kalda_spectrum c;
  std::array<std::int32_t, 4> saved_{};
};

TEST_F(ChannelDrawing, TheStripShowsTheNewestSpectrumFirst) {
  recording_surface canvas;
  c.display_spectrum(canvas, "H1", "E", 0);
  // Boxes: places 1, 0, 3, 2 from left to right, newest pale blue.
  std::vector<recorded_primitive> boxes;
  // Picks out the strip's boxes by colour: solid, full blue, red equal to green. Red below 255
  // leaves out white areas, which would otherwise match.
  for (const auto& r : canvas.of_kind(primitive_kind::rectangle))
    if (r.brush.solid && blue_of(r.brush.color) == 255 && red_of(r.brush.color) == green_of(r.brush.color) &&
        red_of(r.brush.color) < 255)
      boxes.push_back(r);
  ASSERT_EQ(boxes.size(), 4u);
  std::vector<int> v;
  for (const auto& b : boxes) v.push_back(red_of(b.brush.color));
  // The shades fit 230 x (4 - i) / 4 cut to whole numbers: 230, 172.5 to 172, 115, and 57.5 to 57.
  // The older the spectrum, the darker its blue.
  EXPECT_EQ(v, (std::vector<int>{230, 172, 115, 57}));
  EXPECT_LT(boxes[0].x1, boxes[1].x1);
  const auto texts = canvas.texts();
  for (const char* label : {"E", "D", "C", "B"}) EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "H1 T"), texts.end());  // the title of mode 0
  // Every place holds five points: four spectra drawn.
  EXPECT_GE(canvas.count(primitive_kind::polyline) + canvas.count(primitive_kind::line), 4u);
  EXPECT_EQ(drawing().pixel_maxy, 420);  // the strip's room is given back

  // A click on the third box highlights place 3: the next drawing shows it red.
  const int x = (boxes[2].x1 + boxes[2].x2) / 2, y = (boxes[2].y1 + boxes[2].y2) / 2;
  // The cursor function takes its coordinates by reference and may move them, so it gets copies
  // that are not const.
  std::int32_t cx = x, cy = y;
  EXPECT_EQ(c.get_cursor_text_spectrum(cx, cy, 1, 0), "high_light");
  // From left to right the boxes stand for places 1, 0, 3 and 2, so the third box is place 3 and
  // not 2.
  EXPECT_EQ(c.my_ring_buffer->high_light_index, 3);
  canvas.clear();
  c.display_spectrum(canvas, "H1", "E", 0);
  int red = 0;
  for (const auto& r : canvas.of_kind(primitive_kind::rectangle)) red += r.brush.solid && r.brush.color == make_rgb(255, 0, 0);
  EXPECT_EQ(red, 1);
  // Drawing uses up the highlight: the index goes back to -1, so it lasts for one drawing.
  EXPECT_EQ(c.my_ring_buffer->high_light_index, -1);
}

TEST_F(ChannelDrawing, WithoutStoredPlotParametersTheAxesFollowTheData) {
  // Fractions over 400 .. 2500 nm (the start parameters are 380 .. 780 nm
  // and 0 .. 100): the last spectrum 0.1 .. 0.5, the ring buffer's spectra
  // the same values (they were saved from it).
  c.measured_data = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  c.min_measured = 400.0f;
  c.max_measured = 2500.0f;
  // F and G overwrite places 2 and 3. D at 0 and E at 1 keep their values of 10 to 50, which is
  // why mode 0 is expected to reach 50.
  for (const char* pane : {"F", "G"}) c.save_to_ring_buffer(pane, "1", "2", "3");
  struct axes_case {
    std::int32_t mode;
    bool with_reference;
    float y_lo, y_hi;
  };
  // A reference of 0.05 .. 0.9 widens the y range of both displays; the
  // older places of the strip still hold 10 .. 50 and count in mode 0 only.
  const axes_case cases[] = {{-1, false, 0.1f, 0.5f}, {0, false, 0.1f, 50.0f}, {-1, true, 0.05f, 0.9f}};
  // The reference stays in c once it is set, so the case that has one must come last. The second
  // case leaves a y axis up to about 52 and the third expects about 0.94, so the axes have to be
  // worked out anew at each drawing.
  for (const auto& k : cases) {
    if (k.with_reference) {
      c.reference_data = {0.05f, 0.9f, 0.3f};
      c.no_points_reference_data = 3;
      c.min_reference = 400.0f;
      c.max_reference = 2500.0f;
    }
    recording_surface canvas;
    c.display_spectrum(canvas, "H1", "G", k.mode);
    const auto& xa = *c.plotpara->x_axis;
    const auto& ya = *c.plotpara->y_axis;
    // The data range with a margin of 5 % on each side.
    EXPECT_NEAR(xa.data_min, 400.0f - 105.0f, 0.01f) << k.mode;
    EXPECT_NEAR(xa.data_max, 2500.0f + 105.0f, 0.01f) << k.mode;
    // For 0.1 to 0.5 the margin is 0.02 and the axis runs from 0.08 to 0.52. For 0.1 to 50 it is
    // 2.495, which puts the lower end below zero at -2.395.
    const float margin = 0.05f * (k.y_hi - k.y_lo);
    EXPECT_NEAR(ya.data_min, k.y_lo - margin, 1e-4f) << k.mode;
    EXPECT_NEAR(ya.data_max, k.y_hi + margin, 1e-4f) << k.mode;
  }

  // Parameters read from the channel's file are kept as they are.
  a_kalda_spectrum stored;
  stored.measured_data = c.measured_data;
  stored.no_points_measured_data = 5;
  stored.min_measured = 400.0f;
  stored.max_measured = 2500.0f;
  stored.plotpara->x_axis->data_min = 1.0f;
  // A failed import must leave axes_from_data set, or a channel without a file would stay on the
  // start parameters.
  EXPECT_FALSE(stored.import_plotpara((root / "missing.2d").string()));
  EXPECT_TRUE(stored.axes_from_data);
  // 380 to 780 differs on purpose from the data's 400 to 2500: if the display still fitted the
  // axes after the import, the last two checks would see 295 and 2605.
  c.plotpara->x_axis->data_min = 380.0f;
  c.plotpara->x_axis->data_max = 780.0f;
  ASSERT_TRUE(c.export_plotpara((root / "stored.2d").string()));
  ASSERT_TRUE(stored.import_plotpara((root / "stored.2d").string()));
  recording_surface canvas;
  stored.display_spectrum(canvas, "H1", "G", -1);
  EXPECT_EQ(stored.plotpara->x_axis->data_min, 380.0f);
  EXPECT_EQ(stored.plotpara->x_axis->data_max, 780.0f);
}

TEST_F(ChannelDrawing, TheCursorSnapsToTheNearestMeasuredPoint) {
  // Has to be cleared before the drawing, which would otherwise replace the 60 set on the next
  // line by limits taken from the data.
  c.axes_from_data = false;  // the axes set here
  c.plotpara->y_axis->data_max = 60.0f;
  recording_surface canvas;
  c.display_spectrum(canvas, "H1", "E", -1);
  EXPECT_NE(canvas.texts().end(), std::find(canvas.texts().begin(), canvas.texts().end(), "H1 E T"));
  // The pixel of (590 nm, 12): the nearest point is 600 nm with 30.
  std::int32_t x = 0, y = 0;
  world_to_screen(590.0f, 12.0f, *c.plotpara, x, y);
  // Cursor mode 2 moves x and y to the point it finds, so the starting pixel is kept for the
  // comparison and for the last call of the test.
  const std::int32_t x0 = x, y0 = y;
  EXPECT_EQ(c.get_cursor_text_spectrum(x, y, 1, -1), "590.00, 12.00");
  EXPECT_EQ(x, x0);
  // The five values are spread evenly over 400 to 800 nm, one every 100 nm. 590 is closest to 600,
  // the third point, whose value is 30.
  const std::string snapped = c.get_cursor_text_spectrum(x, y, 2, -1);
  EXPECT_EQ(snapped, "600.00, 30.00");
  std::int32_t px = 0, py = 0;
  world_to_screen(600.0f, 30.0f, *c.plotpara, px, py);
  EXPECT_EQ(x, px);
  EXPECT_EQ(y, py);
  // Outside the axes: no text; cursor mode 3: none either.
  std::int32_t ox = 0, oy = 0;
  world_to_screen(300.0f, 12.0f, *c.plotpara, ox, oy);
  EXPECT_EQ(c.get_cursor_text_spectrum(ox, oy, 1, -1), "");
  // Starts again from the first pixel, as x and y now lie on the snapped point.
  std::int32_t mx = x0, my = y0;
  EXPECT_EQ(c.get_cursor_text_spectrum(mx, my, 3, -1), "");
}

TEST_F(ChannelDrawing, AHeadDrawsNothingForAChannelItDoesNotHave) {
  lumexa head = make_head();
  recording_surface canvas;
  // Channel numbers count from one and the head has two channels, so 0 and 3 are the nearest
  // numbers outside the range on either side.
  head.display_spectrum(0, canvas, "");
  head.display_spectrum(3, canvas, "");
  head.display_spectrum_by_name("X", 0, canvas, "");
  EXPECT_TRUE(canvas.items().empty());
  std::int32_t x = 1, y = 1;
  EXPECT_EQ(head.get_cursor_text_spectrum_by_name("X", 0, x, y, 1), "");
}

// Needs no fixture, since neither files nor shared objects are involved. Place 1, with scan
// position 20, is checked for each direction.
TEST(RingBuffer, FillWithScanDataByDirection) {
  scan_data sc;
  sc.set_size(3, 1, 1);
  for (int p = 0; p < 3; ++p) sc.positions[static_cast<std::size_t>(p)] = 10 * (p + 1);
  sc.no_points[0] = 1;
  struct row {
    int direction;
    const char *x, *y, *z;
  };
  // Directions 1, 2 and 3 put the scan position into x, y and z. The axes before the chosen one
  // get "0" and those after it "-100000", so direction 2 gives 0, 20, -100000.
  for (const row r : {row{1, "20", "-100000", "-100000"}, row{2, "0", "20", "-100000"}, row{3, "0", "0", "20"}}) {
    a_ring_buffer rb;
    // The buffer is new for each row and is given no size beforehand, so its three places come
    // from the number of positions in the scan.
    rb.fill_with_scan_data(sc, "pane", r.direction, 0);
    EXPECT_EQ(rb.no_spectra, 3);
    EXPECT_EQ(rb.current_index, 2);
    EXPECT_EQ(rb.the_spectra[1].pos_x, r.x) << r.direction;
    EXPECT_EQ(rb.the_spectra[1].pos_y, r.y) << r.direction;
    EXPECT_EQ(rb.the_spectra[1].pos_z, r.z) << r.direction;
    EXPECT_EQ(rb.the_spectra[1].pane_id, "pane");
  }
}

}  // namespace
