#pragma once
// One layer stack: an ordered list of layer objects (layers/layers.h),
// normally between two halfspaces, and the orchestration of the optics
// kernels on it.
//
// Computation: prepare_layer_list_new flattens the item list into the
// computational list `simple_layer_list` (reversed: entry 0 is the stack's
// last item), expanding superlattices, included stacks and gradients and
// attaching rough interfaces, mirrors it into the kernels' records (`comp`)
// and cuts it into coherent parts and incoherent layers. Per wavenumber
// prepare_wavenumber_new asks every layer for its eps and copies the values
// into the records; compute_r_t then runs the stack kernel
// (layers/stack_kernel.h). An angle up to 90 degrees means light from the
// stack's first item, above 90 from its last item.
//
// Stored (configuration stream): the list root's layout (root part, column
// widths from 2.13, int16 item count, per item its 31-byte type name and its
// record), then from 4.09 the scattering-loss block (use byte, formula
// stream string, six name stream strings, six Singles). A stack that holds a
// layer the generation being written cannot carry is refused as a whole
// (stream_error), so a count is never followed by fewer items. Loading is
// all or nothing: the layers are read into new objects and swapped in only
// when the whole record was read.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/form_object.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/computational_layer.h"
#include "layers/ellipsometric_kernel.h"
#include "layers/layers.h"
#include "spectra/field_base.h"

class Tdf_list;
class Tpane_wizard;
class Tglass_coating_wizard;
class Tfoil_wizard;
class Tscreenprint_wizard;

// Program-wide switches the stacks use: a failed preparation clears
// configuration_still_ok (the recalculation pipeline sets it before every
// update; while it is false nothing is prepared). Messages follow the
// interface language `language` (core/word_table.h: 1 English, 2 German).
extern bool configuration_still_ok;

inline constexpr const char* type_name_layer_stack = "Layer stack";
inline constexpr long double gate_scattering_loss_block = 4.09L;  // from

// An entry of the stack window's trees: a root, a layer type, a database
// definition (folder kind, subfolder, name) or a folder, a stack of the
// configuration, a material of the configuration or of the database.
struct stack_tree_entry {
  enum class kind { root, new_layer, definition, folder, stack, material, database_material };
  kind what = kind::root;
  std::string text;                // as shown
  std::string folder, subfolder;   // database folder ("coatings", ...) and subfolder
  std::string file;                // definition: its file; new layer: the type name
  std::string hint;                // first line of the definition's ".txt" file
  int index = -1;                  // stack or material position
  std::vector<stack_tree_entry> children;
};

// The entries of the stack window's layer type selector ("" separates groups).
std::vector<std::string> layer_type_selection();

class Tlayer_controller : public Tgeneric_vexor_object {
 public:
  explicit Tlayer_controller(std::string name = "Layer stack");
  ~Tlayer_controller() override;

  // ----- the item list and its grid -----
  std::vector<std::unique_ptr<generic_layer>> the_list;
  int row_count = 2;  // header row + one per item, at least 2
  int col_count = 9;
  int grid_row = 1;   // selected row, 1 = first item
  int grid_col = 1;
  std::vector<std::int32_t> col_widths{30, 150, 150, 120, 120, 100, 80, 80, 150};

  object_list* the_df_list = nullptr;       // the configuration's material list (not owned)
  Tlayer_stack_list* the_stacks = nullptr;  // the stack list it belongs to, or none
  generic_layer* last_layer = nullptr;

  int item_count() const { return static_cast<int>(the_list.size()); }
  generic_layer* item(int index) const;  // 0-based, none outside

  // ----- computational list -----
  std::vector<simple_layer*> simple_layer_list;  // borrowed layers
  layers::computational_list comp;               // kernel records, parts, incoherent layers
  int no_incoherent_layers = 0;
  int no_var_thick_layers = 0;
  int sort_anisotropic = 0;  // 0 normal, 2 anisotropic layers present (older flattening)
  bool flip_stack = false;
  // The older flattening's list and records (basic_multilayer_calculation).
  std::vector<simple_layer*> old_layer_list;
  std::vector<layers::computational_layer> old_records;

  // ----- scattering-loss settings -----
  bool use_scattering_loss_formula = false;
  std::string scattering_loss_formula;
  equation::formula_ptr scattering_loss_formula_pointer;
  std::array<float, 6> scattering_loss_parameter_value{1, 1, 1, 1, 1, 1};
  std::array<std::string, 6> scattering_loss_parameter_name;
  void set_scattering_loss_default_values();
  void compute_scattering_loss_formula();

