#pragma once
// Susceptibility terms: the additive contributions chi(nu) of a model
// dielectric function, eps(nu) = 1 + sum chi(nu) (or the background term's
// value in place of the 1). Wavenumbers nu in 1/cm. Convention: time factor
// exp(-i omega t), so an absorbing term has Im chi >= 0 and n + ik with k >= 0.
//
// Every term follows one protocol: its name and type name, the
// Kramers-Kronig flag (calc gives only the imaginary part), the list colour,
// calc (wavenumber in, real and imaginary part out, as Singles), the
// fit-parameter protocol of fit_object (numbered from 1), the grid
// parameters of the term list (explanation_string / parameter_string /
// accept_value / set_parameter_value, numbered from 1), the stream record
// (the shared part written here, each type's own fields after it) and the
// edit dialog.
//
// The term list creates terms by type name through susceptibility_types().

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/fit_object.h"

class object_stream;
class object_tree_node;

// Colours 0x00BBGGRR; 0xFF00000F is the system colour of button faces.
inline constexpr std::uint32_t susceptibility_default_colour = 0xFF00000F;
// Capacity of the name and type-name buffers (31 bytes with the zero byte).
inline constexpr std::size_t susceptibility_name_capacity = 30;
// Capacity of the one-line summary composed by make_display.
inline constexpr std::size_t susceptibility_display_capacity = 60;

// ---------------------------------------------------------------------------
// Edit dialogs. A term describes its dialog (caption, numeric fields with
// their decimals, text fields such as the name); the windows library installs
// the runner that shows such a form modally. Without a runner (tests, hidden
// engines) edit does nothing.

struct term_dialog_field {
  std::string label;
  std::string text;                 // what the form shows and the user edits
  float* number = nullptr;          // numeric field: converted into it on OK
  std::string* text_target = nullptr;  // text field: copied into it on OK
  int width = 10;
  int decimals = 2;
  std::size_t text_capacity = 0;    // 0: unlimited; otherwise cut to this many bytes
};

struct term_dialog {
  std::string form;                 // dialog class, e.g. "Tdrude_dialog"
  std::string caption;
  std::vector<term_dialog_field> fields;
  std::vector<std::string> notes;   // fixed texts shown on the form
  bool message_on_cancel = false;   // "Cancelled" message when left with Cancel

  // Adds a numeric field filled by single_to_string (width, decimals).
  void add_number(const std::string& label, float& value, int decimals, int width = 10);
  // Adds a text field.
  void add_text(const std::string& label, std::string& value, std::size_t capacity = 0);
};

enum class dialog_close { ok, cancel, other };
using term_dialog_runner = std::function<dialog_close(term_dialog&)>;
// Installs the runner; returns the previous one. An empty runner disables dialogs.
term_dialog_runner set_term_dialog_runner(term_dialog_runner runner);

// ---------------------------------------------------------------------------

class susceptibility : public fit_object {
 public:
  susceptibility();
  ~susceptibility() override;
  susceptibility(const susceptibility&) = delete;
  susceptibility& operator=(const susceptibility&) = delete;

  // ----- fields -----
  std::string display = "Empty susceptibility";  // at most 60 characters
  std::string name = "Noname";                    // at most 30 characters in files
  std::string type_spec;                          // the type name the list creates it by
  bool kkr_necessary = false;  // calc gives only the imaginary part (real part 0)
  float tilt_angle_theta = 0.0f;
  float tilt_angle_phi = 0.0f;
  std::uint32_t color_in_list = susceptibility_default_colour;
  object_tree_node* my_tree_node = nullptr;  // owned by the tree
  float required_object_generation = 1.0f;

  // ----- computation -----
  // Called once per recalculation of a model, before its first calc.
  virtual void preparation() {}
  // The term's contribution at the wavenumber nu (1/cm). Base: 1 + 0i.
  virtual void calc(float wavenumber, float& real_part, float& imag_part);
  // Adds calc(nu_i) to re[i] and im[i] for every grid point; the types
  // override it with a loop that calls their calc directly.
  virtual void add_on_grid(std::span<const float> wavenumbers, std::span<float> re, std::span<float> im);
  // calc as one complex value.
  std::complex<float> chi(float wavenumber);

