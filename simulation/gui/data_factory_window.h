#pragma once
// The data factory's window: the graph of its data, the formula line with
// "Apply formula", the buttons of the fixed operations, C1 .. C4, the peak
// search settings under Options and ".dtf" files under File. Every button
// runs the factory's own operation.

#include "spectra/gui/field_windows.h"

class QLineEdit;
class Ty_field1;

class Tv_data_factory : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_data_factory(Ty_field1& factory);

  QLineEdit* formula_editor = nullptr;
  QAction *SpeedButton3 = nullptr, *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr,
          *SpeedButton7 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr, *SpeedButton10 = nullptr,
          *SpeedButton14 = nullptr, *SpeedButton15 = nullptr, *SpeedButton11 = nullptr, *SpeedButton12 = nullptr,
          *SpeedButton13 = nullptr, *SpeedButton16 = nullptr, *SpeedButton17 = nullptr;
  QAction *open_dtf = nullptr, *save_dtf = nullptr;

  void refresh() override;

 private:
  void run(void (Ty_field1::*operation)());
  Ty_field1& factory_;
};

void install_data_factory_window();
