/*
 * Turns XML text into a tree of elements by letting expat call back into a state object that lives
 * for one read. Start tags add an element and make it the innermost open one, character data goes
 * to that element, and end tags close it. A handler that meets a limit or an entity declaration
 * records a reason and stops the parser, which makes the feeding loop fail. The result then
 * carries an error with its position, along with whatever part of the tree was built.
 */
#include "views/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct reading {
  XML_Parser parser = nullptr;
  const xml_limits* limits = nullptr;
  xml_document document;
  // The open elements, outermost first. Only the innermost one gains
  // children, so the pointers to its ancestors stay valid.
  std::vector<xml_element*> open;
  std::size_t elements = 0;
  // Why a handler stopped reading; handlers that still follow do nothing.
  std::string stop_reason;

  // The reason must not be empty, since the handlers take a non-empty one as the sign that reading
  // has stopped. XML_FALSE makes the stop final, so XML_Parse returns an error.
  void stop(std::string why) {
    stop_reason = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& r = *static_cast<reading*>(user);
  if (!r.stop_reason.empty()) return;
  // Tested before the element is added: with max_depth 2, a root and its child pass, and a
  // grandchild finds two open elements and is refused.
  if (r.open.size() >= r.limits->max_depth) {
    r.stop("elements nested deeper than " + std::to_string(r.limits->max_depth) + " levels are not read");
    return;
  }
  if (++r.elements > r.limits->max_elements) {
    r.stop("more than " + std::to_string(r.limits->max_elements) + " elements are not read");
    return;
  }
  xml_element e;
  e.name = name;
  // expat passes names and values alternately, ending with a null pointer.
  for (int i = 0; attributes[i]; i += 2) e.attributes.emplace_back(attributes[i], attributes[i + 1]);
  if (r.open.empty()) {
    r.document.root = std::move(e);
    r.open.push_back(&*r.document.root);
  } else {
    r.open.back()->children.push_back(std::move(e));
    // The pointer is taken after the move, because it must refer to the element in the tree and
    // not to the local one.
    r.open.push_back(&r.open.back()->children.back());
  }
}

void XMLCALL on_end(void* user, const XML_Char*) {
  auto& r = *static_cast<reading*>(user);
  if (!r.stop_reason.empty() || r.open.empty()) return;
  // Elements still open when reading fails never get here, which tells them apart in a partial
  // tree.
  r.open.back()->complete = true;
  r.open.pop_back();
}

void XMLCALL on_text(void* user, const XML_Char* text, int length) {
  auto& r = *static_cast<reading*>(user);
  if (!r.stop_reason.empty() || r.open.empty() || length <= 0) return;
  // expat may split one run of text over several calls, so it is appended; <a>x<b/>y</a> leaves
  // "xy" in a.
  r.open.back()->text.append(text, static_cast<std::size_t>(length));
}

// Internal entities could make the document many times larger than its
// text, external ones would read other files: neither is read.
void XMLCALL on_entity_declaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*) {
  auto& r = *static_cast<reading*>(user);
  if (r.stop_reason.empty()) r.stop("entity declarations are not read");
}

}  // namespace

xml_document expat_xml_reader::read(std::string_view text, const xml_limits& limits) {
  if (text.size() > limits.max_bytes) {
    xml_document refused;
    refused.error = "The XML text is " + std::to_string(text.size()) + " bytes long; at most " +
                    std::to_string(limits.max_bytes) + " bytes are read";
    return refused;
  }
  reading r;
  r.limits = &limits;
  r.parser = XML_ParserCreate(nullptr);
  if (!r.parser) {
    r.document.error = "XML error: no memory for the parser";
    return std::move(r.document);
  }
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, on_start, on_end);
  XML_SetCharacterDataHandler(r.parser, on_text);
  XML_SetEntityDeclHandler(r.parser, on_entity_declaration);
  // expat takes its input in pieces of at most INT_MAX bytes.
  constexpr std::size_t piece = std::size_t{1} << 24;
  std::size_t done = 0;
  bool ok = true;
  // The body runs once even for empty text, so that expat gets a final call and reports the
  // missing root. A text of 40 MiB goes in as 16, 16 and 8 MiB.
  do {
    const std::size_t n = std::min(piece, text.size() - done);
    const bool last = done + n == text.size();
    if (XML_Parse(r.parser, text.data() + done, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      ok = false;
      break;
    }
    done += n;
  } while (done < text.size());
  if (!ok) {
    // After a stop, expat's own message would say only that parsing was aborted. Its columns count
    // from 0, hence the 1 added below.
    const std::string why = r.stop_reason.empty() ? XML_ErrorString(XML_GetErrorCode(r.parser)) : r.stop_reason;
    r.document.error = "XML error at line " + std::to_string(XML_GetCurrentLineNumber(r.parser)) + ", column " +
                       std::to_string(XML_GetCurrentColumnNumber(r.parser) + 1) + ": " + why;
  }
  XML_ParserFree(r.parser);
  return std::move(r.document);
}

void install_xml_reader() {
  // Static, so the installed pointer stays valid after this function returns.
  static expat_xml_reader reader;
  set_xml_reading_service(&reader);
}
