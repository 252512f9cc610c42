#pragma once

// The layout a file was read with, kept so that saving writes the file back as it was: what
// stands before, between and after the segments (or records), what the tokenizer dropped
// within a segment (the line breaks of wrapped lines, control characters), and what else of a
// segment its written text does not give back (a missing terminator, VDA padding, a byte the
// encoding reads ambiguously), all as the bytes read. Only what differs from writing a row's
// text plainly is kept: a file of one segment a line costs nothing per row.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "message/edi_parser.h"
#include "message/text_row.h"

namespace velmora::message {

// How saving lays the segments (or records) out.
enum tSaveLayout {
  slAsRead,             // the file as read; only what was edited changes
  slOneSegmentPerLine,  // a segment a line, a line end after each
  slOneLine,            // all segments on one line, a line end after the last
  slWrapped,            // that line cut into lines of a width
};

class tFileLayout {
 public:
  // Recording, while a text is tokenized. text: the text tokenized; raw: the bytes it was
  // decoded from, in rawEncoding (a byte-order mark before the text included); views that
  // live until Finish. A UTF-8 text without its bytes is its own raw text.
  void Start(std::string_view text, std::string_view raw, tEDIEncoding rawEncoding);
  // The next row, handed on as handedOn, standing at span of the text.
  void Add(const tVDAParser& parser, const tTextRow& row, std::string_view handedOn, tTextSpan span) {
    // Most rows of most files: a segment handed on as it stands in a UTF-8 text, its
    // terminator after it, the usual layout before it. Asked for every row: asked inline.
    if (fTerminator >= 0 && !fOneBytePerChar && handedOn.data() == fText.data() + span.Begin &&
        span.End == span.Begin + handedOn.size() + 1 && fText[span.End - 1] == fTerminator && !IsUNA(row.fTag) &&
        UsualGapTo(span.Begin + fRawShift)) {
      ++fRowCount;
      fPreviousEnd = span.End + fRawShift;
      return;
    }
    AddOther(parser, row, handedOn, span);
  }
  void Finish();
  // Forgets what was recorded: the layout as read is then one segment a line.
  void Clear();
  bool Recording() const { return fRecording; }

  // Before the text of a row changes: what the row wrote as read is kept, so that its layout
  // follows its edits and comes back whole when its text does.
  void Editing(const tVDAParser& parser, const tTextRow& row);

  // count rows were inserted after row `after` (an edit split it): the rows after it move on,
  // and what stood after it (its line end) now stands after the last row inserted.
  void RowsInserted(int after, int count);
  // The count rows after row `after` were taken out again: the inverse of RowsInserted.
  void RowsRemoved(int after, int count);

  // The bytes of the rows in the encoding target (not ediEnc_Auto), laid out as asked; a
  // wrapped line holds width characters. With slAsRead, a row whose text is as read is
  // written with the bytes read; an edited one keeps the line breaks within it where its text
  // did not change (see PiecesFor), and the layout around it.
  std::string Write(const tVDAParser& parser, const tTextRows& rows, tEDIEncoding target, tSaveLayout layout,
                    int width) const;

 private:
  // Throws naming the first character of the rows that target cannot hold (EBCDIC: anything
  // beyond ASCII; ASCII: the single-byte set written), its row and its place, before a byte is
  // written.
  static void RefuseBeyondTarget(const tVDAParser& parser, const tTextRows& rows, tEDIEncoding target);
  // The characters [At, At + Length) of a row's written text are written as the bytes Raw
  // (read in fRawEncoding): Length 0 inserts what the tokenizer dropped there.
  struct tPiece {
    std::uint32_t At = 0;
    std::uint32_t Length = 0;
    std::string Raw;
  };
  // A row that is not written plainly, or whose layout after it is not fGap.
  struct tRowLayout {
    int Row = 0;
    std::uint32_t Written = 0;  // the size of the written text the pieces apply to
    std::vector<tPiece> Pieces;
    bool OwnGap = false;
    std::string Gap;
  };
  class tEncoder;

  static bool IsUNA(std::string_view tag) { return tag.size() == 3 && tag[0] == 'U' && tag[1] == 'N' && tag[2] == 'A'; }
  // The raw bytes from the end of the last row to rawOffset are fGap.
  bool UsualGapTo(std::size_t rawOffset) const {
    if (rawOffset - fPreviousEnd != fGap.size()) return false;
    for (std::size_t k = 0; k < fGap.size(); ++k)
      if (fRaw[fPreviousEnd + k] != fGap[k]) return false;
    return true;
  }
  void AddOther(const tVDAParser& parser, const tTextRow& row, std::string_view handedOn, tTextSpan span);
  std::size_t RawAt(std::size_t textOffset);
  tRowLayout& RowLayout(int row);
  bool Plain(const tVDAParser& parser, const tTextRow& row, std::string_view handedOn, std::string_view read) const;
  std::vector<tPiece> Pieces(const std::string& written, std::string_view read, std::string_view raw) const;
  // The pieces row is written with: its layout's, those mapped into pieces, or none (nullptr).
  const std::vector<tPiece>* PiecesFor(int row, const std::string& written, const tRowLayout* layout, char32_t release,
                                       std::vector<tPiece>& pieces) const;
  std::string WriteAsRead(const tVDAParser& parser, const tTextRows& rows, const tEncoder& encoder) const;
  // Write but for the transcoding to UTF-16: the UTF-8 bytes of a file read from UTF-16.
  std::string WriteText(const tVDAParser& parser, const tTextRows& rows, tEDIEncoding target, tSaveLayout layout,
                        int width) const;

  // What was recorded.
  bool fRecorded = false;
  int fRowCount = 0;
  tEDIEncoding fRawEncoding = ediEnc_UTF8;
  std::string fLead;                             // before the first row (after a byte-order mark)
  std::string fGap;                              // between most rows
  std::string fTail;                             // after the last row
  std::string fLineEnd = "\r\n";                 // the file's first line end, for the other layouts
  std::vector<tRowLayout> fRows;                 // by row
  std::unordered_map<int, std::string> fEdited;  // row → its written text as read, once edited

  // While recording.
  bool fRecording = false;
  std::string_view fText, fRaw;
  bool fOneBytePerChar = false;           // each character of the text was one byte of the raw bytes
  std::size_t fRawShift = 0;              // else: raw offset less text offset
  std::size_t fTextPos = 0, fRawPos = 0;  // a text offset and its raw offset
  std::size_t fPreviousEnd = 0;           // raw offset after the last row
  bool fPreviousUNA = false;
  bool fGapChosen = false;
  int fTerminator = -1;  // the terminator's byte once the usual layout is known; -1 before, or none
};

}  // namespace velmora::message
