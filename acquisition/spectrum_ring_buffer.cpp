/*
 * Keeps the last buffer_size spectra in a ring of rows and reduces each to one average per pixel
 * range, so stability and likeness are judged on a few numbers. absorb_new_data fills the next row
 * and its averages; spectra_are_stable then writes the mean over the rows into one extra row of
 * average_spectral_data. The save methods take their reference vectors from that extra row, so
 * spectra_are_stable has to run before them on the current data. The classification methods
 * compare the newest averages with these vectors. A second ring holds floating background spectra.
 * A buffer_position of -1 means no row is current.
 */
#include "acquisition/spectrum_ring_buffer.h"

#include <cmath>
#include <limits>

#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

constexpr const char* nl = "\n\r";
constexpr const char* size_error = "Spectral ring buffer error: Unexpected size of data field";

void ring_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

// |a - b| 100 / b; a zero reference gives 0 for an equal value, else infinity.
float percent_deviation(float a, float b) {
  if (b == 0.0f) return a == 0.0f ? 0.0f : std::numeric_limits<float>::infinity();
  // The absolute value covers the whole quotient, so a negative reference also gives a positive
  // percentage: -90 against -100 gives 10.
  return std::fabs((a - b) * 100.0f / b);
}

}  // namespace

// Both ends of a pixel range are inclusive, so the five initial ranges {0, 0} each cover pixel 0
// alone until real ranges are set.
vav_spectrum_ring_buffer::vav_spectrum_ring_buffer() {
  vav_type = 13;
  pixel_ranges.assign(5, {0, 0});
  average_spectral_data.assign(1, std::vector<float>(5, 0.0f));
  floating_background_spectra.assign(1, {});
}

// Rows keep the values that still fit and are padded with zeros, but the wavelengths and the dark
// and background spectra restart at zero. The per-range reference vectors are not touched. The
// floating slots are laid out anew here from floating_background_no_spectra, and the counter of -1
// makes the next saved background fill them all.
void vav_spectrum_ring_buffer::set_no_points(std::int32_t n) {
  no_points = std::max(n, 0);
  const auto count = static_cast<std::size_t>(no_points);
  wavelength.assign(count, 0.0f);
  dark_spectrum.assign(count, 0.0f);
  background_spectrum.assign(count, 0.0f);
  for (auto& row : spectral_data) row.resize(count);
  floating_background_spectra.assign(static_cast<std::size_t>(std::max(floating_background_no_spectra, 0)),
                                     std::vector<float>(count, 0.0f));
  floating_background_counter = -1;
}

// Rows added here are empty, and absorb_new_data refuses a spectrum of another length than its
// row, so set_no_points has to follow to give them their length. All averages restart at zero,
// also those of rows that are kept.
void vav_spectrum_ring_buffer::set_buffer_size(std::int32_t n) {
  buffer_size = std::max(n, 0);
  spectral_data.resize(static_cast<std::size_t>(buffer_size));
  // One row more than the ring has: index buffer_size holds the mean over the rows. With 3
  // spectra, rows 0 to 2 are averages and row 3 is the mean.
  average_spectral_data.assign(static_cast<std::size_t>(buffer_size) + 1,
                               std::vector<float>(static_cast<std::size_t>(no_pixel_ranges), 0.0f));
  // Keeps the rule that a position of 0 or more points to an existing row, which also means
  // buffer_size is at least 1 wherever a method has checked the position first.
  if (buffer_position >= buffer_size) buffer_position = -1;
}

// Keeps the ranges, the average rows and both reference vectors at the same length, since the
// comparisons walk them with one index. An added range covers pixel 0 alone and has zero averages.
void vav_spectrum_ring_buffer::set_no_pixel_ranges(std::int32_t n) {
  no_pixel_ranges = std::max(n, 0);
  pixel_ranges.resize(static_cast<std::size_t>(no_pixel_ranges), {0, 0});
  for (auto& row : average_spectral_data) row.resize(static_cast<std::size_t>(no_pixel_ranges), 0.0f);
  dark_spectrum_vector.resize(static_cast<std::size_t>(no_pixel_ranges), 0.0f);
  background_spectrum_vector.resize(static_cast<std::size_t>(no_pixel_ranges), 0.0f);
}

