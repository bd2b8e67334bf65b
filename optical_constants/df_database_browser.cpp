/*
 * Shows the materials of a database folder as rows and keeps a preview, a comment memo and an n/k
 * graph in step with the selected row. update_all reads the folder into paralist and selects the
 * first row; select_row saves a pending comment, then loads header and preview. Deleting and
 * renaming change the files on disk and finish with update_all, so the list matches the folder
 * again. Exports write the preview object, which is why a material has to be selected and loaded
 * before it can be exported.
 */
#include "optical_constants/df_database_browser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/complex_field_exports.h"

namespace fs = std::filesystem;

namespace {

// Type names looked for at the very start of an object file; those in previewed_type_names are
// expected after a leading 4-byte float.
const std::vector<std::string>& old_type_names() {
  static const std::vector<std::string> names = {"Model dielectric function", "Imported dielectric function",
                                                 "KKR dielectric function", "fixed"};
  return names;
}

const std::vector<std::string>& previewed_type_names() {
  static const std::vector<std::string> names = {
      "Dielectric function model", "Imported dielectric function", "KKR dielectric function", "Master model",
      "Interpolate n and k tables", "Add susceptibilities", "Vacuum", "Gas", "Bruggeman model",
      "Bergman representation", "Looyenga model", "Maxwell-Garnett model"};
  return names;
}

bool one_of(const std::vector<std::string>& names, const std::string& s) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

// Copies a file to the same path with ".bu" appended (replacing an older
// copy), then removes it.
bool backup_and_remove(const std::string& file) {
  std::error_code ec;
  // A file that is not there counts as removed, so a missing half of a material does not stop the
  // deletion.
  if (!fs::exists(file, ec)) return true;
  fs::copy_file(file, file + ".bu", fs::copy_options::overwrite_existing, ec);
  // Without a complete copy the original stays where it is.
  if (ec) return false;
  return fs::remove(file, ec);
}

}  // namespace

TDF_Database::TDF_Database(std::string name)
    : Tgeneric_complex_field(std::move(name)), this_df(std::make_unique<TDielectric_function>("Preview")) {
  this_df->owner = this;
  set_range(300.0f, 2500.0f, 500, spec_unit_type::nanometer);
  axis_object& x = *plotpara_real->x_axis;
  x.data_min = 300.0f;
  x.data_max = 2500.0f;
  x.tick_length = 500.0f;
  x.decimals = 0;
  axis_object& y = *plotpara_real->y_axis;
  y.name = y.text = "Refractive index (n + i k)";
  y.data_min = 0.0f;
  y.data_max = 5.0f;
  y.tick_length = 0.5f;
  // The imaginary plot takes the finished axes of the real one, so n and k are drawn on the same
  // scales. Later changes to x or y here would not reach it.
  plotpara_imag->x_axis->copy_from_object(x);
  plotpara_imag->y_axis->copy_from_object(y);
  plotpara_real->title = "Optical constants";
}

TDF_Database::~TDF_Database() = default;

void TDF_Database::update_database_path() { set_database_folder(program_wide_settings().database_path); }

void TDF_Database::set_database_folder(const std::string& database_path) {
  path_to_database = material_folder_of(database_path);
  connect_label = database_path.empty() ? "---" : database_path;
  update_all();
}

void TDF_Database::update_all() {
  paralist = path_to_database.empty() ? std::vector<material_folder_entry>{} : material_folder_entries(path_to_database);
  // Cleared before select_row(1), which would otherwise write the memo into whichever material now
  // sits at the old index. A comment edit not yet written is therefore dropped by a reload.
  comment_modified = false;
  selected_row = 0;
  if (!paralist.empty()) select_row(1);
  else name_label = "No item selected";
  update_plot();
}

std::string TDF_Database::column_name(int c) {
  static const char* names[] = {"Name", "Minimum", "Maximum", "Unit", "Author", "Date"};
  return c >= 0 && c < 6 ? names[c] : "";
}

std::string TDF_Database::cell_name(int r, int c) const {
  // Grid rows count from 1, paralist from 0. Rows outside the list give empty text.
  if (r < 1 || r > count()) return {};
  const material_header& h = paralist[static_cast<std::size_t>(r - 1)].header;
  switch (c) {
    case 0: return h.name;
    case 1: return browser_range_text(h.minimum);
    case 2: return browser_range_text(h.maximum);
    case 3: return h.unit_text;
    case 4: return h.author;
    case 5: return h.date;
    default: return {};
  }
}

// The pointer leads into paralist and becomes invalid as soon as the list is read again, by
// update_all or by select_row after a comment edit.
const material_folder_entry* TDF_Database::selected() const {
  if (selected_row < 1 || selected_row > count()) return nullptr;
  return &paralist[static_cast<std::size_t>(selected_row - 1)];
}

