/*
 * Turns a layer stack into text or binary files and back. Each layer becomes one tab-separated
 * line, built by write_infoline and parsed by read_infoline; a text file is a count followed by
 * such lines, while a binary file starts with a generation number, may add a protection block and
 * a header, and puts further data behind the lines of some layer types. Exports build the whole
 * content in memory before they write, and imports fill a scratch controller that import_target
 * then merges into the real stack. String formats and optional parts follow the global generation,
 * which has to be set before strings are handled and put back afterwards. Key, magic number and
 * password come from one shared settings object.
 */
#include "layers/layer_stack_files.h"

#include <cmath>
#include <filesystem>
#include <random>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/file_name_helpers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/secret_store.h"
#include "core/stream_strings.h"
#include "core/text_cipher.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "optical_constants/material_list.h"
#include "optical_constants/kubelka_munk_scatterer.h"

// Built at the first call and shared from then on: a write through the returned reference changes
// what later exports and imports use.
layer_stack_file_settings& layer_stack_files_settings() {
  static layer_stack_file_settings settings;
  return settings;
}

// The password comes from the secret store, not from the list, and keeps its present value when
// there is no store or no entry in it.
void load_layer_stack_file_settings(const settings_lines& list, const secret_store* secrets,
                                    layer_stack_file_settings& s) {
  // The key is held as 8-bit text because code_text is applied to the 8-bit form of the lines; the
  // settings list works in UTF-8, hence the conversion in both directions.
  s.stack_file_key = utf8_to_cp1252(get_string_from_strings(key_stack_file_key, list, cp1252_to_utf8(s.stack_file_key)));
  s.magic_number = get_single_from_strings(key_layer_controller_magic_number, list, s.magic_number);
  s.proposed_magic_number = get_single_from_strings(key_proposed_magic_number, list, s.proposed_magic_number);
  if (secrets)
    if (auto p = secrets->load(secret_layer_controller_password)) s.password = utf8_to_cp1252(*p);
}

// Whole part of the magic number, the count of filler bytes before the password: 12.34 gives 12.
// The negated test also turns NaN into 0, and the upper bound keeps the cast to int in range.
int magic_leading_count(float m) {
  const double v = m;
  if (!(v > 0) || v > 1e6) return 0;
  return static_cast<int>(std::trunc(v));
}

int magic_trailing_count(float m) {
  const double v = m;
  if (!(v > 0) || v > 1e6) return 0;
  return static_cast<int>(std::trunc((v - std::trunc(v)) * 100.0));
}

// Leaving either box without an answer gives nullopt, so a caller gets both values or none. The
// password is returned as entered; export_stack_as_binary converts it and fits it to ten bytes.
std::optional<stack_protection_answers> ask_stack_protection(user_interaction& ui) {
  const auto magic = ask_single(ui, "Import protection", "Enter magic number (must be greater than 0): ",
                                trim(single_to_string(layer_stack_files_settings().proposed_magic_number, 10, 2)),
                                {.minimum = 0.0, .minimum_excluded = true});
  if (!magic) return std::nullopt;
  auto password = ui.input_box("Import protection", "Enter password: ", "", input_echo::password);
  if (!password) return std::nullopt;
  return stack_protection_answers{*magic, std::move(*password)};
}

namespace {

// These limits fix the binary layout, and export_stack_as_binary and read_stack_file test the same
// ones. A file of generation 3.30, for example, has the protection flag and the header, but still
// enciphered lines, as 3.30 is not above 3.37. Moving a limit changes how existing files are read.
constexpr long double gate_protection_flag = 3.25L;  // above
constexpr long double gate_header = 3.03L;           // above
constexpr long double gate_plain_lines = 3.37L;      // above: plain lines, "Test", K and S blocks

// Layers of these types have no material name and no numbers in their line; the binary format
// stores their data behind the line through store_config.
const char* const measured_types[] = {"Measured coating", "Plate (measured spectra)", "Glass coating (measured)"};

bool is_measured_type(const std::string& t) {
  for (const char* m : measured_types)
    if (t == m) return true;
  return false;
}

// ----- 8-bit texts in stream strings, every byte value kept -----
// The 8-bit characters map to code points as the system's character set
// does, the five bytes it leaves undefined to U+0081 and so on, so that an
// enciphered text (any byte values) survives the stream string unchanged.

char16_t unit_of_byte(unsigned char b) {
  const std::string u = cp1252_to_utf8(std::string(1, static_cast<char>(b)));
  const std::u16string w = utf8_to_utf16(u);
  // If the conversion yields nothing, the byte value itself serves as the unit, so every byte
  // still produces exactly one unit.
  return w.empty() ? char16_t(b) : w[0];
}

// Above the gate the length word counts bytes, two per character; otherwise it counts characters
// and is followed by fixed blocks of 256 bytes, a length byte and 255 places filled up with zeros.
void save_8bit_stream_string(const std::string& bytes, object_stream& stream) {
  if (generation_above(program_object_version, stream_string_utf16_gate)) {
    stream.write_i32(static_cast<std::int32_t>(2 * bytes.size()));
    for (unsigned char b : bytes) stream.write_u16(unit_of_byte(b));
    return;
  }
  const std::size_t n = bytes.size();
  stream.write_i32(static_cast<std::int32_t>(n));
  // There is always one block more than the full ones: 0 characters give one empty block, 300 give
  // blocks of 255 and 45, and 255 give a full block and an empty one. The loader computes the same
  // number, so the extra block must not be dropped.
  const std::size_t blocks = n / 255 + 1;
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::size_t first = k * 255;
    const std::size_t len = first < n ? std::min<std::size_t>(255, n - first) : 0;
    stream.write_u8(static_cast<std::uint8_t>(len));
    for (std::size_t i = 0; i < 255; ++i) stream.write_u8(i < len ? static_cast<std::uint8_t>(bytes[first + i]) : 0);
  }
}

