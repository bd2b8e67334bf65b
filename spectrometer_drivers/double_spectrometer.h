#pragma once
// The double spectrometer joins the spectra of two devices of the device
// list at a transition position: a point at x < transition takes the value
// of the first device (s_low) at its wavenumber, a point at x >= transition
// that of the second (s_high). The members are not made to measure by the
// join; "Acquire" measures both and then joins.
//
// Stored after the window base: transition (Single), the list positions of
// s_low and s_high (int32, -1 for none). A position that names a device
// further down the list is resolved once that device exists.

#include <string>

#include "spectrometer_drivers/driver_adapters.h"

class nv_spectrometer_list;

class Tdouble_spectrometer : public Tmain {
 public:
  Tdouble_spectrometer();

  std::string spectrometer_1_button = "Spectrometer 1", spectrometer_2_button = "Spectrometer 2";
  std::string spectral_unit_label;
  std::string transition_editor = "800";
  generic_spectrometer* s_low = nullptr;
  generic_spectrometer* s_high = nullptr;
  nv_spectrometer_list* the_spectrometer_list = nullptr;
  float transition = 800.0f;

  void compute_transition();
  void set_s_low(vexor_object* object);
  void set_s_high(vexor_object* object);
  std::int32_t position_in_list_s_low() const;
  std::int32_t position_in_list_s_high() const;
  void record_data() override;
  void SpeedButton3Click();
  void spectrometer_1_buttonClick();
  void spectrometer_2_buttonClick();
  void Range1Click();

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  std::int32_t position_of(const generic_spectrometer* device) const;
  void resolve_pending_members();
  std::int32_t pending_low_ = -1, pending_high_ = -1;
};

class two_spectrometer_array : public window_adapter<Tdouble_spectrometer> {
 public:
  explicit two_spectrometer_array(void* parent_window = nullptr);
  void import_correction_spectrum(const std::string&, int, int, float) override {}
};

void register_double_device_type();
