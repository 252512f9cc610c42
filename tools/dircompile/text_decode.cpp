/*
 * Turns raw directory bytes into UTF-8 by the encoding the caller names, doing only the mixed
 * CP437/CP1252 case byte by byte itself.
 */
#include "text_decode.h"

#include "edifact/text_codec.h"

#include <cstdint>

namespace velmora::dircompile {

namespace {

using edifact::AppendUtf8;
using edifact::Cp1252ToUnicode;

// These values are also CP1252 characters, which mixed text therefore loses: 0xC4 becomes a
// horizontal line, not "Ä".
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

std::string DecodeMixed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Plain char may be signed; unconverted, 0xC4 could be negative and match no case label.
    auto b = static_cast<std::uint8_t>(c);
    AppendUtf8(out, IsCp437Frame(b) ? edifact::Cp437ToUnicode(b) : Cp1252ToUnicode(b));
  }
  return out;
}

std::string Decode(std::string_view bytes, eSourceEncoding enc) {
  switch (enc) {
    case eSourceEncoding::Cp437:
      return edifact::DecodeCp437(bytes);
    case eSourceEncoding::Mixed:
      return DecodeMixed(bytes);
    case eSourceEncoding::Cp1252:
      return edifact::DecodeCp1252(bytes);
    case eSourceEncoding::Utf8OrCp1252:
      return edifact::Utf8OrCp1252(bytes);
  }
  // Reached only for a value outside the enumerators; the bytes pass through undecoded.
  return std::string(bytes);
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace velmora::dircompile
