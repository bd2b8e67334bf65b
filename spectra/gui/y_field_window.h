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
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "core/workbook_service.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"
#include "spectra/gui/field_windows.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

// A caption through the translation table when translations are in use.
QString field_window_caption(const char* word);
// "<what> is not available in this version."
void field_window_not_available(const char* what);
// The filter of the format tables ("text|pattern|...") in the form of the
// file dialogs ("text (pattern);;...").
std::string field_window_filter(const std::vector<spectrum_format_entry>& table);

template <class Field>
class y_field_window : public Tv_generic_field {
 public:
  static constexpr spectrum_family family =
      Field::form_based ? spectrum_family::form_based : spectrum_family::non_visual;

  explicit y_field_window(Field& f) : Tv_generic_field(f, f), f_(f) {
    QAction* before = menus_insert_point();
    graph_para_button = Panel2->addAction(QStringLiteral("Plot parameters"), this, [this] { edit_parameters(); });
    graph_para_button->setToolTip(QStringLiteral("Modify plot parameters to change the graphics style"));
    Import1 = new QMenu(QStringLiteral("&Import"), this);
    menuBar()->insertMenu(range_action, Import1);
    fromfile1 = Import1->addAction(QStringLiteral("from file"), this, [this] { import_from_file(); });
    fromclipboard1 = Import1->addAction(QStringLiteral("from clipboard"), this, [this] { data_from_clipboard(); });
    Export1 = new QMenu(QStringLiteral("&Export"), this);
    menuBar()->insertMenu(range_action, Export1);
    tofile2 = Export1->addAction(QStringLiteral("to file"), this, [this] { export_to_file(); });
    toclipboard2 = Export1->addAction(QStringLiteral("to clipboard"), this, [this] { data_to_clipboard(); });
    Graphics1->addSeparator();
    Editgraphicsparameters1 =
        Graphics1->addAction(QStringLiteral("Edit graphics parameters"), this, [this] { edit_parameters(); });
    Automaticscaling1 = Graphics1->addAction(QStringLiteral("Automatic scaling"), this,
                                             [this] { f_.auto_scale_graphics(true, true); });
    Workbook1 = new QMenu(QStringLiteral("Workbook"), this);
    menuBar()->insertMenu(before, Workbook1);
    Import2 = Workbook1->addAction(QStringLiteral("Import xy"), this, [this] { workbook_import(false); });
    Export2 = Workbook1->addAction(QStringLiteral("Export xy"), this, [this] { workbook_export(false); });
    Importxyfromlefttoright1 = Workbook1->addAction(QStringLiteral("Import xy from left to right"), this,
                                                    [this] { workbook_import(true); });
    Exportxyfromlefttoright1 = Workbook1->addAction(QStringLiteral("Export xy from left to right"), this,
                                                    [this] { workbook_export(true); });
    Openworkbook1 = Workbook1->addAction(QStringLiteral("Open workbook"), this, [] {
      if (workbook_service* book = report_window()) book->show_as_form();
      else field_window_not_available("The workbook window");
    });
  }

  void data_to_clipboard() override { ::data_to_clipboard(f_); }
  void data_from_clipboard() override {
    ::data_from_clipboard(f_);
    f_.update_data();
    redraw();
  }

  void translate_controls() override {
    Tv_generic_field::translate_controls();
    if (!translations) return;
    Import1->setTitle(field_window_caption("Import"));
    fromfile1->setText(field_window_caption("from file"));
    fromclipboard1->setText(field_window_caption("from clipboard"));
    Export1->setTitle(field_window_caption("Export"));
    tofile2->setText(field_window_caption("to file"));
    toclipboard2->setText(field_window_caption("to clipboard"));
    Editgraphicsparameters1->setText(field_window_caption("Edit plot parameters"));
    Workbook1->setTitle(field_window_caption("Workbook"));
    Import2->setText(field_window_caption("Import xy"));
    Export2->setText(field_window_caption("Export xy"));
    Importxyfromlefttoright1->setText(field_window_caption("Import xy from left to right"));
    Exportxyfromlefttoright1->setText(field_window_caption("Export xy from left to right"));
    Openworkbook1->setText(field_window_caption("Open workbook"));
    Automaticscaling1->setText(field_window_caption("Automatic scaling"));
  }

  // Import from file: the format chosen in the dialog, then the range
  // dialog for the unit unless switched off; always a redraw.
  virtual void import_from_file() {
    const auto& table = import_format_table(family);
    const std::string suggested = f_.last_import_file.empty() ? "*.std" : f_.last_import_file;
    const int index = f_.last_import_filter_index > 0 ? f_.last_import_filter_index : 1;
    if (auto choice = user_interaction_service().open_file_of_type("Import spectrum", field_window_filter(table), suggested,
                                                                   index)) {
      if (import_spectrum_into(f_, choice->path, choice->filter_index, 0, family, true)) {
        f_.last_import_file = choice->path;
        f_.last_import_filter_index = choice->filter_index;
        f_.data_changed = true;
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
    if (auto choice = user_interaction_service().save_file_of_type(caption, field_window_filter(table), suggested, index)) {
      export_spectrum_from(f_, choice->path, choice->filter_index, true, family);
      f_.last_export_file = choice->path;
      f_.last_export_filter_index = choice->filter_index;
    }
  }

  virtual void workbook_import(bool rows) {
    workbook_service* book = report_window();
    if (!book) return field_window_not_available("The workbook window");
    const spectrum_import_result r = rows ? import_workbook_row(*book) : import_workbook(*book);
    apply_ranged_import_result(f_, r);
    if (r.ok()) f_.do_range_dialog(1);
    redraw();
  }
  virtual void workbook_export(bool rows) {
    workbook_service* book = report_window();
    if (!book) return field_window_not_available("The workbook window");
    if (rows) export_workbook_row(*book, spectrum_record_of(f_));
    else export_workbook_at_cursor(*book, spectrum_record_of(f_));
  }

  void edit_parameters() { f_.edit_plotparameters(); }
  void redraw() {
    drawing().paint_mode = 10;
    f_.update_plot();
  }

  QAction* graph_para_button = nullptr;
  QMenu *Import1 = nullptr, *Export1 = nullptr, *Workbook1 = nullptr;
  QAction *fromfile1 = nullptr, *fromclipboard1 = nullptr, *tofile2 = nullptr, *toclipboard2 = nullptr,
          *Editgraphicsparameters1 = nullptr, *Automaticscaling1 = nullptr, *Import2 = nullptr, *Export2 = nullptr,
          *Importxyfromlefttoright1 = nullptr, *Exportxyfromlefttoright1 = nullptr, *Openworkbook1 = nullptr;

 private:
  Field& f_;
};

