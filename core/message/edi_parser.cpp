#include "message/edi_parser.h"

#include <algorithm>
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

// True when the first line of text that is not empty ends with an apostrophe that is no
// released one.
bool EndsWithApostrophe(std::string_view text, char32_t release) {
  const std::size_t begin = text.find_first_not_of("\r\n");
  if (begin == std::string_view::npos) return false;
  const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
  if (text[end - 1] != '\'') return false;
  std::size_t releases = 0;
  while (end - 1 - releases > begin && static_cast<unsigned char>(text[end - 2 - releases]) == release) ++releases;
  return releases % 2 == 0;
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
  ByteOrderMark = false;
  Charset = edifact::tCharset::Utf8;
  // One character per byte in the set the syntax identifier names (Windows-1252 for UNOA to
  // UNOC and unknown ones), so that saving gives the same bytes back.
  auto singleBytes = [&] {
    Charset = edifact::CharsetOfSyntax(edifact::SyntaxIdentifierIn(bytes));
    if (!edifact::IsSingleByte(Charset)) Charset = edifact::tCharset::Cp1252;
    decoded.clear();
    edifact::AppendDecoded(decoded, bytes, Charset);
    return std::string_view(decoded);
  };
  if (Encoding_Load == ediEnc_ASCII || Encoding_Load == ediEnc_EBCDIC) return singleBytes();
  if (const edifact::tCharset wide = edifact::Utf16Order(bytes); wide != edifact::tCharset::Utf8) {
    // UTF-16 after its byte-order mark: the text is its UTF-8, written back as UTF-16.
    Charset = wide;
    ByteOrderMark = true;
    Encoding_Load = ediEnc_UTF8;
    if (utf8Unchecked) *utf8Unchecked = false;
    decoded.clear();
    edifact::AppendDecoded(decoded, bytes.substr(2), wide);
    return decoded;
  }
  std::string_view body = bytes;
  ByteOrderMark = body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF";
  if (ByteOrderMark) body.remove_prefix(3);
  if (!ByteOrderMark && Encoding_Load == ediEnc_Auto && edifact::NamesIsoPart(bytes)) {
    // UNOD to UNOL name their ISO 8859 part, whatever else the bytes might be read as.
    Encoding_Load = ediEnc_ASCII;
    if (utf8Unchecked) *utf8Unchecked = false;
    return singleBytes();
  }
  if (utf8Unchecked) *utf8Unchecked = true;
  if (utf8Unchecked || edifact::IsValidUtf8(body)) {
    Encoding_Load = ediEnc_UTF8;
    return body;
  }
  // Bytes that are no UTF-8 hold no byte-order mark either: what looked like one is text.
  ByteOrderMark = false;
  Encoding_Load = ediEnc_ASCII;
  return singleBytes();
}

void tLayoutSkipped::AddPiece(const tLayoutSkipped& piece, std::size_t pieceOffset, int pieceFirstRow) {
  if (piece.Controls > 0) {
    Controls += piece.Controls;
    const std::size_t offset = pieceOffset + piece.ControlOffset;
    if (ControlOffset == npos || offset < ControlOffset) {
      ControlOffset = offset;
      ControlAfterRow = pieceFirstRow + piece.ControlAfterRow;
      ControlByte = piece.ControlByte;
    }
  }
  if (piece.LongSegments > 0) {
    LongSegments += piece.LongSegments;
    if (LongRow < 0 || pieceFirstRow + piece.LongRow < LongRow) {
      LongRow = pieceFirstRow + piece.LongRow;
      LongBytes = piece.LongBytes;
    }
  }
  if (piece.Count == 0) return;
  Count += piece.Count;
  const std::size_t offset = pieceOffset + piece.FirstOffset;
  if (FirstOffset == npos || offset < FirstOffset) {
    FirstOffset = offset;
    AfterRow = pieceFirstRow + piece.AfterRow;
  }
}

void tEdiParser::ParseLines(const tLines& lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += '\n';
  tEdiParser::ParseText(text);
}

void tEdiParser::ParseText(std::string_view text) {
  // Delimiters of an earlier parse do not carry over to this one.
  UNA->SetDefaults();
  ResetLayout();
  const std::size_t advice = ReadUNA(text);
  fBase = 0;
  if (advice > 0) HandOn(text.substr(0, advice), 0, advice);
  SplitText(text.substr(advice), advice, advice > 0);
}

void tEdiParser::ParsePieceText(std::string_view text) {
  ResetLayout();
  SplitText(text, 0, true);
}

