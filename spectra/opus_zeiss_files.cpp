/*
 * Turns the bytes of OPUS and Zeiss spectrum files into a spectrum_import, or into a result that
 * carries a message box. For OPUS the directory is read first, then the blocks are chosen from it,
 * and the status block's records supply the count, range and factor without which the data block
 * cannot be read. Helpers refuse a file by throwing opus_refusal, which the public functions catch
 * together with stream_error. The Zeiss reader is one pass: it scans text header lines, checks the
 * announced size, then reads the Singles behind them.
 */
#include "spectra/opus_zeiss_files.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/asked_numbers.h"
#include "core/object_stream.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

// Each field is shifted down and masked. Type 0x100F, for example, gives dbscplx 3, dbsstyp 3,
// dbsparm 0 and dbsdata 4. The raw type is kept as well, because choose_blocks compares whole
// types to pair a data block with its status block.
dir_block split_dir_type(std::uint32_t type, std::int32_t length, std::int32_t offset) {
  dir_block b;
  b.type = type;
  b.length = length;
  b.offset = offset;
  b.dbscplx = static_cast<int>(type & 0x3);
  b.dbsstyp = static_cast<int>((type >> 2) & 0x3);
  b.dbsparm = static_cast<int>((type >> 4) & 0x1F);
  b.dbsdata = static_cast<int>((type >> 10) & 0x7F);
  b.dbsderiv = static_cast<int>((type >> 17) & 0x3);
  b.dbsextnd = static_cast<int>((type >> 19) & 0x3);
  b.integr_bit = static_cast<int>((type >> 22) & 0x1);
  return b;
}

namespace {

struct opus_refusal {
  std::string message;
};

object_stream stream_of(std::string_view bytes) {
  return object_stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The directory; entries whose block does not lie within the file are kept
// but marked by `fits`.
struct opus_directory {
  std::vector<dir_block> entries;
  // Set from the last entry alone; read_opus_bytes takes it as the sign of an old file structure.
  bool last_beyond_end = false;
};

// The negative tests come first so that the casts keep their values, and offset <= size comes
// before the subtraction so that it cannot wrap. With 1000 bytes and offset 900, a length of 25
// words (100 bytes) fits and 26 does not.
bool block_fits(const dir_block& b, std::size_t size) {
  return b.offset >= 0 && b.length >= 0 && static_cast<std::uint64_t>(b.offset) <= size &&
         static_cast<std::uint64_t>(b.length) * 4 <= size - static_cast<std::uint64_t>(b.offset);
}

opus_directory read_directory(object_stream& s) {
  // The entry count occupies bytes 20 to 23, so a shorter file has no complete header.
  if (s.size() < 24) throw opus_refusal{opus_no_data_message};
  s.seek(12);
  const std::int32_t offset = s.read_i32();
  s.seek(20);
  const std::int32_t count = s.read_i32();
  // Dividing the bytes left by the entry size bounds the loop below without multiplying an
  // unchecked count. A file of 1000 bytes with its directory at 40 can hold at most 960 / 12 = 80
  // entries.
  if (offset < 0 || count < 0 || static_cast<std::uint64_t>(offset) > s.size() ||
      static_cast<std::uint64_t>(count) > (s.size() - static_cast<std::uint64_t>(offset)) / 12)
    throw opus_refusal{opus_no_data_message};
  opus_directory d;
  s.seek(static_cast<std::size_t>(offset));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t type = s.read_u32();
    const std::int32_t length = s.read_i32();
    const std::int32_t block = s.read_i32();
    d.entries.push_back(split_dir_type(type, length, block));
  }
  if (!d.entries.empty()) {
    const dir_block& last = d.entries.back();
    d.last_beyond_end = last.offset < 0 || static_cast<std::uint64_t>(last.offset) > s.size();
  }
  return d;
}

// The quantity a data kind declares, as the declared-ordinate texts name it;
// empty for kinds that name none.
const char* opus_data_kind_text(int dbsdata) {
  switch (dbsdata) {
    case 1: return "SINGLE CHANNEL";
    case 2: return "INTERFEROGRAM";
    case 3: return "PHASE";
    case 4:
    case 19: return "ABSORBANCE";  // 19: the result of arithmetic that looks like absorbance
    case 5:
    case 18: return "TRANSMITTANCE";  // 18: ... that looks like transmittance
    case 6: return "KUBELKA-MUNK";
    case 10: return "RAMAN";
    case 11: return "EMISSION";
    case 12: return "REFLECTANCE";
    case 14: return "POWER";
    case 15: return "LOG REFLECTANCE";
    case 16: return "ATR";
    case 17: return "PHOTOACOUSTIC";
    // The empty text makes read_opus_bytes leave the ordinate alone.
    default: return "";
  }
}

// Complex kind and derivative are not looked at, so blocks that differ only there both qualify and
// the later one wins.
bool is_data_block(const dir_block& b, int styp) {
  return b.dbsdata >= 1 && b.dbsstyp == styp && b.dbsparm != 1 && b.dbsextnd == 0 && b.integr_bit == 0;
}

// The chosen blocks (indexes into the directory).
struct opus_choice {
  std::optional<std::size_t> origin, status, data;
};

// The origin block is searched for independently of the others. Data and status are returned only
// as a pair: a spectrum kind with just one of them is passed over for the next kind, and both stay
// empty if no kind has the two.
opus_choice choose_blocks(const opus_directory& d) {
  opus_choice c;
  for (std::size_t i = 0; i < d.entries.size(); ++i)
    if (d.entries[i].dbsparm == 10) c.origin = i;
  for (int styp : {3, 1, 2}) {
    std::optional<std::size_t> status, data;
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
      const dir_block& b = d.entries[i];
      if (b.dbsparm == 1 && b.dbsstyp == styp) status = i;
      if (is_data_block(b, styp)) data = i;
    }
    if (data) {
      // The status block of this very data block: the same type with
      // parameter kind 1.
      const std::uint32_t wanted = (d.entries[*data].type & ~(0x1Fu << 4)) | (1u << 4);
      // For data type 0x100F the wanted status type is 0x101F. If no entry has it, the status
      // found by spectrum kind in the loop above stays in place.
      for (std::size_t i = 0; i < d.entries.size(); ++i)
        if (d.entries[i].type == wanted) status = i;
    }
    if (data && status) {
      c.data = data;
      c.status = status;
      return c;
    }
    if (styp == 3) continue;  // the fallback looks at kinds 1 and 2
  }
  return c;
}

