/*
 * Keeps angle and weight pairs and offers them to code, to a three-column grid and to streams.
 * Grid rows and accessors count entries from 1, with row 0 as the header, while the stream actions
 * count from 0. Grid edits are checked for range; the setters take any value.
 */
#include "simulation/angle_list.h"

#include <utility>

#include "core/object_stream.h"
#include "core/text_routines.h"

tangle_entry::tangle_entry() : nv_generic_vexor_object("Angle") { type_spec = "Angle entry"; }

Tangle_list::Tangle_list(std::string name) : entry_list(std::move(name)) {
  type_spec = "Angle list";
  col_count = 3;
  col_widths = {30, 100, 100};
}

float Tangle_list::get_angle(int k) const {
  const tangle_entry* e = entry(k);
  return e ? e->angle : 0.0f;
}

float Tangle_list::get_weight(int k) const {
  const tangle_entry* e = entry(k);
  return e ? e->weight : 0.0f;
}

void Tangle_list::set_angle(int k, float value) {
  if (tangle_entry* e = entry(k)) e->angle = value;
}

void Tangle_list::set_weight(int k, float value) {
  if (tangle_entry* e = entry(k)) e->weight = value;
}

void Tangle_list::set_no_points(int n) {
  // A negative count is treated as 0 and empties the list.
  if (n < 0) n = 0;
  while (item_count() < n) new_item();
  while (item_count() > n) the_list.pop_back();
  // The grid needs one row for the header besides the entries, and at least 2 in total. It only
  // grows here: going from 5 entries to 3 leaves 6 rows.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (row_count < 2) row_count = 2;
}

std::string Tangle_list::column_name(int c) {
  // The header keeps its historical spelling.
  if (c == 1) return "Anlge";
  if (c == 2) return "Weight";
  return {};
}

std::string Tangle_list::cell_name(int r, int c) {
  if (r < 1 || r > item_count()) return {};
  if (c == 1) return single_to_string(get_angle(r), 10, 4);
  if (c == 2) return single_to_string(get_weight(r), 10, 4);
  return {};
}

// Text that is no number, or is out of range, leaves the entry as it was; update_lists runs only
// after a value was accepted.
void Tangle_list::gridSetEditText(int col, int row, const std::string& text) {
  if (row < 1 || row > item_count()) return;
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) return;
  if (col == 1) {
    if (v < 0.0f || v > 180.0f) return;
    set_angle(row, v);
  } else if (col == 2) {
    if (v < 0.0f) return;
    set_weight(row, v);
  } else {
    return;
  }
  update_lists();
}

void Tangle_list::store_action(int i, object_stream& stream) {
  // Index i starts at 0, the accessors at 1.
  stream.write_f32(get_angle(i + 1));
  stream.write_f32(get_weight(i + 1));
}

void Tangle_list::load_action(int /*i*/, object_stream& stream) {
  const float a = stream.read_f32();
  const float w = stream.read_f32();
  // Each call appends an entry, so loading into a filled list would extend it.
  auto* e = static_cast<tangle_entry*>(new_item());
  e->angle = a;
  e->weight = w;
}

// The list block with 8-byte entries.
void Tangle_list::load_config(object_stream& stream) {
  // The 8 bytes are the two 4-byte floats read below, angle first.
  load_entries(
      stream, 8, "angle entries",
      [](object_stream& s) {
        const float a = s.read_f32();
        const float w = s.read_f32();
        return std::pair{a, w};
      },
      [](tangle_entry& e, const std::pair<float, float>& r) {
        e.angle = r.first;
        e.weight = r.second;
      });
}
