// The station window's instance panel and head pages, and the head editor:
// engine windows shown and hidden through the selector, the heads' channels
// drawn with the spectra of the last samples and the cursor text under the
// mouse, and a head with its reference and correction spectra edited,
// saved and read back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/gui/command_table.h"
#include "core/message_board.h"
#include "core/tests/gui_test_support.h"
#include "core/user_interaction.h"
#include "inline_frontend/gui/head_editor.h"
#include "inline_frontend/gui/station_window.h"
#include "inline_frontend/tests/fake_engine.h"
#include "spectra/data_column_field.h"
#include "spectra/spc_files.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An x-y spectrum in percent on 380 .. 780 nm: a coated pane's reflectance
// or transmittance with interference fringes of the given depth.
std::string spectrum_text(double level, double depth, double period_nm) {
  std::string text;
  for (int nm = 380; nm <= 780; nm += 10)
    text += std::to_string(nm) + " " + std::to_string(level + depth * std::cos(2.0 * M_PI * nm / period_nm)) + "\n";
  return text;
}

class HeadPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    root = fs::temp_directory_path() / ("station_head_pages_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    pf = root / "database/products/P1";
    write_text(root / "database/current_product/P1", "");
    write_text(pf / "lumexa_inline.ini", "x\nLine 4 glass\nx\nx\nx\n1\nh\nH1\np\nH1\nt\n30\n");
    write_text(pf / "H1/info.txt",
               "Number of spectra\n2\nSpectrum 1\nR\nSpectrum 2\nT\nSpectrum option 1\n2\nSpectrum option 2\n2\n"
               "Buffer size\n3\n");
    write_text(pf / "H1/quor.oqd", "c");
    for (const char* sub : {"new", "in progress", "analyzed"}) fs::create_directories(pf / "measurements/H1" / sub);
    options.executable_path = (root / "lumexa_inline").string();
    options.closed_file_interval_ms = 0;  // taken at the first look
    options.number_of_instances = 2;
    auto ui = std::make_unique<headless_interaction>();
    ui_ = ui.get();
    previous_ui_ = set_user_interaction_service(std::move(ui));
  }
  void TearDown() override {
    window.reset();
    set_user_interaction_service(std::move(previous_ui_));
    fs::remove_all(root);
  }
  void open_window() {
    window = std::make_unique<lumexa_gui::Tlumexa_inline_analysis>(
        std::make_unique<Tlumexa_inline_analysis>(options, factory.make()));
    ASSERT_TRUE(window->start());
    window->resize(1000, 760);
    window->show();
  }
  // Sample k's R and T files; analysed by the next polls.
  void measure(int k) {
    const std::string base = "S" + std::to_string(k);
    write_text(pf / "measurements/H1/new" / (base + "___R___10___20___0.dat"), spectrum_text(9.0 + k, 3.0, 160.0 + 20 * k));
    write_text(pf / "measurements/H1/new" / (base + "___T___10___20___0.dat"), spectrum_text(82.0 - k, 4.0, 160.0 + 20 * k));
    const fs::path result = pf / "measurements/H1/analyzed" / (base + "___10___20___0.txt");
    for (int i = 0; i < 20 && !fs::exists(result); ++i) window->poll();
    ASSERT_TRUE(fs::exists(result));
  }

  fs::path root, pf;
  station_options options;
  fake_engine_factory factory;
  std::unique_ptr<lumexa_gui::Tlumexa_inline_analysis> window;
  headless_interaction* ui_ = nullptr;
  std::unique_ptr<user_interaction> previous_ui_;
};

TEST_F(HeadPages, TheInstancePanelShowsAndHidesTheEngineWindows) {
  open_window();
  auto* selector = window->instance_selector();
  EXPECT_EQ(selector->minimum(), 1);
  EXPECT_EQ(selector->maximum(), 2);
  selector->setValue(2);
  EXPECT_EQ(window->instance_label()->text(), "2 / 2");
  const int before0 = factory.created[0]->count("show"), before1 = factory.created[1]->count("show");
  window->show_instance_button()->click();
  EXPECT_EQ(factory.created[0]->count("show"), before0);
  EXPECT_EQ(factory.created[1]->count("show"), before1 + 1);
  // Placed over the middle two thirds of the screen.
  EXPECT_EQ(factory.created[1]->count("main_window_width"), factory.created[0]->count("main_window_width") + 1);
  window->hide_it_button()->click();
  EXPECT_EQ(factory.created[1]->calls.back(), "hide");
  window->show_all_button()->click();
  EXPECT_EQ(factory.created[0]->calls.back(), "show");
  EXPECT_EQ(factory.created[1]->calls.back(), "show");
  window->hide_all_button()->click();
  EXPECT_EQ(factory.created[0]->calls.back(), "hide");
  // Numbers outside the selector's range do nothing.
  const auto calls = factory.created[0]->calls.size();
  window->model().show_instance(0);
  window->model().show_instance(3);
  window->model().hide_instance(3);
  EXPECT_EQ(factory.created[0]->calls.size(), calls);
  screenshot(window.get(), "station_window_instances");
}