void TDF_Database::set_comment(const std::string& text) {
  // Setting the same text again does not mark the comment as edited, so no header file is
  // rewritten for it.
  if (text == comment_memo) return;
  comment_memo = text;
  comment_modified = true;
}

// The header file again: the seven header lines, the memo's lines each
// after three blanks on one line, host and particle for mixtures.
void TDF_Database::rewrite_header(const material_folder_entry& entry, const std::string& name) {
  material_header h = entry.header;
  h.name = name;
  std::string joined;
  // The header stores the comment on one line, so line breaks become three blanks: the lines "a"
  // and "  b" are joined to "   a   b". An empty line adds just its three blanks.
  for (const std::string& line : lines_at_any_break(comment_memo, after_last_break::empty_line)) {
    // The blanks a previous rewrite put in front are not doubled.
    const std::size_t first = line.find_first_not_of(' ');
    joined += "   " + (first == std::string::npos ? std::string() : line.substr(first));
  }
  h.comment = joined;
  const std::string text = material_header_text(h);
  const std::string file = path_to_database + name + ".oc";
  if (!save_file_atomically(file, text.data(), text.size())) show_error_message("I/O error during writing " + file);
}

void TDF_Database::select_row(int r) {
  // 1. The edited comment of the previous material goes into its header.
  if (comment_modified) {
    // The flag is cleared before writing, so a failed write is reported once and not tried again
    // at the next selection.
    comment_modified = false;
    // The memo still belongs to the row selected before, hence the old index. It is checked
    // because that row may have been none or may lie beyond a shortened list.
    if (old_index_stringgrid >= 0 && old_index_stringgrid < count()) {
      const material_folder_entry entry = paralist[static_cast<std::size_t>(old_index_stringgrid)];
      rewrite_header(entry, entry.header.name);
      // Read again so that the list holds the comment just written; otherwise returning to that
      // row would show the old one.
      paralist = material_folder_entries(path_to_database);
    }
  }
  // 2. The header of the new row.
  selected_row = (r >= 1 && r <= count()) ? r : 0;
  preview_loaded = false;
  if (const material_folder_entry* e = selected()) {
    name_label = e->header.name;
    comment_memo = e->header.comment;
    // 3. The preview from the object file.
    preview_loaded = !e->b_file.empty() && load_preview(e->b_file);
  }
  // 4.
  old_index_stringgrid = r - 1;
  // With the original graph shown, the window's own n/k points are not needed and the calculation
  // is skipped.
  if (!show_original_graph) fill_n_k();
  update_plot();
}

bool TDF_Database::load_preview(const std::string& b_file) {
  std::string why;
  const auto bytes = read_file_bytes(b_file, object_file_limit, &why);
  // The refusal of a file that cannot be read or is too large names the file.
  if (!bytes) {
    show_error_message(why);
    return false;
  }
  bool known = false;
  object_stream head(*bytes);
  // The size is checked first, so a file shorter than a type name ends in the message below and
  // not in a failed read.
  if (head.size() >= type_name_size) known = one_of(old_type_names(), read_type_name(head));
  if (!known && head.size() >= 4 + type_name_size) {
    // A second stream starts again at byte 0, because the first test has already moved head past
    // the name. Here the type name follows a 4-byte float.
    object_stream s(*bytes);
    s.read_f32();
    known = one_of(previewed_type_names(), read_type_name(s));
  }
  if (!known) {
    show_error_message("File format not recognized by view object");
    return false;
  }
  this_df->display_quantity = 0;
  // The loader receives bare bytes, so the preview's file name is set separately.
  this_df->configuration_filename = b_file;
  return this_df->load_material_file_bytes(*bytes);
}

void TDF_Database::fill_n_k() {
  for (std::int32_t i = 0; i < no_points; ++i) {
    float n = 0, k = 0;
    // The lookup goes by wavenumber, so the preview may have a different range and unit from the
    // window's nanometre grid.
    this_df->get_n_kappa(wavenumber_from_point(i), n, k);
    set_point(i, n, k);
  }
}

void TDF_Database::do_plot(drawing_surface& canvas) {
  if (show_original_graph) {
    this_df->do_plot(canvas);
    return;
  }
  // Filled again at each drawing, so the curves follow the preview's present state.
  fill_n_k();
  Tgeneric_complex_field::do_plot(canvas);
}

