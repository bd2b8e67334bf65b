/*
 * Edits the options of a glazing quantity through working copies and entry texts, so that the
 * quantity stays unchanged until the entries are taken. The constructor fills copies and texts
 * from the quantity, click changes only the emissivity copies, and take_entries parses the texts
 * and writes everything back. The row order built by rows is shared by drawing and mouse handling:
 * both rely on surfaces standing at the even rows. The quantity is held by reference and must
 * outlive the dialog.
 */
#include "integral_quantities/u_parameter_dialog.h"

#include <utility>

#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/physical_constants.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// A function-local static is built on first use, so a runner can be installed even during static
// initialisation elsewhere.
u_dialog_runner& runner() {
  static u_dialog_runner r;
  return r;
}

// The messages break the line where the stored texts hold control characters.
const char* const try_again = "\nTry again.";

// The degree sign is spelled as its two UTF-8 bytes, which keeps the text independent of the
// source file's encoding.
std::string tilt_message() { return std::string("Error in value for tilt angle!") + try_again + " Value must be in the range 0 ... 180\xC2\xB0."; }

}  // namespace

void set_u_dialog_runner(u_dialog_runner r) { runner() = std::move(r); }

bool run_u_dialog(Tu_parameter_dialog& dialog) { return runner() ? runner()(dialog) : false; }

Tu_parameter_dialog::Tu_parameter_dialog(u& quantity, bool pane_temperature_variant)
    : my_u(quantity), variant_2(pane_temperature_variant) {
  const u& q = my_u;
  caption = "Modify " + q.full_name();
  copy_original_values();
  toutside = "Temperature outside: " + single_to_string(q.ta, 5, 1) + " K";
  tinside = "Temperature inside: " + single_to_string(q.ti, 5, 1) + " K";
  tilt_angle_text = single_to_string(q.tilt_angle, 10, 1);
  tilt_angle_formula_text = q.tilt_angle_formula;
  take_emissivity_values = q.take_emissivity_settings_from_spectrum;
  take_inner_emissivity_serious = q.use_inside_emissivity;
  // This option and the unit are stored with the opposite sense in the quantity, so they are
  // negated here and again when written back.
  ignore_2011_changes = !q.hi_he_2011;
  show_take_emi_button = q.show_take_emi_button;
  celsius = !q.flag_kelvin;
  // The quantity keeps its temperatures in kelvin; only the entry texts are shifted. With Celsius
  // chosen, 293.15 K is shown as 20.0, and take_entries adds the same shift again.
  const float shift = celsius ? kelvin_at_zero_celsius_f : 0.0f;
  te_text = single_to_string(q.ta - shift, 5, 1);
  ti_text = single_to_string(q.ti - shift, 5, 1);
  he_text = single_to_string(q.he, 5, 2);
  hi_text = single_to_string(q.hi, 5, 2);
  // Only a first_pane_temperature has an input power. For other quantities the text stays empty,
  // and take_entries repeats this cast so that the empty text is not reported as an error.
  if (auto* p = dynamic_cast<first_pane_temperature*>(&my_u)) power_text = general_number_text(p->input_power);
}

void Tu_parameter_dialog::copy_original_values() {
  my_eps = my_u.eps;
  my_compute_eps = my_u.compute_eps;
}

// Writes the copies back regardless of whether they were changed; the climate, tilt and formula
// are left to take_entries.
void Tu_parameter_dialog::update_original_values() {
  my_u.eps = my_eps;
  my_u.compute_eps = my_compute_eps;
  my_u.take_emissivity_settings_from_spectrum = take_emissivity_values;
  my_u.use_inside_emissivity = take_inner_emissivity_serious;
  my_u.hi_he_2011 = !ignore_2011_changes;
}

std::vector<Tu_parameter_dialog::picture_row> Tu_parameter_dialog::rows() const {
  // The clamp bounds the row count and the label indices below: pane is read from 1 to n + 1 and
  // gas from 1 to n, never at 0.
  const int n = std::clamp(my_u.gas_count, 0, u::max_gaps);
  std::vector<picture_row> r(static_cast<std::size_t>(4 * n + 3));
  // Surfaces fill the even rows, pane groups rows 1, 5, 9 and gaps rows 3, 7. One gap gives 7
  // rows: surface 1, pane 1, surface 2, gap 1, surface 3, pane 2, surface 4.
  for (int s = 0; s <= 2 * n + 1; ++s) r[static_cast<std::size_t>(2 * s)] = {row_kind::surface, s + 1, {}};
  for (int p = 1; p <= n + 1; ++p)
    r[static_cast<std::size_t>(4 * p - 3)] = {row_kind::pane_group, p, my_u.pane[static_cast<std::size_t>(p)]};
  for (int k = 1; k <= n; ++k)
    r[static_cast<std::size_t>(4 * k - 1)] = {row_kind::gap, k, my_u.gas[static_cast<std::size_t>(k)]};
  return r;
}

