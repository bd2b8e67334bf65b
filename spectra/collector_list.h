#pragma once
// Collected spectra and their list.
//
// A collected spectrum (`Tspectrum_object`) is a light record, not a model
// object: its own equidistant grid (min .. max, no_points values) in its own
// unit, the values, the collector's parameter value for it, and the pen, line
// type and active flag of its curve. `Tcollector_list` ("List of spectra")
// owns them, orders them by parameter and interpolates between them.
//
// Record of one collected spectrum:
//   i32 no_points | name, filename (stream strings from generation 2.13 on,
//   51-byte short strings before) | u8 unit | f32 min | f32 max
//   | no_points f32 values | i16 color | i16 line_type | f32 parameter
//   | u8 active | u8 end mark 1
// A scatterer record appends f32 WK and f32 WS.
//
// List record (inside the collector's files, and alone as ".csl"):
//   31-byte type name | caption (stream string from 3.19 on, a 101-byte short
//   string before) | i16 left, top, width, height | u8 visible
//   | u8 direct_plot_on_paint | from 2.13: 8 x i32 column widths
//   | i16 count, then per item its 31-byte type name "Spectrum" and record
//   | u8 end mark 1
// Reading is all or nothing: an item of another type than "Spectrum" fails
// the whole list with "Warning: Object of type <name> could not be created!".

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/generic_list.h"
#include "core/spectral_units.h"

class object_stream;
class xy_plotparameter_object;

inline constexpr long double gate_collected_names = 2.13L;         // from
inline constexpr long double gate_collector_list_caption = 3.19L;  // from

class Tspectrum_object {
 public:
  Tspectrum_object() = default;
  virtual ~Tspectrum_object() = default;
  Tspectrum_object(const Tspectrum_object&) = default;
  Tspectrum_object& operator=(const Tspectrum_object&) = default;

  std::int32_t no_points = 0;
  std::string comment;  // not stored
  std::string name;
  std::string filename;
  std::string type_spec = "Spectrum";
  spec_unit_type spectral_unit = spec_unit_type::nanometer;
  float min = 300.0f, max = 2500.0f;
  std::vector<float> y_data;
  std::int16_t color = 1, line_type = 1;
  float parameter = 0.0f;
  bool active = true;

  // Sets no_points and resizes the values, keeping the existing ones.
  void change_no_points(std::int32_t n);
  // Position in the object's unit of a wavenumber (8065.452, 0.02997925).
  float x_from_wavenumber(float wavenumber) const;
  // Wavenumber of a position in a unit (8065.0, 0.02998: not the exact
  // inverse of x_from_wavenumber).
  static float convert_to_wavenumber(float x, spec_unit_type unit);
  // Value at a wavenumber: linear on the object's grid, the first interval
  // continued less than one step below the first point, the first value
  // further down, the last value at and beyond the last point; a single
  // point answers its value everywhere, no point answers 0.
  virtual float interpol(float wavenumber) const;
  // np values from dmin to dmax in `unit` (the caller asks for at least 2).
  void give_field(std::int32_t np, float dmin, float dmax, spec_unit_type unit, std::vector<float>& values) const;

  virtual void load_config(object_stream& s);
  virtual void store_config(object_stream& s) const;
};

// A collected spectrum of scattering data with two weights.
class Tspectrum_scatterer_object : public Tspectrum_object {
 public:
  float WK = 0.0f, WS = 0.0f;
  // Value at a position in the object's own unit (no conversion).
  float interpol(float x) const override;
  // Scales the values, read as a distribution over the polar angle 0 .. 180
  // degrees, to unit integral over the full solid angle:
  //   I = 2 pi sum_{j=1..180} f(theta_j) sin(theta_j) dtheta,
  //   theta_j = j - 0.5 degrees, dtheta = 1 degree in radians;
  // every value is divided by I when I > 0, otherwise nothing changes.
  void normalize_angle_distribution();
  void load_config(object_stream& s) override;
  void store_config(object_stream& s) const override;
};

// The grid window "List of spectra" of a collector.
class Tcollector_list : public Tgeneric_list {
 public:
  explicit Tcollector_list(vexor_object* owner = nullptr);
  ~Tcollector_list() override;

  std::vector<std::unique_ptr<Tspectrum_object>> spectra;

  int count() const { return static_cast<int>(spectra.size()); }
  Tspectrum_object& item(int i) { return *spectra[static_cast<std::size_t>(i)]; }

  // ----- the grid -----
  std::string column_name(int c) override;
  std::string row_name(int r) override;
  std::string cell_name(int r, int c) override;
  int list_view_no_rows() override { return count(); }
  void gridSetEditText(int col, int row, const std::string& text) override;
  // A right click on an item cell steps its value (parameter + 1, pen 0..8
  // cyclic, line types 1..8 then 11..16, active toggled, unit 0..4 cyclic).
  void step_cell(int col, int row);
  // F4 or F5 in the Active column toggles the item (not with Alt alone).
  void process_grid_key(int key, bool alt_alone);

  // ----- items -----
  // "Spectrum" appends a record of 0 points; any other type name is
  // refused with the warning. new_item answers no model object: the items
  // are records (see new_spectrum).
  vexor_object* new_item(const std::string& type_name) override;
  Tspectrum_object* new_spectrum(const std::string& type_name);
  // As new_spectrum, inserted before the selected item row when there is one.
  Tspectrum_object* new_item_and_pointer(const std::string& type_name);
  void edit_item() override {}
  // Frees the item of the selected row without asking.
  void delete_item() override;
  void delete_item_no_question() override { delete_item(); }
  void clear_list();
  void set_last_name_to(const std::string& name);
  void set_last_pen_to(std::int16_t pen);
  void set_last_line_type_to(std::int16_t line_type);
  bool active(int index) const;
  // Line mode := the item's line type, data pen := its colour.
  void set_plotpara(int index, xy_plotparameter_object& para) const;
  // Every item holds at least one point (an empty list too).
  bool data_valid_for_3D() const;
  // The values of item index on np points from dmin to dmax in unit; items
  // without points ask the engine main window above the list for the data
  // set of their name (emptied when it cannot tell; with a warning as well
  // when there is no such window).
  void give_selected_field(int index, std::int32_t np, float dmin, float dmax, spec_unit_type unit,
                           std::vector<float>& values);
  // Linear in the parameter between the two items around p (every item, in
  // list order; the ends answer beyond the parameter range; 0 when empty).
  float get_interpolated_value(float wavenumber, float p) const;
  // Ascending parameter, equal parameters keep their order.
  virtual void sort();

  // ----- menu actions -----
  void autocolor();  // pens 1 2 3 4 6 7, line type 1 3 5 ... after every six
  void set_parameters_to_index(int first);  // 0, 1, 2 ... or 1, 2, 3 ...
  void multiply_parameters(float factor);
  void add_parameter_offset(float offset);
  // "Multiply by constant factor" and "Add offset" through input boxes.
  void ask_parameter_factor();
  void ask_parameter_offset();
  void set_all_spectral_units(spec_unit_type unit);
  void set_filenames_as_spectrumnames();
  void set_all_active(bool on);

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 private:
  void grow_rows();
};
