#include "core/master_parameters.h"

#include "core/equation.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {
// The colour field is stored above this generation, the fluctuation
// settings from this one on (a Single 2.68 lies above the decimal 2.68).
constexpr long double colour_generation = 2.25L;
constexpr long double fluctuation_generation = 2.68L;
}  // namespace

void master_parameter::load_config(object_stream& stream) {
  master_parameter loaded;  // creation defaults for what an older file lacks
  loaded.the_value = stream.read_f32();
  loaded.name = read_short_string(stream, name_capacity);
  loaded.decimals = stream.read_i32();
  if (generation_above(file_object_version, colour_generation)) loaded.color_in_list = stream.read_i32();
  if (generation_above(file_object_version, fluctuation_generation)) {
    loaded.fl_variation_range = stream.read_f32();
    loaded.fl_type = stream.read_i32();
    loaded.fl_range_type = stream.read_i32();
  }
  the_value = loaded.the_value;
  name = std::move(loaded.name);
  decimals = loaded.decimals;
  color_in_list = loaded.color_in_list;
  fl_variation_range = loaded.fl_variation_range;
  fl_type = loaded.fl_type;
  fl_range_type = loaded.fl_range_type;
}

void master_parameter::store_config(object_stream& stream) const {
  stream.write_f32(the_value);
  write_short_string(stream, name, name_capacity);
  stream.write_i32(decimals);
  if (generation_above(program_object_version, colour_generation)) stream.write_i32(color_in_list);
  if (generation_above(program_object_version, fluctuation_generation)) {
    stream.write_f32(fl_variation_range);
    stream.write_i32(fl_type);
    stream.write_i32(fl_range_type);
  }
}

bool master_parameter::accept_value(int i, const std::string& text) {
  switch (i) {
    case 1: {
      float v = 0;
      if (!number_from_string(text, v)) return false;
      the_value = v;
      return true;
    }
    case 2:
      name = utf8_substr(text, 0, name_capacity);
      return true;
    case 3: {
      std::int32_t d = 0;
      if (!integer_from_string(text, d)) return false;
      decimals = d;
      return true;
    }
    default: return false;
  }
}

void master_parameter::set_fit_parameter(int i, float the_fit_parameter_value) {
  if (i == 2)
    fl_variation_range = the_fit_parameter_value;
  else
    the_value = the_fit_parameter_value;
}

void master_parameter::get_fit_parameter(int i, float& best_value, int& external_decimals) const {
  if (i == 2) {
    best_value = fl_variation_range;
    external_decimals = 2;
  } else {
    best_value = the_value;
    external_decimals = decimals;
  }
}

std::string master_parameter::get_name(int i) const { return i == 2 ? name + " (fluctuation)" : name; }

void master_parameter::edit_fluctuation(fluctuation_dialog& dialog) {
  dialog.fill_controls(name, single_to_string(the_value, 10, decimals), single_to_string(fl_variation_range, 6, 2),
                       "", fl_type, fl_range_type);
  if (!dialog.show_modal()) return;
  fl_type = dialog.selected_type();
  fl_range_type = dialog.selected_range_type();
  const std::string text = dialog.range_text();
  float range = 0;
  if (number_from_string(text, range)) {
    fl_variation_range = range;
  } else {
    // A typing error does not lose the range in use.
    user_interaction_service().show_message(
        "Parameter fluctuation",
        "\"" + text + "\" is not a number. The fluctuation range of " + name + " stays " +
            trim(single_to_string(fl_variation_range, 6, 2)) + ".",
        message_kind::error);
  }
}

std::string master_parameter::fluctuation_info_string() const {
  std::string s = "Master parameter " + name + "  Current value: " + single_to_string(the_value, 10, decimals) +
                  "   Fluctuation range: " + single_to_string(fl_variation_range, 6, 2);
  if (fl_range_type == 0) s += "%";
  s += fl_type != 0 ? "   Gaussian distribution" : "   Equal distribution";
  return s;
}

void master_parameter::fl_backup_values() { fl_current_value_backup = the_value; }

void master_parameter::set_fluctuated_value(double v) {
  the_value = static_cast<float>(v);
  if (the_value < 0.0f) the_value = 0.0f;
}

// With backup b, range r and u uniform in [0, 1):
//   equal, percent:     (u r/50 + 1 - r/100) b   (uniform in [b - b r/100, b + b r/100))
//   equal, absolute:    2 u r + b - r            (uniform in [b - r, b + r))
//   Gaussian, percent:  gauss(b, b r/100)
//   Gaussian, absolute: gauss(b, r)
void master_parameter::fl_random_values() {
  const double b = fl_current_value_backup;
  const double r = fl_variation_range;
  double v = the_value;
  if (fl_type == 0) {
    const double u = equation::runtime_random();
    if (fl_range_type == 0) v = (u * r / 50.0 + 1.0 - r / 100.0) * b;
    if (fl_range_type == 1) v = 2.0 * u * r + b - r;
  } else if (fl_type == 1) {
    if (fl_range_type == 0) v = equation::runtime_gauss(b, b * r / 100.0);
    if (fl_range_type == 1) v = equation::runtime_gauss(b, r);
  }
  set_fluctuated_value(v);
}

// Upper end of the range: (1 + r/100) b in percent, b + r absolute.
void master_parameter::fl_hi_value() {
  const double b = fl_current_value_backup;
  const double r = fl_variation_range;
  double v = the_value;
  if (fl_range_type == 0) v = (r / 100.0 + 1.0) * b;
  if (fl_range_type == 1) v = b + r;
  set_fluctuated_value(v);
}

// Lower end of the range: (1 - r/100) b in percent, b - r absolute.
void master_parameter::fl_lo_value() {
  const double b = fl_current_value_backup;
  const double r = fl_variation_range;
  double v = the_value;
  if (fl_range_type == 0) v = (1.0 - r / 100.0) * b;
  if (fl_range_type == 1) v = b - r;
  set_fluctuated_value(v);
}

void master_parameter::fl_original_value() { the_value = fl_current_value_backup; }

void master_parameter::fl_restore_values() { the_value = fl_current_value_backup; }
