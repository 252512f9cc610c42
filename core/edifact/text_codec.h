#pragma once

// Text codings: the one place for them. The data file, the custom code list, the directory
// compiler, the reading and writing of interchange files, the table framework and velmora-cli's
// JSON all code text through this file. Texts in memory are UTF-8.
//
// Well-formed UTF-8 is the shortest form of a value up to 10FFFF that is no surrogate (D800 to
// DFFF): an overlong form (C0 AF for "/"), a surrogate, a value above 10FFFF, a sequence cut
// short and a stray continuation byte are not. Where bytes that are not UTF-8 must still be
// read, they are read as Windows-1252, the set of UNOA to UNOC.

#include <array>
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

// EBCDIC, the code of interchanges and VDA records written on hosts: the ASCII byte of each
// EBCDIC byte (0x1A where there is none), the EBCDIC byte of each ASCII one as written, and as
// a file read from EBCDIC is written back.
// NL (15) is a line feed: records written a line each end in it.
inline constexpr std::array<std::uint8_t, 256> kEbcdicToAscii = {
    0x00, 0x01, 0x02, 0x03, 0x1A, 0x09, 0x1A, 0x7F, 0x1A, 0x1A, 0x1A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0_
    0x10, 0x11, 0x12, 0x13, 0x1A, 0x0A, 0x08, 0x1A, 0x18, 0x19, 0x1A, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F,  // 1_
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x0A, 0x17, 0x1B, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x05, 0x06, 0x07,  // 2_
    0x1A, 0x1A, 0x16, 0x1A, 0x1A, 0x1A, 0x1A, 0x04, 0x1A, 0x1A, 0x1A, 0x1A, 0x14, 0x15, 0x1A, 0x1A,  // 3_
    0x20, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 4_
    0x26, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x5D, 0x24, 0x2A, 0x29, 0x3B, 0x5E,  // 5_
    0x2D, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 6_
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,  // 7_
    0x1A, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // 8_
    0x1A, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // 9_
    0x1A, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // A_
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // B_
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // C_
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // D_
    0x5C, 0x1A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // E_
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // F_
};

// A line feed is written as NL (15), as it is read.
inline constexpr std::array<std::uint8_t, 128> kAsciiToEbcdic = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x15, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0_
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,  // 1_
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,  // 2_
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,  // 3_
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,  // 4_
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBB, 0xBC, 0xBD, 0x6A, 0x6D,  // 5_
    0x4A, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,  // 6_
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xFB, 0x4F, 0xFD, 0xFF, 0x07,  // 7_
};

// The reading table turned round where it can be, the writing table elsewhere.
inline constexpr std::array<std::uint8_t, 128> kAsciiToEbcdicAsRead = [] {
  std::array<std::uint8_t, 128> t{};
  for (std::size_t a = 0; a < t.size(); ++a) t[a] = kAsciiToEbcdic[a];
  for (std::size_t b = 0; b < kEbcdicToAscii.size(); ++b)
    if (kEbcdicToAscii[b] != 0x1A) t[kEbcdicToAscii[b]] = static_cast<std::uint8_t>(b);
  t['\n'] = 0x15;  // LF (25) reads as a line feed too; NL is the one records end in
  return t;
}();

}  // namespace velmora::edifact
