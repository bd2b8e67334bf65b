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
  // The buttons formula.apply and operations.<name> (minus_log, ..., c1 ..
  // c4, find_peaks), options.peak_search.<setting> and the File entries
  // file.open_data_factory and file.save_data_factory.

  void refresh() override;

 private:
  void run(void (Ty_field1::*operation)());
  Ty_field1& factory_;
};

void install_data_factory_window();
