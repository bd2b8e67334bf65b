#pragma once
// The quality check of the designer: a folder of test configurations and a
// control workbook "quality_check.xls" in it that records, per test, the
// integral quantities as they were when the test was made. A check loads
// every test, recomputes it, writes the current values beside the recorded
// ones and sums the squared differences.
//
// Sheet "Quality check" (1-based): (1,1) "Quality check"; (2,1)
// "Number of tests: " and (2,2) the count; (3,1)/(3,2) "Testing" and the
// test number while a check runs, "Total error:" and the total afterwards.
// Test i has the base row r = 5 i: (r,1) its error of the last run, (r,2)
// its name (also the file name in the folder), (r+1, 4+k) the name of
// quantity k, (r+2, 4+k) the recorded value, (r+3, 4+k) the value of the
// last run. Tests are counted from row 5 in steps of 5 up to the first
// empty name.

#include <string>

#include "views/report_window.h"

class TVEXOR_98_main;

class Tquality_check_window : public Treport_window {
 public:
  // program_folder: where the default test folder "Quality check" lies.
  explicit Tquality_check_window(const std::string& program_folder = {});

  TVEXOR_98_main* my_quor = nullptr;  // the designer it serves (not owned)
  std::string my_directory;
  int no_configurations = 0;

  virtual void add_configuration();
  virtual void save_config_and_enter_current_integral_quantities(int test);
  virtual void quality_check();
  virtual std::string quality_check_name() const { return "Quality check"; }

  static int row_index(int test) { return 5 * test; }
  std::string configuration_name(int test);
  bool configuraton_name_is_ok(const std::string& name);
  void count_configurations();
  void set_directory();
  void load_quality_check_control_file();
  std::string control_file() const;
  std::string sheet() const { return quality_check_name(); }
};
