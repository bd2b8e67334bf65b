/*
 * Works through measured samples with a folder as the queue: a spot to be fitted is a marker file
 * in the folder of its sample and method, an engine claims a marker, loads the spectrum belonging
 * to it, fits and writes .res files, and a report gathers these. Path, sample, method and modes
 * are shared through bulk_analysis() and bulk_analysis_path(), so they must be set before a folder
 * function is asked. A driving engine sets them by command() and hands them to its servers. A
 * server fits from a timer, one claim at a time; fit_first_sample handles a single marker and
 * waits for it.
 */
#include "engine/bulk_analysis.h"

#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "acquisition/exchange_objects.h"
#include "core/buffered_copy.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/plot_engine.h"
#include "core/program_settings.h"
#include "core/spectral_units.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/automation_client.h"
#include "engine/engine_automation.h"
#include "engine/external_instances.h"
#include "engine/engine_model.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;

namespace {

// A result file of one sample holds a line of fitted values per measured
// spot: a few kilobytes; a larger file is no result of this analysis.
constexpr file_size_limit bulk_result_file_limit{std::uint64_t{16} << 20, "result file"};

constexpr int import_format_xy = 2;        // x-y text file
constexpr int import_format_pe_ascii = 9;  // Perkin-Elmer ASCII file

// The last line gets its line end too; no lines give an empty text.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The save mode of a file processing mode; the current one outside 0 to 4.
int save_mode_of(int file_mode, int current) {
  // Mode 0 makes result_lines write the full list of fitted values; 13, 14 and 15 all make it
  // write the same four lines.
  switch (file_mode) {
    case 0:
    case 1: return 13;
    case 2: return 0;
    case 3: return 14;
    case 4: return 15;
    default: return current;
  }
}

// Cuts at the last dot, so "a.b.txt" becomes "a.b". A dot in a folder name would count as well, so
// this is for bare file names.
std::string remove_extension_text(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Result names of a marker in the current mode (none outside 0 to 4).
std::vector<std::string> result_names_of(const std::string& marker) {
  // For the marker "A 1.txt" mode 2 gives "A 1.res", the other known modes "A 1_FFT.res" and "A
  // 1_Fit.res".
  const int mode = bulk_analysis().file_processing_mode;
  const std::string base = remove_extension_text(marker);
  if (mode == 2) return {base + ".res"};
  if (mode == 0 || mode == 1 || mode == 3 || mode == 4) return {base + "_FFT.res", base + "_Fit.res"};
  return {};
}

}  // namespace

// Takes what follows the first underscore, drops a four-character extension and then the leading
// zeros: "ab_007.res" gives "7", "ab_010.res" gives "10". Without an underscore the whole name is
// used. A position of zeros only, or a rest shorter than four characters, gives an empty text.
std::string bulk_analysis_position_index(const std::string& file_name) {
  const auto underscore = file_name.find('_');
  std::string rest = underscore == std::string::npos ? file_name : file_name.substr(underscore + 1);
  rest = rest.size() >= 4 ? rest.substr(0, rest.size() - 4) : std::string();
  const auto first = rest.find_first_not_of('0');
  return first == std::string::npos ? std::string() : rest.substr(first);
}

// ---------------------------------------------------------------------------

bulk_analysis_engine::bulk_analysis_engine(TVEXOR_98_main& main) : m_(main) {}
// Defined here, where QTimer is a complete type, as deleting the owned timer needs it.
bulk_analysis_engine::~bulk_analysis_engine() = default;

// Carries out one script command. The argument is checked before any setting changes, so a refused
// command leaves everything as it was; an unknown command does nothing.
void bulk_analysis_engine::command(const std::string& sub, const std::string& argument) {
  auto& s = bulk_analysis();
  // Folders and files named by a script keep to the permitted folders;
  // sample and method name one folder or file right below theirs.
  const bool folder_argument = sub == "set path" || sub == "set transfer folder" || sub == "write results file";
  // A results file is checked as a write, the two folders as general access.
  if (folder_argument)
    if (const std::string refusal = sub == "write results file"
                                        ? m_.file_write_refusal("Bulk analysis command, " + sub, argument)
                                        : m_.file_access_refusal("Bulk analysis command, " + sub, argument);
        !refusal.empty()) {
      message_board_message(refusal);
      show_error_message(refusal);
      return;
    }
  // These names become parts of paths later on, which is why they are checked when they are set.
  const bool name_argument = sub == "set sample" || sub == "set method" || sub == "set method of all servers";
  const bool default_sample = sub == "set default sample";
  // "set default sample" ignores its argument and takes the configuration's sample description, so
  // that text is the one to check.
  const std::string name_refusal =
      name_argument || default_sample
          ? bulk_analysis_name_refusal(sub == "set sample" || default_sample ? "sample" : "method",
                                       default_sample ? m_.engine_settings::sample_description : argument)
          : std::string();
  if (!name_refusal.empty()) {
    const std::string refusal = "Bulk analysis command, " + sub + ": " + name_refusal;
    message_board_message(refusal);
    show_error_message(refusal);
    return;
  }
  // The folders named earlier are used by name now: every folder made, file
  // written and file read goes through the folder that is checked now.
  const checked_writes writes("Bulk analysis command, " + sub, m_.configuration_in_use());
  // Both objects live until the command returns and so span whichever branch runs below.
  const checked_reads reads("Bulk analysis command, " + sub, m_.configuration_in_use());
  // "start" has no argument: sample and method come from the "set" commands given before it.
  if (sub == "start") start_analysis(s.sample, s.method);
  else if (sub == "start using current method") start_analysis_using_current_method(s.sample);
  else if (sub == "stop") stop_analysis();
  else if (sub == "set path") bulk_analysis_path() = argument;
  else if (sub == "set sample") s.sample = argument;
  else if (sub == "set default sample") s.sample = m_.engine_settings::sample_description;
  else if (sub == "set method") s.method = argument;
  else if (sub == "set method of all servers") send_method_to_all_servers(argument);
  else if (sub == "set file processing mode") {
    // A text that is no integer selects mode 0. An integer outside 0 to 4 is kept; with it no
    // spectrum is loaded and no result name is formed.
    std::int32_t mode = 0;
    s.file_processing_mode = integer_from_string(argument, mode) ? mode : 0;
    inform_servers_about_mode();
  } else if (sub == "move new spectra to sample folder") move_new_spectra_to_sample_folder();
  else if (sub == "write results file") write_results_file(argument);
  else if (sub == "write report") write_report(m_.workbook());
  else if (sub == "show all servers") {
    external_instances(m_.external_ole_servers, m_.external_ole_servers_method, {}).show_all(1920, 1080);
  } else if (sub == "hide all servers") {
    external_instances(m_.external_ole_servers, m_.external_ole_servers_method, {}).hide_all();
  } else if (sub == "show first server") {
    external_instances(m_.external_ole_servers, m_.external_ole_servers_method, {}).show_first();
  } else if (sub == "set transfer folder") s.transfer_folder = argument;
}

// Sample and method are stored first, since the folder functions read them. command() passes the
// stored strings themselves, so the assignments may be to self, which std::string allows. Without
// servers only the folder is made.
void bulk_analysis_engine::start_analysis(const std::string& sample, const std::string& method) {
  bulk_analysis().method = method;
  bulk_analysis().sample = sample;
  bulk_analysis_create_sample_method_folder();
  if (m_.external_ole_servers.empty()) return;
  // The method has to be loaded before the fits are started: start_remote_fit takes its start
  // values from the configuration the server holds at that moment.
  external_instances(m_.external_ole_servers, m_.external_ole_servers_method, {})
      .load_method(bulk_analysis_method_folder() + method);
  start_analysis_using_current_method(sample);
}

void bulk_analysis_engine::start_analysis_using_current_method(const std::string& sample) {
  bulk_analysis().sample = sample;
  bulk_analysis_create_sample_method_folder();
  // Every server gets the same path, sample and method; the work is divided by the claims, as each
  // server picks its own markers. The pause spaces the starts 200 ms apart.
  for (auto& server : m_.external_ole_servers) {
    server->call("bulk_analysis_start_remote_fit",
                 {bulk_analysis_path(), bulk_analysis().sample, bulk_analysis().method});
    Delay(200);
  }
}

void bulk_analysis_engine::stop_analysis() {
  if (!m_.external_ole_servers.empty()) m_.external_ole_servers.front()->call("bulk_analysis_stop_remote_fit");
}

// Prepares as start_analysis does, but starts no fit.
void bulk_analysis_engine::send_method_to_all_servers(const std::string& method) {
  bulk_analysis().method = method;
  bulk_analysis_create_sample_method_folder();
  if (!m_.external_ole_servers.empty())
    external_instances(m_.external_ole_servers, m_.external_ole_servers_method, {})
        .load_method(bulk_analysis_method_folder() + method);
}

// The start call does not carry the mode, so it is sent on its own whenever it changes. A server
// needs it to find the spectrum of a marker and to choose what it writes.
void bulk_analysis_engine::inform_servers_about_mode() {
  for (auto& server : m_.external_ole_servers)
    server->put("bulk_analysis_file_processing_mode", {bulk_analysis().file_processing_mode});
}

void bulk_analysis_engine::broadcast_sample() {
  for (auto& server : m_.external_ole_servers) server->call("bulk_analysis_prepare_new_sample", {bulk_analysis().sample});
}

// Sorts the files of the watched folder into their samples' folders and queues each for fitting;
// this is done in mode 2 only. A file that cannot be moved stays where it is with a message, and
// the loop goes on with the next.
void bulk_analysis_engine::move_new_spectra_to_sample_folder() {
  if (bulk_analysis().file_processing_mode != 2) return;
  const std::string watched = check_path_for_backslash(bulk_analysis_watched_folder());
  // The watched folder is opened once through the folder that is checked;
  // its files are listed, read and removed within it.
  std::string why;
  const int watched_fd =
      open_folder_checked("Bulk analysis, move new spectra", m_.configuration_in_use(), watched, &why);
  if (watched_fd < 0) {
    // An empty refusal means that there is just no folder to open, which is passed over in
    // silence.
    if (const std::string refusal = refusal_or(why, ""); !refusal.empty()) message_board_message(refusal);
    return;
  }
  // Closes the folder on every way out from here on, exceptions included.
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } const close_watched{watched_fd};
  // A path such as "/proc/self/fd/7/" leads to the folder that was opened, even if the name in
  // watched is given to another folder meanwhile. Messages use watched, since this path means
  // nothing to a user.
  const std::string held = "/proc/self/fd/" + std::to_string(watched_fd) + "/";
  std::vector<std::string> files;
  get_filenames_of_closed_files_only(held, "*.asc", files);
  for (const auto& f : files) {
    const std::string sample = bulk_analysis_sample_ID_of_file(held, f);
    // A file that names no sample, or names one that is no single folder
    // name, stays where it is.
    if (!single_folder_name(sample)) {
      message_board_message("Bulk analysis: " + watched + f + " names no sample in its ninth line and stays in " +
                            watched);
      continue;
    }
    // The sample of this file becomes the current one before the folders below are asked for, so
    // one call can serve files of several samples. The sample handled last stays current
    // afterwards.
    bulk_analysis_prepare_new_sample(sample);
    bulk_analysis_create_sample_method_folder();
    broadcast_sample();
    const std::string target = bulk_analysis_sample_folder() + f;
    // No marker is written for such a file, so the spectrum already there is not queued a second
    // time.
    if (fs::exists(target)) {
      message_board_message("Bulk analysis: " + target + " exists already; " + watched + f + " stays where it is");
      continue;
    }
    // The original is removed only after the copy is reported as saved; a failed copy loses no
    // data.
    if (copy_to_new_file(held + f, target, &why) != new_file_outcome::saved) {
      message_board_message(refusal_or(why, "Bulk analysis: " + watched + f + " could not be copied to " + target));
      continue;
    }
    ::unlinkat(watched_fd, f.c_str(), 0);
    // The marker comes last, so that a server finding it also finds the whole spectrum. "S_01.asc"
    // gives "S_01.txt"; the pattern above ensures the four characters cut off here.
    const std::string marker = bulk_analysis_sample_method_folder() + f.substr(0, f.size() - 4) + ".txt";
    if (!save_file_atomically(marker, std::string_view()))
      message_board_message("Bulk analysis: the marker " + marker + " could not be written");
  }
}

