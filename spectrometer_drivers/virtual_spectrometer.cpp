/*
 * Simulates an array spectrometer from four formulas: dark signal, light source, detector
 * sensitivity and alignment. record_data evaluates them over the dev_ range with randomly drawn
 * parameters, builds dark, reference and raw spectra, and combines these into the final spectrum,
 * which the device classes hand on through export_spectrum. The sample is a stored field that
 * get_simulated_spectrum can replace before a recording. Formulas, parameters and dev_ values are
 * shared state: the dialogs and load_config change them, and the next record_data works from them.
 */
#include "spectrometer_drivers/virtual_spectrometer.h"

#include <array>
#include <cmath>
#include <mutex>

#include "core/equation.h"
#include "core/generations.h"
#include "core/numeric_routines.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

void driver_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

constexpr const char* nl = "\n\r";

}  // namespace

// The sample starts as zeros over the default device range, so a recording gives a zero spectrum
// until load_config or take_simulated_spectrum supplies a sample.
Tvirtual_r_t::Tvirtual_r_t() : Tmain("Virtual spectrometer"), sample_spectrum(std::make_unique<Tgeneric_y_field>("Sample spectrum")) {
  sample_spectrum->set_range(dev_min, dev_max, dev_nop, dev_spec);
  sample_spectrum->set_data(dev_min, dev_max, std::vector<float>(static_cast<std::size_t>(dev_nop), 0.0f));
}

Tvirtual_r_t::~Tvirtual_r_t() = default;

// All four formulas must parse before anything is computed. If one fails, its message is shown,
// data_ready stays false, and dark, ref and raw remain zero, while the window's own spectrum is
// not recomputed. busy is cleared and the plot updated on either path.
void Tvirtual_r_t::record_data() {
  busy = true;
  data_ready = false;
  for (Tgeneric_y_field* f : {dark.get(), ref.get(), raw.get()}) {
    f->set_range(dev_min, dev_max, dev_nop, dev_spec);
    f->set_data(dev_min, dev_max, std::vector<float>(static_cast<std::size_t>(std::max(dev_nop, 0)), 0.0f));
  }
  equation::formula_ptr fd = equation::FunktionsAnalyse(dark_formula);
  equation::formula_ptr fs = equation::FunktionsAnalyse(light_source_formula);
  equation::formula_ptr fdet = equation::FunktionsAnalyse(detector_formula);
  equation::formula_ptr fa = equation::FunktionsAnalyse(alignment_formula);
  if (!fd) driver_message(std::string("Dark spectrum formula incorrect: ") + nl + dark_formula);
  if (!fs) driver_message(std::string("Light source spectrum formula incorrect: ") + nl + light_source_formula);
  if (!fdet) driver_message(std::string("Detector spectrum formula incorrect: ") + nl + detector_formula);
  if (!fa) driver_message(std::string("Alignment formula incorrect: ") + nl + alignment_formula);
  if (fd && fs && fdet && fa) {
    // Formulas see only x and their parameter C1; the five remaining arguments are passed as zero.
    const auto F = [](const equation::formula_tree* f, float x, float c1) {
      return static_cast<float>(equation::function_call(f, x, c1, 0, 0, 0, 0, 0).value);
    };
    const std::int32_t n = dev_nop;
    set_range(dev_min, dev_max, n, dev_spec);
    std::vector<float> dark_values(static_cast<std::size_t>(n)), ref_values(dark_values.size()),
        raw_values(dark_values.size()), result(dark_values.size());
    // The parameter is drawn once for the whole spectrum, not per point, so its scatter changes
    // the curve as a whole and adds no pixel noise.
    const float cd0 = random_gauss(dark_parameter, dark_parameter_sigma);
    for (std::int32_t i = 0; i < n; ++i) {
      // Points are located by wavenumber in 1/cm, but the formulas take the wavelength in nm:
      // 20000 1/cm gives x = 1e7 / 20000 = 500.
      const float x = 1e7f / dark->wavenumber_from_point(i);
      dark_values[static_cast<std::size_t>(i)] = F(fd.get(), x, cd0);
    }
    dark->set_values(dark_values);
    // Simulates one measurement as source x detector x alignment x factor + dark. It draws new
    // parameters on each call, so reference and sample differ by lamp, detector, alignment and
    // dark drift whenever the standard deviations are not zero.
    const auto draw_and_fill = [&](std::vector<float>& target, bool with_sample) {
      const float cd = random_gauss(dark_parameter, dark_parameter_sigma);
      const float cs = random_gauss(light_source_parameter, light_source_parameter_sigma);
      const float cdet = random_gauss(detector_parameter, detector_parameter_sigma);
      const float ca = random_gauss(alignment_parameter, alignment_parameter_sigma);
      for (std::int32_t i = 0; i < n; ++i) {
        const float w = dark->wavenumber_from_point(i);
        const float x = 1e7f / w;
        // The reference measurement sees the corr field in place of the sample, which is why the
        // final ratio is multiplied by corr again. Interpolating by wavenumber lets both fields
        // have a grid of their own.
        const float factor = with_sample ? sample_spectrum->interpol(w) : corr->interpol(w);
        target[static_cast<std::size_t>(i)] =
            F(fs.get(), x, cs) * F(fdet.get(), x, cdet) * F(fa.get(), x, ca) * factor + F(fd.get(), x, cd);
      }
    };
    draw_and_fill(ref_values, false);
    draw_and_fill(raw_values, true);
    ref->set_values(ref_values);
    raw->set_values(raw_values);
    for (std::int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const float w = wavenumber_from_point(i);
      // This is the separately recorded dark spectrum with its own draw, not the dark part inside
      // ref or raw. Dark drift therefore remains in both differences.
      const float d = dark->interpol(w);
      const float denominator = ref_values[k] - d;
      // With equal draws the ratio returns the sample: for a light product of 1000, dark 50, corr
      // 0.8 and sample 0.4, ref is 850 and raw 450, so (450 - 50) * 0.8 / (850 - 50) = 0.4. Points
      // with practically no reference signal get 0 instead of a division by zero.
      result[k] = std::fabs(denominator) >= 1e-10f ? (raw_values[k] - d) * corr->interpol(w) / denominator : 0.0f;
    }
    set_values(std::move(result));
    // Set only after the window holds the new spectrum, and before export_data is called.
    data_ready = true;
    export_data();
  }
  busy = false;
  update_plot();
}

