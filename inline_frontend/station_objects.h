#pragma once
// The station's object model: measuring heads (`lumexa`), their spectrum
// channels (`a_kalda_spectrum`) with ring buffers, result parameters with
// running statistics, and the naming routines of products, heads and result
// files.
//
// Folders of an installation below the root folder (which ends in "/"):
//   database/current_product/<PRODUCT>                marker file
//   database/products/<PRODUCT>/<HEAD>/               head settings (S)
//   database/products/<PRODUCT>/measurements/<HEAD>/  new, in progress, analyzed (M)
//   database/products/<PRODUCT>/measurements/new_results/
//   archive/<PRODUCT>/<year>/<month>/<day>/<HEAD>/
//   live_signals/
// Every folder text here ends in "/".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/drawing_surface.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "spectra/spectrum.h"

class emf_picture;
class scan_data;

// A position that a file name or record does not give.
inline constexpr std::int32_t missing_position = -100000;

// The values the station's objects share (one set per process): the root
// folder and the active product, which name a head's folders when it saves
// its settings, and the line view on which heads are drawn.
struct kalda_globals {
  std::string kalda_path;  // root folder, ending in "/"
  std::string product;
  bool ignore_remote_path = false;
  bool use_temporary_target_values = false;
  // The line view: pixel origin (left, top), pixel size and scroll offset,
  // and its extent in metres.
  int base_left = 0, base_top = 0;
  int pixel_width = 800, pixel_height = 400;
  int pixel_offset_x = 0, pixel_offset_y = 0;
  float width_m = 100.0f, height_m = 50.0f;
  float zoom_factor = 1.0f, zoom_step = 0.2f;
  int shift_x = 0, shift_y = 0;
  int color_scheme = 1, cursor_mode = 2;
};
kalda_globals& kalda_objects();

// ---- naming ----

std::string product_folder(const std::string& kalda_path, const std::string& product);
// S: the head's settings folder.
std::string head_settings_folder(const std::string& kalda_path, const std::string& product, const std::string& head);
// M: the head's measurement folder.
std::string head_measurement_folder(const std::string& kalda_path, const std::string& product,
                                    const std::string& head);
std::string results_folder(const std::string& kalda_path, const std::string& product);

// name, then "___" x, "___" y, "___" z while each is given (a missing x also
// drops y and z), then ".txt".
std::string get_results_filename(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z);

// Name/decimals text pairs; starts empty and the station adds nothing.
std::vector<std::pair<std::string, std::string>>& decimals_lookup();
// Decimals of the first entry whose name equals the name without regard to
// case and whose text is an integer; 8 otherwise.
std::int32_t get_decimals_from_parameter_name(const std::string& name);

// The folder of a head's "in progress" folder that holds the station's
// filing records (a slot file each, named by its number).
inline constexpr const char* filing_slots_folder = ".filing slots/";

// ---- spectra of a channel ----

// One spectrum on min + i (max - min)/(n - 1).
struct channel_spectrum {
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
};

// Reads a spectrum file with a file-import option (1 standard text, 2 x-y
// text, 4 SpectraCalc, ... as the spectrum import table numbers them).
// Nothing (and a message in *error) when the file does not parse or the
// format is not available.
std::optional<channel_spectrum> read_channel_spectrum(const std::string& path, std::int32_t option,
                                                      std::string* error = nullptr);
inline constexpr std::int32_t spc_import_option = 4;

struct a_ring_buffer_spectrum {
  std::string pane_id, pos_x, pos_y, pos_z;
  std::int32_t no_points = 0;
  std::vector<float> the_data;
};

// The most spectra a head's spectrum buffer keeps.
inline constexpr std::int32_t max_ring_buffer_places = 100000;

