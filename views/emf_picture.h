#pragma once
// Enhanced metafile pictures of view elements. The bytes of a picture are
// kept exactly as read (header and records, the length taken from the
// header) and written back unchanged; drawing plays the records that occur
// in the pictures of pages (lines, polylines, polygons, Béziers, rectangles,
// ellipses, texts, pens, brushes, fonts, saved states, mapping modes and
// world transforms) on a drawing surface, the picture's frame stretched
// into the target rectangle. Other records are passed over.

#include <cstdint>
#include <string>
#include <vector>

#include "core/drawing_surface.h"

class object_stream;

class emf_picture {
 public:
  // Whether the bytes form a picture: a header record with the EMF
  // signature, a length covering the header, and records that chain up to
  // the length, ending in an end-of-file record.
  static bool valid(const std::vector<std::uint8_t>& bytes);
  // Takes the bytes of a picture; false (and no change) when they are not one.
  bool assign(std::vector<std::uint8_t> bytes);
  void clear() { bytes_.clear(); }
  bool empty() const { return bytes_.empty(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // Reads a picture from a stream, its length from the header. A stream
  // without a picture header or too short for the length throws
  // stream_error; records that do not chain leave the picture empty after the
  // message "EInvalidGraphic error handled" (the stream is read past it).
  void read(object_stream& stream);
  void write(object_stream& stream) const { write_bytes_to(stream); }

  // Size of the picture frame in 0.01 mm (0 when empty).
  int frame_width() const;
  int frame_height() const;
  // Height divided by width of the frame (1 without a width).
  float aspect_ratio() const;

  // Plays the picture into the rectangle (pixels).
  void play(drawing_surface& canvas, int left, int top, int right, int bottom) const;

  bool load_file(const std::string& file_name);
  bool save_file(const std::string& file_name) const;

 private:
  void write_bytes_to(object_stream& stream) const;
  std::vector<std::uint8_t> bytes_;
};