void vav_spectrum_ring_buffer::automatic_pixel_range_selection() {
  // Cuts the spectrum into 2n + 1 equal strips and uses every second one, leaving a gap at both
  // ends and between ranges. With 512 points and 5 ranges the step is 512 / 11 = 46, giving
  // 46..92, 138..184 and so on to 414..460. With fewer points than strips the step is 0 and every
  // range falls on pixel 0.
  const std::int32_t step = no_points / (2 * no_pixel_ranges + 1);
  for (std::int32_t j = 0; j < no_pixel_ranges; ++j) {
    const std::int32_t start = (2 * j + 1) * step;
    pixel_ranges[static_cast<std::size_t>(j)] = {start, start + step};
  }
}

// From -1 the first step leads to row 0; after the last row it wraps to 0, so the oldest spectrum
// is overwritten.
void vav_spectrum_ring_buffer::move_buffer_position() {
  ++buffer_position;
  if (buffer_position >= buffer_size) buffer_position = 0;
}

void vav_spectrum_ring_buffer::absorb_new_data(const std::vector<float>& values) {
  if (buffer_size < 1) {
    ring_message(size_error);
    return;
  }
  move_buffer_position();
  auto& row = spectral_data[static_cast<std::size_t>(buffer_position)];
  if (row.size() != values.size()) {
    ring_message(size_error);
    return;
  }
  for (std::size_t i = 0; i < row.size() && i < static_cast<std::size_t>(no_points); ++i) row[i] = values[i];
  compute_average_vector();
}

// Refreshes the averages of the current row only; the mean row stays as it was until
// spectra_are_stable runs.
void vav_spectrum_ring_buffer::compute_average_vector() {
  if (buffer_position < 0) return;
  const auto& row = spectral_data[static_cast<std::size_t>(buffer_position)];
  auto& averages = average_spectral_data[static_cast<std::size_t>(buffer_position)];
  averages.resize(static_cast<std::size_t>(no_pixel_ranges), 0.0f);
  for (std::int32_t j = 0; j < no_pixel_ranges; ++j) {
    const auto [start, end] = pixel_ranges[static_cast<std::size_t>(j)];
    float sum = 0.0f;
    for (std::int32_t p = start; p <= end; ++p)
      if (p >= 0 && static_cast<std::size_t>(p) < row.size()) sum += row[static_cast<std::size_t>(p)];
    // The + 1 counts the inclusive end: 46..92 is 47 pixels. Pixels outside the row add nothing to
    // the sum but still count in this divisor.
    averages[static_cast<std::size_t>(j)] = sum / static_cast<float>(end - start + 1);
  }
}

// Finds the largest percentage by which any row's range average departs from the mean of that
// range over all rows. It also has a lasting effect: the mean row it fills is what the save
// methods copy as a reference vector.
bool vav_spectrum_ring_buffer::spectra_are_stable(float& difference) {
  if (buffer_size < 1) {
    difference = 0.0f;
    return false;
  }
  auto& mean = average_spectral_data[static_cast<std::size_t>(buffer_size)];
  mean.assign(static_cast<std::size_t>(no_pixel_ranges), 0.0f);
  for (std::int32_t j = 0; j < no_pixel_ranges; ++j) {
    float sum = 0.0f;
    // Rows not yet filled take part with zero averages, so a partly filled ring shows a large
    // deviation. With averages 100, 100 and 0 the mean is 66.7 and the empty row deviates by 100
    // %.
    for (std::int32_t r = 0; r < buffer_size; ++r) sum += average_spectral_data[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)];
    mean[static_cast<std::size_t>(j)] = sum / static_cast<float>(buffer_size);
  }
  float d = 0.0f;
  for (std::int32_t r = 0; r < buffer_size; ++r)
    for (std::int32_t j = 0; j < no_pixel_ranges; ++j)
      d = std::max(d, percent_deviation(average_spectral_data[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)],
                                        mean[static_cast<std::size_t>(j)]));
  difference = d;
  // Strictly below, so a tolerance of 0 is never met, even by identical rows.
  return d < tolerated_deviation_in_percent;
}

