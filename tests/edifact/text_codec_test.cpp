// The text codings: what well-formed UTF-8 is, for every reader of it, and JSON strings that are
// valid whatever bytes go in.

#include "edifact/text_codec.h"

#include <gtest/gtest.h>

#include "message/utf8_scan.h"

using namespace velmora::edifact;

// Every walker of UTF-8 agrees with IsValidUtf8 on where a character begins and ends: the
// validation's character counts (utf8::Decode), the table framework's comparisons (NextUtf8)
// and the encoders.
TEST(TextCodec, WellFormedUtf8) {
  struct Case {
    const char* Name;
    std::string Bytes;
    char32_t First;  // the first character, 0 when no well-formed sequence begins the bytes
  } cases[] = {
      {"ASCII", "A", 'A'},
      {"two bytes", "\xC3\xBC", 0xFC},
      {"three bytes", "\xE2\x82\xAC", 0x20AC},
      {"four bytes", "\xF0\x9F\x93\xA6", 0x1F4E6},
      {"the last value", "\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"the last before the surrogates", "\xED\x9F\xBF", 0xD7FF},
      {"the first after them", "\xEE\x80\x80", 0xE000},
      {"overlong of two bytes", "\xC0\xAF", 0},
      {"overlong C1", "\xC1\xBF", 0},
      {"overlong of three bytes", "\xE0\x9F\xBF", 0},
      {"overlong of four bytes", "\xF0\x8F\xBF\xBF", 0},
      {"high surrogate", "\xED\xA0\x80", 0},
      {"low surrogate", "\xED\xBF\xBF", 0},
      {"above 10FFFF", "\xF4\x90\x80\x80", 0},
      {"lead F5", "\xF5\x80\x80\x80", 0},
      {"cut short", "\xE2\x82", 0},
      {"stray continuation byte", "\x80", 0},
      {"lead before ASCII", "\xC3x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool valid = c.First != 0;
    EXPECT_EQ(IsValidUtf8(c.Bytes), valid);
    // Inside a longer text too, past the eight-byte ASCII steps.
    EXPECT_EQ(IsValidUtf8("UNB+UNOW:4+" + c.Bytes + "+x'"), valid);
    std::size_t i = 0;
    EXPECT_EQ(NextUtf8(c.Bytes, i), valid ? c.First : 0xFFFD);
    EXPECT_EQ(i, valid ? c.Bytes.size() : 1u);
    std::size_t len = 0;
    const char32_t cp = velmora::message::utf8::Decode(c.Bytes, 0, len);
    EXPECT_EQ(len, valid ? c.Bytes.size() : 1u);
    EXPECT_EQ(cp, valid ? c.First : static_cast<unsigned char>(c.Bytes[0]));
    // What is not UTF-8 is not written as a character either.
    if (!valid) {
      EXPECT_EQ(EncodeCp1252(c.Bytes).substr(0, 1), "?");
    }
  }
}

TEST(TextCodec, CodeTables) {
  EXPECT_EQ(DecodeCp1252("\x80\x81\x9F\xE4"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xA4");
  EXPECT_EQ(DecodeCp437("B\x94rse\xC4\xFF"), "B\xC3\xB6rse\xE2\x94\x80\xC2\xA0");
  EXPECT_EQ(Utf8OrCp1252("M\xC3\xBCller"), "M\xC3\xBCller");
  // One byte that is not UTF-8 makes the whole text Windows-1252.
  EXPECT_EQ(Utf8OrCp1252("\xC3\xBC\xFC"), "\xC3\x83\xC2\xBC\xC3\xBC");
}

TEST(TextCodec, JsonQuotedEscapesAndRepairs) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"UNB+UNOC:3", "\"UNB+UNOC:3\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"1225\tCodeList 77\r\nnext\n\b\f", "\"1225\\tCodeList 77\\r\\nnext\\n\\b\\f\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      // Well-formed UTF-8 stays as it is, up to four bytes.
      {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x93\xA6", "\"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x93\xA6\""},
      // Stray bytes are Windows-1252 characters; its undefined bytes keep their C1 code point.
      {"M\xFCller \x80 \x81 \x9F", "\"M\\u00fcller \\u20ac \\u0081 \\u0178\""},
      // A sequence cut short, an overlong form, a surrogate and a value above 10FFFF: each byte.
      {"\xC3", "\"\\u00c3\""},
      {"\xE2\x82 x", "\"\\u00e2\\u201a x\""},
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u20ac\""},
      {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u20ac\\u20ac\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;
  std::string out = "x:";
  AppendJsonQuoted(out, "\"");
  EXPECT_EQ(out, "x:\"\\\"\"");
}
