#include "dircompile/unece_parse.h"

#include <gtest/gtest.h>

using namespace velmora::dircompile::unece;

namespace {

// An entry whose last line (row 4) is followed by a line that would go on its paragraph:
// what stands after an entry's last line belongs to the next one.
const std::vector<std::string> kEntry = {
    "     1001  Document name",  // 0
    "           going on",       // 1
    "",                          // 2
    "     Desc: The text",       // 3
    "           more text",      // 4
    "           not this",       // 5
};

}  // namespace

// A reader that takes the lines going on its own line is not handed them again, blank
// lines are passed over, and no step goes past the entry's last line.
TEST(UneceParse, LineWalksKeepToTheEntry) {
  std::vector<int> handed;
  std::vector<std::string> read;
  ForEachTextLine(kEntry, 0, 4, [&](const std::string& line, int& row) {
    handed.push_back(row);
    std::string text = line;
    while (NextLineIf(kEntry, row, 4, [](std::string_view next) { return next.starts_with("     "); }))
      text += "|" + kEntry[static_cast<std::size_t>(row)];
    read.push_back(text);
  });
  EXPECT_EQ(handed, (std::vector<int>{0, 3}));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1], kEntry[3] + "|" + kEntry[4]);

  std::vector<std::string_view> words;
  int row = 3;
  EXPECT_TRUE(NextIndentedLine(kEntry, row, 4, words));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(words, (std::vector<std::string_view>{"more", "text"}));
  EXPECT_FALSE(NextIndentedLine(kEntry, row, 4, words));
  EXPECT_EQ(row, 4);
  row = 1;
  EXPECT_FALSE(NextIndentedLine(kEntry, row, 5, words)) << "a blank line ends a name";
  EXPECT_EQ(row, 1);
}
