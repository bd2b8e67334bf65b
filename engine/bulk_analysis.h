#pragma once
// Bulk analysis of the engine: many spectra of a sample series fitted with
// one method (a configuration in the methods folder), shared out between
// this engine and its further engine instances through the folder tree of
// core/bulk_analysis_folders.h.
//
// Every engine that fits takes the first marker ("*.txt") of the sample
// method folder by renaming it to a claim of its own (an atomic rename: one
// engine wins), loads the marker's spectrum into the first simulated
// spectrum, fits, writes the result files beside the marker and in the
// sample folder and removes its claim. A claim keeps being refreshed while
// its engine works; an engine that finds no marker hands claims that have
// not been refreshed for the claim timeout back as markers (their engine
// died), so no sample is lost.
//
// Result files are never replaced: a result that exists stays as it is.
//
// The report collects the ".res" files of the sample method folder into the
// workbook sheet "Bulk analysis report" and a tab-separated text file named
// after the sample with the extension ".csv".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bulk_analysis_folders.h"

class TVEXOR_98_main;
class workbook_service;
class QTimer;
class vav_substrate;
enum class spec_unit_type : std::uint8_t;

class bulk_analysis_engine {
 public:
  explicit bulk_analysis_engine(TVEXOR_98_main& main);
  ~bulk_analysis_engine();

  // ----- the sub-commands of "bulk analysis command" -----
  // Sub-command as written (only the lower-case forms match) and argument.
  void command(const std::string& sub_command, const std::string& argument);

  // Sets sample and method, creates their folders and, with instances,
  // loads the method into each and starts their remote fits (200 ms apart).
  void start_analysis(const std::string& sample, const std::string& method);
  void start_analysis_using_current_method(const std::string& sample);
  // bulk_analysis_stop_remote_fit on instance 1 (when one runs).
  void stop_analysis();
  void send_method_to_all_servers(const std::string& method);
  void inform_servers_about_mode();
  void broadcast_sample();
  // Mode 2: every closed "*.asc" of the watched folder goes into the folder
  // of the sample named in its ninth line and gets its marker.
  void move_new_spectra_to_sample_folder();

  // Fits the first waiting marker and writes its result files; waits (events
  // flowing) while the fit runs. False when no marker was claimed.
  bool fit_first_sample();
  // Loads the spectrum of a marker as the mode says into the first spectrum.
  bool load_measured_spectra(const std::string& marker);
  // The lines of the current save mode, or nothing when none are written.
  std::optional<std::vector<std::string>> result_lines();
  // Writes the result file (temporary file, then a rename that never
  // replaces). False when nothing was written.
  bool write_results_file(const std::string& target);
  // Writes the results of a marker of the current mode into the sample
  // method folder and the sample folder.
  void write_results_of_marker(const std::string& marker);

  // Mode 1 acquisition: the description from the time and ids, the spectra
  // acquired and exported to the sample folder, the marker of spectrum 1.
  void acquire_custom1(const std::string& product_id, const std::string& position_id, int year, int month, int day,
                       int hour, int minute, int second, int millisecond);
  static std::string custom1_name(const std::string& product_id, const std::string& position_id, int year, int month,
                                  int day, int hour, int minute, int second);

  // The substrate exchange object of two measured spectra (list positions
  // from 0); nothing when a position holds no spectrum.
  std::unique_ptr<vav_substrate> generate_substrate_vav(float min, float max, int np, spec_unit_type unit,
                                                        float new_thickness_cm, int r_spectrum_index,
                                                        int t_spectrum_index);

  // The report of the sample method folder; false when there is no result file.
  bool write_report(workbook_service* book);

  // ----- the engine side of the members of a driving engine -----
  // Takes root, sample and method and fits markers one after the other from
  // the event loop until none waits and no claim is left in the folder.
  // Each sample's fit starts from the fit parameter values the engine holds
  // at this call (those of the method just loaded).
  void start_remote_fit(const std::string& root, const std::string& sample, const std::string& method);
  void stop_remote_fit();
  bool remote_fit_running() const;
  // One step of the remote fitting (the timer calls it every 200 ms).
  void remote_step();

 private:
  void begin_claimed(const bulk_claim& claim);
  void finish_claimed();
  TVEXOR_98_main& m_;
  std::unique_ptr<QTimer> remote_timer_;
  std::optional<bulk_claim> current_;  // the claim being fitted by the remote loop
  bool fit_started_ = false;
  // The fit parameter values of the method when the remote fit started:
  // every sample starts from them, whatever this engine fitted before.
  std::vector<float> start_values_;
};

// The report of result files (names and texts in the same order): the text
// lines of the ".csv" file, the cells of the sheet "Bulk analysis report"
// and the number of files whose line names differ from the first file's
// (their values count as 0).
struct bulk_report {
  struct cell {
    int row, col;
    std::string text;
  };
  std::vector<std::string> lines;
  std::vector<cell> cells;
  int inconsistent_files = 0;
};
bulk_report compose_bulk_report(const std::string& sample, const std::vector<std::string>& file_names,
                                const std::vector<std::string>& file_texts);

// Position index of a result file name: the text after its first "_"
// without the last four characters, leading zeros removed.
std::string bulk_analysis_position_index(const std::string& file_name);

