// The fuzz corpora of the driver files (Ocean and ETA wavelength files, the webcam
// calibration, the list of network spectrometers) replayed as regression tests.
#include <gtest/gtest.h>

#include "core/tests/fuzz_corpus_replay.h"

// Each fuzz source defines the same function, LLVMFuzzerTestOneInput. The macro gives it another
// name while its source is included, so four of them fit in one translation unit without a
// redefinition. The #undef has to come before the next #define, because redefining a macro with a
// different body is an error.
#define LLVMFuzzerTestOneInput ocean_wavelength_file_entry
#include "spectrometer_drivers/fuzz/fuzz_ocean_wavelength_file.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput eta_wavelength_file_entry
#include "spectrometer_drivers/fuzz/fuzz_eta_wavelength_file.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput webcam_calibration_entry
#include "spectrometer_drivers/fuzz/fuzz_webcam_calibration.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput network_spectrometer_list_entry
#include "spectrometer_drivers/fuzz/fuzz_network_spectrometer_list.cpp"
#undef LLVMFuzzerTestOneInput

// The corpus name and the entry function are paired by hand. All entries share one signature, so a
// mixed-up pair would still compile.
TEST(DriverFileCorpus, OceanWavelengthFilesKeepTheReadersInvariants) {
  fuzz_replay::replay("spectrometer_drivers", "ocean_wavelength_file", ocean_wavelength_file_entry, 7);
}

TEST(DriverFileCorpus, EtaWavelengthFilesKeepTheReadersInvariants) {
  fuzz_replay::replay("spectrometer_drivers", "eta_wavelength_file", eta_wavelength_file_entry, 7);
}

TEST(DriverFileCorpus, WebcamCalibrationsKeepTheReadersInvariants) {
  fuzz_replay::replay("spectrometer_drivers", "webcam_calibration", webcam_calibration_entry, 7);
}

TEST(DriverFileCorpus, NetworkSpectrometerListsKeepTheReadersInvariants) {
  fuzz_replay::replay("spectrometer_drivers", "network_spectrometer_list", network_spectrometer_list_entry, 3);
}
