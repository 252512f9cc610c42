#pragma once

// Text codings: the one place for them. The data file, the custom code list, the directory
// compiler, the reading and writing of interchange files, the table framework and velmora-cli's
// JSON all code text through this file. Texts in memory are UTF-8.
//
// Well-formed UTF-8 is the shortest form of a value up to 10FFFF that is no surrogate (D800 to
// DFFF): an overlong form (C0 AF for "/"), a surrogate, a value above 10FFFF, a sequence cut
// short and a stray continuation byte are not. Where bytes that are not UTF-8 must still be
// read, they are read as Windows-1252, the set of UNOA to UNOC.

#include <cstddef>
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

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4; cp receives its character),
// 0 when none begins there.
inline std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  // C0 and C1 lead only overlong forms, F5 to FF values above 10FFFF.
  const std::size_t n = b0 < 0xC2 ? 0 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : b0 < 0xF5 ? 4 : 0;
  if (n == 0 || s.size() - i < n) return 0;
  char32_t v = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v < 0xE000))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF))) return 0;
  cp = v;
  return n;
}

// The character at s[i], i moved past it; a byte that begins no well-formed sequence is
// U+FFFD, and i moves one byte.
inline char32_t NextUtf8(std::string_view s, std::size_t& i) {
  char32_t cp;
  const std::size_t n = Utf8SequenceAt(s, i, cp);
  i += n ? n : 1;
  return n ? cp : 0xFFFD;
}

// True when bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t cp);
// The Unicode character of a Windows-1252 byte (undefined bytes keep their C1 code point).
char32_t Cp1252ToUnicode(std::uint8_t b);
std::string DecodeCp1252(std::string_view bytes);
// Bytes as they stand when they are well-formed UTF-8, else all of them as Windows-1252: for a
// text that came in one piece from one system (a file name, a source file).
std::string Utf8OrCp1252(std::string_view bytes);
// Code page 437, the set of the first directories (its box-drawing characters among them).
char32_t Cp437ToUnicode(std::uint8_t b);
std::string DecodeCp437(std::string_view bytes);
// Bytes of a single-byte set or UTF-16 (no byte-order mark) as UTF-8, appended to out; UTF-8
// bytes are appended as they stand. A byte the set leaves undefined is U+FFFD, an unpaired
// surrogate too.
void AppendDecoded(std::string& out, std::string_view bytes, tCharset charset);
// Whether the single-byte set c has a byte for the character cp (every set has ASCII).
bool SingleByteHolds(tCharset c, char32_t cp);
// UTF-8 text in a set, appended to out, the inverse of AppendDecoded: a character the set lacks
// is "?", and so is a byte of no well-formed sequence.
void AppendEncoded(std::string& out, std::string_view text, tCharset charset);
// AppendEncoded in Windows-1252, the set most files are written in, and as a new text.
void AppendCp1252(std::string& out, std::string_view text);
std::string EncodeCp1252(std::string_view text);
// The bytes of an interchange file as UTF-8: after a byte-order mark in its set (UTF-8, UTF-16);
// else in the ISO 8859 part the syntax identifier names; else as they stand when they are
// UTF-8; else as Windows-1252. charset (when given) receives the set read.
std::string DecodeInterchange(std::string_view bytes, tCharset* charset = nullptr);
// A byte-order mark selects UTF-8, UTF-16LE or UTF-16BE; without one, Windows-1252.
std::string DecodeTextFile(std::string_view bytes);
// s as a quoted JSON string appended to out, valid JSON whatever the bytes: well-formed UTF-8
// is kept as it stands; the quote, the backslash and the control characters below 20 are
// escaped (\b \t \n \f \r, else \u00XX); every byte of no well-formed sequence is read as
// Windows-1252 and written as \uXXXX (a file name of another system, a stray Latin-1 byte, is
// shown as its letter; the set's undefined bytes keep their C1 code point).
void AppendJsonQuoted(std::string& out, std::string_view s);
std::string JsonQuoted(std::string_view s);

// Splits at LF, CR LF or a lone CR; drops a trailing end-of-file mark (0x1A) and the
// empty line after the last line break.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace velmora::edifact
