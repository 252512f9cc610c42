/*
 * Turns bytes in several codings into UTF-8 strings and cuts text into lines. The decoders first
 * work out a code point, from the Windows-1252 table or from UTF-16 units, and hand it to
 * AppendUtf8, the one place where UTF-8 is formed. Text marked as UTF-8 is copied without being
 * checked.
 */
#include "edifact/text_codec.h"

namespace velmora::edifact {

namespace {

// 0x80..0x9F of Windows-1252; 0xA0..0xFF equal Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Each following byte carries six bits, the first byte the rest: 0x20AC takes three bytes, E2 82
// AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t Cp1252ToUnicode(std::uint8_t b) {
  return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

std::string DecodeCp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string DecodeTextFile(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return std::string(bytes.substr(3));
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool le = byte(0) == 0xFF;
    auto unit = [&](std::size_t i) -> char32_t {
      return le ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1));
    };
    std::string out;
    // Starts behind the two-byte mark; an odd byte at the end is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      char32_t u = unit(i);
      // A high surrogate is joined only with a low one right behind it; the extra step of i then
      // skips the second unit.
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        char32_t v = unit(i + 2);
        if (v >= 0xDC00 && v < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, u);
    }
    return out;
  }
  return DecodeCp1252(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break, so "A\r\n\nB" gives "A", an empty line and "B".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) {
    std::string tail(text.substr(start));
    while (!tail.empty() && tail.back() == '\x1A') tail.pop_back();
    // A tail of nothing but end-of-file marks adds no line: "A\n\x1A" gives just "A".
    if (!tail.empty()) lines.push_back(std::move(tail));
  }
  return lines;
}

}  // namespace velmora::edifact