// Counterpart of save_8bit_stream_string. It tests the generation of the file, where the writer
// tests that of the program, so file_object_version must be set before the call.
std::string load_8bit_stream_string(object_stream& stream) {
  std::string out;
  if (generation_above(file_object_version, stream_string_utf16_gate)) {
    const std::int32_t count = stream.read_count32(1, "text");
    // The count is in bytes and a unit takes two, so an odd count cannot come from the writer.
    if (count % 2 != 0) throw stream_error("text of odd byte count");
    for (std::int32_t i = 0; i < count / 2; ++i) {
      // Unit by unit (a surrogate pair gives two '?'); a unit that stands for
      // no byte gives '?'.
      const char16_t u = stream.read_u16();
      out += utf8_to_cp1252(utf16_to_utf8(std::u16string_view(&u, 1)));
    }
    return out;
  }
  const std::int32_t n = stream.read_i32();
  if (n < 0) throw stream_error("negative text length");
  const std::size_t blocks = static_cast<std::size_t>(n) / 255 + 1;
  // Checked before the loop, so that a damaged length ends here and not after many blocks have
  // been read.
  stream.require(blocks, 256, "text blocks");
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::uint8_t len = stream.read_u8();
    const std::vector<std::uint8_t> block = stream.read_bytes(255);
    // The length byte cannot exceed 255, the size of the block, so the append stays inside the
    // bytes just read.
    out.append(reinterpret_cast<const char*>(block.data()), len);
  }
  // Length bytes that add up to more than the announced length are cut back to it; a smaller sum
  // is left as it is.
  if (out.size() > static_cast<std::size_t>(n)) out.resize(static_cast<std::size_t>(n));
  return out;
}

// A stream string read strictly: a text the stream does not hold is a damaged file.
std::string load_string_strict(object_stream& stream) {
  // The length is read ahead and checked, then the position is set back, because
  // load_string_from_stream expects to start at the length word itself.
  const std::size_t at = stream.position();
  const std::int32_t n = stream.read_i32();
  if (n < 0) throw stream_error("negative text length");
  // In the UTF-16 form n is a byte count. In the block form it is a character count, so 300
  // characters need two blocks, 512 bytes.
  if (generation_above(file_object_version, stream_string_utf16_gate))
    stream.require(static_cast<std::size_t>(n), 1, "text");
  else
    stream.require(static_cast<std::size_t>(n) / 255 + 1, 256, "text blocks");
  stream.seek(at);
  return load_string_from_stream(stream);
}

// The text is not trimmed here; field_number trims it when the line is read back.
std::string real_field(float v) { return single_to_string(v, 12, 10); }

// Takes a comma or a point as decimal mark. On failure the value is left untouched, which lets
// read_infoline keep what the new layer was created with.
bool field_number(const std::string& text, float& value) {
  double v = 0;
  if (!double_from_string(trim(replace_comma_by_point(text)), v)) return false;
  value = static_cast<float>(v);
  return true;
}

// Goes through a Single and rounds halves away from zero, so "2,5" gives 3. Whole numbers are
// exact up to 16777216.
bool field_integer(const std::string& text, std::int32_t& value) {
  float v = 0;
  if (!field_number(text, v)) return false;
  value = static_cast<std::int32_t>(std::lround(v));
  return true;
}

// Replaces the last extension: "stack.v2.ls" with ".lsb" gives "stack.v2.lsb".
std::string with_extension(const std::string& fn, const std::string& ext) {
  return std::filesystem::path(fn).replace_extension(ext).string();
}

// The result includes the dot and keeps its case, and callers compare it with ".lsp" in exactly
// that form.
std::string extension_of(const std::string& fn) { return std::filesystem::path(fn).extension().string(); }

}  // namespace

// ===================================================================
// layer info lines
// ===================================================================

std::string Tlayer_controller::name_of_df(generic_layer* layer) {
  // An empty name means a missing layer or a type without material. Anisotropic layers have two
  // names and are not handled here; write_infoline and for_each_material_name ask them directly.
  if (!layer) return {};
  const std::string& t = layer->type_spec;
  // The cast relies on the type text alone, so a type may be added to this list only if its class
  // derives from simple_layer.
  if (t == "Simple layer" || t == "Halfspace" || t == "Thin film" || t == "Thick layer" || t == "Screen print" ||
      t == "Variable thickness" || t == "Concentration gradient" || t == "Scattering layer")
    return static_cast<simple_layer*>(layer)->material_name();
  if (t == "Begin superlattice" || t == "End superlattice" || t == "Rough interface") return {};
  // This is no material name and must not reach a database lookup; for_each_material_name leaves
  // these types out before it asks.
  if (is_measured_type(t)) return "OK!";
  show_error_message("This type of layer (" + t + ") is not supported! [name_of_df]");
  return "__DF_NOT_FOUND";
}

