#pragma once
// Workbook elements: x-y graphs of workbook blocks by columns or by rows (of
// the program's workbook or of the batch fit control window), a block of
// cells written as a table of texts, and the list of fit parameters with a
// slider each.
//
// Stored after the element base:
//   graphs: plot parameters | five int32 ranges (columns: x_start_col,
//     x_start_row, x_end_row, y_start_col, y_end_col; rows: x_start_col,
//     x_start_row, x_end_col, y_start_row, y_end_row) | worksheet | the
//     collector list of the curves | 75-byte legend | from 3.23 display_text
//   workbook text: text view part | start_col, start_row, end_col, end_row
//     (int32) | worksheet
//   fit parameters: the text view part only

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/plot_parameters.h"
#include "core/plot_text.h"
#include "views/text_views.h"

class Tcollector_list;
class workbook_service;

inline constexpr long double gate_workbook_graph_display_text = 3.23L;

class workbook_graph : public generic_view, public plot_element_role {
 public:
  // by_rows: x values from one row and curves from the rows below it;
  // batch: the batch fit control window's workbook.
  explicit workbook_graph(bool by_rows = false, bool batch = false);
  ~workbook_graph() override;

  std::vector<float> x_data, y_data;
  std::unique_ptr<xy_plotparameter_object> plotpara;
  std::int32_t x_start_col = 1, x_start_row = 1, x_end_col = 0, x_end_row = 0;
  std::int32_t y_start_col = 0, y_start_row = 0, y_end_col = 0, y_end_row = 0;
  std::string worksheet = "Object info";
  bool multiple = false;
  bool labels_in_first_row = false;
  std::unique_ptr<Tcollector_list> list;
  legend_plotparameter parameter;
  workbook_service* my_book = nullptr;  // not owned; none: found at use
  bool display_text = false;

  // Takes the workbook's selection and active worksheet.
  virtual void initialize();
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void edit_plotpara_only();
  void draw(drawing_surface& canvas) override;
  void modify_plot(int action) override;
  bool by_rows() const { return by_rows_; }
  // The workbook read.
  workbook_service* book() const;

 private:
  void refill_curves(int count);
  bool by_rows_, batch_;
};

class workbook_text_view : public text_view {
 public:
  workbook_text_view();
  std::int32_t start_col = 1, start_row = 1, end_col = 1, end_row = 1;
  std::string worksheet = "---";
  workbook_service* my_book = nullptr;

  // The name from the definition: worksheet, " (", range, ")".
  void make_name();
  // Takes worksheet and range from the name; false (after the warning) when
  // the worksheet does not exist.
  bool take_name();
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  workbook_service* book() const;
};

class fit_parameter_list_view : public text_view {
 public:
  fit_parameter_list_view();
  std::int32_t hei = 0, cell_hei = 0, l = 0, t = 0, r = 0, ll = 0, np = 0;
  float font_scaling = 1.0f;
  int the_parameter = -1;  // 0-based row being dragged, -1 none

  void edit() override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool mouse_move_flag) override;

 private:
  bool compute_geometry();
};

void register_workbook_view_types();
