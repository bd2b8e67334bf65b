// What a spectrum file declares of its data, and bringing an import to
// the spectrum it goes into: the ordinate (percent, absorbance,
// transmittance, reflectance, other quantities) and the x unit text (read
// by one rule for every reader), converted to the field's unit.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "spectra/field_base.h"
#include "spectra/spectrum_formats.h"

// ---------------------------------------------------------------------------
// Declared ordinates
// ---------------------------------------------------------------------------

namespace {

// `another`: a named quantity that is none of the three (Kubelka-Munk, log
// reflectance, single channel intensities, interferograms ...).
enum class declared_quantity { none, reflectance, transmittance, absorbance, another };

struct declared_ordinate {
  declared_quantity quantity = declared_quantity::none;
  bool percent = false;
};

declared_ordinate classify_ordinate(const std::string& text) {
  const std::string t = upper_case(trim(text));
  declared_ordinate d;
  d.percent = t.find('%') != std::string::npos || t.find("PERCENT") != std::string::npos;
  const std::string bare = d.percent ? trim(t.substr(t.find('%') == std::string::npos ? 0 : t.find('%') + 1)) : t;
  constexpr const char* others[] = {"KUBELKA", "LOG",      "SINGLE CHANNEL", "INTERFEROGRAM", "PHASE",      "RAMAN",
                                    "EMISSION", "ATR",     "PHOTOACOUSTIC",  "POWER",         "SINGLE BEAM"};
  // Quantities a file names by their unit or kind alone (the y types of
  // SpectraCalc files among them), compared with the whole text.
  constexpr const char* other_names[] = {"COUNTS",      "VOLTS",     "MILLIVOLTS",          "MILLIAMPS",
                                         "MILLIMETERS", "DEGREES",   "INTENSITY",           "RELATIVE INTENSITY",
                                         "ENERGY",      "DECIBEL",   "TEMPERATURE",         "INDEX OF REFRACTION",
                                         "EXTINCTION COEFFICIENT", "REAL PART", "IMAGINARY PART", "COMPLEX"};
  if (std::any_of(std::begin(others), std::end(others), [&](const char* o) { return t.find(o) != std::string::npos; }) ||
      std::any_of(std::begin(other_names), std::end(other_names), [&](const char* o) { return t == o; }))
    d.quantity = declared_quantity::another;
  else if (t.find("ABSORBANCE") != std::string::npos || bare == "A" || bare == "ABS")
    d.quantity = declared_quantity::absorbance;
  else if (t.find("TRANSMI") != std::string::npos || bare == "T")
    d.quantity = declared_quantity::transmittance;
  else if (t.find("REFLECT") != std::string::npos || bare == "R")
    d.quantity = declared_quantity::reflectance;
  // "%A" is absorptance in percent, not absorbance.
  if (d.percent && bare == "A") d.quantity = declared_quantity::none;
  return d;
}

const char* quantity_name(measured_quantity q) {
  return q == measured_quantity::reflectance ? "reflectance" : q == measured_quantity::transmittance ? "transmittance"
                                                                                                     : "measured";
}

}  // namespace

bool bring_ordinate_to(spectrum_import& data, measured_quantity quantity, const std::string& spectrum_name,
                       bool divides_by_100_itself, import_messages& messages) {
  if (!data.ordinate || trim(*data.ordinate).empty()) return true;
  const std::string& text = *data.ordinate;
  const declared_ordinate d = classify_ordinate(text);
  const bool r_or_t = quantity != measured_quantity::other;
  const auto refuse = [&](const std::string& declared) {
    messages.box(spectrum_name + ": the file declares " + declared + " (" + trim(text) + "); a " +
                 quantity_name(quantity) + " spectrum cannot take it. The measured data were not changed.");
    return false;
  };
  if (d.quantity == declared_quantity::absorbance) {
    if (quantity == measured_quantity::transmittance) {
      // Decadic absorbance: T = 10^-A.
      for (float& v : data.grid.values) v = static_cast<float>(std::pow(10.0, -static_cast<double>(v)));
      messages.board(spectrum_name + ": the file declares absorbance (" + trim(text) +
                     "); its values were converted to transmittance T = 10^-A.");
      return true;
    }
    if (r_or_t) return refuse("absorbance");
    return true;
  }
  if (r_or_t && d.quantity == declared_quantity::another) return refuse("another quantity");
  if (r_or_t && d.quantity == declared_quantity::transmittance && quantity == measured_quantity::reflectance)
    return refuse("transmittance");
  if (r_or_t && d.quantity == declared_quantity::reflectance && quantity == measured_quantity::transmittance)
    return refuse("reflectance");
  if (d.percent && !divides_by_100_itself) {
    for (float& v : data.grid.values) v /= 100.0f;
    messages.board(spectrum_name + ": the file declares its values in percent (" + trim(text) +
                   "); they were divided by 100.");
  }
  return true;
}

