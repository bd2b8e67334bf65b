#pragma once
// The designer's report and presentation: two view pages whose elements are
// metafile views, each standing for one page of a document.
//
// Treport_list: the pages of a PDF report (pictures of the engine display)
// and its title (a text element owned by the report, not in its list).
// Stored: the page's data, then from generation 3.36 the title element's
// data (element base part and text fields, no type name).
//
// Tpresentation_list: one page per configuration of a project, named after
// the configuration file, mirroring the designer's page selector. Stored:
// the report's data, then `automatic_save_option` (1 byte, no gate).
// Presentation files: ".mvq" (the list's object file: Single generation and
// the stored form) and ".txt" (one page name per line).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "views/text_views.h"
#include "views/view_page.h"

class metafile_view;

// What the presentation needs of the designer window: its page selector
// (names and selected index), the switch to the selected page, and the
// steps after a presentation file was read.
class presentation_owner {
 public:
  virtual ~presentation_owner() = default;
  virtual std::vector<std::string>& presentation_pages() = 0;
  virtual int& presentation_page_index() = 0;
  // Loads the configuration of the selected page.
  virtual void update_presentation() = 0;
  // A presentation file in that folder was read.
  virtual void presentation_file_loaded(const std::string& folder) = 0;
};

presentation_owner* presentation_owner_of(vexor_object* boss);

// Placement of a preview picture in its panel: height / width = 0.6.
struct preview_rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const preview_rect&) const = default;
};
preview_rect report_preview_rect(int panel_width, int panel_height);

class Treport_list : public TView_list {
 public:
  explicit Treport_list(std::string caption = "PDF report");
  ~Treport_list() override;

  text_view the_title;  // its name is the title

  // Empties the report; the header picture "PDF_report_header.emf" of the
  // program folder, when there, becomes page "1".
  void new_report();
  // Appends a metafile page holding the picture (enhanced metafile bytes),
  // named after the new page count; false when the bytes are no picture.
  bool add_page_from_picture(const std::vector<std::uint8_t>& emf);
  metafile_view* page_element(int index) const;
  // The "Report title" command.
  void edit_title();
  // Places title and page element for the preview or a PDF page: with a
  // title, the title at (50, 50) height 300 and the page at (400, 400,
  // 9200 x page_height); without one, the page over (0, 0, 10000, 10000).
  void place_for_preview(int index, int page_height = 9200);
  // Draws page `index` as the preview (title first).
  void draw_preview(int index, drawing_surface& canvas);

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};

class Tpresentation_list : public Treport_list {
 public:
  Tpresentation_list();
  bool automatic_save_option = false;

  // The selector's names from the pages, and the pages from the names.
  void update_control_from_list();
  void fill_list_from_control();
  // Selects the first selector entry equal to the name without regard to
  // case and loads it; false when none matches.
  bool switch_to_page(const std::string& name);
  // Reads a text file of page names into the selector and loads page 0.
  bool load_text_file(const std::string& file_name);
  // The Open command's reading by filter: 1 the object file (".mvq"), 2 a
  // text file of names; 3 ("All files") by the extension (".txt" as text,
  // any other as the object file). False, with the list as it was, when the
  // file cannot be read.
  bool load_presentation(const std::string& file_name, int filter_index);
  // Writes the object file (or, for ".txt", the names).
  bool save_presentation(const std::string& file_name);
  // Appends a page of a configuration with its thumbnail picture.
  metafile_view* add_page(const std::string& name, const std::vector<std::uint8_t>& emf);
  std::vector<std::string> page_names() const;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void gridSetEditText(int, int, const std::string&) override {}
};

inline constexpr long double gate_report_title = 3.36L;

// The picture of a page as the report keeps it: the page drawn on a
// metafile of width x height pixels (texts measured on `measure` when given).
std::vector<std::uint8_t> view_page_metafile(TView_list& page, int width, int height,
                                             drawing_surface* measure = nullptr);
