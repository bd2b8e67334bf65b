/*
 * Keeps the worksheets of a workbook and moves their content between cells, spreadsheet files and
 * the configuration stream. Cell calls that take a worksheet name first make that worksheet active
 * and then work on active_sheet(), so even a read can change the active tab. Rows and columns
 * arrive 1-based and are lowered by one for the worksheet. Formatting works through the selection,
 * which set_selection stores per worksheet. Disk files and configuration blocks share file_image
 * and load_image. active_sheet() does not check active_, so code that removes worksheets must keep
 * one and correct the index.
 */
#include "views/report_window.h"

#include <algorithm>
#include <cmath>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "views/workbook_files.h"

namespace {

// Takes the 1-based numbers of the callers; it must pass before row - 1 and col - 1 are used as
// worksheet indices. Row 0 and column 0, the grid's headings, are outside.
bool inside_sheet(int row, int col) { return row >= 1 && col >= 1 && row <= max_sheet_rows && col <= max_sheet_cols; }

// Cuts blanks and control characters from both ends, so " \t5\r\n" becomes "5" and a text of
// blanks alone becomes empty. The casts matter where char is signed: bytes from 0x80 up would
// otherwise be negative and be cut as if they were controls.
std::string trim_controls(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Blocks larger than this get a format only where cells exist.
constexpr long long format_block_limit = 1 << 20;

}  // namespace

Treport_window::Treport_window(report_window_owner* owner) : owner_(owner) {
  search_path.clear();
  // The range 10 to 50 passes the checks in the function, so constructing a workbook raises no
  // error message here.
  set_false_colors_in_palette({255, 0, 0}, {255, 255, 255}, {0, 0, 255}, 10, 50);
  dragging = false;
  reset_to_normal();
}

Treport_window::~Treport_window() {
  // Another workbook may be the registered one, for instance when a private workbook is destroyed;
  // its registration must then stay.
  if (report_window() == this) set_report_window(nullptr);
}

// ---------------------------------------------------------------------------
// Worksheets

int Treport_window::find_sheet(const std::string& name) const {
  // Worksheet names need not be unique, since create_sheet and the renaming functions do not
  // compare them. Of several equal names the one with the lowest index is found; the others can be
  // reached by index only.
  for (std::size_t i = 0; i < model_.sheets.size(); ++i)
    if (equal_ignoring_case(model_.sheets[i].name(), name)) return static_cast<int>(i);
  return -1;
}

bool Treport_window::select_sheet(const std::string& name) {
  int i = find_sheet(name);
  if (i < 0) return false;
  select_sheet_index(i);
  return true;
}

bool Treport_window::select_sheet_index(int index) {
  if (index < 0 || index >= no_sheets()) return false;
  active_ = index;
  // The extent depends on the active worksheet, so the grid size is computed after active_ has
  // changed.
  grid_update();
  return true;
}

// An existing worksheet becomes active, while a new one is appended without becoming active.
// sheet_for_writing differs in that it also selects the new one.
void Treport_window::make_sure_sheet_exists(const std::string& name) {
  if (!select_sheet(name)) create_sheet(name);
}

void Treport_window::create_sheet(const std::string& name) { model_.sheets.emplace_back(name); }

void Treport_window::rename_numbered_sheet(int index, const std::string& new_name) {
  if (index < 0 || index >= no_sheets()) return;
  model_.sheets[static_cast<std::size_t>(index)].set_name(new_name);
}

void Treport_window::rename_active_sheet(const std::string& new_name) { active_sheet().set_name(new_name); }

void Treport_window::dialog_rename_current_sheet() {
  auto answer = user_interaction_service().input_box("Worksheet name", "New name: ", active_sheet_name());
  // Without an answer from the input box the name stays as it is.
  if (answer) rename_active_sheet(*answer);
}

int Treport_window::no_sheets() const { return static_cast<int>(model_.sheets.size()); }

std::string Treport_window::active_sheet_name() const { return active_sheet().name(); }

std::string Treport_window::sheet_name(int index) const {
  if (index < 0 || index >= no_sheets()) return {};
  return model_.sheets[static_cast<std::size_t>(index)].name();
}

// The selection is set after the clearing, so the worksheet ends with its first cell selected. The
// grid size is left alone here; clear_this_sheet brings it up to date as well.
void Treport_window::clear_sheet() {
  active_sheet().clear();
  default_cell_selection();
}

void Treport_window::clear_this_sheet() {
  clear_sheet();
  grid_update();
}

void Treport_window::delete_last_worksheet() {
  // The last remaining worksheet is never removed, because active_sheet() needs one to refer to.
  if (no_sheets() > 1) {
    model_.sheets.pop_back();
    // With three worksheets and index 2 active, removing the last leaves two, and the active index
    // becomes 1.
    if (active_ >= no_sheets()) active_ = no_sheets() - 1;
  }
  grid_update();
}

// Removes worksheets from the end until one is left. That first worksheet keeps its cells, which
// is why wholeworkbook1Click clears it afterwards.
void Treport_window::clear_workbook() {
  while (no_sheets() >= 2) delete_last_worksheet();
}

void Treport_window::New1Click() { create_sheet("New sheet"); }

void Treport_window::Deletecurrentworksheet1Click() {
  if (no_sheets() > 1) {
    model_.sheets.erase(model_.sheets.begin() + active_);
    if (active_ >= no_sheets()) active_ = no_sheets() - 1;
  }
  // The first worksheet becomes active whichever one was deleted: find_sheet searches from the
  // front, so the name of the front worksheet leads to index 0.
  select_sheet(model_.sheets.front().name());
  grid_update();
}

void Treport_window::Delete1Click() { delete_last_worksheet(); }

void Treport_window::wholeworkbook1Click() {
  clear_workbook();
  clear_this_sheet();
  reset_dimensions();
}

void Treport_window::thissheet1Click() { clear_this_sheet(); }

void Treport_window::Clear1Click() { clear_sheet(); }

// ---------------------------------------------------------------------------
// Cells

// A write names its worksheet; a missing one is appended and becomes active,
// so the cells land where the writer asked and never in another worksheet.
// An empty name names no worksheet and means the active one.
worksheet& Treport_window::sheet_for_writing(const std::string& name) {
  if (!name.empty() && !select_sheet(name)) {
    create_sheet(name);
    // Selected by index because create_sheet appends without selecting; the new worksheet is the
    // last one.
    select_sheet_index(no_sheets() - 1);
  }
  return active_sheet();
}

// The worksheet is found or created before the position is checked, so a write outside the sheet
// limits still switches to the named worksheet and then yields nullptr. Callers must test for
// that.
workbook_cell* Treport_window::writable_cell(const std::string& sheet, int row, int col) {
  worksheet& ws = sheet_for_writing(sheet);
  if (!inside_sheet(row, col)) return nullptr;
  return ws.cell_for_writing(row - 1, col - 1);
}

void Treport_window::write_cell_text(const std::string& sheet, int row, int col, const std::string& text) {
  workbook_cell* c = writable_cell(sheet, row, col);
  if (!c) return;
  c->kind = cell_kind::text;
  c->text = text;
  c->formula.clear();
}

void Treport_window::write_cell_number(const std::string& sheet, int row, int col, double value) {
  worksheet& ws = sheet_for_writing(sheet);
  // NaN is refused after the worksheet has been selected or created. The cell then keeps its
  // earlier content; infinities are not stopped here.
  if (std::isnan(value) || !inside_sheet(row, col)) return;
  workbook_cell* c = ws.cell_for_writing(row - 1, col - 1);
  c->kind = cell_kind::number;
  c->number = value;
  c->text.clear();
  c->formula.clear();
}

void Treport_window::write_cell_number_and_format(const std::string& sheet, int row, int col, double value,
                                                  int decimals) {
  // Makes the named worksheet active even when the value is refused below, which matches
  // write_cell_number.
  sheet_for_writing(sheet);
  if (std::isnan(value) || !inside_sheet(row, col)) return;
  write_cell_number(sheet, row, col, value);
  // set_decimals works on the active worksheet, which is the right one because the write has just
  // selected it. It takes the column first, unlike the write functions, and it moves the selection
  // to this cell.
  set_decimals(col, row, decimals);
}

void Treport_window::write_cell_number_if_possible(const std::string& sheet, int row, int col,
                                                   const std::string& text) {
  double v = 0;
  if (workbook_parse_number(text, v))
    write_cell_number(sheet, row, col, v);
  else
    write_cell_text(sheet, row, col, text);
}

void Treport_window::write_cell_formula(const std::string& sheet, int row, int col, const std::string& formula) {
  workbook_cell* c = writable_cell(sheet, row, col);
  if (!c) return;
  c->kind = cell_kind::formula;
  // Formulas are stored without their equals sign: "=A1+1" and "A1+1" both give "A1+1". Just one
  // leading sign is removed.
  c->formula = (!formula.empty() && formula[0] == '=') ? formula.substr(1) : formula;
  c->text.clear();
  // Number and result flag are reset too, so the cell's earlier value does not stay behind as if
  // it belonged to the new formula.
  c->number = 0;
  c->result_is_number = false;
}

std::string Treport_window::read_cell_text(const std::string& sheet, int row, int col) {
  // The plain comparison avoids a search and a grid update when the worksheet is already active. A
  // name that differs only in case fails it but is still found by select_sheet; an unknown name
  // gives an empty text and leaves the active worksheet unchanged.
  if (active_sheet_name() != sheet && !select_sheet(sheet)) return {};
  if (!inside_sheet(row, col)) return {};
  return active_sheet().value_text(row - 1, col - 1);
}

std::string Treport_window::read_cell_text_with_format(const std::string& sheet, int row, int col) {
  if (active_sheet_name() != sheet && !select_sheet(sheet)) return {};
  if (!inside_sheet(row, col)) return {};
  return active_sheet().formatted_text(row - 1, col - 1);
}

double Treport_window::read_cell_number(const std::string& sheet, int row, int col) {
  select_sheet(sheet);
  if (!inside_sheet(row, col)) return 0.0;
  std::string text = active_sheet().value_text(row - 1, col - 1);
  if (text.empty()) return 0.0;
  double v = 0;
  // The value is narrowed to float precision on purpose of the result only: a cell holding 0.1 is
  // returned as about 0.100000001. The cell itself is not changed.
  if (workbook_parse_number(text, v)) return static_cast<double>(static_cast<float>(v));
  if (debug_info_in_message_board) message_board_message("Problem converting text to number: " + text);
  return 0.0;
}

// Builds on read_cell_text, so a cell with nothing but blanks counts as empty, and so do a
// position outside the limits and an unknown worksheet. The named worksheet becomes active as a
// side effect.
bool Treport_window::cell_is_empty(const std::string& sheet, int row, int col) {
  return trim_controls(read_cell_text(sheet, row, col)).empty();
}

bool Treport_window::cell_contains_number(const std::string& sheet, int row, int col) {
  std::string t = trim_controls(read_cell_text(sheet, row, col));
  double v = 0;
  return !t.empty() && workbook_parse_number(t, v);
}

void Treport_window::fill_cell_in_active_sheet(int row, int col, const std::string& text) {
  if (!inside_sheet(row, col)) return;
  workbook_cell* c = active_sheet().cell_for_writing(row - 1, col - 1);
  double v = 0;
  // The equals sign is tested first, so a text starting with it is taken as a formula before any
  // attempt to read it as a number.
  if (!text.empty() && text[0] == '=') {
    c->kind = cell_kind::formula;
    c->formula = text.substr(1);
    c->text.clear();
    c->result_is_number = false;
  } else if (workbook_parse_number(text, v)) {
    c->kind = cell_kind::number;
    c->number = v;
    c->text.clear();
  } else {
    c->kind = cell_kind::text;
    c->text = text;
  }
}

void Treport_window::set_decimals(int col, int row, int decimals) {
  set_selection(col, row, col, row);
  apply_number_format_to_selection(decimals_format(decimals));
}

namespace {
template <class F>
void for_selected_cells(worksheet& ws, F&& apply) {
  // Each selected area is handled by itself, so a cell lying in two areas gets the format twice,
  // which changes nothing.
  for (const cell_area& a : ws.selected_areas()) {
    // An area may be stored with its corners swapped: columns 5 to 2 are handled as 2 to 5.
    // Clamping to the sheet limits also matters because set_selection can reach one past the last
    // used row or column.
    int c1 = std::max(0, std::min(a.first_col, a.last_col)), c2 = std::min(max_sheet_cols - 1, std::max(a.first_col, a.last_col));
    int r1 = std::max(0, std::min(a.first_row, a.last_row)), r2 = std::min(max_sheet_rows - 1, std::max(a.first_row, a.last_row));
    // An area wholly outside the sheet ends up with its last index below its first after clamping
    // and is skipped.
    if (c2 < c1 || r2 < r1) continue;
    // The cast makes the product 64 bits wide before multiplying, so a huge area cannot overflow
    // int. An area of 1024 by 1024 cells is exactly 1048576 and is still written cell by cell; one
    // more column takes the other branch.
    long long count = static_cast<long long>(c2 - c1 + 1) * (r2 - r1 + 1);
    if (count <= format_block_limit) {
      for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) apply(*ws.cell_for_writing(r, c));
    } else {
      // A whole sheet or whole rows: the cells that exist get the format.
      std::vector<std::pair<int, int>> hits;
      // Positions are collected first and written afterwards, so cell_for_writing does not work on
      // the cell container while this loop is walking through it.
      for (const auto& [k, cell] : ws.cells()) {
        int r = worksheet::key_row(k), c = worksheet::key_col(k);
        if (r >= r1 && r <= r2 && c >= c1 && c <= c2) hits.emplace_back(r, c);
      }
      for (auto [r, c] : hits) apply(*ws.cell_for_writing(r, c));
    }
  }
}
}  // namespace

