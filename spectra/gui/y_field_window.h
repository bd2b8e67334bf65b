/*
 * Shows a spectrum and moves its data between the field, files, the clipboard text and the
 * workbook. The template serves both spectrum classes; the family constant derived from Field
 * picks the matching format tables at compile time. Menu handlers call virtual hooks, so a derived
 * window changes the behaviour without touching the tables. An import first writes to the field,
 * may then ask for the range, and ends with a redraw, while an export only reads the spectrum. The
 * last file and format are remembered in the field itself and not in the window.
 */
#pragma once
// The spectrum window (both spectrum classes and every class derived from
// them): "Import" and "Export" menus (file formats and the clipboard text),
// the plot parameters and the "Workbook" menu. Windows of spectra with more
// to them (the simulated spectra) derive from it and replace the import,
// export and workbook hooks.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"
#include "spectra/gui/field_windows.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

// "<what> is not available in this version."
void field_window_not_available(const char* what);

template <class Field>
class y_field_window : public Tv_generic_field {
 public:
  // Has to agree with the class of f_, because the format tables and the import and export calls
  // are chosen by it.
  static constexpr spectrum_family family =
      Field::form_based ? spectrum_family::form_based : spectrum_family::non_visual;

  explicit y_field_window(Field& f) : Tv_generic_field(f, f), f_(f) {
    add_toolbar_commands({{.id = "toolbar.plot_parameters",
                           .caption = "Plot parameters",
                           .menu = {},
                           .handler = [this] { edit_parameters(); },
                           .tip = "Modify plot parameters to change the graphics style"}});
    // The two rows without a handler open the submenus and stand before their entries. The whole
    // block is added with range_action as its anchor, which the base constructor has already
    // looked up.
    add_commands(
        {
            {.menu = "&Import", .submenu = true, .key = "Import"},
            {"import.from_file", "from file", "&Import", [this] { import_from_file(); }},
            {"import.from_clipboard", "from clipboard", "&Import", [this] { data_from_clipboard(); }},
            {.menu = "&Export", .submenu = true, .key = "Export"},
            {"export.to_file", "to file", "&Export", [this] { export_to_file(); }},
            {"export.to_clipboard", "to clipboard", "&Export", [this] { data_to_clipboard(); }},
        },
        range_action);
    add_commands({
        {.id = "graphics.edit_parameters",
         .caption = "Edit graphics parameters",
         .menu = "Graphics",
         .handler = [this] { edit_parameters(); },
         .separator_before = true,
         .key = "Edit plot parameters"},
        {"graphics.automatic_scaling", "Automatic scaling", "Graphics", [this] { f_.auto_scale_graphics(true, true); }},
        {"workbook.import_xy", "Import xy", "Workbook", [this] { workbook_import(false); }},
        {"workbook.export_xy", "Export xy", "Workbook", [this] { workbook_export(false); }},
        {"workbook.import_xy_rows", "Import xy from left to right", "Workbook", [this] { workbook_import(true); }},
        {"workbook.export_xy_rows", "Export xy from left to right", "Workbook", [this] { workbook_export(true); }},
        {"workbook.open", "Open workbook", "Workbook",
         [] {
           if (workbook_service* book = report_window()) book->show_as_form();
           else field_window_not_available("The workbook window");
         }},
    });
    // The lookups come after both tables have been added, since they go by id and title. A changed
    // id in a table has to be changed here as well.
    graph_para_button = command_action(this, "toolbar.plot_parameters");
    fromclipboard1 = command_action(this, "import.from_clipboard");
    toclipboard2 = command_action(this, "export.to_clipboard");
    Import2 = command_action(this, "workbook.import_xy");
    Export2 = command_action(this, "workbook.export_xy");
    Importxyfromlefttoright1 = command_action(this, "workbook.import_xy_rows");
    Exportxyfromlefttoright1 = command_action(this, "workbook.export_xy_rows");
    Openworkbook1 = command_action(this, "workbook.open");
    // The title is compared with its "&", so it has to be spelled as in the table above.
    Import1 = command_menu(menuBar(), QStringLiteral("&Import"));
    Export1 = command_menu(menuBar(), QStringLiteral("&Export"));
    Workbook1 = command_menu(menuBar(), QStringLiteral("Workbook"));
  }

