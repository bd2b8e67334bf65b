#pragma once
// The XML reading service: a document from text as a tree of elements with
// their attributes and text, within limits of size, depth and element count.
// Model code sees only this interface; the views subsystem implements it with
// a conforming parser (views/xml_reader.h) and the engine installs
// it, as it installs the workbook. Without an installed reader read_xml
// refuses every text with a message that says so.
//
// A text that is not well-formed, or that goes beyond a limit, gives the
// error and the elements read up to that point: the elements whose end tag
// was read are complete, the ones still open when reading stopped are not.
// A reader of a format decides whether what it needs was read completely.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct xml_element {
  // The name as written (a namespace prefix stays part of it).
  std::string name;
  // In document order, with character and entity references resolved.
  std::vector<std::pair<std::string, std::string>> attributes;
  // The character data directly inside the element (CDATA sections
  // included, comments and the text of child elements not), in order.
  std::string text;
  std::vector<xml_element> children;
  // Its end tag was read.
  bool complete = false;

  // The value of the attribute of that name, or none.
  const std::string* attribute(std::string_view attribute_name) const {
    for (const auto& [key, value] : attributes)
      if (key == attribute_name) return &value;
    return nullptr;
  }
};

struct xml_limits {
  std::size_t max_bytes = std::size_t{64} << 20;
  std::size_t max_depth = 256;
  std::size_t max_elements = 1'000'000;
};

struct xml_document {
  // The root element as far as it was read; none when reading stopped before it.
  std::optional<xml_element> root;
  // Empty for a well-formed text within the limits; otherwise why and where
  // reading stopped ("XML error at line 3, column 7: mismatched tag").
  std::string error;
};

class xml_reading_service {
 public:
  virtual ~xml_reading_service() = default;
  // Reads the whole text. Document type declarations may stand in it, but
  // entity declarations are refused (no text grows beyond what was read).
  virtual xml_document read(std::string_view text, const xml_limits& limits) = 0;
};

// The program's XML reader; absent (nullptr) until a higher layer sets it.
inline xml_reading_service*& xml_reading_slot() {
  static xml_reading_service* the_reader = nullptr;
  return the_reader;
}
inline void set_xml_reading_service(xml_reading_service* reader) { xml_reading_slot() = reader; }

// The installed reader's document, or an error without elements when no
// reader is installed.
inline xml_document read_xml(std::string_view text, const xml_limits& limits = {}) {
  if (xml_reading_service* reader = xml_reading_slot()) return reader->read(text, limits);
  xml_document none;
  none.error = "XML files cannot be read: no XML reader is installed in this program";
  return none;
}