void Tu_parameter_dialog::draw_picture(drawing_surface& canvas, int width) const {
  const surface_font saved_font = canvas.font();
  canvas.set_font({"Sans Serif", 13, 0});
  const std::vector<picture_row> all = rows();
  // Texts 3 pixels below the row's top: their baseline one ascent lower.
  const int baseline = 3 + canvas.text_extent("Emissivity:").ascent;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const picture_row& row = all[i];
    const int top = static_cast<int>(i) * row_height;
    colorref fill = make_rgb(255, 150, 150);
    if (row.kind == row_kind::gap) fill = make_rgb(200, 200, 200);
    if (row.kind == row_kind::pane_group) fill = make_rgb(150, 255, 150);
    canvas.set_brush({true, fill});
    canvas.set_pen({pen_style::solid, 1, make_rgb(0, 0, 0)});
    // The extra pixel is the one picture_height adds: 7 rows end at 120 + 21 = 141.
    canvas.rectangle(1, top, width, top + row_height + 1);
    canvas.set_text_color(make_rgb(0, 0, 0));
    if (row.kind != row_kind::surface) {
      canvas.text_out(5, top + baseline, row.label);
      continue;
    }
    // Surface numbers start at 1 and the emissivity arrays at 0. The size checks let a surface
    // without an array entry still be drawn, as a fixed one without a value.
    const std::size_t s = static_cast<std::size_t>(row.number - 1);
    const bool computed = s < my_compute_eps.size() && my_compute_eps[s];
    const colorref black = make_rgb(0, 0, 0), grey = make_rgb(100, 100, 100);
    canvas.text_out(5, top + baseline, "Emissivity:");
    canvas.set_text_color(computed ? black : grey);
    canvas.text_out(width / 4 + 5, top + baseline, "Compute");
    canvas.set_text_color(computed ? grey : black);
    canvas.text_out(width / 2 + 5, top + baseline, "Fixed value");
    canvas.set_text_color(grey);  // the colour written last
    if (s < my_eps.size()) canvas.text_out(3 * width / 4 + 5, top + baseline, single_to_string(my_eps[s], 10, 4));
  }
  canvas.set_font(saved_font);
}

void Tu_parameter_dialog::click(int x, int y, int width) {
  // A negative y must be refused before the division, since -5 / 20 truncates to row 0. A width
  // below 4 would make the quarter width zero and the division for the column fail.
  if (take_emissivity_values || y < 0 || width < 4) return;
  const int row = y / row_height;
  // Odd rows are pane groups and gaps, which have nothing to switch. For example y = 45 is row 2,
  // hence index 1, the second surface; with width 400, x = 250 falls in quarter 2, the fixed
  // value.
  if (row % 2 != 0 || row >= static_cast<int>(rows().size())) return;
  const int s = row / 2;
  const int q = x / (width / 4);
  if (s < 0 || s >= u::eps_count) return;
  const std::size_t i = static_cast<std::size_t>(s);
  if (q == 1) {
    my_compute_eps[i] = true;
  } else if (q == 2) {
    // The switch to a fixed value comes before the question, so if no number is returned the
    // surface is still fixed and keeps its previous value.
    my_compute_eps[i] = false;
    if (auto v = ask_single("Emissivity", "Enter effective emissivity at position " + std::to_string(s),
                            single_to_string(my_eps[i], 10, 4)))
      my_eps[i] = *v;
  }
}

// Each entry is judged by itself: a refused one adds a message and leaves its field alone, while
// the others are still stored. An empty result therefore means that everything was taken.
std::vector<std::string> Tu_parameter_dialog::take_entries() {
  std::vector<std::string> messages;
  float v = 0;
  // All entries share v, so it may be read only directly after a successful call, before the next
  // entry is parsed.
  auto number = [&v](const std::string& text) { return number_from_string(trim(text), v); };
  if (variant_2) {
    my_u.flag_kelvin = !celsius;
    const float shift = celsius ? kelvin_at_zero_celsius_f : 0.0f;
    if (number(te_text)) my_u.ta = v + shift;
    else messages.push_back(std::string("Error in value for external temperature!") + try_again);
    if (number(ti_text)) my_u.ti = v + shift;
    else messages.push_back(std::string("Error in value for internal temperature!") + try_again);
    if (number(he_text)) my_u.he = v;
    else messages.push_back(std::string("Error in value for external heat transfer!") + try_again);
    if (number(hi_text)) my_u.hi = v;
    else messages.push_back(std::string("Error in value for internal heat transfer!") + try_again);
    if (auto* p = dynamic_cast<first_pane_temperature*>(&my_u)) {
      // Zero is refused as well as negative numbers.
      if (number(power_text) && v > 0) p->input_power = v;
      else messages.push_back(power_text + " is not a valid number for the Input power!");
    }
  }
  // Emissivities and options are stored even if a climate entry was refused above.
  update_original_values();
  // Both limits are allowed: 0 and 180 are stored, 180.5 is refused.
  if (number(tilt_angle_text) && v >= 0.0f && v <= 180.0f) my_u.tilt_angle = v;
  else messages.push_back(tilt_message());
  my_u.tilt_angle_formula = tilt_angle_formula_text;
  return messages;
}
