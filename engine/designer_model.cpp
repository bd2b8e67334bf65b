// The designer main window.

#include "engine/designer_model.h"

#include <filesystem>

#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/settings_pairs.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "engine/external_instances.h"
#include "engine/cloud_transfer.h"
#include <cmath>
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/optical_functions.h"
#include "fitting/special_computations.h"
#include "integral_quantities/color.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "acquisition/device_list.h"
#include "fitting/distribution_list.h"
#include "simulation/spectra_list.h"
#include "views/view_pages.h"
// After the fitting headers: its accessor optical_function() would hide their class.
#include "engine/automation_timer.h"

namespace {
// The four gates compare a file's generation number with the point at which a part of the
// configuration tail came into or went out of the format. read_tail and write_tail test the same
// gates in the same order, and the stream carries no marks between the parts, so a changed value
// here shifts everything read after it.
constexpr long double gate_designer_illuminants = 3.93L;
constexpr long double gate_designer_sliders = 1.8L;
constexpr long double gate_combine_deviation = 2.88L;
constexpr long double gate_ignore_int_quants = 3.55L;
}  // namespace

// The report list is created here, so add_page_to_report uses it without a null test. The
// presentation is different: it comes into being on the first call of presentation(), and the
// other methods test its pointer before they use it.
TPallax_designer::TPallax_designer() : TVEXOR_98_main(1) {
  caption = "Pallax Designer";
  combine_intquant_spectra_deviation = false;
  show_rating_flag = true;
  the_report = std::make_unique<Treport_list>();
  the_report->the_boss = this;
  the_report->owner = this;
  the_report->new_report();
  // The designer's log has its integral quantities as columns.
  the_automation_timer().designer_log = true;
}

TPallax_designer::~TPallax_designer() = default;

// When take_embedding_argument accepts the arguments, no file is opened and the result stays true.
// Otherwise the result is that of opening the file named in the arguments or the default, which is
// "start.oqd" as long as the program settings name no other.
bool TPallax_designer::process_command_line(const std::vector<std::string>& arguments) {
  bool result = true;
  if (!take_embedding_argument(arguments)) {
    const std::string& configured = program_wide_settings().default_start_configuration;
    result = open_command_line_file(arguments, configured.empty() ? "start.oqd" : configured, "QUOR",
                                    {".oqd", ".vx2"});
  }
  // The start-up ends with the window's place and size, so that they win
  // over those of the configuration just loaded.
  read_wanted_window_dimensions(file_in_executable_directory("wanted_window_dimensions.ini"));
  return result;
}

void TPallax_designer::read_wanted_window_dimensions(const std::string& file_name) {
  // The file is optional: a missing one says nothing, one that cannot be
  // read or is too large says why.
  std::string why;
  bool too_large = false;
  auto text = read_file_text_or_show_refusal(file_name, configuration_file_limit, refusal_shown::on_board, &why,
                                             &too_large);
  if (!text) {
    std::error_code ec;
    // A missing file and one refused for its size get no message from this line; it speaks only
    // for a file that exists and still could not be read.
    if (!too_large && std::filesystem::exists(file_name, ec)) message_board_message(why);
    return;
  }
  const std::vector<std::string> lines = lines_of_text(*text);
  // A key stands alone on one line and its value on the next, so the lines "width" and "1200" give
  // 1200. The search runs to the end: of several readable entries for a key the last one wins, and
  // a value that is no integer leaves the one found before. A key on the very last line has no
  // value and is not looked at.
  auto value = [&](const std::string& key, std::int32_t fallback) {
    std::int32_t v = fallback;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lower_trimmed(lines[i]) == key) {
        std::int32_t parsed = 0;
        if (integer_from_string(trim(lines[i + 1]), parsed)) v = parsed;
      }
    return v;
  };
  // The fallbacks pass the tests below, so an absent key still sets its dimension: a file holding
  // only "left" and "50" gives left 50, top 0, width 20 and height 20. A value that is present but
  // too small, such as a width of 19 or a top of -5, leaves the current one as it is.
  const std::int32_t l = value("left", 0), t = value("top", 0), w = value("width", 20), h = value("height", 20);
  // The window takes them when it opens.
  if (l >= 0) left = window_left = l;
  if (t >= 0) top = window_top = t;
  if (w >= 20) width = window_width = w;
  if (h >= 20) height = window_height = h;
}

