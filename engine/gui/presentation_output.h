#pragma once
// PDF documents of the designer: the report (its pages with the title) and
// the presentation (the view pages of every presentation page's
// configuration). A PDF page is an A4 sheet at 2500 pixels per inch in the
// orientation of the page's aspect ratio (view_output.h, pdf_page_units),
// drawn through the same drawing surface as the screen, and the document
// is written beside its name and renamed into place when complete.

#include <QSize>
#include <string>

class QPainter;
class TPallax_designer;
class Treport_list;

// Draws report page `index` as the PDF shows it on a surface of the size:
// with a title, the title at the top (height 300) and the picture at (400,
// 400) sized 9200 x 5200; without one, the picture at the page origin with
// its stored size.
void draw_report_page(Treport_list& report, int index, QPainter& painter, int width, int height);

// "Generate PDF report": false (nothing written) without a view page or
// report page, or when the file cannot be written (*error then says why).
bool generate_pdf_report(TPallax_designer& d, const std::string& file_name, std::string* error = nullptr);

// The PDF of the whole presentation: every page of the presentation is
// loaded in turn; with all_view_pages every view page of its configuration
// becomes a PDF page ("Generate PDF document of whole presentation"),
// otherwise its first view page only (the presentation's Report command;
// the aspect ratio is the page's own in scaling mode 1, else
// screen_aspect). A configuration without view pages gives no PDF page.
bool generate_pdf_presentation(TPallax_designer& d, const std::string& file_name, bool all_view_pages,
                               double screen_aspect, std::string* error = nullptr);
