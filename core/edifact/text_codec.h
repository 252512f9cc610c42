#pragma once

// Text codings shared by the data file, the custom code list and the directory compiler.
// Texts in memory are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::edifact {

void AppendUtf8(std::string& out, char32_t cp);
// The Unicode character of a Windows-1252 byte (undefined bytes keep their C1 code point).
char32_t Cp1252ToUnicode(std::uint8_t b);
std::string DecodeCp1252(std::string_view bytes);
// A byte-order mark selects UTF-8, UTF-16LE or UTF-16BE; without one, Windows-1252.
std::string DecodeTextFile(std::string_view bytes);
// Splits at LF, CR LF or a lone CR; drops a trailing end-of-file mark (0x1A) and the
// empty line after the last line break.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace velmora::edifact
