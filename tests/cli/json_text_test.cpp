// JSON string literals: whatever bytes go in, a valid JSON string comes out.

#include <gtest/gtest.h>

#include "json_text.h"

using velmora::cli::JsonQuoted;

TEST(JsonQuoted, EscapesAndRepairs) {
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
      // A sequence cut short, an overlong form, a surrogate and a value above 10FFFF.
      {"\xC3", "\"\\u00c3\""},
      {"\xE2\x82 x", "\"\\u00e2\\u201a x\""},
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u20ac\""},
      {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u20ac\\u20ac\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;
}
