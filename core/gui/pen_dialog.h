#pragma once
// The pen dialog ("Pen properties"): colour and line thickness of the 16
// user pens, the default pens and line modes of graphs of optical constants
// and of simulated and measured spectra, and the switch that makes every
// graph use them. set_pen_properties runs it on the program-wide pens and
// settings.

#include <QColor>
#include <array>
#include <cstdint>

#include "core/gui/basic_dialog.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;

class Tpen_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tpen_dialog(QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  // Reads the 16 thicknesses (a warning per entry that is no integer: the
  // dialog stays), then the defaults and the switch.
  bool user_values_are_ok() override;

  std::array<std::int32_t, 16> pen_thickness{};
  std::array<QColor, 16> pen_color{};
  std::int32_t opt_const_pen_real = 1, opt_const_pen_imag = 1, spec_sim_pen = 1, spec_meas_pen = 1;
  std::int32_t opt_const_line_mode_real = 1, opt_const_line_mode_imag = 1, spec_sim_line_mode = 1,
               spec_meas_line_mode = 1;
  bool always_default = false;

  std::array<QLineEdit*, 16> thickness_edits{};
  std::array<QFrame*, 16> colour_panels{};
  QComboBox *lb_opt_const_pen_real = nullptr, *lb_opt_const_pen_imag = nullptr, *lb_spec_sim = nullptr,
            *lb_spec_meas = nullptr;
  QComboBox *lb_opt_const_line_mode_real = nullptr, *lb_opt_const_line_mode_imag = nullptr,
            *lb_spec_sim_line_mode = nullptr, *lb_spec_meas_line_mode = nullptr;
  QCheckBox* always_default_pen_checkbox = nullptr;

 private:
  void show_colour(int i);
};

// Runs the pen dialog on pen_info and the program settings (unattended runs
// change nothing).
void set_pen_properties();