// The order of the fields is a contract with read_infoline, which finds them by position: a new
// field has to be added in both. When supported comes back false the line is not usable, and the
// exports then give up the whole file.
std::string Tlayer_controller::write_infoline(generic_layer* layer, bool* supported) {
  if (supported) *supported = true;
  if (!layer) {
    show_error_message("NIL used for layer!");
    if (supported) *supported = false;
    return {};
  }
  const std::string& t = layer->type_spec;
  const std::string tab = "\t";
  // Null for a layer that is no simple_layer. The two lambdas below dereference it, so they may be
  // called only in branches whose types derive from that class.
  auto* s = dynamic_cast<simple_layer*>(layer);
  auto fluct = [&] {
    return tab + real_field(s->fl_variation_range) + tab + std::to_string(s->fl_type) + tab +
           std::to_string(s->fl_range_type);
  };
  auto coherence = [&] { return s->coherent ? std::string("coherent") : std::string("incoherent"); };
  if (t == "Simple layer" || t == "Scattering layer")
    return t + tab + name_of_df(layer) + tab + real_field(s->thickness) + tab + coherence() + fluct();
  if (t == "Halfspace") return t + tab + name_of_df(layer);
  if (t == "Thin film" || t == "Thick layer") return t + tab + name_of_df(layer) + tab + real_field(s->thickness) + fluct();
  // The area fraction stands behind the three variation fields, as field 6, so the first six
  // fields match those of a thin film.
  if (t == "Screen print")
    return t + tab + name_of_df(layer) + tab + real_field(s->thickness) + fluct() + tab +
           real_field(static_cast<screen_print*>(layer)->area_fraction);
  if (t == "Rough interface") {
    auto* r = static_cast<roughness_layer*>(layer);
    return t + tab + r->formula + tab + real_field(r->p[0]) + tab + real_field(r->p[1]);
  }
  if (t == "Begin superlattice") return t + tab + std::to_string(static_cast<begin_superlattice*>(layer)->no_of_repetitions);
  if (t == "End superlattice") return t;
  if (t == "Variable thickness") {
    auto* v = static_cast<var_thick_layer*>(layer);
    return t + tab + name_of_df(layer) + tab + real_field(v->thickness) + tab + real_field(v->thickness_variation) + tab +
           std::to_string(v->profile) + fluct();
  }
  // Gives 14 fields if the gradient holds six values: type, material, thickness, coherence, number
  // of sublayers, the six values and three variation fields. read_infoline expects exactly this
  // arrangement, with the variation starting at field 11.
  if (t == "Concentration gradient") {
    auto* g = static_cast<concentration_gradient*>(layer);
    std::string line = t + tab + name_of_df(layer) + tab + real_field(g->thickness) + tab + coherence() + tab +
                       std::to_string(g->no_sublayers);
    for (float d : g->gradient_definition->d) line += tab + trim(single_to_string(d, 10, 4));
    return line + fluct();
  }
  if (t == "Anisotropic layer") {
    auto* a = static_cast<anisotropic_layer*>(layer);
    return t + tab + a->matrix_name() + tab + a->particle_name() + tab + real_field(a->thickness) + tab + coherence() +
           fluct();
  }
  // The name is the whole line here: the binary export adds the data behind it, and the text
  // export refuses measured layers beforehand.
  if (is_measured_type(t)) return t;
  show_error_message("This type of layer (" + t + ") is not supported! [write_infoline]");
  if (supported) *supported = false;
  return t + tab;
}

