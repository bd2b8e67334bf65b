#pragma once
// The designer main window TPallax_designer: the engine main window with the
// integral quantity list, its own configuration files (".oqd", with the
// illuminant tables, the integral quantities and two fit flags after the
// engine body), the designer's pipeline and fit deviation, its name lookups
// and start files. Further designer engine instances are automation objects
// of the ProgID "quor.colors".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_model.h"
#include "views/report_and_presentation.h"

inline constexpr const char* designer_progid = "quor.colors";

// The eleven climate settings of the pane-temperature quantities: the
// switch (temperatures in degrees Celsius when set, else in kelvin), then
// inside and outside temperature, inside and outside heat transfer
// coefficient (W/(m^2 K)) and the absorbed power (W/m^2), first of the
// basic climate, then of the ISO 52022-3 climate.
struct climate_settings {
  bool celsius = false;
  float ti = 0.0f, ta = 0.0f, hi = 0.0f, he = 0.0f, power = 0.0f;
  float iso_ti = 0.0f, iso_ta = 0.0f, iso_hi = 0.0f, iso_he = 0.0f, iso_power = 0.0f;
};

class TPallax_designer : public TVEXOR_98_main, public presentation_owner {
 public:
  TPallax_designer();
  ~TPallax_designer() override;

  // ----- start-up -----
  // No argument: the program-wide default start configuration, else
  // "start.oqd" of the program folder; "-Embedding": hidden; otherwise the
  // arguments joined by blanks name an ".oqd" or ".vx2" file. Then, in
  // every case, "wanted_window_dimensions.ini" of the program folder.
  bool process_command_line(const std::vector<std::string>& arguments) override;
  // "wanted_window_dimensions.ini": left, top (applied from 0), width,
  // height (applied from 20; a missing key counts as 0 or 20), for the
  // designer's object root and for the window when it opens. A file that
  // exists but cannot be read (or is too large) changes nothing and says why
  // on the message board.
  void read_wanted_window_dimensions(const std::string& file_name);

  // ----- overrides -----
  void update_data_without_special_computations() override;
  float fit_deviation() override;
  // The targets of the integral quantities give a deviation of their own.
  bool has_deviation() override;
  vexor_object* object_from_name(const std::string& name) override;
  std::string name_from_object(const vexor_object* object) override;
  float int_value(int i) override;
  std::string int_value_name(int i);
  void clean_up() override;
  void import_measured_sheet_resistance(float value) override;
  std::unique_ptr<automation_client> new_ole_server_instance() override;
  void go_back_to_start() override;
  bool extra_close_query() override;
  bool load_configuration_file(const std::string& file_name) override;
  bool save_configuration_file(const std::string& file_name, int filter_index = 1) override;
  void load_config(object_stream& stream) override;
  void read_tail(object_stream& stream, configuration_lists& lists, engine_settings& settings) override;
  void write_tail(object_stream& stream) override;
  // Parameter variation: after the engine's sheets, "Colors" with every
  // numerical integral quantity per step, and for each colour angle
  // variation quantity three sheets ("<nickname> L*", " a*", " b*") with the
  // colour over the observation angle per step.
  void prepare_writing_variation_results(const std::string& parameter_name) override;
  void write_variation_results(int step, float value) override;
  bool edit_window_tilt_angle();
  // The climate dialog of the integral quantity list.
  void edit_climate();
  void set_window_tilt_angle(int angle);
  // The climate settings to and from the integral quantity list, unchanged.
  void temperature_settings(const climate_settings& c);
  climate_settings get_temperature_settings() const;
  // Whether the page shown holds an element with a pane temperature.
  bool view_contains_temperature_object() const;
  // The engine's export, then the integral quantity list's report.
  void object_data_to_workbook() override;
  // The engine's update, then every integral quantity on that spectrum
  // except `except` is computed again.
  void update_objects_depending_on_spectrum(iq_spectrum& spectrum, const integral_quantity* except) override;
  // Two further designer instances, shown (nothing in the designer calls it).
  void create_ghosts();
  std::unique_ptr<automation_client> ghost1, ghost2;

  // ----- presentations and the PDF report -----
  // The report (started with new_report) and the presentation (created by
  // the presentation commands and by opening a ".qpj" project).
  std::unique_ptr<Treport_list> the_report;
  std::unique_ptr<Tpresentation_list> the_presentation;
  // The page selector is the engine window's (presentation_page_names,
  // presentation_page_selected).
  std::vector<std::string>& presentation_pages() override { return presentation_page_names; }
  int& presentation_page_index() override { return presentation_page_selected; }
  void presentation_file_loaded(const std::string& folder) override;
  // Saves the page left (with automatic saving: its previous file becomes
  // "backup_" + name), loads the selected page and remembers its index.
  void update_presentation() override;
  bool switch_presentation_page(const std::string& name) override;
  // The presentation, created when absent.
  Tpresentation_list& presentation();
  // Presentation "New": an empty presentation saved as the file.
  bool new_presentation(const std::string& file_name);
  // Presentation "Load": reads the file (filter as the list's Open) and
  // loads its first page; automatic saving rests meanwhile.
  bool load_presentation(const std::string& file_name, int filter_index = 1);
  // "Add configuration to presentation": saves the configuration into the
  // presentation folder under the name and appends its page.
  bool add_configuration_to_presentation(const std::string& name);
  // "Add page to PDF report": the main view as a new report page.
  bool add_page_to_report();
  // The main view as a metafile (the window installs one with its screen's
  // size and text measures; without, the current page at 1000 x 1000 / a).
  std::function<std::vector<std::uint8_t>()> main_view_metafile;
  std::vector<std::uint8_t> current_view_metafile();
  // "From Orvane website template": the template overview configuration of
  // the template server, loaded after the user agreed to lose the current
  // configuration. False when the download failed, was refused or did not load.
  bool from_website_template();
  // Where downloaded presentation pages go.
  static std::string download_work_file(const std::string& page_name);

  // Start files of the menu ("Start configuration", "Empty configuration").
  bool start_configuration();
  bool empty_configuration();

 private:
  // A start file of the program folder, loaded after the user agreed to
  // lose the current configuration; false when it is missing, refused or
  // does not load.
  bool load_confirmed_start_file(const char* name);
  std::vector<std::uint8_t> pending_illuminants_;
  // Set while quantities depending on a spectrum are computed again.
  bool updating_dependent_quantities_ = false;
};

// "From Orvane website template" of the engine and of the designer: the
// template overview `overview_name` of the template server (below
// `server_folder`) is downloaded into the per-user file `local_name` and,
// after the user agreed to lose the current configuration, loaded with a
// history snapshot. False when the download failed, was refused or did not load.
bool load_website_template(TVEXOR_98_main& m, const std::string& server_folder, const std::string& overview_name,
                           const std::string& local_name);
