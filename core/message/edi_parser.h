#pragma once

// The tokenizer: bytes of an interchange file to segment texts (UN/EDIFACT) or record texts
// (VDA fixed records). It does not know what a segment means; it hands every text to
// AddSegment or AddRecord, which the interchange implements.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edifact/text_codec.h"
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
using edifact::AppendCp1252;
using edifact::EncodeCp1252;
using edifact::IsValidUtf8;

// Layout skipped between segments that a file written one segment per line does not hold:
// blanks, tabs and line breaks after a segment terminator and before the next segment's tag
// (blanks before a tag, empty lines, what follows the last segment), all but the one line
// break right after a terminator (see tLayoutSkip). Control bytes other than tabs and line
// breaks are no layout: they are counted apart (Controls), but for the end-of-file marks (1A)
// that end a text.
struct tLayoutSkipped {
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t Count = 0;           // characters (bytes) counted
  std::size_t FirstOffset = npos;  // byte offset of the first of them in the text tokenized
  // The row the first of them follows: the number of segments handed on before it, less one
  // (-1: before the first segment). Counts the UNA segment as a row.
  int AfterRow = -1;
  // The control bytes skipped, the offset of the first, the row it follows (as AfterRow) and
  // its byte.
  std::size_t Controls = 0;
  std::size_t ControlOffset = npos;
  int ControlAfterRow = -1;
  unsigned char ControlByte = 0;
  // Segments longer than tEdiParser::kMaxSegmentBytes, handed on cut to that length: how many,
  // the row of the first (the segments handed on before it) and its bytes in the text.
  std::size_t LongSegments = 0;
  int LongRow = -1;
  std::size_t LongBytes = 0;

  // Adds the record of a piece tokenized apart (ParsePieceText) that begins at byte offset
  // pieceOffset of the text and whose first segment is segment pieceFirstRow of it. Summing
  // the pieces of a text, in any order, gives the record of tokenizing the text whole.
  void AddPiece(const tLayoutSkipped& piece, std::size_t pieceOffset, int pieceFirstRow);
};

// The control characters a segment held that are no part of its text (line breaks are
// none): how many, the first one and the byte offset in the text where it stood.
struct tDroppedControls {
  std::uint32_t Count = 0;
  std::uint32_t At = 0;
  unsigned char Byte = 0;
};

// Where a segment or record stands in a text, in bytes: from its first byte to the byte after
// its terminator (a record: its line without the line break). What lies between two spans is
// layout.
struct tTextSpan {
  std::size_t Begin = 0;
  std::size_t End = 0;
};

class tEdiParser {
 public:
  tEdiParser();
  virtual ~tEdiParser();
  tEdiParser(const tEdiParser&) = delete;
  tEdiParser& operator=(const tEdiParser&) = delete;

  // The most bytes of a segment's text handed on: a longer one (a file without terminators) is
  // cut to them and counted in LayoutSkipped, so that one segment never holds the whole file.
  static constexpr std::size_t kMaxSegmentBytes = 1000000;

  std::unique_ptr<tUNA> UNA;                 // owned
  tEDIEncoding Encoding_Load = ediEnc_Auto;  // replaced by the encoding actually used
  tEDIEncoding Encoding_Save = ediEnc_Auto;
  // The text read began with a byte-order mark (Decode); saving writes one back only then.
  bool ByteOrderMark = false;
  // The character set the bytes were read in (Decode): UTF-8, UTF-16 (Encoding_Load UTF8), or
  // the single-byte set of an ASCII or EBCDIC reading (from the syntax identifier).
  edifact::tCharset Charset = edifact::tCharset::Utf8;
  // The layout the last parse skipped (ParseLines, ParseText, ParsePieceText, Parse), complete
  // when it returns; offsets into the text it tokenized (after a byte-order mark; for a text
  // decoded from one byte per character, into its UTF-8). Empty for VDA records.
  tLayoutSkipped LayoutSkipped;