// Derives the spectrum file from the marker name and imports it into the first spectrum of the
// configuration. Failures are told on the message board; only an unknown mode returns false
// without a word.
bool bulk_analysis_engine::load_measured_spectra(const std::string& marker) {
  const int mode = bulk_analysis().file_processing_mode;
  std::string file;
  int format = 0;
  if (mode == 2) {
    // Marker "S_01.txt" stands for "S_01.asc", the reverse of what
    // move_new_spectra_to_sample_folder does. Names too short to cut give an empty stem.
    file = bulk_analysis_sample_folder() + marker.substr(0, marker.size() >= 4 ? marker.size() - 4 : 0) + ".asc";
    format = import_format_pe_ascii;
    message_board_message("mode 2 import: " + file);
  } else if (mode == 0 || mode == 1 || mode == 3 || mode == 4) {
    // Five characters go, the digit with the extension, and "1.txt" is put in their place: "A
    // 1.txt" and "A 3.txt" both lead to "A 1.txt", the first spectrum of the spot.
    file = bulk_analysis_sample_folder() + marker.substr(0, marker.size() >= 5 ? marker.size() - 5 : 0) + "1.txt";
    format = import_format_xy;
  } else {
    return false;
  }
  if (!m_.the_spectra || m_.the_spectra->count() < 1) {
    message_board_message("Bulk analysis: the configuration has no simulated spectrum to take " + file);
    return false;
  }
  std::string error;
  if (!m_.automation_target().import_measured_data(0, file, format, error)) {
    message_board_message("Bulk analysis: " + file + " could not be loaded: " + error);
    return false;
  }
  return true;
}

