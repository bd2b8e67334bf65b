// Page elements of the engine window driven as a person does, offscreen,
// with the program's real dialogs:
// - "Launch file in presentation folder": Ctrl+click edits it (the text-lines
//   editor, the jump dialog with "Select" and Qt's file dialog, then the input
//   box "External action"); a file picked in the presentation folder keeps
//   only its name below that folder, and a click opens it with the desktop.
// - "Active layer stack view": Return on "Insert above" adds a layer of the
//   type chosen in the stack window's type box.
// And what "&Copy to clipboard" leaves of such a page: an SVG picture.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/gui/qt_user_interaction.h"
#include "core/gui/text_editors.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/demo_configuration.h"
#include "layers/gui/layer_windows.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "views/action_views.h"
#include "views/active_stack_views.h"
#include "views/gui/jump_dialog.h"
#include "views/gui/view_page_window.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_page_actions_gui", install_program_windows);

const fs::path start_template = engine_template("start.vx2");

// The real dialogs; what the desktop is asked to open is noted instead of
// starting a program.
class dialogs_and_desktop : public qt_user_interaction {
 public:
  bool open_with_desktop(const std::string&, const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  std::vector<std::string> opened;
};

// A new page in front with the element of that type on most of it.
generic_view* element_on_new_page(TVEXOR_98_main& m, const char* type) {
  auto* page = static_cast<TView_list*>(m.views->new_item("View list"));
  for (int i = 0; i < m.views->page_count(); ++i)
    if (m.views->page(i) == page) m.views->grid_row = i + 1;
  auto* e = dynamic_cast<generic_view*>(page->new_item(type));
  e->left = 1000;
  e->top = 1500;
  e->width = 8000;
  e->height = 3000;
  return e;
}

// Where the element's middle lies on the window's page.
QPoint middle_of(Tv_vexor_98_main& w, const generic_view& e) {
  const QRect r = w.Image1->page_rect();
  return r.topLeft() + QPoint(static_cast<int>((e.left + e.width / 2.0) * r.width() / 10000),
                              static_cast<int>((e.top + e.height / 2.0) * r.height() / 10000));
}

}  // namespace

TEST(page_actions, a_file_picked_in_the_presentation_folder_opens_on_click) {
  const fs::path dir = make_test_folder("page_actions");
  const fs::path folder = dir / "Show";
  fs::create_directories(folder / "sheets");
  const fs::path sheet = folder / "sheets" / "coating data.pdf";
  std::ofstream(sheet) << "%PDF-1.4\n";
  auto own = std::make_unique<dialogs_and_desktop>();
  dialogs_and_desktop& person = *own;
  const struct restore {
    std::unique_ptr<user_interaction> previous;
    ~restore() { set_user_interaction_service(std::move(previous)); }
  } restore_at_end{set_user_interaction_service(std::move(own))};
  {
    TPallax_designer d;
    d.presentation_path = folder.string() + "/";
    auto* link = dynamic_cast<external_action_view*>(element_on_new_page(d, "Launch file in presentation folder"));
    ASSERT_NE(link, nullptr);
    link->the_text = {"Coating data", "(click to open)"};
    link->height = 600;  // one line
    Tv_vexor_98_main w(d);
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();

    // The person answers each dialog as it comes: the text-lines editor
    // (the lines stay), the jump dialog's "Select", Qt's file dialog, the
    // jump dialog's OK, the input box. A click that opens a dialog of its
    // own is made after this look at the screen has ended.
    std::string asked, picked;
    std::vector<std::string> told;
    int step = 0;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* jump = qobject_cast<Tjump_to_configuration_dialog*>(modal);
      if (auto* editor = qobject_cast<Tstringlist_editor*>(modal); editor && step == 0) {
        ++step;
        QTest::mouseClick(editor->OKBtn, Qt::LeftButton);
      } else if (jump && step == 1) {
        ++step;
        QTimer::singleShot(0, jump, [jump] { QTest::mouseClick(jump->select_button, Qt::LeftButton); });
      } else if (auto* files = qobject_cast<QFileDialog*>(modal); files && step == 2) {
        ++step;
        QTimer::singleShot(0, files, [files, &sheet] {
          files->setDirectory(QString::fromStdString(sheet.parent_path().string()));
          auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          QTest::keyClicks(name, QString::fromStdString(sheet.filename().string()));
          QTest::keyClick(name, Qt::Key_Return);
        });
      } else if (jump && step == 3 && !jump->file_edit->text().isEmpty()) {
        ++step;
        picked = jump->file_edit->text().toStdString();
        QTest::mouseClick(jump->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
      } else if (auto* box = qobject_cast<QInputDialog*>(modal); box && step == 4) {
        ++step;
        asked = box->windowTitle().toStdString() + "|" + box->labelText().toStdString() + "|" +
                box->textValue().toStdString();
        screenshot(box, "external_action_input_box");
        QTest::keyClick(box->findChild<QLineEdit*>(), Qt::Key_Return);
      } else if (auto* message = qobject_cast<QMessageBox*>(modal)) {
        told.push_back(message->text().toStdString());
        message->button(QMessageBox::Ok) ? message->button(QMessageBox::Ok)->click() : message->reject();
      }
    });
    look.start();
    QTest::mouseClick(w.Image1, Qt::LeftButton, Qt::ControlModifier, middle_of(w, *link));
    EXPECT_EQ(step, 5);
    EXPECT_EQ(picked, sheet.string());
    EXPECT_EQ(asked, "External action|Enter external file to be processed: |sheets/coating data.pdf");
    EXPECT_EQ(link->the_external_file, "sheets/coating data.pdf");

    // A click opens the file of the presentation folder.
    QTest::mouseClick(w.Image1, Qt::LeftButton, Qt::NoModifier, middle_of(w, *link));
    ASSERT_EQ(person.opened.size(), 1u);
    EXPECT_EQ(QUrl(QString::fromStdString(person.opened[0])).toLocalFile().toStdString(), sheet.string());
    EXPECT_TRUE(told.empty()) << told.front();
    look.stop();
    screenshot(&w, "launch_file_in_presentation_folder");
  }
  fs::remove_all(dir);
}

