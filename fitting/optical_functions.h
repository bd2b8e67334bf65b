#pragma once
// Optical functions: named scalar quantities read off the model objects. An
// entry's text, such as "Material name (n at 400 nm)" or "Spectrum name
// (L* D65 2°)", names an object and one of its computed quantities; the
// engine main window's function_evaluation turns it into a number. The
// engine main window owns one list ("Optical functions"); formulas reach
// entry i as OF(i).
//
// Record of one entry (no type name in the list):
//   the_value Single | name (the function text) stream string | decimals int32
//   | above generation 2.26: color_in_list int32
//   | above generation 2.4: nickname stream string
// A text the engine cannot evaluate gives the value 0 and marks the entry
// invalid (valid = false); a non-finite answer counts as failed.

#include <cstdint>
#include <string>

#include "core/nv_generic_list.h"

class workbook_service;

inline constexpr long double gate_optical_function_colour = 2.26L;
inline constexpr long double gate_optical_function_nickname = 2.4L;

// One entry of the optical function list.
class optical_function : public nv_generic_vexor_object {
 public:
  optical_function();

  float the_value = 0.0f;
  std::string name;      // the function text that is evaluated
  std::string nickname;  // optional display name
  std::int32_t decimals = 0;
  bool valid = true;     // the last evaluation succeeded; not stored

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Column 2 the function text (also the tree node's text), 3 the decimals
  // (a whole integer only); true when taken.
  virtual bool accept_value(int column, const std::string& text);
  // Asks for the function text ("Optical function").
  virtual void edit();
  // The nickname when there is one, else the function text.
  virtual std::string output_name() const { return nickname.empty() ? name : nickname; }
  void create_treeview_item(object_tree_node*& parent) override;
};

class nv_function_list : public nv_generic_list {
 public:
  explicit nv_function_list(std::string name = "Optical functions");

  // Appends an entry with value 0, 2 decimals and the text "---".
  virtual optical_function* new_user_function();
  vexor_object* new_item(const std::string& type_name) override;
  // A new entry with the given text, then the list is evaluated.
  optical_function* new_function(const std::string& text);
  // A new entry with a template text (as new_function).
  optical_function* add_template(const std::string& text) { return new_function(text); }

  // Only inside an engine main window: every entry is evaluated.
  void evaluate_functions();
  void update_data() override { evaluate_functions(); }
  // Re-evaluates the entries whose object name (the text before the last
  // "(") equals the spectrum's name, ignoring case.
  void update_functions_depending_on_spectrum(const std::string& spectrum_name);
  // The evaluation of the last entry whose text contains the search text
  // (ignoring case); found false and 0 when none does. Stored values stay.
  float get_number_from_search_string(const std::string& search_text, bool& found);
  // Evaluates entry round(number) (from 1), stores and returns its value;
  // 0 outside the list.
  float function_evaluation_by_number(float number) override;

  int no_functions() const { return item_count(); }
  // Entry i counted from 1; none outside.
  optical_function* function(int i) const;

  // Evaluates, then writes the value of entry k (from 0) with its decimals
  // into row first_row + k of the column.
  void export_to_workbook_vertical(workbook_service& workbook, const std::string& sheet, int first_row, int column);
  // Writes output_name of entry k into row first_row + k of the column.
  void export_functions_to_workbook_vertical(workbook_service& workbook, const std::string& sheet, int first_row,
                                             int column);

  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  bool gridSetEditText(int col, int row, const std::string& text);
  void edit_item() override;
  void delete_item() override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  void evaluate(optical_function& f, vexor_object& main);
};
