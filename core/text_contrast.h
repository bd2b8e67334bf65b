#pragma once
// Text on a coloured background: black or white, whichever reads on it.
//
// Luminance Y = 0.299 R + 0.587 G + 0.114 B (ITU-R BT.601 weights; R, G, B
// from 0 to 255); a background darker than the middle grey (Y < 128) takes
// white text, any other black text.

constexpr bool takes_white_text(int red, int green, int blue) {
  return 0.299 * red + 0.587 * green + 0.114 * blue < 128.0;
}