  // ----- grid parameters (numbered from 1) -----
  virtual std::string explanation_string(int n);
  virtual std::string parameter_string(int n);
  virtual void set_parameter_value(int n, float the_number);
  virtual bool accept_value(int n, const std::string& value);
  virtual int parameter_index_by_name(const std::string& parameter_name);

  // ----- display, names, oscillators -----
  virtual void make_display();
  virtual void set_default_name();
  virtual bool is_oscillator() const { return false; }
  // Distance of the term's resonance from the wavenumber; -1 without resonance.
  virtual float distance_to_wavenumber(float the_wavenumber);
  virtual void update_lists() {}

  // ----- editing -----
  // Runs the edit-dialog protocol with the type's dialog (see describe_dialog).
  virtual void edit();
  // Fills the type's dialog; false for a type without a dialog.
  virtual bool describe_dialog(term_dialog& dialog);
  // Called after an OK whose fields all converted (and after each failed OK,
  // as the fields are stored at once).
  virtual void dialog_values_stored() {}

  // ----- tree -----
  virtual void create_treeview_item(object_tree_node*& this_node);

  // ----- streams: the shared part, then each type's own fields -----
  virtual void store_config(object_stream& stream);
  // Throws stream_error on a stream that ends early.
  virtual void load_config(object_stream& stream);

  // Cuts a name to the 30 bytes of the stored buffer (whole characters).
  static std::string fitted_name(const std::string& text);
};

// ---------------------------------------------------------------------------
// Terms made of numeric fields. Each type lists its fields once, in a table
// whose order is the order of the grid and fit parameters, of the dialog rows
// and of the stream, each of them taking the rows that concern it: the grid,
// the fit, the workbook import, accept_value, the edit dialog and the stream
// record work from that table.

class numeric_susceptibility;

struct term_field {
  float numeric_susceptibility::*member = nullptr;  // none: the name's dialog row
  // The unit of the value ("1/cm" for wavenumbers, "1" for a pure number).
  const char* unit = nullptr;
  // Grid and fit parameter; no label: neither.
  const char* label = nullptr;       // grid label (explanation_string)
  int width = 8;                     // grid text: fixed point width / decimals
  int decimals = 3;
  const char* fit_suffix = nullptr;  // fit name = term name + suffix; none: the term name alone
  int fit_decimals = 4;
  // Dialog row; no caption: none.
  const char* caption = nullptr;
  int dialog_decimals = 2;
  // Stream: stored after the shared part, from generation stored_from on;
  // older files leave absent_value.
  bool stored = true;
  long double stored_from = 0.0L;
  float absent_value = 0.0f;

  constexpr term_field() = default;
  // A parameter of the grid and the fit, a dialog row (when it has a
  // caption) and stored.
  template <class Term>
  constexpr term_field(float Term::*field, const char* field_unit, const char* grid_label, int grid_width,
                       int grid_decimals, const char* suffix, int suffix_decimals, const char* dialog_caption = nullptr,
                       int dialog_row_decimals = 2)
      : member(static_cast<float numeric_susceptibility::*>(field)),
        unit(field_unit),
        label(grid_label),
        width(grid_width),
        decimals(grid_decimals),
        fit_suffix(suffix),
        fit_decimals(suffix_decimals),
        caption(dialog_caption),
        dialog_decimals(dialog_row_decimals) {}

