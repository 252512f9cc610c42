#pragma once

// Pieces of the UNECE directory reader: text helpers shared by the file readers, and
// the readers of the single files (EDED, EDCD, EDSD, UNCL, one message file).

#include <string>
#include <string_view>
#include <vector>

#include "source_model.h"
#include "text_decode.h"

namespace velmora::dircompile::unece {

// One decoded directory file.
struct tTextFile {
  std::string Name;  // name used in errors and in sRelease::Files
  int FileIdx = -1;
  std::vector<std::string> Lines;
};

// Lines of an entry between two rule lines: First is the line after the rule,
// Last the last non-blank line before the next rule.
struct tBlock {
  int First = 0;
  int Last = -1;
};

// Lines as SplitLines cuts them, but as views into the raw bytes.
std::vector<std::string_view> RawLines(std::string_view bytes);
bool IsAscii(std::string_view s);
// Decode and SplitLines in one, for files that are mostly ASCII: UTF-8-or-CP1252 is
// decided for the whole file.
std::vector<std::string> DecodeLines(std::string_view bytes, eSourceEncoding enc);

bool IsBlank(std::string_view line);
// Tabs to blanks, tab stops every 8 columns (a few code list lines hold tabs).
void ExpandTabs(std::string& line);
// A line of 40 or more '-' (or the line-art '─') and nothing else.
bool IsRuleLine(std::string_view line);
// The entries of a directory file; what stands before the first rule line (chapter
// header and legend) is not an entry. Blocks without text are left out.
std::vector<tBlock> SplitBlocks(const std::vector<std::string>& lines);
// Blank-separated words.
std::vector<std::string_view> Words(std::string_view s);
bool IsDigits(std::string_view s);
// Change indicators stand in the columns before the tag: + * # | - X and blanks.
bool IsIndicatorPrefix(std::string_view s);
// Text from column col on, or empty when the line is shorter.
std::string_view From(std::string_view line, std::size_t col);

// A labelled paragraph ("Desc: ...") whose label starts at labelCol on line row:
// the text after the label and the following lines indented past labelCol, up to a
// blank line or lastRow. Lines are trimmed and joined with CR LF. row is left on the
// paragraph's last line.
std::string ReadParagraph(const std::vector<std::string>& lines, int& row, int lastRow, std::size_t labelCol,
                          std::size_t labelLen);
// Label at labelCol preceded only by change indicators, e.g. "|    Desc: ...".
bool HasLabel(std::string_view line, std::size_t labelCol, std::string_view label);

[[noreturn]] void Fail(const tTextFile& file, int row, const std::string& what);

// The first non-blank line from row to last, or last + 1.
int FirstTextRow(const std::vector<std::string>& lines, int row, int last);

// Calls readLine(line, row) for each non-blank line from first to last. readLine may
// move row on over the lines it reads as well (a paragraph, a long name); the walk goes
// on after them.
template <class tReadLine>
void ForEachTextLine(const std::vector<std::string>& lines, int first, int last, tReadLine readLine) {
  for (int row = first; row <= last; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row)];
    if (!IsBlank(line)) readLine(line, row);
  }
}

// When the line after row (not past last) is one goesOn accepts, moves row on to it:
// the step that takes the lines going on a long name or a paragraph.
template <class tGoesOn>
bool NextLineIf(const std::vector<std::string>& lines, int& row, int last, tGoesOn goesOn) {
  if (row >= last || !goesOn(std::string_view(lines[static_cast<std::size_t>(row) + 1]))) return false;
  ++row;
  return true;
}

// A long name of a position goes on in the indented lines below it: when the line after
// row is one (and not past last), moves row to it and gives its words.
bool NextIndentedLine(const std::vector<std::string>& lines, int& row, int last, std::vector<std::string_view>& words);

// True when the line starts with a position number ("010 ").
bool IsPositionLine(std::string_view line);

// A position of a composite or segment: the element number or composite code, and
// its status.
struct tPosition {
  std::string Ref;
  bool Mandatory = false;
};
sSegmentEntry SegmentEntryOf(const tPosition& pos);

// A code line of a code list: rest holds the value, then the name. The code is added
// to out with the line row as its source.
sCode& AddCodeLine(const tTextFile& file, int row, int elementNo, std::string_view rest, std::vector<sCode>& out);
// A further line of a code: text goes on the name (inName) or the description. A name
// cannot go on once the description has started.
void ContinueCode(const tTextFile& file, int row, bool inName, std::string_view text, sCode& code);

// Removes a trailing usage indicator "[B]", "[I]", "[C]" or "[]" and trims.
std::string DropUsage(std::string_view text);
bool IsElementNo(std::string_view s);      // "1001"
bool IsCompositeCode(std::string_view s);  // "C002", "E001", "S009"
bool IsSegmentTag(std::string_view s);     // "BGM"
// "an..35", "a3", "n..15".
bool ParseRepr(std::string_view s, eElementType& type, int& max);
bool IsRepr(std::string_view s);

void ReadElements(const tTextFile& file, std::vector<sElement>& out);
void ReadComposites(const tTextFile& file, std::vector<sComposite>& out);
void ReadSegments(const tTextFile& file, std::vector<sSegment>& out);
void ReadCodes(const tTextFile& file, std::vector<sCode>& out);

// True when bytes hold a message definition (a "Message Type :" header line).
bool IsMessageFile(std::string_view bytes);
// Reads one message file; only the header block and the segment table are decoded.
// older: a file of D.93A .. D.99A, whose title may stand under "DRAFT RECOMMENDATION",
// whose table may come without position numbers ("4.2.2 Segment Table", D.93A) and
// may be followed by further text.
sMessage ReadMessage(std::string_view bytes, eSourceEncoding enc, const std::string& fileName, int fileIdx,
                     bool older = false);

// The directory files of D.93A .. D.99A: tags, labels and code values stand in
// columns that changed from release to release, and are found per entry.
// withPositions: composite and segment entries number their positions (010, 020, ...);
// D.93A does not.
void ReadOlderElements(const tTextFile& file, std::vector<sElement>& out);
void ReadOlderComposites(const tTextFile& file, bool withPositions, std::vector<sComposite>& out);
void ReadOlderSegments(const tTextFile& file, bool withPositions, std::vector<sSegment>& out);
// A code list of the 1990s layout; the second part of a split list starts without a
// rule line.
void ReadOlderCodes(const tTextFile& file, std::vector<sCode>& out);

}  // namespace velmora::dircompile::unece
