// The adapter through which a spectrum simulation takes measured spectra
// from an acquisition device (the simulation knows devices only as
// spectrum_device).
#include "acquisition/acquisition_device.h"
#include "simulation/rtatr_spectrum.h"

namespace {

// Holds no data of its own; the calls go straight through to the device.
class device_spectrum_link final : public spectrum_device {
 public:
  explicit device_spectrum_link(generic_spectrometer& device) : device_(device) {}
  std::string name() const override { return device_.name; }
  std::string name_of_spectrum(int index) const override { return device_.name_of_spectrum(index); }
  void acquire() override { device_.acquire(); }
  bool export_spectrum(float& min, float& max, int index, std::int32_t& points, spec_unit_type& unit,
                       std::vector<float>& values) override {
    // The device takes the index last, not third as in this interface.
    device_.export_spectrum(min, max, points, unit, values, index);
    // The sign is tested before the cast, which would turn a negative count into a huge one. Five
    // points with four values count as failure.
    return points > 0 && values.size() == static_cast<std::size_t>(points);
  }
  bool is_simulated_spectrum_source() const override { return device_.hands_over_simulated_spectrum(); }
  void take_simulated_spectrum(float min, float max, spec_unit_type unit,
                               const std::vector<float>& values) override {
    device_.take_simulated_spectrum(min, max, unit, values);
  }
  bool links(const vexor_object& device) const override { return &device == &device_; }

 private:
  // The device holds this link in spectrum_link_, so the reference must not be used beyond the
  // device's life.
  generic_spectrometer& device_;
};

}  // namespace

spectrum_device* generic_spectrometer::spectrum_link() {
  // Built on first request and reused, so callers get the same pointer and must not delete it.
  if (!spectrum_link_) spectrum_link_ = std::make_unique<device_spectrum_link>(*this);
  return spectrum_link_.get();
}