// The order is four formulas, four mean values, four standard deviations, each group running dark,
// light source, detector, alignment. apply_parameter_texts and the prompts in edit_parameters rely
// on the same positions, so change all three together.
std::array<std::string, 12> Tvirtual_r_t::parameter_texts() const {
  const auto t = [](float v) { return trim(single_to_string(v, 10, -1)); };
  return {dark_formula,
          light_source_formula,
          detector_formula,
          alignment_formula,
          t(dark_parameter),
          t(light_source_parameter),
          t(detector_parameter),
          t(alignment_parameter),
          t(dark_parameter_sigma),
          t(light_source_parameter_sigma),
          t(detector_parameter_sigma),
          t(alignment_parameter_sigma)};
}

// Entries are taken one by one, not all or nothing. A formula is stored even when it does not
// parse, and record_data then refuses to compute; a number that cannot be read leaves the old
// value in place. An empty result means that every entry was accepted.
std::vector<std::string> Tvirtual_r_t::apply_parameter_texts(const std::array<std::string, 12>& texts) {
  std::vector<std::string> messages;
  static const char* const formula_errors[] = {
      "Error: Check formula for dark spectrum!", "Error: Check formula for light source spectrum!",
      "Error: Check formula for detector sensitivity!", "Error: Check formula for alignment factor!"};
  std::string* formulas[] = {&dark_formula, &light_source_formula, &detector_formula, &alignment_formula};
  for (int i = 0; i < 4; ++i) {
    *formulas[i] = texts[static_cast<std::size_t>(i)];
    if (!equation::FunktionsAnalyse(texts[static_cast<std::size_t>(i)])) messages.emplace_back(formula_errors[i]);
  }
  static const char* const number_errors[] = {
      "Error: Check mean value of dark spectrum parameter C1",
      "Error: Check mean value of light source parameter C1",
      "Error: Check mean value of detector spectrum parameter C1",
      "Error: Check mean value of alignment parameter C1",
      "Error: Check standard deviation value of dark spectrum parameter C1",
      "Error: Check standard deviation value of light source parameter C1",
      "Error: Check standard deviation value of detector spectrum parameter C1",
      "Error: Check standard deviation value of alignment parameter C1"};
  float* numbers[] = {&dark_parameter,       &light_source_parameter,       &detector_parameter,
                      &alignment_parameter,  &dark_parameter_sigma,         &light_source_parameter_sigma,
                      &detector_parameter_sigma, &alignment_parameter_sigma};
  for (int i = 0; i < 8; ++i) {
    float v = 0.0f;
    // Numbers follow the four formulas, hence the shift by 4: i = 4 reads texts[8], the standard
    // deviation of the dark parameter.
    if (number_from_string(trim(texts[static_cast<std::size_t>(4 + i)]), v))
      *numbers[i] = v;
    else
      messages.emplace_back(number_errors[i]);
  }
  return messages;
}

void Tvirtual_r_t::edit_parameters() {
  // The dialog's entries as input boxes; an unattended program takes the
  // current values and goes on.
  static const char* const prompts[] = {
      "Dark spectrum - Formula:", "Light source spectrum - Formula:", "Detector sensitivity - Formula:",
      "Alignment factor - Formula:", "Dark spectrum - Mean value parameter C1:",
      "Light source spectrum - Mean value parameter C1:", "Detector sensitivity - Mean value parameter C1:",
      "Alignment factor - Mean value parameter C1:", "Dark spectrum - Standard deviation parameter C1:",
      "Light source spectrum - Standard deviation parameter C1:",
      "Detector sensitivity - Standard deviation parameter C1:",
      "Alignment factor - Standard deviation parameter C1:"};
  std::array<std::string, 12> texts = parameter_texts();
  for (;;) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const auto answer = user_interaction_service().input_box("Virtual spectrometer parameters", prompts[i], texts[i]);
      // Cancelling any box drops the answers of this round, but entries applied in an earlier
      // round stay.
      if (!answer) return;
      texts[i] = *answer;
    }
    const auto messages = apply_parameter_texts(texts);
    for (const auto& m : messages) driver_message(m);
    // After an error the boxes come up again with the texts just entered. Without a user the loop
    // must end here, since the same answers would bring the same errors forever.
    if (messages.empty() || !user_interaction_service().interactive()) return;
  }
}

