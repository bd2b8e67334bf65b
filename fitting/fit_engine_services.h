#pragma once
// What the fit parameters, the fit parameter list and the fit thread need
// from the engine main window: its source lists (materials and their terms,
// layers, layer stacks, spectra, master parameters), its recalculation and
// fit deviation, the fit settings and state it keeps, and the labels that
// show a running fit. The engine main window implements these interfaces;
// the fitting code only calls them, always on the model's thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class vexor_object;
class fit_object;
class susceptibility;
class master_parameter;
class workbook_service;

// Silver (192, 192, 192) as 0x00BBGGRR: the colour of cells whose object is missing.
inline constexpr std::uint32_t fit_colour_silver = 0xC0C0C0;

// ---------------------------------------------------------------------------
// The engine's source lists. Positions count from 0; lookups of an object
// that is not in its list give -1, positions outside a list give none.
class fit_source_lists {
 public:
  virtual ~fit_source_lists() = default;

  // Materials (form and plain families alike).
  virtual int material_count() = 0;
  virtual vexor_object* material(int position) = 0;
  virtual int material_position(const vexor_object* material) = 0;
  // Caption of a form material, object name of a plain one.
  virtual std::string material_caption(vexor_object* material) = 0;
  virtual std::uint32_t material_colour(vexor_object* material) = 0;

  // Model materials keep their terms in an ordered term list. Materials
  // without one answer 0 terms.
  virtual bool material_is_model(vexor_object* material) = 0;
  virtual int term_count(vexor_object* material) = 0;
  virtual susceptibility* term(vexor_object* material, int position) = 0;
  virtual int term_position(vexor_object* material, const susceptibility* term) = 0;
  // Marks the material's term list changed, so that the pipeline recomputes it.
  virtual void mark_terms_changed(vexor_object* material) = 0;

  // Master models: their own parameters 1 to 6, then the terms' parameters
  // counted through.
  virtual bool is_master_model(vexor_object* /*material*/) { return false; }
  // Resolves a counted-through number into the term, the term-relative number
  // and the inner term of a Kramers-Kronig term; false when no term owns it
  // (the model's own parameters 1 to 6).
  virtual bool resolve_master_model_parameter(vexor_object* /*material*/, int /*number*/, susceptibility*& /*term*/,
                                              int& /*term_relative*/, susceptibility*& /*inner*/) {
    return false;
  }
  // The inverse: the counted-through number of (parameter, term).
  virtual int master_model_counted_through(vexor_object* /*material*/, int parameter, susceptibility* /*term*/) {
    return parameter;
  }
  virtual std::uint32_t master_model_cell_colour(vexor_object* /*material*/, int /*column*/, int /*number*/) {
    return fit_colour_silver;
  }

  // Kramers-Kronig terms: the Kramers-Kronig material a term holds (none for
  // other terms), the term of that material that owns a parameter number and
  // the count of parameters before it, the inverse count, and its recalc.
  virtual vexor_object* kkr_material_of_term(susceptibility* /*term*/) { return nullptr; }
  virtual susceptibility* kkr_get_susceptibility(vexor_object* /*kkr_material*/, int /*number*/, int& /*offset*/) {
    return nullptr;
  }
  virtual int kkr_susceptibility_offset(vexor_object* /*kkr_material*/, const susceptibility* /*inner*/) { return 0; }
  virtual void kkr_recalc(vexor_object* /*kkr_material*/) {}
  // Term list colour.
  virtual std::uint32_t term_colour(susceptibility* term) = 0;

  // Layers, counted through all stacks in list order.
  virtual fit_object* layer(int position) = 0;
  virtual int layer_position(const fit_object* layer) = 0;
  virtual std::uint32_t layer_colour(fit_object* layer) = 0;
  // The name the layer list gives a layer (the selection dialog's line).
  virtual std::string layer_name(fit_object* /*layer*/) { return {}; }

  // Layer stacks.
  virtual int stack_count() = 0;
  virtual vexor_object* stack(int position) = 0;
  virtual int stack_position(const vexor_object* stack) = 0;