class a_ring_buffer {
 public:
  a_ring_buffer();
  // Next place, back to 0 at the number of places.
  void increase_index();
  // n places (at least 1); place 0 keeps its spectrum, the others start
  // empty, current_index 0.
  void set_no_spectra(std::int32_t n);
  // Red and green v, blue 255, v = (no_spectra - age) * 230 / no_spectra.
  std::uint32_t spectrum_color(std::int32_t place) const;
  // Rebuilds the buffer from every position of spectrum s of the scan:
  // one place per position, the position value written into pos_x, pos_y
  // or pos_z by direction 1, 2 or 3; the last position is the newest.
  void fill_with_scan_data(const scan_data& scan, const std::string& pane, std::int32_t direction, std::int32_t s);

  std::int32_t current_index = 0;
  std::int32_t no_spectra = 1;
  std::int32_t high_light_index = -1;
  std::vector<a_ring_buffer_spectrum> the_spectra;
};

// One spectrum channel of a head.
class a_kalda_spectrum {
 public:
  a_kalda_spectrum();
  a_kalda_spectrum(a_kalda_spectrum&&) noexcept;
  a_kalda_spectrum& operator=(a_kalda_spectrum&&) noexcept;
  ~a_kalda_spectrum();

  // Measured data from a file read with the channel's option; a missing or
  // unreadable file changes nothing (an unreadable one goes to the message
  // board).
  bool import_measured_data(const std::string& file_name);
  // Reference data (SpectraCalc file); missing or unreadable: no points.
  void import_reference(const std::string& file_name);
  // Correction data (SpectraCalc file); missing: the neutral correction of
  // two points of 1.0 on 0 .. 1. An unreadable file also gives the neutral
  // correction, with a message-board line.
  void import_correction(const std::string& file_name);

  // Index of the measured point nearest to x (halves to the even neighbour),
  // limited to 0 .. n - 1.
  std::int32_t closest_point(float x) const;

  void activate_ring_buffer();
  void save_to_ring_buffer(const std::string& pane, const std::string& x, const std::string& y,
                           const std::string& z);
  void get_prediction_spectrum_from_ring_buffer(const std::string& x, const std::string& y, const std::string& z);
  void save_to_prediction_buffer();
  // The field takes the measured grid (points, unit, range) and, when the
  // prediction buffer holds that many values, the predicted spectrum.
  template <class Field>
  void copy_prediction_buffer_to_external_y_field(basic_y_field<Field>& field) const {
    field.set_range(min_measured, max_measured, no_points_measured_data, spectral_unit);
    if (no_points_measured_data > 0 && prediction_buffer.size() >= static_cast<std::size_t>(no_points_measured_data))
      field.set_values(std::vector<float>(prediction_buffer.begin(), prediction_buffer.begin() + no_points_measured_data));
  }

  // Plot parameters from and to a ".2d" file; reading a missing file keeps them.
  // Until parameters are read from a file or accepted in the dialog, the
  // axes follow the data each drawing shows (axes_from_data).
  bool import_plotpara(const std::string& file_name);
  bool export_plotpara(const std::string& file_name) const;
  // The plot-parameter dialog until it is cancelled or its values are
  // accepted; false when there is no dialog or it was cancelled.
  bool edit_graphics();

  // Draws the channel: display mode -1 the measured spectrum, other modes
  // the ring buffer's spectra with their strip of boxes below the plot; the
  // reference spectrum over both.
  void display_spectrum(drawing_surface& canvas, const std::string& head_name, const std::string& pane,
                        std::int32_t display_mode);
  // Text for the mouse at pixel (x, y) on the last drawing: cursor mode 1
  // the data position, mode 2 the nearest measured point (x and y then move
  // to it); "high_light" when a box of the strip was hit (its spectrum is
  // highlighted in the next drawing).
  std::string get_cursor_text_spectrum(std::int32_t& x, std::int32_t& y, std::int32_t cursor_mode,
                                       std::int32_t display_mode);