  // ----- items -----
  // Creates a layer of a known type name before the grid's selected row (or
  // at the end), links its material list and default material; none and a
  // message for other names.
  generic_layer* new_item(const std::string& new_type);
  // A layer the person adds (the window's New, a layer type dropped on a
  // row): as new_item, but always inside the stack. Above the halfspace on
  // top it goes just below it, and the person is told so; without a row in
  // the stack it goes above the halfspace at the bottom.
  generic_layer* new_layer_inside(const std::string& new_type);
  // The layer type the stack window's type box shows (not stored): what its
  // New and the Insert of an active layer stack view add.
  std::string chosen_layer_type = "Thin film";
  // New: a layer of the chosen type, as new_layer_inside; none while the
  // box shows one of its separators.
  generic_layer* new_layer_of_chosen_type();
  void edit_item();
  void delete_item();
  void clear();
  // false for a halfspace object or when a layer refuses (materials in use).
  bool delete_ok(vexor_object& object) override;
  bool layer_delete_ok(const void* object) const;
  // Whether a fit parameter or a view of the configuration uses one of the
  // layers (the user is told so); such layers are not read over.
  bool layers_in_use();
  void update_layer_index();
  // The stack's node in the object tree with one node per layer below it.
  void create_treeview_item(object_tree_node*& parent) override;
  // The stack's node renamed and its layer nodes built anew in list order.
  void update_my_tree_node() override;
  void update_after_loading() override;
  void change_name(const std::string& name) override;
  // Inserts an "Include layer stack" item before item the_row - 1 pointing
  // at `insert`; refused (message, false) when the inclusion would make a
  // stack include itself.
  bool add_sublayer(int the_row, Tlayer_controller* insert);
  // True when this stack includes `other` directly or through other stacks.
  bool includes_stack(const Tlayer_controller* other) const;
  void assign_material_to_top_halfspace(const std::string& name);
  void assign_material_to_bottom_halfspace(const std::string& name);
  void assign_material_to_layer(const std::string& name, int index);
  int number_of_measured_plates() const;
  int my_offset() const;
  // Receives the fit parameters the level commands generate (running layer
  // index, parameter number, option text). Without one the stack list's
  // receiver takes them; without either the commands do nothing.
  std::function<void(int layer_index, int parameter, const std::string& option)> fit_parameter_sink;
  void generate_fit_parameters_by_level(int the_level, const std::string& the_option);
  void generate_fit_parameters_of_subobject_by_level(int the_subobject, int the_level, const std::string& the_option);

  // ----- grid -----
  std::string column_name(int c) const;
  std::string row_name(int r) const;
  std::string cell_name(int r, int c);
  colour_value cell_color(int r, int c);
  void gridSetEditText(int col, int row, const std::string& text);
  int list_view_no_columns() const { return 3; }
  std::string list_view_header(int c) const;
  std::string list_view_content(int r, int c);
  float list_view_column_offset_fraction(int c) const;
  float list_view_column_width_fraction(int c) const;
  int list_view_column_alignment(int /*c*/) const { return 0; }

  // ----- stack fit parameters: the six scattering-loss parameters -----
  int no_of_fit_parameters() override { return 6; }
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;

  // ----- fluctuation -----
  void fl_backup_values();
  void fl_random_values();
  void fl_restore_values();
  int no_fluctuating_quantities() const;
  float fl_hi_value(int i);
  float fl_original_value(int i);
  float fl_lo_value(int i);
  std::string fl_variation_id(int i);
  void fl_give_info(std::string& text);

  // ----- persistence -----
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

  // ----- preparation -----
  bool prepare_layer_list_new();
  bool prepare_layer_list(bool shout);
  void prepare_wavenumber(float wavenumber, float angle_of_incidence);
  void prepare_wavenumber_new(float wavenumber, float angle_of_incidence);
  int get_number_of_channels() const;
  int anisotropic_included() const;
  bool layer_is_incoherent(int index) const;
  bool original_layer_is_incoherent(int index) const;
  void clear_space_and_interface_list();
  void flip_simple_layer_stack();
  bool substack_contains_anisotropic_layer(int index_top, int index_bottom) const;

