#include "simulation/angle_list.h"

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/text_routines.h"

tangle_entry::tangle_entry() : nv_generic_vexor_object("Angle") { type_spec = "Angle entry"; }

Tangle_list::Tangle_list(std::string name) : Tgeneric_list(std::move(name)) {
  type_spec = "Angle list";
  col_count = 3;
  col_widths = {30, 100, 100};
}

std::unique_ptr<vexor_object> Tangle_list::create_item(const std::string& /*type_name*/,
                                                       const std::string& /*name*/) {
  return std::make_unique<tangle_entry>();
}

vexor_object* Tangle_list::new_item(const std::string& /*type_name*/) {
  auto item = std::make_unique<tangle_entry>();
  item->owner = this;
  vexor_object* raw = item.get();
  the_list.push_back(std::move(item));
  if (item_count() + 1 > row_count) row_count = item_count() + 1;
  return raw;
}

tangle_entry* Tangle_list::entry(int k) const {
  if (k < 1 || k > item_count()) return nullptr;
  return static_cast<tangle_entry*>(the_list[static_cast<std::size_t>(k - 1)].get());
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
  if (n < 0) n = 0;
  while (item_count() < n) new_item();
  while (item_count() > n) the_list.pop_back();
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
  stream.write_f32(get_angle(i + 1));
  stream.write_f32(get_weight(i + 1));
}

void Tangle_list::load_action(int /*i*/, object_stream& stream) {
  const float a = stream.read_f32();
  const float w = stream.read_f32();
  auto* e = static_cast<tangle_entry*>(new_item());
  e->angle = a;
  e->weight = w;
}

void Tangle_list::store_config(object_stream& stream) {
  write_root_part(stream);
  store_list(stream);
}

// The list block with 8-byte entries: read whole, then applied.
void Tangle_list::load_config(object_stream& stream) {
  const root_part_record root = vexor_object::read_root_part(stream);
  std::vector<std::int32_t> widths;
  if (generation_from(file_object_version, gate_column_widths)) {
    stream.require(static_cast<std::size_t>(col_count), 4, "column widths");
    for (int c = 0; c < col_count; ++c) widths.push_back(stream.read_i32());
  }
  const int n = stream.read_count16(8, "angle entries");
  std::vector<std::pair<float, float>> entries;
  for (int i = 0; i < n; ++i) {
    const float a = stream.read_f32();
    const float w = stream.read_f32();
    entries.emplace_back(a, w);
  }
  the_list.clear();
  for (const auto& [a, w] : entries) {
    auto* e = static_cast<tangle_entry*>(new_item());
    e->angle = a;
    e->weight = w;
  }
  apply_root_part(root);
  for (std::size_t c = 0; c < widths.size() && c < col_widths.size(); ++c)
    if (widths[c] < 500) col_widths[c] = widths[c];
  row_count = item_count() + 1 < 2 ? 2 : item_count() + 1;
}
