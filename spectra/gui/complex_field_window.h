#pragma once
// The complex field window (both complex field classes and the windows of
// classes derived from them): "Import", "Export" with the complex formats,
// the real and imaginary part plot parameters and the "Workbook" menu.
// The two imports are hooks: the optical constants' windows library, which
// holds the readers, installs a window that fills them.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/complex_field_exports.h"
#include "spectra/field_graph.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/y_field_window.h"


template <class Field>
class complex_field_window : public Tv_generic_field {
 public:
  explicit complex_field_window(Field& f) : Tv_generic_field(f, f), f_(f) {
    add_commands(
        {
            {"import.from_file", "from file", "Import", [this] { import_from_file(); }},
            {"export.to_file", "to file", "Export", [this] { export_to_file(); }},
        },
        range_action);
    command_table rows = {
        {.id = "graphics.real_parameters",
         .caption = "Real part plot parameters",
         .menu = "Graphics",
         .handler = [this] { f_.edit_plotparameters(); },
         .separator_before = true},
        {"graphics.imaginary_parameters", "Imaginary part plot parameters", "Graphics",
         [this] {
           f_.edit_plotpara_imag();
           redraw_field(f_);
         }},
    };
    if constexpr (Field::form_based)
      rows.push_back({.id = "graphics.automatic_scaling",
                      .caption = "Automatic scaling",
                      .menu = "Graphics",
                      .handler = [this] { f_.auto_scale_graphics(true, true); },
                      .separator_before = true});
    append_commands(rows, {
        {"workbook.import_complex", "Import x, real part, imaginary part", "Workbook",
         [this] { import_from_workbook(); }},
        {"workbook.export_complex", "Export x, real part, imaginary part", "Workbook",
         [this] {
           if (workbook_service* book = report_window()) export_workbook(f_, *book);
           else field_window_not_available("The workbook window");
         }},
        {.id = "workbook.open",
         .caption = "Open workbook",
         .menu = "Workbook",
         .handler =
             [] {
               if (workbook_service* book = report_window()) book->show_as_form();
               else field_window_not_available("The workbook window");
             },
         .separator_before = true},
    });
    add_commands(std::move(rows));
    Import1 = command_menu(menuBar(), QStringLiteral("Import"));
    Export1 = command_menu(menuBar(), QStringLiteral("Export"));
  }

  // The menus subclasses and tests reach, found by title.
  QMenu *Import1 = nullptr, *Export1 = nullptr;

  // The imports of the field (their readers belong to the optical constants,
  // whose windows library installs a window that overrides these).
  virtual void import_from_file() { field_window_not_available("Importing complex fields"); }
  virtual void import_from_workbook() { field_window_not_available("Importing complex fields"); }

  // The save dialog of the complex exports (the non-visual class offers no
  // x, n, k table and proposes NanoCalc files as *.dat).
  void export_to_file() {
    const std::string filter =
        Field::form_based
            ? "Standard format (*.std);;Table: x, real part, imaginary part (*.xy);;NanoCalc format (*.txt);;"
              "DDSCAT format (*.tab);;Table: x, n, k (*.txt)"
            : "Standard format (*.std);;Table: x, real part, imaginary part (*.xy);;NanoCalc format (*.dat);;"
              "DDSCAT format (*.tab)";
    if (auto choice = user_interaction_service().save_file_of_type(windowTitle().toStdString() + ": Export",
                                                                    filter, "*.xy", 2))
      export_complex_by_filter_index(f_, choice->path, choice->filter_index);
  }

 protected:
  Field& f_;
};
