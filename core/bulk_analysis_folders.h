#pragma once
// The bulk analysis folder tree and the state of the current bulk-analysis
// sample of this process.
//
//   root                 bulk_analysis_path (program settings), ends in "/"
//                        once the structure was generated
//   methods folder       root + "analysis_methods/"
//   sample folder        root + sample + "/"
//   sample method folder sample folder + method + "/"
//
// Mode 2 takes new spectra ("*.asc") from the transfer folder (the root when
// it is empty); modes 0, 1, 3 and 4 count "*.txt" in the sample folder; any
// other mode counts "*.txt" in the root.
//
// Claims: several engines (in one machine or sharing a folder) take markers
// from one sample method folder. An engine claims a marker by renaming it
// atomically to a claim name of its own; only one rename can succeed. While
// it fits, the engine refreshes the claim's modification time; a claim that
// has not been refreshed for the timeout belongs to an engine that died, and
// the claim is renamed back to its marker so that another engine takes it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct bulk_analysis_state {
  std::string sample;
  std::string method;
  std::int32_t file_processing_mode = 0;
  std::string transfer_folder;
  std::int32_t save_results_mode = 13;
};

// The state of this process.
bulk_analysis_state& bulk_analysis();
// The root folder (the program setting "Bulk analysis path").
std::string& bulk_analysis_path();

// The path without trailing "/" and with exactly one "/" added; "" gives "/".
std::string check_path_for_backslash(const std::string& path);

std::string bulk_analysis_method_folder();
std::string bulk_analysis_sample_folder();
std::string bulk_analysis_sample_method_folder();
std::string bulk_analysis_watched_folder();
// Markers ("*.txt") waiting in the sample method folder.
int bulk_analysis_number_of_fits_to_do();
// Files of the mode's pattern in the mode's folder.
int bulk_analysis_number_of_new_spectra();

// Empty when the name is one folder name (core/file_access.h,
// single_folder_name); otherwise the refusal that names it: "\"../x\" was
// refused: it is no valid bulk analysis sample name (...)". `what` is
// "sample" or "method".
std::string bulk_analysis_name_refusal(const std::string& what, const std::string& name);

// Normalises the root and creates it and the methods folder when missing
// (one level each). False when a folder could not be made.
bool bulk_analysis_generate_folder_structure();
// The structure, then the name becomes the current sample and its folder is
// made when missing. False when a folder could not be made, and without
// anything made or changed for a name that is no single folder name.
bool bulk_analysis_prepare_new_sample(const std::string& name);
// Creates the sample folder and the sample method folder one level at a
// time (nothing when the root does not exist, or when the sample or method
// names more than one folder). False when they are missing afterwards.
bool bulk_analysis_create_sample_method_folder();

// Mode 2: the part before the first "_" of line 9 of the Perkin-Elmer ASCII
// file transfer folder + the_file (empty when the file has fewer lines);
// other modes: the name itself.
std::string bulk_analysis_sample_ID_from_filename(const std::string& the_file);
// The part before the first "_" of line 9 of folder + the_file, whatever the
// mode (empty when the file has fewer lines, the line has no "_" or the file
// is no regular file). Only the file's header (its first 4 MB) is read.
std::string bulk_analysis_sample_ID_of_file(const std::string& folder, const std::string& the_file);

// Row (from 0) of the first line beginning with "Measurement position" (-1
// when none) and, when found, the item (from 1) of its first number (the
// number of items when none converts). Both read only the file's header
// (its first 4 MB), never a whole file.
void ostrand_exsitu_find_first_position(const std::string& the_file, int& the_row, int& the_col);

// ---- claims ----
// The claim name of a marker for this engine: marker + ".claimed." + host +
// "." + process id (it does not end in ".txt", so it is no marker).
std::string bulk_analysis_claim_name(const std::string& marker);
// Renames the first marker of the folder to its claim name. The claimed
// marker's name (without folder) and the claim's full path, or nothing when
// no marker could be claimed (none waiting, or every rename lost to another
// engine).
struct bulk_claim {
  std::string marker;      // e.g. "s07_1.txt"
  std::string claim_path;  // folder + claim name
};
std::optional<bulk_claim> bulk_analysis_claim_first_marker(const std::string& folder);
// Refreshes the claim's modification time (the engine still works on it).
void bulk_analysis_refresh_claim(const bulk_claim& claim);
// Removes the claim (the sample is done).
void bulk_analysis_release_claim(const bulk_claim& claim);
// Claims of the folder not refreshed for timeout_s are renamed back to their
// markers; a message-board line names each. Returns the returned markers.
std::vector<std::string> bulk_analysis_return_stale_claims(const std::string& folder, double timeout_s);
// Claims of the folder (of any engine) still present.
int bulk_analysis_number_of_claims(const std::string& folder);
