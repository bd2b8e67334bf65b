#pragma once
// The workbook window Treport_window: the program's spreadsheet. This class
// is its model: worksheets with cells, the active worksheet (the selected
// tab), the cell selection, the extent the grid shows, false-colour
// settings, the spreadsheet files (xlsx and xls 97), the workbook block of
// configuration files, and the workbook command lines and formula functions
// of scripts. The grid, tabs, editor and menus live in the window class of
// views/gui, which shows one of these.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/workbook_service.h"
#include "views/workbook_model.h"

// What the workbook asks of the engine main window that owns it: the fit
// parameters, optical functions and final numbers (indices 1-based), the
// measurement series state and the evaluation of optical functions.
class report_window_owner {
 public:
  virtual ~report_window_owner() = default;
  // Value of an optical function text; false when no object answers.
  virtual bool function_evaluation(const std::string& function_text, float& value) = 0;
  virtual int no_fit_parameters() = 0;
  virtual double fitparameter(int i) = 0;
  virtual std::string fitparameter_name(int i) = 0;
  virtual int fitparameter_decimals(int i) = 0;
  virtual int no_optical_functions() = 0;
  virtual double optical_function(int i) = 0;
  virtual std::string optical_function_name(int i) = 0;
  virtual int optical_function_decimals(int i) = 0;
  virtual int no_final_numbers() = 0;
  virtual double final_number_value(int i) = 0;
  virtual std::string final_number_name(int i) = 0;
  virtual int final_number_decimals(int i) = 0;
  struct measurement_series {
    std::string product, sample;
    int n = 0;      // measurements of the series
    int count = 0;  // number of the current measurement
  };
  virtual measurement_series measurement_series_state() = 0;
};

struct rgb_colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

class Treport_window : public workbook_service {
 public:
  // owner: the engine main window, or nullptr (private workbooks, tests).
  explicit Treport_window(report_window_owner* owner = nullptr);
  ~Treport_window() override;

  std::string caption = "Workbook";

  // --- Worksheets
  bool select_sheet(const std::string& name) override;
  void make_sure_sheet_exists(const std::string& name) override;
  void create_sheet(const std::string& name) override;
  void rename_numbered_sheet(int index, const std::string& new_name);
  void rename_active_sheet(const std::string& new_name) override;
  void dialog_rename_current_sheet();
  int no_sheets() const override;
  int active_sheet_index() const override { return active_; }
  std::string active_sheet_name() const override;
  std::string sheet_name(int index) const override;
  worksheet& active_sheet() { return model_.sheets[static_cast<std::size_t>(active_)]; }
  const worksheet& active_sheet() const { return model_.sheets[static_cast<std::size_t>(active_)]; }
  // Makes the worksheet at the index active (the tab click); false outside.
  bool select_sheet_index(int index);
  void clear_sheet() override;
  void clear_this_sheet() override;
  void delete_last_worksheet();
  void clear_workbook() override;
  // Menu actions of the worksheet and clear menus.
  void New1Click();
  void Deletecurrentworksheet1Click();
  void Delete1Click();
  void wholeworkbook1Click();
  void thissheet1Click();
  void Clear1Click();

  // --- Cells (1-based rows and columns)
  void write_cell_text(const std::string& sheet, int row, int col, const std::string& text) override;
  void write_cell_number(const std::string& sheet, int row, int col, double value) override;
  void write_cell_number_and_format(const std::string& sheet, int row, int col, double value,
                                    int decimals) override;
  void write_cell_number_if_possible(const std::string& sheet, int row, int col, const std::string& text) override;
  void write_cell_formula(const std::string& sheet, int row, int col, const std::string& formula) override;
  std::string read_cell_text(const std::string& sheet, int row, int col) override;
  std::string read_cell_text_with_format(const std::string& sheet, int row, int col) override;
  double read_cell_number(const std::string& sheet, int row, int col) override;
  bool cell_is_empty(const std::string& sheet, int row, int col) override;
  bool cell_contains_number(const std::string& sheet, int row, int col) override;
  // On the active worksheet: "=..." a formula, a number text a number,
  // anything else a text.
  void fill_cell_in_active_sheet(int row, int col, const std::string& text);
  // Number format with that many decimals for one cell of the active worksheet.
  void set_decimals(int col, int row, int decimals);
  // Applies a number format text (or a fill colour 0xRRGGBB) to the selected
  // areas of the active worksheet.
  void apply_number_format_to_selection(const std::string& format);
  void apply_fill_colour_to_selection(std::int32_t rgb);
  void paste_to_cell(const std::string& sheet, int row, int col);