bool Tlayer_controller::read_infoline(const std::string& line, bool silent) {
  // Put back at the end, so that the caller finds its generation unchanged whatever creating the
  // layer does to it.
  const float saved_generation = file_object_version;
  std::vector<std::string> f;
  const int count = split_line(line, f);
  if (count < 1) {
    if (!silent) show_error_message("Empty line encountered!");
    return false;
  }
  // Gives an empty text for a field beyond the end, so short lines can be parsed without a bounds
  // check at every use.
  auto field = [&](int k) { return k < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(k)] : std::string{}; };
  static const char* const readable[] = {
      "Simple layer", "Halfspace", "Thin film", "Thick layer", "Screen print", "Rough interface",
      "Begin superlattice", "End superlattice", "Variable thickness", "Concentration gradient", "Anisotropic layer",
      "Scattering layer", "Measured coating", "Plate (measured spectra)", "Glass coating (measured)"};
  const std::string t = field(0);
  bool known = false;
  for (const char* r : readable) known = known || t == r;
  bool ok = false;
  if (known) {
    // The layer enters the list before its fields are known. A material that is not found makes
    // the result false but does not take the layer out again, so false does not mean that the list
    // is unchanged.
    generic_layer* layer = new_item(t);
    ok = layer != nullptr;
    auto material = [&](int k, dielectric_function_link*& df) {
      bool found = false;
      // An unknown material is the one kind of bad field that makes a line count as failed.
      df = layer_materials::pointer_to_df(the_df_list, field(k), found, silent);
      if (!found) ok = false;
      return found;
    };
    // The results of the conversions are ignored on purpose: an unreadable number leaves the
    // initial value of the layer and the line still succeeds.
    auto number = [&](int k, float& v) { field_number(field(k), v); };
    auto integer = [&](int k, std::int32_t& v) { field_integer(field(k), v); };
    auto fluct = [&](simple_layer* s, int k) {
      number(k, s->fl_variation_range);
      integer(k + 1, s->fl_type);
      integer(k + 2, s->fl_range_type);
    };
    // A dynamic_cast of a null pointer gives null, so this may stand before the check of the
    // layer.
    auto* s = dynamic_cast<simple_layer*>(layer);
    if (!layer) {
    } else if (t == "Simple layer" || t == "Scattering layer") {
      material(1, s->df_ptr);
      number(2, s->thickness);
      s->coherent = field(3) == "coherent";
      // Four leading fields and three for the variation make 7. A shorter line is accepted and
      // leaves the variation as the layer was created.
      if (count >= 7) fluct(s, 4);
    } else if (t == "Halfspace") {
      material(1, s->df_ptr);
    } else if (t == "Thin film" || t == "Thick layer" || t == "Screen print") {
      material(1, s->df_ptr);
      number(2, s->thickness);
      // Without a coherence field the variation starts one place earlier than for a simple layer,
      // so 6 fields are enough; a screen print needs a seventh for its area fraction.
      if (count >= 6) fluct(s, 3);
      if (t == "Screen print" && count >= 7) number(6, static_cast<screen_print*>(layer)->area_fraction);
    } else if (t == "Rough interface") {
      auto* r = static_cast<roughness_layer*>(layer);
      r->set_formula(field(1));
      number(2, r->p[0]);
      number(3, r->p[1]);
      ok = true;
    } else if (t == "Begin superlattice") {
      auto* b = static_cast<begin_superlattice*>(layer);
      integer(1, b->no_of_repetitions);
      // The repetitions are held both as integer and as float, and the two have to be set
      // together.
      b->repetitions_float = static_cast<float>(b->no_of_repetitions);
    } else if (t == "Variable thickness") {
      auto* v = static_cast<var_thick_layer*>(layer);
      material(1, v->df_ptr);
      number(2, v->thickness);
      // Variation, profile and the three fields behind them are taken together or not at all; a
      // shorter line supplies just material and thickness.
      if (count >= 8) {
        number(3, v->thickness_variation);
        integer(4, v->profile);
        fluct(v, 5);
      }
    } else if (t == "Concentration gradient") {
      auto* g = static_cast<concentration_gradient*>(layer);
      material(1, g->df_ptr);
      number(2, g->thickness);
      if (count >= 14) {
        g->coherent = field(3) == "coherent";
        integer(4, g->no_sublayers);
        for (int k = 0; k < 6; ++k) number(5 + k, g->gradient_definition->d[static_cast<std::size_t>(k)]);
        fluct(g, 11);
      }
    } else if (t == "Anisotropic layer") {
      auto* a = static_cast<anisotropic_layer*>(layer);
      // The second material is looked up only if the first was found, so a line with two unknown
      // names reports the first. With two names in front, thickness and coherence move to fields 3
      // and 4.
      if (material(1, a->df_ptr)) material(2, a->df_ptr_z);
      if (count >= 4) number(3, a->thickness);
      if (count >= 5) a->coherent = field(4) == "coherent";
      if (count >= 8) fluct(a, 5);
    }
    // Comes after the fields, so that the name is formed from the values just read.
    if (layer) layer->name_update();
  }
  if (ok) {
    data_changed = true;
    update_layer_index();
    // Moves the selection on so that the next line lands below this one. In a scratch controller
    // the row is 0, meaning append, and has to stay 0.
    if (grid_row < item_count() + 1 && grid_row > 0) ++grid_row;
  } else {
    if (!silent) show_error_message("Error reading the following line: \n\r" + line);
    last_layer = nullptr;
  }
  file_object_version = saved_generation;
  return ok;
}

// ===================================================================
// halfspaces and reordering
// ===================================================================

void Tlayer_controller::check_for_halfspaces() {
  // Row 1 makes new_item insert at the top and row 0 makes it append; the selection is borrowed
  // for this and given back at the end.
  const int saved = grid_row;
  if (the_list.empty() || the_list.front()->type_id != halfspace_id) {
    grid_row = 1;
    new_item("Halfspace");
  }
  // The size is tested too, because a single halfspace is front and back at once: a list holding
  // just one still gets its bottom halfspace.
  if (the_list.size() < 2 || the_list.back()->type_id != halfspace_id) {
    grid_row = 0;
    new_item("Halfspace");
  }
  grid_row = saved;
}

