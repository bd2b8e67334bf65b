// Script commands, automation and editing commands of a view page.

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "views/field_view_unit.h"
#include "views/view_list_unit.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool same_without_case(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// ----- SHA-256 (FIPS 180-4) for the one-way form of page passwords -----

class sha256 {
 public:
  void update(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      block_[fill_++] = data[i];
      if (fill_ == 64) {
        compress();
        fill_ = 0;
      }
    }
    length_ += n;
  }
  std::array<std::uint8_t, 32> finish() {
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t pad = 0x80;
    update(&pad, 1);
    const std::uint8_t zero = 0;
    while (fill_ != 56) update(&zero, 1);
    for (int i = 7; i >= 0; --i) {
      const auto b = static_cast<std::uint8_t>(bits >> (8 * i));
      update(&b, 1);
    }
    std::array<std::uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
    return out;
  }

 private:
  static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void compress() {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (static_cast<std::uint32_t>(block_[4 * i]) << 24) | (static_cast<std::uint32_t>(block_[4 * i + 1]) << 16) |
             (static_cast<std::uint32_t>(block_[4 * i + 2]) << 8) | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h_[0] += a; h_[1] += b; h_[2] += c; h_[3] += d;
    h_[4] += e; h_[5] += f; h_[6] += g; h_[7] += h;
  }
  std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t block_[64] = {};
  std::size_t fill_ = 0;
  std::uint64_t length_ = 0;
};

std::string hex(const std::uint8_t* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

constexpr const char* password_prefix = "sha256:";
constexpr int password_rounds = 4096;

// The salted, iterated digest of a password as hex text.
std::string password_digest(const std::string& salt_hex, const std::string& password) {
  sha256 first;
  first.update(reinterpret_cast<const std::uint8_t*>(salt_hex.data()), salt_hex.size());
  first.update(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
  std::array<std::uint8_t, 32> d = first.finish();
  for (int i = 1; i < password_rounds; ++i) {
    sha256 next;
    next.update(d.data(), d.size());
    d = next.finish();
  }
  return hex(d.data(), d.size());
}

bool is_password_form(const std::string& text) {
  // sha256:<32 hex salt>:<64 hex digest>
  return text.rfind(password_prefix, 0) == 0 && text.size() == 7 + 32 + 1 + 64 && text[39] == ':';
}

}  // namespace

std::string sha256_hex(const std::string& text) {
  sha256 h;
  h.update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const auto d = h.finish();
  return hex(d.data(), d.size());
}

std::string page_password_form(const std::string& password) {
  if (password.empty() || is_password_form(password)) return password;
  std::random_device device;
  std::array<std::uint8_t, 16> salt{};
  for (auto& b : salt) b = static_cast<std::uint8_t>(device());
  const std::string salt_hex = hex(salt.data(), salt.size());
  return password_prefix + salt_hex + ":" + password_digest(salt_hex, password);
}

bool page_password_matches(const std::string& stored_form, const std::string& typed) {
  if (stored_form.empty()) return typed.empty();
  if (!is_password_form(stored_form)) return stored_form == typed;
  const std::string salt_hex = stored_form.substr(7, 32);
  return password_digest(salt_hex, typed) == stored_form.substr(40);
}

// ----- commands by element name -----

void TView_list::process_object_command(const std::string& command_line) {
  const std::string element_name = item_from_string_comma(command_line, 2);
  const std::string word = item_from_string_comma(command_line, 3);
  const std::string a4 = item_from_string_comma(command_line, 4);
  const std::string a5 = item_from_string_comma(command_line, 5);
  const std::string a6 = item_from_string_comma(command_line, 6);
  // A number argument that is no number leaves the element unchanged.
  const auto number = [](const std::string& text, double& value) { return double_from_string(text, value); };

  const auto field_of = [](generic_view& e, const std::string& which) -> std::int32_t* {
    if (which == "left") return &e.left;
    if (which == "top") return &e.top;
    if (which == "width") return &e.width;
    if (which == "height") return &e.height;
    return nullptr;
  };

  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (!same_without_case(e->name, element_name)) continue;
    if (word == "show") {
      e->visible = true;
    } else if (word == "hide") {
      e->visible = false;
    } else if (std::int32_t* field = field_of(*e, word)) {
      double v = 0.0;
      if (number(a4, v)) *field = round_to_int(v * 100.0);
    } else if (word.rfind("slide ", 0) == 0 && field_of(*e, word.substr(6))) {
      std::int32_t* target = field_of(*e, word.substr(6));
      double from = 0.0, to = 0.0, steps = 0.0;
      if (!number(a4, from) || !number(a5, to) || !number(a6, steps)) continue;
      const std::int32_t F = round_to_int(from * 100.0);
      const std::int32_t T = round_to_int(to * 100.0);
      const std::int32_t N = round_to_int(steps);
      view_engine* engine = view_engine_of(e->the_boss);
      for (std::int32_t step = 1; step <= N; ++step) {
        // 32-bit arithmetic, division truncating toward zero: the last step lands on T.
        const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(T) - static_cast<std::uint32_t>(F));
        const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(span) * static_cast<std::uint32_t>(step));
        *target = scaled / N + F;
        if (engine) {
          engine->update_plot();
          Delay(25);
        }
      }
    } else if (word == "set string") {
      e->set_string(a4, a5);
    }
  }
}

