/*
 * Draws data point symbols and graph legends from graphic primitives, and places texts on a
 * surface by alignment. draw_legend works down the page in millimetres, one row per entry, and
 * gives line modes up to 9 to a line and higher ones to plot_symbol. Its line samples change the
 * dash state in the shared drawing state. The text routines work in surface pixels instead: they
 * measure the text, find its top left corner and leave the step to the baseline to text_top_left.
 */
#include "core/plot_text.h"

#include <cmath>
#include <numbers>

#include "core/drawing_surface.h"
#include "core/graphic_primitives.h"
#include "core/text_encoding.h"
#include "core/user_interaction.h"

namespace {

void closed_line(const std::vector<tpoint>& corners, std::int16_t color) {
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const tpoint& a = corners[i];
    // The modulo joins the last corner back to the first. With no corners the loop body never
    // runs, so there is no division by zero.
    const tpoint& b = corners[(i + 1) % corners.size()];
    tline l(a.x, a.y, b.x, b.y, color, 1);
    l.plot();
  }
}

// Top-left placement through the surface's baseline-left text output.
void text_top_left(drawing_surface& canvas, int x, int y, const std::string& text, double rotation_deg) {
  const text_size ext = canvas.text_extent(text);
  const double a = rotation_deg * std::numbers::pi / 180.0;
  // The baseline start lies one ascent from the top left corner, at right angles to the text. With
  // an ascent of 12 pixels that is 12 down at 0 degrees and 12 to the right at 90 degrees.
  canvas.text_out(round_pixel(x + ext.ascent * std::sin(a)), round_pixel(y + ext.ascent * std::cos(a)), text);
}

}  // namespace

void plot_symbol(float x, float y, std::int16_t mode, std::int16_t color, std::int16_t, float size, float par1,
                 float, float) {
  const float d = size;
  switch (mode) {
    case 11: {
      tcircle c(x, y, d, color);
      c.plot();
      break;
    }
    case 12: {
      // The size is half the side: size 2 gives a square 4 mm wide.
      tbox b(x - d, y - d, x + d, y + d, color, 1);
      b.plot();
      break;
    }
    case 13:
      closed_line({tpoint(x, y + d, color), tpoint(x - d, y, color), tpoint(x, y - d, color), tpoint(x + d, y, color)},
                  color);
      break;
    case 14: {
      // Gives an equilateral triangle of side 2d with its centre of gravity at (x, y): the base
      // lies 0.577 d below and the tip 1.155 d above.
      const float t60 = static_cast<float>(std::tan(std::numbers::pi / 3));
      const float t30 = static_cast<float>(std::tan(std::numbers::pi / 6));
      closed_line({tpoint(x, y + d * (t60 - t30), color), tpoint(x - d, y - d * t30, color),
                   tpoint(x + d, y - d * t30, color)},
                  color);
      break;
    }
    case 15: {
      float w = d;
      tbox first(x - w, par1, x + w, y, color, 1);
      first.plot();
      // Draws nested boxes, each 0.1 mm narrower on both sides, until the half width is 0.1 mm or
      // less. The guard ends the loop when w is so large that subtracting 0.1 no longer changes a
      // float.
      for (int guard = 0; w > 0.1f && guard < 100000; ++guard) {
        w -= 0.1f;
        tbox b(x - w, par1, x + w, y, color, 1);
        b.plot();
      }
      break;
    }
    case 16: {
      tfullcircle c(x, y, d / 2, color);
      c.plot();
      break;
    }
    case 17: {
      tline l(x, y, x, par1, color, 1);
      l.plot();
      break;
    }
    case 18: {
      const float radii[4] = {d, 0.92f * d, 0.92f * 0.85f * d, 0.92f * 0.85f * 0.8f * d};
      const int greys[4] = {0, 100, 150, 200};
      // The order from large to small matters, as each disc is painted over the one before. Size 1
      // gives radii 1, 0.92, 0.782 and 0.626, getting lighter towards the centre.
      for (int i = 0; i < 4; ++i) {
        tfullcircle c(x, y, radii[i], color);
        c.plot_rgb(greys[i], greys[i], greys[i]);
      }
      break;
    }
    case 19: {
      tfullcircle c(x, y, d / 3, color);
      c.plot();
      break;
    }
    default:
      break;
  }
}