// Takes indices from 0, both inclusive, whereas grid_row counts from 1. Empty and one-layer ranges
// are ignored without a message, as is a range that includes just one end of the stack.
void Tlayer_controller::flip_layerstack(int top, int bottom) {
  const int last = item_count() - 1;
  // A part strictly between the halfspaces, or the whole stack.
  if (top >= bottom || top < 0 || bottom > last || (top == 0) != (bottom == last)) return;
  // The range must hold whole superlattice groups.
  int level = 0;
  // Once the level falls below zero it is frozen there, so an end marker ahead of its begin cannot
  // be made good later: begin, film, end finishes at 0 and passes, but end, film, begin stays at
  // -1 and is refused.
  for (int i = top; i <= bottom; ++i) {
    const int t = the_list[static_cast<std::size_t>(i)]->type_id;
    if (level >= 0) level += t == begin_superlattice_id ? 1 : t == end_superlattice_id ? -1 : 0;
  }
  if (level != 0) {
    show_error_message("Top and bottom are at different levels regarding superlattices! [layer controller flip]");
    return;
  }
  // The owning pointers change places and the layer objects do not move, so raw pointers to them
  // such as last_layer stay valid.
  std::reverse(the_list.begin() + top, the_list.begin() + bottom + 1);
  // Each group again opens with its begin marker: the markers, in range
  // order, are exchanged first with last, second with second-to-last.
  std::vector<int> markers;
  for (int i = top; i <= bottom; ++i) {
    const int t = the_list[static_cast<std::size_t>(i)]->type_id;
    if (t == begin_superlattice_id || t == end_superlattice_id) markers.push_back(i);
  }
  if (markers.size() % 2 != 0) {
    show_error_message("One begin or end superlattice missing!");
    return;
  }
  for (std::size_t k = 0; k < markers.size() / 2; ++k)
    std::swap(the_list[static_cast<std::size_t>(markers[k])],
              the_list[static_cast<std::size_t>(markers[markers.size() - 1 - k])]);
  update_layer_index();
  update_my_tree_node();
}

// ===================================================================
// material check
// ===================================================================

void Tlayer_controller::for_each_material_name(const std::vector<generic_layer*>& layers,
                                               const std::function<void(const std::string&)>& fn) {
  // Calls fn once per use, not once per name: a material found in three layers is passed three
  // times, and an anisotropic layer passes two names. Null entries and types without material are
  // left out.
  for (generic_layer* l : layers) {
    if (!l) continue;
    if (is_measured_type(l->type_spec)) continue;
    const int t = l->type_id;
    if (t == begin_superlattice_id || t == end_superlattice_id || t == roughness_layer_id || t == sub_layer_stack_id)
      continue;
    if (auto* a = dynamic_cast<anisotropic_layer*>(l)) {
      fn(a->matrix_name());
      fn(a->particle_name());
      continue;
    }
    fn(name_of_df(l));
  }
}

bool Tlayer_controller::materials_in_database(const std::vector<generic_layer*>& layers) {
  bool all = true;
  // Notes the failure and goes on, so one run reports every missing name.
  auto check = [&](const std::string& name) {
    if (layer_materials::df_in_database(the_df_list, name)) return;
    show_error_message(name + " not in database!");
    all = false;
  };
  for_each_material_name(layers, check);
  if (!all) show_error_message("Mismatch between names in database and DF names!");
  return all;
}

std::vector<std::string> Tlayer_controller::materials_missing_in_sql(const std::vector<generic_layer*>& layers) {
  std::vector<std::string> missing;
  auto* list = dynamic_cast<Tdf_list*>(the_df_list);
  auto check = [&](const std::string& name) {
    // If the list is not a Tdf_list there is nothing to ask, and every name but vacuum counts as
    // missing. A name used by several layers can appear several times in the result.
    if (list ? list->df_in_database_sql(name) : lower_trimmed(name) == "vacuum") return;
    missing.push_back(name);
  };
  for_each_material_name(layers, check);
  return missing;
}

// ===================================================================
// writing
// ===================================================================

bool Tlayer_controller::export_layer_list_as_text(const std::vector<generic_layer*>& list, const std::string& fn,
                                                  bool with_halfspaces, bool check_materials_in_database) {
  // A text line has no room for measured data. The test covers the whole list, including the outer
  // layers that may not be written.
  for (generic_layer* l : list)
    if (dynamic_cast<measured_coating*>(l)) {
      show_error_message(
          "Error: The layer stack to be saved seems to contain a layer with measured data.\n\rPlease use the binary "
          "file format in order to save this stack!");
      return false;
    }
  const int n = static_cast<int>(list.size());
  // Without halfspaces the first and last layers are dropped: of five layers, indices 1 to 3 are
  // written. With two layers or fewer nothing remains, and the file holds just the count 0.
  const int first = with_halfspaces ? 0 : 1, last = with_halfspaces ? n - 1 : n - 2;
  std::vector<generic_layer*> written;
  for (int i = first; i <= last; ++i) written.push_back(list[static_cast<std::size_t>(i)]);
  if (check_materials_in_database && !materials_in_database(written)) return false;
  // import_text_as_stack takes this first line as the number of layer lines to expect, so it must
  // count the written layers and not the whole list.
  std::string text = std::to_string(written.size()) + "\r\n";
  for (generic_layer* l : written) {
    bool supported = true;
    const std::string line = write_infoline(l, &supported);
    if (!supported) {
      show_error_message("Layer stack definition not saved - a layer of this type cannot be written: " +
                         (l ? l->type_spec : std::string("NIL")));
      return false;
    }
    text += utf8_to_cp1252(line) + "\r\n";
  }
  std::string error;
  // Reached only when every layer has produced its line, so an unsupported layer further down
  // never leaves half a stack on disk.
  if (!save_file_atomically(fn, text, &error)) {
    show_error_message("Layer stack definition not saved properly!\n\r" + error);
    return false;
  }
  return true;
}

bool Tlayer_controller::export_stack_as_text(const std::string& fn, bool with_halfspaces) {
  std::vector<generic_layer*> list;
  // The pointers are borrowed for the call; the stack keeps ownership.
  for (auto& l : the_list) list.push_back(l.get());
  return export_layer_list_as_text(list, fn, with_halfspaces, true);
}

