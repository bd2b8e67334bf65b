/*
 * Draws two facades of a tower in perspective, each pane coloured for the angle at which the
 * observer sees it and for freshly drawn random values of the engine. lets_plot leads: it backs up
 * the engine, sets up the screen plane, then for each pane draws random values, asks getRGB for
 * the colour and projects the corners through hit_on_screen and the bitmap functions. The quantity
 * object and its tower refer to each other: the tower reaches the engine through its mother, whose
 * getRGB sets the spectrum to the viewing angle and integrates its colour. The projection
 * functions use vectors that calc_screen_vectors must have prepared from the current parameters.
 */
#include "integral_quantities/virtual_tower.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/text_routines.h"
#include "integral_quantities/color.h"
#include "integral_quantities/color_conversions.h"

namespace {

// nearbyint follows the current rounding mode; in the default mode ties go to the even number, so
// 2.5 gives 2 and 3.5 gives 4.
int round_half_even(long double v) { return static_cast<int>(std::nearbyint(v)); }

Tvector make_vector(long double x, long double y, long double z) { return Tvector{x, y, z}; }

Tvector plus(const Tvector& a, long double f, const Tvector& b) {
  Tvector r;
  add_vectors(1.0L, f, a, b, r);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameters

std::array<std::string, Tpara_virtual_tower::editor_count> Tpara_virtual_tower::editor_texts() const {
  // The order of the texts is a contract with take_editor_texts, which reads them by index:
  // observer 0-2, target 3-5, lengths 6 and 7, distance 8, angle 9, pixel counts 10 and 11.
  auto v = [](long double x) { return trim(single_to_string(static_cast<float>(x), 10, 8)); };
  return {v(observer.x),     v(observer.y),    v(observer.z),
          v(target_point.x), v(target_point.y), v(target_point.z),
          v(l1),             v(l2),             v(dis_loc_obs),
          trim(single_to_string(alpha, 10, 3)), std::to_string(x_steps), std::to_string(y_steps)};
}

// All twelve texts are parsed into locals before the first member is assigned, so one bad entry
// leaves the whole parameter set as it was.
std::optional<std::string> Tpara_virtual_tower::take_editor_texts(const std::array<std::string, editor_count>& t) {
  std::array<float, 10> f{};
  for (int i = 0; i < 10; ++i)
    if (!number_from_string(trim(t[static_cast<std::size_t>(i)]), f[static_cast<std::size_t>(i)]))
      return std::string("Error in vector parameters !");
  std::int32_t nx = 0, ny = 0;
  if (!integer_from_string(trim(t[10]), nx) || !integer_from_string(trim(t[11]), ny))
    return std::string("Error in vector parameters !");
  observer = make_vector(f[0], f[1], f[2]);
  target_point = make_vector(f[3], f[4], f[5]);
  // A zero length would give a zero screen vector, and hit_on_screen divides by the square of that
  // length.
  l1 = f[6] == 0.0f ? 1.0f : f[6];
  l2 = f[7] == 0.0f ? 1.0f : f[7];
  dis_loc_obs = f[8];
  // Out-of-range angles are reset, not wrapped: 400 becomes 0, while 360 stays.
  alpha = (f[9] < 0.0f || f[9] > 360.0f) ? 0.0f : f[9];
  x_steps = std::max<std::int32_t>(nx, 20);
  y_steps = std::max<std::int32_t>(ny, 20);
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Projection

void Tvirtual_tower::calc_screen_vectors() {
  // Has to run again after a change of observer, target, distance or lengths. d must have length 1
  // for dis_loc_obs to be a true distance: from (-160, -350, 20) towards (200, 200, 0), d.x is
  // 0.547, and a distance of 14 puts the screen centre at x = -152.3.
  Tvector d;
  add_vectors(1.0L, -1.0L, para.target_point, para.observer, d);
  normalize_vector(d);
  para.screen = plus(para.observer, para.dis_loc_obs, d);
  cross_product(d, make_vector(0, 0, 1), para.vec1);
  // Looking straight up or down makes d parallel to the z axis and the cross product zero, so the
  // x axis serves as the horizontal direction.
  if (vector_length(para.vec1) < 0.0001L) para.vec1 = make_vector(1, 0, 0);
  // vec1 x d points upwards on the screen. Both vectors are scaled only afterwards; they reach
  // from the centre to the edges, so l1 and l2 are half the screen's width and height.
  cross_product(para.vec1, d, para.vec2);
  set_length_vector(para.vec1, para.l1);
  set_length_vector(para.vec2, para.l2);
  calc_norm();
}

void Tvirtual_tower::calc_norm() {
  cross_product(para.vec1, para.vec2, norm);
  normalize_vector(norm);
}

// Intersects the ray p + t v, t >= 0, with the screen plane and gives the hit in units of vec1 and
// vec2, so the edges lie at -1 and 1. A hit beyond the edges returns false but still delivers its
// u and w; a ray that misses the plane leaves both at 0.
bool Tvirtual_tower::hit_on_screen(const Tvector& p, const Tvector& v, long double& u, long double& w) {
  u = 0.0L;
  w = 0.0L;
  const long double den = dot_product(v, norm);
  // The ray runs parallel to the screen plane, and the division below would have no usable result.
  if (std::fabs(den) < 1e-20L) {
    null_vector(hit_point);
    return false;
  }
  Tvector sp;
  add_vectors(1.0L, -1.0L, para.screen, p, sp);
  const long double t = dot_product(sp, norm) / den;
  if (t < 0.0L) {
    null_vector(hit_point);
    return false;
  }
  hit_point = plus(p, t, v);
  Tvector h;
  add_vectors(1.0L, -1.0L, hit_point, para.screen, h);
  // Dividing by the squared length makes h = vec1 give exactly u = 1. Treating u and w separately
  // is valid because the two vectors are perpendicular.
  u = dot_product(h, para.vec1) / dot_product(para.vec1, para.vec1);
  w = dot_product(h, para.vec2) / dot_product(para.vec2, para.vec2);
  return std::fabs(u) <= 1.0L && std::fabs(w) <= 1.0L;
}

// Maps -1 to the left edge and 1 to the right one: with 400 pixels, u = 0 lands at left_x + 200.
int Tvirtual_tower::bitmapx(long double u) const { return round_half_even((u + 1.0L) / 2.0L * para.x_steps) + left_x; }

// Pixel rows grow downwards, hence the subtraction. The 0.1 sets the centre near the bottom to
// leave room for the tower: with 600 rows, w = 0 gives row 570, w = 1 row 270, and the top is
// reached at w = 1.9.
int Tvirtual_tower::bitmapy(long double w) const {
  return para.y_steps + top_y - round_half_even((0.1L + w) / 2.0L * para.y_steps);
}

void Tvirtual_tower::draw_poly(drawing_surface& canvas, const Tvector& c0, const Tvector& c2, const Tvector& c1,
                               const Tvector& c3) {
  std::vector<pixel_point> points;
  // The corners are visited around the outline; in the order c0, c1, c2, c3 the edges would cross.
  // The result of hit_on_screen is not used, so a corner beyond the screen edges keeps its own
  // position and the pane its shape.
  for (const Tvector* c : {&c0, &c2, &c3, &c1}) {
    Tvector to_observer;
    add_vectors(1.0L, -1.0L, para.observer, *c, to_observer);
    long double u = 0, w = 0;
    hit_on_screen(*c, to_observer, u, w);
    points.push_back({bitmapx(u), bitmapy(w)});
  }
  canvas.polygon(points);
}

// n must have unit length, as only the distance is divided out. With n = (-1, 0, 0) and an
// observer 100 in front and 173.2 beside, the distance is 200, the cosine 0.5 and the angle 60
// degrees. Above 90 degrees the observer is behind the pane.
float Tvirtual_tower::viewing_angle(const Tvector& p, const Tvector& n) const {
  Tvector v;
  add_vectors(1.0L, -1.0L, para.observer, p, v);
  const long double len = vector_length(v);
  if (len == 0.0L) return 0.0f;
  // Rounding can push the quotient slightly past 1, for which acos would return NaN.
  const long double c = std::clamp(dot_product(n, v) / len, -1.0L, 1.0L);
  return static_cast<float>(std::acos(c) * 180.0L / std::numbers::pi_v<long double>);
}

void Tvirtual_tower::getRGB(int& r, int& g, int& b, float angle) {
  if (mother) {
    mother->getRGB(r, g, b, angle);
    return;
  }
  r = g = b = round_half_even(255.0L * std::cos(angle * std::numbers::pi_v<long double> / 180.0L));
}

std::optional<std::string> Tvirtual_tower::lets_plot(drawing_surface& canvas, int x_left, int y_bottom, int x_right,
                                                     int y_top) {
  integral_quantity_sources* engine = mother ? mother->spec_list : nullptr;
  // Tested before anything is changed, so a refused plot leaves canvas, parameters and engine as
  // they were.
  if (!engine || !engine->owned_by_engine()) return std::string("Error! VEXOR not found as main program!");
  engine->fl_backup_values();
  // The target rectangle replaces the pixel counts entered in the editor, and later projections
  // use these values.
  para.x_steps = x_right - x_left;
  para.y_steps = y_bottom - y_top;
  left_x = x_left;
  top_y = y_top;
  if (background.width > 0 && background.height > 0)
    canvas.draw_picture(left_x, top_y, left_x + para.x_steps, top_y + para.y_steps, background);
  calc_screen_vectors();

  const surface_pen saved_pen = canvas.pen();
  const surface_brush saved_brush = canvas.brush();
  // facade 0: plane x = 0, panes along y; facade 1: plane y = 0, panes along x.
  for (int facade = 0; facade < 2; ++facade) {
    // The normals point away from the tower, which extends towards positive x and y.
    const Tvector n = facade == 0 ? make_vector(-1, 0, 0) : make_vector(0, -1, 0);
    const Tvector along = facade == 0 ? make_vector(0, 1, 0) : make_vector(1, 0, 0);
    const Tvector up = make_vector(0, 0, 1);
    for (int i = 0; i < para.blocks; ++i) {
      for (int j = 0; j < para.floors; ++j) {
        // The half step gives the pane's centre: with dblocks = 10, i = 2 yields a = 25, and the
        // corners below lie at 20 and 30.
        const long double a = (i + 0.5L) * para.dblocks, h = (j + 0.5L) * para.dfloors;
        const Tvector p = facade == 0 ? make_vector(0, a, h) : make_vector(a, 0, h);
        Tvector c0 = plus(plus(p, -0.5L * para.dfloors, up), -0.5L * para.dblocks, along);
        const Tvector c1 = plus(c0, para.dblocks, along);
        const Tvector c2 = plus(c0, para.dfloors, up);
        const Tvector c3 = plus(c1, para.dfloors, up);
        const float angle = viewing_angle(p, n);
        // One draw per pane, and before getRGB, which recalculates the spectrum from the values
        // just drawn. The loop order fixes which pane gets which draw, so changing it changes the
        // picture for a given random seed.
        engine->fl_random_values();
        // Black is the result if getRGB leaves the colour untouched, as it does without a
        // spectrum.
        int r = 0, g = 0, b = 0;
        getRGB(r, g, b, angle);
        canvas.set_brush({true, make_rgb(r, g, b)});
        // The outline takes the fill colour, so no dark lines separate the panes.
        canvas.set_pen({pen_style::solid, 1, make_rgb(r, g, b)});
        draw_poly(canvas, c0, c2, c1, c3);
      }
    }
  }
  canvas.set_pen(saved_pen);
  canvas.set_brush(saved_brush);
  // Drawn after the panes so that it covers them, as the panes cover the background.
  if (foreground.width > 0 && foreground.height > 0)
    canvas.draw_picture(left_x, top_y, left_x + para.x_steps, top_y + para.y_steps, foreground);
  // The values must be back before update_data is called, or it would run on those of the last
  // pane.
  engine->fl_restore_values();
  engine->update_data();
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The quantity

tvirtual_tower_object::tvirtual_tower_object() {
  type_spec = "Virtual tower";
  // This link gives the tower its colours and its way to spec_list; a tower without it falls back
  // to grey and cannot be plotted.
  the_tower.mother = this;
}

void tvirtual_tower_object::edit() { show_iq_window(*this); }

void tvirtual_tower_object::getRGB(int& r, int& g, int& b, float angle) {
  // Without a spectrum the caller's r, g and b stay as passed in.
  if (!the_spectrum_object) return;
  const int s = the_tower.illuminant;
  const float kept = the_spectrum_object->incidence_angle();
  // The angle takes effect in the data only through recalc, which therefore has to come before
  // data_at is sampled.
  the_spectrum_object->set_incidence_angle(angle);
  the_spectrum_object->recalc();
  const color_factors& cf = ensure_color_factors();
  // An illuminant index outside the table skips the colour, but the caption is still set and the
  // angle put back.
  if (s >= 0 && s < cf.no_illus()) {
    const color_sums sums = compute_color_sums_at_wavenumbers(
        cf, s, 0, [this](double wn) { return data_at(static_cast<float>(wn)); });
    r = sR_from_XYZ(sums.scaled_x, sums.scaled_y, sums.scaled_z, 0);
    g = sG_from_XYZ(sums.scaled_x, sums.scaled_y, sums.scaled_z, 0);
    b = sB_from_XYZ(sums.scaled_x, sums.scaled_y, sums.scaled_z, 0);
  }
  the_tower.caption = the_spectrum_object->name();
  // Only the angle is put back here, without another recalc; the computed data remain those of the
  // viewing angle until the next one.
  the_spectrum_object->set_incidence_angle(kept);
}
