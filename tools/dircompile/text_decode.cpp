/*
 * Turns the raw bytes of directory files into UTF-8 and trims blanks from text fields. Decode
 * picks the path by encoding: a table lookup for CP437, a per-byte choice between two code pages
 * for mixed files, or the shared CP1252 decoder, with a validity check deciding when the encoding
 * is not known beforehand. The functions keep no state, so a caller may decode a whole file or a
 * single line.
 */
#include "text_decode.h"

#include "edifact/text_codec.h"

#include <array>
#include <cstdint>

namespace velmora::dircompile {

namespace {

// Code points of bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

using edifact::AppendUtf8;
using edifact::Cp1252ToUnicode;

// These bytes are letters or signs in CP1252, so mixed text loses them: 0xC4 becomes U+2500 and
// not "Ä".
bool IsCp437Frame(std::uint8_t b) {
  switch (b) {
    case 0xB3:
    case 0xBF:
    case 0xC0:
    case 0xC1:
    case 0xC4:
    case 0xC5:
    case 0xD9:
    case 0xDA:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string DecodeCp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, a byte such as 0x81 is negative; the cast makes it 129, giving table
    // index 1, "ü".
    auto b = static_cast<std::uint8_t>(c);
    AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kCp437[b - 0x80]));
  }
  return out;
}

std::string DecodeMixed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    AppendUtf8(out, IsCp437Frame(b) ? char32_t(kCp437[b - 0x80]) : Cp1252ToUnicode(b));
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<std::uint8_t>(s[i]);
    std::size_t n = 0;
    if (b < 0x80)
      n = 0;
    else if ((b & 0xE0) == 0xC0)
      n = 1;
    else if ((b & 0xF0) == 0xE0)
      n = 2;
    else if ((b & 0xF8) == 0xF0)
      n = 3;
    else
      return false;
    // A sequence cut off at the end fails here, before the loop below could read past the text: i
    // = 2, n = 2, size 4 gives 4 >= 4.
    if (i + n >= s.size() && n > 0) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((static_cast<std::uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

std::string Decode(std::string_view bytes, eSourceEncoding enc) {
  switch (enc) {
    case eSourceEncoding::Cp437:
      return DecodeCp437(bytes);
    case eSourceEncoding::Mixed:
      return DecodeMixed(bytes);
    case eSourceEncoding::Cp1252:
      return edifact::DecodeCp1252(bytes);
    case eSourceEncoding::Utf8OrCp1252:
      // One malformed sequence turns the whole input to CP1252, so lines decoded singly may be
      // judged differently from their file.
      return IsValidUtf8(bytes) ? std::string(bytes) : edifact::DecodeCp1252(bytes);
  }
  return std::string(bytes);
}

// Text of blanks only gives an empty string; a CR or other control character stays.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace velmora::dircompile