void Treport_window::apply_number_format_to_selection(const std::string& format) {
  // The write functions leave number_format alone, so a format set here stays when the cell later
  // gets a new value.
  for_selected_cells(active_sheet(), [&](workbook_cell& c) { c.number_format = format; });
}

void Treport_window::apply_fill_colour_to_selection(std::int32_t rgb) {
  for_selected_cells(active_sheet(), [&](workbook_cell& c) { c.fill_rgb = rgb; });
}

void Treport_window::paste_to_cell(const std::string& sheet, int, int) { select_sheet(sheet); }

// ---------------------------------------------------------------------------
// Cursor, selection and extent

namespace {
// Returns a reference, so the fallback for a worksheet without a selection is static and outlives
// the call.
const cell_area& first_area(const worksheet& ws) {
  static const cell_area none{};
  return ws.selected_areas().empty() ? none : ws.selected_areas().front();
}
}  // namespace

// The stored areas are 0-based, so this and the following getters return 0 for the first row or
// column, whereas grid_selection() is 1-based.
int Treport_window::row() const { return first_area(active_sheet()).first_row; }
int Treport_window::col() const { return first_area(active_sheet()).first_col; }
int Treport_window::selection_rect_left() const { return first_area(active_sheet()).first_col; }
int Treport_window::selection_rect_top() const { return first_area(active_sheet()).first_row; }
int Treport_window::selection_rect_right() const { return first_area(active_sheet()).last_col; }
int Treport_window::selection_rect_bottom() const { return first_area(active_sheet()).last_row; }