// Walks the records of a parameter block; calls f(name, type, body offset,
// body size) until it returns false or "END" comes. At most `limit`
// records are looked at.
template <class F>
void walk_records(object_stream& s, const dir_block& block, int limit, F f) {
  // The caller must have checked the block with block_fits; the casts and the end position rely on
  // it.
  const std::size_t begin = static_cast<std::size_t>(block.offset);
  const std::size_t end = begin + static_cast<std::size_t>(block.length) * 4;
  std::size_t pos = begin;
  for (int k = 0; k < limit && pos + 8 <= end; ++k) {
    s.seek(pos);
    const std::vector<std::uint8_t> raw = s.read_bytes(4);
    // Only three of the four name bytes are compared, so names passed by callers must have exactly
    // three characters.
    std::string name(raw.begin(), raw.begin() + 3);
    const std::int16_t type = s.read_i16();
    const std::int16_t size = s.read_i16();
    if (name == "END") return;
    if (size < 0) return;
    const std::size_t body = pos + 8;
    // Sizes count 16-bit words: an int32 value has size 2 and 4 bytes, a double has size 4 and 8
    // bytes.
    const std::size_t body_size = static_cast<std::size_t>(size) * 2;
    if (body_size > end - body) return;
    if (!f(name, type, body, body_size)) return;
    // The next position comes from the record's size, not from the stream, so the callback may
    // read as much or as little of the body as it likes.
    pos = body + body_size;
  }
}

