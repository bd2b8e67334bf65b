#include "views/glazing_view.h"

#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/word_table.h"
#include "views/view_drawing.h"

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
bool is_gas(const std::string& item) { return contains(item, "G:"); }
bool is_foil(const std::string& item) { return contains(item, "F:"); }
bool tempered(const std::string& item) {
  return contains(item, "(T)") || contains(item, "(L,T)") || contains(item, "(R,T)");
}
bool coated_left(const std::string& item) { return contains(item, "(L)") || contains(item, "(L,T)"); }
bool coated_right(const std::string& item) { return contains(item, "(R)") || contains(item, "(R,T)"); }

constexpr const char* tags[] = {"(T)", "(L)", "(R)", "(L,T)", "(R,T)"};

// Drops the two characters of a gas or foil prefix (each test once).
std::string without_prefix(std::string item) {
  if (is_gas(item)) item.erase(0, std::min<std::size_t>(2, item.size()));
  if (is_foil(item)) item.erase(0, std::min<std::size_t>(2, item.size()));
  return item;
}

std::vector<std::string> items_of(const std::string& component_string) {
  std::vector<std::string> items;
  const int n = number_of_slashes(component_string) + 1;
  for (int k = 1; k <= n; ++k) items.push_back(trim(item_from_string_slash(component_string, k)));
  return items;
}

void fill(drawing_surface& canvas, colorref colour, int l, int t, int r, int b) {
  set_pen_and_brush(canvas, colour, colour, 1);
  canvas.rectangle(l, t, r, b);
}

}  // namespace

glazing_view::glazing_view() {
  type_spec = "Glazing view";
  name = "Dummy name";
  required_object_generation = 4.15f;
  the_text.clear();
  the_translated_text.clear();
  auto_word_wrap = true;
  first_line_bold = false;
  translate();
}

void glazing_view::translate() {
  text_view::translate();
  interior_text = ::translate("Interior");
  exterior_text = ::translate("Exterior");
}

std::string glazing_view::remove_tags(const std::string& item) {
  std::string text = without_prefix(trim(item));
  for (const char* tag : tags) {
    const auto at = text.find(tag);
    if (at != std::string::npos) text.erase(at);
  }
  return text;
}

std::string glazing_view::text_line(int mode) const {
  const auto cleaned = [&](std::string item) {
    item = without_prefix(item);
    if (mode == 0)
      for (const char* tag : tags) {
        const auto at = item.find(tag);
        if (at != std::string::npos) item = trim(item.erase(at, std::string(tag).size()));
      }
    return item;
  };
  const auto items = items_of(component_string);
  std::string line = cleaned(items[0]);
  for (std::size_t k = 1; k < items.size(); ++k) line += " / " + cleaned(items[k]);
  return line;
}

void glazing_view::draw(drawing_surface& canvas) {
  display_mode = 0;
  if (contains(name, "style 1")) display_mode = 1;
  if (contains(name, "style 99")) display_mode = 99;
  if (display_mode == 0 || display_mode == 1) {
    the_text = {text_line(display_mode)};
    the_translated_text = the_text;
    lines_view::draw(canvas);
  } else if (display_mode == 99) {
    draw_mfg(canvas);
  }
}

void glazing_view::centred_text(drawing_surface& canvas, const std::string& text, const pixel_rect& r, int top) {
  transparent_brush_scope clear(canvas);
  canvas.set_text_color(make_rgb(0, 0, 0));
  text_top_left(canvas, r.left + ((r.right - r.left) - canvas.text_extent(text).width) / 2, top, text);
}

void glazing_view::draw_labels(drawing_surface& canvas, const pixel_rect& r, bool exterior_label, bool interior_label) {
  transparent_brush_scope clear(canvas);
  canvas.set_text_color(make_rgb(0, 0, 0));
  if (exterior_label)
    text_top_left(canvas, r.left - canvas.text_extent(exterior_text).width / 2, r.bottom + 3, exterior_text);
  if (interior_label)
    text_top_left(canvas, r.right - canvas.text_extent(interior_text).width / 2, r.bottom + 3, interior_text);
}

void glazing_view::draw_pane(drawing_surface& canvas, const std::string& item, const pixel_rect& r, int text_top) {
  // A tempered pane shows the element's picture; without one it is drawn as glass.
  if (tempered(item) && !the_metafile.empty())
    the_metafile.play(canvas, r.left, r.top, r.right, r.bottom);
  else
    fill(canvas, glass_color, r.left, r.top, r.right, r.bottom);
  const int strip = (r.right - r.left) / 20;
  if (coated_left(item)) fill(canvas, coating_color, r.left, r.top, r.left + strip, r.bottom);
  if (coated_right(item)) fill(canvas, coating_color, r.right - strip, r.top, r.right, r.bottom);
  centred_text(canvas, remove_tags(item), r, text_top);
}

