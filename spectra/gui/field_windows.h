#pragma once
// The windows of the fields: Tv_generic_field (the graph of any field with
// the "Range" and "Graphics" menus: PNG, SVG and PDF pictures, the picture
// on the clipboard, printing to a PDF file, automatic scaling), the spectrum
// window (import and export through the file formats and the clipboard text
// "VEXOR data", plot parameters, workbook), the complex field window (two
// plot parameter dialogs) and the x-y field window. Each acts on its object
// through the object's own operations.
//
// install_spectra_windows() adds their creators to the window factory and
// installs the dialogs the model asks for (range, export parameters, plot
// parameters) and the system clipboard.

#include <string>

#include "core/gui/object_window.h"

class QMenu;
class field_base;

class Tv_generic_field : public Tv_generic_vexor_object {
  Q_OBJECT
 public:
  Tv_generic_field(vexor_object& object, field_base& field);

  field_base& field() const { return field_; }

  // Pictures of the graph as the window draws it (page of the field's size).
  bool export_png_to_file(const std::string& file_name);
  bool export_svg_to_file(const std::string& file_name);
  bool export_pdf_to_file(const std::string& file_name);
  // Prints through Qt's printer into a PDF file.
  bool print_to_pdf_file(const std::string& file_name);
  // The picture (SVG and bitmap) on the system clipboard.
  void graph_to_clipboard();

  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;
  // Prints the field's graph on a printer whose page is the program's page
  // (else the message of the other object windows, and nothing printed).
  bool print_on(QPrinter& printer) override;

  // The entries subclasses and tests reach, found in the table by id.
  QAction* range_action = nullptr;
  QMenu* Graphics1 = nullptr;

 protected:
  // Runs a picture export with the save dialog of the service.
  void picture_menu(const char* caption, const char* filter, const char* suggested,
                    bool (Tv_generic_field::*exporter)(const std::string&));

 private:
  field_base& field_;
};

// Adds the field windows to the window factory and installs the model's
// dialogs and the system clipboard. Call after install_object_windows().
void install_spectra_windows();