// The lines of a result file in the current save mode, each as label, tab and value. No value
// means that nothing is to be written: the rating is "Invalid data" in mode 0, or the save mode is
// unknown.
std::optional<std::vector<std::string>> bulk_analysis_engine::result_lines() {
  auto& s = bulk_analysis();
  engine_automation_adapter& a = m_.automation_target();
  std::vector<std::string> lines;
  if (s.save_results_mode == 0) {
    if (m_.engine_settings::rating == "Invalid data") return std::nullopt;
    // compose_bulk_report finds its columns by these labels, colon included, so a changed label
    // here empties a column there.
    lines.push_back("fit deviation: \t" + single_to_string(a.fit_deviation(), 10, 6));
    // The value is multiplied by the parameter's factor for display; the start values of a remote
    // fit are kept without it.
    for (int i = 0; i < a.no_fit_parameters(); ++i)
      lines.push_back(a.fit_parameter_display_name(i) + ": \t" +
                      single_to_string(a.fit_parameter_best_value(i) * a.fit_parameter_factor(i), 10,
                                       a.fit_parameter_decimals(i)));
    for (int i = 0; i < a.no_final_numbers(); ++i)
      lines.push_back(a.final_number_name(i) + ": \t" +
                      single_to_string(a.final_number_value(i), 10, a.final_number_decimals(i)));
    return lines;
  }
  if (s.save_results_mode == 13 || s.save_results_mode == 14 || s.save_results_mode == 15) {
    // These labels are not among those the report looks up for its position table; the values
    // appear in its full table only.
    lines.push_back("fitdeviatie: \t" + single_to_string(a.fit_deviation(), 10, 6));
    lines.push_back("TL: \t" + single_to_string(a.value_from_name("TL"), 10, 3));
    lines.push_back("GL: \t" + single_to_string(a.value_from_name("GL"), 10, 1));
    lines.push_back("BL: \t" + single_to_string(a.value_from_name("BL"), 10, 1));
    return lines;
  }
  return std::nullopt;
}

