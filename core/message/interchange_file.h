#pragma once

// One interchange file read from disk for checking: the bytes, the parsed and validated
// interchange, and the line of the file where each row starts; or the same in windows of a
// few messages on several threads (the command line's check, the viewer and folder tables).

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edifact/edifact.h"
#include "message/interchange.h"
#include "message/piecewise_check.h"

namespace velmora::message {

// auto, ascii, utf8 or ebcdic; throws std::invalid_argument("unknown encoding: ...") otherwise.
tEDIEncoding EncodingOf(const std::string& name);
// "auto", "ASCII", "UTF8" or "EBCDIC", as the viewer names them.
std::string EncodingName(tEDIEncoding encoding);

// The 1-based line of the file where each row's text starts, found row after row in the
// text the tokenizer read: a row's text is its stretch of the text without line breaks and
// control characters, after the layout between segments (blanks, tabs, line breaks, however
// much of it). A row not where it should be is looked for by its start in the next 64 KB; a
// row not found at all gets the line of the row before. Lines and columns count in 64 bits:
// a file may hold more than 2^31 lines.
class tLineFinder {
 public:
  // firstLine: the line of the file the text begins in; terminator: the segment terminator
  // when it is a single byte.
  explicit tLineFinder(std::string_view text, std::int64_t firstLine = 1, char terminator = '\'')
      : fText(text), fLine(firstLine), fTerminator(terminator) {}
  std::int64_t Next(const std::string& rowText);
  // Of the row Next found last: its column (1-based, in characters) and its byte offset in
  // the text. A row not found keeps those of the row before.
  std::int64_t Column() const { return fColumn; }
  std::size_t Offset() const { return fOffset; }

 private:
  void Place(std::size_t at);  // the column and offset of a row starting at byte at

  std::string_view fText;
  std::size_t fPos = 0;
  std::int64_t fLine;
  char fTerminator;
  std::size_t fLineStart = 0;  // where the line of fPos begins
  std::size_t fCounted = 0;    // characters of that line are counted up to here
  std::int64_t fChars = 0;     // and make so many
  std::int64_t fColumn = 1;
  std::size_t fOffset = 0;
};

// The line each row of ic begins on in text, the text its rows were read from (as decoded), by
// InterchangeIdx: the lines velmora-cli check prints.
std::vector<std::int64_t> RowLines(const tInterchange& ic, std::string_view text);
// The lines of a file's rows for a viewer: where each row begins and, for the few rows spread
// over lines, where in its text each further line begins.
struct tFileLines {
  std::vector<int> Rows;  // by InterchangeIdx, as RowLines (a viewer shows no more than 2^31 lines)
  // InterchangeIdx → offsets in the row's text where its second, third, … line begins.
  std::unordered_map<int, std::vector<std::size_t>> Breaks;

  // The line row begins on; row + 1 for a row not known.
  int LineOf(int row) const;
  // The line byte `at` of the row's text is on.
  int LineAt(int row, std::size_t at) const;
};

tFileLines FileLines(const tInterchange& ic, std::string_view text);
// The same in the bytes of a file, decoded as reading them with load encoding `encoding` does
// (the bytes a save wrote, for rows laid out anew).
tFileLines FileLinesInBytes(const tInterchange& ic, std::string_view bytes, tEDIEncoding encoding);
// The line of a finding about row (InterchangeIdx), where velmora-cli check places it: at the
// first character of the data element or component it names.
int FindingLine(const tFileLines& lines, const tInterchange& ic, int row, const tFinding& f);

// Where a row is in its file.
struct tPlace {
  std::int64_t Line = 1;
  std::int64_t Column = 1;
  std::size_t Offset = 0;
};

// Byte offset in a segment's text (as a row holds it, release characters kept) where data
// element `element` (1-based after the tag) begins, or its component `component` (1-based; 0
// and 1: the element's start). One that is not there is placed where it would stand: a
// component missing at the end of its element, an element missing at the end of the text.
std::size_t ElementOffset(std::string_view segment, const tUNA& una, int element, int component);

// The lines of a run of rows with consecutive InterchangeIdx from First on, and with Places
// where each starts (when asked for).
struct tRowLines {
  int First = 0;
  std::vector<std::int64_t> Lines;
  std::vector<tPlace> Places;
  // The text the rows were found in (borrowed, while the rows are handed over) and its offset
  // in the file's text; empty when not kept.
  std::string_view Text;
  std::size_t TextOffset = 0;

