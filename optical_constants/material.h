#pragma once
// The material base: a complex dielectric function eps(x) = eps1 + i eps2 on
// the equidistant grid of a complex field, together with the scalar material
// properties. Every material type derives from one of the two forms:
//   TDielectric_function   form-based (root Tgeneric_complex_field)
//   nv_dielectric_function non-visual (imported_dielectric_function.h)
// which share basic_dielectric_function<Field>.
//
// Everything outside reads a material through the complex field's
// `interpol` (never replaced): model, Kramers-Kronig and mixture materials
// fill their grid in `recalc` and are then read like tables. From eps:
//   n + i k = sqrt(eps), the root with k >= 0 (argument of eps in [0, 2 pi));
//   absorption coefficient alpha = 4 pi k nu   (1/cm, nu in 1/cm);
//   energy loss function      = Im(-1/eps) = eps2 / (eps1^2 + eps2^2).
//
// Stored after the complex-field part (gates on the generation written or
// read, "from" comparisons of the Single with the decimal):
//   from 2.1:  display_quantity int32, display plot parameters
//   from 2.11: thermal_conductivity, electrical_conductivity, etch_rate,
//              deposition_rate (Singles)
//   from 2.12: specific_heat, density, dynamic_viscosity (Singles)
//   from 4.12: database_comment, database_tag (stream strings)
// Loading is all or nothing: the whole part is read before anything changes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "spectra/complex_field.h"

inline constexpr long double gate_display_block = 2.1L;
inline constexpr long double gate_material_properties = 2.11L;
inline constexpr long double gate_thermal_properties = 2.12L;
inline constexpr long double gate_database_strings = 4.12L;

inline constexpr const char* type_name_imported_df = "Imported dielectric function";

// What mixtures, layers and the material list hold of a material of either
// form: its value at a wavenumber and the object it is.
class dielectric_function_link {
 public:
  virtual ~dielectric_function_link() = default;
  // eps at the wavenumber (1/cm) by the grid interpolation of the field.
  virtual void df_interpol(float wavenumber, float& re, float& im) const = 0;
  // df_interpol at every wavenumber of a grid: re[p], im[p] for wavenumbers[p].
  virtual void df_interpol_grid(std::span<const float> wavenumbers, float* re, float* im) const {
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) df_interpol(wavenumbers[p], re[p], im[p]);
  }
  // df_interpol_grid through the caller's memo of its last reading (a
  // material read like a table copies it while its values and the
  // wavenumbers are unchanged; any other reads again).
  virtual void df_interpol_grid_memo(std::span<const float> wavenumbers, float* re, float* im,
                                     grid_reading_memo<2>& memo) const {
    memo.valid = false;
    df_interpol_grid(wavenumbers, re, im);
  }
  virtual vexor_object& df_object() = 0;
};

enum class material_property {
  thermal_conductivity,
  density,
  dynamic_viscosity,
  specific_heat,
  electrical_conductivity,
  etch_rate,
  deposition_rate,
};

// n + i k from eps, the root with k >= 0: r = |eps|^(1/2), phi = arg eps in
// [0, 2 pi), n = r cos(phi/2), k = r sin(phi/2); eps = 0 gives 0, 0.
void n_kappa_from_eps(float eps1, float eps2, float& n, float& kappa);
// Im(-1/eps); 0 for eps = 0.
float loss_from_eps(float eps1, float eps2);
// A problem found while a material recalculates its grid, which the
// material reports once per recalculation: a message box when someone can
// answer, otherwise a line on the message board (hidden engines, tests).
void report_recalculation_problem(const std::string& text, bool error = false);

// The part a material stores after its complex-field part, as read.
struct material_record {
  complex_field_record field;
  bool has_display = false;
  std::int32_t display_quantity = 0;
  std::unique_ptr<xy_plotparameter_object> display_plotpara;
  bool has_properties = false;
  float thermal_conductivity = 0, electrical_conductivity = 0, etch_rate = 0, deposition_rate = 0;
  bool has_thermal = false;
  float specific_heat = 0, density = 0, dynamic_viscosity = 0;
  bool has_database = false;
  std::string database_comment, database_tag;
};

template <class Field>
class basic_dielectric_function : public basic_complex_field<Field>, public dielectric_function_link {
 public:
  using base_field = basic_complex_field<Field>;
  static constexpr bool form_based = base_field::form_based;

  explicit basic_dielectric_function(std::string name);
  ~basic_dielectric_function() override;

  // ----- fields -----
  // What the window shows: 0 eps, 1 n and k, 2 absorption coefficient, 3 loss.
  std::int32_t display_quantity = form_based ? 0 : 1;
  std::unique_ptr<xy_plotparameter_object> display_plotpara;
  std::vector<float> ri_n, ri_k, alpha, loss;  // display buffers, N entries, not stored
  float thermal_conductivity = 0.0f;     // W/(m K)
  float electrical_conductivity = 0.0f;  // 1/(Ohm cm)
  float etch_rate = 0.0f;                // nm/s
  float deposition_rate = 0.0f;          // nm/s
  float specific_heat = 0.0f;            // J/(kg K)
  float density = 0.0f;                  // kg/m^3
  float dynamic_viscosity = 0.0f;        // kg/(m s)
  bool pointwise_fit = false;            // every data point a fit parameter; not stored
  std::int32_t opendialog_filterindex = 0;  // 1 current object file, 2 old 16-bit file
  std::string database_comment;
  std::string database_tag;