// Recomputes the model in order of dependence: model lists, integral quantities, optical
// functions, compute slaves, deviation, final numbers. configuration_still_ok starts as true and
// is tested again between the steps, so a step that clears it makes the integral quantities and
// the slaves stay out. While a configuration is loading nothing is computed.
void TPallax_designer::update_data_without_special_computations() {
  if (loading_configuration) return;
  try {
    configuration_still_ok = true;
    update_model_lists("QUOR ", "compute slaves");
    // During a global fit with exclude_int_quants_from_fit set, the integral quantities keep their
    // previous values; outside a fit they are computed whatever that option says.
    if (configuration_still_ok && int_quants && !(global_fitting && exclude_int_quants_from_fit)) {
      int_quants->Update1Click();
      read_debug_info_message("QUOR integral quantities ok");
    }
    update_optical_functions("QUOR ");
    if (configuration_still_ok) the_fit_parameters->compute_slaves();
    // The shared deviation is stored before the final numbers are updated, so whatever reads it
    // there gets the value of this pass and not that of the previous one.
    equation::master_deviation = fit_deviation();
    final_numbers->update_data();
    read_debug_info_message("QUOR final numbers updated");
  } catch (const std::exception&) {
    // An exception skips the remaining steps of this pass and goes no further than this report, so
    // callers cannot tell from the call that the update was cut short.
    report_error("An error occurred during the computation!");
  }
}

// The ignoring flag is tested first and leaves the spectra alone to count. Otherwise integral
// quantities with a fit target take over: with a quantity deviation of 0.2 and a spectra deviation
// of 0.05 the result is 0.25 when the two are combined and 0.2 when they are not.
float TPallax_designer::fit_deviation() {
  if (fit_spectra_ignoring_int_quant_optimization) return the_spectra->deviation();
  if (!int_quants) return 0.0f;
  if (int_quants->fit_target())
    return int_quants->fit_deviation() + (combine_intquant_spectra_deviation ? the_spectra->deviation() : 0.0f);
  return the_spectra->deviation();
}

bool TPallax_designer::has_deviation() {
  // The same condition under which fit_deviation takes its value from the integral quantities. The
  // two methods have to be changed together, or a fit would be told of a deviation that is
  // computed from something else.
  if (!fit_spectra_ignoring_int_quant_optimization && int_quants && int_quants->fit_target()) return true;
  return TVEXOR_98_main::has_deviation();
}

// The base class is asked first, so a name it knows wins over the ones added here. The added names
// are compared in lower case. Looking up "presentation" does not create one: the result is null
// until presentation() has been called.
vexor_object* TPallax_designer::object_from_name(const std::string& name) {
  if (vexor_object* o = TVEXOR_98_main::object_from_name(name)) return o;
  const std::string n = lower_case(name);
  if (n == "integral quantities") return int_quants.get();
  if ((n == "presentation" || n == "project") && the_presentation) return the_presentation.get();
  return nullptr;
}

std::string TPallax_designer::name_from_object(const vexor_object* object) {
  std::string s = TVEXOR_98_main::name_from_object(object);
  if (!s.empty()) return s;
  // The test for a null object comes first because a null int_quants would otherwise compare equal
  // to it and give a name to nothing. The name returned leads back to the same object through
  // object_from_name, which ignores case.
  if (object && object == int_quants.get()) return "Integral quantities";
  return {};
}

// i counts from 1 while value_of_int_quant counts from 0: with three quantities, i = 3 reads index
// 2, and 0 or 4 give 0. A result of 0 can therefore also be a real value; only the range of i
// tells the two apart.
float TPallax_designer::int_value(int i) {
  if (!int_quants || i < 1 || i > int_quants->item_count()) return 0.0f;
  return int_quants->value_of_int_quant(i - 1);
}