// The extent is the larger of the cells in use and my_last_row, so it can reach beyond the used
// cells until reset_dimensions sets that back to 0.
int Treport_window::last_row() const { return std::max(active_sheet().last_used_row(), my_last_row); }
int Treport_window::last_col() const { return std::max(active_sheet().last_used_col(), my_last_col); }

// A 0 stands for a heading: left 0 selects whole rows, top 0 whole columns, both the whole used
// extent plus one. With last_col() at 7, set_selection(0, 3, 0, 5) gives grid columns 1 to 8 and
// rows 3 to 5, stored as columns 0 to 7 and rows 2 to 4. Only the first area of the worksheet is
// replaced.
void Treport_window::set_selection(int left, int top, int right, int bottom) {
  worksheet& ws = active_sheet();
  if (ws.selected_areas().empty()) ws.selected_areas().emplace_back();
  cell_area g;
  if (left == 0 && top == 0) {
    g = {1, 1, last_col() + 1, last_row() + 1};
  } else if (left == 0) {
    g = {1, top, last_col() + 1, bottom};
  } else if (top == 0) {
    g = {left, 1, right, last_row() + 1};
  } else {
    g = {left, top, right, bottom};
  }
  ws.selected_areas().front() = {g.first_col - 1, g.first_row - 1, g.last_col - 1, g.last_row - 1};
  grid_selection_ = g;
}

