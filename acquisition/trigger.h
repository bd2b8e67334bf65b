#pragma once
// The trigger: at every automation step it evaluates its formula (all
// variables 0) and runs the next script of its "above" list when the value
// exceeds the threshold, else the next of its "below" list; each list is
// worked through in a cycle, one script per step. A formula that does not
// parse gives infinity, which is above every finite threshold.
//
// Stored after the device: value, threshold Single | formula | first
// "above" and first "below" script names (stream strings) | > 4.05: active
// u8 | > 4.17: below count int32 and names 1.., above count int32 and names
// 1... The running indices are not stored.

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"

inline constexpr long double gate_trigger_active = 4.05L;
inline constexpr long double gate_trigger_lists = 4.17L;

class zamp_trigger : public generic_spectrometer, public trigger_device_role {
 public:
  explicit zamp_trigger(void* parent_window = nullptr);

  float value = 0.0f;
  float threshold = 0.0f;
  std::string formula;
  bool active = true;
  std::int32_t trigger_count_above = 0, trigger_count_below = 0;
  std::int32_t trigger_count_above_max = 1, trigger_count_below_max = 1;
  std::vector<std::string> scripts_above_threshold{""}, scripts_below_threshold{""};

  void set_trigger_count_above_max(std::int32_t n);
  void set_trigger_count_below_max(std::int32_t n);
  void trigger() override;
  void compute_value();
  bool object_command(const std::string& object_name, const std::string& command) override;
  std::string name_of_spectrum(int channel) override { return channel == 1 ? "Reflectance" : std::string(); }
  // The trigger dialog as texts: formula, threshold, the "below" and the
  // "above" names one a line. False (nothing changed) when the threshold is
  // no number.
  bool apply_dialog(const std::string& formula_text, const std::string& threshold_text,
                    const std::string& below_lines, const std::string& above_lines, bool active_box);
  void edit() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

void register_trigger_device_type();
