#pragma once
// The windows of the spectra collector: the collector window (the family of
// spectra, the 3-D views with their observer and plot-mode buttons, the
// imports into new entries, the workbook blocks, the legend), the list
// window "List of spectra" of its entries and the "3D plot parameters"
// dialog, which edits the graph's parameters together with the parameter
// axis and reads and writes ".3d" files.

#include "core/gui/list_window.h"
#include "core/gui/plot_parameter_dialog.h"
#include "spectra/gui/y_field_window.h"

class Tcollector_main;
class Tcollector_list;
class axis_object;

class Tplotpara_dialog_3d : public Tplotparameter_dialog {
 public:
  explicit Tplotpara_dialog_3d(QWidget* parent = nullptr);
  void copy_3d_parameters(const xy_plotparameter_object& p, const axis_object& parameter_axis);
  bool set_new_3d_parameters(xy_plotparameter_object& p, axis_object& parameter_axis);
  void load_buttonClick() override;
  void Save_buttonClick() override;
  void check_status() override;
  axis_controls p;
};

class Tv_collector_main : public y_field_window<Tgeneric_y_field> {
 public:
  explicit Tv_collector_main(Tcollector_main& c);

  void import_from_file() override;
  void data_from_clipboard() override;
  void workbook_import(bool rows) override;
  void workbook_export(bool rows) override;
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;
  void import_scan_file();
  // "Legend parameters": the five entries; false after Cancel or refusal.
  bool edit_legend_parameters();
  // Collector object files (".col").
  QString object_file_filter(bool save) const override;
  std::string object_file_suggestion() const override { return "*.col"; }

 private:
  void redraw_collector();
  Tcollector_main& c_;
};

class Tv_collector_list : public Tv_generic_list {
 public:
  Tv_collector_list(Tcollector_list& list, Tcollector_main* collector);
  // "Import": one file into the selected entry.
  void import_into_selected();
  // The list's grid, its texts on one line each.
  void set_grid() override;
  // The list alone is a "Collector spectra list" file (".csl").
  QString object_file_filter(bool) const override {
    return QStringLiteral("Collector spectra list (*.csl);;All files (*)");
  }
  std::string object_file_suggestion() const override { return "*.csl"; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void after_change();
  Tcollector_list& spectra_;
  Tcollector_main* collector_;
};

// Adds the collector windows and the 3-D dialog (after install_spectra_windows).
void install_collector_windows();