// Brings the save mode in line with the processing mode, then writes the current results to a new
// file. False means nothing to write, a name already taken or a failed write; the message board
// tells only of the last.
bool bulk_analysis_engine::write_results_file(const std::string& target) {
  auto& s = bulk_analysis();
  s.save_results_mode = save_mode_of(s.file_processing_mode, s.save_results_mode);
  const auto lines = result_lines();
  if (!lines) return false;
  // A result that is there already is never replaced.
  std::string why;
  switch (save_new_file_atomically(target, join_lines(*lines), &why)) {
    case new_file_outcome::saved: return true;
    case new_file_outcome::name_taken: return false;
    case new_file_outcome::no_temporary:
      // A bare name's temporary file is made in the current folder, told as "./".
      message_board_message(refusal_or(why, "Bulk analysis: no temporary file could be made in " +
                                                with_slash(folder_of(target)) + " for " + target));
      return false;
    // Goes on to the message after the switch.
    case new_file_outcome::not_written: break;
  }
  message_board_message(refusal_or(why, "Bulk analysis: " + target + " could not be written"));
  return false;
}

// Writes the results of one marker to the method folder and to the sample folder. In mode 2 these
// are two files, in the other known modes four, all with the same lines, as they come from the
// same fit.
void bulk_analysis_engine::write_results_of_marker(const std::string& marker) {
  auto& s = bulk_analysis();
  s.save_results_mode = save_mode_of(s.file_processing_mode, s.save_results_mode);
  for (const auto& r : result_names_of(marker)) {
    write_results_file(bulk_analysis_sample_method_folder() + r);
    write_results_file(bulk_analysis_sample_folder() + r);
  }
}

