#include "message/una.h"

#include "message/utf8_scan.h"

namespace velmora::message {

std::string_view tUNA::NextToken(std::string_view data, std::string& value, char32_t separator) const {
  value.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(data, i, len);
    if (c == ReleaseCharacter) {
      i += len;
      if (i < data.size()) {  // a release character at the very end is dropped
        const std::size_t next = utf8::CharLen(data, i);
        value.append(data.substr(i, next));
        i += next;
      }
      continue;
    }
    if (c == separator) return data.substr(i + len);
    value.append(data.substr(i, len));
    i += len;
  }
  return {};
}

std::string_view tUNA::NextElement(std::string_view data, std::string& value) const {
  return NextToken(data, value, DataElementSeperator);
}

std::string_view tUNA::NextComponent(std::string_view data, std::string& value) const {
  return NextToken(data, value, ComponentDataElementSeperator);
}

void tUNA::Splitt(std::string_view data, tTokenList& sl) const {
  std::string token;
  bool escaped = false;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(data, i, len);
    const std::string_view ch = data.substr(i, len);
    i += len;
    if (escaped) {
      token.append(ch);
      escaped = false;
    } else if (c == ReleaseCharacter) {
      escaped = true;
    } else if (c == DataElementSeperator || c == ComponentDataElementSeperator) {
      sl.push_back({std::move(token), c == DataElementSeperator ? 1 : 2});
      token.clear();
    } else if (c == SegmentTerminator) {
      break;
    } else {
      token.append(ch);
    }
  }
  if (!token.empty()) sl.push_back({std::move(token), 3});
}

std::string tUNA::EscapeStr(std::string_view s) const {
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(s, i, len);
    if (c <= 255 && (c == ComponentDataElementSeperator || c == DataElementSeperator || c == ReleaseCharacter ||
                     c == SegmentTerminator))
      utf8::Append(out, ReleaseCharacter);
    out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

std::string tUNA::SelectorText(std::string_view data) const {
  std::string token;
  int separators = 0;
  bool escaped = false;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(data, i, len);
    const std::string_view ch = data.substr(i, len);
    i += len;
    if (escaped) {
      token.append(ch);
      escaped = false;
    } else if (c == ReleaseCharacter) {
      escaped = true;
    } else if (c == DataElementSeperator || c == ComponentDataElementSeperator || c == SegmentTerminator) {
      if (++separators == 2) return token;
      token.clear();
    } else {
      token.append(ch);
    }
  }
  return token;
}

}  // namespace velmora::message
