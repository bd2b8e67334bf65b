// Shared window-test check of printing: a window prints only on the
// program's page. A printer set to A4 upright while the program's page is A4
// across is refused with the program's message and nothing is written; on
// the same page the print is written. The program's page is restored.
#pragma once

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>
#include <filesystem>
#include <string>

#include "core/drawing_surface.h"
#include "core/gui/object_window.h"

inline constexpr const char* printer_paper_message =
    "Printer paper dimensions different from paper dimensions in program! Do printer setup!";

// `print` prints on the printer it is given and answers whether it did;
// `message` is what a refused paper shows. `person` is the installed
// user-interaction stand-in (its log holds the messages).
template <class Person, class Print>
void expect_printing_needs_the_programs_paper(Print&& print, const Person& person, const std::filesystem::path& pdf,
                                              const std::string& message) {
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
  EXPECT_FALSE(print(printer));
  EXPECT_TRUE(!person.log().empty() && person.log().back().text == message);
  EXPECT_FALSE(fs::exists(pdf));
  drawing().pagewidth = 210.0f;
  drawing().pageheight = 297.0f;
  EXPECT_TRUE(print(printer));
  EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0);
  drawing().pagewidth = width;
  drawing().pageheight = height;
  fs::remove(pdf);
}

// The same for an object window, whose refusal is printer_paper_message.
template <class Person>
void expect_printing_needs_the_programs_paper(Tv_generic_vexor_object& w, const Person& person,
                                              const std::filesystem::path& pdf) {
  expect_printing_needs_the_programs_paper([&w](QPrinter& printer) { return w.print_on(printer); }, person, pdf,
                                           printer_paper_message);
}