std::string TPallax_designer::int_value_name(int i) {
  if (!int_quants || i < 1 || i > int_quants->item_count()) return {};
  // Unlike in int_value, i goes to cell_name without a shift.
  return int_quants->cell_name(i, 2);
}

void TPallax_designer::clean_up() {
  // The integral quantities are emptied while the objects of the base class still exist, since
  // quantities depend on spectra that belong to it.
  if (int_quants) int_quants->clear();
  TVEXOR_98_main::clean_up();
}

void TPallax_designer::import_measured_sheet_resistance(float value) {
  if (int_quants) int_quants->import_measured_sheet_resistance(value);
}

std::unique_ptr<automation_client> TPallax_designer::new_ole_server_instance() {
  automation_start_options options;
  // The mark belongs to the start options of the new program. create_ghosts does nothing in a
  // program started as a further instance; without that, each ghost would start two more of its
  // own.
  mark_as_further_instance(options);
  return create_automation_object(designer_progid, options);
}

void TPallax_designer::create_ghosts() {
  if (started_as_further_instance()) return;  // a further instance starts no engines
  ghost1 = new_ole_server_instance();
  ghost1->call("show");
  ghost2 = new_ole_server_instance();
  ghost2->call("show");
}

// Loads at once, without the question and the test for existence that load_confirmed_start_file
// makes for the other two start files.
void TPallax_designer::go_back_to_start() { load_existing_configuration(file_in_executable_directory("empty.oqd")); }

bool TPallax_designer::start_configuration() { return load_confirmed_start_file("start.oqd"); }

bool TPallax_designer::empty_configuration() { return load_confirmed_start_file("new.oqd"); }

// The file is looked for before the question is asked, so nobody confirms the loss of the
// configuration for a file that is not there. False stands for a missing file, a refusal by the
// user and a failed load alike.
bool TPallax_designer::load_confirmed_start_file(const char* name) {
  const std::string file = file_in_executable_directory(name);
  if (!std::filesystem::exists(file)) return false;
  if (!user_interaction_service().confirm(
          "QUOR", "Are you sure to start with a new configuration? (Current configuration will be lost!)", false))
    return false;
  return load_existing_configuration(file);
}

bool TPallax_designer::extra_close_query() {
  if (program_wide_settings().do_not_ask_if_exit) return true;
  return user_interaction_service().confirm("QUOR", "Are you sure to close the program? (All changes will be lost!)",
                                            false);
}

// For a project the method is entered a second time: load_presentation calls update_presentation,
// which calls this method with the file of the first page. The caption is set by that inner call
// and so names the page, not the project.
bool TPallax_designer::load_configuration_file(const std::string& file_name) {
  if (lower_case(std::filesystem::path(file_name).extension().string()) == ".qpj") {
    // A project: its presentation, and the configuration of its first page.
    // The result is false (no configuration was read from this file).
    load_presentation(file_name, 1);
    view_command.clear();
    return false;
  }
  const bool ok = TVEXOR_98_main::load_configuration_file(file_name);
  if (ok) caption = "QUOR " + file_name;
  return ok;
}

// ----- presentations -----

Tpresentation_list& TPallax_designer::presentation() {
  if (!the_presentation) {
    the_presentation = std::make_unique<Tpresentation_list>();
    the_presentation->the_boss = this;
    the_presentation->owner = this;
  }
  return *the_presentation;
}

// A page path below the database or the website must not be replaced by a local folder.
// load_presentation clears both flags before it reads, so a folder reported during its load is
// accepted.
void TPallax_designer::presentation_file_loaded(const std::string& folder) {
  if (!presentation_path_refers_to_database && !presentation_path_refers_to_website) presentation_path = folder;
}

bool TPallax_designer::new_presentation(const std::string& file_name) {
  Tpresentation_list& p = presentation();
  p.clear();
  if (!p.save_presentation(file_name)) {
    show_error_message("Error: The presentation " + file_name + " could not be written.");
    return false;
  }
  // The closing slash is part of the path's form, because page names are appended to it directly:
  // "shows/a.qpj" gives "shows/", and the page "p.oqd" is then found as "shows/p.oqd".
  presentation_path = std::filesystem::path(file_name).parent_path().string() + "/";
  presentation_path_refers_to_database = presentation_path_refers_to_website = false;
  presentation_page_names.clear();
  presentation_page_selected = 0;
  return true;
}