TEST(page_actions, insert_on_an_active_layer_stack_view_adds_the_type_chosen_in_the_stack_window) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  headless_interaction& person = install_headless();
  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(start_template.string()));
  Tlayer_controller* stack = m.stacks->stack(0);
  ASSERT_EQ(stack->item_count(), 3);  // air, 1 mm of glass, air
  auto* view = dynamic_cast<active_layer_stack_view*>(element_on_new_page(m, "Active layer stack view"));
  ASSERT_NE(view, nullptr);
  view->take_source(stack);
  Tv_vexor_98_main w(m);
  w.resize(1000, 700);
  w.show();
  QApplication::processEvents();

  // The stack window from the object tree; its type box set to "Simple
  // layer" with the keyboard (two entries below "Thin film").
  w.show_object_tree();
  QStandardItem* node = w.tree->item_of(stack);
  ASSERT_NE(node, nullptr);
  w.object_treeview->scrollTo(node->index());
  QTest::mouseClick(w.object_treeview->viewport(), Qt::LeftButton, Qt::NoModifier,
                    w.object_treeview->visualRect(node->index()).center());
  QApplication::processEvents();
  auto* sw = dynamic_cast<Tv_layer_controller*>(w.embedded_window());
  ASSERT_NE(sw, nullptr);
  sw->type_selection->setFocus();
  QTest::keyClick(sw->type_selection, Qt::Key_Down);
  QTest::keyClick(sw->type_selection, Qt::Key_Down);
  ASSERT_EQ(sw->type_selection->currentText(), QStringLiteral("Simple layer"));
  w.show_object_tree();  // back to the page

  // K makes the view the active grid; the cursor keys go to "Insert above"
  // of the glass (column 3, row 5), and Return inserts.
  for (Qt::Key key : {Qt::Key_K, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                      Qt::Key_Down})
    QTest::keyClick(&w, key);
  ASSERT_EQ(m.active_view_object(), view);
  ASSERT_EQ(view->selected_sector_x, 3);
  ASSERT_EQ(view->selected_sector_y, 5);
  EXPECT_EQ(view->text(3, 5), "Insert above");
  QTest::keyClick(&w, Qt::Key_Return);
  ASSERT_EQ(stack->item_count(), 4);
  EXPECT_EQ(stack->item(2)->type_spec, "Simple layer");
  EXPECT_EQ(stack->item(1)->type_spec, "Thick layer");
  EXPECT_EQ(view->fit_option.size(), static_cast<std::size_t>(view->sectors_x() - 2));
  QApplication::processEvents();
  screenshot(&w, "active_layer_stack_view_insert");
  EXPECT_TRUE(person.log().empty()) << person.log().front().text;
}

// The clipboard picture of a page is an SVG vector picture holding the
// page's text, no enhanced metafile (which no desktop program of this build
// takes).
TEST(page_actions, copy_to_clipboard_puts_the_page_there_as_svg) {
  install_headless();
  TPallax_designer d;
  auto* text = dynamic_cast<lines_view*>(element_on_new_page(d, "Lines"));
  ASSERT_NE(text, nullptr);
  text->the_text = {"Coating report"};
  text->height = 600;
  Tv_vexor_98_main w(d);
  w.resize(1000, 700);
  w.show();
  QApplication::processEvents();
  QApplication::clipboard()->clear();
  QAction* copy = command_action(&w, "actions.copy_to_clipboard");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text(), QStringLiteral("&Copy to clipboard"));
  copy->trigger();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->hasFormat(QStringLiteral("image/x-emf")));
  ASSERT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
  const QString svg = QString::fromUtf8(data->data(QStringLiteral("image/svg+xml")));
  EXPECT_TRUE(svg.contains(QStringLiteral("<svg")));
  EXPECT_TRUE(svg.contains(QStringLiteral("Coating report")));
}