  std::string name;
  std::string filename;
  std::int32_t option = 1;
  std::int32_t no_points_measured_data = 10;
  std::int32_t no_points_reference_data = 0;
  std::int32_t no_points_correction_data = 0;
  std::vector<float> measured_data;
  std::vector<float> reference_data;
  std::vector<float> correction_data;
  std::vector<float> prediction_buffer;
  float min_reference = 0.0f, max_reference = 0.0f;
  float min_measured = 0.0f, max_measured = 10.0f;
  float min_correction = 0.0f, max_correction = 0.0f;
  std::unique_ptr<a_ring_buffer> my_ring_buffer;
  spec_unit_type spectral_unit = spec_unit_type::nanometer;
  std::unique_ptr<xy_plotparameter_object> plotpara;
  bool axes_from_data = true;
  std::int32_t my_display_mode = 0;
  // Geometry of the ring-buffer strip of the last drawing (page millimetres).
  float x_o = 0.0f, y_o = 0.0f, x_step = 0.0f, y_step = 0.0f;

 private:
  // The place shown in box i of the strip (the newest first).
  std::int32_t strip_place(std::int32_t i) const;
  // Sets both axes to the range of the spectra a drawing in this display
  // mode shows (with the reference), when axes_from_data.
  void scale_axes_to_data(std::int32_t display_mode);
  // Letter height (mm) of the names in the strip's boxes: the page's rule,
  // raised to a readable size on a small drawing as far as the names fit
  // their boxes; the boxes (y_o, y_step) grow downwards to hold them.
  float strip_text_height(const std::vector<std::string>& labels);
};

// ---- result parameters ----

class a_parameter {
 public:
  void reset_statistics();
  // Mean and standard deviation from the running sums; false (nothing
  // changed) below two values.
  bool finalize_statistics();
  void update_decimals();
  // The temporary target while kalda_objects().use_temporary_target_values, else the permanent one.
  float target_value() const;
  void copy_to(a_parameter& target) const { target = *this; }

  std::string name;
  float permanent_target_value = 1.0f, temporary_target_value = 1.0f;
  float optical_value = 0.0f, production_value = 0.0f;
  float tolerated_max = 1.5f, tolerated_min = 0.5f;
  float statistics_minimum = 0.0f, statistics_maximum = 0.0f;
  float statistics_average = 0.0f, statistics_stddev = 0.0f;
  std::int32_t statistics_no_values = 0;
  std::int32_t decimals = 8;
  bool value_assigned = false, value_measured = false;
  std::string temporary_target_set1_lx, temporary_target_set2_lx, temporary_target_set3_lx;
};

// ---- drawable objects and measuring heads ----

// Root of the objects drawn on the line view: a box, or its picture.
class base_object {
 public:
  base_object();
  base_object(base_object&&) noexcept;
  base_object& operator=(base_object&&) noexcept;
  virtual ~base_object();

  // Loads the picture file when it exists.
  virtual void initialize(const std::string& info_file);
  // The object's rectangle: the picture stretched into it, else a box in
  // the fill colour with the edge colour.
  virtual void draw(drawing_surface& canvas);
  virtual void zoom_draw(drawing_surface& canvas);
  virtual void draw_2(drawing_surface& canvas) { draw(canvas); }
  virtual void zoom_draw_2(drawing_surface& canvas) { zoom_draw(canvas); }
  virtual void give_info(std::vector<std::string>& lines) const;
  virtual void update_status(const std::string&) {}
  // True (after click_action) when the pixel lies strictly inside the rectangle.
  bool hit(int x, int y);
  virtual void click_action() {}
  // The object's editor; on OK the values are taken over and saved. False
  // when cancelled or when no editor is installed (unattended runs).
  virtual bool edit();
  // Saves the picture to its file when there is one, else deletes the file.
  virtual void save_settings(const std::string& info_file);
  virtual void write_to_workbook(const std::string&, std::int32_t, std::int32_t) {}
  virtual void read_from_workbook(const std::string&, std::int32_t, std::int32_t) {}