TEST_F(HeadPages, TheHeadsChannelsShowTheLastSpectraAndTheCursorText) {
  // A reference for T, drawn over its spectra.
  std::vector<float> reference;
  for (int nm = 380; nm <= 780; nm += 20) reference.push_back(80.0f);
  const auto spc = spc_file_bytes(380.0f, 780.0f, reference, 16);
  fs::create_directories(pf / "H1");
  std::ofstream(pf / "H1/reference___T.spc", std::ios::binary)
      .write(reinterpret_cast<const char*>(spc.data()), static_cast<std::streamsize>(spc.size()));
  open_window();
  for (int k = 1; k <= 3; ++k) measure(k);
  ASSERT_EQ(window->head_pages()->count(), 1);
  EXPECT_EQ(window->head_pages()->tabText(0), "H1");
  const auto plots = window->channel_plots(0);
  ASSERT_EQ(plots.size(), 2u);
  const auto& head = window->model().heads()[0];
  EXPECT_EQ(head.current_pane_id(), "S3");
  EXPECT_EQ(head.the_spectra[0].no_points_measured_data, 41);
  const auto& rb = *head.the_spectra[0].my_ring_buffer;
  EXPECT_EQ(rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pane_id, "S3");

  // The cursor follows the curve of the newest spectrum: its text is a point of S3's R.
  lumexa_gui::channel_plot* r = nullptr;
  for (auto* p : plots)
    if (p->channel() == "R") r = p;
  ASSERT_NE(r, nullptr);
  QApplication::processEvents();
  std::string text;
  for (int x = r->width() / 3; x < r->width() && text.empty(); x += 3) text = r->cursor_text_at(x, r->height() / 2);
  ASSERT_FALSE(text.empty());
  const double nm = std::stod(text.substr(0, text.find(',')));
  const double value = std::stod(text.substr(text.find(',') + 1));
  EXPECT_NEAR(value, 12.0 + 3.0 * std::cos(2.0 * M_PI * nm / 220.0), 0.01);
  bool label_shown = false;
  for (auto* l : window->findChildren<QLabel*>()) label_shown = label_shown || l->text() == QString::fromStdString("R: " + text);
  EXPECT_TRUE(label_shown);
  screenshot(window.get(), "station_window_heads");

  // The last spectrum alone.
  auto* mode = window->head_pages()->widget(0)->findChild<QComboBox*>();
  ASSERT_NE(mode, nullptr);
  mode->setCurrentIndex(4);
  EXPECT_EQ(r->display_mode(), -1);
  bool cleared = false;  // the cursor of the other display is gone
  for (auto* l : window->findChildren<QLabel*>()) cleared = cleared || l->text() == "R: -";
  EXPECT_TRUE(cleared);
  screenshot(window.get(), "station_window_heads_last_spectrum");
}

TEST_F(HeadPages, TheHeadEditorEditsAHeadWithItsReferenceAndCorrection) {
  open_window();
  measure(1);
  lumexa& head = window->model().heads()[0];
  coating_line line;
  line.the_objects = {&head};
  Tlx_dialog dialog(line);
  dialog.copy_from_head(head);
  EXPECT_EQ(dialog.name_edit->text(), "H1");
  EXPECT_EQ(dialog.my_spectra->count(), 2);
  EXPECT_EQ(dialog.selected_channel(), "R");
  dialog.show();
  screenshot(&dialog, "station_head_editor");

  dialog.Left_edit->setText("33.5");
  dialog.Width_edit->setText("wide");  // no number: the old width stays
  when_dialog<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(QColor(0, 128, 255));
    d.accept();
  });
  dialog.Button1->click();
  EXPECT_EQ(dialog.my_bk_color, make_rgb(0, 128, 255));
  ui_->queue_answer("4");
  dialog.Button6->click();  // file-import option of R, at once
  EXPECT_EQ(head.the_spectra[0].option, 4);

  // The reference of R: the measured spectrum scaled, edited in the spectrum window.
  const auto& measured = head.the_spectra[0].measured_data;
  std::vector<float> edited;
  for (float v : measured) edited.push_back(v * 0.5f);
  QTimer::singleShot(100, [&] {
    dialog.my_spectrum->set_data(380.0f, 780.0f, edited);
    screenshot(dialog.spectrum_window(), "station_head_editor_reference");
    dialog.spectrum_window()->close();
  });
  dialog.set_reference->click();
  ASSERT_TRUE(fs::exists(pf / "H1/reference___R.spc"));
  ASSERT_EQ(head.the_spectra[0].no_points_reference_data, static_cast<std::int32_t>(edited.size()));
  EXPECT_NEAR(head.the_spectra[0].reference_data[5], edited[5], 1e-4);

  // A correction without a file: ones over the window's range.
  QTimer::singleShot(100, [&] { dialog.spectrum_window()->close(); });
  dialog.Button10->click();
  ASSERT_TRUE(fs::exists(pf / "H1/correction___R.spc"));
  EXPECT_EQ(head.the_spectra[0].correction_data, std::vector<float>(edited.size(), 1.0f));
  EXPECT_FLOAT_EQ(head.the_spectra[0].max_correction, 780.0f);

  // OK: the values are taken over and saved; a new head reads them back.
  dialog.copy_to(head);
  head.save_settings("");
  EXPECT_FLOAT_EQ(head.left, 33.5f);
  lumexa again;
  again.name = "H1";
  ASSERT_TRUE(again.initialize(root.string() + "/", "P1"));
  EXPECT_FLOAT_EQ(again.left, 33.5f);
  EXPECT_FLOAT_EQ(again.width, head.width);
  EXPECT_EQ(again.the_spectra[0].option, 4);
  EXPECT_NEAR(again.the_spectra[0].reference_data[5], edited[5], 1e-4);
  again.load_correction_data();
  EXPECT_EQ(again.the_spectra[0].correction_data, std::vector<float>(edited.size(), 1.0f));

  // Deleting the reference empties it at once.
  dialog.Button5->click();
  EXPECT_EQ(head.the_spectra[0].no_points_reference_data, 0);
  EXPECT_FALSE(fs::exists(pf / "H1/reference___R.spc"));
}