std::size_t tEdiParser::ReadUNA(std::string_view text) {
  if (text.size() < 3 || AsciiUpper(text[0]) != 'U' || AsciiUpper(text[1]) != 'N' || AsciiUpper(text[2]) != 'A')
    return 0;
  // Positions 4 to 9 hold the six service characters, the last of them (the terminator)
  // possibly a line break; a line break before it ends a shorter advice, which keeps the
  // defaults.
  std::array<char32_t, 6> c{};
  std::size_t count = 0, i = 3;
  while (i < text.size() && count < 6) {
    if (count < 5 && (text[i] == '\r' || text[i] == '\n')) break;
    std::size_t len;
    c[count++] = utf8::Decode(text, i, len);
    i += len;
  }
  if (count == 6 && (c[5] == U'\r' || c[5] == U'\n') && EndsWithApostrophe(text.substr(i), c[3])) {
    // An advice of eight characters that lacks its terminator, before segments that end in
    // the default one: a shorter advice, whose line break is no terminator.
    return i - 1;
  }
  if (count == 6) {
    UNA->ComponentDataElementSeperator = c[0];
    UNA->DataElementSeperator = c[1];
    UNA->DecimalMarc = c[2];
    UNA->ReleaseCharacter = c[3];
    UNA->RepetitionSeparator = c[4];
    UNA->SegmentTerminator = c[5];
    UNA->Advised = true;
  }
  return i;
}

void tEdiParser::SplitText(std::string_view text, std::size_t base, bool afterTerminator) {
  fBase = base;
  const tLayoutSkip skip(UNA->ReleaseCharacter, UNA->SegmentTerminator);
  const std::size_t begin = SkipLayout(skip, text, 0, afterTerminator);
  fBase = base + begin;
  text.remove_prefix(begin);
  std::string acc;
  acc.reserve(256);
  fSegmentBegin = 0;
  if (UNA->ReleaseCharacter < 0x80 && UNA->SegmentTerminator < 0x80)
    SplitTextAscii(text, acc);
  else
    SplitTextChars(text, acc);
  if (!acc.empty()) HandOn(acc, fSegmentBegin, text.size());
}

std::size_t tEdiParser::SkipLayout(const tLayoutSkip& skip, std::string_view text, std::size_t i,
                                   bool afterTerminator) {
  tLayoutSkip::tCounted counted;
  i = skip.Skip(text.data(), i, text.size(), afterTerminator, counted);
  if (counted.Count > 0) {
    if (LayoutSkipped.Count == 0) {
      LayoutSkipped.FirstOffset = fBase + counted.First;
      LayoutSkipped.AfterRow = fSegments - 1;
    }
    LayoutSkipped.Count += counted.Count;
  }
  if (counted.Controls > 0) {
    tLayoutSkipped& l = LayoutSkipped;
    if (l.Controls == 0) {
      l.ControlOffset = fBase + counted.FirstControl;
      l.ControlAfterRow = fSegments - 1;
      l.ControlByte = counted.ControlByte;
    }
    l.Controls += counted.Controls;
  }
  return i;
}

std::string_view tEdiParser::CutLong(std::string_view segment, std::size_t bytes) {
  if (LayoutSkipped.LongSegments++ == 0) {
    LayoutSkipped.LongRow = fSegments - 1;
    LayoutSkipped.LongBytes = bytes;
  }
  std::size_t cut = kMaxSegmentBytes;
  while (cut > 0 && (static_cast<unsigned char>(segment[cut]) & 0xC0) == 0x80) --cut;
  return segment.substr(0, cut);
}

void tEdiParser::SplitTextChars(std::string_view text, std::string& acc) {
  const tUNA& una = *UNA;
  const tLayoutSkip skip(una.ReleaseCharacter, una.SegmentTerminator);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len;
    const char32_t c = utf8::Decode(text, i, len);
    if (c == una.ReleaseCharacter) {
      // The release character stays in the segment text with the character it escapes; before
      // a line break it escapes nothing.
      Keep(acc, text.data() + i, len);
      i += len;
      if (i < text.size() && text[i] != '\r' && text[i] != '\n') {
        const std::size_t next = utf8::CharLen(text, i);
        Keep(acc, text.data() + i, next);
        i += next;
      }
      continue;
    }
    i += len;
    if (c == una.SegmentTerminator) {
      if (!acc.empty()) {
        HandOn(acc, fSegmentBegin, i);
        acc.clear();
      }
      fSegmentBegin = i = SkipLayout(skip, text, i, true);
    } else if (c >= 31) {
      Keep(acc, text.data() + i - len, len);
    } else if (c != '\r' && c != '\n') {
      NoteControl(static_cast<unsigned char>(c), acc.size());
    }
  }
}

