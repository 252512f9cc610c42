// Delimiters, decoding and the splitting of files into segments and VDA records.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "edifact/text_codec.h"
#include "message/ebcdic_converter.h"
#include "message/edi_parser.h"
#include "message/piecewise_check.h"
#include "message/text_row.h"
#include "message/una.h"
#include "support/temp_dir.h"

using namespace velmora::message;
namespace fs = std::filesystem;

namespace {

// Collects what the tokenizer hands on.
class tRecorder : public tVDAParser {
 public:
  // Both overrides copy the view they are handed, so the lists stay valid whatever becomes of the
  // buffer behind it. Nothing empties them: a second Parse on the same recorder appends to what
  // the first one gave.
  std::vector<std::string> Segments;
  std::vector<std::string> Records;
  void AddSegment(std::string_view t) override { Segments.emplace_back(t); }
  void AddRecord(std::string_view t) override { Records.emplace_back(t); }
};

using tStrings = std::vector<std::string>;

// A new recorder for each call, so that no delimiters or encoding carry over from an earlier text.
// A text taken for VDA arrives as records and fails the check here instead of just giving an empty
// segment list.
tStrings SegmentsOf(std::string_view bytes) {
  tRecorder p;
  p.Parse(bytes);
  EXPECT_TRUE(p.Records.empty());
  return p.Segments;
}

// A VDA 4905 file: records of exactly 128 characters, the first of type 511.
tStrings VDARecords(int n) {
  // The types repeat after six records. Record 0 is "511", "01", "1000" and the name, 22
  // characters, then filled up to 128. The fill alternates between zeros and blanks, so a cut in
  // the wrong place or a trimmed blank shows in the comparison.
  tStrings records;
  const char* types[] = {"511", "512", "513", "514", "518", "519"};
  for (int i = 0; i < n; ++i) {
    std::string r = std::string(types[i % 6]) + "01" + std::to_string(1000 + i) + "KUNDE MUELLER";
    r.resize(128, i % 2 ? ' ' : '0');
    records.push_back(r);
  }
  return records;
}

// The separator follows each part, the last one too: two records joined with CR LF end in a line
// break, as a file written line by line does.
std::string Join(const tStrings& parts, std::string_view sep) {
  std::string s;
  for (const auto& p : parts) (s += p) += sep;
  return s;
}

// Both calls write the unescaped value to their second argument and return what is left after the
// separator. A released separator does not end the value: "A?+B+C" gives "A+B" and leaves "C".
TEST(UNA, NextElementAndNextComponent) {
  tUNA una;
  struct {
    std::string data;
    bool component;
    std::string value, rest;
  } cases[] = {
      {"UNH+1+ORDERS:D:96A:UN", false, "UNH", "1+ORDERS:D:96A:UN"},
      {"ORDERS:D:96A:UN", true, "ORDERS", "D:96A:UN"},
      {"A?+B+C", false, "A+B", "C"},
      {"AB?+", false, "AB+", ""},
      {"AB?", false, "AB", ""},  // a lone release character at the end is dropped
      {"A??+B", false, "A?", "B"},
      {"A:B+C", false, "A:B", "C"},  // components stay inside the element
      {"ABC", false, "ABC", ""},
      {"", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    // The old content shows that the value is replaced and not appended to; for empty data it must
    // come back empty.
    std::string value = "old";
    std::string_view rest = c.component ? una.NextComponent(c.data, value) : una.NextElement(c.data, value);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(rest, c.rest);
  }
}

// The marker names what ended the token: 1 an element separator, 2 a component separator, 3 the
// terminator or the end of the text. In "DTM+137:20230214:102" the tag gets 1, the two components
// before a colon get 2 and the last one 3.
TEST(UNA, SplittMarksHowEachTokenEnded) {
  tUNA una;
  struct {
    std::string data;
    tTokenList tokens;
  } cases[] = {
      {"DTM+137:20230214:102", {{"DTM", 1}, {"137", 2}, {"20230214", 2}, {"102", 3}}},
      {"FTX+AAA+++A?'B", {{"FTX", 1}, {"AAA", 1}, {"", 1}, {"", 1}, {"A'B", 3}}},
      {"A+B'C+D", {{"A", 1}, {"B", 3}}},  // scanning stops at the terminator
      {"A+", {{"A", 1}}},                 // an empty last token is not added
      {"A+B?", {{"A", 1}, {"B", 3}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    tTokenList sl;
    una.Splitt(c.data, sl);
    // Sizes must agree before the loop, which indexes both lists by the same number.
    ASSERT_EQ(sl.size(), c.tokens.size());
    for (std::size_t i = 0; i < sl.size(); ++i) {
      EXPECT_EQ(sl[i].Text, c.tokens[i].Text) << i;
      EXPECT_EQ(sl[i].Marker, c.tokens[i].Marker) << i;
    }
  }
}

// The release character goes before the element and component separators, the terminator and
// itself, since these four would be read as syntax.
TEST(UNA, EscapeStrInvertsSplitting) {
  tUNA una;
  EXPECT_EQ(una.EscapeStr("A+B:C?D'E"), "A?+B?:C??D?'E");
  EXPECT_EQ(una.EscapeStr("1.5 Müller"), "1.5 Müller");  // decimal mark and repetition separator stay
  for (std::string value : {"A+B:C?D'E", "??", "x?", "plain"}) {
    std::string back;
    una.NextElement(una.EscapeStr(value), back);
    EXPECT_EQ(back, value);
  }
  // With other delimiters the standard ones are plain text: "e+f:g'h" passes unchanged while the
  // dash, bar, exclamation mark and hash are released.
  tUNA custom;
  custom.ComponentDataElementSeperator = U'|';
  custom.DataElementSeperator = U'-';
  custom.ReleaseCharacter = U'!';
  custom.SegmentTerminator = U'#';
  EXPECT_EQ(custom.EscapeStr("a-b|c!d#e+f:g'h"), "a!-b!|c!!d!#e+f:g'h");
  custom.SegmentTerminator = U'\u20AC';  // characters above 255 are never escaped
  EXPECT_EQ(custom.EscapeStr("1\u20AC"), "1\u20AC");
}

// The selector is the first component of the first element after the tag, with releases resolved.
// An empty first element gives an empty selector, but a segment of nothing except its tag gives
// the tag.
TEST(UNA, SelectorText) {
  tUNA una;
  struct {
    std::string data, selector;
  } cases[] = {
      {"NAD+BY+5412345000013::9", "BY"},
      {"DTM+137:20230214:102", "137"},
      {"UNS+D", "D"},
      {"BGM", "BGM"},
      {"RFF+A?+B:C", "A+B"},
      {"LIN++1", ""},
      {"CNT+2'", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(una.SelectorText(c.data), c.selector) << c.data;
}

// Segments are handed on without their terminator, except the service string advice, which keeps
// it as part of its text. Line breaks and other control characters are removed even inside a
// segment, so "NAD+", CR LF, "SU" becomes "NAD+SU". A release character before a line break does
// not reach over it to the next line's first character.
TEST(Tokenizer, SegmentSplitting) {
  struct {
    const char* name;
    std::string bytes;
    tStrings segments;
  } cases[] = {
      {"one long line",
       "UNA:+.? 'UNB+UNOC:3+X'UNH+1+ORDERS:D:96A:UN'UNT+2+1'UNZ+1+1'",
       {"UNA:+.? '", "UNB+UNOC:3+X", "UNH+1+ORDERS:D:96A:UN", "UNT+2+1", "UNZ+1+1"}},
      {"one segment per line", "UNB+UNOC:3+X'\r\nUNH+1'\r\nUNT+2+1'\r\n", {"UNB+UNOC:3+X", "UNH+1", "UNT+2+1"}},
      {"short UNA keeps the defaults", "UNA:+.?\nUNB+A'UNZ+1'", {"UNA:+.?", "UNB+A", "UNZ+1"}},
      {"escaped terminator stays", "FTX+AAA+++A?'B'", {"FTX+AAA+++A?'B"}},
      {"segment over two lines", "NAD+\r\nSU+5013456000145:14'", {"NAD+SU+5013456000145:14"}},
      {"release at line end escapes nothing", "FTX+A?\n'B'", {"FTX+A?", "B"}},
      {"release at the end of the file", "FTX+A?", {"FTX+A?"}},
      {"control characters dropped", "FTX+A\tB\x01'", {"FTX+AB"}},
      {"empty segments skipped", "A''B'''", {"A", "B"}},
      {"last segment without terminator", "UNB+1'UNZ+1", {"UNB+1", "UNZ+1"}},
      {"lone CR line ends", "UNB+1'\rUNZ+1'\r", {"UNB+1", "UNZ+1"}},
      {"lower-case una", "una:+.? 'A'", {"una:+.? '", "A"}},
      {"UNA only", "UNA:+.? '", {"UNA:+.? '"}},
      {"custom delimiters", "UNA|-,!_#UNB-A|B#FTX-X!#Y#\n", {"UNA|-,!_#", "UNB-A|B", "FTX-X!#Y"}},
      {"default terminator is text under a custom UNA", "UNA:+.? #A'B#", {"UNA:+.? #", "A'B"}},
      {"multi-byte terminator",
       "UNA:+.? \xC2\xA7UNB+\xC3\xA4\xC2\xA7UNZ+1\xC2\xA7",
       {"UNA:+.? \xC2\xA7", "UNB+\xC3\xA4", "UNZ+1"}},
      {"UNA not on the first line is an ordinary segment", "UNB+1'\nUNA:+.? #A#", {"UNB+1", "UNA:+.? #A#"}},
      {"empty file", "", {}},
      {"only line breaks", "\r\n\r\n\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SegmentsOf(c.bytes), c.segments);
  }
}

// Layout between segments is skipped: no row holds it. What a file written one segment per
// line holds beyond its line breaks is counted: characters, the first one's offset, the row
// it follows.
TEST(Tokenizer, LayoutBetweenSegments) {
  // Without layout FirstOffset is npos and AfterRow is -1. Layout before the first segment also
  // has AfterRow -1, so FirstOffset is what tells the two apart.
  constexpr std::size_t npos = tLayoutSkipped::npos;
  struct {
    const char* name;
    std::string bytes;
    tStrings segments;
    // Offsets count bytes from the start of the text, and one line break directly after a
    // terminator is free. In "UNB+X'\n  UNH+1'" the terminator is at 5 and the line break at 6, so
    // the two blanks counted begin at 7. The two-byte terminator case shows the bytes: its blank
    // is at 18.
    std::size_t count, firstOffset;
    // Rows count from 0 and include the advice: a blank between UNA and UNB follows row 0.
    int afterRow;
  } cases[] = {
      {"UNA with LF terminator",
       "UNA:+.? \nUNB+UNOC:3+X\nUNH+1+ORDERS:D:96A:UN\nFTX+A'B\nUNZ+1+1\n",
       {"UNA:+.? \n", "UNB+UNOC:3+X", "UNH+1+ORDERS:D:96A:UN", "FTX+A'B", "UNZ+1+1"},
       0,
       npos,
       -1},
      {"UNA with CR terminator", "UNA:+.? \rUNB+X\rUNZ+1\r", {"UNA:+.? \r", "UNB+X", "UNZ+1"}, 0, npos, -1},
      {"CR terminator in a CR LF file",
       "UNA:+.? \r\nUNB+X\r\nUNZ+1\r\n",
       {"UNA:+.? \r", "UNB+X", "UNZ+1"},
       0,
       npos,
       -1},
      {"CR LF file with LF terminator",
       "UNA:+.? \nUNB+X\r\nUNH+1\r\nUNZ+1\r\n",
       {"UNA:+.? \n", "UNB+X", "UNH+1", "UNZ+1"},
       0,
       npos,
       -1},
      {"empty lines under an LF terminator",
       "UNA:+.? \nUNB+X\r\n\r\nUNZ+1\n\n",
       {"UNA:+.? \n", "UNB+X", "UNZ+1"},
       3,
       16,
       1},
      {"advice without its terminator before lines that end in one",
       "UNA:+.? \nUNB+X'\nFTX+A?'\nUNZ+1'\n",
       {"UNA:+.? ", "UNB+X", "FTX+A?'UNZ+1"},
       0,
       npos,
       -1},
      {"the same with CR LF", "UNA:+.? \r\nUNB+X'\r\n", {"UNA:+.? ", "UNB+X"}, 0, npos, -1},
      {"LF terminator, the first line ends in a released apostrophe",
       "UNA:+.? \nUNB+X?'\nUNZ+1\n",
       {"UNA:+.? \n", "UNB+X?'", "UNZ+1"},
       0,
       npos,
       -1},
      {"one segment per line", "UNA:+.? '\r\nUNB+X'\r\nUNZ+1'\r\n", {"UNA:+.? '", "UNB+X", "UNZ+1"}, 0, npos, -1},
      {"one segment per LF line", "UNB+X'\nUNZ+1'\n", {"UNB+X", "UNZ+1"}, 0, npos, -1},
      {"blanks before a tag", "UNB+X'\n  UNH+1'\nUNZ+1'", {"UNB+X", "UNH+1", "UNZ+1"}, 2, 7, 0},
      {"blank right after a terminator", "UNB+X' UNH+1'UNZ+1'", {"UNB+X", "UNH+1", "UNZ+1"}, 1, 6, 0},
      {"tab before a tag", "UNB+X'\n\tUNH+1'", {"UNB+X", "UNH+1"}, 1, 7, 0},
      {"empty lines between segments", "UNB+X'\r\n\r\n\nUNH+1'\r\n", {"UNB+X", "UNH+1"}, 3, 8, 0},
      {"blanks and empty lines after UNZ", "UNB+X'\nUNZ+1'\n  \n\n", {"UNB+X", "UNZ+1"}, 4, 14, 1},
      {"blanks before the first segment", " \r\nUNB+X'", {"UNB+X"}, 3, 0, -1},
      {"blank after the advice", "UNA:+.? ' UNB+X'", {"UNA:+.? '", "UNB+X"}, 1, 9, 0},
      {"other control bytes are dropped uncounted", "A'\x01 \x1A\nB'", {"A", "B"}, 2, 3, 0},
      {"blanks within a segment stay", "NAD+\r\n SU+1 '", {"NAD+ SU+1 "}, 0, npos, -1},
      {"empty segments are no layout", "A''\nB'''", {"A", "B"}, 0, npos, -1},
      {"a release character begins a segment", "A' ?'B'", {"A", "?'B"}, 1, 2, 0},
      {"blank terminator", "UNA:+.?_ UNB+X UNZ+1 \n", {"UNA:+.?_ ", "UNB+X", "UNZ+1"}, 0, npos, -1},
      {"blank terminator, tab before a tag", "UNA:+.?_ UNB+X  \tUNZ+1", {"UNA:+.?_ ", "UNB+X", "UNZ+1"}, 1, 16, 1},
      {"multi-byte terminator",
       "UNA:+.? \xC2\xA7UNB+X\xC2\xA7\n UNZ+1\xC2\xA7\n",
       {"UNA:+.? \xC2\xA7", "UNB+X", "UNZ+1"},
       1,
       18,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tRecorder p;
    p.Parse(c.bytes);
    EXPECT_EQ(p.Segments, c.segments);
    EXPECT_EQ(p.LayoutSkipped.Count, c.count);
    EXPECT_EQ(p.LayoutSkipped.FirstOffset, c.firstOffset);
    EXPECT_EQ(p.LayoutSkipped.AfterRow, c.afterRow);
  }
}

// Cut after every UNT segment and tokenized piece by piece, texts give the segments the
// whole text gives, and the pieces' layout adds up to the whole text's.
TEST(Tokenizer, PiecesSkipAndCountLayoutAsTheWhole) {
  // It ends right at the terminator of its UNT, without a line break, so that the layout the cases
  // add falls where the text is cut and opens the next piece.
  const std::string message = "UNH+1+ORDERS:D:96A:UN'\r\nBGM+220'\r\nUNT+3+1'";
  const std::string cases[] = {
      "UNB+X'\r\n" + message + "\r\n" + message + "\r\nUNZ+2'\r\n",
      "UNB+X'\r\n" + message + "\r\n\r\n  " + message + "\r\n \tUNT+1'\n\n UNZ+2' \n",
      "UNA:+.? '" + message + " unt+1' " + message + "'\n" + message + "\t",
      "UNB+X'" + message + "UNT+?'1' UNT+1?\n'\n UNT'  UNZ+1",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    tRecorder whole;
    whole.Parse(text);
    // The probe takes the delimiters from the advice without tokenizing the text. The cutting
    // needs them to tell a real terminator from a released one.
    tRecorder probe;
    const std::size_t advice = probe.ReadUNA(text);
    const std::vector<std::size_t> cuts = tPiecewiseCheck::CutPoints(text, *probe.UNA, advice, 1);
    EXPECT_GE(cuts.size(), 2u);
    tStrings segments;
    tLayoutSkipped layout;
    // One round more than there are cuts: n cuts make n + 1 pieces, the first starting at 0 and
    // the last running to the end of the text.
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t begin = k == 0 ? 0 : cuts[k - 1], end = k == cuts.size() ? text.size() : cuts[k];
      tRecorder piece;
      if (k == 0) {
        // The first piece holds the advice, if there is one, and goes through the full Parse.
        piece.Parse(text.substr(begin, end - begin));
      } else {
        *piece.UNA = *probe.UNA;
        // Later pieces start in the middle of the text and have no advice of their own, so they
        // get the delimiters found at its beginning first.
        piece.ParsePieceText(std::string_view(text).substr(begin, end - begin));
      }
      // This has to come before the insert below, because the size must be the number of rows
      // before this piece. In the second case the second piece begins at offset 50 with four rows
      // gathered. Its layout starts at 52 in the whole text and follows row 3.
      layout.AddPiece(piece.LayoutSkipped, begin, static_cast<int>(segments.size()));
      segments.insert(segments.end(), piece.Segments.begin(), piece.Segments.end());
    }
    EXPECT_EQ(segments, whole.Segments);
    EXPECT_EQ(layout.Count, whole.LayoutSkipped.Count);
    EXPECT_EQ(layout.FirstOffset, whole.LayoutSkipped.FirstOffset);
    EXPECT_EQ(layout.AfterRow, whole.LayoutSkipped.AfterRow);
  }
}

// A complete advice has six characters after its tag, in this order: component separator, element
// separator, decimal mark, release character, repetition separator, terminator. The second text
// has four, so none is taken from it.
TEST(Tokenizer, UNASetsTheDelimitersOnlyWhenComplete) {
  tRecorder p;
  p.Parse("UNA|-,!_#UNB-A#");
  EXPECT_EQ(p.UNA->ComponentDataElementSeperator, U'|');
  EXPECT_EQ(p.UNA->DataElementSeperator, U'-');
  EXPECT_EQ(p.UNA->DecimalMarc, U',');
  EXPECT_EQ(p.UNA->ReleaseCharacter, U'!');
  EXPECT_EQ(p.UNA->RepetitionSeparator, U'_');
  EXPECT_EQ(p.UNA->SegmentTerminator, U'#');
  // A following parse without UNA starts from the defaults again.
  p.Parse("UNA:+.?\nUNB+A'");
  EXPECT_EQ(p.UNA->DataElementSeperator, U'+');
  EXPECT_EQ(p.UNA->SegmentTerminator, U'\'');
  EXPECT_EQ(p.UNA->RepetitionSeparator, U' ');
}

// Segments come out as UTF-8 whatever the input was. One invalid sequence makes the whole text
// read as Windows-1252, a character per byte, even where UTF-8 was chosen: the surrogate's bytes
// ED A0 80 become three characters. Valid UTF-8 is read the same way if ASCII is chosen.
TEST(Tokenizer, DecodingFallsBackToOneCharacterPerByte) {
  struct {
    const char* name;
    std::string bytes;
    tEDIEncoding chosen, used;
    std::string segment;
  } cases[] = {
      {"plain ASCII", "NAD+X'", ediEnc_Auto, ediEnc_UTF8, "NAD+X"},
      {"UTF-8 with BOM", "\xEF\xBB\xBFNAD+\xC3\xA4'", ediEnc_Auto, ediEnc_UTF8, "NAD+\xC3\xA4"},
      {"Latin-1", "NAD+M\xFCller'", ediEnc_Auto, ediEnc_ASCII, "NAD+M\xC3\xBCller"},
      {"Windows-1252 euro", "MOA+\x80'", ediEnc_Auto, ediEnc_ASCII, "MOA+\xE2\x82\xAC"},
      {"overlong UTF-8", "NAD+\xC0\xAF'", ediEnc_Auto, ediEnc_ASCII, "NAD+\xC3\x80\xC2\xAF"},
      {"surrogate in UTF-8", "NAD+\xED\xA0\x80'", ediEnc_UTF8, ediEnc_ASCII, "NAD+\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"truncated UTF-8 at the end", "NAD+\xC3", ediEnc_Auto, ediEnc_ASCII, "NAD+\xC3\x83"},
      {"ASCII chosen: UTF-8 bytes stay bytes", "NAD+\xC3\xA4'", ediEnc_ASCII, ediEnc_ASCII, "NAD+\xC3\x83\xC2\xA4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tRecorder p;
    // Encoding_Load works both ways: set before Parse it is the choice, afterwards it holds the
    // encoding the text was read in.
    p.Encoding_Load = c.chosen;
    p.Parse(c.bytes);
    EXPECT_EQ(p.Encoding_Load, c.used);
    ASSERT_EQ(p.Segments.size(), 1u);
    EXPECT_EQ(p.Segments[0], c.segment);
  }
}

TEST(Cp1252, EncodeInvertsTheByteReading) {
  std::string all;
  // The counter is an int because an eight-bit one would wrap before reaching 256 and the loop
  // would not end. The range includes the five bytes Windows-1252 leaves undefined, and these must
  // come back too.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  tRecorder p;
  p.Encoding_Load = ediEnc_ASCII;
  p.Parse(all);  // only to make sure the whole byte range passes the tokenizer
  EXPECT_EQ(EncodeCp1252(velmora::edifact::DecodeCp1252(all)), all);
  // A character outside the code page becomes one question mark, whether it takes three bytes in
  // UTF-8 or four. The euro sign has a place, at 80.
  EXPECT_EQ(EncodeCp1252("\xE4\xB8\xAD|\xF0\x9F\x98\x80|\xE2\x82\xAC"), "?|?|\x80");
}

// Bytes without a counterpart read as 1A. The overload for wide characters treats a value up to FF
// as the byte of that number, so U+00C1 reads like C1, and U+0100 does not fit and gives 1A.
TEST(EBCDIC, TablesAsTabulated) {
  EXPECT_EQ(tEBCDICConverter::ToASCII(std::uint8_t{0xF5}), '5');
  EXPECT_EQ(tEBCDICConverter::ToASCII(std::uint8_t{0xC1}), 'A');
  EXPECT_EQ(tEBCDICConverter::ToASCII(std::uint8_t{0x81}), 'a');
  EXPECT_EQ(tEBCDICConverter::ToASCII(std::uint8_t{0x4A}), '[');
  EXPECT_EQ(tEBCDICConverter::ToASCII(std::uint8_t{0x61}), '\x1A');  // "/" is written as 61 but not read back
  EXPECT_EQ(tEBCDICConverter::ToASCII(std::uint8_t{0xFF}), '\x1A');
  EXPECT_EQ(tEBCDICConverter::ToASCII(U'\u0100'), '\x1A');
  EXPECT_EQ(tEBCDICConverter::ToASCII(U'\u00C1'), 'A');
  // The casts compare the results as unsigned bytes: where char is signed, FF would otherwise
  // compare as -1.
  EXPECT_EQ(static_cast<std::uint8_t>(tEBCDICConverter::FromASCII('/')), 0x61);
  EXPECT_EQ(static_cast<std::uint8_t>(tEBCDICConverter::FromASCII('!')), 0x5A);
  EXPECT_EQ(static_cast<std::uint8_t>(tEBCDICConverter::FromASCII('~')), 0xFF);
  EXPECT_EQ(tEBCDICConverter::FromASCII('\xC1'), tEBCDICConverter::FromASCII('A'));  // highest bit cleared
  // What interchanges consist of survives the way there and back.
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 +:'?.,-*#=%&()<>;\"_@$";
  // The slash is left out of this text because it does not survive: it is written as 61, which
  // reads back as 1A.
  EXPECT_EQ(tEBCDICConverter::ToASCII(tEBCDICConverter::FromASCII(text)), text);
}

TEST(EBCDIC, StreamsFilesAndLineListsConvertAlike) {
  std::string bytes;
  // The cast keeps the low eight bits. As 7 and 256 share no factor, the first 256 steps already
  // produce each byte value once, and 3000 bytes repeat them.
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7));
  std::istringstream in(bytes);
  in.seekg(5);  // from the current position to the end
  std::ostringstream out;
  tEBCDICConverter::ToASCII(in, out);
  EXPECT_EQ(out.str(), tEBCDICConverter::ToASCII(std::string_view(bytes).substr(5)));
  std::istringstream in2(bytes);
  std::ostringstream out2;
  tEBCDICConverter::FromASCII(in2, out2);
  EXPECT_EQ(out2.str(), tEBCDICConverter::FromASCII(bytes));

  const velmora::test::TempDir temp("velmora_ebcdic_");
  const fs::path& dir = temp.Path();
  { std::ofstream(dir / "a.txt", std::ios::binary) << "UNB+1'"; }
  // The stream that wrote a.txt was a temporary, destroyed at the end of its statement, so the
  // file is closed and complete before it is read here.
  tEBCDICConverter::FromASCII((dir / "a.txt").string(), (dir / "a.ebc").string());
  tEBCDICConverter::ToASCII((dir / "a.ebc").string(), (dir / "b.txt").string());
  std::ifstream back(dir / "b.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "UNB+1'");
  EXPECT_THROW(tEBCDICConverter::ToASCII((dir / "missing").string(), (dir / "x").string()), std::runtime_error);

  // The lines are converted as one text with CR LF after each. "511AB", CR LF, "12", CR LF turns
  // into "511AB", CR, 1A, "12", CR, 1A, and splitting at the CRs gives three lines from two. The
  // expected "\x1A" and "12" are separate literals because a hex escape would swallow the digits.
  std::vector<std::string> lines = {tEBCDICConverter::FromASCII("511AB"), "\xF1\xF2"};
  tEBCDICConverter::ToASCII(lines);
  // CR stays CR, LF reads as 1A: the text splits at the CRs only.
  EXPECT_EQ(lines, (std::vector<std::string>{"511AB",
                                             "\x1A"
                                             "12",
                                             "\x1A"}));
}

TEST(EBCDIC, DetectedForRecordsAndEnvelopeTags) {
  const tStrings records = VDARecords(4);
  const std::string ascii = Join(records, "\r\n");
  tRecorder vda;
  // The encoding is left on automatic. In EBCDIC the leading 511 is F5 F1 F1, which are no ASCII
  // digits, so the text must be converted before it can be recognised as VDA.
  vda.Parse(tEBCDICConverter::FromASCII(ascii));
  EXPECT_TRUE(vda.IsEBCDIC);
  EXPECT_TRUE(vda.IsVDA);
  EXPECT_EQ(vda.Encoding_Load, ediEnc_EBCDIC);
  EXPECT_EQ(vda.Records, records);
  tRecorder plain;
  // The counter-check: the same records in ASCII must not be taken for EBCDIC and must give the
  // same list.
  plain.Parse(ascii);
  EXPECT_FALSE(plain.IsEBCDIC);
  EXPECT_EQ(plain.Records, records);

  // EDIFACT in EBCDIC begins with UNB or UNA: read as the text it is.
  const std::string edifact = "UNB+UNOA:1+X'UNH+1+ORDERS:D:96A:UN'";
  tRecorder autoDetect;
  autoDetect.Parse(tEBCDICConverter::FromASCII(edifact));
  EXPECT_TRUE(autoDetect.IsEBCDIC);
  EXPECT_EQ(autoDetect.Segments, (tStrings{"UNB+UNOA:1+X", "UNH+1+ORDERS:D:96A:UN"}));
  tRecorder chosen;
  // Choosing EBCDIC beforehand must lead to the same flag and segments as detecting it.
  chosen.Encoding_Load = ediEnc_EBCDIC;
  chosen.Parse(tEBCDICConverter::FromASCII(edifact));
  EXPECT_TRUE(chosen.IsEBCDIC);
  EXPECT_EQ(chosen.Segments, (tStrings{"UNB+UNOA:1+X", "UNH+1+ORDERS:D:96A:UN"}));
}

TEST(VDA, RecordsOnSeparateLines) {
  // Nineteen records run through the six types three times and begin a fourth round, so types
  // recur after the closing 519.
  const tStrings records = VDARecords(19);
  tRecorder p;
  p.Parse(Join(records, "\r\n"));
  EXPECT_TRUE(p.IsVDA);
  EXPECT_EQ(p.Records, records);
  EXPECT_TRUE(p.Segments.empty());
  // Short records (trailing blanks cut by an editor) pass unchanged.
  tRecorder shortLines;
  shortLines.Parse("51101ABC\n51201\n");
  EXPECT_EQ(shortLines.Records, (tStrings{"51101ABC", "51201"}));
}

// A text on a single line gets a line end added before it is cut every 128 characters, and that
// line end counts towards the tail. "99" makes a tail of four characters, which is dropped; "999"
// makes five, which becomes a record of its own.
TEST(VDA, OneLineIsCutIntoRecords) {
  const tStrings records = VDARecords(5);
  const std::string line = Join(records, "");
  struct {
    const char* name;
    std::string bytes;
    tStrings expected;
  } cases[] = {
      {"n records", line, records},
      {"trailing line break", line + "\r\n", records},
      {"tail of four characters with the line break dropped", line + "99", records},
      {"longer tail kept", line + "999",
       [&] {
         // The kept tail still carries the added CR LF, so the expected list is the five records
         // and "999" with the line end.
         tStrings r = records;
         r.push_back("999\r\n");
         return r;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tRecorder p;
    p.Parse(c.bytes);
    EXPECT_TRUE(p.IsVDA);
    EXPECT_EQ(p.Records, c.expected);
  }
}

TEST(VDA, ControlCharactersAfterARecordLengthenIt) {
  // Each record followed by two control characters: the record length grows to 130.
  tStrings records = VDARecords(3);
  std::string line;
  for (auto& r : records) {
    r.resize(127);
    r += "\x1E\x1F";
    line += r;
  }
  tRecorder p;
  p.Parse(line);
  ASSERT_EQ(p.Records.size(), 3u);
  // Since the cut comes at 130, the first record also takes the first character of the second one.
  EXPECT_EQ(p.Records[0], records[0].substr(0, 127) + "\x1E\x1F" + records[1][0]);

  // A megabyte of them (and the line end added to the line) makes one record, found in one
  // walk over the text rather than one walk per character.
  tRecorder run;
  run.Parse("5" + std::string(1 << 20, '\t'));
  ASSERT_EQ(run.Records.size(), 1u);
  // The 3 is the leading digit plus the CR and LF added to the line; the tabs make up the rest.
  EXPECT_EQ(run.Records[0].size(), (1u << 20) + 3);
}

TEST(VDA, DetectionAndPadding) {
  tRecorder notVDA;
  notVDA.Parse("\n511ABC\n");  // an empty first line does not begin with a digit
  EXPECT_FALSE(notVDA.IsVDA);
  EXPECT_EQ(notVDA.Segments, (tStrings{"511ABC"}));
  tRecorder empty;
  empty.Parse("");
  EXPECT_FALSE(empty.IsVDA);

  tRecorder p;
  // Parsing a VDA text first puts the parser into VDA mode, in which SegmentText pads a row to the
  // record length instead of adding a terminator.
  p.Parse("51101\n");
  tTextRow row;
  row.Text = "51101\xC3\xBC";  // padding counts characters, not bytes
  const std::string padded = p.SegmentText(row);
  // The row has six characters in seven bytes. 122 blanks fill it up to 128 characters, which are
  // 129 bytes.
  EXPECT_EQ(padded.size(), 129u);
  EXPECT_EQ(padded.substr(0, 7), row.Text);
  // A row longer than a record is returned whole: padding does not cut it.
  row.Text = std::string(140, 'x');
  EXPECT_EQ(p.SegmentText(row), row.Text);
}

TEST(Tokenizer, SegmentTextAndEncodingNames) {
  tRecorder p;
  // SegmentText uses the delimiters this parse leaves behind, so the terminator it adds is the
  // declared hash and not the default apostrophe.
  p.Parse("UNA|-,!_#UNB-1#");
  tTextRow una, unb;
  una.Text = "UNA|-,!_#";
  // The tag decides here: an advice already holds the terminator as its last character, and adding
  // another would change the text.
  una.fTag = "UNA";
  unb.Text = "UNB-1";
  unb.fTag = "UNB";
  EXPECT_EQ(p.SegmentText(una), "UNA|-,!_#");
  EXPECT_EQ(p.SegmentText(unb), "UNB-1#");
  // The stale entry shows that the list is replaced and not extended.
  std::vector<std::string> names = {"stale"};
  tEdiParser::AssignEncodings(names);
  EXPECT_EQ(names, (std::vector<std::string>{"auto", "ASCII", "UTF8", "EBCDIC"}));
}

}  // namespace
