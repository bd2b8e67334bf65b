#pragma once
// Pictures of a graph in files: PNG (650 x 420 pixels, as the graph windows
// export them), SVG in place of the Windows metafile and clipboard picture
// (2000 x 1200 units), and PDF in place of the placeable metafile (one page of
// the program's page size in millimetres). The caller's drawing function
// draws through the program-wide drawing state (bare_plot, legends, texts);
// these functions set the surface up around it and restore it afterwards.
// Files are replaced atomically.

#include <functional>
#include <string>

class QByteArray;
class QImage;
class QPrinter;

using plot_drawing = std::function<void()>;

inline constexpr int png_export_width = 650;
inline constexpr int png_export_height = 420;
inline constexpr int svg_export_width = 2000;
inline constexpr int svg_export_height = 1200;
inline constexpr int pdf_export_dpi = 1200;

// Draws into a white image: a margin of 5 pixels, the area fitted to the
// page's width/height ratio and centred, then the drawing (paint mode 1).
QImage render_plot_image(const plot_drawing& draw, int width, int height);

// The SVG picture in memory (the clipboard's vector picture); empty on failure.
QByteArray render_plot_svg(const plot_drawing& draw, int width, int height);

bool export_png_to_file(const std::string& file_name, const plot_drawing& draw, int width = png_export_width,
                        int height = png_export_height, std::string* error = nullptr);
// The area is the whole picture at offset 0, as for the metafile picture.
bool export_svg_to_file(const std::string& file_name, const plot_drawing& draw, int width = svg_export_width,
                        int height = svg_export_height, std::string* error = nullptr);
// One page of pagewidth x pageheight mm at pdf_export_dpi; the area is the whole page.
bool export_pdf_to_file(const std::string& file_name, const plot_drawing& draw, std::string* error = nullptr);

// Whether the printer's page is the program's page (pagewidth x pageheight
// mm), to the millimetre as the printer reports its size. Every print of
// the program's drawings checks it first.
bool printer_paper_is_program_paper(const QPrinter& printer);

// Prints the drawing on one page of the printer: the page's printable area
// fitted to the page ratio with a margin of 5 pixels (the printer set-up
// decides paper and orientation). False when the printer cannot start.
bool print_plot(QPrinter& printer, const plot_drawing& draw, std::string* error = nullptr);
// Prints through Qt's printer into a PDF file (one page of the program's
// page size), as a printer without a device does.
bool print_plot_to_pdf_file(const std::string& file_name, const plot_drawing& draw, std::string* error = nullptr);