  // The :: reaches the free function; without it the method would find its own name, which takes
  // no argument.
  void data_to_clipboard() override { ::data_to_clipboard(f_); }
  void data_from_clipboard() override {
    ::data_from_clipboard(f_);
    // The field brings its data up to date before the redraw, so the graph shows what came from
    // the clipboard.
    f_.update_data();
    redraw();
  }

  // Import from file: the format chosen in the dialog, then the range
  // dialog for the unit unless switched off; always a redraw.
  virtual void import_from_file() {
    const auto& table = import_format_table(family);
    const std::string suggested = f_.last_import_file.empty() ? "*.std" : f_.last_import_file;
    // Filter indexes count from 1, so a stored 0 means that no format has been used yet and the
    // first one is offered.
    const int index = f_.last_import_filter_index > 0 ? f_.last_import_filter_index : 1;
    if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", file_dialog_filter(table), suggested,
                                                                   index)) {
      // File and format are remembered only after a successful import, so a failed attempt leaves
      // the next suggestion as it was.
      if (import_spectrum_into(f_, choice->path, choice->filter_index, 0, family, true)) {
        f_.last_import_file = choice->path;
        f_.last_import_filter_index = choice->filter_index;
        f_.data_changed = true;
        // The range dialog comes after the data are in the field, so it works on the imported
        // spectrum.
        if (!f_.skip_range_dialog_after_import) f_.do_range_dialog(1);
      }
    }
    redraw();
  }

  virtual void export_to_file() {
    const auto& table = export_format_table(family);
    const std::string caption = windowTitle().toStdString() + ": Save spectrum";
    const std::string suggested = f_.last_export_file.empty() ? "*.std" : f_.last_export_file;
    const int index = f_.last_export_filter_index > 0 ? f_.last_export_filter_index : 1;
    if (auto choice = user_interaction_service().save_file_of_type(caption, file_dialog_filter(table), suggested, index)) {
      export_spectrum_from(f_, choice->path, choice->filter_index, true, family);
      f_.last_export_file = choice->path;
      f_.last_export_filter_index = choice->filter_index;
    }
  }

  virtual void workbook_import(bool rows) {
    workbook_service* book = report_window();
    if (!book) return field_window_not_available("The workbook window");
    const spectrum_import_result r = rows ? import_workbook_row(*book) : import_workbook(*book);
    // The result is applied before it is tested, so a refused import is handed over with its
    // messages too. Just the range dialog depends on success.
    apply_ranged_import_result(f_, r);
    if (r.ok()) f_.do_range_dialog(1);
    redraw();
  }
  virtual void workbook_export(bool rows) {
    workbook_service* book = report_window();
    if (!book) return field_window_not_available("The workbook window");
    // The export works on a record made from the field, not on the field itself.
    if (rows) export_workbook_row(*book, spectrum_record_of(f_));
    else export_workbook_at_cursor(*book, spectrum_record_of(f_));
  }

  void edit_parameters() { f_.edit_plotparameters(); }
  // Common end of the imports; derived windows that replace a hook can call it to finish in the
  // same way.
  void redraw() {
    drawing().paint_mode = 10;
    f_.update_plot();
  }

  // The menus and entries subclasses and tests reach, found by title and id.
  QMenu *Import1 = nullptr, *Export1 = nullptr, *Workbook1 = nullptr;
  QAction *graph_para_button = nullptr, *fromclipboard1 = nullptr, *toclipboard2 = nullptr, *Import2 = nullptr,
          *Export2 = nullptr, *Importxyfromlefttoright1 = nullptr, *Exportxyfromlefttoright1 = nullptr,
          *Openworkbook1 = nullptr;

 private:
  Field& f_;
};

