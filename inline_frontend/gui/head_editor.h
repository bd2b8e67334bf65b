#pragma once
// The head editor: the base object dialog with the head's spectrum channels
// and their buttons. The channel buttons act at once on the head (through
// the coating line that holds it) and are not undone by Cancel:
// graphics, file-import option, remote path, default extension, ring-buffer
// size, maximum number of positions, and the reference and correction
// spectra, which are edited in a spectrum window (a window of the dialog,
// usable while it is open) and saved as the head's SPC files when that
// window is closed. Cancel while that window is open closes it and saves
// nothing; a spectrum of zeros alone is never saved (the board says why).

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <string>

#include "inline_frontend/gui/base_object_dialog.h"

class QComboBox;
class coating_line;
class lumexa;
class nv_generic_y_field;

class Tlx_dialog : public Tbase_object_dialog {
  Q_OBJECT
 public:
  explicit Tlx_dialog(coating_line& line, QWidget* parent = nullptr);
  ~Tlx_dialog() override;

  // The base's values, the channel names (the first selected) and the head's name.
  void copy_from_head(const lumexa& head);
  std::string selected_channel() const;

  void set_graphicsClick();
  void set_referenceClick() { edit_spectrum(false); }
  void set_correctionClick() { edit_spectrum(true); }

  QLabel* Label6 = nullptr;
  QComboBox* my_spectra = nullptr;
  QPushButton *set_graphics = nullptr, *set_reference = nullptr, *Button5 = nullptr, *Button6 = nullptr,
              *Button7 = nullptr, *Button9 = nullptr, *Button8 = nullptr, *Button10 = nullptr, *Button11 = nullptr,
              *Button12 = nullptr, *Button13 = nullptr;

  std::string my_lx;
  // The spectrum being edited and its window (while "Set reference
  // spectrum" or "Set correction spectrum" runs).
  std::unique_ptr<nv_generic_y_field> my_spectrum;
  QMainWindow* spectrum_window() const { return spectrum_window_; }

 private:
  void edit_spectrum(bool correction);
  coating_line& line_;
  QPointer<QMainWindow> spectrum_window_;  // frees itself when the user closes it
  bool cancelled_ = false;                 // Cancel came while the spectrum window was open
};

// Makes lumexa::edit open this dialog.
void install_lumexa_editor();