void Treport_window::grid_update() {
  // Room is left beyond the extent: an extent of 0 gives 257 columns and 1001 rows, the same as
  // the initial values of the members, and a last row of 20 gives 1021.
  grid_col_count_ = last_col() + 257;
  grid_row_count_ = last_row() + 1001;
}

void Treport_window::show_as_form() {
  grid_update();
  if (show_form) show_form();
}

void Treport_window::reset_dimensions() {
  my_last_row = 0;
  my_last_col = 0;
}

void Treport_window::update_dimensions(int row, int col) {
  if (row > my_last_row) my_last_row = row - 1;
  if (col > my_last_col) my_last_col = col - 1;
}

// The leading :: picks the free function; without it the member would call itself without end.
std::string Treport_window::column_name(int col) const { return ::column_name(col); }

std::string Treport_window::row_name(int row) const { return std::to_string(row); }

// Gives the formatted content of the cell, and an empty text for headings and positions outside
// the sheet.
std::string Treport_window::cell_name(int row, int col) const {
  if (!inside_sheet(row, col)) return {};
  return active_sheet().formatted_text(row - 1, col - 1);
}

rgb_colour Treport_window::cell_color(int row, int col) const {
  if (row == 0 || col == 0) return {192, 192, 192};
  return {255, 255, 255};
}

