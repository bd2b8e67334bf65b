/*
 * Records the integral quantities of saved configurations in a worksheet and later recomputes them
 * to measure how far they have moved. The sheet itself is the list of tests: the count comes from
 * the names in column 2, and every row position follows from the test number. Adding a test writes
 * its name, recounts, then saves the configuration with its reference values. A check loads each
 * configuration into the designer and fills in current values and errors. Both need my_quor to be
 * set and do nothing without it.
 */
#include "engine/quality_check.h"

#include <filesystem>
#include <system_error>

#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "integral_quantities/integral_quantities.h"

namespace fs = std::filesystem;

// While this constructor runs, the virtual quality_check_name() resolves to this class's version,
// so an override in a derived class affects neither the default folder nor the first sheet name.
// my_directory stays empty when the folder does not exist.
Tquality_check_window::Tquality_check_window(const std::string& program_folder) {
  caption = "Quality check control window";
  std::error_code ec;
  const fs::path folder = fs::path(program_folder) / quality_check_name();
  if (!program_folder.empty() && fs::is_directory(folder, ec)) my_directory = folder.string();
  load_quality_check_control_file();
}

std::string Tquality_check_window::control_file() const {
  return (fs::path(my_directory) / "quality_check.xls").string();
}

void Tquality_check_window::load_quality_check_control_file() {
  if (!my_directory.empty()) {
    std::error_code ec;
    // A control file that is absent or fails to load leaves an empty workbook, which the lines
    // below turn into a list of zero tests.
    if (!fs::exists(control_file(), ec) || !loadfromfile(control_file(), "97")) clear_workbook();
  }
  // The sheet must carry its name before the count, because all cell access goes by sheet name.
  rename_active_sheet(sheet());
  count_configurations();
}

std::string Tquality_check_window::configuration_name(int test) {
  return trim(read_cell_text(sheet(), row_index(test), 2));
}

// Counting stops at the first name that is blank after trimming: names in rows 5, 10 and 20 give
// 2, because row 15 is empty.
void Tquality_check_window::count_configurations() {
  no_configurations = 0;
  while (!configuration_name(no_configurations + 1).empty()) ++no_configurations;
  write_cell_text(sheet(), 1, 1, quality_check_name());
  write_cell_text(sheet(), 2, 1, "Number of tests: ");
  write_cell_number(sheet(), 2, 2, no_configurations);
}

bool Tquality_check_window::configuraton_name_is_ok(const std::string& name) {
  for (int i = 1; i <= no_configurations; ++i)
    if (equal_ignoring_case(configuration_name(i), name)) return false;
  return true;
}

void Tquality_check_window::set_directory() {
  const auto folder = user_interaction_service().choose_folder("Select folder with files for quality check", my_directory);
  // A cancelled dialog clears the folder, and the load below then skips the control file.
  my_directory = folder ? *folder : std::string();
  load_quality_check_control_file();
}

void Tquality_check_window::add_configuration() {
  if (!my_quor) return;
  const std::string proposal = fs::path(my_quor->configuration_file).filename().string();
  std::string name;
  // A cancelled box counts as accepting the proposal. The counter starts at 0, so without a user
  // the third refusal ends the method with nothing written.
  for (int attempt = 0;; ++attempt) {
    const auto answer =
        user_interaction_service().input_box("New quality check test", "Enter name for this test configuration", proposal);
    name = trim(answer ? *answer : proposal);
    // A name that cannot be a file of the folder is refused like a taken one.
    const bool plain = !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
    if (plain && configuraton_name_is_ok(name)) break;
    user_interaction_service().show_message("Quality check", "Sorry - this name is not ok. Please try again!",
                                            message_kind::warning);
    // Unattended, the same proposal would come back for ever.
    if (!user_interaction_service().interactive() && attempt >= 2) return;
  }
  // The order matters: the recount finds the new name and makes it the last test, and the save
  // reads that name back as its file name. With two tests present, the name goes to row 15, the
  // count becomes 3 and test 3 is saved.
  write_cell_text(sheet(), row_index(no_configurations + 1), 2, name);
  count_configurations();
  save_config_and_enter_current_integral_quantities(no_configurations);
}

// Takes the values the designer holds at this moment, without recalculating. For test 2, quantity
// k = 1 puts its name in cell (11, 5) and its reference in (12, 5); saving the same test again
// overwrites both.
void Tquality_check_window::save_config_and_enter_current_integral_quantities(int test) {
  if (!my_quor) return;
  my_quor->save_configuration_file((fs::path(my_directory) / configuration_name(test)).string());
  const int r = row_index(test);
  if (!my_quor->int_quants) return;
  for (int k = 0; k < my_quor->int_quants->item_count(); ++k) {
    integral_quantity* q = my_quor->int_quants->item(k);
    write_cell_text(sheet(), r + 1, 4 + k, q->full_name());
    write_cell_number(sheet(), r + 2, 4 + k, q->thevalue);
  }
}

// Replaces the designer's configuration with each test in turn, so the last one stays loaded.
// Quantities are paired with their references by position k, and the recorded names are not
// compared.
void Tquality_check_window::quality_check() {
  if (!my_quor) return;
  for (int i = 1; i <= no_configurations; ++i) {
    write_cell_text(sheet(), 3, 1, "Testing");
    write_cell_number(sheet(), 3, 2, i);
    const int r = row_index(i);
    my_quor->load_configuration_file((fs::path(my_directory) / configuration_name(i)).string());
    my_quor->update_data();
    my_quor->update_plot();
    float e = 0.0f;
    if (my_quor->int_quants)
      for (int k = 0; k < my_quor->int_quants->item_count(); ++k) {
        write_cell_number(sheet(), r + 3, 4 + k, my_quor->int_quants->item(k)->thevalue);
        const double reference = read_cell_number(sheet(), r + 2, 4 + k);
        const double current = read_cell_number(sheet(), r + 3, 4 + k);
        // A reference of 0.50 and a current value of 0.47 add 0.0009; no root is taken and no
        // division by the number of quantities follows.
        e += static_cast<float>((reference - current) * (reference - current));
      }
    write_cell_number(sheet(), r, 1, e);
  }
  double total = 0.0;
  // The total is summed from the error cells just written, so errors of 0.0009 and 0.0004 give
  // 0.0013.
  for (int i = 1; i <= no_configurations; ++i) total += read_cell_number(sheet(), row_index(i), 1);
  write_cell_text(sheet(), 3, 1, "Total error:");
  write_cell_number(sheet(), 3, 2, total);
}
