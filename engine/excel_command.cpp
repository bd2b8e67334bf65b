#include "engine/excel_command.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <stdexcept>

#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "views/report_window.h"

namespace {

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error("Excel command: " + text); }

void need_session(const excel_session& s, const std::string& sub) {
  if (!s.connected) fail("\"" + sub + "\" needs a connection - give \"excel command, connect\" first.");
}

Treport_window& need_book(excel_session& s, const std::string& sub) {
  need_session(s, sub);
  if (!s.book) fail("\"" + sub + "\" needs an open workbook - give \"excel command, open, <file>\" first.");
  return *s.book;
}

}  // namespace

excel_session::excel_session() {
  open_with_default_program = [](const std::string& file) {
    // A relative name must never be read as an option of the program.
    const std::string path = !file.empty() && file.front() == '/' ? file : "./" + file;
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(path)});
  };
  show_value = [](const std::string& text) { user_interaction_service().show_message("Excel", text); };
}

excel_session::~excel_session() = default;

void excel_command(excel_session& s, const std::string& lowered_line, const std::string& file_item) {
  const std::string lowered = lower_case(lowered_line);
  const std::string sub = item_from_string_comma(lowered, 2);
  auto integer = [&](int n) { return integer_from_string_null_as_default(item_from_string_comma(lowered, n)); };

  if (sub == "connect") {
    s.connected = true;
    s.visible = false;
  } else if (sub == "open" || sub == "load") {
    need_session(s, sub);
    const std::string file = file_item;
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) fail("the workbook \"" + file + "\" does not exist.");
    auto book = std::make_unique<Treport_window>();
    if (!book->loadfromfile(file, "2007")) fail("the workbook \"" + file + "\" could not be read: " + book->last_error());
    s.book = std::move(book);
    s.file_name = file;
  } else if (sub == "show") {
    need_session(s, sub);
    s.visible = true;
    if (!s.file_name.empty() && !s.open_with_default_program(s.file_name))
      fail("the workbook \"" + s.file_name + "\" could not be shown with the desktop's default program.");
  } else if (sub == "hide") {
    need_session(s, sub);
    s.visible = false;
  } else if (sub == "read cell") {
    Treport_window& b = need_book(s, sub);
    s.show_value(b.read_cell_text(b.active_sheet_name(), integer(3), integer(4)));
  } else if (sub == "write cell text") {
    Treport_window& b = need_book(s, sub);
    const int row = integer(3), col = integer(4);
    if (row < 1 || col < 1) fail("no cell at row " + std::to_string(row) + ", column " + std::to_string(col) + ".");
    b.write_cell_text(b.active_sheet_name(), row, col, item_from_string_comma(lowered, 5));
  } else if (sub == "write cell number") {
    integer(3);
    integer(4);
  } else if (sub == "write cell number to first available cell in column") {
    Treport_window& b = need_book(s, sub);
    int row = integer(3);
    const int col = integer(4);
    const std::string sheet = b.active_sheet_name();
    while (row < 60000 && !b.read_cell_text(sheet, row, col).empty()) ++row;
    s.last_found_row = row;
  } else if (sub == "close") {
    Treport_window& b = need_book(s, sub);
    if (!b.savetofile(s.file_name, "2007")) fail("the workbook \"" + s.file_name + "\" could not be saved: " + b.last_error());
    s.book.reset();
    s.file_name.clear();
    s.connected = false;
    s.visible = false;
  }
}
