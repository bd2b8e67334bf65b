// The readers of received scan and 3-D plot parameter files refuse a 2 GiB
// file (sparse) at once, before anything is read, and leave what they would
// have filled as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/plot_parameters.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/test_folder.h"
#include "spectra/plot_3d_files.h"
#include "spectra/scan_data.h"

namespace {

std::string huge_file(const std::filesystem::path& dir, const char* name) {
  const auto p = dir / name;
  { std::ofstream(p, std::ios::binary).put('x'); }
  // 2 << 30 is 2147483648, one more than a signed 32-bit int can hold, so the shift is done in 64
  // bits.
  std::filesystem::resize_file(p, std::uint64_t{2} << 30);
  return p.string();
}

}  // namespace

TEST(HugeReceivedFiles, ScanAndPlotParameterFilesAreRefusedBeforeTheyAreRead) {
  const auto dir = make_test_folder("spectra_huge");
  const std::string scan_file = huge_file(dir, "huge.scn");
  const std::string plot_file = huge_file(dir, "huge.3d");
  EXPECT_TRUE(in_bounded_child([&] {
    scan_data scan;
    // The scan, the title and the axis text get recognisable contents first. A reader that cleared
    // or half filled its target before refusing would change them.
    scan.set_size(2, 1, 3);
    scan.positions = {4, 9};
    std::string why;
    try {
      scan.loadfromfile(scan_file);
      // Reaching this line means that no exception came, so the lambda reports failure.
      return false;
    } catch (const scan_data_error& e) {
      why = e.what();
    }
    const bool scan_kept = scan.no_positions == 2 && scan.positions == std::vector<std::int32_t>{4, 9};
    xy_plotparameter_object para;
    axis_object axis;
    para.title = "Film on glass";
    axis.text = "Thickness [nm]";
    const bool plot_read = load_3d_plot_parameters(plot_file, para, axis);
    // The lambda hands back a single bool, so every condition is joined here. The two readers
    // refuse differently: the scan throws and its text must name the file kind and the limit,
    // while the plot reader returns false.
    return why.find("scan file") != std::string::npos && why.find("at most 512 MB") != std::string::npos &&
           scan_kept && !plot_read && para.title == "Film on glass" && axis.text == "Thickness [nm]";
  })) << "a huge file was read (or not refused with its limit)";
  std::filesystem::remove_all(dir);
}
