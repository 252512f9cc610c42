/*
 * Splits segment text at the delimiters of a service string advice, honouring the release
 * character, and escapes text for the way back. One group of methods peels off a token at a time
 * and returns the rest; the other runs through a shared scanner that hands each token, with the
 * delimiter that ended it, to a callback. Both have to cope with delimiters that take several
 * bytes in UTF-8, so faster byte-wise paths are taken only when the delimiters are ASCII. The set
 * of stop bytes is cached in the object, even by const methods.
 */
#include "message/una.h"

#include "message/utf8_scan.h"

#include <algorithm>
#include <cstring>

namespace velmora::message {

// With + as separator and ? as release character, "A?+B+C" gives the value "A+B" and returns "C".
// The result is empty both when nothing follows the separator and when there was none. It points
// into data, so value must not be the string behind data: it is cleared first.
std::string_view tUNA::NextToken(std::string_view data, std::string& value, char32_t separator) const {
  value.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(data, i, len);
    // Tested before the separator, so that the character after it is taken as text whatever it is.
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

// Calls f(token, delimiter) for each token until f returns false; the delimiter is 0 for the last
// token, which comes even when it is empty. "A+" thus gives "A" with + and then "" with 0. A
// segment terminator does not end the scan by itself; f decides. f may move the token away, as it
// is cleared before the next one.
template <typename F>
void tUNA::ScanTokens(std::string_view data, F&& f) const {
  std::string token;
  auto isDelimiter = [this](char32_t c) {
    return c == DataElementSeperator || c == ComponentDataElementSeperator || c == SegmentTerminator;
  };
  if (ReleaseCharacter < 0x80 && DataElementSeperator < 0x80 && ComponentDataElementSeperator < 0x80 &&
      SegmentTerminator < 0x80) {
    // No byte of a multi-byte character can be a delimiter: runs of bytes at a time.
    std::size_t i = 0;
    while (i < data.size()) {
      std::size_t j = i;
      while (j < data.size() && static_cast<unsigned char>(data[j]) != ReleaseCharacter &&
             !isDelimiter(static_cast<unsigned char>(data[j])))
        ++j;
      token.append(data.substr(i, j - i));
      if (j == data.size()) break;
      const auto c = static_cast<unsigned char>(data[j]);
      if (c == ReleaseCharacter) {
        if (j + 1 >= data.size()) return void(f(token, 0));  // escapes nothing at the end
        // Takes the whole escaped character, which may have several bytes, and goes on with the
        // same token.
        const std::size_t len = utf8::CharLen(data, j + 1);
        token.append(data.substr(j + 1, len));
        i = j + 1 + len;
        continue;
      }
      if (!f(token, c)) return;
      token.clear();
      i = j + 1;
    }
    f(token, 0);
    return;
  }
  // The same rules character by character. A release character at the very end only sets the flag
  // and so is dropped here too.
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
    } else if (isDelimiter(c)) {
      if (!f(token, c)) return;
      token.clear();
    } else {
      token.append(ch);
    }
  }
  f(token, 0);
}

// Appends to sl; the number tells what ended the token: 1 a data element separator, 2 a component
// separator, 3 the end. "DTM+137:20" gives DTM 1, 137 2, 20 3. Empty tokens between separators are
// kept to hold their position, but an empty last one is dropped. Text after the first unescaped
// terminator is ignored.
void tUNA::Splitt(std::string_view data, tTokenList& sl) const {
  ScanTokens(data, [&](std::string& token, char32_t c) {
    if (c != 0 && c != SegmentTerminator) {
      sl.push_back({std::move(token), c == DataElementSeperator ? 1 : 2});
      return true;
    }
    if (!token.empty()) sl.push_back({std::move(token), 3});
    return false;
  });
}

// "A+B" becomes "A?+B" with ? as release character. The release character itself is escaped as
// well, otherwise reading the text back would swallow it.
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

const tByteStops* tUNA::MakeDelimiterStops() const {
  const char32_t key[4] = {DataElementSeperator, ComponentDataElementSeperator, SegmentTerminator, ReleaseCharacter};
  // Noted even when no stops can be made, so the key and fStops, filled or empty, belong together.
  std::memcpy(fStopsFor, key, sizeof key);
  // The release character is no stop, but has to be ASCII too: SelectorText searches for it as a
  // single byte.
  if (std::all_of(key, key + 4, [](char32_t c) { return c < 0x80; }))
    fStops.emplace(static_cast<char>(key[0]), static_cast<char>(key[1]), static_cast<char>(key[2]), false);
  else
    fStops.reset();
  return fStops ? &*fStops : nullptr;
}

std::string tUNA::SelectorText(std::string_view data) const {
  std::string selector;
  SelectorText(data, selector);
  return selector;
}

void tUNA::SelectorText(std::string_view data, std::string& selector) const {
  selector.clear();
  const tByteStops* stops = DelimiterStops();
  if (stops && data.find(static_cast<char>(ReleaseCharacter)) == std::string_view::npos) {
    // Nothing escaped and no delimiter inside a multi-byte character: the second token as it
    // stands (the first when there is no delimiter).
    const char* const end = data.data() + data.size();
    const char* first = stops->Next(data.data(), end);
    if (first == end) {
      selector.append(data);
      return;
    }
    // Without a second delimiter the token runs to the end of data: "QTY+21:5" gives "21", and
    // "QTY+21" does too.
    const char* second = stops->Next(first + 1, end);
    selector.append(first + 1, second);
    return;
  }
  int separators = 0;
  ScanTokens(data, [&](std::string& token, char32_t c) {
    // The first delimiter only ends the tag. The token after it is taken at the second delimiter
    // or at the end of data; without any delimiter the whole text is taken, as above.
    if (c != 0 && ++separators < 2) return true;
    selector = std::move(token);
    return false;
  });
}

// The message type, version, release and controlling agency of a UNH segment's message
// identifier (S009).
void MessageIdentifier(const tUNA& una, std::string_view unh, std::string& type, std::string& version,
                       std::string& release, std::string* agency, std::string* association) {
  // For "UNH+1+ORDERS:D:96A:UN" the three calls read UNH, 1 and the identifier, which then splits
  // into ORDERS, D, 96A and UN. Components that are absent come out empty.
  std::string value;
  std::string_view rest = una.NextElement(unh, value);
  rest = una.NextElement(rest, value);
  una.NextElement(rest, value);  // the message identifier
  // A view into value, so value must stay untouched until the components are read.
  std::string_view id = value;
  id = una.NextComponent(id, type);
  id = una.NextComponent(id, version);
  id = una.NextComponent(id, release);
  if (agency) id = una.NextComponent(id, *agency);
  if (association) una.NextComponent(id, *association);
}

}  // namespace velmora::message