  // ----- optics -----
  // Reflectance and transmittance of the whole stack (Part of the recalculation
  // of every spectrum); after prepare_layer_list_new and prepare_wavenumber_new.
  int compute_r_t(float wavenumber, float incidence_angle, std::uint8_t polarization, float& refl, float& trans);
  // s and p over a grid of wavenumbers at one angle, as prepare_wavenumber_new
  // followed by compute_r_t for polarisation 0 and 1 at every point (same
  // results); after prepare_layer_list_new. Stacks of thin-film parts run
  // through the batch kernel (layers/batch_kernel.h), the others point by
  // point. The layers and records are left at the last point; the parts'
  // working values are not those of any point. out needs one entry per
  // wavenumber (otherwise, or with a stack that compute_r_t does not compute,
  // nothing is written). `pols` names the polarisations the caller reads;
  // the batch kernel leaves the others out (their results are then 0). A
  // grid whose every input (wavenumbers, angle, the entries' values at every
  // point, the list's structure) equals that of the previous batch call takes
  // that call's results (two spectra of one stack on one grid).
  // With `entrance_eps` (re, im), every point's entrance medium (the last
  // computational entry) takes that eps after its preparation, as an ATR
  // element replaces it.
  void compute_r_t_grid(std::span<const float> wavenumbers, float incidence_angle,
                        std::span<layers::sp_results> out,
                        layers::batch_polarizations pols = layers::batch_polarizations::both,
                        const float* entrance_eps = nullptr);
  // The entries' values (eps, and the factors of rough interfaces) over a
  // grid at one angle, read column by column as compute_r_t_grid reads them:
  // the values prepare_wavenumber_new gives at each point. False (and `in`
  // unusable) where the stack holds items whose values are not a reading of
  // the point alone. After prepare_layer_list_new; the layers and records are
  // left as they were.
  bool read_grid_columns(std::span<const float> wavenumbers, float incidence_angle, layers::spectral_inputs& in) {
    return grid_inputs_by_columns(wavenumbers, incidence_angle, nullptr, in);
  }
  // compute_r_t_grid (without an entrance medium of its own and without
  // taking an earlier call's results) together with, per point and
  // polarisation, the net flow into every incoherent layer as
  // layers::compute_intensity_flow leaves it after compute_r_t at that point
  // (s_inc_q_correction - s_ainc_q_correction): incoherent layer k of
  // comp.space_list at point p for polarisation pol at net_flows[(2 p + pol) K + k].
  // Polarisations not named by `pols` give 0. Stacks of thin-film parts run
  // through the batch kernel, the others point by point. net_flows needs
  // 2 K entries per wavenumber and out one (otherwise nothing is written).
  void compute_r_t_flow_grid(std::span<const float> wavenumbers, float incidence_angle,
                             std::span<layers::sp_results> out, std::span<double> net_flows,
                             layers::batch_polarizations pols = layers::batch_polarizations::both);
  int compute_partial_r_t(int interface_top, int interface_bottom, float wavenumber, float incidence_angle,
                          std::uint8_t polarization, float& refl, float& trans);
  // Parts interface_top..interface_bottom (with the incoherent layers
  // between them) over a grid at one angle, as prepare_wavenumber_new at
  // normal incidence followed by compute_partial_r_t for polarisation 0 and 1
  // at every point (same results): the panes of a glazing are prepared at
  // 0 degrees whichever side the light comes from. After
  // prepare_layer_list_new. Thin-film parts run through the batch kernel,
  // the others point by point; `pols` as for compute_r_t_grid. The layers
  // and records are left at the last point. out needs one entry per
  // wavenumber (otherwise, or for a range that is not one, nothing is written).
  void compute_partial_r_t_grid(int interface_top, int interface_bottom, std::span<const float> wavenumbers,
                                float incidence_angle, std::span<layers::sp_results> out,
                                layers::batch_polarizations pols = layers::batch_polarizations::both);
  // The coherent kernels on the older flattening (normal incidence requests,
  // ellipsometry, angle scans).
  void basic_multilayer_calculation(float wavenumber, float incidence_angle, std::uint8_t polarization, float& refl,
                                    float& trans);
  // s and p at one wavenumber over a list of angles (an angle scan), as
  // prepare_wavenumber(wavenumber, preparation_angles[p]) (then, with
  // `entrance_eps` (re, im), the older flattening's entrance medium taking
  // that eps, as an ATR element replaces it) followed by
  // basic_multilayer_calculation(wavenumber, kernel_angles[p], 0 and 1) at
  // every point (same results); after prepare_layer_list. The preparation
  // angle is the one rough interfaces evaluate their formulas at. Runs through
  // the compact kernel's batch with one angle per lane; false, and nothing
  // done, for a stack that kernel does not compute (anisotropic or
  // variable-thickness layers) or spans of different sizes. The layers and
  // records are left at the last point.
  bool basic_multilayer_calculation_angles(float wavenumber, std::span<const float> preparation_angles,
                                           std::span<const float> kernel_angles, std::span<layers::sp_results> out,
                                           const float* entrance_eps = nullptr);
  void calculate_ellipse(float wavenumber, float incidence_angle, float& tan_psi, float& cos_delta, float& sin_delta);
  // tan Psi, cos Delta and sin Delta over a grid of wavenumbers at one angle,
  // as prepare_wavenumber(x, preparation_angle) followed by
  // calculate_ellipse(x, incidence_angle) at every point (same results);
  // after prepare_layer_list. The preparation angle (default: the incidence
  // angle) is the one rough interfaces evaluate their formulas at. The grid
  // runs through the ellipsometric batch kernel (layers/ellipsometric_batch.h);
  // the materials are read column by column where every item is a plain layer
  // or a rough interface, otherwise point by point. The layers and records
  // are left at the last point. out needs one entry per wavenumber; nothing
  // is written otherwise or when the older flattening has fewer than two entries.
  void calculate_ellipse_grid(std::span<const float> wavenumbers, float incidence_angle,
                              std::span<layers::ellipsometric_values> out,
                              std::optional<float> preparation_angle = std::nullopt);
  // The complex reflection amplitude (pol 0 s, 1 p) of the coherent layers
  // strictly between entries index_1 and index_2 of the computational list,
  // light from index_2, over a grid at one angle: as prepare_wavenumber(x,
  // angle), compute_generalized_refractive_index_values and coherent_refl_trans
  // (stack_kernel.h) at every point (same results); after prepare_layer_list_new.
  // The grid runs through the ellipsometric batch kernel (materials read column
  // by column where every item is a plain layer or a rough interface), point
  // by point where the batch does not apply (a scattering-loss formula). The
  // layers, records and their eps and q are left at the last point. out needs
  // one entry per wavenumber; nothing is written otherwise or for a range
  // that is not one.
  void coherent_reflection_grid(std::span<const float> wavenumbers, float incidence_angle, std::uint8_t pol,
                                int index_1, int index_2, std::span<layers::complex> out);

