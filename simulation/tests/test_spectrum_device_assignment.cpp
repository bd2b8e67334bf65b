// A spectrum's assignment to a device (device position and spectrum number
// in the device list) read from a configuration survives storing it again,
// also while no device is bound to the spectrum in this process.
#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/object_stream.h"
#include "simulation/rtatr_spectrum.h"

TEST(SpectrumDeviceAssignment, AnAssignmentReadIsWrittenAgain) {
  program_object_version = current_object_generation;
  TSpectrum_simulation a{"R"};
  a.spectrometer_index = 2;
  a.spectrometer_spectrum_index = 1;
  object_stream first;
  a.store_config(first);
  first.seek(0);
  file_object_version = program_object_version;
  TSpectrum_simulation b{"R"};
  b.load_config(first);
  ASSERT_EQ(b.spectrometer_index, 2);
  ASSERT_EQ(b.spectrometer_spectrum_index, 1);
  // Loaded, saved and loaded again: the same assignment.
  object_stream second;
  b.store_config(second);
  second.seek(0);
  TSpectrum_simulation c{"R"};
  c.load_config(second);
  EXPECT_EQ(c.spectrometer_index, 2);
  EXPECT_EQ(c.spectrometer_spectrum_index, 1);
}