  // A stored field that is neither a parameter nor a dialog row.
  template <class Term>
  static constexpr term_field stored_only(float Term::*field, const char* field_unit) {
    term_field f;
    f.member = static_cast<float numeric_susceptibility::*>(field);
    f.unit = field_unit;
    return f;
  }
  // A stored dialog row that is no parameter.
  template <class Term>
  static constexpr term_field dialog_only(float Term::*field, const char* field_unit, const char* dialog_caption,
                                          int dialog_row_decimals) {
    term_field f = stored_only(field, field_unit);
    f.caption = dialog_caption;
    f.dialog_decimals = dialog_row_decimals;
    return f;
  }
  // The dialog row of the term's name.
  static constexpr term_field name_row(const char* dialog_caption) {
    term_field f;
    f.caption = dialog_caption;
    f.stored = false;
    return f;
  }
  // The same field, kept out of the stream.
  constexpr term_field not_stored() const {
    term_field f = *this;
    f.stored = false;
    return f;
  }
  // The same field, stored from the generation on; older files give `absent`.
  constexpr term_field stored_from_generation(long double generation, float absent) const {
    term_field f = *this;
    f.stored_from = generation;
    f.absent_value = absent;
    return f;
  }
};

class numeric_susceptibility : public susceptibility {
 public:
  int no_of_fit_parameters() const override { return parameter_count(); }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;

  std::string explanation_string(int n) override;
  // The unit of parameter n ("1/cm", "1" for a pure number); empty outside
  // the parameters.
  std::string parameter_unit(int n) const;
  std::string parameter_string(int n) override;
  void set_parameter_value(int n, float the_number) override;
  bool accept_value(int n, const std::string& value) override;

  // The shared part, then the stored fields in table order.
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  // The type's table.
  virtual std::span<const term_field> fields() const = 0;
  int parameter_count() const;
  // Parameter k, 1 <= k <= parameter_count().
  const term_field& parameter(int k) const;
  // Fills the dialog with the table's rows in order (form, caption and the
  // cancel message given by the type); true.
  bool table_dialog(term_dialog& dialog, const char* form, const char* caption, bool message_on_cancel = false);
  // Called after any parameter was set through the grid, fit or workbook.
  virtual void parameter_changed() {}
};

// The grid's fixed-point text of a parameter: `decimals` decimals, exponent
// form when the integer part needs more than `precision` digits.
std::string fixed_point_text(float value, int precision, int decimals);

// The grid loop of a term type, calling its calc without virtual dispatch.
template <class Term>
void add_term_on_grid(Term& term, std::span<const float> wavenumbers, std::span<float> re, std::span<float> im) {
  const std::size_t n = wavenumbers.size();
  for (std::size_t i = 0; i < n; ++i) {
    float r, m;
    term.Term::calc(wavenumbers[i], r, m);
    re[i] += r;
    im[i] += m;
  }
}

// The grid loop over a term's point formula: point(nu, re, im) is the
// function its calc uses, holding the term's constants as values taken once
// before the loop (so that the stores into re and im do not make them be
// read again per point, and the formula is inlined into the loop).
template <class Point>
void add_points_on_grid(const Point point, std::span<const float> wavenumbers, std::span<float> re,
                        std::span<float> im) {
  const std::size_t n = wavenumbers.size();
  for (std::size_t i = 0; i < n; ++i) {
    float r, m;
    point(wavenumbers[i], r, m);
    re[i] += r;
    im[i] += m;
  }
}

// ---------------------------------------------------------------------------
// Creation by type name.

using susceptibility_factory = std::function<std::unique_ptr<susceptibility>()>;

class susceptibility_registry {
 public:
  // Adds a type; a type name already there is replaced.
  void add(const std::string& type_name, susceptibility_factory factory);
  bool knows(const std::string& type_name) const;
  // A new term of that type with its defaults; none for an unknown name.
  std::unique_ptr<susceptibility> create(const std::string& type_name) const;
  // The type names in the order they were added.
  std::vector<std::string> type_names() const;

 private:
  std::vector<std::pair<std::string, susceptibility_factory>> types_;
};

// The program's term types; filled with the types of this subsystem
// (register_susceptibility_types) on first use.
susceptibility_registry& susceptibility_types();
// Adds the closed-form, band-gap and oscillator term types.
void register_susceptibility_types(susceptibility_registry& registry);