void draw_legend(const legend_plotparameter& legend, const std::vector<std::string>& names,
                 const std::vector<std::string>& parameter_texts, const std::vector<std::int16_t>& pens,
                 const std::vector<std::int16_t>& line_modes) {
  // Only the number of active entries counts: row i shows element i of the lists, whichever flags
  // are set.
  int n = 0;
  for (int i = 0; i < 50; ++i)
    if (legend.active[static_cast<std::size_t>(i)]) ++n;
  if (n == 0) return;
  const float top = static_cast<float>(legend.top), left = static_cast<float>(legend.left);
  const float h = static_cast<float>(legend.height), width = static_cast<float>(legend.width);
  // One row more than there are entries: 3 entries of height 4 give 4 x 6 = 24 mm. Page y grows
  // upwards, so the box extends to top - total.
  const float total = (h + 2) * static_cast<float>(n + 1);
  if (legend.mode < 21) {
    tbox box(left, top, left + width, top - total, 8, 1);
    box.plot();
  }
  if (legend.mode < 11) {
    tframe_box frame(left, top, width, -total, 1, 1);
    frame.plot();
  }
  int name_col = 40, par_col = 65;
  // The last digit picks the columns, in percent of the width, and -1 drops a column. Mode 14 has
  // a box but no frame, with parameter texts at 40 and names at 65.
  switch (legend.mode % 10) {
    case 1: name_col = 50; par_col = -1; break;
    case 2: name_col = -1; par_col = 50; break;
    case 4: name_col = 65; par_col = 40; break;
    default: break;
  }
  const float sample_x = left + 0.05f * width;
  auto entry = [](const auto& list, int i, auto fallback) {
    return i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : fallback;
  };
  drawing_state& d = drawing();
  for (int i = 0; i < n; ++i) {
    const float y = top - static_cast<float>(i + 1) * (h + 2) + 1;
    if (name_col >= 0) {
      tvector_text t(left + name_col * width / 100, y, 1, entry(names, i, std::string()), h, 0, -1, 0);
      t.plot();
    }
    if (par_col >= 0) {
      tvector_text t(left + par_col * width / 100, y, 1, entry(parameter_texts, i, std::string()), h, 0, -1, 0);
      t.plot();
    }
    // The lists may be shorter than n: a missing pen becomes 1, and a missing line mode becomes 0,
    // which leaves the row without a sample.
    const std::int16_t pen = entry(pens, i, std::int16_t{1});
    const std::int16_t mode = entry(line_modes, i, std::int16_t{0});
    if (mode < 1) continue;  // no sample for an undefined line mode
    if (mode <= 9) {
      // The sample starts with a full dash, as a data curve does.
      d.line_mode_last = 0;
      // Only modes from 2 on look up a first dash length. Both values stay in the shared drawing
      // state after the legend is done.
      d.line_mode_left = mode >= 2 ? line_mode_def[static_cast<std::size_t>(mode)].length_of_interval[0] : 0.0f;
      tline l(sample_x, y, sample_x + 15, y, pen, mode);
      l.plot();
    } else {
      // Bars and thin lines of the sample reach half a letter height down.
      const float baseline = (mode == 15 || mode == 17) ? y - 0.5f * h : 0.01f * width;
      // The symbol sits at the middle of the 15 mm that a line sample would take. Of the modes
      // drawn, only 15 and 17 use the baseline.
      plot_symbol(sample_x + 7.5f, y, mode, pen, 1, 0.4f * h, baseline, 0, 0);
    }
  }
}

void VerticalText(std::int32_t Rotation, std::int32_t x, std::int32_t y, const std::string& aText,
                  drawing_surface& canvas, const std::string& font_name, std::int32_t height, std::int32_t ta_vert,
                  std::int32_t ta_horiz) {
  if (Rotation != 0) {
    const surface_font saved = canvas.font();
    // The font must be set before text_top_left, which measures the text in the current font. It
    // takes the angle times ten, while text_top_left takes degrees. The alignment numbers play no
    // part when the text is turned.
    canvas.set_font({font_name, height, Rotation * 10});
    text_top_left(canvas, x, y, aText, Rotation);
    canvas.set_font(saved);
    return;
  }
  if (ta_horiz < -1 || ta_horiz > 1 || ta_vert < -1 || ta_vert > 1) return;
  const text_size ext = canvas.text_extent(aText);
  // For a text 40 pixels wide at x = 100, -1 starts it at 60, 0 at 80 and 1 at 100.
  const int tx = ta_horiz == -1 ? x - ext.width : (ta_horiz == 0 ? x - ext.width / 2 : x);
  const int ty = ta_vert == -1 ? y - ext.height : (ta_vert == 0 ? y - ext.height / 2 : y);
  text_top_left(canvas, tx, ty, aText, 0);
}

void my_textout(drawing_surface& canvas, std::int32_t x, std::int32_t y, const std::string& the_text,
                std::int32_t x_orientation, std::int32_t y_orientation) {
  const text_size ext = canvas.text_extent(the_text);
  // The numbers differ from those of VerticalText: here 1 ends the text at x, there it starts it
  // at x.
  const int tx = x_orientation == 1 ? x - ext.width : (x_orientation == 2 ? x - ext.width / 2 : x);
  const int ty = y_orientation == 1 ? y - ext.height : (y_orientation == 2 ? y - ext.height / 2 : y);
  text_top_left(canvas, tx, ty, the_text, 0);
}

void warning(void*, const std::string& text, const std::string& caption) {
  // show_message takes the caption first, the reverse of this function's own order. The window
  // argument is ignored.
  user_interaction_service().show_message(utf8_substr(caption, 0, 80), utf8_substr(text, 0, 80),
                                          message_kind::warning);
}
