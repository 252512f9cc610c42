// The line of the file each row starts on, as velmora-cli check and rows report it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "message/interchange_file.h"

namespace {

using velmora::message::tLineFinder;

std::vector<std::int64_t> LinesOf(const std::string& text, const std::vector<std::string>& rows,
                                  std::int64_t firstLine = 1) {
  tLineFinder finder(text, firstLine);
  std::vector<std::int64_t> lines;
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
    std::vector<std::int64_t> lines;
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
  EXPECT_EQ(LinesOf("UNH+1'\nBGM+2'", {"UNH+1", "BGM+2"}, 41), (std::vector<std::int64_t>{41, 42}));
  // Past 2^31 lines the count goes on (a piece of a file that large begins on such a line).
  const std::int64_t last32 = 2147483647;
  EXPECT_EQ(LinesOf("UNH+1'\nBGM+2'\n\nDTM+3'", {"UNH+1", "BGM+2", "DTM+3"}, last32),
            (std::vector<std::int64_t>{last32, last32 + 1, last32 + 3}));
}

// Layout between segments is skipped however long it is: a segment after 100,000 blanks is
// found where it stands, on its line and column, and so are the rows after it; a row that
// begins with blanks (a VDA record) is still found as it stands.
TEST(LineFinder, LongLayoutBetweenSegments) {
  const std::string blanks(100000, ' ');
  const std::string text = "UNH+1'BGM+2'" + blanks + "DTM+3'\n \t" + blanks + "\nQTY+4'";
  tLineFinder finder(text);
  EXPECT_EQ(finder.Next("UNH+1"), 1);
  EXPECT_EQ(finder.Next("BGM+2"), 1);
  EXPECT_EQ(finder.Next("DTM+3"), 1);
  EXPECT_EQ(finder.Offset(), 12 + blanks.size());
  EXPECT_EQ(finder.Column(), static_cast<std::int64_t>(13 + blanks.size()));
  EXPECT_EQ(finder.Next("QTY+4"), 3);
  EXPECT_EQ(finder.Offset(), text.size() - 6);
  EXPECT_EQ(finder.Column(), 1);
  EXPECT_EQ(LinesOf("512  x\n   513\n", {"512  x", "   513"}), (std::vector<std::int64_t>{1, 2}));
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
  const std::vector<std::int64_t> lines = LinesOf(text, rows);
  EXPECT_EQ(lines[0], 1);
  EXPECT_EQ(lines[1], 1);
  EXPECT_EQ(lines[19998], 19999);
}

}  // namespace
