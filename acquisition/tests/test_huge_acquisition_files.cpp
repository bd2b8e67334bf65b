// The readers of received acquisition files (exchange objects, camera
// pictures) refuse a 2 GiB file (sparse, so it costs no disk) at once with
// their message, before anything is read, and keep what they held; files
// of normal size are still read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "acquisition/camera.h"
#include "acquisition/exchange_objects.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;
using namespace zamp_video;

namespace {

video_frame grey_frame(int width, int height, std::uint8_t level) {
  video_frame f;
  f.width = width;
  f.height = height;
  f.bgr.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, level);
  return f;
}

void forget_what_was_said() {
  if (auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service())) headless->clear_log();
  message_board().clear();
}

}  // namespace

TEST(HugeAcquisitionFiles, ExchangeFilesAndPicturesAreRefusedAtOnceAndTheObjectsStay) {
  const auto dir = make_test_folder("acquisition_huge");
  const std::string huge = huge_file(dir, "huge");
  const std::string picture = (dir / "grey.ppm").string();
  ASSERT_TRUE(save_file_atomically(picture, ppm_from_frame(grey_frame(4, 3, 100))));

  EXPECT_TRUE(in_bounded_child([&] {
    vav_nk_data nk;
    nk.set_spectral_range(2, spec_unit_type::nanometer, 400.0f, 800.0f);
    nk.n = {1.5f, 1.6f};
    forget_what_was_said();
    nk.readfromfile(huge);
    return nk.state == -1 && nk.no_points == 2 && nk.max == 800.0f && nk.n == std::vector<float>{1.5f, 1.6f} &&
           refused_with(everything_said(), "measurement", "64 MB");
  })) << "exchange file: the huge file was read, or not refused with its limit, or the object changed";

  EXPECT_TRUE(in_bounded_child([&] {
    image_file_frame_source source({picture, huge});
    if (source.start(1) != 0) return false;
    forget_what_was_said();
    const bool next = source.next_frame();
    const auto frame = source.current_frame();
    return !next && frame && frame->width == 4 && frame->pixel(1, 1)[0] == 100 &&
           refused_with(everything_said(), "picture file", "769 MB");
  })) << "camera picture: the huge file was read, or not refused with its limit, or the frame changed";
  fs::remove_all(dir);
}

TEST(HugeAcquisitionFiles, FilesOfNormalSizeAreStillRead) {
  const auto dir = make_test_folder("acquisition_huge");
  const std::string file = (dir / "nk.vav").string();
  vav_nk_data written;
  written.set_spectral_range(2, spec_unit_type::nanometer, 400.0f, 800.0f);
  written.n = {1.5f, 1.6f};
  written.writetofile(file);
  vav_nk_data back;
  back.readfromfile(file);
  EXPECT_EQ(back.state, 0);
  EXPECT_EQ(back.no_points, 2);
  EXPECT_EQ(back.n, (std::vector<float>{1.5f, 1.6f}));
  fs::remove_all(dir);
}