// Averages pixel by pixel over all rows, not only those filled since the start; a pixel a row
// lacks counts as 0. Values of the target beyond no_points stay unchanged. Callers check
// buffer_position first, which keeps buffer_size from being 0 in the division.
void vav_spectrum_ring_buffer::mean_of_rows(std::vector<float>& target) const {
  for (std::size_t i = 0; i < target.size() && i < static_cast<std::size_t>(no_points); ++i) {
    float sum = 0.0f;
    for (const auto& row : spectral_data) sum += i < row.size() ? row[i] : 0.0f;
    target[i] = sum / static_cast<float>(buffer_size);
  }
}

// The caller's vector must already have the length of the current row; otherwise a message is
// shown and the vector is left as it was.
void vav_spectrum_ring_buffer::export_average(std::vector<float>& values) {
  if (buffer_position < 0 || spectral_data[static_cast<std::size_t>(buffer_position)].size() != values.size()) {
    ring_message(size_error);
    return;
  }
  mean_of_rows(values);
}

void vav_spectrum_ring_buffer::save_as_dark() {
  if (buffer_position < 0) return;
  dark_spectrum.assign(spectral_data[static_cast<std::size_t>(buffer_position)].size(), 0.0f);
  mean_of_rows(dark_spectrum);
  // Copies the mean row as the last spectra_are_stable left it; it is not recomputed from the
  // spectra here.
  dark_spectrum_vector = average_spectral_data[static_cast<std::size_t>(buffer_size)];
}

void vav_spectrum_ring_buffer::save_as_background() {
  if (buffer_position < 0) return;
  background_spectrum.assign(spectral_data[static_cast<std::size_t>(buffer_position)].size(), 0.0f);
  mean_of_rows(background_spectrum);
  background_spectrum_vector = average_spectral_data[static_cast<std::size_t>(buffer_size)];
  if (!floating_background_active()) return;
  const auto copy_into = [&](std::int32_t slot) {
    auto& s = floating_background_spectra[static_cast<std::size_t>(slot)];
    s.assign(background_spectrum.begin(),
             background_spectrum.begin() + std::min<std::ptrdiff_t>(no_points, static_cast<std::ptrdiff_t>(background_spectrum.size())));
  };
  // The first save after a reset puts the same background into every slot, so the floating mean
  // equals it at once. The counter runs from -1 to the last slot, and the next absorbed spectrum
  // therefore goes to slot 0.
  if (floating_background_counter < 0) {
    for (std::int32_t k = 0; k < floating_background_no_spectra; ++k) {
      ++floating_background_counter;
      if (floating_background_counter >= floating_background_no_spectra) floating_background_counter = 0;
      copy_into(floating_background_counter);
    }
    floating_background_no_points = static_cast<std::int32_t>(floating_background_spectra[0].size());
  } else {
    // Later saves replace only the slot written last and do not advance the counter.
    copy_into(floating_background_counter);
  }
}

// Subtracting this dark spectrum changes nothing, but the reference vector still takes the
// measured mean row, so the dark comparisons keep working on real levels.
void vav_spectrum_ring_buffer::zero_dark_spectrum() {
  if (buffer_position < 0) return;
  dark_spectrum.assign(spectral_data[static_cast<std::size_t>(buffer_position)].size(), 0.0f);
  dark_spectrum_vector = average_spectral_data[static_cast<std::size_t>(buffer_size)];
}

// Every range has to be at or below the dark reference; one brighter range is enough for false. A
// reference vector with too few entries also gives false.
bool vav_spectrum_ring_buffer::darker_than_dark() const {
  if (buffer_position < 0) return false;
  const auto& a = average_spectral_data[static_cast<std::size_t>(buffer_position)];
  for (std::int32_t j = 0; j < no_pixel_ranges; ++j) {
    const auto k = static_cast<std::size_t>(j);
    if (k >= dark_spectrum_vector.size() || a[k] > dark_spectrum_vector[k]) return false;
  }
  return true;
}