  // ----- link -----
  void df_interpol(float wavenumber, float& re, float& im) const final { this->interpol(wavenumber, re, im); }
  void df_interpol_grid(std::span<const float> wavenumbers, float* re, float* im) const final {
    this->interpol_grid(wavenumbers, re, im);
  }
  void df_interpol_grid_memo(std::span<const float> wavenumbers, float* re, float* im,
                             grid_reading_memo<2>& memo) const final {
    this->interpol_grid(wavenumbers, re, im, memo);
  }
  vexor_object& df_object() final { return *this; }

  // ----- optical quantities at a wavenumber (1/cm) -----
  virtual void get_n_kappa(float wavenumber, float& n, float& kappa) const;
  // 4 pi k nu in 1/cm.
  virtual float intensity_absorption(float wavenumber) const;
  // The same from the stored value of point i at the point's wavenumber.
  float intensity_absorption_at_point(std::int32_t i);
  virtual float energy_loss(float wavenumber) const;
  // Wavenumber at which alpha crosses 1e4 1/cm between the grid ends
  // (bisection over the points, linear between the last two); 0 when the
  // ends do not enclose 1e4 strictly.
  float wavenumber_alpha1e4();

  // ----- requests, fields, electrical quantities -----
  // "n at <x> <unit>", "k at ...", "alpha at ..." and (non-visual only)
  // "alpha1e4", "gervais_condition"; false for any other request.
  virtual bool evaluate_request(const std::string& request, float& value);
  // Fills the display buffer of display_quantity.
  virtual void update_extra_fields();
  virtual float resistivity();
  virtual float conductivity();
  virtual float mobility() { return 0.0f; }
  virtual float gervais_condition() { return 0.0f; }
  virtual void update_color() {}
  // "NAME(quantity)": real part df, imaginary part df, n, k, alpha, energy loss.
  bool fill_field(const std::string& function_string, int np, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;

  // ----- material properties -----
  float property_value(material_property p) const;
  // Takes an entry as typed (in the unit the property is asked in); refuses
  // one that does not parse, is not positive or that a Single keeps only as
  // zero, infinity or a subnormal with the property's message.
  bool set_property_from_text(material_property p, const std::string& text);
  // Asks for the property in an input box and takes the answer.
  bool enter_property(material_property p);
  // Selects the displayed quantity (0..3) and fills its buffer.
  void set_display_quantity(std::int32_t quantity);
  // The displayed quantity: eps1 and eps2, n and k, alpha alone or the loss
  // alone, with its y axis text; the second curve on the imaginary part's
  // parameters, whose axes follow the real part's.
  void do_plot(drawing_surface& canvas) override;
  // x from the grid; y over the displayed quantity (one common graph), or
  // each y axis on its own curve (frame mode 10 of the imaginary part).
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;

  // ----- fit parameters: the data points when pointwise_fit is set -----
  int no_of_fit_parameters() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;

  // ----- object protocol -----
  void change_no_points(std::int32_t n) override;
  void change_name(const std::string& name) override;
  bool object_command(const std::string& name, const std::string& command) override;
  // The non-visual material: its object sheet, then x, n, k from the cursor.
  void export_data_to_workbook() override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Reads configuration_filename: an old 16-bit material file when its first
  // 31 bytes name one of the old types, else an object file; false (silent)
  // and the material unchanged when the file cannot be read.
  bool load_configuration() override;
  // The same from bytes in memory.
  bool load_material_file_bytes(const std::vector<std::uint8_t>& bytes);

 protected:
  void read_material_record(object_stream& stream, material_record& record);
  void apply_material_record(material_record& record);
  void write_material_record(object_stream& stream);
  // Format 1 (object file) or format 2 (old 16-bit file) found in the bytes.
  virtual bool is_old_file_type(const std::string& leading_name) const;
  // Reads an old 16-bit file; throws stream_error on a short file.
  virtual void read_old_file(object_stream& stream);
  // The part an old material file and an old model file share:
  //   type name 31 | 4 x int16 | int32 N | 2 x 256-byte strings | min, max
  //   | N x (eps1, eps2) | plot parameters of real and imaginary part
  // (these read in their oldest layout). `kind` ("material", "model") names
  // the file in the errors thrown; nothing is taken before take_old_part.
  struct old_file_part {
    float min = 0.0f, max = 0.0f;
    std::vector<float> re, im;
    std::unique_ptr<xy_plotparameter_object> real_plot, imag_plot;
  };
  static old_file_part read_old_part(object_stream& stream, const char* kind);
  void take_old_part(old_file_part& part);
  // Reads an object file after its generation; throws on failure.
  virtual bool accept_newer_object_file() const { return false; }
  void resize_display_buffers();
};

extern template class basic_dielectric_function<Tgeneric_field>;
extern template class basic_dielectric_function<nv_generic_field>;

class TDielectric_function : public basic_dielectric_function<Tgeneric_field> {
 public:
  explicit TDielectric_function(std::string name = {});
};