bool TPallax_designer::load_presentation(const std::string& file_name, int filter_index) {
  Tpresentation_list& p = presentation();
  // Automatic saving rests until the first page is loaded (the open
  // configuration is none of this presentation's pages, and a file that
  // switches the option on must not save it over the first page); then the
  // option is what it was before.
  const bool automatic = p.automatic_save_option;
  p.automatic_save_option = false;
  presentation_path_refers_to_database = presentation_path_refers_to_website = false;
  // Filter 2 stands for a text file and filter 3 leaves the decision to the extension in any case,
  // so "show.TXT" with filter 3 is text and "show.qpj" is not.
  const bool text = filter_index == 2 ||
                    (filter_index == 3 && lower_case(std::filesystem::path(file_name).extension().string()) == ".txt");
  const bool ok = p.load_presentation(file_name, filter_index);
  p.automatic_save_option = false;
  if (ok) {
    last_presentation_index = 0;
    // A text file has loaded its first page already.
    if (!text) {
      presentation_page_selected = 0;
      if (!presentation_page_names.empty()) update_presentation();
    }
  }
  // Reached after a failed load as well, so the user's option is never left switched off.
  p.automatic_save_option = automatic;
  return ok;
}

std::string TPallax_designer::download_work_file(const std::string& page_name) {
  std::string work = file_in_application_directory("___configuration_download.oqd");
  const std::string ext = std::filesystem::path(page_name).extension().string();
  // Cuts the four characters of ".oqd" and puts the page's own extension in their place: "a.vx2"
  // is downloaded to "___configuration_download.vx2". The extension has to survive because
  // load_configuration_file decides by it what kind of file it has.
  if (!ext.empty() && lower_case(ext) != ".oqd") work = work.substr(0, work.size() - 4) + ext;
  return work;
}