// The mirror of darker_than_dark: equal averages count as brighter, and one range below the
// reference gives false.
bool vav_spectrum_ring_buffer::brighter_than_background() const {
  if (buffer_position < 0) return false;
  const auto& a = average_spectral_data[static_cast<std::size_t>(buffer_position)];
  for (std::int32_t j = 0; j < no_pixel_ranges; ++j) {
    const auto k = static_cast<std::size_t>(j);
    if (k >= background_spectrum_vector.size() || a[k] < background_spectrum_vector[k]) return false;
  }
  return true;
}

bool vav_spectrum_ring_buffer::like(const std::vector<float>& vector) const {
  if (buffer_position < 0) return false;
  const auto& a = average_spectral_data[static_cast<std::size_t>(buffer_position)];
  for (std::int32_t j = 0; j < no_pixel_ranges; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // The limit itself is accepted, unlike in spectra_are_stable: at 2 % tolerance and a reference
    // of 200, 204 is alike and 205 is not. The negated comparison also makes a NaN deviation count
    // as unlike.
    if (k >= vector.size() || !(percent_deviation(a[k], vector[k]) <= tolerated_deviation_in_percent)) return false;
  }
  return true;
}

bool vav_spectrum_ring_buffer::is_like_dark() const { return like(dark_spectrum_vector); }
bool vav_spectrum_ring_buffer::is_like_background() const { return like(background_spectrum_vector); }

// After a background has been saved, spectra go round the slots one at a time and must have the
// saved length. While the counter is -1, a spectrum fills every slot and the counter stays there,
// so the floating mean is then simply the latest spectrum.
void vav_spectrum_ring_buffer::floating_background_absorb_new_data(const std::vector<float>& values) {
  if (floating_background_no_spectra < 1) return;
  if (floating_background_counter >= 0) {
    if (static_cast<std::int32_t>(values.size()) != floating_background_no_points) {
      ring_message("Warning: Measured spectrum length differs from length of floating background spectra!");
      return;
    }
    ++floating_background_counter;
    if (floating_background_counter >= floating_background_no_spectra) floating_background_counter = 0;
    floating_background_spectra[static_cast<std::size_t>(floating_background_counter)] = values;
    return;
  }
  floating_background_no_points = static_cast<std::int32_t>(values.size());
  floating_background_spectra.assign(static_cast<std::size_t>(floating_background_no_spectra), values);
}

// Mean of one pixel over the slots. A slot without that pixel counts as 0 but stays in the
// divisor, so emptied slots give 0.
float vav_spectrum_ring_buffer::floating_background_pixel_value(std::int32_t pixel) const {
  if (floating_background_spectra.empty()) return 0.0f;
  float sum = 0.0f;
  for (const auto& slot : floating_background_spectra)
    sum += pixel >= 0 && static_cast<std::size_t>(pixel) < slot.size() ? slot[static_cast<std::size_t>(pixel)] : 0.0f;
  return sum / static_cast<float>(floating_background_spectra.size());
}

// Empties the slots but keeps their number, so the next save_as_background can fill them by index.
void vav_spectrum_ring_buffer::floating_background_reset_data() {
  for (auto& slot : floating_background_spectra) slot.clear();
  floating_background_counter = -1;
}

void vav_spectrum_ring_buffer::buffer_size_dialog() {
  if (auto n =
          ask_integer("Spectrum ring buffer", "Buffer size: ", std::to_string(buffer_size), 1, max_ring_buffer_rows)) {
    set_buffer_size(*n);
    // Gives the new empty rows their length. It also resets the wavelengths and the dark and
    // background spectra to zero.
    set_no_points(no_points);
  }
}

void vav_spectrum_ring_buffer::tolerated_deviation_dialog() {
  if (auto v = ask_single("Spectrum ring buffer", "Tolerated deviation for stability check [%]: ",
                          single_to_string(tolerated_deviation_in_percent, 10, 2)))
    tolerated_deviation_in_percent = *v;
}

void vav_spectrum_ring_buffer::floating_background_dialog() {
  const auto refused = [](const std::string& answer) {
    return answer + " could not be converted to a number of floating background spectra. Try again!";
  };
  if (auto n = ask_integer("Spectrum ring buffer",
                           "Number of floating background spectra: ", std::to_string(floating_background_no_spectra), 1,
                           INT32_MAX, refusals_saying(refused, "Information")))
    floating_background_no_spectra = *n;
}

