#pragma once
// The glazing view: the make-up of a glazing (panes, coatings, foils and gas
// gaps, exterior on the left) from a component string, as one line of text or
// as a cross-section. The component string holds the items separated by "/";
// an item holding "G:" is a gas gap, one holding "F:" a foil, any other a
// pane that may carry the tags "(T)" tempered, "(L)" / "(R)" coated on the
// exterior / interior side, "(L,T)" and "(R,T)".
//
// The element's name chooses the display: containing "style 99" the
// cross-section, else containing "style 1" the text with tags, else the plain
// text. It stores exactly what a lines element stores; the component string
// is handed to it by name through the page and is not stored.

#include <string>
#include <vector>

#include "views/text_views.h"

class glazing_view : public lines_view, public glazing_element_role {
 public:
  glazing_view();

  std::string component_string;
  std::int32_t display_mode = 0;  // 0 text, 1 text with tags, 99 cross-section
  colorref coating_color = make_rgb(128, 128, 128);
  colorref glass_color = make_rgb(122, 214, 255);
  colorref gas_color = make_rgb(192, 192, 192);
  colorref foil_color = make_rgb(207, 207, 207);
  std::string interior_text = "Interior";
  std::string exterior_text = "Exterior";

  void draw(drawing_surface& canvas) override;
  void translate() override;
  void set_component_string(const std::string& text) override { component_string = text; }

  // The line of the text modes (0 plain, 1 with tags).
  std::string text_line(int mode) const;
  // A cross-section text: prefix dropped, cut before the first tag found.
  static std::string remove_tags(const std::string& item);

 private:
  struct pixel_rect {
    int left, top, right, bottom;
  };
  void draw_mfg(drawing_surface& canvas);
  void draw_pane(drawing_surface& canvas, const std::string& item, const pixel_rect& r, int text_top);
  void draw_gap(drawing_surface& canvas, const std::string& item, const pixel_rect& r);
  void draw_stack(drawing_surface& canvas, const std::vector<std::string>& items, int a, int b, const pixel_rect& r,
                  int font_height, bool exterior_label, bool interior_label);
  void draw_labels(drawing_surface& canvas, const pixel_rect& r, bool exterior_label, bool interior_label);
  void centred_text(drawing_surface& canvas, const std::string& text, const pixel_rect& r, int top);
};

void register_glazing_view_types();