// Changes the page in two halves. First the open configuration is saved to the page being left,
// last_presentation_index, if automatic saving is on and the pages lie in a folder. Then the page
// presentation_page_selected is located in the folder, database or website and loaded. Callers set
// the selected index beforehand and leave the last one alone, since it tells where the open
// configuration belongs.
void TPallax_designer::update_presentation() {
  const bool folder = !presentation_path_refers_to_database && !presentation_path_refers_to_website;
  if (the_presentation && the_presentation->automatic_save_option && folder && last_presentation_index >= 0 &&
      last_presentation_index < static_cast<int>(presentation_page_names.size())) {
    const std::string name = presentation_page_names[static_cast<std::size_t>(last_presentation_index)];
    const std::string target = presentation_path + name;
    const std::string backup = presentation_path + "backup_" + name;
    std::error_code ec;
    bool ok = true;
    // The page names come from the presentation file: only a file right in
    // the presentation folder is written, never one that a name with folders
    // or a symbolic link of the folder leads to.
    // And like every file written, they keep to the permitted folders.
    std::string refusal;
    // Both files are checked before either is written, and the first refusal found is the one
    // reported. An empty text means permitted.
    for (const std::string& file : {target, backup})
      if (refusal.empty()) refusal = file_write_refusal("Automatic saving of presentation pages", file);
    if (!single_folder_name(name) || !path_inside_folder(target, presentation_path) ||
        !path_inside_folder(backup, presentation_path)) {
      ok = false;
      show_error_message("Error: The presentation page \"" + name + "\" is no file in the presentation folder " +
                         presentation_path + ", so the page was not saved.");
    } else if (!refusal.empty()) {
      ok = false;
      show_error_message(refusal + " The page " + name + " was not saved.");
    }
    // The backup and the page are written through the folder that was checked.
    const char* const checked_as = "Automatic saving of presentation pages";
    if (ok && std::filesystem::exists(target, ec)) {
      // The previous version becomes the backup; the page file itself is
      // replaced in one step by the save, so it is never missing.
      std::string why;
      // A previous version that cannot be read or exceeds the size limit counts as a failed
      // backup, and the page is then not saved: the old file is replaced only once its copy
      // exists.
      const auto previous = read_file_bytes(target, configuration_file_limit, &why);
      // Takes effect through its lifetime, which ends with this block, and so covers only the
      // backup. The page itself is saved further down under configuration_save_checked_as_.
      const checked_writes checked(checked_as, configuration_in_use());
      if (!previous || !save_file_atomically(backup, *previous, &why)) {
        ok = false;
        show_error_message("Error: The backup " + backup + " could not be written (" + why + "). The page " + name +
                           " was not saved.");
      }
    }
    if (ok) {
      // Set for this one save and cleared right after it, so that a later save started by the user
      // does not run under the name of the automatic one.
      configuration_save_checked_as_ = checked_as;
      save_configuration_file(target, 1);
      configuration_save_checked_as_.clear();
    }
  }
  // An index outside the list, such as the -1 of an empty selection, ends the method after the
  // save and before any load; last_presentation_index then stays as it was.
  if (presentation_page_selected < 0 || presentation_page_selected >= static_cast<int>(presentation_page_names.size()))
    return;
  const std::string page = presentation_page_names[static_cast<std::size_t>(presentation_page_selected)];
  // Remains the path of the open configuration if the download below fails, so in that case it is
  // this file that is looked for and loaded again.
  std::string file = configuration_file;
  if (presentation_path_refers_to_website) {
    const std::string work = download_work_file(page);
    create_user_folders();
    // Base address, presentation path and page name are joined without separators, so the first
    // two have to bring their own closing slash. Backslashes from page names are turned into
    // slashes for the address.
    std::string address = template_base_address() + presentation_path + page;
    for (char& c : address)
      if (c == '\\') c = '/';
    if (!template_base_address().empty() && http_download(address, work))
      file = work;
    else
      show_error_message("Download failed - sorry!");
  } else if (presentation_path_refers_to_database) {
    // Pages in the database lie where the database link found the
    // presentation: below the database's configuration templates.
    std::string relative = presentation_path + page;
    for (char& c : relative)
      if (c == '\\') c = '/';
    file = program_wide_settings().database_path + "/config_templates/" + relative;
  } else {
    file = presentation_path + page;
  }
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    // The history gets a snapshot only when a configuration was really read, so a failed load
    // leaves no entry.
    if (load_configuration_file(file)) history_snapshot();
  } else if (the_presentation) {
    show_error_message("Loading of configuration failed!\\n\\r" + file);
  }
  last_presentation_index = presentation_page_selected;
}

bool TPallax_designer::switch_presentation_page(const std::string& name) {
  return the_presentation && the_presentation->switch_to_page(name);
}

std::vector<std::uint8_t> TPallax_designer::current_view_metafile() {
  // An installed handler has precedence and its result is returned as it is, even when it is
  // empty. Without one the current page is drawn, or the first page when none is current; with no
  // pages at all the result is empty.
  if (main_view_metafile) return main_view_metafile();
  TView_list* page = views->current_page();
  if (!page && views->page_count() > 0) page = views->page(0);
  if (!page) return {};
  update_plot();
  // The picture is always 1000 units wide and the height follows from the aspect ratio: a ratio of
  // 2 gives 500, and the fallback of 297 to 210 gives 707. The test for a ratio above 0 also keeps
  // the division below from failing.
  const double a = page->scaling_mode > 0 && page->aspect_ratio > 0 ? page->aspect_ratio : 297.0 / 210.0;
  return view_page_metafile(*page, 1000, static_cast<int>(std::lround(1000 / a)));
}