  // The pixel rectangle on the line view.
  struct pixel_rect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  pixel_rect rectangle() const;
  // kalda_path/database/object_images/<name>.emf
  std::string picture_file() const;

  std::string name = "Base object";
  std::string info_file;
  std::unique_ptr<emf_picture> the_metafile;  // none: drawn as a box
  colorref bk_color = make_rgb(128, 128, 128);
  colorref edge_color = 0;
  float left = 0.0f, top = 0.0f, width = 100.0f, height = 60.0f;  // metres
};

class lumexa;
// The editors of the objects (installed by the windows): true on OK.
using kalda_object_editor = std::function<bool(base_object&)>;
void set_base_object_editor(kalda_object_editor editor);
void set_lumexa_editor(std::function<bool(lumexa&)> editor);

// A measuring head.
class lumexa : public base_object {
 public:
  lumexa();
  lumexa(lumexa&&) noexcept;
  lumexa& operator=(lumexa&&) noexcept;
  ~lumexa() override;

  // Reads S/info.txt and S/measuring_head_positions.txt of the product.
  // A missing info.txt: "File <path> not found!" through the user
  // interaction service, false, and the head keeps its other fields.
  bool initialize(const std::string& kalda_path, const std::string& product);
  void initialize(const std::string& info_file) override;
  // Every channel's correction data from S/correction___<channel>.spc.
  void load_correction_data();

  void draw(drawing_surface& canvas) override;
  void zoom_draw(drawing_surface& canvas) override;
  void give_info(std::vector<std::string>& lines) const override;
  bool edit() override;
  // The picture as the base does, then S/info.txt (S of the active product
  // of kalda_objects() and the head's name).
  void save_settings(const std::string& info_file) override;

  // Deletes every file of "analyzed", "new", the remote folder, "in
  // progress" and the product's "new_results".
  void clean_folders();
  // Folder picker, input boxes and their setters.
  void set_remote_path();
  void delete_remote_path() { remote_path.clear(); }
  void set_default_extension();
  void set_ring_buffer_size();
  void set_maximum_number_of_positions();

  void change_ring_buffer_size(std::int32_t n);
  void activate_ring_buffers();

  // Loads the measured spectra of a pane at a position into the channels
  // (and their ring buffers); px, py, pz: the position whose spectrum
  // becomes the prediction.
  void load_spectra(const std::string& pane, const std::string& x, const std::string& y, const std::string& z,
                    const std::string& px, const std::string& py, const std::string& pz);
  // The same for the files a filing has just put into "analyzed": files[k]
  // is the k-th channel's (the position is the prediction's too).
  void load_filed_spectra(const std::string& pane, const std::string& x, const std::string& y, const std::string& z,
                          const std::vector<std::string>& files);
  // M/analyzed/pane, then "___" and each non-empty position, then ".txt".
  std::string results_filename(const std::string& pane, const std::string& x, const std::string& y,
                               const std::string& z) const;
  // M/analyzed/pane___channel, then "___" and each non-empty position, then ".xy".
  std::string spectrum_filename(const std::string& pane, const std::string& channel, const std::string& x,
                                const std::string& y, const std::string& z) const;
  // Copies the pane's analysed files back to the folder watched for new
  // files, so that the station analyses them again.
  void re_run_pane(const std::string& pane);
  bool is_new_pane(const std::string& pane) const { return pane != last_pane; }
  std::string current_pane_id() const { return last_pane; }
  void acquire(void*) {}

