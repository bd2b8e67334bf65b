/*
 * Holds an editable list of fit parameter sets, shown as grid rows and stored item by item. Grid
 * calls carry a 1-based row, which set turns into an item or null, and a column number that
 * accept_value and string_out interpret alike. Sets added by hand and by load_action both come
 * from new_fp_set, which also keeps the row count ahead of the items. load_action and store_action
 * take 0-based positions and leave the fields to the set's load_config and store_config, which
 * must agree on field order and colour gate.
 */
#include "fitting/fit_parameter_sets.h"

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// The file name field: one byte per character (its low 8 bits), zero-terminated.
void write_wide_name_low_bytes(object_stream& stream, const std::string& text) {
  const std::u16string wide = utf8_to_utf16(text);
  std::string bytes(fp_set::filename_bytes, '\0');
  // Stops one byte short of the field, so the last byte stays zero and even a cut name is
  // terminated.
  for (std::size_t k = 0; k < wide.size() && k + 1 < fp_set::filename_bytes; ++k)
    bytes[k] = static_cast<char>(wide[k] & 0xFF);
  stream.write_raw(bytes.data(), bytes.size());
}

std::string read_wide_name_low_bytes(object_stream& stream) {
  // Consumes the whole field even when the name is short; otherwise the colour after it would be
  // read from the padding.
  const std::vector<std::uint8_t> bytes = stream.read_bytes(fp_set::filename_bytes);
  std::u16string wide;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    wide.push_back(static_cast<char16_t>(b));
  }
  return utf16_to_utf8(wide);
}

}  // namespace

fp_set::fp_set() : nv_generic_vexor_object("Fit parameter set") {
  type_spec = "Fit parameter set";
  color_in_list = 0xC0C0C0;
}

void fp_set::store_config(object_stream& stream) {
  write_short_string(stream, name, name_capacity);
  stream.write_f32(time_threshold);
  stream.write_f32(deviation_threshold);
  stream.write_f32(tolerance);
  write_wide_name_low_bytes(stream, filename);
  if (generation_above(program_object_version, gate_fp_set_colour))
    stream.write_i32(static_cast<std::int32_t>(color_in_list));
}

void fp_set::load_config(object_stream& stream) {
  // Everything is read into locals first, and the members change only after the last read, so a
  // stream that throws midway leaves the set untouched.
  const std::string n = read_short_string(stream, name_capacity);
  stream.require(3, 4, "fit parameter set");
  const float t = stream.read_f32();
  const float d = stream.read_f32();
  const float tol = stream.read_f32();
  const std::string file = read_wide_name_low_bytes(stream);
  // Older files hold no colour; the set then keeps the one it has.
  colour_value colour = color_in_list;
  if (generation_above(file_object_version, gate_fp_set_colour)) colour = static_cast<colour_value>(stream.read_i32());
  name = n;
  time_threshold = t;
  deviation_threshold = d;
  tolerance = tol;
  filename = file;
  color_in_list = colour;
}

bool fp_set::accept_value(int column, const std::string& text) {
  float v = 0.0f;
  switch (column) {
    case 1:
      name = utf8_substr(text, 0, name_capacity);
      return true;
    case 2:
    case 3:
    case 4:
      // Parses into v first, so text that is no number leaves the threshold or tolerance as it
      // was.
      if (!number_from_string(text, v)) return false;
      (column == 2 ? time_threshold : column == 3 ? deviation_threshold : tolerance) = v;
      return true;
    case 5:
      filename = text;
      return true;
    default:
      return false;
  }
}

std::string fp_set::string_out(int column) const {
  switch (column) {
    case 1: return name;
    case 2: return single_to_string(time_threshold, 10, 2);
    case 3: return single_to_string(deviation_threshold, 10, 7);
    case 4: return single_to_string(tolerance, 10, 7);
    case 5: return filename;
    default: return {};
  }
}

void fp_set::change_parameter() {
  user_interaction_service().show_message("Fit parameter set", "Feature not yet implemented");
}

// ---------------------------------------------------------------------------

nv_fp_set_list::nv_fp_set_list(std::string name) : nv_generic_list(std::move(name)) {
  type_spec = "Fit parameter list";
  // Column 0 has no name and no value; columns 1 to 5 carry the fields. A new field needs a width
  // here and a case in column_name, string_out and accept_value.
  col_count = 6;
  col_widths = {30, 100, 100, 100, 100, 100};
}

fp_set* nv_fp_set_list::new_fp_set() {
  auto item = std::make_unique<fp_set>();
  item->owner = this;
  fp_set* raw = item.get();
  the_list.push_back(std::move(item));
  // One row more than there are items, for the header: three sets need at least 4 rows. A larger
  // count is left alone.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  show();
  return raw;
}

vexor_object* nv_fp_set_list::new_item(const std::string& /*type_name*/) { return new_fp_set(); }

// The cast is unchecked and relies on new_fp_set being what fills the list. Callers test the
// result for null.
fp_set* nv_fp_set_list::set(int i) const { return static_cast<fp_set*>(item_of_row(i)); }

void nv_fp_set_list::fit_stop_reason(const std::string& text) {
  // The reason goes to the set in the current grid row and is dropped when there is none. It is
  // not part of the stored record.
  if (fp_set* s = set(grid_row)) s->reason_to_stop = text;
}

std::string nv_fp_set_list::reason_to_stop(int i) const {
  const fp_set* s = set(i);
  return s ? s->reason_to_stop : std::string();
}

std::string nv_fp_set_list::fp_set_name(int i) const {
  const fp_set* s = set(i);
  return s ? s->name : std::string();
}

std::string nv_fp_set_list::column_name(int c) {
  switch (c) {
    case 1: return "Name";
    case 2: return "Time";
    case 3: return "Deviation";
    case 4: return "Tolerance";
    case 5: return "Filename";
    default: return {};
  }
}

std::string nv_fp_set_list::cell_name(int r, int c) {
  const fp_set* s = set(r);
  return s ? s->string_out(c) : std::string();
}

bool nv_fp_set_list::gridSetEditText(int col, int row, const std::string& text) {
  fp_set* s = set(row);
  const bool taken = s && s->accept_value(col, text);
  if (taken) data_changed = true;
  // Runs for refused text too, since the cell shows the set's value and not what was typed.
  refresh_window();
  return taken;
}

void nv_fp_set_list::delete_item() {
  // Without a set in the current row, grid_row - 1 could point outside the list. Row 1 erases
  // position 0, and the row count never drops below 2 here.
  if (!set(grid_row)) return;
  the_list.erase(the_list.begin() + (grid_row - 1));
  if (row_count > 2) --row_count;
}

void nv_fp_set_list::load_action(int i, object_stream& stream) {
  grid_row = 0;
  new_fp_set();
  // new_fp_set appends, so position i is the new set only when items are loaded in order into a
  // list that started empty.
  the_list.at(static_cast<std::size_t>(i))->load_config(stream);
  data_changed = true;
}

void nv_fp_set_list::store_action(int i, object_stream& stream) {
  the_list.at(static_cast<std::size_t>(i))->store_config(stream);
}