bool TPallax_designer::add_configuration_to_presentation(const std::string& name) {
  if (!the_presentation || name.empty()) return false;
  const std::string file = presentation_path + name;
  // The file is written before the list is touched, so a failed save adds no page that would point
  // to nothing.
  if (!save_configuration_file(file, 1)) return false;
  configuration_file = file;
  the_presentation->add_page(std::filesystem::path(file).filename().string(), current_view_metafile());
  the_presentation->update_control_from_list();
  const bool automatic = the_presentation->automatic_save_option;
  the_presentation->automatic_save_option = false;
  // The new page is the last of the names, so with four names both indexes become 3. Because the
  // open configuration now belongs to that page, the next page change saves it there and not to
  // the page shown before.
  presentation_page_selected = static_cast<int>(presentation_page_names.size()) - 1;
  last_presentation_index = presentation_page_selected;
  the_presentation->automatic_save_option = automatic;
  return true;
}

bool TPallax_designer::from_website_template() {
  return load_website_template(*this, "quor/", "template_overview.oqd", "___configuration_download.oqd");
}

// The template is downloaded into the work file before the user is asked, so a declined question
// costs only that work file and the open configuration stays untouched. A missing server address
// and a missing work file are reported here; a failed download just returns false.
bool load_website_template(TVEXOR_98_main& m, const std::string& server_folder, const std::string& overview_name,
                           const std::string& local_name) {
  const std::string base = m.template_base_address();
  const std::string work = file_in_application_directory(local_name);
  create_user_folders();
  if (base.empty()) {
    show_error_message("Error: The download of the requested file failed! No template server is set.");
    return false;
  }
  if (!http_download(base + server_folder + overview_name, work)) return false;
  if (!std::filesystem::exists(work)) {
    show_error_message("File " + work + " not found!");
    return false;
  }
  if (!user_interaction_service().confirm(
          dynamic_cast<TPallax_designer*>(&m) ? "QUOR" : "VEXOR",
          "Are you sure to start with a new configuration? (Current configuration will be lost!)", false))
    return false;
  if (!m.load_configuration_file(work)) return false;
  m.history_snapshot();
  return true;
}

bool TPallax_designer::add_page_to_report() {
  const auto picture = current_view_metafile();
  // Without a picture the report is not called at all, so no empty page is added.
  return !picture.empty() && the_report->add_page_from_picture(picture);
}

bool TPallax_designer::save_configuration_file(const std::string& file_name, int filter_index) {
  const bool ok = TVEXOR_98_main::save_configuration_file(file_name, filter_index);
  if (ok) caption = "QUOR " + file_name;
  return ok;
}

void TPallax_designer::load_config(object_stream& stream) {
  // read_tail leaves the illuminants of the file here while the base class loads. Emptying it
  // first keeps the remains of an earlier load that broke off from being applied to this one. If
  // the base class throws, the lines below are skipped and the program's tables keep their
  // contents.
  pending_illuminants_.clear();
  TVEXOR_98_main::load_config(stream);
  // Empty for an engine file and for a designer file from before the illuminants gate; the
  // illuminants in use then stay.
  if (!pending_illuminants_.empty()) {
    object_stream s(pending_illuminants_);
    ensure_color_factors().load_illuminants_from_stream(s);
  }
  pending_illuminants_.clear();
  views->update_int_quant_pointers();
}

// Reads into the lists L and the settings S that are handed in, not into the members, so a file
// that fails halfway has not changed the running model from here.
void TPallax_designer::read_tail(object_stream& s, configuration_lists& L, engine_settings& S) {
  read_debug_info_message("QUOR reads additional things ...");
  const float g = file_object_version;
  if (designer_file(io_file_name)) {
    if (generation_above(g, gate_designer_illuminants)) {
      // Read into a scratch set first; the program's tables change only
      // when the whole file was read.
      const std::size_t start = s.position();
      color_factors scratch;
      scratch.load_illuminants_from_stream(s);
      object_stream copy;
      scratch.save_illuminants_to_stream(copy);
      pending_illuminants_ = copy.take_bytes();
      (void)start;
    }
    if (L.int_quants) L.int_quants->load_config(s);
    // The oldest designer files place and show every slider they hold.
    if (!generation_from(g, gate_designer_sliders)) L.read_slider_places(s, true);
  }
  // D4 and D5: an engine file, or an older designer file, ends before them
  // and keeps the flags. A designer file of this program's generation always
  // holds them: one that ends early is cut short and refused.
  const bool flags_written = designer_file(io_file_name) && generation_from(g, current_object_generation);
  // Each flag has its own gate and its own test for the end of the stream. A file of generation
  // 3.2 has passed 2.88 but not 3.55, so it can supply the first flag and never the second.
  if (generation_from(g, gate_combine_deviation) && (flags_written || !s.at_end()))
    S.combine_intquant_spectra_deviation = s.read_bool();
  if (generation_from(g, gate_ignore_int_quants) && (flags_written || !s.at_end()))
    S.fit_spectra_ignoring_int_quant_optimization = s.read_bool();
}

