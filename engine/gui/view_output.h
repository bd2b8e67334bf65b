#pragma once
// Output of view pages: the screen, PDF documents, PNG and JPEG pictures,
// the clipboard (SVG vector picture and bitmap) and the printer all draw a
// page the same way: the pixel factors become 0.0001 times the surface's
// size in pixels, so the 10000 x 10000 page fills it, and the page draws
// itself on a core drawing surface over a QPainter.

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QString;
class QPrinter;
class TVEXOR_98_main;
class TView_list;

// Draws the page on the painter in the area (0, 0, width, height) on white.
void draw_view_page(TView_list& page, QPainter& painter, int width, int height);
QImage render_view_image(TView_list& page, QSize size);

// Units per inch of the PDF documents.
inline constexpr int pdf_resolution = 2500;

// The size of a PDF page in units of 1/2500 inch for an aspect ratio
// (width / height): A4 width, 210 mm (20669) for a <= 1 and 297 mm (29232)
// above; the height is width / a, rounded.
QSize pdf_page_units(double aspect_ratio);

// The page layout of a PDF page of `units` (1/2500 inch) without margins.
QPageLayout pdf_page_layout(QSize units);

// Writes a PDF of pages, page i of sizes[i] units (1/2500 inch) without
// margins, drawn by `draw` (page index, painter, width, height), through a
// temporary file beside it renamed when complete. Nothing is written
// without pages.
bool write_pdf_document(const std::string& file_name, const std::vector<QSize>& sizes,
                        const std::function<void(std::size_t, QPainter&, int, int)>& draw, const QString& creator,
                        std::string* error);

// One page (1-based) as a one-page PDF; the page's own aspect ratio when its
// scaling mode is 1, otherwise `screen_aspect`. A page number outside the
// pages does nothing (false). Up to 3 attempts 500 ms apart.
bool output_view_to_pdf(TVEXOR_98_main& m, int page_number, const std::string& file_name, double screen_aspect);
// Every page in one PDF, all of the first page's aspect ratio. False
// without pages or when the file cannot be written.
bool output_all_views_to_pdf(TVEXOR_98_main& m, const std::string& file_name, std::string* error = nullptr);

// The current page as a picture of the screen size: ".jpg" (JPEG) or ".png"
// by the extension, compared without regard to case; other extensions give
// false and *message "No file generated - please select jpg or png file format!".
bool save_view_to_picture(TVEXOR_98_main& m, const std::string& file_name, QSize size, std::string* message);

// The current page as an SVG picture (the clipboard's vector picture): 20000
// units wide and 20000 / a high for a page of scaling mode above 0, else ten
// times the screen size.
QByteArray view_svg(TVEXOR_98_main& m, QSize screen_size);

// Prints the current page on one printer page. False with *message when
// there is no page ("No view defined yet - nothing to print!"), when the
// printer's paper is not the program's page ("Printer paper dimensions
// different from program paper dimensions! Do printer setup!") or when the
// printer does not start.
bool print_view(TVEXOR_98_main& m, QPrinter& printer, std::string* message);