bool Tlayer_controller::export_simple_layer_list_as_text(const std::string& fn, bool with_halfspaces,
                                                         bool check_materials_in_database) {
  // simple_layer_list has to be rebuilt from the present stack first; if that fails, no file is
  // written.
  if (!prepare_layer_list_new()) return false;
  // Top-to-bottom order is the reverse of the computational order.
  std::vector<generic_layer*> list(simple_layer_list.rbegin(), simple_layer_list.rend());
  return export_layer_list_as_text(list, fn, with_halfspaces, check_materials_in_database);
}

bool Tlayer_controller::export_stack_as_binary(const std::string& fn, bool with_halfspaces,
                                               const std::string& program_name, bool save_protected,
                                               float the_magic_number, const std::string& the_password,
                                               float generation, bool check_folder_materials) {
  std::vector<generic_layer*> layers;
  const int n = item_count();
  const int first = with_halfspaces ? 0 : 1, last = with_halfspaces ? n - 1 : n - 2;
  for (int i = first; i <= last; ++i) layers.push_back(the_list[static_cast<std::size_t>(i)].get());
  if (check_folder_materials && !materials_in_database(layers)) return false;
  // Zero, a negative value and NaN all mean that no generation was given, so the user is asked.
  // Cancelling ends the export without a message.
  if (!(generation > 0.0f)) {
    const auto g =
        ask_single("Object generation", "Enter object generation for saving the layer stack: ",
                   trim(single_to_string(program_object_version, 10, 2)), {.minimum = 0.0, .minimum_excluded = true});
    if (!g) return false;
    generation = *g;
  }
  const float G = static_cast<float>(static_cast<double>(generation) + 0.00001);
  // The 0.00001 only lifts the Single above the decimal entered: the
  // program's own generation, as proposed, is accepted.
  if (generation_is_newer(G, 0.0001f)) {
    show_error_message("Layer stack definition not saved properly!\n\rThe program cannot write generation " +
                       generation_text(G) + ".");
    return false;
  }
  // Done before anything is written, as an older generation has no place for some layers. A null
  // entry passes here and is stopped by write_infoline below.
  for (generic_layer* l : layers)
    if (l && G < l->required_object_generation) {
      show_error_message("Sorry - layer " + l->type_spec + " cannot be saved in this format.\n\rThe required object "
                         "generation is " + trim(single_to_string(l->required_object_generation, 5, 2)) + " or higher ...");
      return false;
    }
  // The string writers choose their format by the global generation, so this has to stand before
  // the first write. As a local object it lasts until the function returns, covering the
  // store_config calls as well.
  generation_override override_generation(G);
  const layer_stack_file_settings& settings = layer_stack_files_settings();
  // Decides three things at once: the content of the header, whether lines are enciphered, and
  // whether scattering data follows. The reader derives the same flag from the generation in the
  // file.
  const bool old_lines = !generation_above(G, gate_plain_lines);
  object_stream s;
  try {
    // Comes first because the reader needs the generation to know which of the following parts
    // exist.
    s.write_f32(G);
    const bool lsp = extension_of(fn) == ".lsp";
    // In older generations the flag exists only under the extension .lsp. The reader applies the
    // same test to the file name, so such a file must keep its extension to be read in step.
    if (generation_above(G, gate_protection_flag) || lsp) s.write_bool(save_protected);
    if (save_protected) {
      std::random_device device;
      std::mt19937 random(device());
      std::uniform_int_distribution<int> filler(0, 254);
      // The reader skips the filler without looking at its values; only the counts matter. A magic
      // number of 12.34 gives 12 bytes, the ten of the password and 34 more, 56 in total.
      for (int i = magic_leading_count(the_magic_number); i > 0; --i) s.write_u8(static_cast<std::uint8_t>(filler(random)));
      const std::string pw = utf8_to_cp1252(the_password);
      // Exactly ten bytes are stored: a longer password is cut and a shorter one filled up with
      // zeros, just as the reader compares it.
      for (std::size_t i = 0; i < 10; ++i) s.write_u8(i < pw.size() ? static_cast<std::uint8_t>(pw[i]) : 0);
      for (int i = magic_trailing_count(the_magic_number); i > 0; --i) s.write_u8(static_cast<std::uint8_t>(filler(random)));
    }
    if (generation_above(G, gate_header)) {
      if (old_lines)
        save_8bit_stream_string(code_text(utf8_to_cp1252(program_name), settings.stack_file_key), s);
      else
        save_string_to_stream("Test", s);
    }
    s.write_i32(static_cast<std::int32_t>(layers.size()));
    for (generic_layer* l : layers) {
      bool supported = true;
      const std::string line = write_infoline(l, &supported);
      // Ends in the catch block below; the stream exists only in memory, so no file has been
      // touched.
      if (!supported) throw stream_error("a layer of type " + (l ? l->type_spec : std::string("NIL")) + " cannot be written");
      if (old_lines)
        save_8bit_stream_string(code_text(utf8_to_cp1252(line), settings.stack_file_key), s);
      else
        save_string_to_stream(line, s);
      // The data follows its own line directly, measured data first and then scattering data, and
      // read_stack_file reads in the same order. A change here shifts everything behind it.
      if (is_measured_type(l->type_spec)) l->store_config(s);
      if (!old_lines)
        if (auto* sc = dynamic_cast<scattering_layer*>(l)) sc->scattering_properties->store_config(s);
    }
  } catch (const std::exception& e) {
    show_error_message(std::string("Layer stack definition not saved properly!\n\r") + e.what());
    return false;
  }
  std::string error;
  // Besides the data file a small text file with the extension .ls is written. Its single word
  // tells import_text_as_stack to go on to the .lsb or the .lsp file of the same name, so fn
  // should carry the matching extension.
  if (!save_file_atomically(fn, s.bytes(), &error) ||
      !save_file_atomically(with_extension(fn, ".ls"), std::string(save_protected ? "Protected\r\n" : "Binary\r\n"),
                            &error)) {
    show_error_message("Layer stack definition not saved properly!\n\r" + error);
    return false;
  }
  return true;
}

