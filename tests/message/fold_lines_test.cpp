// The error text of a message as the viewer shows it: lines alike but for their row once,
// with a count of the others.

#include <gtest/gtest.h>

#include <string>

#include "message/error_text.h"

namespace {

using velmora::message::FoldRowLines;
using velmora::message::WithThousands;

TEST(FoldRowLines, LinesAlikeButForTheirRowStandOnce) {
  struct Case {
    std::string text, folded;
  } cases[] = {
      {"", ""},
      {"7 QTY: C186.6063\tCodeList Z18 not found", "7 QTY: C186.6063\tCodeList Z18 not found"},
      // The others of a kind are counted after the first, in the order the kinds first come.
      {"7 QTY: C186.6063\tCodeList Z18 not found\r\n8 PRI: C509.5125\tCodeList X not found\r\n"
       "9 QTY: C186.6063\tCodeList Z18 not found\r\n11 QTY: C186.6063\tCodeList Z18 not found",
       "7 QTY: C186.6063\tCodeList Z18 not found\r\n\xe2\x80\xa6 and 2 more of this kind\r\n"
       "8 PRI: C509.5125\tCodeList X not found"},
      // Another tag or text is another kind; a line naming no row is its own text.
      {"7 QTY: C186.6063\tCodeList Z18 not found\r\n9 QTY: C186.6063\tCodeList Z19 not found\r\n"
       "UNH missing\r\nUNH missing",
       "7 QTY: C186.6063\tCodeList Z18 not found\r\n9 QTY: C186.6063\tCodeList Z19 not found\r\n"
       "UNH missing\r\n\xe2\x80\xa6 and 1 more of this kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FoldRowLines(c.text), c.folded);
  }
}

TEST(FoldRowLines, ThousandsAreSeparated) {
  EXPECT_EQ(WithThousands(0), "0");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1050), "1,050");
  EXPECT_EQ(WithThousands(1234567), "1,234,567");
  std::string text;
  for (int row = 1; row <= 1051; ++row)
    text += (row > 1 ? "\r\n" : "") + std::to_string(row) + " QTY: CodeList Z18 not found";
  EXPECT_EQ(FoldRowLines(text), "1 QTY: CodeList Z18 not found\r\n\xe2\x80\xa6 and 1,050 more of this kind");
}

}  // namespace
