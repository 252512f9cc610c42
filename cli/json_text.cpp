/*
 * Builds a JSON string literal in one pass: a valid multi-byte UTF-8 sequence is copied whole, and
 * any other byte is copied or escaped on its own. A byte that starts no valid sequence uses up
 * only itself, so the next one is tested afresh.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

#include "edifact/text_codec.h"
#include "message/edi_parser.h"

namespace velmora::cli {

namespace {

// The length of the UTF-8 sequence a lead byte announces; 0 for a byte that cannot lead one.
std::size_t SequenceLength(unsigned char b) {
  // Only the top bits count: 0xC0 gives 2 though it starts no valid sequence, so JsonQuoted still
  // checks the whole sequence.
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

// cp must fit four hex digits.
void AppendEscaped(std::string& out, char32_t cp) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
  out += buf;
}

}  // namespace

std::string JsonQuoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = SequenceLength(b);
    if (len > 1 && len <= s.size() - i && message::IsValidUtf8(s.substr(i, len))) {
      out.append(s, i, len);
      i += len;
      continue;
    }
    ++i;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20) {
          AppendEscaped(out, b);
        } else if (b < 0x80) {
          out += static_cast<char>(b);
        } else {
          // Every Windows-1252 character lies in the Basic Multilingual Plane.
          AppendEscaped(out, edifact::Cp1252ToUnicode(b));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace velmora::cli