// Fits the first marker that can be claimed and returns when it is finished. True says that a fit
// was run, not that its files could be written.
bool bulk_analysis_engine::fit_first_sample() {
  // The sample method folder is opened once through the folder that is
  // checked, and the marker is claimed and released within it; the spectrum
  // read and the results written go through the checked folders too.
  const std::string what = "Bulk analysis do one fit";
  std::string why;
  const int folder = open_folder_checked(what, m_.configuration_in_use(), bulk_analysis_sample_method_folder(), &why);
  if (folder < 0) {
    // A folder that is not there holds no marker to fit.
    if (const std::string refusal = refusal_or(why, ""); !refusal.empty()) message_board_message(refusal);
    return false;
  }
  const checked_writes writes(what, m_.configuration_in_use());
  const checked_reads reads(what, m_.configuration_in_use());
  // The automation timer rests while this function waits for the fit, and runs again afterwards
  // only if it was on before.
  const bool timer_was_on = m_.automation_timer_is_on();
  if (timer_was_on) m_.stop_automation_timer();
  bool fitted = false;
  if (auto claim = bulk_analysis_claim_first_marker("/proc/self/fd/" + std::to_string(folder) + "/")) {
    // The marker without its ".txt" names the sample in the configuration.
    m_.engine_settings::sample_description = claim->marker.substr(0, claim->marker.size() - 4);
    if (load_measured_spectra(claim->marker)) {
      m_.global_start();
      // The claim is renewed every 200 ms, so that other engines do not take it for abandoned
      // during a long fit. The loop also ends when the program closes, so that a running fit
      // cannot hold it open.
      while (m_.fitting() && !application_terminating()) {
        bulk_analysis_refresh_claim(*claim);
        Delay(200);
      }
      write_results_of_marker(claim->marker);
      fitted = true;
    }
    // Released whether or not the spectrum could be loaded.
    bulk_analysis_release_claim(*claim);
  }
  ::close(folder);
  if (timer_was_on) m_.start_automation_timer();
  return fitted;
}

// Joins the time, the product and the position to a file name stem. Parts below ten get a leading
// zero, so names with four-digit years sort by time. The product loses everything up to its first
// underscore: "A_P7" becomes "P7", "A_B_C" becomes "B_C".
std::string bulk_analysis_engine::custom1_name(const std::string& product_id, const std::string& position_id,
                                               int year, int month, int day, int hour, int minute, int second) {
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const auto underscore = product_id.find('_');
  const std::string product = underscore == std::string::npos ? product_id : product_id.substr(underscore + 1);
  return std::to_string(year) + two(month) + two(day) + two(hour) + two(minute) + two(second) + "_" + product +
         "___" + position_id;
}

// Measures one spot, saves its spectra in the sample folder and queues the spot by a marker.
void bulk_analysis_engine::acquire_custom1(const std::string& product_id, const std::string& position_id, int year,
                                           int month, int day, int hour, int minute, int second, int /*ms*/) {
  // The files written below follow the naming of mode 1, so the servers have to know the mode
  // before the marker appears.
  bulk_analysis().file_processing_mode = 1;
  inform_servers_about_mode();
  const std::string name = custom1_name(product_id, position_id, year, month, day, hour, minute, second);
  m_.engine_settings::sample_description = name;
  m_.automation_target().acquire_spectra();
  // The exports count from 1 and the files are named alike: "<name> 1.txt", "<name> 2.txt" and so
  // on.
  for (int i = 1; i <= m_.the_spectra->count(); ++i) {
    const std::string file = bulk_analysis_sample_folder() + name + " " + std::to_string(i) + ".txt";
    if (!m_.the_spectra->export_measured_spectrum_to_text_file(i, file))
      message_board_message("Bulk analysis: " + file + " could not be written");
  }
  // One marker serves all spectra of the spot. It ends in " 1.txt", the form load_measured_spectra
  // expects, and is written after the spectra so that no server claims it too early.
  const std::string marker = bulk_analysis_sample_method_folder() + name + " 1.txt";
  if (!save_file_atomically(marker, std::string_view()))
    message_board_message("Bulk analysis: the marker " + marker + " could not be written");
}

