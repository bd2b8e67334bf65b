#include "spectrometer_drivers/avantes_main.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/asked_numbers.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/numeric_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/column_text_import.h"
#include "spectra/spectrum_statistics.h"

namespace {
void vis_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}
}  // namespace

Tavantes_spectrometer::Tavantes_spectrometer(std::string caption) : Tmain(std::move(caption)) {
  the_parameters = std::make_unique<Tavantes_parameters>();
  Initialize_spectrometer();
}

Tavantes_spectrometer::~Tavantes_spectrometer() = default;

bool Tavantes_spectrometer::Initialize_spectrometer() {
  const Tavantes_parameters& p = *the_parameters;
  dev_spec = spec_unit_type::nanometer;
  if (p.hardware_check && !p.wlarray.empty()) {
    dev_nop = p.stoppix[0] - p.startpix[0] + 1;
    dev_min = static_cast<float>(p.wlarray[0][p.startpix[0]]);
    dev_max = static_cast<float>(p.wlarray[0][p.stoppix[0]]);
  } else {
    vis_message("Hardware check failed!");
    dev_min = 400.0f;
    dev_max = 1000.0f;
    dev_nop = 1024;
  }
  initialize_subobjects();
  if (!p.hardware_check) {
    error_messages_add(1, 1, "Initialization of spectrometer failed!");
    error_messages_show_messages();
  }
  spectrometer_ready = true;
  return p.hardware_check;
}

void Tavantes_spectrometer::record_data() {
  if (!spectrometer_ready) {
    vis_message("Spectrometer " + object_name + " not initialized!");
    return;
  }
  if (placeholder_while_busy()) return;
  // Without a spectrometer nothing is measured (no earlier hand-over file is
  // passed off as a new spectrum).
  if (!the_parameters->hardware_check) {
    vis_message(the_parameters->library ? "Spectrometer " + object_name + ": no Avantes spectrometer found."
                                        : library_missing_text(object_name, "as161"));
    return;
  }
  busy = true;
  data_ready = false;
  raw_spectrum();
  if (data_ready) data_smoothing(*this, min, max, 3);
  update_plot();
}

void Tavantes_spectrometer::raw_spectrum() {
  Tavantes_parameters& p = *the_parameters;
  if (!p.do_a_measurement()) {
    busy = false;
    return;
  }
  int waited = 0;
  while (p.measurement_in_progress && waited < 500) {
    delay_processing_messages(100);
    ++waited;
  }
  if (p.measurement_in_progress) {
    // No answer within 50 s: the measurement ends without data.
    error_messages_add(2, 1, "No response from spectrometer hardware!");
    p.measurement_in_progress = false;
    busy = false;
    return;
  }
  p.processdata();
  take_avantes_data();
}

void Tavantes_spectrometer::take_avantes_data() {
  const std::string file = Tavantes_parameters::hand_over_file();
  std::string error;
  bool too_large = false;
  if (const auto text = read_file_text(file, measurement_file_limit, &error, &too_large)) {
    import_messages messages;
    if (std::optional<spectrum_grid> g = import_xy_text(*text, 0, xy_column_point_limit, file, messages)) {
      const auto n = static_cast<std::int32_t>(g->values.size());
      raw->set_range(g->min, g->max, n, spec_unit_type::nanometer);
      raw->set_data(g->min, g->max, std::move(g->values));
    } else {
      messages.show();
    }
  } else if (too_large) {
    error_messages_add(2, 1, error);
  }
  if (typ >= measure_sample && typ <= measure_background) take_raw_data();
  busy = false;
  data_ready = true;
  export_data();
}

void Tavantes_spectrometer::edit_parameters() {
  spectrometer_ready = true;
  Tavantes_parameters& p = *the_parameters;
  struct entry {
    const char* title;
    const char* prompt;
    std::uint32_t& value;
    std::string& field;
  };
  const auto refused = [](const std::string& answer) {
    return "Error! The new value " + answer + " has not been accepted. Please try again!";
  };
  for (const entry& e : {entry{"Avantes Vis: Integration time", "Change integration time [ms]: ", p.inttime, p.edtInttime},
                         entry{"Avantes Vis: Number of scans", "Number of scans to average: ", p.avg, p.edtAvg}}) {
    const auto v =
        ask_integer(e.title, e.prompt, std::to_string(e.value), 1, INT32_MAX, refusals_saying(refused, "Information"));
    if (!v) continue;
    e.value = static_cast<std::uint32_t>(*v);
    e.field = std::to_string(*v);
  }
}

void Tavantes_spectrometer::Parameters1Click() { the_parameters->show(); }

void Tavantes_spectrometer::store_config(object_stream& s) {
  Tmain::store_config(s);
  if (!generation_from(program_object_version, gate_avantes_vis_settings)) return;
  s.write_i32(static_cast<std::int32_t>(the_parameters->inttime));
  s.write_i32(static_cast<std::int32_t>(the_parameters->avg));
}

void Tavantes_spectrometer::load_config(object_stream& s) {
  Tmain::load_config(s);
  if (!generation_from(file_object_version, gate_avantes_vis_settings)) return;
  // A value below 1 from a damaged file keeps the device measurable.
  const std::int32_t t = std::max(s.read_i32(), 1), n = std::max(s.read_i32(), 1);
  Tavantes_parameters& p = *the_parameters;
  p.inttime = static_cast<std::uint32_t>(t);
  p.avg = static_cast<std::uint32_t>(n);
  p.edtInttime = std::to_string(t);
  p.edtAvg = std::to_string(n);
}

avantes_vis::avantes_vis(void* parent_window)
    : window_adapter<Tavantes_spectrometer>("Avantes Vis", "Dummy name", 1, std::make_unique<Tavantes_spectrometer>(),
                                            parent_window) {
  channel_names = {"Reflectance"};
}

void register_avantes_vis_device_type() {
  object_types().add(device_family, "Avantes Vis", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<avantes_vis>();
  });
}
