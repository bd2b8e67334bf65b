#pragma once
// The object lists of one configuration, owned together so that a load can
// build a new set and swap it in whole.

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

class object_stream;
class Treport_window;
class Tdf_list;
class Tfit_parameter_list;
class Tspectra_list;
class Tmaster_parameters;
class Tviews_list;
class Tlayer_stack_list;
class nv_fp_set_list;
class nv_distribution_list;
class nv_spectrometer_list;
class nv_function_list;
class nv_final_number_list;
class nv_special_computations_list;
class Tint_quant_list;
class fit_parameter;
class generic_layer;
class TVEXOR_98_main;
class vexor_object;
class nv_susceptibility_controller;

// ---------------------------------------------------------------------------
// The object lists of one configuration and the adapters through which the
// fit and the integral quantities reach them.
class engine_fit_sources;
class engine_iq_sources;

struct configuration_lists {
  configuration_lists();
  ~configuration_lists();
  configuration_lists(configuration_lists&&) noexcept;
  configuration_lists& operator=(configuration_lists&&) noexcept;

  std::unique_ptr<Tdf_list> the_df_list;
  std::unique_ptr<Tfit_parameter_list> the_fit_parameters;
  std::unique_ptr<Tspectra_list> the_spectra;
  std::unique_ptr<Tmaster_parameters> masters;
  std::unique_ptr<Tviews_list> views;
  std::unique_ptr<Tlayer_stack_list> stacks;
  std::unique_ptr<nv_fp_set_list> fp_sets;
  std::unique_ptr<nv_distribution_list> distributions;
  std::unique_ptr<nv_spectrometer_list> the_spectrometers;
  std::unique_ptr<nv_function_list> the_functions;
  std::unique_ptr<nv_final_number_list> final_numbers;
  std::unique_ptr<nv_special_computations_list> the_special_computations;
  std::unique_ptr<Tint_quant_list> int_quants;  // designer only
  std::unique_ptr<fit_parameter> parameter_variation_the_parameter;
  std::unique_ptr<fit_parameter> parameter_animation_the_parameter;
  generic_layer* km_fit_layer = nullptr;
  // Slider windows of the fit parameters as read: open flag, position and
  // whether the window is shown once the configuration was taken over.
  struct slider_place {
    bool open = false;
    std::int32_t left = 0, top = 0;
    bool show = false;
  };
  std::vector<slider_place> sliders;
  // The slider block of a configuration: per fit parameter the int32 flag 1
  // followed by the window's left and top when its slider window is on the
  // screen now, else 0 (a window closed in this session writes 0).
  void write_slider_places(object_stream& s) const;
  // Reads that block: for flag 1 the parameter's slider window is made (still
  // hidden) and its place kept; `show` tells whether it will be shown.
  void read_slider_places(object_stream& s, bool show);
  // After a load: the windows read open move to their places, and those to
  // be shown are shown.
  void place_sliders();
  // Workbook and batch window blocks read from a file, taken over by the
  // program's windows when the whole file was read.
  std::unique_ptr<Treport_window> workbook_block, batch_block;

  std::unique_ptr<engine_fit_sources> fit_sources;
  std::unique_ptr<engine_iq_sources> iq_sources;

  // Creates every list, owned by `owner`, and links them; with_first_items
  // adds the stack "Standard" and the first spectrum "R,T,ATR".
  void create(TVEXOR_98_main& owner, bool with_int_quants, bool with_first_items);
  // Empties the lists in the clean-up order (master parameters are kept).
  void clean_up();
  // Views of spectra the integral quantities hold: at most one per spectrum
  // of the list, none of a freed one.
  std::size_t integral_quantity_spectrum_views() const;
};

// The susceptibility list of a model material of the lists (a master
// model's too), or none: the terms through which fit parameters, views and
// automation reach a material's susceptibilities.
nv_susceptibility_controller* term_list_of(vexor_object* material);
