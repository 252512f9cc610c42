#pragma once

// A small reader for the XML tables of the service directory: elements with
// attributes and children. Text content, comments, processing instructions and
// DOCTYPE are skipped.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::dircompile {

struct sXmlElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;  // values with entities resolved
  std::vector<sXmlElement> Children;
  int StartRow = 0;  // line of the start tag, 0-based
  int EndRow = 0;    // line of the end tag (or of an empty-element tag), 0-based

  // The attribute's value, or nullptr.
  const std::string* Attribute(std::string_view name) const;
  // The attribute's value, or an empty string.
  std::string AttributeOr(std::string_view name) const;
};

// Parses a document given as UTF-8 text and returns its root element. Lines end at
// LF, CR LF or a lone CR. Throws tSourceError(fileName, 1-based line, ...) when the
// text is not well-formed.
sXmlElement ParseXmlDocument(std::string_view text, const std::string& fileName);

}  // namespace velmora::dircompile