// The counterpart of read_tail: illuminants, integral quantities, slider places, then the two
// flags. The order and the conditions must match there exactly. The flags are written for engine
// files too, as they stand outside the test for a designer file.
void TPallax_designer::write_tail(object_stream& s) {
  const float g = program_object_version;
  if (designer_file(io_file_name)) {
    if (generation_above(g, gate_designer_illuminants)) ensure_color_factors().save_illuminants_to_stream(s);
    int_quants->store_config(s);
    if (!generation_from(g, gate_designer_sliders)) write_slider_places(s);
  }
  if (generation_from(g, gate_combine_deviation)) s.write_bool(combine_intquant_spectra_deviation);
  if (generation_from(g, gate_ignore_int_quants)) s.write_bool(fit_spectra_ignoring_int_quant_optimization);
}

bool TPallax_designer::edit_window_tilt_angle() { return int_quants && int_quants->edit_window_tilt_angle(); }

void TPallax_designer::edit_climate() {
  if (int_quants) int_quants->edit_climate();
}

void TPallax_designer::temperature_settings(const climate_settings& c) {
  // The eleven values are passed by position, in the same order as in get_temperature_settings. A
  // new field of climate_settings has to be added to both calls at the same place.
  if (int_quants)
    int_quants->temperature_settings(c.ti, c.ta, c.hi, c.he, c.power, c.iso_ti, c.iso_ta, c.iso_hi, c.iso_he,
                                     c.iso_power, c.celsius);
}

climate_settings TPallax_designer::get_temperature_settings() const {
  // Without integral quantities the caller gets the default values of the structure, which look no
  // different from real settings.
  climate_settings c;
  if (int_quants)
    int_quants->get_temperature_settings(c.ti, c.ta, c.hi, c.he, c.power, c.iso_ti, c.iso_ta, c.iso_hi, c.iso_he,
                                         c.iso_power, c.celsius);
  return c;
}

bool TPallax_designer::view_contains_temperature_object() const {
  return views && views->view_contains_temperature_object();
}

void TPallax_designer::object_data_to_workbook() {
  // The base class writes its data first, and the report of the integral quantities is then added
  // to the same workbook.
  TVEXOR_98_main::object_data_to_workbook();
  if (int_quants) int_quants->write_report(workbook(), 1);
}

void TPallax_designer::update_objects_depending_on_spectrum(iq_spectrum& spectrum, const integral_quantity* except) {
  TVEXOR_98_main::update_objects_depending_on_spectrum(spectrum, except);
  // A quantity computed here that asks again (a second angle variation on
  // the same spectrum) gets the engine's part only: the two would otherwise
  // compute each other without end.
  if (!int_quants || updating_dependent_quantities_) return;
  // The flag is cleared in the destructor, so an exception from a quantity cannot leave it set and
  // block all later updates. A nested call returns before it reaches this point and therefore
  // never clears the flag of the outer one.
  struct guard {
    bool& flag;
    explicit guard(bool& f) : flag(f) { flag = true; }
    ~guard() { flag = false; }
  } updating(updating_dependent_quantities_);
  int_quants->update_functions_depending_on_spectrum(&spectrum, except);
}

void TPallax_designer::set_window_tilt_angle(int angle) {
  if (int_quants) int_quants->set_window_tilt_angle(angle);
  // The label is set even when there are no integral quantities to take the angle; an angle of 30
  // appears as "30".
  views->set_label("window tilt angle", std::to_string(angle));
}
