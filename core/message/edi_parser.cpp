#include "message/edi_parser.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "edifact/text_codec.h"
#include "message/byte_scan.h"
#include "message/ebcdic_converter.h"
#include "message/text_row.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

constexpr std::size_t kVDARecordLength = 128;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

tLines SplitLineViews(std::string_view text) {
  tLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool tLineCursor::Next(std::string_view& line) {
  const std::size_t n = fText.size();
  std::size_t i = fStart;
  while (i < n && fText[i] != '\r' && fText[i] != '\n') ++i;
  if (i == n) {
    if (fStart >= n) return false;
    line = fText.substr(fStart);
    fStart = n;
    return true;
  }
  line = fText.substr(fStart, i - fStart);
  if (fText[i] == '\r' && i + 1 < n && fText[i + 1] == '\n') ++i;
  fStart = i + 1;
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Mostly ASCII: eight bytes at a time while none has its high bit set.
    while (n - i >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp, min;
    if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string EncodeCp1252(std::string_view text) {
  // The characters of the bytes 80 to 9F; the rest of Windows-1252 is Latin-1.
  static const std::array<char32_t, 32> kHigh = [] {
    std::array<char32_t, 32> a{};
    for (int b = 0; b < 32; ++b) a[b] = edifact::Cp1252ToUnicode(static_cast<std::uint8_t>(0x80 + b));
    return a;
  }();
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t len;
    const char32_t cp = utf8::Decode(text, i, len);
    i += len;
    char byte = '?';
    if (len > 1 && cp >= 0xA0 && cp <= 0xFF) {
      byte = static_cast<char>(cp);
    } else if (len > 1) {
      for (int k = 0; k < 32; ++k)
        if (kHigh[k] == cp) byte = static_cast<char>(0x80 + k);
    }
    out.push_back(byte);
  }
  return out;
}

tEdiParser::tEdiParser() : UNA(std::make_unique<tUNA>()) {}

tEdiParser::~tEdiParser() = default;

void tEdiParser::AssignEncodings(std::vector<std::string>& s) {
  s.clear();
  s.insert(s.end(), {"auto", "ASCII", "UTF8", "EBCDIC"});
}

void tEdiParser::Parse(std::string_view bytes) {
  std::string decoded;  // holds the text when it is not the bytes themselves
  ParseText(Decode(bytes, decoded));
}

std::string_view tEdiParser::Decode(std::string_view bytes, std::string& decoded, bool* utf8Unchecked) {
  if (Encoding_Load == ediEnc_ASCII || Encoding_Load == ediEnc_EBCDIC) {
    // One character per byte, read as Windows-1252 so that saving gives the same bytes back.
    decoded = edifact::DecodeCp1252(bytes);
    return decoded;
  }
  std::string_view body = bytes;
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (utf8Unchecked) *utf8Unchecked = true;
  if (utf8Unchecked || IsValidUtf8(body)) {
    Encoding_Load = ediEnc_UTF8;
    return body;
  }
  Encoding_Load = ediEnc_ASCII;
  decoded = edifact::DecodeCp1252(bytes);
  return decoded;
}

void tEdiParser::ParseLines(const tLines& lines) {
  // Delimiters of an earlier parse do not carry over to this one.
  UNA->SetDefaults();
  std::string acc;
  acc.reserve(256);
  for (std::size_t n = 0; n < lines.size(); ++n) ParseLine(n, lines[n], acc);
  if (!acc.empty()) AddSegment(acc);
}

void tEdiParser::ParseText(std::string_view text) {
  UNA->SetDefaults();
  std::string acc;
  acc.reserve(256);
  tLineCursor lines(text);
  std::string_view line;
  if (!lines.Next(line)) return;
  if (const std::size_t end = ReadUNA(line)) {
    AddSegment(line.substr(0, end));
    text.remove_prefix(end);
  }
  lines = tLineCursor(text);
  if (AsciiDelimiters()) {
    SplitTextAscii(text, acc);
  } else {
    while (lines.Next(line)) SplitSegments(line, acc);
  }
  if (!acc.empty()) AddSegment(acc);
}

bool tEdiParser::AsciiDelimiters() const {
  return UNA->ReleaseCharacter < 0x80 && UNA->SegmentTerminator < 0x80;
}

void tEdiParser::ParseLine(std::size_t n, std::string_view line, std::string& acc) {
  if (n == 0) {
    if (const std::size_t end = ReadUNA(line)) {
      AddSegment(line.substr(0, end));
      acc.clear();
      line.remove_prefix(end);
    }
  }
  SplitSegments(line, acc);
}

std::size_t tEdiParser::ReadUNA(std::string_view line) {
  if (line.size() < 3 || AsciiUpper(line[0]) != 'U' || AsciiUpper(line[1]) != 'N' || AsciiUpper(line[2]) != 'A')
    return 0;
  // Positions 4 to 9 hold the six service characters; a shorter UNA keeps the defaults.
  const std::size_t end = utf8::Advance(line, 0, 9);
  std::array<char32_t, 6> c{};
  std::size_t count = 0, i = 3;
  while (i < end && count < 6) {
    std::size_t len;
    c[count++] = utf8::Decode(line, i, len);
    i += len;
  }
  if (count == 6) {
    UNA->ComponentDataElementSeperator = c[0];
    UNA->DataElementSeperator = c[1];
    UNA->DecimalMarc = c[2];
    UNA->ReleaseCharacter = c[3];
    UNA->RepetitionSeparator = c[4];
    UNA->SegmentTerminator = c[5];
  }
  return end;
}

void tEdiParser::ParsePieceText(std::string_view text) {
  std::string acc;
  acc.reserve(256);
  if (AsciiDelimiters()) {
    SplitTextAscii(text, acc);
  } else {
    tLineCursor lines(text);
    std::string_view line;
    while (lines.Next(line)) SplitSegments(line, acc);
  }
  if (!acc.empty()) AddSegment(acc);
}

void tEdiParser::SplitSegments(std::string_view line, std::string& acc) {
  const tUNA& una = *UNA;
  if (una.ReleaseCharacter < 0x80 && una.SegmentTerminator < 0x80) {
    SplitTextAscii(line, acc);
    return;
  }
  bool escaped = false;  // a release character at the end of a line escapes nothing
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(line, i, len);
    if (escaped) {
      acc.append(line.data() + i, len);
      escaped = false;
    } else if (c == una.ReleaseCharacter) {
      acc.append(line.data() + i, len);  // the release character stays in the segment text
      escaped = true;
    } else if (c == una.SegmentTerminator) {
      if (!acc.empty()) {
        AddSegment(acc);
        acc.clear();
      }
    } else if (c >= 31) {
      acc.append(line.data() + i, len);
    }
    i += len;
  }
}

void tEdiParser::SplitTextAscii(std::string_view text, std::string& acc) {
  const auto release = static_cast<unsigned char>(UNA->ReleaseCharacter);
  const auto terminator = static_cast<unsigned char>(UNA->SegmentTerminator);
  const tByteStops special = SegmentTextStops(static_cast<char>(release), static_cast<char>(terminator));
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // [start, i) is the part of the current segment not yet in acc.
  std::size_t start = 0, i = 0;
  while (true) {
    i = static_cast<std::size_t>(special.Next(text.data() + i, text.data() + n) - text.data());
    if (i == n) break;
    const unsigned char c = p[i];
    if (c == release) {
      // The release character stays in the segment text with the character it escapes; at
      // the end of a line it escapes nothing.
      if (i + 1 >= n || p[i + 1] == '\r' || p[i + 1] == '\n')
        ++i;
      else
        i += 1 + utf8::CharLen(text, i + 1);
    } else if (c == terminator) {
      if (acc.empty()) {
        if (i > start) AddSegment(text.substr(start, i - start));
      } else {
        acc.append(text.data() + start, i - start);
        AddSegment(acc);
        acc.clear();
      }
      start = ++i;
    } else {
      // A control character or line break: no part of the segment.
      acc.append(text.data() + start, i - start);
      start = ++i;
    }
  }
  acc.append(text.data() + start, n - start);
}

std::string tEdiParser::SegmentText(const tTextRow& row) const {
  std::string s = row.Text;
  if (row.Tag() != "UNA") utf8::Append(s, UNA->SegmentTerminator);
  return s;
}

void tVDAParser::Parse(std::string_view bytes) {
  std::string decoded;
  ParseText(Decode(bytes, decoded));
}

std::string_view tVDAParser::Decode(std::string_view bytes, std::string& decoded, bool* utf8Unchecked) {
  IsVDA = false;
  IsEBCDIC = false;
  if (Encoding_Load == ediEnc_EBCDIC || (Encoding_Load == ediEnc_Auto && !bytes.empty() &&
                                         IsDigit(tEBCDICConverter::ToASCII(static_cast<std::uint8_t>(bytes[0]))))) {
    IsEBCDIC = true;
    Encoding_Load = ediEnc_EBCDIC;
    const std::string converted = tEBCDICConverter::ToASCII(bytes);
    return tEdiParser::Decode(converted, decoded);  // as Windows-1252: into decoded
  }
  return tEdiParser::Decode(bytes, decoded, utf8Unchecked);
}

void tVDAParser::ParseLines(const tLines& lines) {
  if (lines.empty()) return;
  IsVDA = !lines[0].empty() && IsDigit(lines[0][0]);
  if (IsVDA)
    SplitRecords(lines);
  else
    tEdiParser::ParseLines(lines);
}

void tVDAParser::ParseText(std::string_view text) {
  tLineCursor lines(text);
  std::string_view first;
  if (!lines.Next(first)) return;
  IsVDA = !first.empty() && IsDigit(first[0]);
  if (IsVDA)
    SplitRecords(SplitLineViews(text));
  else
    tEdiParser::ParseText(text);
}

void tVDAParser::SplitRecords(const tLines& lines) {
  if (lines.size() == 1 && utf8::CharCount(lines[0]) > 130) {
    // Records without line breaks: cut the text into pieces of the record length.
    std::string text(lines[0]);
    text += "\r\n";
    const std::size_t total = utf8::CharCount(text);
    std::size_t length = kVDARecordLength;
    while (length < total) {
      std::size_t len;
      const char32_t c = utf8::Decode(text, utf8::Advance(text, 0, length - 1), len);
      if (c > 31) break;
      ++length;
    }
    const std::string_view all = text;
    std::size_t pos = 0;
    while (pos < all.size()) {
      const std::size_t end = utf8::Advance(all, pos, length);
      const std::string_view piece = all.substr(pos, end - pos);
      if (utf8::CharCount(piece) > 4) AddRecord(piece);
      pos = end;
    }
    return;
  }
  for (std::string_view line : lines) AddRecord(line);
}

std::string tVDAParser::SegmentText(const tTextRow& row) const {
  if (!IsVDA) return tEdiParser::SegmentText(row);
  std::string s = row.Text;
  const std::size_t n = utf8::CharCount(s);
  if (n < kVDARecordLength) s.append(kVDARecordLength - n, ' ');
  return s;
}

}  // namespace velmora::message