// The shown window of a caption.
QMainWindow* shown_window(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible() && m->windowTitle() == title) return m;
  return nullptr;
}

// Clicks a button of a window through the window system, where a window
// that a modal dialog blocks takes no click.
void click_through_the_window_system(QWidget* button) {
  QWidget* top = button->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    button->mapTo(top, button->rect().center()));
  QApplication::processEvents();
}

bool board_says(const std::string& text) {
  for (const auto& line : message_board().lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(HeadPages, TheReferenceWindowTakesClicksInTheOpenHeadEditorAndCancelSavesNothing) {
  install_lumexa_editor();
  open_window();
  measure(1);
  const lumexa& head = window->model().heads()[0];
  const fs::path reference = pf / "H1/reference___R.spc";
  ASSERT_FALSE(fs::exists(reference));
  QPushButton* edit_head = nullptr;
  for (auto* b : window->head_pages()->widget(0)->findChildren<QPushButton*>())
    if (b->text() == "Edit head") edit_head = b;
  ASSERT_NE(edit_head, nullptr);

  // What the person does in the open head editor, step by step.
  bool exit_taken = false, zeros_kept_off_disk = false, cancel_closed_the_window = false;
  const std::vector<float> measured = head.the_spectra[0].measured_data;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Tlx_dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      for (int i = 0; i < 200 && !dialog; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        dialog = qobject_cast<Tlx_dialog*>(QApplication::activeModalWidget());
      }
    }
    if (!dialog) return ADD_FAILURE() << "the head editor did not open";
    // 1. Set reference spectrum: nothing stored yet, the window holds zeros;
    //    its Exit button takes the click while the dialog is open.
    QTimer::singleShot(200, [&, dialog] {
      QPointer<QMainWindow> w = shown_window("H1: Reference spectrum");
      if (!w) return ADD_FAILURE() << "no reference window";
      screenshot(w, "station_head_editor_reference_window_over_the_dialog");
      QToolButton* exit = nullptr;
      for (QToolBar* bar : w->findChildren<QToolBar*>())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(command_action(w, "toolbar.exit")))) exit = b;
      if (!exit) return ADD_FAILURE() << "no Exit button";
      click_through_the_window_system(exit);
      exit_taken = !w || !w->isVisible();
      if (!exit_taken) w->close();  // the dialog blocked it: closed for the test to go on
      // 2. Back in the dialog: nothing was saved; the same once more with a
      //    spectrum in the window, then Cancel in the dialog.
      QTimer::singleShot(300, [&, dialog] {
        zeros_kept_off_disk = !fs::exists(reference);
        QTimer::singleShot(200, [&, dialog] {
          QPointer<QMainWindow> again = shown_window("H1: Reference spectrum");
          if (!again) return ADD_FAILURE() << "no reference window the second time";
          dialog->my_spectrum->set_data(380.0f, 780.0f, measured);
          click_through_the_window_system(dialog->CancelBtn);
          for (int i = 0; i < 50 && again && again->isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
          cancel_closed_the_window = !again || !again->isVisible();
          if (!cancel_closed_the_window) again->close();
        });
        click_through_the_window_system(dialog->set_reference);
      });
    });
    click_through_the_window_system(dialog->set_reference);
  });
  QTest::mouseClick(edit_head, Qt::LeftButton);
  EXPECT_TRUE(exit_taken) << "the reference window took no click while the head editor was open";
  EXPECT_TRUE(zeros_kept_off_disk) << "a reference of zeros was saved";
  EXPECT_TRUE(board_says("The reference spectrum of H1 R holds only zeros and was not saved"));
  EXPECT_TRUE(cancel_closed_the_window);
  EXPECT_TRUE(board_says("The reference spectrum of H1 R was not saved: the head dialog was cancelled."));
  EXPECT_FALSE(fs::exists(reference)) << "Cancel saved the reference";
  EXPECT_EQ(window->model().heads()[0].the_spectra[0].no_points_reference_data, 0);
  screenshot(window.get(), "station_window_after_the_cancelled_head_editor");
}

}  // namespace