std::string comment_of(object_stream& s, const std::optional<dir_block>& origin, const std::string& wanted) {
  std::string text;
  if (!origin) return text;
  // Returning false at the first match ends the walk, so the first record of that name counts. Its
  // text stops at a zero byte or after 255 bytes.
  walk_records(s, *origin, 44, [&](const std::string& name, std::int16_t, std::size_t body, std::size_t size) {
    if (name != wanted) return true;
    s.seek(body);
    for (std::size_t i = 0; i < size && i < 255; ++i) {
      const std::uint8_t c = s.read_u8();
      if (c == 0) break;
      text += static_cast<char>(c);
    }
    return false;
  });
  return cp1252_to_utf8(text);
}

}  // namespace

std::string read_opus_comment(std::string_view bytes, const std::string& name) {
  try {
    object_stream s = stream_of(bytes);
    const opus_directory d = read_directory(s);
    const opus_choice c = choose_blocks(d);
    // Neither a data block nor last_beyond_end matters here, so a comment can be read from a file
    // whose spectrum read_opus_bytes refuses.
    if (!c.origin || !block_fits(d.entries[*c.origin], s.size())) return {};
    return comment_of(s, d.entries[*c.origin], name);
  } catch (const opus_refusal&) {
    return {};
  } catch (const stream_error&) {
    return {};
  }
}