  // EDIFACT segment splitting of lines that lost their line breaks: they are joined with LF
  // and parsed as ParseText parses a text.
  virtual void ParseLines(const tLines& lines);
  // EDIFACT segment splitting of a decoded text: a service string advice at its start sets
  // the delimiters; segments end at the terminator and may span line breaks; control
  // characters within a segment are dropped (and told to AddSegment in fControls); layout
  // between segments is skipped (and counted in LayoutSkipped).
  virtual void ParseText(std::string_view text);
  // Tokenizes a part of a decoded text that begins right after a segment terminator, with the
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
  // Reads a service string advice at the start of a text into UNA: the six characters after
  // "UNA" as they stand, a terminator that is a line break (CR or LF) among them. Returns the
  // advice's length in bytes (0 when the text begins with none). A shorter advice keeps the
  // delimiters and ends before its line break: the text or its line ends within the first
  // five, or the line break that would be the terminator is followed by a line that ends in
  // an unreleased apostrophe (an advice that left out its terminator).
  std::size_t ReadUNA(std::string_view text);

  // "auto", "ASCII", "UTF8", "EBCDIC" in the order of tEDIEncoding.
  static void AssignEncodings(std::vector<std::string>& s);

 protected:
  // Where the segment or record being handed on stands in the text tokenized. Set for
  // AddSegment and AddRecord by ParseText and ParsePieceText (offsets into the piece), not by
  // ParseLines.
  tTextSpan fSpan;
  // The control characters (but line breaks) the segment being handed on held, which are no
  // part of its text: set for AddSegment.
  tDroppedControls fControls;

 private:
  // Splits the text (at offset base of the text parsed) into segments and hands them on;
  // afterTerminator: the text follows a segment terminator (or a service string advice).
  void SplitText(std::string_view text, std::size_t base, bool afterTerminator);
  // Scans the text character by character into the accumulator, passing every completed
  // segment on (a release character before a line break escapes nothing).
  void SplitTextChars(std::string_view text, std::string& acc);
  // SplitTextChars for a release character and terminator below 0x80, a run of ordinary
  // bytes at a time (no byte of a multi-byte character can be one of them); a segment that
  // stands in the text unbroken is handed on in place.
  void SplitTextAscii(std::string_view text, std::string& acc);
  // The position after the layout from i on, counted into LayoutSkipped.
  std::size_t SkipLayout(const tLayoutSkip& skip, std::string_view text, std::size_t i, bool afterTerminator);
  // Hands on a segment that stands from begin to end (after its terminator) in the text
  // being split.
  void HandOn(std::string_view segment, std::size_t begin, std::size_t end) {
    ++fSegments;
    fSpan = {fBase + begin, fBase + end};
    if (segment.size() > kMaxSegmentBytes) segment = CutLong(segment, end - begin);
    AddSegment(segment);
    fControls = {};
  }
  // The first kMaxSegmentBytes of a segment (whole characters), the segment counted as cut.
  std::string_view CutLong(std::string_view segment, std::size_t bytes);
  // Appends to the segment being scanned, up to one byte more than a segment may hold.
  static void Keep(std::string& acc, const char* from, std::size_t n) {
    if (acc.size() <= kMaxSegmentBytes) acc.append(from, std::min(n, kMaxSegmentBytes + 1 - acc.size()));
  }
  // A control character dropped from the segment being scanned, at byte at of its text.
  void NoteControl(unsigned char c, std::size_t at) {
    if (fControls.Count++ == 0) {
      fControls.Byte = c;
      fControls.At = static_cast<std::uint32_t>(at);
    }
  }
  void ResetLayout() {
    LayoutSkipped = tLayoutSkipped();
    fSegments = 0;
    fControls = {};
  }

  int fSegments = 0;              // handed on by the parse running
  std::size_t fBase = 0;          // offset of the text being split in the text parsed
  std::size_t fSegmentBegin = 0;  // where the segment being scanned began in the text being split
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
  // origin: where the text the lines are views into begins, for the records' spans; nullptr
  // when the lines stand apart.
  void SplitRecords(const tLines& lines, const char* origin);
};

}  // namespace velmora::message