bool check_measured_import(spectrum_import& data, spec_unit_type unit, measured_quantity quantity,
                           const std::string& spectrum_name, bool divides_by_100_itself, import_messages& messages) {
  return bring_x_unit_to(data, unit, messages) &&
         bring_ordinate_to(data, quantity, spectrum_name, divides_by_100_itself, messages);
}

// ---------------------------------------------------------------------------
// Declared x units
// ---------------------------------------------------------------------------

namespace {

// The x unit text without what does not tell units apart: upper case, the
// micro sign as "U", blanks, brackets, commas, points, colons and
// underscores left out. The micro sign comes as U+00B5 or U+03BC in UTF-8,
// as the byte 0xB5, and as a UTF-8 file's two bytes read as 8-bit text
// (which the text readers turn into UTF-8 again: "Âµ", "Î¼"); superscript
// minus and one and the minus sign read as "-" and "1".
std::string compact_unit_text(std::string_view text) {
  std::string t(text);
  const auto replace = [&t](const char* from, const char* to) {
    for (std::size_t at = t.find(from); at != std::string::npos; at = t.find(from)) t.replace(at, std::strlen(from), to);
  };
  for (const char* micro : {"\xC3\x82\xC2\xB5", "\xC3\x8E\xC2\xBC", "\xC2\xB5", "\xCE\xBC", "\xB5"}) replace(micro, "U");
  // "cm⁻¹" and "cm−1": the superscripts and the minus sign of Unicode.
  replace("\xE2\x81\xBB", "-");
  replace("\xE2\x88\x92", "-");
  replace("\xC2\xB9", "1");
  replace("\xB9", "1");
  std::string bare;
  for (char c : upper_case(t))
    if (std::string_view(" \t()[]{},.:_\"'").find(c) == std::string_view::npos) bare += c;
  return bare;
}

bool is_one_of(const std::string& s, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

}  // namespace

x_unit_reading read_x_unit_text(std::string_view text) {
  using kind = x_unit_reading::kind;
  std::string bare = compact_unit_text(text);
  if (bare.empty() || bare.rfind("ARBITRARY", 0) == 0 || is_one_of(bare, {"AU", "ARB", "ARBUNITS"}))
    return {kind::nothing, spec_unit_type::none};
  // A Raman shift is a difference of wavenumbers, whatever its unit says.
  if (bare.find("RAMAN") != std::string::npos) return {kind::not_spectral, spec_unit_type::none};
  // A quantity word ahead of the unit: "WAVELENGTH NM", "TIME (S)".
  bool not_spectral_quantity = false;
  for (const char* word : {"WAVENUMBERS", "WAVENUMBER", "WAVELENGTH", "PHOTONENERGY", "ENERGY", "FREQUENCY"})
    if (bare.rfind(word, 0) == 0 && bare.size() > std::strlen(word)) {
      const std::string rest = bare.substr(std::strlen(word));
      // "WAVENUMBERS CM-1" and "WAVENUMBERS" alike; "WAVELENGTHS" is no unit.
      if (rest != "S") bare = rest;
      break;
    }
  for (const char* word : {"RETENTIONTIME", "TIME", "MASS", "VOLUME", "DATAPOINTS", "POINTNUMBER"})
    if (bare.rfind(word, 0) == 0) not_spectral_quantity = true;
  if (not_spectral_quantity) return {kind::not_spectral, spec_unit_type::none};
  if (is_one_of(bare, {"1/CM", "CM-1", "CM^-1", "CM**-1", "CM^-1^", "/CM", "WAVENUMBER", "WAVENUMBERS", "KAYSER"}))
    return {kind::unit, spec_unit_type::wavenumber};
  if (is_one_of(bare, {"NM", "NANOMETER", "NANOMETERS", "NANOMETRE", "NANOMETRES"}))
    return {kind::unit, spec_unit_type::nanometer};
  if (is_one_of(bare, {"UM", "MICRON", "MICRONS", "MICROMETER", "MICROMETERS", "MICROMETRE", "MICROMETRES", "|M|M",
                       "MICRONSUM", "MICROMETERSUM"}))
    return {kind::unit, spec_unit_type::micron};
  if (is_one_of(bare, {"EV", "ELECTRONVOLT", "ELECTRONVOLTS"})) return {kind::unit, spec_unit_type::electronvolt};
  if (is_one_of(bare, {"THZ", "TERAHERTZ"})) return {kind::unit, spec_unit_type::terahertz};
  // Plainly no spectral position: times, other frequencies, masses,
  // volumes, pH, counted points.
  if (is_one_of(bare, {"S",       "SEC",       "SECS",       "SECOND",      "SECONDS",     "MS",
                       "MSEC",    "MILLISECONDS", "US",      "MICROSECONDS", "NS",         "NANOSECONDS",
                       "MIN",     "MINS",      "MINUTE",     "MINUTES",     "H",           "HR",
                       "HRS",     "HOUR",      "HOURS",      "DAY",         "DAYS",        "YEAR",
                       "YEARS",   "HZ",        "HERTZ",      "KHZ",         "KILOHERTZ",   "MHZ",
                       "MEGAHERTZ", "GHZ",     "GIGAHERTZ",  "G",           "GRAM",        "GRAMS",
                       "KG",      "MG",        "DA",         "DALTON",      "DALTONS",     "M/Z",
                       "AMU",     "L",         "LITER",      "LITERS",      "LITRE",       "LITRES",
                       "ML",      "MILLILITER", "MILLILITERS", "MILLILITRE", "MILLILITRES", "UL",
                       "PH",      "POINTS",    "POINT",      "PTS",         "DATAPOINTS",  "CHANNEL",
                       "CHANNELS", "PIXEL",    "PIXELS",     "INDEX"}))
    return {kind::not_spectral, spec_unit_type::none};
  return {kind::other, spec_unit_type::none};
}

bool take_x_unit_text(spectrum_import& data, std::string_view text, import_messages& messages,
                      bool field_takes_unit) {
  const x_unit_reading reading = read_x_unit_text(text);
  switch (reading.what) {
    case x_unit_reading::kind::nothing: return true;
    case x_unit_reading::kind::unit:
      if (field_takes_unit) data.unit = reading.unit;
      else data.x_unit = reading.unit;
      return true;
    case x_unit_reading::kind::not_spectral: messages.box(unknown_x_unit_message(text)); return false;
    case x_unit_reading::kind::other:
      data.x_axis_unit_text = trim(text);
      messages.board("The file gives its x values in \"" + trim(text) +
                     "\", which names no spectral unit this program knows; they were read as positions in the "
                     "spectrum's own unit.");
      return true;
  }
  return true;
}

std::string unknown_x_unit_message(std::string_view declared) {
  return "The file gives its x values in " + trim(declared) + ", a unit this program does not know; it was not read.";
}

bool bring_x_unit_to(spectrum_import& data, spec_unit_type own, import_messages& messages) {
  if (!data.x_unit) return true;
  const spec_unit_type declared = *data.x_unit;
  if (own == spec_unit_type::none || own == declared || data.grid.values.empty()) {
    data.unit = declared;
    data.x_unit.reset();
    return true;
  }
  const std::vector<float>& y = data.grid.values;
  const std::size_t n = y.size();
  xy_pair_list pairs;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = n < 2 ? data.grid.min
                          : static_cast<float>(data.grid.min + (static_cast<double>(data.grid.max) - data.grid.min) *
                                                                   static_cast<double>(i) / static_cast<double>(n - 1));
    if (!(x > 0.0f)) {
      messages.box("The file gives its x values in " + unitstring_from_unit(declared) + " down to " +
                   trim(single_to_string(x, 12, 2)) + "; positions at or below 0 cannot be converted to " +
                   unitstring_from_unit(own) + ". The data were not changed.");
      return false;
    }
    pairs.add(x_from_wavenumber_in(own, wavenumber_from_spectral_position(x, declared)), y[i]);
  }
  std::optional<spectrum_grid> grid;
  if (n < 2) {
    grid = spectrum_grid{pairs.x[0], pairs.x[0], y};
  } else {
    grid = resample_pairs(std::move(pairs), resampling_options{}, messages);
    if (!grid) return false;
  }
  messages.board("The file gives its x values in " + unitstring_from_unit(declared) + "; they were converted to " +
                 unitstring_from_unit(own) + " (" + std::to_string(grid->values.size()) + " points from " +
                 trim(single_to_string(grid->min, 12, 2)) + " to " + trim(single_to_string(grid->max, 12, 2)) +
                 " " + unitstring_from_unit(own) + ").");
  data.grid = std::move(*grid);
  data.unit = own;
  data.x_unit.reset();
  // The axis names the unit the positions now have.
  if (data.x_axis_unit_text) data.x_axis_unit_text = unitstring_from_unit(own);
  return true;
}