// Every failure ends in one of the two handlers, which start again from an empty result, so the
// caller gets either data or a message box and never a half-filled spectrum.
spectrum_import_result read_opus_bytes(std::string_view bytes, float wanted_min, float wanted_max) {
  spectrum_import_result r;
  try {
    object_stream s = stream_of(bytes);
    const opus_directory d = read_directory(s);
    const opus_choice c = choose_blocks(d);
    if (d.last_beyond_end) throw opus_refusal{opus_old_structure_message};
    if (!c.data || !c.status) throw opus_refusal{opus_no_data_message};
    const dir_block& status = d.entries[*c.status];
    const dir_block& data = d.entries[*c.data];
    if (!block_fits(status, s.size()) || !block_fits(data, s.size())) throw opus_refusal{opus_old_structure_message};
    std::optional<dir_block> origin;
    // A misplaced origin block costs only the descriptive texts, not the spectrum.
    if (c.origin && block_fits(d.entries[*c.origin], s.size())) origin = d.entries[*c.origin];

    spectrum_import::opus_texts texts;
    texts.snm = comment_of(s, origin, "SNM");
    texts.cnm = comment_of(s, origin, "CNM");
    texts.sfm = comment_of(s, origin, "SFM");

    // The optionals tell a missing record from a stored zero. CSF and DXU have defaults instead,
    // so files without them are still read.
    std::optional<std::int32_t> npt;
    std::optional<double> fxv, lxv;
    double csf = 1.0;
    std::string x_units = "WN";  // DXU: WN wavenumbers, MI micrometres, others not spectral
    walk_records(s, status, 1000, [&](const std::string& name, std::int16_t, std::size_t body, std::size_t size) {
      s.seek(body);
      if (name == "DXU") {
        // The default has to go before the record's own text is collected; an empty DXU text is
        // then refused like an unknown unit.
        x_units.clear();
        for (std::size_t i = 0; i < size && i < 16; ++i) {
          const char ch = static_cast<char>(s.read_u8());
          if (ch == 0) break;
          x_units += ch;
        }
      }
      // The size tests keep each read inside its record; a record that is too short counts as
      // missing.
      if (name == "NPT" && size >= 4) npt = s.read_i32();
      if (name == "FXV" && size >= 8) fxv = s.read_f64();
      if (name == "LXV" && size >= 8) lxv = s.read_f64();
      if (name == "CSF" && size >= 8) csf = s.read_f64();
      // The walk goes on to the end of the block, so the last of several records with the same
      // name wins.
      return true;
    });
    if (!npt || !fxv || !lxv) throw opus_refusal{opus_no_data_message};
    // Positions in micrometres are read whole; a part is chosen by wavenumbers.
    const bool micrometres = x_units == "MI";
    if (x_units != "WN" && !micrometres) throw opus_refusal{unknown_x_unit_message("DXU " + cp1252_to_utf8(x_units))};
    if (micrometres && !(wanted_min < 0 && wanted_max < 0))
      throw opus_refusal{"The OPUS file gives its x values in micrometres; a part of it chosen by wavenumbers "
                         "cannot be read."};
    const std::int32_t n = *npt;
    // The data block must hold the NPT values.
    if (n < 2 || n > data.length) throw opus_refusal{opus_no_data_message};
    const double lo = std::min(*fxv, *lxv), hi = std::max(*fxv, *lxv);
    // The range must be finite also as Singles, and so must every position.
    if (!std::isfinite(static_cast<float>(lo)) || !std::isfinite(static_cast<float>(hi)) ||
        !std::isfinite(static_cast<float>(hi - lo)) || !std::isfinite(csf) || !(hi > lo))
      throw opus_refusal{opus_no_data_message};
    const bool rising = *fxv <= *lxv;
    // With lo 400, hi 4000 and 1801 points the step is 2, so index 1 lies at 402.
    auto x_of = [&](std::int32_t k) { return lo + (hi - lo) * k / (n - 1); };

    std::int32_t i_min = 0, i_max = n - 1;
    if (!(wanted_min < 0 && wanted_max < 0)) {
      // The chosen part is widened to grid points around the limits. On a grid from 400 to 4000
      // with 1801 points, 1001 to 1999 gives indexes 300 and 800, which is 1000 to 2000.
      const double a = std::trunc((static_cast<double>(wanted_min) - lo) * (n - 1) / (hi - lo));
      const double b = std::trunc((static_cast<double>(wanted_max) - lo) * (n - 1) / (hi - lo)) + 1;
      // Clamping happens in double, before the cast, since a limit far outside the grid might not
      // fit an int32. A single negative limit thus just means the start of the grid.
      i_min = static_cast<std::int32_t>(std::clamp(a, 0.0, static_cast<double>(n - 1)));
      i_max = static_cast<std::int32_t>(std::clamp(b, 0.0, static_cast<double>(n - 1)));
      // Limits wholly outside the grid clamp to the same end point, which leaves no range.
      if (i_max <= i_min) throw opus_refusal{opus_no_data_message};
    }
    // Stored value k (file order) lies at x(k) when rising, x(n-1-k) otherwise.
    std::vector<float> all(static_cast<std::size_t>(n));
    s.seek(static_cast<std::size_t>(data.offset));
    for (std::int32_t k = 0; k < n; ++k) {
      const float v = static_cast<float>(static_cast<double>(s.read_f32()) * csf);
      // Values are kept with rising x. If FXV is 4000 and LXV 400, the first stored value goes to
      // the last place.
      all[static_cast<std::size_t>(rising ? k : n - 1 - k)] = v;
    }
    spectrum_import out;
    // The limits are recomputed from the indexes, not taken from the wanted ones, so that each
    // value keeps its position.
    out.grid.min = static_cast<float>(x_of(i_min));
    out.grid.max = static_cast<float>(x_of(i_max));
    out.grid.values.assign(all.begin() + i_min, all.begin() + i_max + 1);
    out.unit = micrometres ? spec_unit_type::micron : spec_unit_type::wavenumber;
    out.comment = trim(texts.snm) + "  " + trim(texts.sfm) + "  " + trim(texts.cnm);
    out.opus = texts;
    if (const std::string kind = opus_data_kind_text(data.dbsdata); !kind.empty()) out.ordinate = kind;
    r.data = std::move(out);
  } catch (const opus_refusal& refusal) {
    r = spectrum_import_result{};
    r.messages.box(refusal.message);
  } catch (const stream_error&) {
    r = spectrum_import_result{};
    r.messages.box(opus_unknown_error_message);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Zeiss
// ---------------------------------------------------------------------------

namespace {

std::int32_t ask_zeiss_spectrum(std::int32_t count) {
  const std::string prompt = "The file has " + std::to_string(count) + " spectra. Import spectrum #:";
  // The last spectrum is both the suggested answer and the result when no answer comes back.
  return ask_integer("Zeiss import", prompt, std::to_string(count), 1, count).value_or(count);
}

// Cutting at the sign rather than at a fixed column allows blanks between key and "=". Without the
// sign the result is empty.
std::string value_after_equals(std::string_view line) {
  const std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : trim(line.substr(eq + 1));
}

}  // namespace

spectrum_import_result read_zeiss_bytes(std::string_view bytes) {
  spectrum_import_result r;
  auto refuse = [&](const char* message) {
    r = spectrum_import_result{};
    r.messages.box(message);
    return r;
  };
  std::int32_t typ = 0, ncycl = 1, n = 0;
  float first = 0, last = 0;
  std::optional<std::string> x_units, y_units;
  std::size_t header = 0;
  bool ended = false;
  // Each pass moves header past one line. The loop leaves either at the data line, with header at
  // the first binary byte, or by refusal when no line end is left.
  while (!ended) {
    const std::size_t eol = bytes.find("\r\n", header);
    if (eol == std::string_view::npos) return refuse(zeiss_damaged_message);
    const std::string_view line = bytes.substr(header, eol - header);
    header = eol + 2;
    // The substr(4) is valid because the matching prefix proves that the line has at least four
    // characters.
    if (line.substr(0, 4) == "TYP=") integer_from_string(trim(line.substr(4)), typ);
    if (line.substr(0, 6) == "NCYCL=") integer_from_string(trim(line.substr(6)), ncycl);
    if (line.substr(0, 6) == "FIRSTX") number_from_string(value_after_equals(line), first);
    if (line.substr(0, 6) == "LASTX=") number_from_string(trim(line.substr(6)), last);
    if (line.substr(0, 6) == "NPOINT") integer_from_string(value_after_equals(line), n);
    if (line.substr(0, 6) == "XUNITS") x_units = cp1252_to_utf8(value_after_equals(line));
    if (line.substr(0, 6) == "YUNITS") y_units = cp1252_to_utf8(value_after_equals(line));
    ended = line.substr(0, 6) == "XYDATA" || line.substr(0, 6) == "XDATA=";
  }
  // This must come before the block size is computed: a positive count keeps the cast meaningful
  // and the division below away from zero.
  if (n <= 1) return refuse(zeiss_no_points_message);
  if (ncycl < 1) ncycl = 1;
  const std::uint64_t block = static_cast<std::uint64_t>(n) * 4;
  // With 1000 points and TYP 4 the x part takes 4010 bytes, so three spectra need 16010 bytes
  // after the header.
  const std::uint64_t x_part = typ == 4 ? block + 10 : 0;
  const std::uint64_t available = bytes.size() - header;
  // The header must announce no more than the file holds.
  if (x_part > available || static_cast<std::uint64_t>(ncycl) > (available - x_part) / block)
    return refuse(zeiss_damaged_message);
  // The question comes after the size check, so nobody is asked to choose from a damaged file.
  const std::int32_t chosen = ncycl > 1 ? ask_zeiss_spectrum(ncycl) : 1;
  try {
    object_stream s = stream_of(bytes);
    s.seek(header);
    xy_pair_list pairs;
    pairs.x.resize(static_cast<std::size_t>(n));
    pairs.y.resize(static_cast<std::size_t>(n));
    if (typ == 4) {
      for (auto& x : pairs.x) x = s.read_f32();
      s.skip(10);
    }
    // Choosing spectrum 3 of 1000 points skips two blocks, 8000 bytes.
    s.skip(static_cast<std::size_t>(chosen - 1) * static_cast<std::size_t>(block));
    for (auto& y : pairs.y) y = s.read_f32();
    spectrum_import data;
    if (typ == 4) {
      std::optional<spectrum_grid> g = resample_pairs_same_count(std::move(pairs), true, r.messages);
      // The messages given to the resampling are already in r, so they reach the caller without
      // data.
      if (!g) return r;
      data.grid = std::move(*g);
    } else {
      if (!std::isfinite(first) || !std::isfinite(last)) return refuse(zeiss_damaged_message);
      data.grid.min = first;
      data.grid.max = last;
      data.grid.values = std::move(pairs.y);
    }
    data.x_axis_text = x_units;
    data.y_axis_text = y_units;
    data.ordinate = y_units;
    r.data = std::move(data);
  } catch (const stream_error&) {
    return refuse(zeiss_damaged_message);
  }
  return r;
}
