// The designer's report and presentation page lists.

#include "views/report_and_presentation.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "views/emf_picture.h"
#include "views/emf_recorder.h"
#include "views/view_drawing.h"
#include "views/picture_views.h"

presentation_owner* presentation_owner_of(vexor_object* boss) { return dynamic_cast<presentation_owner*>(boss); }

preview_rect report_preview_rect(int panel_width, int panel_height) {
  preview_rect r;
  if (panel_width <= 0 || panel_height <= 0) return r;
  if (static_cast<double>(panel_height) / panel_width <= 0.6) {
    r.height = panel_height;
    r.width = static_cast<int>(std::lround(panel_height / 0.6));
    r.left = (panel_width - r.width) / 2;
    r.top = 0;
  } else {
    r.width = panel_width;
    r.height = static_cast<int>(std::lround(panel_width * 0.6));
    r.left = 0;
    r.top = (panel_height - r.height) / 2;
  }
  return r;
}

// ---------------------------------------------------------------------------

Treport_list::Treport_list(std::string caption) : TView_list(std::move(caption)) {
  the_title.the_color = 0;
  the_title.name.clear();
  the_title.owner = this;
}

Treport_list::~Treport_list() = default;

void Treport_list::new_report() {
  clear();
  const std::string header = file_in_executable_directory("PDF_report_header.emf");
  std::error_code ec;
  if (!std::filesystem::exists(header, ec)) return;
  auto* page = dynamic_cast<metafile_view*>(new_item("Metafile view"));
  if (!page) return;
  if (!page->import_image(header)) {
    delete_last_item_no_question();
    return;
  }
  page->keep_aspect_ratio = true;
  page->name = std::to_string(item_count());
  page->repair();
  grid_row = item_count();
}

metafile_view* Treport_list::page_element(int index) const { return dynamic_cast<metafile_view*>(element(index)); }

bool Treport_list::add_page_from_picture(const std::vector<std::uint8_t>& emf) {
  if (!emf_picture::valid(emf)) return false;
  auto* page = dynamic_cast<metafile_view*>(new_item("Metafile view"));
  if (!page) return false;
  page->keep_aspect_ratio = true;
  page->the_metafile.assign(emf);
  page->image_ratio = page->the_metafile.aspect_ratio();
  page->source_file = "Memory stream";
  page->empty = false;
  page->name = std::to_string(item_count());
  grid_row = item_count();
  return true;
}

void Treport_list::edit_title() {
  if (auto answer = user_interaction_service().input_box("Report title", "Enter the report title: ", the_title.name))
    the_title.name = *answer;
}

void Treport_list::place_for_preview(int index, int page_height) {
  generic_view* page = element(index);
  if (!page) return;
  if (!the_title.name.empty()) {
    the_title.left = 50;
    the_title.top = 50;
    the_title.height = 300;
    page->left = 400;
    page->top = 400;
    page->width = 9200;
    page->height = page_height;
  } else {
    page->left = 0;
    page->top = 0;
    page->width = 10000;
    page->height = 10000;
  }
}

void Treport_list::draw_preview(int index, drawing_surface& canvas) {
  metafile_view* page = page_element(index);
  if (!page) return;
  place_for_preview(index);
  if (!the_title.name.empty()) the_title.draw(canvas);
  if (draw_with_comments)
    page->draw_with_comment(canvas);
  else
    page->draw(canvas);
}

void Treport_list::load_config(object_stream& stream) {
  TView_list::load_config(stream);
  if (generation_from(file_object_version, gate_report_title))
    the_title.load_config(stream);
  else
    the_title.name.clear();
}

void Treport_list::store_config(object_stream& stream) {
  TView_list::store_config(stream);
  if (generation_from(program_object_version, gate_report_title)) the_title.store_config(stream);
}

// ---------------------------------------------------------------------------

Tpresentation_list::Tpresentation_list() : Treport_list("Presentation") {}

std::vector<std::string> Tpresentation_list::page_names() const {
  std::vector<std::string> names;
  for (int i = 0; i < element_count(); ++i)
    if (auto* p = page_element(i)) names.push_back(p->name);
  return names;
}

void Tpresentation_list::update_control_from_list() {
  presentation_owner* o = presentation_owner_of(the_boss);
  if (!o) return;
  o->presentation_pages() = page_names();
}

