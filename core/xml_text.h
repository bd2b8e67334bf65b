#pragma once
// Text for XML documents we write.

#include <string>

// A text for an XML attribute or element: & < > " ' as their entities.
std::string xml_escaped(const std::string& text);
