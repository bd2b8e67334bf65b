#pragma once
// A workbook for tests that holds nothing: no worksheet can be selected,
// every cell reads as empty text and 0, every write, command and file
// operation is dropped, and storing its settings succeeds with nothing.
// Test doubles derive from it and replace what they check; a cell read with
// its format reads as read_cell_text, and clearing this sheet clears the
// active one.

#include <string>

#include "core/workbook_service.h"

class null_workbook : public workbook_service {
 public:
  bool select_sheet(const std::string&) override { return false; }
  void make_sure_sheet_exists(const std::string&) override {}
  void create_sheet(const std::string&) override {}
  void rename_active_sheet(const std::string&) override {}
  int no_sheets() const override { return 0; }
  int active_sheet_index() const override { return 0; }
  std::string active_sheet_name() const override { return {}; }
  std::string sheet_name(int) const override { return {}; }
  void clear_sheet() override {}
  void clear_this_sheet() override { clear_sheet(); }
  void clear_workbook() override {}
  void reset_dimensions() override {}
  int row() const override { return 0; }
  int col() const override { return 0; }
  int selection_rect_left() const override { return 0; }
  int selection_rect_top() const override { return 0; }
  int selection_rect_right() const override { return 0; }
  int selection_rect_bottom() const override { return 0; }
  int last_row() const override { return 0; }
  int last_col() const override { return 0; }
  void set_selection(int, int, int, int) override {}
  std::string read_cell_text(const std::string&, int, int) override { return {}; }
  std::string read_cell_text_with_format(const std::string& s, int r, int c) override {
    return read_cell_text(s, r, c);
  }
  double read_cell_number(const std::string&, int, int) override { return 0; }
  bool cell_is_empty(const std::string&, int, int) override { return true; }
  bool cell_contains_number(const std::string&, int, int) override { return false; }
  void write_cell_text(const std::string&, int, int, const std::string&) override {}
  void write_cell_number(const std::string&, int, int, double) override {}
  void write_cell_number_and_format(const std::string&, int, int, double, int) override {}
  void write_cell_number_if_possible(const std::string&, int, int, const std::string&) override {}
  void write_cell_formula(const std::string&, int, int, const std::string&) override {}
  bool savetofile(const std::string&, const std::string&) override { return false; }
  bool loadfromfile(const std::string&, const std::string&) override { return false; }
  std::string last_error() const override { return {}; }
  void execute_command(const std::string&) override {}
  float evaluate_function(const std::string&) override { return 0; }
  void grid_update() override {}
  bool store_config(object_stream&) override { return true; }
  void load_config(object_stream&) override {}
};
