// Column addresses, tagged values, cell values and their conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tabrix/col.h"
#include "tabrix/date_time.h"
#include "tabrix/object_base.h"
#include "tabrix/tagged_values.h"
#include "tabrix/text_compare.h"
#include "tabrix/variant.h"

using namespace velmora::tabrix;

namespace {

// Weights of the parts of a column index: the field number counts in ones, the format in units of
// 2^32 and the section in units of 2^48.
constexpr std::int64_t k2p32 = std::int64_t{1} << 32;
constexpr std::int64_t k2p48 = std::int64_t{1} << 48;

// Builds a string from byte values. Zero bytes are kept, where a plain literal would end at the
// first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// Returns the bytes that f produces on a fresh writer.
std::string Written(const std::function<void(tTabrixWriter&)>& f) {
  tTabrixWriter w;
  f(w);
  return w.Data();
}

}  // namespace

TEST(Col, IndexArithmetic) {
  struct Case {
    std::int16_t section, format;
    std::int32_t field;
    std::int64_t idx, noSec, subSec1;
    const char* ident;
  };
  // The index is the sum of the signed parts, so a negative part borrows from those above it:
  // field -1 alone gives -1, with all bits set. Ident puts the field before the format, so section
  // 1, format 2, field 3 reads "1.3.2".
  const Case cases[] = {
      {1, 2, 3, k2p48 + 2 * k2p32 + 3, 2 * k2p32 + 3, 2 * k2p32 + 3, "1.3.2"},
      {0, 0, 0, 0, 0, -k2p48, "0.0.0"},
      {2, 0, 7, 2 * k2p48 + 7, 7, k2p48 + 7, "2.7.0"},
      // Parts are sign-extended.
      {0, 0, -1, -1, -1, -k2p48 - 1, "0.-1.0"},
      {0, -1, 5, -k2p32 + 5, -k2p32 + 5, -k2p48 - k2p32 + 5, "0.5.-1"},
      {-1, 0, 0, -k2p48, 0, -2 * k2p48, "-1.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ident);
    rCol col{c.section, c.format, c.field};
    EXPECT_EQ(col.ToIdx(), c.idx);
    EXPECT_EQ(col.ToIdxNoSec(), c.noSec);
    EXPECT_EQ(col.ToIdxSubSec(1), c.subSec1);
    EXPECT_EQ(col.Ident(), c.ident);
    // Only parts that are not negative survive the way back. {0, 0, -1} has index -1, which is
    // read as -1 in all three parts.
    if (c.section >= 0 && c.format >= 0 && c.field >= 0) {
      EXPECT_EQ(rCol::OfIdx(col.ToIdx()), col);
    }
  }
  // FromIdx takes plain bit fields.
  rCol c = rCol::OfIdx(-1);
  EXPECT_EQ(c, (rCol{-1, -1, -1}));
  // Extreme parts wrap instead of overflowing.
  rCol extreme{std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::min(),
               std::numeric_limits<std::int32_t>::min()};
  // The sum is -2^63 - 2^47 - 2^31. Wrapped to 64 bits it becomes 2^63 - 2^47 - 2^31, whose top 16
  // bits are 0x7FFF, hence the largest section instead of the smallest.
  EXPECT_EQ(rCol::OfIdx(extreme.ToIdx()).Section, std::numeric_limits<std::int16_t>::max());
  c.Clear();
  EXPECT_EQ(c, rCol{});
}

TEST(TaggedValues, WritingChoosesTheForm) {
  struct Case {
    const char* what;
    std::function<void(tTabrixWriter&)> write;
    std::string bytes;
  };
  // Integers take the shortest form that holds them: tag 2 with one byte, 3 with two, 4 with four
  // and 19 with eight, low byte first. 128 is too large for a signed byte and becomes 3, 0x80, 0.
  // ASCII text has a one-byte length under tag 6, and from 256 characters a four-byte length under
  // tag 12.
  const Case cases[] = {
      {"int 0", [](auto& w) { w.WriteInteger(0); }, Bytes({2, 0})},
      {"int -128", [](auto& w) { w.WriteInteger(-128); }, Bytes({2, 0x80})},
      {"int 128", [](auto& w) { w.WriteInteger(128); }, Bytes({3, 0x80, 0})},
      {"int -32769", [](auto& w) { w.WriteInteger(-32769); }, Bytes({4, 0xFF, 0x7F, 0xFF, 0xFF})},
      {"int64 2^31-1", [](auto& w) { w.WriteInt64(2147483647); }, Bytes({4, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"int64 2^31", [](auto& w) { w.WriteInt64(2147483648LL); }, Bytes({19, 0, 0, 0, 0x80, 0, 0, 0, 0})},
      {"int64 -2^31", [](auto& w) { w.WriteInt64(-2147483648LL); }, Bytes({4, 0, 0, 0, 0x80})},
      {"int64 5", [](auto& w) { w.WriteInt64(5); }, Bytes({2, 5})},
      {"empty string", [](auto& w) { w.WriteString(""); }, Bytes({18, 0, 0, 0, 0})},
      {"ascii", [](auto& w) { w.WriteString("Ab"); }, Bytes({6, 2, 'A', 'b'})},
      {"ascii 256", [](auto& w) { w.WriteString(std::string(256, 'x')); },
       Bytes({12, 0, 1, 0, 0}) + std::string(256, 'x')},
      // "Größe": 7 UTF-8 bytes < 2 × 5 units.
      {"utf8",
       [](auto& w) {
         // The literal is split because a hex escape takes in every hex digit that follows it, and
         // e is one.
         w.WriteString(
             "Gr\xC3\xB6\xC3\x9F"
             "e");
       },
       Bytes({20, 7, 0, 0, 0}) + "Gr\xC3\xB6\xC3\x9F"
                                 "e"},
      // "€": 3 UTF-8 bytes, not shorter than 2 × 1 unit.
      {"wide", [](auto& w) { w.WriteString("\xE2\x82\xAC"); }, Bytes({18, 1, 0, 0, 0, 0xAC, 0x20})},
      // U+1F600: 4 bytes, 2 units: 4 < 4 fails, so WString with a surrogate pair.
      {"astral", [](auto& w) { w.WriteString("\xF0\x9F\x98\x80"); }, Bytes({18, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE})},
      {"bools", [](auto& w) { w.WriteBoolean(false), w.WriteBoolean(true); }, Bytes({8, 9})},
      {"date", [](auto& w) { w.WriteDate(1.5); }, Bytes({17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.what;
}

TEST(TaggedValues, ReadingAcceptsEveryFormOfAKind) {
  // The reader also takes forms that the writer would not choose: 1 stands here in four bytes,
  // where WriteInteger would use one.
  const std::string in = Bytes({2, 0xFE, 3, 0x00, 0x80, 4, 1, 0, 0, 0}) +  // -2, -32768, 1
                         Bytes({19, 0, 0, 0, 0, 1, 0, 0, 0, 2, 7}) +       // 2^32, 7
                         Bytes({6, 2, 'a', 0x80, 12, 1, 0, 0, 0, 0xE4}) +  // 8-bit: Windows-1252
                         Bytes({18, 2, 0, 0, 0, 0x41, 0, 0x00, 0xD8}) +    // "A" + lone surrogate
                         Bytes({20, 2, 0, 0, 0, 0xC3, 0xBC, 8, 9}) + Bytes({17, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  // One reader walks through the whole input, so the reads below must stay in the order of the
  // bytes.
  tTabrixReader r(in);
  EXPECT_EQ(r.ReadInteger(), -2);
  EXPECT_EQ(r.ReadInteger(), -32768);
  EXPECT_EQ(r.ReadInt64(), 1);
  EXPECT_EQ(r.ReadInt64(), k2p32);
  EXPECT_EQ(r.ReadInt64(), 7);
  // Byte 0x80 is the euro sign in Windows-1252. Texts come out as UTF-8 whatever form they were
  // stored in.
  EXPECT_EQ(r.ReadString(), "a\xE2\x82\xAC");
  EXPECT_EQ(r.ReadString(), "\xC3\xA4");
  // A surrogate without its partner is no character and is replaced by U+FFFD instead of failing
  // the read.
  EXPECT_EQ(r.ReadString(), "A\xEF\xBF\xBD");
  EXPECT_EQ(r.ReadString(), "\xC3\xBC");
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadDate(), 1.0);
  // Shows that each read consumed exactly its own bytes, as a wrong length would leave some over
  // or run short.
  EXPECT_TRUE(r.AtEnd());

  // Strings written are read back as they were.
  for (const std::string s : {"", "x",
                              "Gr\xC3\xB6\xC3\x9F"
                              "e",
                              "\xE2\x82\xAC\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    // The samples pass through different forms: "x" is stored as ASCII, "Größe" as UTF-8, and two
    // euro signs as wide text, since their 6 bytes are not fewer than 2 × 2.
    std::string b = Written([&](auto& w) { w.WriteString(s); });
    tTabrixReader back(b);
    EXPECT_EQ(back.ReadString(), s);
  }
}

TEST(TaggedValues, DamagedInputFails) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(tTabrixReader&)> read;
    const char* message;
  };
  // A wrong tag is reported at the offset of the tag, a cut value at the end of the data: 4, 1, 2
  // lacks two of its four bytes and fails at offset 3. ReadInteger refuses tag 19 even for the
  // value 0, because the form decides and not the size of the number.
  const Case cases[] = {
      {"empty", "", [](auto& r) { r.ReadInteger(); }, "Unexpected end of data (offset 0)"},
      {"int32 cut", Bytes({4, 1, 2}), [](auto& r) { r.ReadInteger(); }, "Unexpected end of data (offset 3)"},
      {"int64 for int", Bytes({19, 0, 0, 0, 0, 0, 0, 0, 0}), [](auto& r) { r.ReadInteger(); },
       "Integer expected, found tag 19 (offset 0)"},
      {"string for int", Bytes({6, 0}), [](auto& r) { r.ReadInt64(); }, "Integer expected, found tag 6 (offset 0)"},
      {"int for bool", Bytes({2, 1}), [](auto& r) { r.ReadBoolean(); }, "Boolean expected, found tag 2 (offset 0)"},
      {"int for string", Bytes({2, 1}), [](auto& r) { r.ReadString(); }, "String expected, found tag 2 (offset 0)"},
      {"bool for date", Bytes({9}), [](auto& r) { r.ReadDate(); }, "Date expected, found tag 9 (offset 0)"},
      // Absurd lengths fail before anything is allocated for them.
      {"utf8 4 GiB", Bytes({20, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), [](auto& r) { r.ReadString(); },
       "Unexpected end of data (offset 6)"},
      {"wide 2^31", Bytes({18, 0, 0, 0, 0x80, 'a', 0}), [](auto& r) { r.ReadString(); },
       "Unexpected end of data (offset 7)"},
      {"short string cut", Bytes({6, 5, 'a'}), [](auto& r) { r.ReadString(); }, "Unexpected end of data (offset 3)"},
      {"lstring cut", Bytes({12, 2, 0}), [](auto& r) { r.ReadString(); }, "Unexpected end of data (offset 3)"},
  };
  for (const auto& c : cases) {
    tTabrixReader r(c.bytes);
    try {
      c.read(r);
      // The loop goes on after this, so one run reports every case that reads without an error.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const tTabrixReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

TEST(Variant, CheapAndTyped) {
  // Cells are returned as variants by value, so growth of the type is stopped at compile time.
  static_assert(sizeof(tVariant) <= 40);
  EXPECT_EQ(tVariant().Kind(), tVariantKind::vkEmpty);
  EXPECT_EQ(tVariant::Null().Kind(), tVariantKind::vkNull);
  // The C++ type of the argument selects the kind, so 1, a 64-bit 1 and 1.0 stay distinct. A
  // literal such as "x" needs care, as a pointer also converts to bool.
  EXPECT_EQ(tVariant(1).Kind(), tVariantKind::vkInteger);
  EXPECT_EQ(tVariant(std::int64_t{1}).Kind(), tVariantKind::vkInt64);
  EXPECT_EQ(tVariant(1.0).Kind(), tVariantKind::vkDouble);
  // The tDateTime wrapper keeps a date-time apart from a plain double, though both hold a number
  // of days.
  EXPECT_EQ(tVariant(tDateTime{1.0}).Kind(), tVariantKind::vkDateTime);
  EXPECT_EQ(tVariant(true).Kind(), tVariantKind::vkBoolean);
  EXPECT_EQ(tVariant("x").Kind(), tVariantKind::vkString);
}

TEST(Variant, Comparison) {
  const rLocaleInfo de = rLocaleInfo::German();
  struct Case {
    tVariant a, b;
    int expected;
  };
  // Null equals empty and sorts before every other value here, even before a negative number and
  // an empty text. The two large integers differ only above 2^53, where a double would make them
  // equal, so they must be compared as integers. NaN sorts below the numbers, which keeps the
  // order total. "10" is below "9" as text but above the number 9.
  const Case cases[] = {
      {tVariant::Null(), tVariant::Null(), 0},
      {tVariant::Null(), tVariant(), 0},
      {tVariant::Null(), tVariant(-5), -1},
      {tVariant(""), tVariant::Null(), 1},
      {tVariant(2), tVariant(std::int64_t{10}), -1},
      {tVariant(std::int64_t{9007199254740993}), tVariant(std::int64_t{9007199254740992}), 1},
      {tVariant(2.5), tVariant(2), 1},
      {tVariant(std::nan("")), tVariant(-1e300), -1},
      {tVariant(false), tVariant(true), -1},
      {tVariant(tDateTime{2.0}), tVariant(tDateTime{1.5}), 1},
      // Texts: base letter first, then accent, then lower case before upper case.
      {tVariant("apfel"), tVariant("Apfel"), -1},
      {tVariant("Apfel"), tVariant("birne"), -1},
      {tVariant("\xC3\xA4pfel"), tVariant("apfel"), 1},
      {tVariant("\xC3\xA4pfel"), tVariant("Birne"), -1},
      {tVariant("Stra\xC3\x9F"
                "e"),
       tVariant("Strasse"), 1},
      {tVariant("10"), tVariant("9"), -1},
      // A text against a number or date-time is converted with the locale.
      {tVariant("10"), tVariant(9), 1},
      {tVariant(2.5), tVariant("2,5"), 0},
      {tVariant(tDateTime{EncodeDate(2024, 3, 1)}), tVariant("29.02.2024"), 1},
      {tVariant(true), tVariant("T"), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVariants(c.a, c.b, de), c.expected) << VariantToText(c.a, de) << " ? " << VariantToText(c.b, de);
    // Swapping the operands must reverse the sign, or a sort that uses this comparison would have
    // no consistent order.
    EXPECT_EQ(CompareVariants(c.b, c.a, de), -c.expected) << VariantToText(c.b, de) << " ? " << VariantToText(c.a, de);
  }
  // A text that is no number raises instead of getting some arbitrary place in the order.
  EXPECT_THROW(CompareVariants(tVariant("abc"), tVariant(1), de), tTabrixConvertError);
  EXPECT_THROW(CompareVariants(tVariant("1.5"), tVariant(1.0), de), tTabrixConvertError);  // not the German separator
  EXPECT_THROW(CompareVariants(tVariant(tDateTime{1}), tVariant("31.02.2024"), de), tTabrixConvertError);
}

TEST(ObjectBase, Helpers) {
  const rLocaleInfo de = rLocaleInfo::German();
  // Zero stands for "no value" in these two helpers, so a cell holding 0 is shown as null.
  EXPECT_TRUE(tTabrixObjectBase::FloatOrNull(0.0).IsNull());
  EXPECT_EQ(tTabrixObjectBase::FloatOrNull(1.5), tVariant(1.5));
  EXPECT_TRUE(tTabrixObjectBase::IntOrNull(0).IsNull());
  EXPECT_EQ(tTabrixObjectBase::IntOrNull(-3), tVariant(-3));
  // The base class answers any column with "na"; record classes override GetValue for the columns
  // they know.
  EXPECT_EQ(tTabrixObjectBase().GetValue(12345), tVariant("na"));

  struct BoolCase {
    tVariant v;
    bool expected;
  };
  // Only an exact 1 is true among the numbers, so 2 and 0.5 are false. Of the texts, "T" and "1"
  // are true but "true" is not.
  const BoolCase bools[] = {
      {tVariant(1), true},       {tVariant(2), false},           {tVariant(std::int64_t{1}), true},
      {tVariant(1.0), true},     {tVariant(0.5), false},         {tVariant("T"), true},
      {tVariant("1"), true},     {tVariant("true"), false},      {tVariant(true), true},
      {tVariant::Null(), false}, {tVariant(tDateTime{1}), false}};
  for (const auto& c : bools) EXPECT_EQ(tTabrixObjectBase::VariantToBool(c.v), c.expected) << VariantToText(c.v);

  EXPECT_EQ(tTabrixObjectBase::VariantToInt(tVariant(2.5)), 2);  // half to even
  EXPECT_EQ(tTabrixObjectBase::VariantToInt(tVariant(3.5)), 4);
  EXPECT_EQ(tTabrixObjectBase::VariantToInt(tVariant(" -12 ")), -12);
  // The conversion is not symmetric: the number 1 is a true Boolean, yet true gives 0 as an
  // integer.
  EXPECT_EQ(tTabrixObjectBase::VariantToInt(tVariant(true)), 0);
  EXPECT_EQ(tTabrixObjectBase::VariantToInt(tVariant::Null()), 0);
  EXPECT_THROW(tTabrixObjectBase::VariantToInt(tVariant("12x")), tTabrixConvertError);
  // Out of the range of a 32-bit integer, so it raises instead of wrapping. NaN below fails as
  // well.
  EXPECT_THROW(tTabrixObjectBase::VariantToInt(tVariant(1e12)), tTabrixConvertError);
  EXPECT_THROW(tTabrixObjectBase::VariantToInt(tVariant(std::nan(""))), tTabrixConvertError);

  EXPECT_EQ(tTabrixObjectBase::TextToDateTime("", de), 0.0);
  // Day 0 is 30 December 1899, so the next day is 1 and noon on 1 January 1900 is 2.5.
  EXPECT_EQ(tTabrixObjectBase::TextToDateTime("31.12.1899", de), 1.0);
  EXPECT_DOUBLE_EQ(tTabrixObjectBase::TextToDateTime("01.01.1900 12:00", de), 2.5);
  // The locale sets the order of day and month. The year-first form in the next check is read
  // under the German locale too.
  EXPECT_EQ(tTabrixObjectBase::TextToDateTime("12/31/1899", rLocaleInfo::English()), 1.0);
  EXPECT_EQ(tTabrixObjectBase::TextToDateTime("1899-12-31", de), 1.0);
  EXPECT_THROW(tTabrixObjectBase::TextToDateTime("32.01.2020", de), tTabrixConvertError);
  EXPECT_EQ(tTabrixObjectBase::VariantToDateTime(tVariant::Null(), de), 0.0);
  // A number is taken as the day count itself.
  EXPECT_EQ(tTabrixObjectBase::VariantToDateTime(tVariant(3), de), 3.0);
}

TEST(DateTime, DecodeAcrossTheRange) {
  struct Case {
    double v;
    int y, m, d, h, n, s, dow;
  };
  // The fraction counts forward from midnight even for negative values: -1.25 is day -1, 29
  // December, at a quarter of the day, 06:00. The weekday runs from 0 for Sunday to 6 for
  // Saturday.
  const Case cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0, 6},           {1.75, 1899, 12, 31, 18, 0, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0, 5},         {45641.5, 2024, 12, 15, 12, 0, 0, 0},
      {kMinDateTime, 1, 1, 1, 0, 0, 0, 1},       {2958465.0, 9999, 12, 31, 0, 0, 0, 5},
      {0.99999999999, 1899, 12, 31, 0, 0, 0, 0},  // rounds to the next midnight
  };
  for (const auto& c : cases) {
    rDateTimeParts p;
    // Stops the test on failure, as the parts compared next would not be valid.
    ASSERT_TRUE(DecodeDateTime(c.v, p)) << c.v;
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.DayOfWeek}),
              (std::array{c.y, c.m, c.d, c.h, c.n, c.s, c.dow}))
        << c.v;
  }
  rDateTimeParts p;
  // The upper limit is exclusive: kMaxDateTime is refused, while 2958465, the last day of 9999,
  // was decoded above. kMinDateTime itself is valid. NaN compares false with everything, so the
  // range check has to reject it too.
  for (double bad : {kMaxDateTime, kMinDateTime - 1, 1e300, -1e300, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(DecodeDateTime(bad, p)) << bad;
  }
}

TEST(TextCompare, SameTextAndUpper) {
  // Case is ignored beyond ASCII as well: ö matches Ö. The ß has no other form here and stays a
  // single letter.
  EXPECT_TRUE(
      SameText("Gr\xC3\xB6\xC3\x9F"
               "e",
               "GR\xC3\x96\xC3\x9F"
               "E"));
  EXPECT_FALSE(SameText("abc", "ab"));
  // The byte 0xFF is not valid UTF-8 and is passed through unchanged.
  EXPECT_EQ(UpperText("gr\xC3\xB6\xC3\x9F"
                      "e\xFF"),
            "GR\xC3\x96\xC3\x9F"
            "E\xFF");
}

// Texts of ASCII characters take a shortcut; a common non-ASCII first letter sends the same
// texts through the general comparison, which must give the same order.
TEST(TextCompare, AsciiTextsOrderAsAllOthers) {
  // Letters in both cases, a digit, a space and punctuation. All texts of up to three of these
  // make 1 + 8 + 64 + 512 = 585, so the loops below compare 342225 pairs.
  const std::string alphabet = "aAbB1 -~";
  std::vector<std::string> texts = {""};
  for (std::size_t len = 1; len <= 3; ++len) {
    // New texts are collected apart, since adding to texts inside the loop over it would
    // invalidate the iteration. The length test extends only the texts of the previous round,
    // which avoids duplicates.
    std::vector<std::string> next;
    for (const std::string& t : texts)
      if (t.size() == len - 1)
        for (char c : alphabet) next.push_back(t + c);
    texts.insert(texts.end(), next.begin(), next.end());
  }
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const int fast = CompareLocaleText(a, b);
      // An assertion rather than an expectation, so a broken order stops at the first pair instead
      // of printing thousands.
      ASSERT_EQ(fast, CompareLocaleText("\xC3\xA9" + a, "\xC3\xA9" + b)) << '"' << a << "\" \"" << b << '"';
      ASSERT_EQ(fast, -CompareLocaleText(b, a));
    }
  }
  // Base letters are compared over the whole text first and case only breaks a tie, where the
  // first difference decides: "aB" is before "Ab". "Ab" is before "abc" because it is shorter,
  // before case is looked at.
  EXPECT_EQ(CompareLocaleText("ab", "Ab"), -1);
  EXPECT_EQ(CompareLocaleText("aB", "Ab"), -1);
  EXPECT_EQ(CompareLocaleText("Ab", "abc"), -1);
  // Digits are compared as characters, not as numbers: 9 is above 1, so "Stadt 9" follows "Stadt
  // 10".
  EXPECT_EQ(CompareLocaleText("Stadt 9", "Stadt 10"), 1);
}
