// Shared window-test check of printing: an object window prints only on the
// program's page. A printer set to A4 upright while the program's page is A4
// across is refused with the program's message and nothing is written; on
// the same page the print is written. The program's page is restored.
#pragma once

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>
#include <filesystem>

#include "core/drawing_surface.h"
#include "core/gui/object_window.h"

inline constexpr const char* printer_paper_message =
    "Printer paper dimensions different from paper dimensions in program! Do printer setup!";

// `person` is the installed user-interaction stand-in (its log holds the messages).
template <class Person>
void expect_printing_needs_the_programs_paper(Tv_generic_vexor_object& w, const Person& person,
                                              const std::filesystem::path& pdf) {
  namespace fs = std::filesystem;
  fs::remove(pdf);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  const float width = drawing().pagewidth, height = drawing().pageheight;
  drawing().pagewidth = 297.0f;
  drawing().pageheight = 210.0f;
  EXPECT_FALSE(w.print_on(printer));
  EXPECT_TRUE(!person.log().empty() && person.log().back().text == printer_paper_message);
  EXPECT_FALSE(fs::exists(pdf));
  drawing().pagewidth = 210.0f;
  drawing().pageheight = 297.0f;
  EXPECT_TRUE(w.print_on(printer));
  EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0);
  drawing().pagewidth = width;
  drawing().pageheight = height;
  fs::remove(pdf);
}