bool TView_list::object_command(const std::string& element_name, const std::string& command) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (same_without_case(e->name, element_name)) {
      e->execute_command(command);
      return true;
    }
  }
  return false;
}

void TView_list::broadcast(const std::string& message) {
  for (int i = 0; i < item_count(); ++i) element(i)->handle_broadcast_message(message);
}

void TView_list::execute_script_by_name(const std::string& script_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (auto* script = dynamic_cast<script_element_role*>(e))
      if (same_without_case(e->name, script_name)) script->do_it();
  }
}

void TView_list::set_label(const std::string& element_name, const std::string& text) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (e->name != element_name) continue;
    if (auto* label = dynamic_cast<label_element_role*>(e)) {
      label->set_label_text(text);
      e->translate();
    }
  }
}

void TView_list::set_glazing_string(const std::string& element_name, const std::string& text) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    auto* glazing = dynamic_cast<glazing_element_role*>(e);
    if (glazing && e->name == element_name) {
      glazing->set_component_string(text);
      refresh_window();
      return;
    }
  }
}

void TView_list::show_bitmap(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (dynamic_cast<picture_element_role*>(e) && e->name == element_name) e->visible = true;
  }
}

void TView_list::hide_bitmap(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (dynamic_cast<picture_element_role*>(e) && e->name == element_name) e->visible = false;
  }
}

void TView_list::set_keep_aspect_ratio(const std::string& element_name, bool keep) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (same_without_case(e->name, element_name)) {
      e->set_keep_aspect_ratio(keep);
      return;
    }
  }
}

namespace {
// The last picture element with the name (without regard to case), or none.
generic_view* last_picture(const TView_list& page, const std::string& element_name, bool exact) {
  for (int i = page.element_count() - 1; i >= 0; --i) {
    generic_view* e = page.element(i);
    if (!dynamic_cast<picture_element_role*>(e)) continue;
    if (exact ? e->name == element_name : same_without_case(e->name, element_name)) return e;
  }
  return nullptr;
}
}  // namespace

void TView_list::paste(const std::string& element_name) {
  if (generic_view* e = last_picture(*this, element_name, false)) e->paste_action(0, 0);
}

void TView_list::paste_from_stream(const std::string& element_name, object_stream& stream) {
  if (generic_view* e = last_picture(*this, element_name, false)) e->paste_from_stream_action(0, 0, stream);
}

void TView_list::copy(const std::string& element_name) {
  if (generic_view* e = last_picture(*this, element_name, true)) e->copy_action();
}

void TView_list::import_image(const std::string& element_name, const std::string& file_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    auto* picture = dynamic_cast<picture_element_role*>(e);
    if (picture && same_without_case(e->name, element_name)) picture->import_image(file_name);
  }
}

void TView_list::clear_image(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    auto* picture = dynamic_cast<picture_element_role*>(e);
    if (picture && same_without_case(e->name, element_name)) picture->clear_image();
  }
}

void TView_list::rescale(const std::string& element_name, int a, int b, int c, int d) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (e->name == element_name) {
      e->rescale(a, b, c, d);
      return;
    }
  }
}

void TView_list::modify_selected_field(const std::string& element_name, int action) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    auto* plot = dynamic_cast<plot_element_role*>(e);
    if (plot && e->name == element_name) {
      plot->modify_plot(action);
      return;
    }
  }
}

void TView_list::select_first_field() {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (dynamic_cast<field_view*>(e)) {
      if (view_engine* engine = view_engine_of(the_boss)) engine->set_view_object_name(e->name);
      return;
    }
  }
}

// ----- automation and editing -----

