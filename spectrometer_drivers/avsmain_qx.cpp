#include "spectrometer_drivers/avsmain_qx.h"

#include <algorithm>
#include <fstream>

#include "core/folders.h"
#include "core/numeric_routines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/avantes_configuration.h"

namespace {
std::string ascii(const std::u16string& s, std::size_t limit) {
  std::string out;
  for (char16_t c : s) {
    if (!c || out.size() >= limit) break;
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return out;
}
std::string fixed2(double v) { return trim(single_to_string(static_cast<float>(v), 0, 2)); }
}  // namespace

bool StringToFloat(const std::string& text, double& value) {
  std::string t = text;
  const char separator = windows_decimalseparator();
  if (separator != '.')
    std::replace(t.begin(), t.end(), '.', ',');
  else
    std::replace(t.begin(), t.end(), ',', '.');
  std::string plain = t;
  if (separator != '.') std::replace(plain.begin(), plain.end(), separator, '.');
  double v = 0.0;
  if (!double_from_string(trim(plain), v)) {
    user_interaction_service().show_message("Warning", t + " is not a valid value.  ", message_kind::warning);
    return false;
  }
  value = v;
  return true;
}

Tavantes_parameters::Tavantes_parameters() { library_start(); }

Tavantes_parameters::~Tavantes_parameters() {
  if (library && hardware_check) library->AVS_Done();
}

std::string Tavantes_parameters::hand_over_file() { return file_in_application_directory("____last_spectrum.txt"); }

std::function<void(Tavantes_parameters&)>& Tavantes_parameters::hardware_dialog() {
  static std::function<void(Tavantes_parameters&)> f;
  return f;
}

std::function<void(Tavantes_parameters&)>& Tavantes_parameters::form_window() {
  static std::function<void(Tavantes_parameters&)> f;
  return f;
}

void Tavantes_parameters::show() {
  visible = true;
  if (form_window()) form_window()(*this);
}

void Tavantes_parameters::ConfigureHardware1Click() {
  if (hardware_dialog()) hardware_dialog()(*this);
}

void Tavantes_parameters::size_arrays() {
  // Rows reach at least to every channel's stop pixel, so that no read-out
  // of the library can run past them.
  std::size_t n = TotalPixels;
  for (int c = 0; c < TotalChannels; ++c) n = std::max<std::size_t>(n, stoppix[static_cast<std::size_t>(c)] + 1u);
  ScopeData.assign(TotalChannels, std::vector<double>(n, 0.0));
  SaturatedData.assign(TotalChannels, std::vector<std::uint32_t>(n, 0u));
  wlarray.assign(TotalChannels, std::vector<double>(n, 0.0));
}

void Tavantes_parameters::library_start() {
  inttime = 100;
  avg = 1;
  my_hardware_access = std::make_unique<TAVS_HardwareF>(*this);
  hardware_check = false;
  library = as161_entry_points();
  bool found = false;
  if (library)
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
      try {
        found = library->AVS_Init(0) >= 0;
      } catch (...) {
        found = false;
      }
    }
  if (!found) {
    if (library) library->AVS_Done();
    user_interaction_service().show_message(
        "Information",
        "No Avantes spectrometer found. Please verify that the\rinterface cable and power supply are attached.\r\r"
        "Program will continue without measurements.",
        message_kind::information);
    return;
  }
  hardware_check = true;
  library->AVS_GetNumPixels(TotalPixels);
  TotalPixels = std::min<std::uint32_t>(TotalPixels, 65536u);
  std::uint8_t type = 0;
  std::u16string text;
  library->AVS_GetDetectorType(type, text);
  detectorname = ascii(text, 20);
  text.clear();
  if (library->AVS_GetSerialNumber(text) == 0) {
    serialnr = ascii(text, 10);
    caption += "  spectrometer serial number: " + serialnr;
  }
  text.clear();
  if (library->AVS_GetDLLVersion(text) == 0) edtDLL = ascii(text, 10);
  library->AVS_GetNumChannels(TotalChannels);
  TotalChannels = static_cast<std::uint8_t>(std::clamp<int>(TotalChannels, 1, as161_max_channels));
  size_arrays();
  const std::u16string key = as161_write_access_key();
  for (std::uint8_t c = 0; c < TotalChannels; ++c) {
    library->AVS_GetGain(c, gain[c]);
    library->AVS_SetGain(c, gain[c], key.c_str());
    library->AVS_GetOffset(c, offset[c]);
    library->AVS_SetOffset(c, offset[c], key.c_str());
    library->AVS_GetStartStopPixel(c, startpix[c], stoppix[c]);
    if (stoppix[c] + 1u > wlarray[c].size()) size_arrays();
    library->AVS_GetLambda(c, wlarray[c].data());
    library->AVS_GetWLCoef(c, XFit[c].data());
    library->AVS_SetPixelSelection(c, startpix[c], stoppix[c]);
  }
  library->AVS_SetDigOut(1, 1);
  show_wavelengths_at_pixel();
}

