#pragma once
// The spectra collector ("Collector"): a formula field holding a family of
// spectra, each belonging to one value of a parameter (a thickness, a
// temperature, a time). Its own grid (min, max, no_points, unit) is the grid on
// which every entry is drawn, scaled and exported; its own values are the
// working buffer of those operations. The depth-profile objects derive from it.
//
// Stream (configurations and ".col" object files), after the formula field:
//   the list (collector_list.h) | 75-byte legend: i32 top, left, height,
//   mode, width, decimals, 51 active bytes | above 1.655: f32 abstand,
//   3 x f32 beobachter, i32 phi_i, the parameter axis, i32 f_mode_bu
//   | u8 end mark 1 | above 3.34: u8 use of control characters in texts
//   | above 3.83: u8 x 4 options (read from workbook, read from batch
//   control, update after parameter variation, after fluctuation), then the
//   worksheet, cell origin and cell origin of parameters as stream strings
// A gate "above g" compares the file's Single generation with g in extended
// precision, so a file of generation g itself does not carry the block.
// Reading is all or nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/plot_text.h"
#include "spectra/collector_list.h"
#include "spectra/formula_field.h"

class drawing_surface;
class nv_generic_complex_field;
class scan_data;
class workbook_service;

inline constexpr long double gate_collector_3d = 1.655L;            // above
inline constexpr long double gate_collector_control_chars = 3.34L;  // above
inline constexpr long double gate_collector_workbook = 3.83L;       // above

// Frame modes of the 3-D views (wire frame, cross-hatch, grey map).
inline bool collector_3d_frame_mode(int mode) { return mode == 31 || mode == 32 || mode == 33; }

struct vector_3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

class Tcollector_main : public Ty_field {
 public:
  explicit Tcollector_main(std::string name = "Collector");
  ~Tcollector_main() override;

  std::unique_ptr<Tcollector_list> list;
  legend_plotparameter parameter;  // legend placement
  std::unique_ptr<axis_object> p_axis;
  std::int32_t points_y = 0;
  std::int32_t phi_i = -45;
  std::int32_t f_mode_bu = 1;
  vector_3 beobachter, e_norm, e_phi, e_z;
  float abstand = 5.0f;
  float hmin = 0.0f, hmax = 0.0f, bmin = 0.0f, bmax = 0.0f;
  bool read_data_from_workbook = false;
  bool read_data_from_batch_control = false;
  bool update_data_after_parameter_variation = false;
  bool update_data_after_parameter_fluctuation = false;
  std::string worksheet, cell_origin, cell_origin_parameters;

  // ----- entries -----
  // A new entry (inserted before the selected list row, else appended)
  // holding a copy of the collector's own spectrum, named "no name", with
  // filename := text, pen ((entries - 1) mod 8) + 1, line type 1, parameter 0.
  Tspectrum_object* copy_to_new_object(const std::string& text);
  // As above, named (and filed) `name`, the parameter from the text; a text
  // that is not a number gives parameter 0 and becomes the name.
  Tspectrum_object* copy_to_new_object_3(const std::string& name, const std::string& parameter_text);
  // As above with name and parameter asked in input boxes; filename "Dropped".
  Tspectrum_object* copy_to_new_object_2();
  // Overwrites entry index with the collector's spectrum, keeping its name,
  // parameter, pen, line type and active flag.
  void copy_to_selected_object(int index, const std::string& file_name);
  // Entries without points whose values an engine main window supplies by
  // name: "<caption> (simulated)" and " (measured)", or the four psi and
  // delta entries of an ellipsometric spectrum.
  void add_external_spectrum(const std::string& caption, bool ellipsometric);
  // " (n)" and " (k)" entries without points for a complex field.
  void add_external_nv_generic_complex_field(const nv_generic_complex_field& field);
  void add_external_tgeneric_complex_field(const std::string& caption);
  // An entry holding n (or k) of a material on the material's own grid;
  // n_kappa answers the material's n and k at a wavenumber.
  using n_kappa_function = std::function<void(float wavenumber, float& n, float& k)>;
  Tspectrum_object* add_external_nv_dielectric_function_n_only(nv_generic_complex_field& material, float p,
                                                               const std::string& entry_name,
                                                               const n_kappa_function& n_kappa);
  Tspectrum_object* add_external_nv_dielectric_function_k_only(nv_generic_complex_field& material, float p,
                                                               const std::string& entry_name,
                                                               const n_kappa_function& n_kappa);

  // ----- values -----
  float get_interpolated_value(float wavenumber, float p) const { return list->get_interpolated_value(wavenumber, p); }
  // Entry j at the collector's grid point i.
  virtual float f(std::int32_t i, std::int32_t j);
  virtual void sort() { list->sort(); }
  virtual void clearlist();
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  // The formula applied to every point of every entry (X its position in
  // the entry's unit, Y its value); "Error in formula" when it does not parse.
  void recalc() override;
  void process_key_input(int key);

