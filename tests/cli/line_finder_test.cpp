// The line of the file each row starts on, as velmora-cli check and rows report it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/interchange_file.h"

namespace {

using velmora::message::tLineFinder;

std::vector<int> LinesOf(const std::string& text, const std::vector<std::string>& rows, int firstLine = 1) {
  tLineFinder finder(text, firstLine);
  std::vector<int> lines;
  for (const std::string& row : rows) lines.push_back(finder.Next(row));
  return lines;
}

// Rows are their stretch of the text without line breaks and control characters: segments
// on lines of their own, several on a line, wrapped over lines, broken after a release
// character, with a released control character; a row that is not there keeps the line of
// the row before, and the rows after it are still found.
TEST(LineFinder, RowsStartWhereTheirTextStarts) {
  struct Case {
    std::string text;
    std::vector<std::string> rows;
    std::vector<int> lines;
  } cases[] = {
      {"UNA:+.? 'UNB+1'\r\nUNH+1'\r\n\r\nBGM+2'", {"UNA:+.? '", "UNB+1", "UNH+1", "BGM+2"}, {1, 1, 2, 4}},
      {"UNH+1'BGM+2'\nDTM+3'", {"UNH+1", "BGM+2", "DTM+3"}, {1, 1, 2}},
      {"UNH+1'FTX+a long\r\n text\r\n goes on'DTM+3'", {"UNH+1", "FTX+a long text goes on", "DTM+3"}, {1, 1, 3}},
      {"FTX+a?'\r\nDTM'\nQTY'", {"FTX+a?'DTM", "QTY"}, {1, 3}},
      {"FTX+a?\x01z'\x02QTY'", {"FTX+a?\x01z", "QTY"}, {1, 1}},
      {"UNH+1'\nBGM+2'\nDTM+3'", {"UNH+1", "XXX+9", "DTM+3"}, {1, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LinesOf(c.text, c.rows), c.lines);
  }
  // A piece of a file counts on from the line it begins on.
  EXPECT_EQ(LinesOf("UNH+1'\nBGM+2'", {"UNH+1", "BGM+2"}, 41), (std::vector<int>{41, 42}));
}

// Rows that are not there (every second one here) leave the finder where it stands: the rows
// after them are found on their lines.
TEST(LineFinder, MissingRowsAreLookedForNearby) {
  std::string text;
  std::vector<std::string> rows;
  for (int i = 0; i < 20000; ++i) {
    text += "LIN+" + std::to_string(i) + "'\n";
    rows.push_back(i % 2 ? "QQQ+" + std::to_string(i) : "LIN+" + std::to_string(i));
  }
  const std::vector<int> lines = LinesOf(text, rows);
  EXPECT_EQ(lines[0], 1);
  EXPECT_EQ(lines[1], 1);
  EXPECT_EQ(lines[19998], 19999);
}

}  // namespace
