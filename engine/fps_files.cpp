// Fit parameter set files (".fps", ".fp2", ".fp").

#include "engine/fps_files.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/text_routines.h"
#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "core/stream_strings.h"
#include "core/user_interaction.h"
#include "engine/configuration_file.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "optical_constants/imported_dielectric_function.h"
#include "fitting/master_list.h"
#include "simulation/spectra_list.h"
#include "spectra/field_base.h"

namespace {

// Reads a fit parameter set into the open configuration and writes one from it. Reading has two
// stages: parse turns the bytes into a parsed_set while only looking at the configuration, then
// apply stores the present state, runs apply_steps and puts that state back if a step throws.
// Errors travel as exceptions up to apply_fit_parameter_set, which turns them into false and a
// text. The writer, fit_parameter_set_bytes, must emit the fields in exactly the order in which
// parse reads them, since the stream carries no field names. Nested objects are read and written
// under a generation set for the duration of the work.
constexpr long double gate_fps_weight = 2.85L;
// A set of generation 3.0, for example, lies past the weight gate at 2.85 but before this one, so
// it holds spectrum weights and no interval fields. Writer and reader both test the same two
// constants; changing one shifts the fields expected in existing files.
constexpr long double gate_fps_interval = 4.7L;

// Sets file_object_version for one read and restores it on every way out.
struct file_generation_scope {
  float saved;
  explicit file_generation_scope(float g) : saved(file_object_version) { file_object_version = g; }
  ~file_generation_scope() { file_object_version = saved; }
};

// The grid and plot parameters of a material of either form, or none.
struct material_view {
  float* min = nullptr;
  float* max = nullptr;
  std::int32_t* no_points = nullptr;
  spec_unit_type* unit = nullptr;
  xy_plotparameter_object* real = nullptr;
  xy_plotparameter_object* imag = nullptr;
  // Hides which of the two material classes is behind the view. The lambda holds a bare pointer,
  // as do the other members, so a view must not outlive its material.
  std::function<void(float, float, std::int32_t, spec_unit_type)> set_range;
};

// Tries the two material classes in turn. A material that lacks one of its plot parameter objects
// also gives nothing, so callers may dereference real and imag without a test.
std::optional<material_view> material_of(vexor_object* o) {
  material_view v;
  if (auto* t = dynamic_cast<TDielectric_function*>(o)) {
    v = {&t->min, &t->max, &t->no_points, &t->spectral_unit, t->plotpara_real.get(), t->plotpara_imag.get(),
         [t](float a, float b, std::int32_t n, spec_unit_type u) { t->set_range(a, b, n, u); }};
  } else if (auto* n = dynamic_cast<nv_dielectric_function*>(o)) {
    v = {&n->min, &n->max, &n->no_points, &n->spectral_unit, n->plotpara_real.get(), n->plotpara_imag.get(),
         [n](float a, float b, std::int32_t k, spec_unit_type u) { n->set_range(a, b, k, u); }};
  } else {
    return std::nullopt;
  }
  if (!v.real || !v.imag) return std::nullopt;
  return v;
}

struct material_record {
  // Position in the material list, not in parsed_set::materials. The two differ once parse skips a
  // material: with three materials of which the second has no view, the records carry the indices
  // 0 and 2.
  int index = 0;
  float min = 0, max = 0;
  std::int32_t np = 0;
  std::unique_ptr<xy_plotparameter_object> real, imag;
  std::uint8_t unit = 0;
};

struct spectrum_record {
  float min = 0, max = 0;
  std::int32_t np = 0;
  std::unique_ptr<xy_plotparameter_object> plot;
  std::uint8_t unit = 0;
  // Tells apply_steps whether to touch the weight at all. When it is false the spectrum keeps its
  // present weight instead of getting the default 1.0.
  bool has_weight = false;
  float weight = 1.0f;
  bool has_interval = false;
  bool interval_amplitude_fit = false;
  float interval_amplitude_base_length = 100.0f;
};

struct parameter_record {
  fit_parameter_binding binding;
  float range_min = 0, range_max = 0;
  std::int32_t var_mode = 0;
  std::string short_name;
  float factor = 1.0f;
  std::int32_t decimals = 2;
  std::string formula;
};

// Holds everything read from a set until the whole of it has been accepted. Spectra need no index
// because parse adds one record per spectrum, in list order.
struct parsed_set {
  std::vector<material_record> materials;
  std::vector<spectrum_record> spectra;
  std::vector<parameter_record> parameters;
  // The pre-fit block in its stored form, replayed into the real list by apply_steps. It has to be
  // read under the generation kept below.
  std::vector<std::uint8_t> prefit_bytes;
  bool has_prefit = false;
  float generation = 2.0f;
};

std::unique_ptr<xy_plotparameter_object> read_plot(object_stream& s) {
  auto p = std::make_unique<xy_plotparameter_object>();
  p->load_config(s);
  return p;
}

// Whether a binding names an object of the open configuration.
bool binding_fits(TVEXOR_98_main& m, const fit_parameter_binding& b) {
  // Accepts 0 to n - 1: with three materials, 2 passes while 3 and -1 are refused. An empty list
  // accepts nothing.
  auto in = [](std::int32_t i, int n) { return i >= 0 && i < n; };
  fit_source_lists& src = m.fit_sources();
  switch (b.kind) {
    case fit_source_none: return true;
    case fit_source_material: return in(b.object_index, src.material_count());
    // The index test must come first, as the short circuit keeps src.material from being called
    // with an index outside the list.
    case fit_source_susceptibility:
      return in(b.object_index, src.material_count()) &&
             in(b.sub_index, src.term_count(src.material(b.object_index)));
    case fit_source_layer: return in(b.object_index, m.stacks->no_layers());
    case fit_source_spectrum: return in(b.object_index, m.the_spectra->count());
    case fit_source_master: return in(b.object_index, m.masters->no_masters());
    case fit_source_layer_stack: return in(b.object_index, m.stacks->item_count());
    default: return false;
  }
}

// A grid of the set: refused unless its count is from 0 to the limit and its
// ends are finite numbers.
void check_grid(const char* what, int index, float min, float max, std::int32_t np) {
  const std::string which = std::string(what) + " " + std::to_string(index + 1);
  if (np < 0 || np > fit_set_point_limit)
    throw stream_error("Error loading fit parameter set: " + which + " asks for " + std::to_string(np) +
                       " points (from 0 to " + std::to_string(fit_set_point_limit) + " are allowed)");
  if (!std::isfinite(min) || !std::isfinite(max))
    throw stream_error("Error loading fit parameter set: the range of " + which + " is not a number");
}

parsed_set parse(TVEXOR_98_main& m, object_stream& s, fps_form form) {
  parsed_set p;
  p.generation = form == fps_form::fps ? s.read_f32() : 2.0f;
  // Only ".fps" carries a generation, so only this form can be refused as too new. The other two
  // keep the fixed 2.0.
  if (form == fps_form::fps && generation_is_newer(p.generation, configuration_generation_tolerance))
    throw stream_error("the set was written by a newer program");
  // Stays in force until parse returns or throws, so the plot parameters, bindings and pre-fit
  // block below are all read under the generation of the set.
  file_generation_scope scope(p.generation);
  const bool fps = form == fps_form::fps;

  const std::int32_t materials = s.read_i32();
  // Records are matched to objects by position alone, so a different count would give grids to the
  // wrong materials.
  if (materials != m.the_df_list->item_count())
    throw stream_error("Error: Number of dielectric function does in file does not match current configuration!");
  for (int i = 0; i < materials; ++i) {
    if (!material_of(m.the_df_list->the_list[static_cast<std::size_t>(i)].get())) {
      // Nothing may be read here: the ".fps" writer counts such a material but emits no bytes for
      // it. Reading a record would take the bytes of the next material and shift all that follows.
      if (fps) continue;
      throw stream_error("Error loading fit parameter set: Type of material object could not be identified!");
    }
    material_record r;
    r.index = i;
    r.min = s.read_f32();
    r.max = s.read_f32();
    r.np = s.read_i32();
    check_grid("material", i, r.min, r.max, r.np);
    r.real = read_plot(s);
    r.imag = read_plot(s);
    r.unit = s.read_u8();
    p.materials.push_back(std::move(r));
  }

  const std::int32_t spectra = s.read_i32();
  if (spectra != m.the_spectra->count())
    throw stream_error("Error: Number of spectra does in file does not match current configuration!");
  for (int i = 0; i < spectra; ++i) {
    spectrum_record r;
    r.min = s.read_f32();
    r.max = s.read_f32();
    r.np = s.read_i32();
    check_grid("spectrum", i, r.min, r.max, r.np);
    r.plot = read_plot(s);
    r.unit = s.read_u8();
    if (fps) {
      // Set for ".fps" of any generation. A set from before the interval gate therefore resets the
      // spectrum to the defaults, no amplitude fit and a base length of 100, whereas ".fp2" and
      // ".fp" leave both values alone.
      r.has_interval = true;
      if (generation_from(p.generation, gate_fps_weight)) {
        r.has_weight = true;
        r.weight = s.read_f32();
      }
      if (generation_from(p.generation, gate_fps_interval)) {
        r.interval_amplitude_fit = s.read_bool();
        r.interval_amplitude_base_length = s.read_f32();
      }
    }
    p.spectra.push_back(std::move(r));
  }

  const std::int32_t parameters = s.read_count32(28, "fit parameters");
  for (int i = 0; i < parameters; ++i) {
    parameter_record r;
    r.binding = fit_parameter_binding::read(s);
    // Checked while reading, so that a set made for another configuration is refused before the
    // present fit parameters are cleared.
    if (!binding_fits(m, r.binding))
      throw stream_error("fit parameter " + std::to_string(i + 1) + " refers to an object the configuration lacks");
    r.range_min = s.read_f32();
    r.range_max = s.read_f32();
    // The forms differ in the tail of each record: ".fp" ends after the two limits, ".fp2" adds
    // mode and formula, and ".fps" puts short name, factor and decimals between these two.
    if (form != fps_form::fp98) r.var_mode = s.read_i32();
    if (fps) {
      r.short_name = read_short_string(s, 30);
      r.factor = s.read_f32();
      r.decimals = s.read_i32();
    }
    if (form != fps_form::fp98) r.formula = read_checked_stream_string(s);
    p.parameters.push_back(std::move(r));
  }

  if (fps) {
    const std::size_t start = s.position();
    // The block has no length in front, so its end is found by loading it into a throwaway list.
    // This also brings out a damaged block before anything changes; the bytes passed over are then
    // kept for the real list.
    Tfit_parameter_list probe(nullptr);
    probe.load_prefit_settings_from_stream(s);
    p.prefit_bytes.assign(s.bytes().begin() + static_cast<std::ptrdiff_t>(start),
                          s.bytes().begin() + static_cast<std::ptrdiff_t>(s.position()));
    p.has_prefit = true;
  }
  return p;
}

// Changes the configuration step by step and may throw halfway, so it must be called through
// apply, which holds the state to return to.
void apply_steps(TVEXOR_98_main& m, parsed_set& p, fps_form form) {
  for (auto& r : p.materials) {
    // Dereferenced below without a test because parse makes records only for materials that have a
    // view, and the material list is not altered in between.
    auto v = material_of(m.the_df_list->the_list[static_cast<std::size_t>(r.index)].get());
    v->real->copy_from_object(*r.real);
    v->imag->copy_from_object(*r.imag);
    v->set_range(r.min, r.max, r.np, static_cast<spec_unit_type>(r.unit));
  }
  for (std::size_t i = 0; i < p.spectra.size(); ++i) {
    TSpectrum_simulation* sp = m.the_spectra->spectrum(static_cast<int>(i));
    auto& r = p.spectra[i];
    if (sp->plotpara) sp->plotpara->copy_from_object(*r.plot);
    if (sp->plotpara_bu) sp->plotpara_bu->copy_from_object(*r.plot);
    sp->set_range(r.min, r.max, r.np, static_cast<spec_unit_type>(r.unit));
    if (r.has_weight) sp->spectrum_weight = r.weight;
    if (r.has_interval) {
      sp->interval_amplitude_fit = r.interval_amplitude_fit;
      sp->interval_amplitude_base_length = r.interval_amplitude_base_length;
    }
  }
  Tfit_parameter_list& list = *m.the_fit_parameters;
  {
    // The set replaces the fit parameters and is not merged with them; a set with none leaves the
    // list empty.
    list.clear();
    for (auto& r : p.parameters) {
      const auto& b = r.binding;
      fit_parameter* fp = list.new_fit_parameter(b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
      // binding_fits does not look at third_index or parameter, so a binding that passed it can
      // still fail here. By now grids are changed and the old list is gone, and the throw makes
      // apply restore both.
      if (!fp) throw stream_error("a fit parameter could not be created");
      fp->range_min = r.range_min;
      fp->range_max = r.range_max;
      if (form != fps_form::fp98) {
        fp->var_mode = r.var_mode;
        fp->formula = r.formula;
      }
      if (form == fps_form::fps) {
        fp->short_name = r.short_name;
        fp->factor = r.factor;
        fp->decimals = r.decimals;
      }
    }
    if (p.has_prefit) {
      // The scope opened in parse has ended, so the generation of the set must be put in force
      // again for the bytes to be read as they were the first time.
      file_generation_scope scope(p.generation);
      object_stream prefit(p.prefit_bytes);
      list.load_prefit_settings_from_stream(prefit);
    }
  }
}

// The materials and spectra a set changes, each stored as it is; put back
// when a later step of applying the set fails.
class grid_snapshot {
 public:
  // Stores at the program's own generation, which put_back sets again for reading. The pointer is
  // not owned: the object must stay in its list until then, which holds because apply_steps alters
  // materials and spectra in place.
  void take(vexor_object* o) {
    generation_override at_this_generation(program_object_version);
    object_stream s;
    o->store_config(s);
    taken_.push_back({o, s.take_bytes()});
  }
  void put_back() {
    file_generation_scope scope(program_object_version);
    for (auto& [o, bytes] : taken_) {
      object_stream s(bytes);
      // Caught for each object, so that one that cannot be restored is reported and the others
      // still get their state back.
      try {
        o->load_config(s);
      } catch (const std::exception& e) {
        message_board_message(std::string("Error restoring ") + o->object_name + ": " + e.what());
      }
    }
  }

 private:
  std::vector<std::pair<vexor_object*, std::vector<std::uint8_t>>> taken_;
};

void apply(TVEXOR_98_main& m, parsed_set& p, fps_form form) {
  grid_snapshot grids;
  // Every snapshot is taken before the first change. Materials without a record are left out, as
  // apply_steps does not touch them.
  for (auto& r : p.materials) grids.take(m.the_df_list->the_list[static_cast<std::size_t>(r.index)].get());
  for (std::size_t i = 0; i < p.spectra.size(); ++i) grids.take(m.the_spectra->spectrum(static_cast<int>(i)));
  Tfit_parameter_list& list = *m.the_fit_parameters;
  const std::vector<std::uint8_t> snapshot = list.object_file_bytes();
  try {
    apply_steps(m, p, form);
  } catch (...) {
    // Takes any text from restoring the list, so that the rethrown exception, the reason the set
    // failed, is what reaches the user.
    std::string ignored;
    list.read_object_file_bytes(snapshot, &ignored, configuration_generation_tolerance);
    grids.put_back();
    throw;
  }
}

// Counterpart of the material part of parse: ends, point count, real and imaginary plot
// parameters, then the unit as one byte.
void write_material(object_stream& s, const material_view& v) {
  s.write_f32(*v.min);
  s.write_f32(*v.max);
  s.write_i32(*v.no_points);
  v.real->store_config(s);
  v.imag->store_config(s);
  s.write_u8(static_cast<std::uint8_t>(*v.unit));
}

}  // namespace

fps_form fps_form_of(const std::string& file_name) {
  // Case does not matter and only the last extension counts: "A.FPS" is taken as fps, while
  // "a.fps.bak" gives other.
  const std::string ext = lower_case(std::filesystem::path(file_name).extension().string());
  if (ext == ".fps") return fps_form::fps;
  if (ext == ".fp2") return fps_form::fp2;
  if (ext == ".fp") return fps_form::fp98;
  return fps_form::other;
}

std::vector<std::uint8_t> fit_parameter_set_bytes(TVEXOR_98_main& m, fps_form form) {
  if (form == fps_form::other) return {};
  const float generation =
      form == fps_form::fps ? program_object_version : (form == fps_form::fp2 ? 2.0f : 1.0f);
  // Covers all the nested store calls below, so the plot parameters and bindings are written in
  // the layout of the chosen form.
  generation_override o(generation);
  object_stream s;
  if (form == fps_form::fps) s.write_f32(generation);
  // Counts all materials, also those that get no record, because parse compares this number with
  // the whole list.
  s.write_i32(m.the_df_list->item_count());
  for (auto& item : m.the_df_list->the_list) {
    if (auto v = material_of(item.get())) {
      write_material(s, *v);
    } else if (form != fps_form::fps) {
      message_board_message("Error saving fit parameter set: Material object has unexpected type!");
    }
  }
  s.write_i32(m.the_spectra->count());
  for (int i = 0; i < m.the_spectra->count(); ++i) {
    TSpectrum_simulation* sp = m.the_spectra->spectrum(i);
    s.write_f32(sp->min);
    s.write_f32(sp->max);
    s.write_i32(sp->no_points);
    // A spectrum without plot parameters still gets a default record, since parse expects one for
    // each spectrum.
    if (sp->plotpara) sp->plotpara->store_config(s);
    else xy_plotparameter_object().store_config(s);
    s.write_u8(static_cast<std::uint8_t>(sp->spectral_unit));
    if (form == fps_form::fps) {
      if (generation_from(generation, gate_fps_weight)) s.write_f32(sp->spectrum_weight);
      if (generation_from(generation, gate_fps_interval)) {
        s.write_bool(sp->interval_amplitude_fit);
        s.write_f32(sp->interval_amplitude_base_length);
      }
    }
  }
  Tfit_parameter_list& list = *m.the_fit_parameters;
  s.write_i32(list.no_fit_parameters());
  for (int i = 0; i < list.no_fit_parameters(); ++i) {
    const fit_parameter& fp = *list.item(i);
    list.stored_binding(fp).store(s);
    s.write_f32(fp.range_min);
    s.write_f32(fp.range_max);
    if (form != fps_form::fp98) s.write_i32(fp.var_mode);
    if (form == fps_form::fps) {
      write_short_string(s, fp.short_name, 30);
      s.write_f32(fp.factor);
      s.write_i32(fp.decimals);
    }
    if (form != fps_form::fp98) save_string_to_stream(fp.formula, s);
  }
  // Must stay last: parse starts reading this block right after the final fit parameter.
  if (form == fps_form::fps) list.store_prefit_settings_to_stream(s);
  return s.take_bytes();
}

bool apply_fit_parameter_set(TVEXOR_98_main& m, const std::vector<std::uint8_t>& bytes, fps_form form,
                             std::string* error) {
  // An unknown extension counts as success with nothing read or changed, and *error stays as it
  // was.
  if (form == fps_form::other) return true;
  try {
    object_stream s(bytes);
    parsed_set p = parse(m, s, form);
    apply(m, p, form);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

// ---------------------------------------------------------------------------
// The main window's operations

bool TVEXOR_98_main::load_fit_parameter_set(const std::string& file_name, std::string* reason) {
  // Returns before the file is opened and without the updates at the end, so a running fit keeps
  // its parameters and grids.
  if (fit.fitting) {
    report_error("Error: You tried to load a new fit parameter set during a fit!");
    if (reason) *reason = "a fit runs";
    return false;
  }
  std::string error;
  bool ok = false;
  // If the read fails, ok stays false and error holds the text of the reader, so both kinds of
  // failure are reported in one place below.
  if (auto bytes = read_file_bytes(file_name, fit_parameter_set_file_limit, &error)) ok = apply_fit_parameter_set(*this, *bytes, fps_form_of(file_name), &error);
  if (!ok) {
    if (reason) *reason = error.empty() ? std::string("the file could not be read") : error;
    message_board_message("Error reading fit parameter set " + file_name + (error.empty() ? "" : ": " + error));
    message_board().set_visible(true);
  }
  // Runs after a refusal too, because a set that failed while being applied has changed objects
  // and put them back, and the data and plot must follow.
  update_data();
  drawing().paint_mode = 10;
  update_plot();
  return ok;
}

bool TVEXOR_98_main::store_fit_parameter_set(const std::string& file_name) {
  const auto bytes = fit_parameter_set_bytes(*this, fps_form_of(file_name));
  std::string error;
  // The set is complete in memory before the file is written, so an exception while it is being
  // built leaves an existing file untouched.
  if (!save_file_atomically(file_name, bytes, &error)) {
    report_error("The fit parameter set " + file_name + " could not be saved: " + error);
    return false;
  }
  return true;
}
