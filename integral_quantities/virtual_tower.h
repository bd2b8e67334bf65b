#pragma once
// The virtual tower: two facades of a box-shaped tower, each a grid of
// panes, drawn in perspective from an observer. Every pane takes the sRGB
// colour of the assigned simulated spectrum at the angle under which the
// observer sees it; before each pane the engine draws new values for every
// fluctuating quantity, so the picture shows the pane-to-pane scatter of
// production. The quantity gives no number; its window renders on demand
// and a page element renders the same picture into a rectangle.
//
// Geometry (one arbitrary model unit, z up): the tower fills
// 0 <= x, y <= blocks*dblocks, 0 <= z <= floors*dfloors. The projection
// screen lies dis_loc_obs in front of the observer towards the target, with
// half axes vec1 (horizontal, length l1) and vec2 (length l2). A ray from a
// point P towards the observer meets the screen at (u, w) in units of the
// half axes; the pixel is column round((u + 1)/2 x_steps) + left_x and row
// y_steps + top_y - round((0.1 + w)/2 y_steps): the screen centre lands near
// the bottom edge, so the ground is at the bottom and the tower rises.

#include <array>
#include <optional>
#include <string>

#include "core/complex_math.h"
#include "core/drawing_surface.h"
#include "integral_quantities/integral_quantities.h"

class tvirtual_tower_object;

// Parameters of a perspective view with the tower's own counts.
struct Tpara_virtual_tower {
  Tvector observer{-160.0L, -350.0L, 20.0L};
  Tvector vec1{1.0L, 0.0L, 0.0L}, vec2{0.0L, 0.0L, 1.0L}, screen{};
  Tvector target_point{200.0L, 200.0L, 0.0L};
  int x_steps = 481, y_steps = 736;
  float dis_loc_obs = 14.0f, l1 = 5.0f, l2 = 5.0f;
  float alpha = 0.0f;  // rotation angle, degrees (not used by the tower)
  int blocks = 10, floors = 20;
  float dfloors = 12.0f, dblocks = 20.0f;

  // The texts of the parameter window's eleven editors, in this order:
  // observer x, y, z; target x, y, z; length vector 1, length vector 2,
  // observer-screen distance, rotation angle, pixels along vector 1, along
  // vector 2 (twelve entries).
  static constexpr int editor_count = 12;
  std::array<std::string, editor_count> editor_texts() const;
  // Takes the editors' texts: every number must parse; a length of 0
  // becomes 1, an angle outside 0..360 becomes 0, pixel counts must be whole
  // numbers and are raised to 20. Nothing changes and the message is
  // returned when an entry does not parse.
  std::optional<std::string> take_editor_texts(const std::array<std::string, editor_count>& texts);
};

class Tvirtual_tower {
 public:
  Tpara_virtual_tower para;
  Tvector norm{}, hit_point{};
  tvirtual_tower_object* mother = nullptr;
  int left_x = 0, top_y = 0;
  int illuminant = 1;  // the window's illuminant box: 0 A, 1 D65, 2 C, ...
  std::string caption = "Virtual tower";
  // Pictures drawn under and over the facades, stretched to the rectangle.
  surface_picture background, foreground;

  // Screen centre and half axes from observer, target and lengths.
  void calc_screen_vectors();
  void calc_norm();
  // Where the ray from p along v meets the screen plane: (u, w) in units of
  // the half axes; true when inside the screen.
  bool hit_on_screen(const Tvector& p, const Tvector& v, long double& u, long double& w);
  int bitmapx(long double u) const;
  int bitmapy(long double w) const;
  // One pane as a filled polygon with the surface's brush and pen.
  void draw_poly(drawing_surface& canvas, const Tvector& c0, const Tvector& c2, const Tvector& c1, const Tvector& c3);
  // The colour of a pane seen under `angle` (degrees): the quantity's
  // colour, or a grey of 255 cos(angle) without one.
  void getRGB(int& r, int& g, int& b, float angle);
  // Renders into the pixel rectangle; the error message when the tower is
  // not connected to the engine's spectra (nothing is drawn then).
  std::optional<std::string> lets_plot(drawing_surface& canvas, int x_left, int y_bottom, int x_right, int y_top);
  // The viewing angle (degrees) of the pane centre p on a facade with the
  // outward normal n.
  float viewing_angle(const Tvector& p, const Tvector& n) const;
};

// "Virtual tower": gives no number and stores nothing of its own.
class tvirtual_tower_object : public integral_quantity {
 public:
  tvirtual_tower_object();
  Tvirtual_tower the_tower;

  void compute() override {}
  bool gives_numerical_value() const override { return false; }
  // Shows the tower window (not modally); no parameter dialog.
  void edit() override;
  // Colour of the assigned spectrum at the incidence angle `angle` with the
  // tower's illuminant and the 2 degree observer; r, g, b stay as they are
  // without a spectrum.
  virtual void getRGB(int& r, int& g, int& b, float angle);
};
