#pragma once
// Measured spectra of a coating: its transmittance and its reflectances from
// the top and the bottom side on one equidistant grid (the grid of the
// spectrum it derives from; the base spectrum's own values are not used).
// Values are fractions (0 to 1).
//
// Stored after the base spectrum's record: for each point i in turn
// transmittance[i], reflectance_top[i], reflectance_bottom[i] (Singles).
//
// Interpolation at a wavenumber: x in the field's unit,
// r = (x - min) / (max - min) (N - 1) as a Single, i = trunc(r), f = r - i;
// i < 0: the first value; i < N - 1: y[i] + f (y[i+1] - y[i]); else the last
// value (so within one interval below the first point the first interval is
// continued).

#include <string>
#include <vector>

class workbook_service;

#include "spectra/spectrum.h"

inline constexpr const char* type_name_measured_coating_data = "Measured coating data";

class Tmeasured_coating_data : public Tgeneric_y_field {
 public:
  explicit Tmeasured_coating_data(std::string name = {});

  std::vector<float> transmittance, reflectance_top, reflectance_bottom;
  std::string input_path;
  std::string user_title;
  std::int32_t last_importfilterindex = -1;

  float interpol_transmittance(float wavenumber) const { return interpol_in(transmittance, wavenumber); }
  float interpol_reflectance_top(float wavenumber) const { return interpol_in(reflectance_top, wavenumber); }
  float interpol_reflectance_bottom(float wavenumber) const { return interpol_in(reflectance_bottom, wavenumber); }

  // Reads a spectrum file in an import format (dialog filter index) and
  // resamples it onto the grid of one of the three spectra; false when the
  // file could not be read (the spectrum is then unchanged).
  bool import_t(const std::string& filename, int format, int option);
  bool import_r_top(const std::string& filename, int format, int option);
  bool import_r_bottom(const std::string& filename, int format, int option);
  // Resamples values given on another grid (min, max, unit) onto the grid.
  void resample_into(std::vector<float>& target, const Tgeneric_y_field& source);

  // x-y columns of a workbook sheet from (row, col), the y column
  // offset_columns + 1 right of x, resampled into one spectrum; false (and
  // the spectrum unchanged) when the sheet holds no such data.
  bool import_t_from_arbitrary_workbook_with_offset(workbook_service& book, const std::string& sheet, int row,
                                                    int col, int offset_columns);
  bool import_r_top_from_arbitrary_workbook_with_offset(workbook_service& book, const std::string& sheet, int row,
                                                        int col, int offset_columns);
  bool import_r_bottom_from_arbitrary_workbook_with_offset(workbook_service& book, const std::string& sheet, int row,
                                                           int col, int offset_columns);

  // The three column orders of data tables and workbook blocks.
  enum class column_order { t_rtop_rbottom, rtop_t_rbottom, rtop_rbottom_t };
  // A data table (x and three y columns): the first y column through the
  // import format `format`; only the xy format (2) also reads the second and
  // third columns, any other format changes the first spectrum only and says
  // "File format must be xy-format for this action!".
  bool import_data_table(const std::string& filename, int format, column_order order);
  // The same after the import dialog (xy format proposed).
  bool import_data_table_click(column_order order);
  // The dialog import of one spectrum (menus "Transmittance", ...).
  bool import_spectrum_click(std::vector<float>& target, const std::string& default_title);
  // Workbook columns at the workbook's current position: x and the first y
  // column, then the columns at offsets 1 and 2.
  bool import_workbook_columns(workbook_service& book, column_order order);
  // x and the three spectra (T first, or R top first) from the current cell down.
  void export_workbook_columns(workbook_service& book, bool t_first);

  void divide_by_100();
  void Dividespectraby1001Click();
  // The three spectra: T with pen 1 and the frame, R top with pen 2, R bottom
  // with pen 4, and a legend row above the graph.
  void do_plot(drawing_surface& canvas) override;
  // "import transmittance", "import reflectance top", "import reflectance
  // bottom", each with ", file, format, divide by 100" as optional items.
  bool process_command(const std::string& text) override;

  void change_no_points(std::int32_t n) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;

 private:
  std::vector<float>* spectrum_of(column_order order, int position);
  bool take_import(std::vector<float>& target, struct spectrum_import_result r);
  float interpol_in(const std::vector<float>& y, float wavenumber) const;
  // Every import into one of the three spectra goes through a field of the
  // coating's unit that checks it as measured data of that spectrum's
  // quantity (declared x unit, percent, absorbance); `divides_by_100`: the
  // caller divides by 100 itself, so a declared percent is left to it.
  void prepare_import_field(Tgeneric_y_field& field, const std::vector<float>& target, bool divides_by_100) const;
  bool import_into(std::vector<float>& target, const std::string& filename, int format, int option,
                   bool divides_by_100 = false);
};
