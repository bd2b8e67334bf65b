#pragma once
// The script command "excel command": a spreadsheet file driven by
// sub-commands (connect, open, load, show, hide, read cell, write cell text,
// write cell number, write cell number to first available cell in column,
// close).
//
// The workbook is the spreadsheet file itself, read into a private workbook
// of the program and written back to the same file on "close": "connect"
// starts a session, "open" and "load" read an xlsx file into it, "read cell"
// and "write cell text" work on its active sheet, "show" opens the file with
// the desktop's default program, "close" saves the workbook to its file and
// ends the session.
//
// Errors (a sub-command that needs a session or a workbook without one, a
// file that cannot be read or written) are thrown as std::runtime_error
// with a clear text; they end the script that gave the command.

#include <functional>
#include <memory>
#include <string>

class Treport_window;

class excel_session {
 public:
  excel_session();
  ~excel_session();

  bool connected = false;  // "connect" was given (the application object exists)
  bool visible = false;
  std::string file_name;                  // the workbook opened last
  std::unique_ptr<Treport_window> book;   // its cells; none before "open"
  // Opens a file with the desktop's default program (a program and its
  // argument, never shell text); false when that cannot be started.
  std::function<bool(const std::string& file)> open_with_default_program;
  // Shows the text of "read cell" (a message box by default).
  std::function<void(const std::string& text)> show_value;
  // The row reached by the last "write cell number to first available cell in column".
  int last_found_row = 0;
};

// Runs one line: item 2 of the lower-cased line selects the sub-command;
// items 3 to 5 are its arguments; rows and columns read 0 when they do not
// convert. The file name of "open" and "load" is item 3 as written
// (file_item), since file names here tell cases apart. A second item that
// names no sub-command does nothing.
void excel_command(excel_session& session, const std::string& lowered_line, const std::string& file_item);
