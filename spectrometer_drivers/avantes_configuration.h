#pragma once
// "Configure Spectrometer": the as161 instrument settings of the parameter
// form - number of channels and per channel the wavelength polynomial
// (intercept and four coefficients), gain, offset and start and end pixel.
// Leaving a field stores its value in the parameter form at once; OK asks
// "Write new parameters to EEProm (this may take a minute)? " and writes
// them with the library's setting calls (Yes), or reads the instrument's
// values back (No, and Cancel). The channel count must lie in 1 .. 8 and the
// pixels inside the detector, start not after end: other entries are
// refused with a message and the stored value stays.
//
// Display formats: intercept, gain and offset fixed with 3 decimals, the
// first coefficient fixed with 6, the other three in exponent form with 6
// significant digits ("-4.00000E-05"); the system's decimal separator.

#include <array>
#include <string>

class Tavantes_parameters;

class TAVS_HardwareF {
 public:
  explicit TAVS_HardwareF(Tavantes_parameters& owner) : the_main_window(owner) {}

  Tavantes_parameters& the_main_window;
  std::string caption = "Configure Spectrometer";
  // Hardware Settings
  std::string EditNrOfChan = "1", EditNrOfPix, edtDetectorName;
  // Channel Settings: 0 Master, 1 .. 7 Slave1 .. Slave7
  int RadioGroupWLChan = 0;
  std::string Editx1, Editx2, Editx3, Editx4, EditI, EditG, EditO, EditSP, EditEP;

  void FormShow();
  void RadioGroupWLChanClick();
  void Editx1Exit() { coefficient_exit(Editx1, 1); }
  void Editx2Exit() { coefficient_exit(Editx2, 2); }
  void Editx3Exit() { coefficient_exit(Editx3, 3); }
  void Editx4Exit() { coefficient_exit(Editx4, 4); }
  void EditIExit() { coefficient_exit(EditI, 0); }
  void EditGExit();
  void EditOExit();
  void EditNrOfChanExit();
  void EditSPExit();
  void EditEPExit();
  // Answers true: the dialog closes with OK.
  bool OKBtnClick();
  void CancelBtnClick();

  static std::string fixed(double value, int decimals);
  static std::string exponent(double value);

 private:
  void coefficient_exit(const std::string& text, int index);
  void show_channel();
};
