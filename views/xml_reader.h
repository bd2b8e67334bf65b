#pragma once
// The program's XML reader: the XML reading service of core/xml_reading.h,
// read by expat, a conforming parser (well-formedness, character and entity
// references, CDATA sections, comments, encodings it declares).

#include <string_view>

#include "core/xml_reading.h"

class expat_xml_reader : public xml_reading_service {
 public:
  xml_document read(std::string_view text, const xml_limits& limits) override;
};

// Installs one reader for the whole program as its XML reading service (the
// engine does, and so do the programs and tests that read XML without it).
void install_xml_reader();
