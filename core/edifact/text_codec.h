#pragma once

// Text codings shared by the data file, the custom code list, the directory compiler and the
// reading of interchange files. Texts in memory are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::edifact {

// The character sets interchange bytes are read in: UTF-8, Windows-1252 (for UNOA to UNOC, whose
// repertoires it holds, and for bytes of no other set), the ISO 8859 parts the syntax
// identifiers UNOD to UNOL name, and UTF-16 after its byte-order mark.
enum class tCharset : std::uint8_t {
  Utf8,
  Cp1252,
  Iso8859_2,   // UNOD
  Iso8859_3,   // UNOG
  Iso8859_4,   // UNOH
  Iso8859_5,   // UNOE
  Iso8859_6,   // UNOI
  Iso8859_7,   // UNOF
  Iso8859_8,   // UNOJ
  Iso8859_9,   // UNOK
  Iso8859_15,  // UNOL
  Utf16LE,
  Utf16BE,
};

// One byte per character.
bool IsSingleByte(tCharset c);
// The set a syntax identifier (UNB S001/0001) names: UTF-8 for UNOW and UNOY, an ISO 8859 part
// for UNOD to UNOL, Windows-1252 for the rest.
tCharset CharsetOfSyntax(std::string_view identifier);
// The syntax identifier of the first UNB segment at the start of interchange bytes, read before
// they are decoded (a service string advice before it sets the separators); empty when there is
// none within the first kilobytes, or when the bytes are no ASCII-based text.
std::string_view SyntaxIdentifierIn(std::string_view bytes);
// True when the syntax identifier there names an ISO 8859 part (UNOD to UNOL; UNOC is read as
// Windows-1252, and as UTF-8 when its bytes are).
bool NamesIsoPart(std::string_view bytes);
// UTF-16LE or UTF-16BE when the bytes begin with its byte-order mark, else UTF-8.
tCharset Utf16Order(std::string_view bytes);

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above 10FFFF).
bool IsValidUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t cp);
// The Unicode character of a Windows-1252 byte (undefined bytes keep their C1 code point).
char32_t Cp1252ToUnicode(std::uint8_t b);
std::string DecodeCp1252(std::string_view bytes);
// Bytes of a single-byte set or UTF-16 (no byte-order mark) as UTF-8, appended to out; UTF-8
// bytes are appended as they stand. A byte the set leaves undefined is U+FFFD, an unpaired
// surrogate too.
void AppendDecoded(std::string& out, std::string_view bytes, tCharset charset);
// Whether the single-byte set c has a byte for the character cp (every set has ASCII).
bool SingleByteHolds(tCharset c, char32_t cp);
// UTF-8 text in a set, appended to out, the inverse of AppendDecoded: a character the set lacks
// is "?".
void AppendEncoded(std::string& out, std::string_view text, tCharset charset);
// The bytes of an interchange file as UTF-8: after a byte-order mark in its set (UTF-8, UTF-16);
// else in the ISO 8859 part the syntax identifier names; else as they stand when they are
// UTF-8; else as Windows-1252. charset (when given) receives the set read.
std::string DecodeInterchange(std::string_view bytes, tCharset* charset = nullptr);
// A byte-order mark selects UTF-8, UTF-16LE or UTF-16BE; without one, Windows-1252.
std::string DecodeTextFile(std::string_view bytes);
// Splits at LF, CR LF or a lone CR; drops a trailing end-of-file mark (0x1A) and the
// empty line after the last line break.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace velmora::edifact