  std::int64_t LineOf(const tTextRow& row) const { return Lines[static_cast<std::size_t>(row.InterchangeIdx - First)]; }
  const tPlace& PlaceOf(const tTextRow& row) const {
    return Places[static_cast<std::size_t>(row.InterchangeIdx - First)];
  }
  // The place of byte `at` of the row's text: found in Text as the row was (over line breaks
  // and control characters within the segment), so a segment spread over lines gets the line
  // the byte is on. Without Text, or where the text does not agree, on the row's line.
  tPlace PlaceIn(const tTextRow& row, std::size_t at) const;
};

struct tInterchangeFile {
  std::string Bytes;                          // the file as read
  std::unique_ptr<tInterchange> Interchange;  // owned; parsed and validated
  tRowLines Lines;                            // of every row

  std::int64_t LineOf(const tTextRow& row) const { return Lines.LineOf(row); }
};

// Reads, parses and validates a file of at most maxBytes (0: any size). Throws tFileError when
// it cannot be read, else std::runtime_error naming the file with the parser's message.
tInterchangeFile ReadInterchangeFile(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                                     std::uint64_t maxBytes = kAnyRegularSize);

// The same into an interchange the caller keeps (the viewer's), with its database, load
// encoding (Encoding_Load, replaced by the one found), Rules and KeepTrees as set: the bytes
// read as a check reads them, the rows' layout taken from them (saving an unedited file gives
// its bytes back), Filename set to path, FileStamp to the file as opened, then validated. Only
// a regular file is read (OpenRegularFile: a FIFO or device fails at once, never blocks), from
// one opening. Throws tFileError when the file cannot be read, else as ReadInterchangeFile;
// after a failed parse ic holds what was read up to the failure. lines (when given) gets the
// lines of the rows (FileLines). A file of more than maxBytes (0: any size) is not read.
void ReadInterchangeInto(tInterchange& ic, const std::string& path, tFileLines* lines = nullptr,
                         std::uint64_t maxBytes = 0);

// The first rows of a file too large to wait for, read as ReadInterchangeInto reads the whole
// (the same checks of the file; Filename and FileStamp set): at most maxBytes from its start,
// cut after the last message that ends in them (a fixed-record file after its last whole
// line), parsed and validated as a whole file is but for the trailers a part lacks.
// What a viewer shows while the whole file is read and checked on another thread.
void ReadInterchangeHead(tInterchange& ic, const std::string& path, std::size_t maxBytes, tFileLines* lines = nullptr);

// The release database while another thread loads it (std::async): a check reads and counts
// the file meanwhile and waits for it before validating. An invalid future: loaded already.
using tDatabaseLoading = std::shared_future<void>;

// What a check throws when the database could not be loaded; what() is the loader's message.
class tDatabaseUnavailable : public std::exception {
 public:
  explicit tDatabaseUnavailable(std::string what) : fWhat(std::move(what)) {}
  const char* what() const noexcept override { return fWhat.c_str(); }

 private:
  std::string fWhat;
};

// The same with the memory of a few windows of messages instead of the whole file, on
// several threads (tPiecewiseCheck): the file is cut into pieces, and onWindow gets
// each window validated (see tInterchange::OnWindow) with the index of its piece and the
// lines of its rows; windows of one piece come in order, those of different pieces at the
// same time on different threads. onPass(pieces) comes first, and again when the file is
// read once more without value checks (a message without release or a row without segment
// turns them off for the whole file). Returns the encoding read; throws as
// ReadInterchangeFile.
// rules: the checks to run; envelope: gets the findings about the envelope of the whole
// file (tPiecewiseCheck::Findings) after the last window; workspace (borrowed): the
// interchanges to validate on, kept for the next file (see tCheckWorkspace), made for db.
// The releases of a file of a megabyte or more are read ahead on a thread of their own.
// maxBytes: the most the file may hold (0: any size), a pipe's or device's as it is read.
tEDIEncoding CheckInterchangeWindows(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                                     const std::function<void(int)>& onPass,
                                     const std::function<void(int, const tInterchange&, const tRowLines&)>& onWindow,
                                     const tDatabaseLoading& loading = {}, const tCheckRules& rules = {},
                                     const std::function<void(const tFindings&)>& envelope = {},
                                     tCheckWorkspace* workspace = nullptr, std::uint64_t maxBytes = kAnyRegularSize);

// The rows of a file of at most maxBytes, window by window in file order on the calling
// thread, each validated as validating the whole file validates it (the envelope findings of
// the whole file on the rows they name), with the memory of a few windows: the file is checked
// on several threads first and then read once more in order (tPiecewiseCheck::InOrder). A
// window's rows are freed when onWindow returns. Returns whether the file is valid; throws as
// ReadInterchangeFile.
bool ReadRowsInOrder(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding, std::uint64_t maxBytes,
                     const std::function<void(const tInterchange&)>& onWindow);

}  // namespace velmora::message
