// The workbook window, offscreen: cells edited in the grid and in the cell
// editor, the clipboard as tab-separated text with carriage-return rows (both
// ways), the Select menu and the worksheet tabs. It leaves its screenshot in
// the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "views/gui/workbook_window.h"
#include "views/report_window.h"
#include "views/workbook_model.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_workbook_window_gui");

struct book_window {
  Treport_window book;
  std::unique_ptr<Tv_report_window> window;
  book_window() {
    window = std::make_unique<Tv_report_window>(book);
    window->show();
    QApplication::processEvents();
  }
  std::string sheet() const { return book.active_sheet_name(); }
  // Puts the cursor on a cell (1-based) through the grid.
  void click(int row, int col) {
    QTableView* g = window->xls_grid;
    const QModelIndex i = g->model()->index(row - 1, col - 1);
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    QApplication::processEvents();
  }
};

}  // namespace

TEST(workbook_window, cells_are_edited_in_the_grid_and_in_the_cell_editor) {
  book_window w;
  // Typing into the grid's cell B2 writes a number.
  w.click(2, 2);
  EXPECT_EQ(w.book.row(), 1);  // 0-based cursor
  EXPECT_EQ(w.book.col(), 1);
  // The first key opens the grid's editor with it, the rest go to the editor.
  QTest::keyClick(w.window->xls_grid, Qt::Key_7);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, ".25");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(w.book.cell_contains_number(w.sheet(), 2, 2));
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(w.sheet(), 2, 2), 7.25);

  // The cell editor: 2.50 is the number 2.5, 2,50 a text.
  w.click(3, 2);
  EXPECT_EQ(w.window->cell_editor->text(), "");
  w.window->cell_editor->setText("2.50");
  QTest::keyClick(w.window->cell_editor, Qt::Key_Return);
  EXPECT_TRUE(w.book.cell_contains_number(w.sheet(), 3, 2));
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(w.sheet(), 3, 2), 2.5);
  w.click(4, 2);
  w.window->cell_editor->setText("2,50");
  QTest::keyClick(w.window->cell_editor, Qt::Key_Return);
  EXPECT_FALSE(w.book.cell_contains_number(w.sheet(), 4, 2));
  EXPECT_EQ(w.book.read_cell_text(w.sheet(), 4, 2), "2,50");
  // Selecting a cell shows its text in the editor.
  w.click(2, 2);
  EXPECT_EQ(w.window->cell_editor->text(), "7.25");

  // Select downwards: B2:B4 filled, B5 empty; from an empty cell nothing.
  w.window->select_down();
  EXPECT_EQ(w.book.selection_rect_top(), 1);
  EXPECT_EQ(w.book.selection_rect_bottom(), 3);
  w.click(7, 2);
  w.window->select_down();
  EXPECT_EQ(w.book.selection_rect_top(), 6);
  EXPECT_EQ(w.book.selection_rect_bottom(), 6);

  // A second worksheet from the menu; the tabs follow and switch sheets.
  w.book.create_sheet("Results");
  w.window->grid_update();
  ASSERT_EQ(w.window->xls_tabs->count(), 2);
  w.window->xls_tabs->setCurrentIndex(0);
  EXPECT_EQ(w.book.active_sheet_index(), 0);
  screenshot(w.window.get(), "workbook_window");
}

TEST(workbook_window, the_clipboard_carries_tab_separated_rows_ended_by_carriage_returns) {
  book_window w;
  const std::string s = w.sheet();
  w.book.write_cell_number(s, 2, 2, 1.5);
  w.book.write_cell_number(s, 2, 3, 2);
  w.book.write_cell_number(s, 3, 2, 3);
  w.book.write_cell_number(s, 3, 3, 4);
  w.book.set_selection(2, 2, 3, 3);
  w.window->grid_update();
  w.window->copy_to_clipboard();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied, QStringLiteral("1.5\t2\r3\t4\r"));

  // Pasted at E6 through Ctrl+V on the grid: the same four numbers there.
  w.click(6, 5);
  QTest::keyClick(w.window->xls_grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(w.book.cell_contains_number(s, 6, 5));
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 6, 5), 1.5);
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 6, 6), 2);
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 7, 5), 3);
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 7, 6), 4);
  EXPECT_TRUE(w.book.cell_is_empty(s, 8, 5));

  // Texts stay texts; a line without its carriage return is not used.
  QApplication::clipboard()->setText(QStringLiteral("name\t 12 \rlast line"));
  w.click(10, 1);
  w.window->paste_from_clipboard();
  EXPECT_EQ(w.book.read_cell_text(s, 10, 1), "name");
  EXPECT_TRUE(w.book.cell_contains_number(s, 10, 2));
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 10, 2), 12);
  EXPECT_TRUE(w.book.cell_is_empty(s, 11, 1));
  QApplication::clipboard()->setText(QStringLiteral("9\t9"));
  w.click(12, 1);
  w.window->paste_from_clipboard();
  EXPECT_TRUE(w.book.cell_is_empty(s, 12, 1));

  // Delete empties the selection.
  w.book.set_selection(5, 6, 6, 7);
  w.window->grid_update();
  QTest::keyClick(w.window->xls_grid, Qt::Key_Delete);
  EXPECT_EQ(w.book.read_cell_text(s, 6, 5), "");
  EXPECT_EQ(w.book.read_cell_text(s, 7, 6), "");
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 2, 2), 1.5);
}

// A person types three entries into A2, each ended by Return: the cursor
// goes down a row after each, so they fill A2, A3 and A4; the formula in A4
// shows its value (1.25 + 2.5 = 3.75), follows a changed A2 and is saved with
// that value.
TEST(workbook_window, return_moves_down_and_formula_cells_show_their_values) {
  book_window w;
  const std::string s = w.sheet();
  w.click(2, 1);
  // The first key opens the grid's editor with it, the rest go to the editor.
  const auto type_entry = [&](const QString& entry) {
    QTest::keyClicks(w.window->xls_grid, entry.left(1));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, entry.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  };
  for (const char* entry : {"1.25", "2.5", "=A2+A3"}) type_entry(QString::fromLatin1(entry));
  EXPECT_EQ(w.book.row(), 4);  // the cursor on A5, 0-based
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 2, 1), 1.25);
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 3, 1), 2.5);
  QAbstractItemModel* grid = w.window->xls_grid->model();
  EXPECT_EQ(grid->data(grid->index(3, 0)).toString(), "3.75");
  EXPECT_DOUBLE_EQ(w.book.read_cell_number(s, 4, 1), 3.75);
  // A new A2 (clicked, typed, Return): the formula follows.
  w.click(2, 1);
  type_entry(QStringLiteral("4"));
  EXPECT_EQ(grid->data(grid->index(3, 0)).toString(), "6.5");
  screenshot(w.window.get(), "workbook_return_and_formula");
  // The saved file carries the formula with its value.
  const auto folder = std::filesystem::temp_directory_path() / ("workbook_formula_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "sum.xlsx").string();
  ASSERT_TRUE(w.book.savetofile(file, "2007"));
  Treport_window again;
  ASSERT_TRUE(again.loadfromfile(file, "2007"));
  const workbook_cell* c = again.active_sheet().cell(3, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, cell_kind::formula);
  EXPECT_EQ(c->formula, "A2+A3");
  EXPECT_TRUE(c->result_is_number);
  EXPECT_DOUBLE_EQ(c->number, 6.5);
  std::filesystem::remove_all(folder);
}