  // Simulated spectra.
  virtual int spectrum_count() = 0;
  virtual vexor_object* spectrum(int position) = 0;
  virtual int spectrum_position(const vexor_object* spectrum) = 0;

  // Window caption of a stack or spectrum, and the colour its list gives a
  // parameter's cell.
  virtual std::string caption(vexor_object* object) = 0;
  virtual std::uint32_t parameter_colour(vexor_object* object, int number, int column) = 0;

  // Master parameters.
  virtual int master_count() = 0;
  virtual master_parameter* master(int position) = 0;
  virtual int master_position(const master_parameter* master) = 0;
};

// ---------------------------------------------------------------------------
// The stopwatch of a fit. Safe to read from any thread.
class fit_stopwatch {
 public:
  void start() {
    start_ns_.store(now_ns(), std::memory_order_relaxed);
    running_.store(true, std::memory_order_relaxed);
  }
  void stop() {
    if (running_.exchange(false)) stopped_ns_.store(now_ns() - start_ns_.load(), std::memory_order_relaxed);
  }
  // Seconds since start (or between start and stop).
  double time_in_secs() const {
    const std::int64_t ns = running_.load() ? now_ns() - start_ns_.load() : stopped_ns_.load();
    return static_cast<double>(ns) * 1e-9;
  }

 private:
  static std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::atomic<std::int64_t> start_ns_{0};
  std::atomic<std::int64_t> stopped_ns_{0};
  std::atomic<bool> running_{false};
};

// The fit settings and state that the engine main window keeps. `fitting`
// may be read from any thread; everything else belongs to the model's thread.
struct fit_state {
  std::atomic<bool> fitting{false};
  float tolerance = 1e-5f;
  float time_threshold = 10.0f;  // seconds
  float deviation_threshold = 1e-4f;
  std::int32_t max_fit_iterations = 0;  // 0: no limit
  std::int32_t no_fit_restarts = 0;
  bool skip_window_update_during_fit = false;
  float smallest_deviation = 0.0f;
  float average_time = 0.0f;  // seconds per update
  std::int32_t fit_iterations = 0;
  // Inputs of the one-parameter grid scan.
  float grid_test_min = 0.0f;
  float grid_test_max = 0.0f;
  std::int32_t grid_test_para = 1;  // 1-based list position
  std::int32_t grid_test_no_points = 10;
  fit_stopwatch the_clock;
};

// ---------------------------------------------------------------------------
// The engine main window as the fit sees it.
class fit_engine_services {
 public:
  virtual ~fit_engine_services() = default;

  virtual fit_source_lists& fit_sources() = 0;
  virtual fit_state& fit_settings() = 0;

  // The recalculation pipeline, the picture, and the weighted deviation of
  // the current model.
  virtual void update_data() = 0;
  virtual void update_plot() {}
  virtual float fit_deviation() = 0;

  // The labels of a running fit.
  virtual void show_fit_label(const std::string& /*text*/) {}
  virtual void show_deviation_string(const std::string& /*text*/) {}
  // Pending window input is handled (the Stop command among it).
  virtual void process_messages() {}

  // The stop reason goes to the fit parameter set list.
  virtual void fit_stop_reason(const std::string& /*reason*/) {}
  virtual bool fit_parameter_sets_empty() { return true; }
  // Update, write results, start button back to "Start".
  virtual void global_fit_finished() {}

  // Starts a fit of the whole list (the engine's start); false when none started.
  virtual bool start_fit() = 0;

  // Confidence limits of the spectra.
  virtual void set_model_errors() {}
  virtual float violation_of_confidence_limits() { return 0.0f; }
  // "Set experimental limits for all spectra": the spectra list's dialog;
  // false when there is no spectra list.
  virtual bool set_experimental_limits_for_all_spectra() { return false; }

  // The workbook window, when there is one.
  virtual workbook_service* workbook() { return nullptr; }
};
