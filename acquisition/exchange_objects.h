#pragma once
// Typed exchange objects ("VAV"): small containers of a spectral range with
// data arrays, passed between parts of the program and, as exchange files,
// between programs.
//
// Exchange file (little-endian): generation Single (vav_generation when
// written) | type int32 | spectrum classes: min Single, max Single,
// no_points int32, unit u8 | class data:
//   RT spectra       per point r, t Singles
//   substrate        RT data, thickness_cm Single
//   n,k data         per point n, k Singles
//   tanPsi/cosDelta  angle of incidence Single, per point tanpsi, cosdelta
//   ring buffer      see spectrum_ring_buffer.h
// Files are written and read with object generation 3.3. A file is written
// completely under a temporary name in the target's folder and then renamed,
// so a reader never sees half a file; a read that fails is tried once more
// after 100 ms and then leaves the object as it was (state -1).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object_stream.h"
#include "core/spectral_units.h"

inline constexpr float vav_generation = 1.03f;
inline constexpr float vav_file_object_generation = 3.3f;
// More points than this are taken for a damaged file.
inline constexpr std::int32_t vav_max_points = 1 << 20;

std::string vav_type_string(std::int32_t number);

class VAV {
 public:
  VAV() = default;
  virtual ~VAV() = default;
  std::int32_t vav_type = 0;
  std::int32_t state = 0;  // 0 ok, -1 failed read, -2 failed write

  virtual void load_config(object_stream& stream);
  virtual void store_config(object_stream& stream);
  virtual void writetoreportwindow() {}
  virtual std::string info();
  // A fresh object of the same class (for reads that must not leave half
  // an object behind).
  virtual std::unique_ptr<VAV> make_empty() const { return std::make_unique<VAV>(); }
  virtual void assign_from(VAV& other) { vav_type = other.vav_type; }

  void writetofile(const std::string& target);
  void readfromfile(const std::string& source);
  // The bytes of an exchange file; false (the object unchanged) when they
  // are refused: a newer exchange generation (newer set) or a short or
  // damaged stream.
  bool read_exchange_bytes(const std::vector<std::uint8_t>& bytes, bool* newer = nullptr);
  std::vector<std::uint8_t> exchange_bytes();
};

class vav_generic_spectrum : public VAV {
 public:
  vav_generic_spectrum() { vav_type = 1; }
  float min = 0.0f, max = 0.0f;
  std::int32_t no_points = 0;
  spec_unit_type spectral_unit = spec_unit_type::none;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::string info() override;
  virtual void set_no_points(std::int32_t n) { no_points = n; }
  void set_spectral_range(std::int32_t n, spec_unit_type unit, float minimum, float maximum);
  std::unique_ptr<VAV> make_empty() const override { return std::make_unique<vav_generic_spectrum>(); }
  void assign_from(VAV& other) override;

 protected:
  // The range block; the count is checked against what the stream holds
  // (bytes_per_point bytes per point follow).
  void read_range(object_stream& stream, std::size_t bytes_per_point);
};

class vav_rt_spectra : public vav_generic_spectrum {
 public:
  vav_rt_spectra() { vav_type = 3; }
  std::vector<float> r, t;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void set_no_points(std::int32_t n) override;
  std::unique_ptr<VAV> make_empty() const override { return std::make_unique<vav_rt_spectra>(); }
  void assign_from(VAV& other) override;
};

class vav_substrate : public vav_rt_spectra {
 public:
  vav_substrate() { vav_type = 6; }
  float thickness_cm = 0.0f;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::string info() override;
  std::unique_ptr<VAV> make_empty() const override { return std::make_unique<vav_substrate>(); }
  void assign_from(VAV& other) override;
};

class vav_nk_data : public vav_generic_spectrum {
 public:
  vav_nk_data() { vav_type = 4; }
  std::vector<float> n, k;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::string info() override;
  void set_no_points(std::int32_t count) override;
  std::unique_ptr<VAV> make_empty() const override { return std::make_unique<vav_nk_data>(); }
  void assign_from(VAV& other) override;
};

class vav_tanpsi_cosdelta_spectra : public vav_generic_spectrum {
 public:
  vav_tanpsi_cosdelta_spectra() { vav_type = 5; }
  std::vector<float> tanpsi, cosdelta;
  float angle_of_incidence = 0.0f;  // degrees
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::string info() override;
  void set_no_points(std::int32_t count) override;
  std::unique_ptr<VAV> make_empty() const override { return std::make_unique<vav_tanpsi_cosdelta_spectra>(); }
  void assign_from(VAV& other) override;
};

// Pseudo optical constants of an ellipsometric measurement, per point with
// phi the angle of incidence, rho = tanPsi (cosDelta + i sinDelta):
//   eps = sin^2(phi) (1 + tan^2(phi) ((1 - rho)/(1 + rho))^2),  n + i k = sqrt(eps),
// sinDelta taken non-negative first and negative when Im eps < 0 with it.
std::unique_ptr<vav_nk_data> ellipsometry_pseudo_nk_data(const vav_tanpsi_cosdelta_spectra& data);
