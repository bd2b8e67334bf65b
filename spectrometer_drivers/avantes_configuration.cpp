#include "spectrometer_drivers/avantes_configuration.h"

#include <algorithm>
#include <cstdio>

#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/avsmain_qx.h"

namespace {
std::string with_system_separator(std::string s) {
  const char separator = windows_decimalseparator();
  if (separator != '.') std::replace(s.begin(), s.end(), '.', separator);
  return s;
}
void refuse(const std::string& text) {
  user_interaction_service().show_message("Error", text, message_kind::error);
}
// Whole number of the text, or a message and nothing.
bool whole_number(const std::string& text, std::int32_t& value) {
  if (integer_from_string(trim(text), value)) return true;
  refuse("'" + text + "' is not a valid integer value.");
  return false;
}
}  // namespace

std::string TAVS_HardwareF::fixed(double value, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, value);
  return with_system_separator(b);
}

std::string TAVS_HardwareF::exponent(double value) {
  char b[64];
  std::snprintf(b, sizeof b, "%.5E", value);
  return with_system_separator(b);
}

void TAVS_HardwareF::show_channel() {
  const Tavantes_parameters& p = the_main_window;
  const auto c = static_cast<std::size_t>(std::clamp(RadioGroupWLChan, 0, as161_max_channels - 1));
  EditI = fixed(p.XFit[c][0], 3);
  Editx1 = fixed(p.XFit[c][1], 6);
  Editx2 = exponent(p.XFit[c][2]);
  Editx3 = exponent(p.XFit[c][3]);
  Editx4 = exponent(p.XFit[c][4]);
  EditG = fixed(p.gain[c], 3);
  EditO = fixed(p.offset[c], 3);
  EditSP = std::to_string(p.startpix[c]);
  EditEP = std::to_string(p.stoppix[c]);
}

void TAVS_HardwareF::FormShow() {
  const Tavantes_parameters& p = the_main_window;
  edtDetectorName = p.detectorname.substr(0, 20);
  EditNrOfChan = std::to_string(p.TotalChannels);
  EditNrOfPix = std::to_string(p.TotalPixels);
  RadioGroupWLChan = 0;
  show_channel();
}

void TAVS_HardwareF::RadioGroupWLChanClick() { show_channel(); }

void TAVS_HardwareF::coefficient_exit(const std::string& text, int index) {
  double v = 0.0;
  if (!StringToFloat(text, v)) return;
  const auto c = static_cast<std::size_t>(std::clamp(RadioGroupWLChan, 0, as161_max_channels - 1));
  the_main_window.XFit[c][static_cast<std::size_t>(index)] = static_cast<float>(v);
}

void TAVS_HardwareF::EditGExit() {
  double v = 0.0;
  if (!StringToFloat(EditG, v)) return;
  the_main_window.gain[static_cast<std::size_t>(std::clamp(RadioGroupWLChan, 0, as161_max_channels - 1))] =
      static_cast<float>(v);
}

void TAVS_HardwareF::EditOExit() {
  double v = 0.0;
  if (!StringToFloat(EditO, v)) return;
  the_main_window.offset[static_cast<std::size_t>(std::clamp(RadioGroupWLChan, 0, as161_max_channels - 1))] =
      static_cast<float>(v);
}

void TAVS_HardwareF::EditNrOfChanExit() {
  std::int32_t n = 0;
  if (!whole_number(EditNrOfChan, n)) return;
  if (n < 1 || n > as161_max_channels) {
    refuse("The number of channels must lie between 1 and 8.");
    return;
  }
  the_main_window.TotalChannels = static_cast<std::uint8_t>(n);
}

void TAVS_HardwareF::EditSPExit() {
  std::int32_t v = 0;
  if (!whole_number(EditSP, v)) return;
  const auto c = static_cast<std::size_t>(std::clamp(RadioGroupWLChan, 0, as161_max_channels - 1));
  Tavantes_parameters& p = the_main_window;
  if (v < 0 || v > p.stoppix[c]) {
    refuse("The start pixel must lie between 0 and the end pixel (" + std::to_string(p.stoppix[c]) + ").");
    return;
  }
  p.startpix[c] = static_cast<std::uint16_t>(v);
}

void TAVS_HardwareF::EditEPExit() {
  std::int32_t v = 0;
  if (!whole_number(EditEP, v)) return;
  const auto c = static_cast<std::size_t>(std::clamp(RadioGroupWLChan, 0, as161_max_channels - 1));
  Tavantes_parameters& p = the_main_window;
  const std::int64_t last = static_cast<std::int64_t>(p.TotalPixels) - 1;
  if (v < p.startpix[c] || v > last) {
    refuse("The end pixel must lie between the start pixel (" + std::to_string(p.startpix[c]) + ") and " +
           std::to_string(last) + ".");
    return;
  }
  p.stoppix[c] = static_cast<std::uint16_t>(v);
}

bool TAVS_HardwareF::OKBtnClick() {
  Tavantes_parameters& p = the_main_window;
  if (!user_interaction_service().confirm("Confirm", "Write new parameters to EEProm (this may take a minute)? ",
                                          false)) {
    CancelBtnClick();
    return true;
  }
  as161_library* lib = p.library;
  if (!lib || !p.hardware_check) return true;
  const std::u16string key = as161_write_access_key();
  lib->AVS_SetNumChannels(p.TotalChannels, key.c_str());
  for (std::uint8_t c = 0; c < p.TotalChannels; ++c) {
    lib->AVS_SetGain(c, p.gain[c], key.c_str());
    lib->AVS_SetOffset(c, p.offset[c], key.c_str());
    lib->AVS_SetStartStopPixel(c, p.startpix[c], p.stoppix[c], key.c_str());
    lib->AVS_SetWLCoef(c, p.XFit[c].data(), key.c_str());
  }
  p.size_arrays();
  for (std::uint8_t c = 0; c < p.TotalChannels; ++c) lib->AVS_GetLambda(c, p.wlarray[c].data());
  p.show_wavelengths_at_pixel();
  return true;
}

void TAVS_HardwareF::CancelBtnClick() {
  Tavantes_parameters& p = the_main_window;
  as161_library* lib = p.library;
  if (!lib || !p.hardware_check) return;
  lib->AVS_GetNumPixels(p.TotalPixels);
  p.TotalPixels = std::min<std::uint32_t>(p.TotalPixels, 65536u);
  lib->AVS_GetNumChannels(p.TotalChannels);
  p.TotalChannels = static_cast<std::uint8_t>(std::clamp<int>(p.TotalChannels, 1, as161_max_channels));
  for (std::uint8_t c = 0; c < p.TotalChannels; ++c) {
    lib->AVS_GetGain(c, p.gain[c]);
    lib->AVS_GetOffset(c, p.offset[c]);
    lib->AVS_GetStartStopPixel(c, p.startpix[c], p.stoppix[c]);
    lib->AVS_GetWLCoef(c, p.XFit[c].data());
  }
  // The arrays follow the instrument's channels and pixels again.
  bool reshape = p.ScopeData.size() != p.TotalChannels;
  for (std::uint8_t c = 0; c < p.TotalChannels && !reshape; ++c) reshape = p.stoppix[c] + 1u > p.ScopeData[c].size();
  if (reshape) {
    p.size_arrays();
    for (std::uint8_t c = 0; c < p.TotalChannels; ++c) lib->AVS_GetLambda(c, p.wlarray[c].data());
  }
}