  // ----- imports -----
  // Each file through the import format `filter_index`; a file that cannot
  // be read is reported with "Error occured during reading file !" and
  // skipped; the collector's own grid is restored afterwards. Answers the
  // number of entries added.
  int import_files(const std::vector<std::string>& files, int filter_index);
  // Every spectrum of every position of a scan, named "<file>  <position>  <s>".
  int import_scan(const scan_data& scan, const std::string& file_name);
  // The list's "Import": one file into entry index (grid not restored).
  bool onlyimport(int index, const std::string& file, int filter_index);

  // ----- workbook exchange (the program's workbook; nothing without one) -----
  // Column (or row) i of the block whose start cell is (row, col), 1-based,
  // from `offset` rows (columns) further on, resampled onto an equidistant
  // grid into the collector's own spectrum; the unit from the collector's
  // caption. Fewer than 3 pairs: "Warning: not enough data points!" and the
  // spectrum stays as it was (false).
  bool import_workbook_from_col(workbook_service& book, const std::string& sheet, int row, int col, int offset, int i);
  bool import_workbook_from_row(workbook_service& book, const std::string& sheet, int row, int col, int offset, int i);
  // The four block imports; each answers the number of entries added.
  int Import_x_y1y2_from_data_columns(const std::string& sheet, int row, int col);
  int Import_p1p2_x_y1y2_from_data_columns(const std::string& sheet, int row, int col);
  int Import_x_y1y2_from_data_rows(const std::string& sheet, int row, int col);
  int Import_p1p2_x_y1y2_from_data_rows(const std::string& sheet, int row, int col);
  // "Import xy downwards" / "... from left to right": one spectrum at the
  // workbook cursor, added as "Workbook".
  bool import_xy_downwards();
  bool import_xy_from_left_to_right();
  // The family as one block: downwards at A1 of the active sheet (parameters
  // or, with spectrum names, the names and the unit in A1), or from left to
  // right at the workbook cursor.
  void export_workbook();
  void export_workbook_using_spectrumnames();
  void export_workbook_row();
  void open_workbook();
  // Update: reads the family again from `worksheet` at `cell_origin`.
  void update_from_workbook();
  void parameter_variation_finished_action();

  // ----- legend -----
  // "Legend parameters": five integer entries (top, left, height, mode,
  // width); anything else gives "Error in dialog parameters" and no change.
  bool set_legend_parameters(const std::array<std::string, 5>& entries);

  // ----- 3-D views -----
  // The 2-D button: back to f_mode_bu (1 when that is a 3-D mode); the 3-D
  // buttons remember a 2-D frame mode (1 otherwise) and set 31, 32 or 33.
  void set_2d_mode();
  void set_3d_mode(std::int16_t mode);
  // The observer buttons: "Up", "Down", "Right", "Left", "Forw.", "Backw.".
  void observer_up();
  void observer_down();
  void observer_right();
  void observer_left();
  void observer_forward();
  void observer_backward();
  // The viewing base from the observer and the projected extent of the unit
  // cube (hmin, hmax, bmin, bmax).
  void find_scale();
  // Picture coordinates (b, h) of a point of the unit cube.
  void project(const vector_3& p, float& b, float& h) const;
  // The surface in perspective with hidden lines removed (frame modes 31
  // cross-hatch, 32 wire frame) or the grey-scale map with its colour bar (33).
  void draw_3d();

  // ----- drawing -----
  // The 2-D family (frame, axes, every active entry in its pen and line
  // type, the legend of at most 50 entries) on the program-wide surface.
  // Frame modes 31 to 33 draw the 3-D views when every entry holds points.
  void do_plot();
  // The window, pictures and prints draw the family too.
  void do_plot(drawing_surface& /*canvas*/) override { do_plot(); }
  // Ranges from the grid (x) and the active entries (y), 5 % margins.
  void auto_scale_graphics(bool x, bool y) override;
  // The "3D plot parameters" dialog (plot parameters and parameter axis),
  // again after invalid entries ("Error in graphics parameters - please
  // correct!"); then the backup, and a redraw unless drawing on paint.
  void edit_plotparameters() override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // The page of the graph, and also of the legend of the 2-D family where
  // one is drawn: its stored place may lie right of or above the graph.
  float reasonable_field_width() override;
  float reasonable_field_height() override;

 private:
  // The 2-D family draws its legend (at most 50 entries, a legend mode, an
  // active entry).
  bool legend_drawn() const;
  Tspectrum_object* add_copy(Tspectrum_object* entry, const std::string& file_name);
  bool import_workbook_line(workbook_service& book, const std::string& sheet, int row, int col, int offset, int i,
                            bool by_rows);
  Tspectrum_object* add_material_entry(nv_generic_complex_field& material, float p, const std::string& entry_name,
                                       const n_kappa_function& n_kappa, bool k);
  void add_empty_entry(const std::string& entry_name, std::int16_t pen, std::int16_t line_type);
  struct saved_grid {
    std::int32_t np;
    float min, max;
    spec_unit_type unit;
  };
  saved_grid save_grid() const { return {no_points, min, max, spectral_unit}; }
  void restore_grid(const saved_grid& g) { set_range(g.min, g.max, g.np, g.unit); }
};