// Builds a substrate from a measured reflectance and a measured transmittance, read off at np
// evenly spaced positions. The result is null if either spectrum is missing or np is below 1;
// otherwise the caller owns it.
std::unique_ptr<vav_substrate> bulk_analysis_engine::generate_substrate_vav(float min, float max, int np,
                                                                           spec_unit_type unit, float thickness_cm,
                                                                           int r_index, int t_index) {
  TSpectrum_simulation* r = m_.the_spectra ? m_.the_spectra->spectrum(r_index) : nullptr;
  TSpectrum_simulation* t = m_.the_spectra ? m_.the_spectra->spectrum(t_index) : nullptr;
  if (!r || !t || np < 1) return nullptr;
  auto v = std::make_unique<vav_substrate>();
  v->set_spectral_range(np, unit, min, max);
  v->set_no_points(np);
  v->thickness_cm = thickness_cm;
  for (int i = 0; i < np; ++i) {
    // The spacing is even in the given unit: 400 to 800 with 5 points gives 400, 500, 600, 700 and
    // 800. A single point sits at min, which also avoids a division by zero.
    const float x = np > 1 ? min + static_cast<float>(i) * (max - min) / static_cast<float>(np - 1) : min;
    // The measured data are interpolated by wavenumber, so each position is converted first.
    const float w = wavenumber_from_spectral_position(x, unit);
    v->r[static_cast<std::size_t>(i)] = r->experiment->interpol(w);
    v->t[static_cast<std::size_t>(i)] = t->experiment->interpol(w);
  }
  return v;
}

// ---------------------------------------------------------------------------
// report

bulk_report compose_bulk_report(const std::string& sample, const std::vector<std::string>& files,
                                const std::vector<std::string>& texts) {
  // Composes the report twice from the same values: as text lines with tabs for the file, and as
  // cells with rows and columns from 1 for the workbook. It reads and writes no file itself.
  bulk_report out;
  // Files and texts belong together by index; without a pair the report stays empty.
  const int F = static_cast<int>(std::min(files.size(), texts.size()));
  if (F == 0) return out;
  auto name_of = [](const std::string& line) { return trim(item_from_string_tab(line, 1)); };
  auto value_text_of = [](const std::string& line) { return trim(item_from_string_tab(line, 2)); };
  // The first file sets the structure: its labels, their order and their decimals hold for all the
  // others.
  const auto first = lines_of_text(texts[0]);
  const int L = static_cast<int>(first.size());
  std::vector<std::string> names(static_cast<std::size_t>(L));
  std::vector<int> decimals(static_cast<std::size_t>(L));
  // Indexed by line, then by file, so that one row holds a quantity over all spots, as the
  // averages need it.
  std::vector<std::vector<float>> values(static_cast<std::size_t>(L),
                                         std::vector<float>(static_cast<std::size_t>(F), 0.0f));
  for (int i = 0; i < L; ++i) {
    names[i] = name_of(first[i]);
    // Averages and table entries are printed with the decimals of the first file, held between 0
    // and 20 whatever the text contains.
    decimals[i] = std::clamp(get_decimals_from_string(value_text_of(first[i])), 0, 20);
    values[i][0] = single_from_string_nan(value_text_of(first[i]));
  }
  for (int k = 1; k < F; ++k) {
    const auto lines = lines_of_text(texts[static_cast<std::size_t>(k)]);
    // Fewer lines than the first file count as another structure too.
    bool same = static_cast<int>(lines.size()) >= L;
    // Labels must agree line by line. Further lines at the end of a file are allowed and ignored.
    for (int i = 0; same && i < L; ++i) same = name_of(lines[i]) == names[i];
    if (!same) {
      ++out.inconsistent_files;
      continue;
    }
    for (int i = 0; i < L; ++i) values[i][k] = single_from_string_nan(value_text_of(lines[i]));
  }
  std::vector<float> average(L), stddev(L);
  for (int i = 0; i < L; ++i) {
    average[i] = average_of_field(values[i], F);
    stddev[i] = stddev_of_field(values[i], F);
  }
  // The index of the first line with this label, or -1. The labels keep their colon, so it belongs
  // in the name asked for.
  auto line_named = [&](const std::string& n) {
    for (int i = 0; i < L; ++i)
      if (names[i] == n) return i;
    return -1;
  };
  // The line must exist, as its decimals are looked up; callers test for -1 first and print an
  // empty text instead.
  auto number = [&](int line, float v) { return single_to_string(v, 10, decimals[line]); };
  auto cell = [&out](int row, int col, std::string text) { out.cells.push_back({row, col, std::move(text)}); };

  out.lines.push_back(sample);
  cell(1, 1, sample);
  out.lines.emplace_back();
  const int thick = line_named("Thickness [micron]:");
  const std::string avg_text = thick >= 0 ? number(thick, average[thick]) : std::string();
  const std::string dev_text = thick >= 0 ? number(thick, stddev[thick]) : std::string();
  out.lines.push_back("Average thickness [micron]:\t" + avg_text);
  out.lines.push_back("Standard deviation [micron]:\t" + dev_text);
  // On the sheet label and value share one cell; in the text a tab parts them.
  cell(3, 1, "Average thickness [micron]:" + avg_text);
  cell(4, 1, "Standard deviation [micron]:" + dev_text);
  out.lines.emplace_back();

  const char* const header[5] = {"Position", "Thickness [micron]", "Fit deviation", "Carrier conc.", "Mobility"};
  std::string header_line;
  for (int c = 0; c < 5; ++c) {
    header_line += (c ? "\t" : "") + std::string(header[c]);
    cell(6, c + 1, header[c]);
  }
  out.lines.push_back(header_line);
  // In the order of the header above without "Position": entry c goes to sheet column c + 2. A
  // quantity the files do not hold leaves its column blank.
  const int columns[4] = {thick, line_named("fit deviation:"), line_named("substrate_carrier_concentration:"),
                          line_named("substrate_mobility:")};
  for (int k = 0; k < F; ++k) {
    std::string line = bulk_analysis_position_index(files[static_cast<std::size_t>(k)]);
    cell(7 + k, 1, line);
    for (int c = 0; c < 4; ++c) {
      const std::string text = columns[c] >= 0 ? number(columns[c], values[columns[c]][k]) : std::string();
      line += "\t" + text;
      cell(7 + k, c + 2, text);
    }
    out.lines.push_back(line);
  }
  out.lines.emplace_back();

  // The second table shows every line of the files. On the sheet its header has a fixed place in
  // row 40 with the files from row 41; in the text it follows after a blank line.
  std::string full_header = "File";
  cell(40, 1, "File");
  for (int i = 0; i < L; ++i) {
    full_header += "\t" + names[i];
    cell(40, i + 2, names[i]);
  }
  out.lines.push_back(full_header);
  for (int k = 0; k < F; ++k) {
    std::string line = files[static_cast<std::size_t>(k)];
    cell(41 + k, 1, line);
    for (int i = 0; i < L; ++i) {
      const std::string text = number(i, values[i][k]);
      line += "\t" + text;
      cell(41 + k, i + 2, text);
    }
    out.lines.push_back(line);
  }
  return out;
}

