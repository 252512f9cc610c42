#pragma once

// The tokenizer: bytes of an interchange file to segment texts (UN/EDIFACT) or record texts
// (VDA fixed records). It does not know what a segment means; it hands every text to
// AddSegment or AddRecord, which the interchange implements.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "message/una.h"

namespace velmora::message {

class tTextRow;

enum tEDIEncoding { ediEnc_Auto = 0, ediEnc_ASCII = 1, ediEnc_UTF8 = 2, ediEnc_EBCDIC = 3 };

// Lines are views into a text that lives for the duration of the parse.
using tLines = std::vector<std::string_view>;

// Splits at CR, LF or CR LF; line breaks are not part of the lines, and a break at the very
// end opens no further line.
tLines SplitLineViews(std::string_view text);

// The same lines one at a time, without a list of them.
class tLineCursor {
 public:
  explicit tLineCursor(std::string_view text) : fText(text) {}
  // The next line; false after the last.
  bool Next(std::string_view& line);

 private:
  std::string_view fText;
  std::size_t fStart = 0;
};
// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above 10FFFF).
bool IsValidUtf8(std::string_view bytes);
// UTF-8 text to Windows-1252 bytes, the inverse of reading a file byte by byte; characters
// without a code become "?".
std::string EncodeCp1252(std::string_view text);

class tEdiParser {
 public:
  tEdiParser();
  virtual ~tEdiParser();
  tEdiParser(const tEdiParser&) = delete;
  tEdiParser& operator=(const tEdiParser&) = delete;

  std::unique_ptr<tUNA> UNA;                 // owned
  tEDIEncoding Encoding_Load = ediEnc_Auto;  // replaced by the encoding actually used
  tEDIEncoding Encoding_Save = ediEnc_Auto;

  // EDIFACT segment splitting.
  virtual void ParseLines(const tLines& lines);
  // Parses the lines of a text as ParseLines does, a line at a time.
  virtual void ParseText(std::string_view text);
  // Tokenizes a part of a decoded text that begins where a segment begins, with the
  // delimiters UNA holds (no advice is looked for), as ParseText would tokenize it there.
  void ParsePieceText(std::string_view text);
  // One VDA record.
  virtual void AddRecord(std::string_view text) = 0;
  // One EDIFACT segment: the tag, the data with its release characters, no terminator.
  virtual void AddSegment(std::string_view text) = 0;
  // The text to write for one row: its text and the segment terminator (UNA: the text alone).
  virtual std::string SegmentText(const tTextRow& row) const;
  // Decodes the bytes by Encoding_Load and parses the text's lines (ParseText).
  virtual void Parse(std::string_view bytes);
  // The text Parse tokenizes: the bytes themselves, or their decoding kept in decoded.
  // Sets Encoding_Load to the encoding read. With utf8Unchecked, bytes that may be UTF-8 are
  // taken as UTF-8 unchecked (*utf8Unchecked set): the caller checks them (IsValidUtf8) and
  // otherwise decodes again with Encoding_Load set to ediEnc_ASCII, as Parse would.
  virtual std::string_view Decode(std::string_view bytes, std::string& decoded, bool* utf8Unchecked = nullptr);
  // Reads a service string advice at the start of the first line into UNA; the length of the
  // advice (0 when the line holds none). A shorter advice keeps the delimiters.
  std::size_t ReadUNA(std::string_view line);

  // "auto", "ASCII", "UTF8", "EBCDIC" in the order of tEDIEncoding.
  static void AssignEncodings(std::vector<std::string>& s);

 private:
  // Line n of the text: a UNA at the start of the first line, then its segments.
  void ParseLine(std::size_t n, std::string_view line, std::string& acc);
  // Scans one line into the accumulator, passing every completed segment on.
  void SplitSegments(std::string_view line, std::string& acc);
  // SplitSegments for a release character and terminator below 0x80, a run of ordinary bytes
  // at a time (no byte of a multi-byte character can be one of them), over a line or a whole
  // text (a release character before a line break escapes nothing); a segment that stands
  // in the text unbroken is handed on in place.
  void SplitTextAscii(std::string_view text, std::string& acc);
  bool AsciiDelimiters() const;
};

class tVDAParser : public tEdiParser {
 public:
  bool IsVDA = false;     // the file was recognised as VDA records
  bool IsEBCDIC = false;  // the file was converted from EBCDIC

  // EBCDIC detection and conversion (in memory), then the inherited decoding.
  void Parse(std::string_view bytes) override;
  std::string_view Decode(std::string_view bytes, std::string& decoded, bool* utf8Unchecked = nullptr) override;
  // VDA detection, then the VDA record splitting or the inherited EDIFACT splitting.
  void ParseLines(const tLines& lines) override;
  void ParseText(std::string_view text) override;
  // A VDA row is padded with blanks to at least 128 characters.
  std::string SegmentText(const tTextRow& row) const override;

 private:
  void SplitRecords(const tLines& lines);
};

}  // namespace velmora::message
