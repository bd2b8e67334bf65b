// The path routines honour the separators they name, and the name of a
// path's last part stays one routine beside the cleaning of names for file
// names: a file that includes both headers reaches each by its own name.

#include <gtest/gtest.h>

#include <string>

#include "core/file_access.h"
#include "core/path_names.h"

namespace {

TEST(PathNames, EachRoutineSplitsAtTheSeparatorsItNames) {
  struct row {
    std::string path, last, either, stored;
  };
  // last: "/" only; either: "/" and "\"; stored: "\" only.
  const row rows[] = {
      {"/data/run 7/sample.spc", "sample.spc", "sample.spc", "/data/run 7/sample.spc"},
      {"C:\\data\\sample.spc", "C:\\data\\sample.spc", "sample.spc", "sample.spc"},
      {"/home/a\\b.txt", "a\\b.txt", "b.txt", "b.txt"},
      {"bare.txt", "bare.txt", "bare.txt", "bare.txt"},
      {"/folder/", "", "", "/folder/"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(last_path_part(r.path), r.last) << r.path;
    EXPECT_EQ(file_name_part(r.path), r.either) << r.path;
    EXPECT_EQ(extract_filename(r.path), r.stored) << r.path;
    EXPECT_EQ(folder_name_part(r.path) + file_name_part(r.path), r.path) << r.path;
  }
}

// A std::string argument once reached the cleaning routine in a file that
// included both headers ("_data_run 7_sample.spc").
TEST(PathNames, TheLastPartAndTheCleanedNameAreTwoRoutines) {
  const std::string path = "/data/run 7/sample.spc";
  EXPECT_EQ(file_name_part(path), "sample.spc");
  EXPECT_EQ(cleaned_for_file_name(path), "_data_run 7_sample.spc");
}

}  // namespace