  // ----- requests, commands, text formats -----
  bool evaluate_request(const std::string& the_argument, float& the_number);
  bool object_command(const std::string& the_object, const std::string& the_command) override;
  float sheet_resistance();
  bool import_dns(const std::string& the_file);
  bool save_dns(const std::string& filename);
  bool import_customer_format_1(const std::string& the_file);
  void build_sound_insulation_stack(std::vector<std::string>& mylist);
  void delete_stack_keeping_halfspaces();
  // Replaces superlattices, included stacks and gradients by their plain layers.
  bool convert_superlattices_into_normal_layers();

  // ----- layer stack files (layers/layer_stack_files.cpp) -----
  bool import_text_as_stack(const std::string& fn, bool inverse, bool clear_stack, bool silent);
  bool import_binary_as_stack(const std::string& fn, bool inverse, bool clear_stack, bool silent);
  bool export_stack_as_text(const std::string& fn, bool with_halfspaces);
  bool export_simple_layer_list_as_text(const std::string& fn, bool with_halfspaces, bool check_materials_in_database);
  bool export_layer_list_as_text(const std::vector<generic_layer*>& the_list, const std::string& fn,
                                 bool with_halfspaces, bool check_materials_in_database);
  // `generation`: the object generation to write (0: the program's).
  // `check_folder_materials`: every named material must be in the material
  // folder of the database (the SQL export checks the SQL tables instead).
  bool export_stack_as_binary(const std::string& fn, bool with_halfspaces, const std::string& program_name,
                              bool save_protected, float the_magic_number, const std::string& the_password,
                              float generation = 0.0f, bool check_folder_materials = true);
  std::string write_infoline(generic_layer* layer, bool* supported = nullptr);
  bool read_infoline(const std::string& line, bool silent);
  std::string name_of_df(generic_layer* layer);
  // Both halfspaces: appends a "Halfspace" at either end that lacks one.
  void check_for_halfspaces();
  // Reverses items top..bottom (0-based, inclusive) in place: a part
  // strictly between the halfspaces or the whole stack, superlattice groups
  // kept whole (their markers swapped back so that each group opens with
  // its begin marker).
  void flip_layerstack(int top, int bottom);