bool bulk_analysis_engine::write_report(workbook_service* book) {
  // The result files are read and the report written through the folders
  // that are checked now.
  const checked_writes writes("Bulk analysis report", m_.configuration_in_use());
  const checked_reads reads("Bulk analysis report", m_.configuration_in_use());
  // The folder follows the current sample and method, so these must be set before a report is
  // asked for.
  const std::string folder = bulk_analysis_sample_method_folder();
  std::vector<std::string> files;
  get_filenames(folder, "*.res", files);
  if (files.empty()) return false;
  std::vector<std::string> texts;
  for (const auto& f : files) {
    std::string error;
    bool too_large = false;
    auto text =
        read_file_text_or_show_refusal(folder + f, bulk_result_file_limit, refusal_shown::on_board, &error, &too_large);
    // A file over the size limit has been told on the board already; only other failures are told
    // here.
    if (!text && !too_large)
      message_board_message("Bulk analysis report: " + folder + f + " could not be read: " + error);
    // An unreadable file goes in as an empty text, which keeps texts and files in step by index.
    texts.push_back(text.value_or(std::string()));
  }
  const std::string sample = bulk_analysis().sample;
  const bulk_report report = compose_bulk_report(sample, files, texts);
  for (int k = 0; k < report.inconsistent_files; ++k)
    user_interaction_service().show_message("Bulk analysis report", "Inconsistent file structure", message_kind::error);
  // Without a workbook only the file is written. The sheet is cleared first, so nothing of a
  // longer earlier report is left.
  if (book) {
    const std::string sheet = "Bulk analysis report";
    book->make_sure_sheet_exists(sheet);
    book->select_sheet(sheet);
    book->clear_sheet();
    for (const auto& c : report.cells) book->write_cell_text(sheet, c.row, c.col, c.text);
  }
  // The fields are parted by tabs in spite of the extension. Unlike a result file, a report of the
  // same name is replaced.
  const std::string csv = folder + sample + ".csv";
  std::string error;
  if (!save_file_atomically(csv, join_lines(report.lines), &error)) {
    show_error_message(refusal_or(error, "The bulk analysis report " + csv + " could not be written: " + error));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// remote fitting (the engine side of the members of a driving engine)

void bulk_analysis_engine::start_remote_fit(const std::string& root, const std::string& sample,
                                            const std::string& method) {
  // Takes over the driving engine's settings and starts the timer, then returns at once; the
  // fitting happens in remote_step.
  bulk_analysis_path() = check_path_for_backslash(root);
  bulk_analysis().sample = sample;
  bulk_analysis().method = method;
  engine_automation_adapter& a = m_.automation_target();
  // The values at this moment are kept, so that every sample starts from the same point and not
  // from the result of the one before.
  start_values_.clear();
  for (int i = 0; i < a.no_fit_parameters(); ++i) start_values_.push_back(a.fit_parameter_best_value(i));
  // Made once and used again for later runs. The engine owns the timer, so no tick can reach it
  // after its end.
  if (!remote_timer_) {
    remote_timer_ = std::make_unique<QTimer>();
    remote_timer_->setInterval(200);
    QObject::connect(remote_timer_.get(), &QTimer::timeout, [this] { remote_step(); });
  }
  message_board_message("Bulk analysis: fitting the samples of " + bulk_analysis_sample_method_folder());
  remote_timer_->start();
}

void bulk_analysis_engine::stop_remote_fit() {
  // The timer stops first, so that no further tick takes up another sample.
  if (remote_timer_) remote_timer_->stop();
  if (current_) {
    // No results are written. The claim gets its marker name back, and another engine can take the
    // sample without waiting for the claim to time out.
    m_.stop();
    // The sample is handed back at once, unfinished.
    rename_unless_taken(current_->claim_path, bulk_analysis_sample_method_folder() + current_->marker);
    current_.reset();
  }
}

// Also true between samples and while only the claims of other engines are being watched.
bool bulk_analysis_engine::remote_fit_running() const { return remote_timer_ && remote_timer_->isActive(); }

// Loads the spectrum of a claimed marker and starts its fit. If the spectrum cannot be loaded the
// claim is released at once, and the next tick goes on with another marker.
void bulk_analysis_engine::begin_claimed(const bulk_claim& claim) {
  current_ = claim;
  m_.engine_settings::sample_description = claim.marker.substr(0, claim.marker.size() - 4);
  if (!load_measured_spectra(claim.marker)) {
    bulk_analysis_release_claim(claim);
    current_.reset();
    return;
  }
  engine_automation_adapter& a = m_.automation_target();
  // Both counts are tested, as the configuration may have more or fewer parameters now than when
  // the values were kept.
  for (int i = 0; i < a.no_fit_parameters() && i < static_cast<int>(start_values_.size()); ++i)
    a.set_fit_parameter_best_value(i, start_values_[static_cast<std::size_t>(i)]);
  // The model is recalculated with the restored values before the fit begins.
  m_.update_data();
  m_.global_start();
  fit_started_ = true;
}

// Needs a current claim. The results are written while the claim is still held and released only
// then, so that no other engine takes up the sample in between.
void bulk_analysis_engine::finish_claimed() {
  write_results_of_marker(current_->marker);
  bulk_analysis_release_claim(*current_);
  current_.reset();
  fit_started_ = false;
}

// One tick of the remote fit: it renews the claim of a running fit, or finishes a completed one
// and claims the next marker in the same tick. With nothing to claim it decides whether to wait or
// to stop.
void bulk_analysis_engine::remote_step() {
  if (current_) {
    if (m_.fitting()) {
      bulk_analysis_refresh_claim(*current_);
      return;
    }
    finish_claimed();
  }
  const std::string folder = bulk_analysis_sample_method_folder();
  if (auto claim = bulk_analysis_claim_first_marker(folder)) {
    begin_claimed(*claim);
    return;
  }
  // Claims not renewed within the timeout belong to engines that no longer work on them; they
  // become markers again, and the next tick can claim them.
  bulk_analysis_return_stale_claims(folder, program_wide_settings().bulk_analysis_claim_timeout_s);
  if (bulk_analysis_number_of_fits_to_do() > 0) return;
  // Claims of other engines may still come back: keep watching them.
  if (bulk_analysis_number_of_claims(folder) > 0) return;
  // Reached only when neither markers nor claims are left. Markers added later are not noticed
  // until start_remote_fit is called again.
  remote_timer_->stop();
  message_board_message("Bulk analysis: no sample of " + folder + " is waiting any more");
}
