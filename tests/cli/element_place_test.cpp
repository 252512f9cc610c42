// Where in a segment and in its file a data element or component begins, as velmora-cli
// check places the findings that name one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message/interchange_file.h"
#include "message/text_row.h"

namespace {

using velmora::message::ElementOffset;
using velmora::message::tLineFinder;
using velmora::message::tPlace;
using velmora::message::tRowLines;
using velmora::message::tTextRow;
using velmora::message::tUNA;

// Elements and components by position; released delimiters belong to the value; one that is
// not there stands where it would be written.
TEST(ElementOffset, FindsTheElementOrWhereItWouldStand) {
  struct Case {
    const char* segment;
    int element, component;
    std::size_t offset;
  } cases[] = {
      {"DTM+137:20240101:102", 1, 0, 4},
      {"DTM+137:20240101:102", 1, 1, 4},
      {"DTM+137:20240101:102", 1, 2, 8},
      {"DTM+137:20240101:102", 1, 3, 17},
      {"DTM+137:20240101:102", 1, 4, 20},  // no fourth component: the end of the element
      {"NAD+BY+4000::9+X", 2, 3, 13},
      {"NAD+BY+4000::9+X", 2, 5, 14},
      {"BGM+220+PO1+9", 3, 0, 12},
      {"BGM+220+PO1+9", 5, 0, 13},  // no fifth element: the end of the segment
      {"UNS", 1, 0, 3},
      {"FTX+AAI+++a?+b?:c+QQ", 5, 0, 18},
      {"IMD+F++:::M\xc3\xbc+QQ", 4, 0, 14},
      {"BGM+220", 0, 0, 0},
  };
  const tUNA una;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.segment) + " " + std::to_string(c.element) + "/" + std::to_string(c.component));
    EXPECT_EQ(ElementOffset(c.segment, una, c.element, c.component), c.offset);
  }
}

// A byte of a row's text is found in the file's text from the row's start: on another line
// when the segment goes on there, in characters, and on the row's line when the text does not
// agree with the row.
TEST(RowLines, PlaceInFollowsTheSegmentOverLines) {
  const std::string text = "UNH+1'\nFTX+AAI+++a long\r\n text+EN'\nIMD+F++:::M\xc3\xbc+QQ'";
  const std::vector<std::string> texts = {"UNH+1", "FTX+AAI+++a long text+EN", "IMD+F++:::M\xc3\xbc+QQ"};
  std::vector<std::unique_ptr<tTextRow>> rows;
  tRowLines lines;
  lines.Text = text;
  lines.TextOffset = 100;  // the text is a piece from offset 100 of its file
  tLineFinder finder(text);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    rows.push_back(std::make_unique<tTextRow>());
    rows.back()->Text = texts[i];
    rows.back()->InterchangeIdx = static_cast<int>(i);
    lines.Lines.push_back(finder.Next(texts[i]));
    lines.Places.push_back({lines.Lines.back(), finder.Column(), 100 + finder.Offset()});
  }
  const tUNA una;
  struct Case {
    std::size_t row;
    int element;
    tPlace place;
  } cases[] = {
      {1, 0, {2, 1, 107}},
      {1, 4, {2, 11, 117}},
      {1, 5, {3, 7, 131}},   // past the line break inside the segment
      {2, 4, {4, 14, 149}},  // after a character of two bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(texts[c.row] + " element " + std::to_string(c.element));
    const tPlace p = lines.PlaceIn(*rows[c.row], ElementOffset(rows[c.row]->Text, una, c.element, 0));
    EXPECT_EQ(p.Line, c.place.Line);
    EXPECT_EQ(p.Column, c.place.Column);
    EXPECT_EQ(p.Offset, c.place.Offset);
  }
  // Without the text: on the row's line, counted on from its start.
  lines.Text = {};
  const tPlace p = lines.PlaceIn(*rows[1], ElementOffset(rows[1]->Text, una, 5, 0));
  EXPECT_EQ(p.Line, 2);
  EXPECT_EQ(p.Column, 23);
}

}  // namespace
