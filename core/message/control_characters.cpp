/*
 * Turns what the tokenizer recorded, a row's Controls and the tLayoutSkipped of a parse, into
 * findings. CheckControlCharacters attaches those about segments to their rows, while the other
 * two functions return theirs to the caller, who passes the last row's index. A record that
 * counted nothing gives a default finding. Otherwise the text describes the first occurrence and
 * adds a total only when there are more.
 */
#include "message/control_characters.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "message/interchange.h"
#include "message/text_row.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

std::string CodePoint(unsigned char c) {
  char code[8];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

std::string Counted(std::size_t n, const char* where) {
  return "(" + std::to_string(n) + " control characters " + where + ")";
}

}  // namespace

tFinding SegmentControlFinding(const tTextRow& row) {
  tFinding f;
  const tDroppedControls& c = row.Controls;
  if (c.Count == 0) return f;
  // At is a byte offset into the text without the dropped characters, but users count characters:
  // with "AÄB" and a control after the two-byte Ä, At is 3, two characters precede it and the
  // finding says character 3.
  const std::size_t at = std::min<std::size_t>(c.At, row.Text.size());
  const std::string where = " at character " +
                            std::to_string(utf8::CharCount(std::string_view(row.Text).substr(0, at)) + 1) +
                            " of the segment";
  f.Code = codes::kInvalidCharacter;
  // Only the first dropped byte chooses this wording; the total may mix both kinds.
  if (c.Byte == 0x1A && row.Interchange && row.Interchange->IsEBCDIC) {
    // An EBCDIC byte the table has no character for (the file may well be right): the value
    // is checked without it.
    f.Severity = tSeverity::Warning;
    f.Text = "EBCDIC character" + where + " has no character in the conversion table and is left out";
    if (c.Count > 1) f.Text += " (" + std::to_string(c.Count) + " control or unconverted characters in the segment)";
    return f;
  }
  f.Text = "Control character " + CodePoint(c.Byte) + where + " is not allowed";
  if (c.Count > 1) f.Text += " " + Counted(c.Count, "in the segment");
  return f;
}

tFinding ControlFinding(const tLayoutSkipped& layout, int lastRow) {
  tFinding f;
  if (layout.Controls == 0) return f;
  f.Code = codes::kInvalidCharacter;
  if (lastRow < 0) {
    f.Text = "The file holds no segment, only control characters and layout " + Counted(layout.Controls, "in all");
    return f;
  }
  f.Text = "Control character " + CodePoint(layout.ControlByte) + " between segments is not allowed";
  if (layout.Controls > 1) f.Text += " " + Counted(layout.Controls, "outside segments");
  // ControlAfterRow is -1 before the first segment, giving row 0; after the last row the sum is
  // one too high and is clamped to lastRow.
  f.Row = std::min(std::max(layout.ControlAfterRow + 1, 0), lastRow);
  return f;
}

tFinding LongSegmentFinding(const tLayoutSkipped& layout, int lastRow) {
  tFinding f;
  if (layout.LongSegments == 0 || lastRow < 0) return f;
  f.Code = codes::kSegmentTooLong;
  f.Severity = tSeverity::Error;
  f.Text = "Segment of " + std::to_string(layout.LongBytes) + " bytes, more than the " +
           std::to_string(tEdiParser::kMaxSegmentBytes) + " a segment may have: only its start is read";
  if (layout.LongSegments > 1) f.Text += " (" + std::to_string(layout.LongSegments) + " such segments)";
  // LongRow is already the index of the cut segment itself, so nothing is added here.
  f.Row = std::min(std::max(layout.LongRow, 0), lastRow);
  return f;
}

void tInterchange::CheckControlCharacters() {
  // Without the count test, rows that dropped nothing would receive an empty finding.
  for (tTextRow* row : CheckedRows())
    if (row->Controls.Count > 0) row->AddFinding(SegmentControlFinding(*row));
}

}  // namespace velmora::message
