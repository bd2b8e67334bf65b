/*
 * Joins two devices of the device list into one spectrum, point by point, at a transition
 * position. The two members arrive either directly as objects or, after loading a configuration,
 * as list positions that wait until the list holds those devices. Acquiring, joining and opening a
 * member's window therefore first try to turn waiting positions into devices. The transition
 * exists as text and as number, and compute_transition keeps the two in step. The registration at
 * the end also hands each new device its list, without which no position can be resolved.
 */
#include "spectrometer_drivers/double_spectrometer.h"

#include "acquisition/device_list.h"
#include "core/spectral_units.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

Tdouble_spectrometer::Tdouble_spectrometer() : Tmain("Double spectrometer") {
  compute_transition();
  spectral_unit_label = unitstring_from_unit(spectral_unit);
}

// Text that is no number sets the transition to 0, so from then on points at x >= 0 come from
// s_high. The editor is rewritten from the number in both cases, so the rejected text is not
// parsed again by the next call.
void Tdouble_spectrometer::compute_transition() {
  float v = 0.0f;
  if (number_from_string(trim(transition_editor), v)) {
    transition = v;
  } else {
    user_interaction_service().show_message(
        "Information",
        "Error in computing the position of the spectral transition of the two spectrometers!\n\r"
        "Check the following expression: " + transition_editor,
        message_kind::information);
    transition = 0.0f;
  }
  transition_editor = single_to_string(transition, 10, 2);
}

void Tdouble_spectrometer::set_s_low(vexor_object* object) {
  if (auto* d = dynamic_cast<generic_spectrometer*>(object)) {
    s_low = d;
    spectrometer_1_button = d->name;
  }
}

void Tdouble_spectrometer::set_s_high(vexor_object* object) {
  if (auto* d = dynamic_cast<generic_spectrometer*>(object)) {
    s_high = d;
    spectrometer_2_button = d->name;
  }
}

// Gives -1 for a null device, for a missing list and for a device that is not in the list.
std::int32_t Tdouble_spectrometer::position_of(const generic_spectrometer* device) const {
  if (!device || !the_spectrometer_list) return -1;
  for (int i = 0; i < the_spectrometer_list->device_count(); ++i)
    if (the_spectrometer_list->device(i) == device) return i;
  return -1;
}

// While the device is not resolved, the waiting position is returned, so storing in that state
// writes the loaded position back instead of -1.
std::int32_t Tdouble_spectrometer::position_in_list_s_low() const {
  return s_low ? position_of(s_low) : pending_low_;
}
std::int32_t Tdouble_spectrometer::position_in_list_s_high() const {
  return s_high ? position_of(s_high) : pending_high_;
}

// Fills only empty members, so a device set by hand is not replaced. A position beyond the present
// end of the list stays pending: position 3 with two devices waits until device_count() is at
// least 4.
void Tdouble_spectrometer::resolve_pending_members() {
  if (!the_spectrometer_list) return;
  if (!s_low && pending_low_ >= 0 && pending_low_ < the_spectrometer_list->device_count()) {
    set_s_low(the_spectrometer_list->device(pending_low_));
    pending_low_ = -1;
  }
  if (!s_high && pending_high_ >= 0 && pending_high_ < the_spectrometer_list->device_count()) {
    set_s_high(the_spectrometer_list->device(pending_high_));
    pending_high_ = -1;
  }
}

void Tdouble_spectrometer::record_data() {
  resolve_pending_members();
  if (!s_low || !s_high) return;
  compute_transition();
  // The grid comes from the dev_ values that Range1Click copies from the range dialog.
  raw->set_range(dev_min, dev_max, dev_nop, dev_spec);
  const std::int32_t n = no_points;
  for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < y_data.size(); ++i) {
    // A single point sits at min, which avoids dividing by n - 1 = 0. With min 400, max 1000 and
    // 601 points, i = 400 gives x = 800, which at transition 800 already belongs to s_high.
    const float x = n > 1 ? min + static_cast<float>(i) * (max - min) / static_cast<float>(n - 1) : min;
    const float w = wavenumber_from_x(x);
    y_data[static_cast<std::size_t>(i)] = x < transition ? s_low->get_value(w) : s_high->get_value(w);
  }
  data_ready = true;
  update_plot();
}

void Tdouble_spectrometer::SpeedButton3Click() {
  resolve_pending_members();
  if (s_low) s_low->acquire();
  if (s_high) s_high->acquire();
  record_data();
}

void Tdouble_spectrometer::spectrometer_1_buttonClick() {
  resolve_pending_members();
  if (!s_low)
    user_interaction_service().show_message("Information", "No spectrometer assigned at the moment!",
                                            message_kind::information);
  else
    s_low->edit();
}

void Tdouble_spectrometer::spectrometer_2_buttonClick() {
  resolve_pending_members();
  if (!s_high)
    user_interaction_service().show_message("Information", "No spectrometer assigned at the moment!",
                                            message_kind::information);
  else
    s_high->edit();
}

void Tdouble_spectrometer::Range1Click() {
  do_range_dialog(0);
  spectral_unit_label = unitstring_from_unit(spectral_unit);
  dev_min = min, dev_max = max, dev_nop = no_points, dev_spec = spectral_unit;
}

void Tdouble_spectrometer::store_config(object_stream& s) {
  Tmain::store_config(s);
  // Takes over text typed since the last join, so the stored number matches the editor.
  compute_transition();
  s.write_f32(transition);
  s.write_i32(position_in_list_s_low());
  s.write_i32(position_in_list_s_high());
}

void Tdouble_spectrometer::load_config(object_stream& s) {
  Tmain::load_config(s);
  transition = s.read_f32();
  transition_editor = single_to_string(transition, 10, 2);
  // Must precede resolve_pending_members, which would skip a member that still points to a device.
  s_low = s_high = nullptr;
  pending_low_ = s.read_i32();
  pending_high_ = s.read_i32();
  resolve_pending_members();
  spectral_unit_label = unitstring_from_unit(spectral_unit);
}

two_spectrometer_array::two_spectrometer_array(void* parent_window)
    : window_adapter<Tdouble_spectrometer>("Double spectrometer", "Double spectrometer", 1,
                                           std::make_unique<Tdouble_spectrometer>(), parent_window) {
  channel_names = {"Joined spectrum"};
}

void register_double_device_type() {
  object_types().add(device_family, "Double spectrometer", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<two_spectrometer_array>();
  });
  nv_spectrometer_list::add_creation_step("Double spectrometer", [](generic_spectrometer& d, nv_spectrometer_list& l) {
    if (auto* self = dynamic_cast<two_spectrometer_array*>(&d)) self->the_window->the_spectrometer_list = &l;
  });
}
