#pragma once
// Test doubles of the fitting tests: an engine main window that answers
// requests from a table, a workbook that records its cells, and stream
// round trips at a chosen generation (the interaction service the tests
// read, ui(), is core/tests/scripted_person.h's).

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine_services.h"
#include "core/generations.h"
#include "core/form_object.h"
#include "core/object_stream.h"
#include "core/tests/null_main_window.h"
#include "core/tests/null_workbook.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"

class test_engine : public null_main_window {
 public:
  std::map<std::string, float> answers;  // request text -> value
  std::vector<std::string> asked;
  std::string refused_object;  // object name that may not be deleted

  bool function_evaluation(const std::string& name, float& value) override {
    asked.push_back(name);
    auto it = answers.find(name);
    value = it == answers.end() ? 0.0f : it->second;
    return it != answers.end();
  }
  bool delete_ok(vexor_object& object) override { return object.object_name != refused_object; }
};

class recording_workbook : public null_workbook {
 public:
  struct cell {
    std::string text;
    double number = 0;
    int decimals = -1;
    bool is_number = false;
  };
  std::map<std::tuple<std::string, int, int>, cell> cells;
  std::string active = "Sheet1";
  cell& at(const std::string& s, int r, int c) { return cells[{s, r, c}]; }

  bool select_sheet(const std::string& name) override {
    active = name;
    return true;
  }
  int no_sheets() const override { return 1; }
  std::string active_sheet_name() const override { return active; }
  std::string sheet_name(int) const override { return active; }
  std::string read_cell_text(const std::string& s, int r, int c) override { return cells[{s, r, c}].text; }
  double read_cell_number(const std::string& s, int r, int c) override { return cells[{s, r, c}].number; }
  bool cell_is_empty(const std::string& s, int r, int c) override { return !cells.count({s, r, c}); }
  bool cell_contains_number(const std::string& s, int r, int c) override { return cells[{s, r, c}].is_number; }
  void write_cell_text(const std::string& s, int r, int c, const std::string& t) override {
    cells[{s, r, c}] = cell{t, 0, -1, false};
  }
  void write_cell_number(const std::string& s, int r, int c, double v) override {
    cells[{s, r, c}] = cell{{}, v, -1, true};
  }
  void write_cell_number_and_format(const std::string& s, int r, int c, double v, int d) override {
    cells[{s, r, c}] = cell{{}, v, d, true};
  }
};

// A recording workbook with a cursor whose numbers are also cell texts, as
// a user's worksheet holds them: reading a number parses the text.
class cursor_workbook : public recording_workbook {
 public:
  int r = 0, c = 0;  // the cursor, 0-based
  int row() const override { return r; }
  int col() const override { return c; }
  void put(int row, int col, double v) { write_cell_number(active, row, col, v); }
  double read_cell_number(const std::string& s, int row, int col) override {
    const std::string& t = cells[{s, row, col}].text;
    return t.empty() ? 0.0 : static_cast<float>(std::stod(t));
  }
  void write_cell_number(const std::string& s, int row, int col, double v) override {
    std::ostringstream text;
    text << v;
    cells[{s, row, col}] = cell{text.str(), v, -1, true};
  }
};

// Writes with `store` at generation g and hands the bytes, positioned at
// their start and with file_object_version = the written generation, to `load`.
template <class Store, class Load>
void round_trip_at(float g, Store store, Load load) {
  object_stream s;
  {
    generation_override o(g);
    store(s);
  }
  s.seek(0);
  const float saved = file_object_version;
  file_object_version = g;
  load(s);
  file_object_version = saved;
}

// The bytes written at generation g.
template <class Store>
std::vector<std::uint8_t> bytes_at(float g, Store store) {
  object_stream s;
  generation_override o(g);
  store(s);
  return s.bytes();
}