// ===================================================================
// reading
// ===================================================================

namespace {

// Merges the layers read into `scratch` into `stack` at the selected row.
struct import_target {
  Tlayer_controller& stack;
  bool inverse, clear_stack, silent;

  // Steps before reading: refusal at position 1, clearing; returns the
  // index at which the first new layer will stand, or -1 when refused.
  int position() {
    // Nothing is cleared at this point: that waits for take(), so a binary file that fails to load
    // leaves the old stack as it was. Acceptance is answered with 0, callers test just the sign,
    // and take() works out the index itself.
    if (clear_stack && stack.layers_in_use()) {
      if (!silent) show_error_message("The layer stack was not replaced: some of its layers are still in use.");
      return -1;
    }
    if (!clear_stack && stack.grid_row == 1 && !stack.the_list.empty()) {
      if (!silent) show_error_message("Adding layer stack at position 1 is not allowed!");
      return -1;
    }
    return 0;
  }

  void take(Tlayer_controller& scratch) {
    // An emptied stack first gets its two halfspaces, and the bottom one is selected so that the
    // new layers go between them.
    if (clear_stack || stack.the_list.empty()) {
      stack.clear();
      stack.check_for_halfspaces();
      stack.grid_row = stack.item_count();  // the bottom halfspace
    }
    // The row counts from 1 and the new layers go in front of the selected one, hence the
    // subtraction. Row 0 gives -1 and means append. For three layers into a cleared stack, top is
    // 1, they take indices 1 to 3, and the row becomes 5, again the bottom halfspace.
    int top = stack.grid_row - 1;
    if (top < 0 || top > stack.item_count()) top = stack.item_count();
    const int n = scratch.item_count();
    // Moving leaves empty pointers behind but does not shorten the scratch list, so k stays valid
    // until the list is cleared after the loop.
    for (int k = 0; k < n; ++k)
      stack.the_list.insert(stack.the_list.begin() + top + k, std::move(scratch.the_list[static_cast<std::size_t>(k)]));
    scratch.the_list.clear();
    if (n > 0) {
      stack.last_layer = stack.the_list[static_cast<std::size_t>(top + n - 1)].get();
      stack.grid_row = top + n + 1;
    }
    // Done after the insertion because flip_layerstack wants a part lying between the halfspaces,
    // which the scratch list does not have. If the superlattice markers do not pair up it refuses,
    // and the layers stay in file order.
    if (inverse) stack.flip_layerstack(top, top + n - 1);
    stack.row_count = std::max(2, stack.item_count() + 1);
    stack.data_changed = true;
    stack.update_layer_index();
    stack.update_plot();
  }
};

void make_scratch(Tlayer_controller& scratch, const Tlayer_controller& stack) {
  // read_infoline looks materials up in the_df_list, so the scratch controller has to point to the
  // same list as the real stack.
  scratch.the_df_list = stack.the_df_list;
  scratch.the_stacks = stack.the_stacks;
  scratch.grid_row = 0;  // append
}

}  // namespace

bool Tlayer_controller::import_text_as_stack(const std::string& fn, bool inverse, bool clear_stack, bool silent) {
  bool too_large = false;
  auto text = read_file_text_or_show_refusal(fn, object_file_limit, refusal_shown::as_error, nullptr, &too_large);
  if (!text) {
    // A file over the size limit has already been reported by the read function; the flag prevents
    // a second message.
    if (!too_large) show_error_message(fn + "\n\rNo access to file!");
    return false;
  }
  const std::vector<std::string> lines = lines_of_text(cp1252_to_utf8(*text));
  const std::string head = lines.empty() ? std::string{} : trim(lines[0]);
  // The file may be just a pointer to a binary one: "stack.ls" holding the word Binary leads to
  // "stack.lsb" beside it.
  if (head == "Binary") return import_binary_as_stack(with_extension(fn, ".lsb"), inverse, clear_stack, silent);
  if (head == "Protected") return import_binary_as_stack(with_extension(fn, ".lsp"), inverse, clear_stack, silent);
  import_target target{*this, inverse, clear_stack, silent};
  if (target.position() < 0) return false;
  double count = 0;
  // The range is checked before rounding, so the conversion to long cannot overflow. Zero is
  // accepted and adds no layers.
  if (!double_from_string(head, count) || count < 0 || count > 1e6) {
    show_error_message(fn + "\n\rThe first line of a layer stack file must hold the number of layers!");
    return false;
  }
  const long n = std::lround(count);
  Tlayer_controller scratch;
  make_scratch(scratch, *this);
  bool result = true;
  for (long k = 1; k <= n; ++k) {
    if (k >= static_cast<long>(lines.size())) {
      if (!silent) show_error_message(fn + "\n\rThe file holds fewer layer lines than it announces.");
      result = false;
      break;
    }
    if (!scratch.read_infoline(lines[static_cast<std::size_t>(k)], silent)) result = false;
  }
  // Runs even when result is false: the layers that could be made are merged, and false tells the
  // caller that something was missing or wrong. The binary import differs, as it merges nothing
  // after a failed read.
  target.take(scratch);
  return result;
}