void Tavantes_parameters::show_wavelengths_at_pixel() {
  std::int32_t pixel = 0;
  const bool ok = integer_from_string(trim(edtPixnr), pixel);
  for (int c = 0; c < as161_max_channels; ++c) {
    std::string& field = wavelength_fields[static_cast<std::size_t>(c)];
    if (c >= TotalChannels || static_cast<std::size_t>(c) >= wlarray.size()) {
      field.clear();
      continue;
    }
    const auto& w = wlarray[static_cast<std::size_t>(c)];
    field = ok && pixel >= 0 && static_cast<std::size_t>(pixel) < w.size() ? fixed2(w[static_cast<std::size_t>(pixel)])
                                                                            : "o.r.";
  }
}

void Tavantes_parameters::edtPixnrExit() {
  std::int32_t pixel = 0;
  if (!integer_from_string(trim(edtPixnr), pixel)) {
    user_interaction_service().show_message("Error", "'" + edtPixnr + "' is not a valid integer value.",
                                            message_kind::error);
    return;
  }
  show_wavelengths_at_pixel();
}

bool Tavantes_parameters::do_a_measurement() {
  if (!hardware_check || !library) {
    measurement_in_progress = false;
    return false;
  }
  std::int32_t t = 0, n = 0;
  for (const std::string* text : {&edtInttime, &edtAvg})
    if (!integer_from_string(trim(*text), text == &edtInttime ? t : n)) {
      user_interaction_service().show_message("Error", "'" + *text + "' is not a valid integer value.",
                                              message_kind::error);
      return false;
    }
  inttime = static_cast<std::uint32_t>(std::max(t, 1));
  avg = static_cast<std::uint32_t>(std::max(n, 1));
  measurement_in_progress = true;
  const std::int32_t r = library->AVS_Measure(inttime, avg, this);
  if (r != 0) {
    error_messages_add(2, 1, "AVS_Measure returned error code " + std::to_string(r));
    // No message will come: the measurement has ended without data.
    measurement_in_progress = false;
    return false;
  }
  return true;
}

void Tavantes_parameters::handle_message(std::uint32_t message, std::uint64_t wparam, std::intptr_t) {
  if (message == as161_data_message) AVSDataIsHere(wparam);
}

void Tavantes_parameters::AVSDataIsHere(std::uint64_t wparam) {
  if (wparam != 0) {
    user_interaction_service().show_message(
        "Error", "Error in as161.dll - avs_measure. Error Code = " + std::to_string(wparam), message_kind::error);
    return;
  }
  measurement_in_progress = false;
  if (!library) return;
  for (std::uint8_t c = 0; c < TotalChannels && c < ScopeData.size(); ++c) {
    library->AVS_GetScopeData(c, ScopeData[c].data());
    library->AVS_GetSaturatedPixels(c, SaturatedData[c].data());
  }
}

void Tavantes_parameters::processdata() {
  if (!hardware_check || ScopeData.empty()) return;
  std::int32_t pixel = 0;
  if (!integer_from_string(trim(edtPixnr), pixel)) {
    user_interaction_service().show_message("Error", "'" + edtPixnr + "' is not a valid integer value.",
                                            message_kind::error);
    return;
  }
  for (int c = 0; c < as161_max_channels; ++c) {
    std::string& field = counts_fields[static_cast<std::size_t>(c)];
    if (c >= TotalChannels) continue;
    const std::int32_t a = startpix[static_cast<std::size_t>(c)], b = stoppix[static_cast<std::size_t>(c)];
    field = pixel >= a && pixel <= b ? fixed2(ScopeData[static_cast<std::size_t>(c)][static_cast<std::size_t>(pixel - a)])
                                     : "o.r.";
  }
  Series1.clear();
  spectrum_table.clear();
  std::uint64_t saturated = 0;
  const std::int32_t a = startpix[0], b = stoppix[0];
  const auto& counts = ScopeData[0];
  const auto& flags = SaturatedData[0];
  const auto& w = wlarray[0];
  for (std::int32_t i = 0; i <= b - a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double x = w[static_cast<std::size_t>(a + i)], y = counts[k];
    Series1.push_back({x, y, i > 0 && flags[k] != 0 && flags[k - 1] != 0});
    spectrum_table.push_back(single_to_string(static_cast<float>(x), 10, 2) + " " +
                             single_to_string(static_cast<float>(y), 12, 5));
    saturated += flags[k];
  }
  std::ofstream out(hand_over_file(), std::ios::binary | std::ios::trunc);
  for (const std::string& line : spectrum_table) out << line << "\r\n";
  lblSaturated = saturated > 0;
}
