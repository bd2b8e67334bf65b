#pragma once
// The windows of the simulated spectra. The spectrum window of a simulation
// is the spectrum window of its field (graph, range, pictures, export of the
// simulated values) with the simulation's controls above the graph
// ("Spectrum type", "Polarization", "Angle" with up and down, "ATR diel.
// const.", "Manipulation" with "Param.", the assigned "Layer stack", the
// "Deviation", "Weight formula:" and "Penalty shape:") and its menus: the
// imports go to the measured data, "Objects" opens the owned fields, "Actions"
// edits the measured data and runs the fringe and FFT analyses, the options
// set resolution, curves, smoothing, validation, WVASE32 choice and
// automatic export. Every question goes through the user-interaction
// service.
//
// The angle scan's range menu asks for the spectral point and then for the
// angle grid; the X-ray reflectance window imports "from xrdml file".
//
// The spectra list window adds the bulk actions and starts a drag of the
// selected spectrum (mime type spectrum_drag_mime_type, the spectrum's
// 0-based position as text); the angle distribution window is the list
// window without the edit button and type selector.

#include <QPointer>
#include <functional>
#include <initializer_list>

#include "core/gui/command_table.h"

#include "core/gui/list_window.h"
#include "spectra/gui/y_field_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TSpectrum_simulation;
class Tspectra_list;
class Tangle_list;

inline constexpr const char* spectrum_drag_mime_type = "application/x-simulated-spectrum-index";
inline constexpr const char* stack_drag_mime_type = "application/x-layer-stack-index";

// What the simulation windows do alike.
// Upper-cases what is typed into a formula field, where the cursor is.
void keep_upper_case(QLineEdit* edit);
// The drag events of a control that takes layer stacks dragged from the stack
// list window: every drag is accepted (with `moves` its moves too), and the
// position in the stack list that a dropped stack (stack_drag_mime_type)
// carries goes to `drop`. True when the event was one of these.
bool take_dropped_stack(QEvent* event, const std::function<void(int position)>& drop, bool moves = false);
// Hides the type selector of a list window of one type.
void hide_type_selection(Tv_generic_list& list);

class Tv_spectrum_simulation : public y_field_window<Tgeneric_y_field> {
 public:
  explicit Tv_spectrum_simulation(TSpectrum_simulation& s);

  TSpectrum_simulation& spectrum() const { return s_; }

  // The controls into the fields (reporting wrong entries) and back.
  virtual void controls_to_parameters();
  virtual void parameters_to_controls();
  // "Recalc": the controls, the stack label, the recalculation and a redraw.
  void recalc_click();
  void angle_up_click();
  void angle_down_click();
  void open_assigned_layer_stack();
  // Assigns the stack at a position of the configuration's stack list.
  bool assign_stack(int position);

  // The measured data take the imports (file, clipboard, workbook).
  void import_from_file() override;
  // The simulated spectrum's export dialog (the spectrum's own routine).
  void export_to_file() override;
  void data_from_clipboard() override;
  void workbook_import(bool rows) override;
  void workbook_export(bool rows) override;

  void refresh() override;
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;

  QComboBox *spectrum_type_selector = nullptr, *polarization_selector = nullptr;
  QLineEdit *angle_editor = nullptr, *atr_editor = nullptr, *manipulation_editor = nullptr,
            *weight_formula_editor = nullptr, *penalty_editor = nullptr;
  QToolButton *angle_up = nullptr, *angle_down = nullptr;
  QPushButton* param_button = nullptr;
  QLabel *angle_label = nullptr, *layer_stack_label = nullptr, *deviation_label = nullptr;
  // The captions beside the controls, by the control they name.
  QLabel* caption_of(QWidget* control) const;
  // The menu entries come from the window's command table: "recalc" on the
  // menu bar, objects.<name> (experiment, polarization, reference,
  // target_spectrum, angle_distribution, power_spectrum), actions.<name>
  // and actions.acquire.<name>, options.<name> and options.<submenu>.<name>
  // (options.difference.show, options.interval_amplitude.fit, ...).

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Hides entries made by this window's table that a special spectrum does
  // not use, by id, or a whole submenu by its path ("&Options > Automation").
  void hide_commands(std::initializer_list<const char*> ids);
  void hide_submenu(const QString& path);

 private:
  void build_controls();
  void build_menus();
  // Show, Pen and Line mode of a curve, in the submenu `title` of the options.
  command_table curve_commands(const std::string& id, const char* title, const char* what, bool& flag,
                               std::int32_t& pen, std::int32_t& line_mode);
  void edit_validation_rules();
  void fft_dialog(int variant);
  void redraw();
  TSpectrum_simulation& s_;
};

class Tangle_scan;
class TXRR;

// The angle scan: its range menu asks for the spectral point and then for
// the angle grid.
class Tv_angle_scan : public Tv_spectrum_simulation {
 public:
  explicit Tv_angle_scan(Tangle_scan& scan);
  void range_click();

 private:
  Tangle_scan& scan_;
};

// X-ray reflectance: the import menu adds "from xrdml file".
class Tv_xrr : public Tv_angle_scan {
 public:
  explicit Tv_xrr(TXRR& xrr);
  // import.from_xrdml_file
  void from_xrdml_file();

 private:
  TXRR& xrr_;
};

// The spectra list window "Simulated Spectra": the list window, the bulk
// actions of the "Actions" menu and the drag of the selected spectrum.
class Tv_spectra_list : public Tv_generic_list {
 public:
  // The bulk actions: actions.<name> of the window's command table.
  explicit Tv_spectra_list(Tspectra_list& list);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Tspectra_list& spectra_;
  QPoint press_;
};

// "Angle distribution": angles and weights.
class Tv_angle_list : public Tv_generic_list {
 public:
  explicit Tv_angle_list(Tangle_list& list);
};

// Adds the windows to the window factory (after install_spectra_windows).
void install_simulation_windows();