bool Tlayer_controller::import_binary_as_stack(const std::string& fn, bool inverse, bool clear_stack, bool silent) {
  bool too_large = false;
  auto bytes = read_file_bytes_or_show_refusal(fn, object_file_limit, refusal_shown::as_error, nullptr, &too_large);
  if (!bytes) {
    if (!too_large) show_error_message("No access to file!");
    return false;
  }
  import_target target{*this, inverse, clear_stack, silent};
  // Asked before decoding, so a refused import does not read the layers at all.
  if (target.position() < 0) return false;
  Tlayer_controller scratch;
  make_scratch(scratch, *this);
  // On failure the scratch controller is dropped with whatever it had gathered, and the real stack
  // has not been changed.
  if (!scratch.read_stack_file(*bytes, extension_of(fn), silent)) return false;
  target.take(scratch);
  return true;
}

// Expects an empty controller with grid_row 0, as make_scratch sets it up. After a failure layers
// may remain in it, so the caller has to discard it. Each way out puts file_object_version back.
bool Tlayer_controller::read_stack_file(const std::vector<std::uint8_t>& bytes, const std::string& extension,
                                        bool silent) {
  const float saved_generation = file_object_version;
  const layer_stack_file_settings& settings = layer_stack_files_settings();
  bool all_lines = true;
  if (no_generation_head(bytes)) {
    show_error_message(no_object_file_message("", "a layer stack file"));
    return false;
  }
  try {
    object_stream s(bytes);
    const float G = s.read_f32();
    // Set before any text is read, because the string loaders choose their format by it.
    file_object_version = G;
    if (!std::isfinite(G) || generation_is_newer(G)) {
      show_error_message(newer_file_message);
      file_object_version = saved_generation;
      return false;
    }
    bool protected_file = false;
    if (generation_above(G, gate_protection_flag) || extension == ".lsp") protected_file = s.read_bool();
    if (protected_file) {
      // The counts come from the settings, not from the file. With another whole part the ten
      // bytes are taken from the wrong place and the comparison fails.
      s.skip(static_cast<std::size_t>(magic_leading_count(settings.magic_number)));
      const std::vector<std::uint8_t> stored = s.read_bytes(10);
      // Already 8-bit text, as load_layer_stack_file_settings stores it, so it can be compared
      // byte by byte with what the export wrote.
      const std::string pw = settings.password;
      bool match = true;
      for (std::size_t i = 0; i < 10; ++i)
        if (stored[i] != (i < pw.size() ? static_cast<std::uint8_t>(pw[i]) : 0)) match = false;
      if (!match) {
        show_error_message("The password or the magic number of this protected layer stack file does not match the "
                           "settings - nothing was loaded.");
        file_object_version = saved_generation;
        return false;
      }
      s.skip(static_cast<std::size_t>(magic_trailing_count(settings.magic_number)));
    }
    const bool old_lines = !generation_above(G, gate_plain_lines);
    // The header text is not used, but it must be read to bring the stream to the layer count.
    if (generation_above(G, gate_header)) {
      if (old_lines)
        (void)load_8bit_stream_string(s);
      else
        (void)load_string_strict(s);
    }
    // The 4 is the least a layer takes up in the stream, the length word of its line.
    const std::int32_t n = s.read_count32(4, "layers");
    for (std::int32_t k = 0; k < n; ++k) {
      std::string line;
      if (old_lines)
        line = cp1252_to_utf8(code_text(load_8bit_stream_string(s), settings.stack_file_key));
      else
        line = load_string_strict(s);
      last_layer = nullptr;
      const int before = item_count();
      if (!read_infoline(line, silent)) all_lines = false;
      file_object_version = G;
      // A line of unknown type makes no layer, so there is nothing to load data into. The count is
      // compared instead of the result because a layer with an unknown material exists all the
      // same, and the data behind its line still has to be read to keep the stream in step.
      if (item_count() == before) continue;
      // The last layer is the new one only because this controller appends; with a selected row it
      // could be a different layer.
      generic_layer* made = the_list.back().get();
      if (is_measured_type(made->type_spec)) made->load_config(s);
      if (!old_lines)
        if (auto* sc = dynamic_cast<scattering_layer*>(made)) {
          // The new scatterer is loaded completely before the layer takes ownership of it, so an
          // exception while loading leaves the layer with its previous one.
          auto km = std::make_unique<nv_KM_scatterer>("KM scatterer");
          km->load_config(s);
          sc->scattering_properties = std::move(km);
        }
    }
  } catch (const std::exception& e) {
    show_error_message(std::string("The layer stack file cannot be read - nothing was loaded.\n\r") + e.what());
    file_object_version = saved_generation;
    return false;
  }
  file_object_version = saved_generation;
  (void)all_lines;  // unreadable lines were reported one by one; the others are kept
  return true;
}