void tEdiParser::SplitTextAscii(std::string_view text, std::string& acc) {
  const auto release = static_cast<unsigned char>(UNA->ReleaseCharacter);
  const auto terminator = static_cast<unsigned char>(UNA->SegmentTerminator);
  const tByteStops special = SegmentTextStops(static_cast<char>(release), static_cast<char>(terminator));
  const tLayoutSkip skip(release, terminator);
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
        if (i > start) HandOn(text.substr(start, i - start), fSegmentBegin, i + 1);
      } else {
        Keep(acc, text.data() + start, i - start);
        HandOn(acc, fSegmentBegin, i + 1);
        acc.clear();
      }
      fSegmentBegin = start = i = SkipLayout(skip, text, i + 1, true);
    } else {
      // A control character or line break within a segment: no part of it.
      Keep(acc, text.data() + start, i - start);
      if (c != '\r' && c != '\n') NoteControl(c, acc.size());
      start = ++i;
    }
  }
  Keep(acc, text.data() + start, n - start);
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
  if (Encoding_Load == ediEnc_EBCDIC || (Encoding_Load == ediEnc_Auto && tEBCDICConverter::LooksLikeEBCDIC(bytes))) {
    IsEBCDIC = true;
    Encoding_Load = ediEnc_EBCDIC;
    const std::string converted = tEBCDICConverter::ToASCII(bytes);
    return tEdiParser::Decode(converted, decoded);  // as Windows-1252: into decoded
  }
  return tEdiParser::Decode(bytes, decoded, utf8Unchecked);
}

void tVDAParser::ParseLines(const tLines& lines) {
  LayoutSkipped = tLayoutSkipped();
  if (lines.empty()) return;
  IsVDA = !lines[0].empty() && IsDigit(lines[0][0]);
  if (IsVDA)
    SplitRecords(lines, nullptr);
  else
    tEdiParser::ParseLines(lines);
}

void tVDAParser::ParseText(std::string_view text) {
  LayoutSkipped = tLayoutSkipped();
  tLineCursor lines(text);
  std::string_view first;
  if (!lines.Next(first)) return;
  IsVDA = !first.empty() && IsDigit(first[0]);
  if (IsVDA)
    SplitRecords(SplitLineViews(text), text.data());
  else
    tEdiParser::ParseText(text);
}

void tVDAParser::SplitRecords(const tLines& lines, const char* origin) {
  auto at = [&](std::string_view line) -> std::size_t { return origin ? line.data() - origin : 0; };
  if (lines.size() == 1 && utf8::CharCount(lines[0]) > 130) {
    // Records without line breaks: cut the text into pieces of the record length.
    std::string text(lines[0]);
    text += "\r\n";
    const std::size_t total = utf8::CharCount(text);
    // Control characters at the end of the first record lengthen every record. The walk goes
    // on from the last character looked at: a long run of them stays linear.
    std::size_t length = kVDARecordLength;
    std::size_t last = utf8::Advance(text, 0, length - 1);  // byte offset of the record's last character
    while (length < total) {
      std::size_t len;
      if (utf8::Decode(text, last, len) > 31) break;
      last += len;
      ++length;
    }
    const std::string_view all = text;
    std::size_t pos = 0;
    while (pos < all.size()) {
      const std::size_t end = utf8::Advance(all, pos, length);
      const std::string_view piece = all.substr(pos, end - pos);
      if (utf8::CharCount(piece) > 4) {
        // The line break added above stands in no file.
        fSpan = {at(lines[0]) + pos, at(lines[0]) + std::min(end, lines[0].size())};
        AddRecord(piece);
      }
      pos = end;
    }
    return;
  }
  for (std::string_view line : lines) {
    fSpan = {at(line), at(line) + line.size()};
    AddRecord(line);
  }
}

std::string tVDAParser::SegmentText(const tTextRow& row) const {
  if (!IsVDA) return tEdiParser::SegmentText(row);
  std::string s = row.Text;
  const std::size_t n = utf8::CharCount(s);
  if (n < kVDARecordLength) s.append(kVDARecordLength - n, ' ');
  return s;
}

}  // namespace velmora::message