  // ----- databases and exports (layers/layer_stack_exports.cpp) -----
  // The layer of the grid's selected row, or none.
  generic_layer* selected_layer() const;
  enum class database_kind { pane, foil, screenprint };
  // The selected layer as a one-layer definition in the database folder
  // "panes", "foils" or "screenprints"; `name` starts the proposed description.
  bool export_layer_as_database_entry(database_kind kind, const std::string& name);
  bool export_layer_as_pane(const std::string& name);
  bool export_layer_as_foil(const std::string& name);
  bool export_layer_as_screenprint(const std::string& name);
  // The stack without halfspaces as a binary coating below "coatings", and
  // its ".emi" file below "emissivity" when an emissivity is entered.
  bool export_layer_as_coating(const std::string& name);
  // The Ocean XML text: R and T from both sides, s and p, at 0 .. 90 degrees
  // in 5 degree steps and 380 .. 780 nm in 5 nm steps (after preparation).
  std::string ocean_xml(const std::string& material_name);
  bool ocean_export();
  // The stack as a new row of the configuration database's table
  // `layer_stack`: the generation and the row's name and tags are asked,
  // every named material must be in the database's material table, and
  // the row's `data` is the unprotected binary stack file. Only for stacks
  // of an engine's stack list; false when nothing was stored.
  bool export_stack_to_sql(bool with_halfspaces);
  // The names of the layers' materials that the SQL material table lacks
  // (measured coatings and layers without material need none).
  std::vector<std::string> materials_missing_in_sql(const std::vector<generic_layer*>& layers);
  // Called after a database folder got a new entry (the window rebuilds its trees).
  std::function<void()> database_changed;

  // ----- the window's commands (layers/layer_stack_window_commands.cpp) -----
  // The trees: "New single layers", the database folders, "Stacks in this
  // configuration"; "Materials (this configuration)", "Materials in database".
  std::vector<stack_tree_entry> stacks_tree() const;
  std::vector<stack_tree_entry> materials_tree() const;
  // A tree entry dropped on grid row `row` (1 .. item count).
  bool drop_tree_entry(const stack_tree_entry& entry, int row);
  // A material dragged by name (the material windows' drag) onto a row.
  bool drop_material_name(const std::string& name, int row);
  // F4 (f4) or F5 on the selected row in grid column col; true when it acted.
  bool key_f4_f5(bool f4, int col);
  bool check_click();
  void flip_part_click();
  bool set_scattering_loss_formula_click();
  void use_scattering_loss_formula_click();
  // "Fluctuation": the selected layer's settings, copied to every other thin film.
  bool fluctuation_click();
  void divide_all_measured_plate_spectra_by_100();
  bool open_as_text_click();
  bool load_coating_between_existing_halfspaces();
  bool import_coating_with_user_interaction();
  bool save_as_text_click();
  bool save_as_text_incl_hs_click();
  bool save_turning_superlattices_click();
  bool export_dns_click();

  // ----- wizards, each made on first use and kept -----
  std::unique_ptr<Tpane_wizard> the_pane_wizard;
  std::unique_ptr<Tglass_coating_wizard> the_glass_coating_wizard;
  std::unique_ptr<Tfoil_wizard> the_foil_wizard;
  std::unique_ptr<Tscreenprint_wizard> the_screenprint_wizard;
  // Each runs its wizard on the selected layer; true when its result was taken.
  bool start_pane_wizard();
  bool start_pane_wizard_for_indexed_layer(int row);
  bool start_glass_coating_wizard();
  bool start_foil_wizard();
  bool start_screenprint_wizard();