bool TDF_Database::delete_material() {
  const material_folder_entry* e = selected();
  if (!e) return false;
  const std::string name = name_label;
  if (!user_interaction_service().confirm("Warning", "Delete " + name + "?", false)) return false;
  // The header goes first; if that fails, the object file is left alone. e points into paralist,
  // so update_all has to come after its last use.
  const bool ok = backup_and_remove(e->oc_file) && (e->b_file.empty() || backup_and_remove(e->b_file));
  if (!ok) show_error_message("I/O error during deleting " + name);
  update_all();
  return ok;
}

bool TDF_Database::rename_material() {
  const material_folder_entry* e = selected();
  if (!e) return false;
  const std::string name = name_label;
  if (!user_interaction_service().confirm("Warning", "Rename " + name + "?", false)) return false;
  const auto answer = user_interaction_service().input_box("Rename database material", name, name);
  const std::string new_name = answer ? *answer : name;
  std::error_code ec;
  if (!answer || !legal_material_name(new_name) || fs::exists(path_to_database + new_name + ".b", ec) ||
      new_name == name) {
    show_error_message("Sorry - a material with this name exists in the database. Please select another name.");
    update_all();
    return false;
  }
  const material_folder_entry entry = *e;
  bool ok = true;
  if (!entry.b_file.empty()) {
    // Without an overwrite option the copy fails if the target exists. The old file is removed
    // after a successful copy, so a failure does not lose the data.
    fs::copy_file(entry.b_file, path_to_database + new_name + ".b", ec);
    ok = !ec && fs::remove(entry.b_file, ec);
  }
  if (ok) {
    comment_memo = entry.header.comment;
    // The comment line is written as the memo holds it (without the blanks).
    material_header h = entry.header;
    h.name = new_name;
    const std::string text = material_header_text(h);
    // The new header must be written before the old one is removed; && leaves the old file in
    // place when writing fails.
    ok = save_file_atomically(path_to_database + new_name + ".oc", text.data(), text.size()) &&
         fs::remove(entry.oc_file, ec);
  }
  if (!ok) show_error_message("I/O error during renaming " + name);
  update_all();
  return ok;
}

// Only a material whose object file the preview holds is written (a header
// without object file, or one the preview cannot read, would otherwise be
// exported with the data of the material shown before).
bool TDF_Database::export_this(const std::string& folder) {
  if (!selected() || !preview_loaded) return false;
  return export_table_no_dialog(*this_df, (fs::path(folder) / (name_label + ".txt")).string(), 4, 8, 8);
}

int TDF_Database::export_all(const std::string& folder) {
  int written = 0;
  for (int r = 1; r <= count(); ++r) {
    // export_this writes whatever the preview holds, so each row has to be selected first. Rows
    // without a loaded preview are not counted, and the last row stays selected afterwards.
    select_row(r);
    if (export_this(folder)) ++written;
  }
  return written;
}

bool TDF_Database::export_list(const std::string& file) {
  std::vector<material_header> headers;
  for (const auto& e : paralist) headers.push_back(e.header);
  std::string error;
  if (!export_material_list(headers, file, &error)) {
    show_error_message("I/O error during writing " + file);
    return false;
  }
  return true;
}

void TDF_Database::export_this_click() {
  if (auto folder = user_interaction_service().choose_folder("Export folder", the_export_path)) {
    // The chosen folder becomes the starting point of the next dialog; after Cancel the old one is
    // kept.
    the_export_path = *folder;
    export_this(*folder);
  }
}

void TDF_Database::export_all_click() {
  if (auto folder = user_interaction_service().choose_folder("Export folder", the_export_path)) {
    the_export_path = *folder;
    export_all(*folder);
  }
}

// Type-ahead: from row 1 on, the row advances while the first letter of its
// name sorts before the key and rows remain.
void TDF_Database::move_to_material(char key) {
  if (count() == 0) return;
  // toupper is defined for unsigned char values, hence the cast for characters above 127.
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  // Relies on the list being sorted by name. With names starting C, F, S, the key d stops at F,
  // and z ends on the last row.
  int r = 1;
  auto initial = [this](int row) {
    const std::string& n = paralist[static_cast<std::size_t>(row - 1)].header.name;
    return n.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
  };
  while (initial(r) < wanted && r < count()) ++r;
  select_row(r);
}

// Nobody can choose in an unattended run: nothing is chosen there.
std::string TDF_Database::material_selected_from_database() {
  if (!user_interaction_service().interactive()) return {};
  const window_border_style saved = borderstyle;
  prepare_modal_dialog();
  // Reset before the window opens; a value left from an earlier Ok would turn Cancel into a
  // choice.
  modal_ok = false;
  borderstyle = window_border_style::dialog;
  showmodal();
  // Border style and dialog state are restored before the result is formed, so the window can
  // serve as a normal form again.
  borderstyle = saved;
  back_to_normal_form();
  hide();
  return modal_ok && selected() ? name_label : std::string();
}