// ---------------------------------------------------------------------------
// False colours

bool Treport_window::set_false_colors_in_palette(rgb_colour, rgb_colour, rgb_colour, int first_index,
                                                 int last_index) {
  // The checks come before the assignments, so a refused range leaves the stored indices as they
  // were. A first index above the last is refused without a message; equal indices are accepted.
  if (first_index < 10) {
    show_error_message("Error settings false colors for workbook: Palette index " + std::to_string(first_index) +
                       " is too small.\n\rMust be at least 10!");
    return false;
  }
  if (last_index > 55) {
    show_error_message("Error settings false colors for workbook: Palette index " + std::to_string(last_index) +
                       " is too large.\n\rMust be smaller than 55!");
    return false;
  }
  if (first_index > last_index) return false;
  false_color_palette_index_min = first_index;
  false_color_palette_index_max = last_index;
  return true;
}

void Treport_window::set_false_color_number_range(float min, float max) {
  false_color_data_min = min;
  false_color_data_max = max;
}

void Treport_window::write_cell_number_and_draw_false_color(const std::string& name, int row, int col,
                                                            double number) {
  write_cell_number(name, row, col, number);
  draw_cell_in_false_color(name, row, col);
}

// ---------------------------------------------------------------------------
// Files

workbook_model Treport_window::copy_data_to_express_book_97() const {
  workbook_model copy;
  // The default model may already hold worksheets; clearing it leaves just the ones copied below.
  copy.sheets.clear();
  copy.version = workbook_file_version::xls97;
  for (const worksheet& ws : model_.sheets) {
    copy.sheets.emplace_back(ws.name());
    worksheet& target = copy.sheets.back();
    for (const auto& [k, c] : ws.cells()) {
      int r = worksheet::key_row(k), col = worksheet::key_col(k);
      // Takes the value as text, so numbers and formulas arrive in the copy as plain text, without
      // formula or format. Cells whose value is empty are left out.
      std::string text = ws.value_text(r, col);
      if (text.empty()) continue;
      workbook_cell* t = target.cell_for_writing(r, col);
      t->kind = cell_kind::text;
      t->text = std::move(text);
    }
  }
  return copy;
}

bool Treport_window::file_image(const std::string& excel_version, std::vector<std::uint8_t>& bytes,
                                std::string& error) {
  if (model_.version == workbook_file_version::xlsx) {
    if (excel_version == "97") return write_xls(copy_data_to_express_book_97(), bytes, error);
    return write_xlsx(model_, bytes, error);
  }
  if (excel_version != "97") model_.version = workbook_file_version::xlsx;
  if (model_.version == workbook_file_version::xlsx) return write_xlsx(model_, bytes, error);
  return write_xls(model_, bytes, error);
}

bool Treport_window::savetofile(const std::string& file_name, const std::string& excel_version) {
  model_.file_name = file_name;
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The second call runs only when the image was built, so a failure there leaves the file on disk
  // untouched.
  if (!file_image(excel_version, bytes, error) || !save_file_atomically(file_name, bytes, &error)) {
    last_error_ = "The workbook could not be saved as " + file_name + ": " + error;
    message_board_message(last_error_);
    return false;
  }
  // An error text despite success is passed on as a remark; the save still counts as done.
  if (!error.empty()) message_board_message("Workbook saved as " + file_name + ": " + error);
  last_error_.clear();
  return true;
}