  // --- Cursor, selection and extent
  int row() const override;
  int col() const override;
  int selection_rect_left() const override;
  int selection_rect_top() const override;
  int selection_rect_right() const override;
  int selection_rect_bottom() const override;
  int last_row() const override;
  int last_col() const override;
  void set_selection(int left, int top, int right, int bottom) override;
  void default_cell_selection() { set_selection(1, 1, 1, 1); }
  void grid_update() override;
  // "Open workbook" and "Report" of the object windows: the grid is brought
  // up to date and the program's workbook window shows it (show_form,
  // installed by the window that shows this workbook; nothing without one).
  void show_as_form() override;
  std::function<void()> show_form;
  void update_grid() {}
  void reset_dimensions() override;
  void update_dimensions(int row, int col);
  int active_row() const { return 1; }
  int active_column() const { return 1; }
  // The grid as grid_update sized it (header row and column included) and
  // its selection (grid cells, 1-based like the worksheet).
  int grid_col_count() const { return grid_col_count_; }
  int grid_row_count() const { return grid_row_count_; }
  const cell_area& grid_selection() const { return grid_selection_; }

  // What the grid shows; derived windows override.
  virtual std::string column_name(int col) const;
  virtual std::string row_name(int row) const;
  virtual std::string cell_name(int row, int col) const;
  virtual rgb_colour cell_color(int row, int col) const;

  // --- Files
  bool loadfromfile(const std::string& file_name, const std::string& excel_version) override;
  bool savetofile(const std::string& file_name, const std::string& excel_version) override;
  std::string last_error() const override { return last_error_; }
  bool load_may_succeed_later() const override { return load_may_succeed_later_; }
  // The file image savetofile would write (version "2007" or "97").
  bool file_image(const std::string& excel_version, std::vector<std::uint8_t>& bytes, std::string& error);
  // Reads a file image into the workbook; false leaves the workbook as it was.
  bool load_image(const std::vector<std::uint8_t>& bytes, const std::string& excel_version, std::string& error);
  // The all-text xls 97 copy of the workbook.
  workbook_model copy_data_to_express_book_97() const;
  bool store_config(object_stream& s) override;
  void load_config(object_stream& s) override;

  // --- Commands and functions (workbook command lines, formula functions)
  void execute_command(const std::string& command_line) override;
  float evaluate_function(const std::string& function_text) override;
  float cell_average(const std::string& cell_range_definition);
  float cell_stddev(const std::string& cell_range_definition);
  float cell_range(const std::string& cell_range_definition);
  float cell_range_minimum(const std::string& cell_range_definition);
  float cell_range_maximum(const std::string& cell_range_definition);
  void range_computation(const std::string& cell_range_definition, float& min, float& max);
  void clear_cells(int row1, int col1, int row2, int col2);
  // Width in 1/256 of a character, as the xls column records store it.
  void set_column_width(int sheet_index, int col, int new_width);

  // --- False colours
  bool set_false_colors_in_palette(rgb_colour smallest, rgb_colour centre, rgb_colour color_for_largest_value,
                                   int first_index, int last_index);
  void set_false_color_number_range(float min, float max);
  void draw_cell_in_false_color(const std::string& /*name*/, int /*row*/, int /*col*/) {}
  void write_cell_number_and_draw_false_color(const std::string& name, int row, int col, double number);
  int false_color_palette_index_min = 10, false_color_palette_index_max = 50;
  float false_color_data_min = 0, false_color_data_max = 0;

  // --- The rest of the window's state
  std::string search_path, the_export_filename, the_export_directory, online_help_link;
  int start_drag_col = 0, start_drag_row = 0, end_drag_col = 0, end_drag_row = 0;
  bool dragging = false;
  int my_last_row = 0, my_last_col = 0;

  // Program-wide switches this window consults; the engine keeps them in
  // step with its settings.
  bool debug_info_in_message_board = false;
  bool do_not_use_vcf132_workbook = false;

  // Numbers of command items that are formulas. The engine installs its
  // formula evaluator; without one, plain arithmetic (numbers, + - * / ^,
  // brackets) is evaluated.
  std::function<double(const std::string&)> formula_evaluator;
  // Today's date for the measurement series headers.
  std::function<std::string()> date_provider;

  report_window_owner* owner() const { return owner_; }
  void set_owner(report_window_owner* o) { owner_ = o; }

  // Direct access to the cells (files, views, tests).
  const workbook_model& express_book() const { return model_; }

 protected:
  // Index of the first worksheet matching without regard to case, or -1.
  int find_sheet(const std::string& name) const;
  // The worksheet writes go to: the named one when it exists, else the active one.
  worksheet& sheet_for_writing(const std::string& name);
  workbook_cell* writable_cell(const std::string& sheet, int row, int col);
  double formula_value(const std::string& text) const;
  int formula_integer(const std::string& text) const;
  void series_command(const std::string& sheet, int row, int col, int kind, int first, int last, bool average);

 private:
  report_window_owner* owner_ = nullptr;
  workbook_model model_;
  int active_ = 0;
  int grid_col_count_ = 257, grid_row_count_ = 1001;
  cell_area grid_selection_{1, 1, 1, 1};
  std::string last_error_;
  bool load_may_succeed_later_ = true;
};

// Items of command lines and function texts.
std::string item_from_string_comma(const std::string& text, int n);
int integer_from_string_null_as_default(const std::string& text);
int integer_from_string_minus_one_as_default(const std::string& text);
// Plain arithmetic of command items: numbers, + - * / ^ and brackets; NaN
// when the text is no such expression.
double evaluate_arithmetic(const std::string& text);