// The accepted range is copied to the dev_ values because record_data sets all its spectra from
// them; without the copy the next recording would return to the previous range.
void Tvirtual_r_t::Range1Click() {
  if (!do_range_dialog(0)) return;
  dev_min = min;
  dev_max = max;
  dev_nop = no_points;
  dev_spec = spectral_unit;
}

// Fields are written without names or tags, so load_config must read them in exactly this order:
// base window, formulas, means, standard deviations, sample. A field added on one side only would
// shift everything read after it.
void Tvirtual_r_t::store_config(object_stream& s) {
  Tmain::store_config(s);
  for (const std::string* f : {&dark_formula, &light_source_formula, &detector_formula, &alignment_formula})
    save_string_to_stream(*f, s);
  for (float v : {dark_parameter, light_source_parameter, detector_parameter, alignment_parameter,
                  dark_parameter_sigma, light_source_parameter_sigma, detector_parameter_sigma,
                  alignment_parameter_sigma})
    s.write_f32(v);
  sample_spectrum->store_config(s);
}

void Tvirtual_r_t::load_config(object_stream& s) {
  Tmain::load_config(s);
  for (std::string* f : {&dark_formula, &light_source_formula, &detector_formula, &alignment_formula})
    *f = load_string_from_stream(s);
  for (float* v : {&dark_parameter, &light_source_parameter, &detector_parameter, &alignment_parameter,
                   &dark_parameter_sigma, &light_source_parameter_sigma, &detector_parameter_sigma,
                   &alignment_parameter_sigma})
    *v = s.read_f32();
  sample_spectrum->load_config(s);
}

// ----- the devices -----

virtual_array_spectrometer::virtual_array_spectrometer(void* parent_window)
    : generic_spectrometer(parent_window), the_virtual_spectrometer(std::make_unique<Tvirtual_r_t>()) {
  type_spec = "Virtual array spectrometer";
  name = type_spec;
  no_spectra = 1;
  ellipsometry = false;
  the_virtual_spectrometer->object_name = name;
  // The device owns the window, and the window points back to it, so the pointer stays valid for
  // the window's whole life.
  the_virtual_spectrometer->the_boss = this;
  the_virtual_spectrometer->spectrometer_ready = true;
}

virtual_array_spectrometer::~virtual_array_spectrometer() = default;

void virtual_array_spectrometer::edit() { the_virtual_spectrometer->show(); }

bool virtual_array_spectrometer::accept_value(int column, const std::string& text) {
  return accept_name(*the_virtual_spectrometer, column, text);
}

void virtual_array_spectrometer::export_spectrum(float& x_min, float& x_max, std::int32_t& no_points,
                                                 spec_unit_type& unit, std::vector<float>& data, int channel) {
  // Only channel 1 carries data, matching no_spectra = 1.
  export_field(*the_virtual_spectrometer, x_min, x_max, no_points, unit, data, channel == 1);
}

void virtual_array_spectrometer::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  the_virtual_spectrometer->store_config(s);
}

void virtual_array_spectrometer::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  the_virtual_spectrometer->load_config(s);
  // The window has just read its own stored state, so its title is set again from the device name
  // and it is marked ready whatever was stored.
  the_virtual_spectrometer->object_name = name;
  the_virtual_spectrometer->spectrometer_ready = true;
}

get_simulated_spectrum::get_simulated_spectrum(void* parent_window) : virtual_array_spectrometer(parent_window) {
  type_spec = "Get simulated spectrum";
  name = type_spec;
  required_object_generation = 4.87f;
  // The base constructor has already given the window its own type name, so the new name must be
  // copied again.
  the_virtual_spectrometer->object_name = name;
}

// Replaces the sample that the next record_data measures; nothing is recomputed here. The number
// of points is the number of values, so 201 values from 400 to 800 nm lie 2 nm apart, independent
// of the device's own range.
void get_simulated_spectrum::take_simulated_spectrum(float x_min, float x_max, spec_unit_type unit,
                                                     const std::vector<float>& values) {
  Tgeneric_y_field& sample = *the_virtual_spectrometer->sample_spectrum;
  sample.set_range(x_min, x_max, static_cast<std::int32_t>(values.size()), unit);
  sample.set_data(x_min, x_max, values);
}

// The registered names equal the type_spec texts set in the constructors; keep each pair identical
// when renaming.
void register_virtual_device_types() {
  object_types().add(device_family, "Virtual array spectrometer", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<virtual_array_spectrometer>();
  });
  object_types().add(device_family, "Get simulated spectrum", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<get_simulated_spectrum>();
  });
}