bool Treport_window::load_image(const std::vector<std::uint8_t>& bytes, const std::string& excel_version,
                                std::string& error) {
  // Reading goes into a separate model that replaces model_ only on success, so a damaged image
  // cannot leave a half-filled workbook.
  workbook_model loaded;
  bool ok = excel_version == "2007" ? read_xlsx(bytes, loaded, error) : read_xls(bytes, loaded, error);
  if (!ok) return false;
  // The image carries no file name of its own here, so the present one is kept; loadfromfile sets
  // the new name after success.
  loaded.file_name = model_.file_name;
  loaded.version = excel_version == "2007" ? workbook_file_version::xlsx : workbook_file_version::xls97;
  model_ = std::move(loaded);
  // The new workbook may have fewer worksheets: with index 4 active and two worksheets loaded, the
  // index becomes 1.
  if (active_ >= no_sheets()) active_ = no_sheets() - 1;
  grid_update();
  reset_dimensions();
  return true;
}

bool Treport_window::loadfromfile(const std::string& file_name, const std::string& excel_version) {
  // Report and data workbooks hold a few sheets of results: a few megabytes.
  constexpr file_size_limit workbook_file_limit{std::uint64_t{64} << 20, "workbook"};
  std::string error;
  bool too_large = false;
  // An empty result covers both an unreadable and an oversized file; too_large tells them apart. A
  // file that could not be opened may be there on a later try, so only that case leaves
  // load_may_succeed_later_ true after a failure.
  auto bytes = read_file_bytes(file_name, workbook_file_limit, &error, &too_large);
  if (bytes && load_image(*bytes, excel_version, error)) {
    model_.file_name = file_name;
    last_error_.clear();
    load_may_succeed_later_ = true;
    return true;
  }
  // Bytes that were read, or a file too large, are refused as they are.
  load_may_succeed_later_ = !bytes && !too_large;
  last_error_ = "The workbook file " + file_name + " could not be read: " + error;
  message_board_message(last_error_);
  return false;
}

bool Treport_window::store_config(object_stream& s) {
  const float generation = program_object_version;
  // Generations before 3.2 get no workbook block from here, and the call still reports success.
  if (!generation_from(generation, 3.2L)) {
    if (do_not_use_vcf132_workbook)
      show_error_message(
          "Error! You are trying to store a configuration in a version < 3.20 without using the old workbook "
          "component. The file will be corrupt!");
    return true;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  // Generations from 3.9 on hold an xlsx image, those from 3.2 up to it an xls 97 image.
  // load_config chooses its reader by the same limits, so both places must change together.
  bool ok = file_image(generation_from(generation, 3.9L) ? "2007" : "97", bytes, error);
  // The length is stored as a signed 32-bit number, so an image above 2147483647 bytes cannot be
  // described. Nothing has been written to the stream at this point, so a refusal leaves no
  // partial block.
  if (!ok || bytes.size() > 0x7fffffffu) {
    show_error_message(
        "Error! The workbook could not write its content to the configuration file. No valid configuration "
        "file generated!\n\r\n\rPossible reason: You pasted a whole worksheet from Office 2010. This is known to "
        "generate this kind of error.\n\rSolution: Clear the worksheet and copy a single continuous block of "
        "columns or rows only, but not the whole worksheet.");
    return false;
  }
  // The length goes first because load_config needs it to know how many bytes belong to the
  // workbook.
  s.write_i32(static_cast<std::int32_t>(bytes.size()));
  s.write_bytes(bytes);
  return true;
}

void Treport_window::load_config(object_stream& s) {
  const float generation = file_object_version;
  read_debug_info_message("Reading workbook ...");
  if (generation_from(generation, 3.2L)) {
    std::int32_t n = s.read_count32(1, "workbook size");
    // The whole block is taken from the stream before it is interpreted. If load_image then
    // refuses it, the stream already stands behind the block, and the rest of the configuration
    // can still be read.
    std::vector<std::uint8_t> bytes = s.read_bytes(static_cast<std::size_t>(n));
    std::string error;
    if (!load_image(bytes, generation_from(generation, 3.9L) ? "2007" : "97", error)) {
      message_board_message("Workbook block: " + error);
      show_error_message("Warning: Workbook could not read file content: The rest of the configuration might be still OK");
    }
    return;
  }
  // Older files hold the file of an earlier workbook component, which is
  // passed over; the workbook keeps its content.
  std::int32_t n = s.read_count32(1, "workbook size");
  read_debug_info_message("bytes to be read: " + std::to_string(n));
  // Skipping exactly the stored length keeps the stream in step for whatever is read next.
  s.skip(static_cast<std::size_t>(n));
  read_debug_info_message("Copying now to express_sheet ...");
}
