#pragma once
// The form-based list of one entry type whose entries are stored as records
// of a fixed size (the angle distribution, the layer list of the stack
// mixes). Stored as a list block: root part, column widths from 2.13, int16
// count, then each entry's record as the list's store_action writes it.
// Loading reads the whole block before it changes anything, so that a block
// cut short leaves the entries as they were.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/generic_list.h"
#include "core/object_stream.h"

template <class Entry>
class entry_list : public Tgeneric_list {
 public:
  using Tgeneric_list::Tgeneric_list;

  // Appends a new entry owned by the list; the rows follow the count.
  vexor_object* new_item(const std::string& /*type_name*/ = {}) override {
    auto item = std::make_unique<Entry>();
    item->owner = this;
    vexor_object* raw = item.get();
    the_list.push_back(std::move(item));
    if (row_count < item_count() + 1) row_count = item_count() + 1;
    return raw;
  }

  void store_config(object_stream& stream) override {
    write_root_part(stream);
    store_list(stream);
  }

 protected:
  // Entry k counted from 1; none outside 1 .. count.
  Entry* entry(int k) const {
    if (k < 1 || k > item_count()) return nullptr;
    return static_cast<Entry*>(the_list[static_cast<std::size_t>(k - 1)].get());
  }

  std::unique_ptr<vexor_object> create_item(const std::string& /*type_name*/,
                                            const std::string& /*name*/) override {
    return std::make_unique<Entry>();
  }

  // Reads the list block whose entries take `record_size` bytes each
  // (`what` names them in the refusal of a count the stream cannot hold):
  // `read(stream)` returns one entry's record; when all are read the old
  // entries go and `fill(entry, record)` sets up a new entry per record.
  // Then the root part, the stored column widths below 500 and the rows
  // (count + 1, at least 2).
  template <class Read, class Fill>
  void load_entries(object_stream& stream, std::size_t record_size, const char* what, Read read, Fill fill) {
    const root_part_record root = vexor_object::read_root_part(stream);
    std::vector<std::int32_t> widths;
    if (generation_from(file_object_version, gate_column_widths)) {
      stream.require(static_cast<std::size_t>(col_count), 4, "column widths");
      for (int c = 0; c < col_count; ++c) widths.push_back(stream.read_i32());
    }
    const int n = stream.read_count16(record_size, what);
    std::vector<decltype(read(stream))> records;
    for (int i = 0; i < n; ++i) records.push_back(read(stream));
    the_list.clear();
    for (const auto& record : records) fill(*static_cast<Entry*>(new_item()), record);
    apply_root_part(root);
    for (std::size_t c = 0; c < widths.size() && c < col_widths.size(); ++c)
      if (widths[c] < 500) col_widths[c] = widths[c];
    row_count = item_count() + 1 < 2 ? 2 : item_count() + 1;
  }
};
