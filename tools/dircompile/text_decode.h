#pragma once

// Decoding of directory source files into UTF-8, and splitting into lines.

#include <string>
#include <string_view>
#include <vector>

#include "edifact/text_codec.h"

namespace velmora::dircompile {

enum class eSourceEncoding {
  Cp437,        // 1990s directories
  Mixed,        // CP437 frame bytes, CP1252 letters (D.99B .. D.01B)
  Cp1252,       // later directories
  Utf8OrCp1252  // valid UTF-8 is taken as it is, anything else as CP1252
};

// Box-drawing bytes of CP437 (0xB3, 0xBF, 0xC0, 0xC1, 0xC4, 0xC5, 0xD9, 0xDA) become their
// line-art characters; every other byte is read as CP1252.
std::string DecodeMixed(std::string_view bytes);
std::string Decode(std::string_view bytes, eSourceEncoding enc);

using edifact::DecodeCp1252;
using edifact::DecodeCp437;
using edifact::IsValidUtf8;
using edifact::SplitLines;

// Trims blanks (space, tab) at both ends.
std::string Trim(std::string_view s);

}  // namespace velmora::dircompile