void glazing_view::draw_gap(drawing_surface& canvas, const std::string& item, const pixel_rect& r) {
  fill(canvas, gas_color, r.left, r.top, r.right, r.bottom);
  centred_text(canvas, remove_tags(item), r, r.top + (r.bottom - r.top) / 5);
}

void glazing_view::draw_stack(drawing_surface& canvas, const std::vector<std::string>& items, int a, int b,
                              const pixel_rect& r, int font_height, bool exterior_label, bool interior_label) {
  const int n = b - a + 1;
  const int height = r.bottom - r.top;
  const int row = n >= 11 ? height / n : height / 10;
  if (font_height > row) set_page_font(canvas, row, make_rgb(0, 0, 0));
  fill(canvas, glass_color, r.left, r.top, r.right, r.bottom);
  draw_labels(canvas, r, exterior_label, interior_label);
  for (int k = 0; k < n; ++k) {
    const std::string& item = items[static_cast<std::size_t>(a + k)];
    const pixel_rect band{r.left, r.top + k * row, r.right, r.top + (k + 1) * row};
    if (is_foil(item)) {
      fill(canvas, foil_color, band.left, band.top, band.right, band.bottom);
      centred_text(canvas, remove_tags(item), band, band.top + row / 10);
    } else {
      draw_pane(canvas, item, band, band.top + row / 10);
    }
  }
  set_page_font(canvas, font_height, make_rgb(0, 0, 0));
}

void glazing_view::draw_mfg(drawing_surface& canvas) {
  const std::vector<std::string> items = items_of(component_string);
  const int N = static_cast<int>(items.size());
  int first_gap = -1, second_gap = -1;
  for (int i = 0; i < N; ++i)
    if (is_gas(items[static_cast<std::size_t>(i)])) (first_gap < 0 ? first_gap : second_gap) = i;
  const auto item = [&](int i) { return i >= 0 && i < N ? items[static_cast<std::size_t>(i)] : std::string(); };

  const double w = width, p = 0.19 * w, s = 0.05 * w / 4.0;
  const double x0 = second_gap >= 0 ? 0.0 : first_gap >= 0 ? p + s : 2.0 * (p + s);
  const auto part_rect = [&](int j) {
    const double x = left + x0 + (p + s) * (j - 1);
    return pixel_rect{page_px(x), page_py(top), page_px(x + p), page_py(static_cast<double>(top) + height)};
  };
  const int parts = second_gap >= 0 ? 5 : first_gap >= 0 ? 3 : 1;
  const auto draw_part = [&](int j, int a, int b, bool single) {
    const pixel_rect r = part_rect(j);
    const int font_height = (r.bottom - r.top) / 13;
    set_page_font(canvas, font_height, make_rgb(0, 0, 0));
    const bool exterior_label = j == 1, interior_label = j == parts;
    if (single) {
      draw_pane(canvas, item(a), r, r.top + (r.bottom - r.top) / 5);
      draw_labels(canvas, r, exterior_label, interior_label);
    } else {
      draw_stack(canvas, items, a, b, r, font_height, exterior_label, interior_label);
    }
  };
  const auto draw_gap_part = [&](int j, int i) {
    const pixel_rect r = part_rect(j);
    set_page_font(canvas, (r.bottom - r.top) / 13, make_rgb(0, 0, 0));
    draw_gap(canvas, item(i), r);
  };

  // Part 1: the exterior pane or package.
  if (first_gap >= 0)
    draw_part(1, 0, first_gap - 1, first_gap == 1);
  else
    draw_part(1, 0, N - 1, N <= 1);
  if (first_gap < 0) return;
  draw_gap_part(2, first_gap);
  // Part 3: between the gaps, or everything after the only gap.
  if (second_gap >= 0)
    draw_part(3, first_gap + 1, second_gap - 1, second_gap - first_gap < 3);
  else
    draw_part(3, first_gap + 1, N - 1, N - first_gap < 3);
  if (second_gap < 0) return;
  draw_gap_part(4, second_gap);
  draw_part(5, second_gap + 1, N - 1, N - second_gap < 3);
}

void register_glazing_view_types() {
  object_types().add(view_element_family, "Glazing view", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<glazing_view>();
  });
}