 private:
  bool materials_in_database(const std::vector<generic_layer*>& layers);
  // Calls `fn` with the name of every material the layers are made of, in
  // their order (both materials of an anisotropic layer; none of measured
  // layers, superlattice marks, roughness layers and sub-stacks).
  void for_each_material_name(const std::vector<generic_layer*>& layers,
                              const std::function<void(const std::string&)>& fn);
  bool read_stack_file(const std::vector<std::uint8_t>& bytes, const std::string& extension, bool silent);
  // A layer of a computational list with the kinds the per-wavenumber update
  // reads beyond simple_layer, worked out once (a layer's kind never changes).
  // Built together with the records (build_records, prepare_layer_list); an
  // entry whose layer (or its type id) is no longer the list's at that place
  // is worked out again before it is used, so a cached kind never outlives
  // its layer's place in the list.
  struct record_source {
    simple_layer* layer = nullptr;
    int type_id = 0;
    anisotropic_layer* anisotropic = nullptr;
    measured_coating* measured = nullptr;
    inverted_measured_coating* inverted = nullptr;
  };
  static record_source source_of(simple_layer* layer);
  // `source`, worked out again when it was not made for `layer` as it is now.
  static const record_source& refreshed(record_source& source, simple_layer* layer);
  std::vector<record_source> sources_;      // one per simple_layer_list entry
  std::vector<record_source> old_sources_;  // one per old_layer_list entry
  // Grid buffers compute_r_t_grid reuses from call to call.
  layers::spectral_inputs grid_inputs_;
  layers::batch_workspace grid_workspace_;
  // The previous batch call: its inputs, structure and results.
  struct grid_call {
    bool valid = false;
    float angle = 0.0f;
    layers::batch_polarizations pols = layers::batch_polarizations::both;
    layers::spectral_inputs inputs;
    std::vector<double> structure;
    std::vector<layers::sp_results> results;
  };
  grid_call last_grid_;
  // Per entry of the list, its material's last reading over a grid (the
  // copy of unchanged materials: glass, air, the films a step leaves alone).
  std::vector<grid_reading_memo<2>> column_memos_;
  // Everything of the computational list the batch kernel reads besides the
  // per-point values, as numbers.
  void grid_structure(std::vector<double>& out) const;
  // Fills `in` for the grid column by column (each material read over the
  // whole grid at once) when every item of the stack is a plain layer or a
  // rough interface, whose values at a point depend on nothing but the point;
  // the values are those the point-by-point preparation gives. False (and
  // `in` unusable) otherwise. The layers and records are left as they were.
  bool grid_inputs_by_columns(std::span<const float> wavenumbers, float incidence_angle, const float* entrance_eps,
                              layers::spectral_inputs& in);
  // grid_inputs_ filled for the grid: by columns where grid_inputs_by_columns
  // serves (then prepare(n - 1) only), else prepare(p) and the records taken
  // at every point p, amend(p) then adjusting that point's values. Either way
  // prepare leaves the layers and records at the last point.
  template <class Prepare, class Amend>
  layers::spectral_inputs& fill_grid_inputs(std::span<const float> wavenumbers, float incidence_angle,
                                            const float* entrance_eps, Prepare prepare, Amend amend);
  template <class Prepare>
  layers::spectral_inputs& fill_grid_inputs(std::span<const float> wavenumbers, float incidence_angle,
                                            const float* entrance_eps, Prepare prepare) {
    return fill_grid_inputs(wavenumbers, incidence_angle, entrance_eps, prepare, [](std::size_t) {});
  }
  // The same for the entries `list` (the records of either flattening) with
  // one memo per entry in `memos`.
  bool inputs_by_columns(const std::vector<simple_layer*>& list, std::size_t records,
                         std::vector<grid_reading_memo<2>>& memos, std::span<const float> wavenumbers,
                         float incidence_angle, const float* entrance_eps, layers::spectral_inputs& in);
  // Grid buffers of calculate_ellipse_grid: the inputs and, per entry of the
  // older flattening, its material's last reading.
  layers::spectral_inputs ellipse_inputs_;
  // Grid buffer of basic_multilayer_calculation_angles.
  layers::spectral_inputs angle_inputs_;
  // Every item of the stack is of a type whose preparation at a point is a
  // material reading (and, for a rough interface, its formula at the point
  // and angle), and no entry of `list` takes its values from another layer.
  bool prepared_by_readings(const std::vector<simple_layer*>& list) const;
  std::vector<grid_reading_memo<2>> old_column_memos_;

  void build_records();
  void sync_records(float wavenumber);
  layers::computational_layer record_of(simple_layer* layer) const;
  void sync_record(layers::computational_layer& r, const record_source& source, float wavenumber) const;
  void report(const std::string& text, bool box) const;
  bool glass_coating_check();
};
