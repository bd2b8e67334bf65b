#pragma once
// Data-point symbols (line modes 11 to 19), graph legends, two text routines
// that place texts on a surface by alignment numbers, and a small warning box.
// Symbols and legends draw in page millimetres on the program-wide drawing
// surface through the graphic primitives.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class drawing_surface;

inline constexpr int legend_entries = 51;

struct legend_plotparameter {
  std::int32_t top = 0, left = 0, height = 0, mode = 0, width = 0, decimals = 0;  // mm; decimals unused
  std::array<bool, legend_entries> active{};
};

// One symbol of `mode` centred at (x_mm, y_mm) in pen `color`, d = size mm:
// 11 circle, 12 filled square, 13 diamond, 14 triangle, 15 bar to the
// baseline par1, 16 dot, 17 thin line to the baseline par1, 18 shaded disc,
// 19 small dot; any other mode draws nothing. bkcolor, par2, par3 are unused.
void plot_symbol(float x_mm, float y_mm, std::int16_t mode, std::int16_t color, std::int16_t bkcolor, float size,
                 float par1, float par2, float par3);

// A legend of the active entries (the caller passes them first): optional
// white box (mode < 21) and frame (mode < 11), names, parameter texts and
// line or symbol samples. Missing list entries count as empty.
void draw_legend(const legend_plotparameter& legend, const std::vector<std::string>& names,
                 const std::vector<std::string>& parameter_texts, const std::vector<std::int16_t>& pens,
                 const std::vector<std::int16_t>& line_modes);

// Text on a surface. Rotation not 0: in face font_name, `height` pixels,
// turned by Rotation degrees, its top left at (x, y). Rotation 0: in the
// surface's font, aligned by ta_horiz (-1 ending at x, 0 centred, 1 starting
// at x) and ta_vert (-1 above y, 0 centred, 1 below y); other values draw
// nothing.
void VerticalText(std::int32_t Rotation, std::int32_t x, std::int32_t y, const std::string& aText,
                  drawing_surface& canvas, const std::string& font_name, std::int32_t height, std::int32_t ta_vert,
                  std::int32_t ta_horiz);
// x_orientation 1 ends the text at x, 2 centres it, other values start it at x;
// y_orientation 1 puts it above y, 2 centres it, other values below y.
void my_textout(drawing_surface& canvas, std::int32_t x, std::int32_t y, const std::string& the_text,
                std::int32_t x_orientation, std::int32_t y_orientation);

// A modal message box with an OK button; text and caption are cut to 80 characters.
void warning(void* window, const std::string& text, const std::string& caption);