std::string vav_spectrum_ring_buffer::pixel_ranges_text() const {
  std::string text;
  for (const auto& [start, end] : pixel_ranges) text += std::to_string(start) + " ... " + std::to_string(end) + nl;
  return text;
}

// Lists one line per ring row, then a blank line and the mean row, which shows the state of the
// last spectra_are_stable call.
std::string vav_spectrum_ring_buffer::average_vectors_text() const {
  const auto line = [](const std::vector<float>& row) {
    std::string s;
    for (float v : row) s += "    " + general_number_text(v, 7);
    return s + nl;
  };
  std::string text;
  for (std::int32_t r = 0; r < buffer_size; ++r) text += line(average_spectral_data[static_cast<std::size_t>(r)]);
  text += nl;
  if (static_cast<std::size_t>(buffer_size) < average_spectral_data.size())
    text += line(average_spectral_data[static_cast<std::size_t>(buffer_size)]);
  return text;
}

void vav_spectrum_ring_buffer::show_pixel_ranges() const { ring_message(pixel_ranges_text()); }
void vav_spectrum_ring_buffer::show_average_vectors() const { ring_message(average_vectors_text()); }

void vav_spectrum_ring_buffer::load_config(object_stream& s) {
  read_range(s, 0);
  // The rows hold no_points values each, so rows of no points take no bytes:
  // their number is bounded by the buffer's own limit, not by the stream.
  const std::int32_t size = s.read_i32();
  if (size < 0 || size > max_ring_buffer_rows)
    throw stream_error("Ring buffer of " + std::to_string(size) + " rows (at most " +
                       std::to_string(max_ring_buffer_rows) + ")");
  const std::int32_t position = s.read_i32();
  // Asks for the row values before any row is allocated, 4 bytes each: 10 rows of 512 points need
  // 20480 bytes.
  s.require(static_cast<std::size_t>(size) * static_cast<std::size_t>(no_points), 4, "ring buffer values");
  set_buffer_size(size);
  // Has to come before the values are read, because the loop below takes the count from each row's
  // length and new rows are still empty.
  set_no_points(no_points);
  // A stored position outside -1 .. size - 1 becomes -1, so later indexing stays within the rows.
  // The averages are not in the stream and are zero after loading.
  buffer_position = position >= -1 && position < size ? position : -1;
  for (auto& row : spectral_data)
    for (float& v : row) v = s.read_f32();
  floating_background_no_spectra =
      generation_above(file_object_version, gate_ring_buffer_floating) ? s.read_i32() : 1;
  if (floating_background_no_spectra < 1) floating_background_no_spectra = 1;
}

void vav_spectrum_ring_buffer::store_config(object_stream& s) {
  vav_generic_spectrum::store_config(s);
  s.write_i32(buffer_size);
  s.write_i32(buffer_position);
  // Writes exactly no_points values per row, padding short rows with 0 and cutting long ones,
  // because load_config expects size times no_points values without any row length.
  for (const auto& row : spectral_data)
    for (std::int32_t i = 0; i < no_points; ++i)
      s.write_f32(static_cast<std::size_t>(i) < row.size() ? row[static_cast<std::size_t>(i)] : 0.0f);
  if (generation_above(program_object_version, gate_ring_buffer_floating)) s.write_i32(floating_background_no_spectra);
}

void vav_spectrum_ring_buffer::assign_from(VAV& other) {
  auto* o = dynamic_cast<vav_spectrum_ring_buffer*>(&other);
  // A source of another kind has no rows to give, so only the general spectrum part is copied and
  // this ring stays as it is.
  if (!o) {
    vav_generic_spectrum::assign_from(other);
    return;
  }
  // What a stream holds; the pixel ranges, the tolerance and the learnt
  // spectra of this buffer stay.
  vav_generic_spectrum::assign_from(other);
  // Set before set_no_points, which creates as many floating slots as this number says.
  floating_background_no_spectra = o->floating_background_no_spectra;
  set_buffer_size(o->buffer_size);
  set_no_points(o->no_points);
  // Brings over the spectra but not their averages, which set_buffer_size has just zeroed; they
  // fill again as new spectra are absorbed.
  spectral_data = o->spectral_data;
  buffer_position = o->buffer_position;
}