  // Channels by 1-based index (others: nothing) and by exact name.
  a_kalda_spectrum* channel(std::int32_t index);
  a_kalda_spectrum* channel_by_name(const std::string& channel_name);
  void display_spectrum(std::int32_t index, drawing_surface& canvas, const std::string& pane);
  void display_spectrum_by_name(const std::string& channel_name, std::int32_t display_mode, drawing_surface& canvas,
                                const std::string& pane);
  std::string get_cursor_text_spectrum_by_name(const std::string& channel_name, std::int32_t display_mode,
                                               std::int32_t& x, std::int32_t& y, std::int32_t cursor_mode);
  std::string get_cursor_text_spectrum_by_index(std::int32_t index, std::int32_t display_mode, std::int32_t& x,
                                                std::int32_t& y, std::int32_t cursor_mode);
  bool edit_graphics(std::int32_t index);
  bool edit_graphics_by_name(const std::string& channel_name);
  void edit_option(std::int32_t index);
  void edit_option_by_name(const std::string& channel_name);
  bool save_graphics_by_name(const std::string& channel_name);
  xy_plotparameter_object* get_graphics_by_name(const std::string& channel_name);
  std::string get_reference_filename(const std::string& channel_name) const;
  std::string get_correction_filename(const std::string& channel_name) const;
  void load_reference_file(const std::string& channel_name);
  void load_correction_file(const std::string& channel_name);
  void delete_reference_file(const std::string& channel_name);
  void delete_correction_file(const std::string& channel_name);
  template <class Field>
  void copy_data_to_external_y_field(const std::string& channel_name, basic_y_field<Field>& field) {
    if (auto* c = channel_by_name(channel_name)) c->copy_prediction_buffer_to_external_y_field(field);
  }

  // Statistics of result parameters.
  void add_statistics_parameter(const std::string& parameter_name);
  void reset_statistics();
  void update_statistics(const std::string& parameter_name, const std::string& value_text);
  bool finalize_statistics();
  bool finalize_statistics_check() const;

  std::vector<a_kalda_spectrum> the_spectra;
  std::vector<a_parameter> the_statistics_parameters;
  std::string last_pane = "---";
  std::string remote_path;
  std::string default_extension = "dat";
  std::int32_t no_positions = 0;
  std::int32_t ring_buffer_size = 1;
  std::int32_t max_no_positions = 0;
  std::vector<std::int32_t> position_x, position_y, position_z;
  std::unique_ptr<scan_data> sc_data;

  // Set by initialize.
  std::string settings_folder;     // S
  std::string measurement_folder;  // M

 private:
  // S and M of the head's name in the active product of kalda_objects().
  std::string current_settings_folder() const;
  std::string current_measurement_folder() const;
  void draw_name(drawing_surface& canvas);
  // A channel's spectrum just loaded goes into its ring buffer (and, for
  // the prediction's position, into the prediction buffer).
  static void keep_in_ring_buffer(a_kalda_spectrum& c, const std::string& pane, const std::string& x,
                                  const std::string& y, const std::string& z, bool prediction);
};

// The line view's objects by name, through which the head editor reaches
// the head it edits: each forwarder acts on the first head of that name.
class coating_line {
 public:
  std::vector<base_object*> the_objects;  // not owned
  lumexa* head(const std::string& head_name) const;

  void set_remote_path(const std::string& lx);
  void delete_remote_path(const std::string& lx);
  void set_default_extension(const std::string& lx);
  void set_ring_buffer_size(const std::string& lx);
  void set_maximum_number_of_positions(const std::string& lx);
  bool edit_graphics_by_name(const std::string& lx, const std::string& channel);
  void edit_option_by_name(const std::string& lx, const std::string& channel);
  bool save_graphics_by_name(const std::string& lx, const std::string& channel);
  xy_plotparameter_object* get_graphics_by_name(const std::string& lx, const std::string& channel);
  std::string get_reference_filename(const std::string& lx, const std::string& channel);
  std::string get_correction_filename(const std::string& lx, const std::string& channel);
  void load_reference_file(const std::string& lx, const std::string& channel);
  void load_correction_file(const std::string& lx, const std::string& channel);
  void delete_reference_file(const std::string& lx, const std::string& channel);
  void delete_correction_file(const std::string& lx, const std::string& channel);
};