void TView_list::process_automation_step(double time, int automation_time, int automation_step) {
  for (int i = 0; i < item_count(); ++i) element(i)->process_automation_step(time, automation_time, automation_step);
}

void TView_list::snap_to_grids() {
  generic_view* grid = nullptr;
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (grid) e->snap_to_grid(*grid);
    if (dynamic_cast<grid_element_role*>(e)) grid = e;
  }
  if (view_engine* engine = view_engine_of(the_boss)) engine->update_plot();
  refresh_window();
}

void TView_list::find_first_active_grid() {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (!dynamic_cast<active_grid_role*>(e)) continue;
    if (view_engine* engine = view_engine_of(e->the_boss)) engine->set_active_view_object(e);
  }
}

void TView_list::find_next_active_grid(generic_view* current) {
  const int found = current ? index_of(current) : -1;
  bool done = false;
  if (found >= 0) {
    if (auto* grid = dynamic_cast<active_grid_role*>(current)) grid->has_keyboard_focus = false;
    for (int i = found + 1; i < item_count() && !done; ++i) {
      generic_view* e = element(i);
      if (auto* grid = dynamic_cast<active_grid_role*>(e)) {
        grid->has_keyboard_focus = true;
        if (view_engine* engine = view_engine_of(e->the_boss)) engine->set_active_view_object(e);
        done = true;
      }
    }
  }
  if (!done) {
    for (int i = 0; i < item_count(); ++i) {
      generic_view* e = element(i);
      auto* grid = dynamic_cast<active_grid_role*>(e);
      view_engine* engine = view_engine_of(e->the_boss);
      if (grid && engine) {
        engine->set_active_view_object(e);
        grid->has_keyboard_focus = true;
        break;
      }
    }
  }
  update_command();
}

void TView_list::update_command() {
  if (view_engine* engine = view_engine_of(the_boss)) {
    engine->update_fit_para_list();
    engine->update_data();
    engine->update_plot();
  }
  refresh_window();
}

bool TView_list::verify_password() {
  auto answer = user_interaction_service().input_box("Password protection",
                                                     "This view is password protected. Enter password: ", "");
  if (!answer) return false;
  return page_password_matches(password, *answer);
}

void TView_list::edit_password() {
  auto answer = user_interaction_service().input_box("Password protection", "Enter password: ", "");
  if (!answer) return;
  password = page_password_form(*answer);
}

std::string TView_list::apply_mode(int mode, const std::string& x_text, const std::string& y_text, bool comments) {
  double x = 0.0, y = 0.0;
  if (!double_from_string(x_text, x)) return x_text + " could not be converted to a number. Try again!";
  if (!double_from_string(y_text, y)) return y_text + " could not be converted to a number. Try again!";
  if (y == 0.0) return "Numbers must be different from 0. Try again!";
  scaling_mode = mode;
  x_size = static_cast<float>(x);
  y_size = static_cast<float>(y);
  draw_with_comments = comments;
  aspect_ratio = x_size / y_size;
  return {};
}

std::vector<std::string> TView_list::set_position_formulas(const std::string& left_text, const std::string& width_text,
                                                           const std::string& top_text,
                                                           const std::string& height_text) {
  std::vector<std::string> errors;
  generic_view* e = selected_element();
  if (!e) return errors;
  e->left_formula = left_text;
  e->width_formula = width_text;
  e->top_formula = top_text;
  e->height_formula = height_text;
  e->update_formulas();
  const auto check = [&](const std::string& text, const equation::formula_ptr& tree) {
    if (!text.empty() && !tree) errors.push_back("Error processing the expression " + text);
  };
  check(left_text, e->left_func);
  check(width_text, e->width_func);
  check(top_text, e->top_func);
  check(height_text, e->height_func);
  for (const auto& message : errors) show_error_message(message);
  return errors;
}

void TView_list::edit_formula(const std::string& coordinate) {
  generic_view* e = selected_element();
  if (!e) return;
  std::string* text = nullptr;
  if (coordinate == "Left") text = &e->left_formula;
  if (coordinate == "Top") text = &e->top_formula;
  if (coordinate == "Width") text = &e->width_formula;
  if (coordinate == "Height") text = &e->height_formula;
  if (!text) return;
  auto answer = user_interaction_service().input_box(
      object_name, "Enter formula for the time dependence of the object coordinate \"" + coordinate + "\": ", *text);
  *text = answer ? *answer : *text;  // a cancelled box returns the default
  e->update_formulas();
}

void TView_list::set_comment(const std::string& text) {
  if (generic_view* e = selected_element()) e->comment = text;
}
