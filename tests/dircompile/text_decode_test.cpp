/*
 * Checks the decoding of code page bytes to UTF-8 and the splitting of text into lines.
 */
#include "dircompile/text_decode.h"

#include <gtest/gtest.h>

using namespace velmora::dircompile;

TEST(TextDecode, CodePagesAndMixedFrames) {
  EXPECT_EQ(DecodeCp437("B\x94rse\xC4"), "B\xC3\xB6rse\xE2\x94\x80");
  EXPECT_EQ(DecodeCp1252("\x92\xE4"), "\xE2\x80\x99\xC3\xA4");
  // 0xC4 is a frame line in mixed files, 0xE4 a CP1252 letter.
  EXPECT_EQ(DecodeMixed("\xC4\xE4\xB3"), "\xE2\x94\x80\xC3\xA4\xE2\x94\x82");
  // Valid UTF-8 stays unchanged; a byte that breaks it makes the text count as CP1252.
  EXPECT_EQ(Decode("\xC3\xA4", eSourceEncoding::Utf8OrCp1252), "\xC3\xA4");
  EXPECT_EQ(Decode("\xE4x", eSourceEncoding::Utf8OrCp1252), "\xC3\xA4x");
  EXPECT_FALSE(IsValidUtf8("\xC3"));
}

TEST(TextDecode, SplitLines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (V{"a", "", "b"}));
  // The closing 0x1A, the DOS end-of-file mark, must not become a line.
  EXPECT_EQ(SplitLines("a\r\n\x1A"), (V{"a"}));
  EXPECT_EQ(SplitLines(""), V{});
}