void Tpresentation_list::fill_list_from_control() {
  presentation_owner* o = presentation_owner_of(the_boss);
  if (!o) return;
  clear();
  for (const auto& name : o->presentation_pages()) {
    auto* page = dynamic_cast<metafile_view*>(new_item("Metafile view"));
    if (!page) continue;
    page->keep_aspect_ratio = true;
    page->name = name;
  }
}

bool Tpresentation_list::switch_to_page(const std::string& name) {
  presentation_owner* o = presentation_owner_of(the_boss);
  if (!o) return false;
  const auto& pages = o->presentation_pages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (lower_case(pages[i]) == lower_case(name)) {
      o->presentation_page_index() = static_cast<int>(i);
      o->update_presentation();
      return true;
    }
  return false;
}

bool Tpresentation_list::load_text_file(const std::string& file_name) {
  presentation_owner* o = presentation_owner_of(the_boss);
  if (!o) {
    show_error_message("Quor not identified as owner. Nothing done.");
    return false;
  }
  // The text form lists the names of the pages, one a line.
  constexpr file_size_limit page_list_file_limit{page_list_max_bytes, "presentation"};
  bool too_large = false;
  auto text = read_file_text_or_show_refusal(file_name, page_list_file_limit, refusal_shown::as_error, nullptr, &too_large);
  if (!text) {
    if (!too_large) show_error_message("Error: The presentation " + file_name + " could not be read.");
    return false;
  }
  std::vector<std::string> names;
  for (const auto& line : lines_at_any_break(*text, after_last_break::no_line))
    if (!trim(line).empty()) names.push_back(trim(line));
  o->presentation_pages() = names;
  o->presentation_file_loaded(std::filesystem::path(file_name).parent_path().string() + "/");
  fill_list_from_control();
  o->presentation_page_index() = 0;
  o->update_presentation();
  return true;
}

bool Tpresentation_list::load_presentation(const std::string& file_name, int filter_index) {
  if (filter_index == 3) filter_index = lower_case(std::filesystem::path(file_name).extension().string()) == ".txt" ? 2 : 1;
  bool ok = false;
  if (filter_index == 2) {
    ok = load_text_file(file_name);
  } else {
    configuration_filename = file_name;
    ok = load_configuration();
    if (ok) update_control_from_list();
  }
  if (!ok) return false;
  if (filter_index != 2)
    if (presentation_owner* o = presentation_owner_of(the_boss))
      o->presentation_file_loaded(std::filesystem::path(file_name).parent_path().string() + "/");
  return true;
}

bool Tpresentation_list::save_presentation(const std::string& file_name) {
  if (lower_case(std::filesystem::path(file_name).extension().string()) == ".txt") {
    std::string text;
    for (const auto& n : page_names()) text += n + "\n";
    return save_file_atomically(file_name, text);
  }
  configuration_filename = file_name;
  return save_configuration();
}

metafile_view* Tpresentation_list::add_page(const std::string& name, const std::vector<std::uint8_t>& emf) {
  auto* page = dynamic_cast<metafile_view*>(new_item("Metafile view"));
  if (!page) return nullptr;
  page->keep_aspect_ratio = true;
  if (page->the_metafile.assign(emf)) {
    page->image_ratio = page->the_metafile.aspect_ratio();
    page->source_file = "Memory stream";
    page->empty = false;
  }
  page->name = name;
  grid_row = item_count();
  return page;
}

void Tpresentation_list::load_config(object_stream& stream) {
  Treport_list::load_config(stream);
  automatic_save_option = stream.read_bool();
}

void Tpresentation_list::store_config(object_stream& stream) {
  Treport_list::store_config(stream);
  stream.write_bool(automatic_save_option);
}

std::vector<std::uint8_t> view_page_metafile(TView_list& page, int width, int height, drawing_surface* measure) {
  emf_recording_surface surface(width, height, measure);
  surface.set_pen({pen_style::null, 1, 0});
  surface.set_brush({true, make_rgb(255, 255, 255)});
  surface.rectangle(0, 0, width, height);
  {
    drawing_target_scope scope(&surface, measure ? measure : &surface, 0, 0, width, height);
    const float fx = pixel_factor_x, fy = pixel_factor_y;
    pixel_factor_x = 0.0001f * static_cast<float>(width);
    pixel_factor_y = 0.0001f * static_cast<float>(height);
    page.compute_data_before_draw();
    page.draw(surface);
    pixel_factor_x = fx;
    pixel_factor_y = fy;
  }
  return surface.finish();
}
