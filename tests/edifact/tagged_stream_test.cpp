/*
 * Tests the tagged binary stream and the text table stored in it. Values are written to a string
 * in memory, compared byte by byte with the expected tags and lengths, and read back, also through
 * the compressing sink and source. The text table tests cover its joined, quoted form, its index
 * rules, and a packed form read directly from foreign memory. Strings handed out by a table are
 * also checked for keeping their address, both while it grows and when several threads ask at
 * once.
 */
#include "edifact/tagged_stream.h"

#include <gtest/gtest.h>

#include "edifact/text_table.h"

#include <span>
#include <thread>
#include <vector>
#include "test_support.h"

using namespace velmora::edifact;
using velmora::test::tStringSink;
using velmora::test::tStringSource;

namespace {

// The writer has to be destroyed before the sink is read, which the inner block ensures: the
// callbacks do not flush, so its last bytes may arrive only then.
std::string Written(const std::function<void(tTaggedWriter&)>& f) {
  tStringSink sink;
  {
    tTaggedWriter w(sink);
    f(w);
  }
  return sink.Data;
}

}  // namespace

TEST(TaggedStream, IntegersUseTheSmallestForm) {
  struct Case {
    std::int32_t value;
    std::string bytes;
  };
  // The tag tells the width: 0x02 one byte, 0x03 two, 0x04 four, signed and with the low byte
  // first. 128 no longer fits a signed byte and becomes 03 80 00. Expected bytes containing a zero
  // need an explicit length, or the string would end there.
  const Case cases[] = {
      {0, std::string("\x02\x00", 2)},
      {-128, "\x02\x80"},
      {127, "\x02\x7f"},
      {128, std::string("\x03\x80\x00", 3)},
      {-32768, std::string("\x03\x00\x80", 3)},
      {32768, std::string("\x04\x00\x80\x00\x00", 5)},
      {-1, "\x02\xff"},
  };
  for (const auto& c : cases) {
    std::string b = Written([&](tTaggedWriter& w) { w.WriteInteger(c.value); });
    EXPECT_EQ(b, c.bytes) << c.value;
    tStringSource src(b);
    tTaggedReader r(src);
    EXPECT_EQ(r.ReadInteger(), c.value);
  }
}

TEST(TaggedStream, StringForms) {
  // ASCII as 0x06, empty as 0x12 with length 0, anything else UTF-8 (0x14).
  EXPECT_EQ(Written([](tTaggedWriter& w) { w.WriteString("UNH"); }), "\x06\x03UNH");
  // Tag plus a four-byte length of zero, five bytes in all.
  EXPECT_EQ(Written([](tTaggedWriter& w) { w.WriteString(""); }), std::string("\x12\0\0\0\0", 5));
  // The length of the UTF-8 form counts bytes, not characters: one letter, length 2.
  EXPECT_EQ(Written([](tTaggedWriter& w) { w.WriteString("\xC3\xA4"); }), std::string("\x14\x02\0\0\0\xC3\xA4", 7));
  // The short form has a one-byte length, so 256 characters no longer fit although they are all
  // ASCII.
  EXPECT_EQ(Written([](tTaggedWriter& w) { w.WriteString(std::string(256, 'x')); })[0], '\x14');

  // Every string form reads back; 8-bit strings are Latin-1, 0x12 is UTF-16LE.
  std::string in = std::string("\x06\x02\x41\xE4", 4) + std::string("\x0C\x01\0\0\0B", 6) +
                   std::string("\x12\x02\0\0\0\xAC\x20\x41\x00", 9) + std::string("\x14\x01\0\0\0C", 6);
  // For 0x12 the length counts UTF-16 units: length 2 covers four bytes, AC 20 for the euro sign
  // and 41 00 for A. The form 0x0C differs from 0x06 by its four-byte length.
  tStringSource src(in);
  tTaggedReader r(src);
  EXPECT_EQ(r.ReadString(), "A\xC3\xA4");
  EXPECT_EQ(r.ReadString(), "B");
  EXPECT_EQ(r.ReadString(),
            "\xE2\x82\xAC"
            "A");
  EXPECT_EQ(r.ReadString(), "C");
}

TEST(TaggedStream, LongStringsOfEveryFormReadWhole) {
  // Longer than the reader's first buffer and its first steps: read across many of both.
  const std::uint32_t n = 300001;
  // Copies the number in the byte order of the machine, which matches the stream on little-endian
  // hosts.
  auto length = [](std::uint32_t k) { return std::string(reinterpret_cast<const char*>(&k), 4); };
  std::string latin1(n, '\xE4'), utf16, utf8Expected, latin1Expected;
  // Alternating one-byte and three-byte results make the UTF-8 size differ from the input: 150001
  // times A and 150000 euro signs give 600001 bytes from 600002.
  for (std::uint32_t i = 0; i < n; ++i) {
    utf16 += i % 2 ? std::string("\xAC\x20", 2) : std::string("A\0", 2);
    utf8Expected += i % 2 ? "\xE2\x82\xAC" : "A";
    latin1Expected += "\xC3\xA4";
  }
  const std::string utf8(n, 'u');
  const std::string in = "\x0C" + length(n) + latin1 + "\x12" + length(n) + utf16 + "\x14" + length(n) + utf8;
  tStringSource src(in);
  tTaggedReader r(src);
  EXPECT_EQ(r.ReadString(), latin1Expected);
  EXPECT_EQ(r.ReadString(), utf8Expected);
  EXPECT_EQ(r.ReadString(), utf8);
  // Position counts the bytes consumed by reads, so after the last string it equals the input
  // size, three five-byte heads included.
  EXPECT_EQ(r.Position(), in.size());
}

TEST(TaggedStream, BooleansAndReaderErrors) {
  tStringSource src(std::string("\x09\x08\x07", 3));
  tTaggedReader r(src);
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());  // anything but 0x09 is false

  struct Case {
    std::string bytes;
    bool integer;
    const char* text;
  };
  const Case errors[] = {
      {"\x06\x01"
       "A",
       true, "Integer expected"},
      {"\x02", true, "Unexpected end"},
      {"\x04\x01\x02", true, "Unexpected end"},
      {"\x02\x05", false, "String expected"},
      {"\x14\x09\0\0\0abc", false, "Unexpected end"},
      {std::string("\x14\0\0\0\x30"
                   "abc",
                   8),
       false, "Unexpected end"},  // 800 MB announced, 3 bytes there
  };
  // Each case gets its own source and reader, as a failed read leaves the stream in the middle of
  // a value.
  for (const auto& c : errors) {
    tStringSource s(c.bytes);
    tTaggedReader rd(s);
    try {
      if (c.integer) {
        rd.ReadInteger();
      } else {
        rd.ReadString();
      }
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const tReaderError& e) {
      // Only part of the message is compared, since the reader may add details to it.
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

TEST(TaggedStream, DeflateInflateRoundTrip) {
  tStringSink file;
  std::string payload;
  // A pattern repeating every seven characters, long enough to pass through the stream in many
  // pieces.
  for (int i = 0; i < 200000; ++i) payload += static_cast<char>('a' + i % 7);
  {
    tDeflateSink deflater(file);
    tTaggedWriter w(deflater);
    w.WriteInteger(1);
    w.WriteUtf8String(payload);
    // The order matters: the writer must hand its remaining bytes to the deflater before Finish
    // ends the compressed stream.
    w.Flush();
    deflater.Finish();
    // Counts uncompressed bytes: two for the integer, five for tag and length of the string, then
    // the payload.
    EXPECT_EQ(deflater.TotalIn(), 2 + 5 + payload.size());
  }
  EXPECT_EQ(static_cast<unsigned char>(file.Data[0]), 0x78);  // standard zlib header
  tStringSource src(file.Data);
  tInflateSource inflater(src);
  tTaggedReader r(inflater);
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_EQ(r.ReadString(), payload);
}

TEST(TextTable, JoinedForm) {
  using V = std::vector<std::string>;
  struct Case {
    std::string joined;
    V texts;
  };
  const Case cases[] = {
      {"", V{}},
      {"a", V{"a"}},
      {"a\x16", V{"a", ""}},  // a trailing delimiter adds an empty text
      {"a\x16\x16"
       "b",
       V{"a", "", "b"}},  // adjacent delimiters keep the empty text
      {"\"\"\"A\"\" is the highest priority\"", V{"\"A\" is the highest priority"}},
      {"\"x\x16y\"\x16z", V{"x\x16y", "z"}},  // the delimiter inside quotes
      {"line1\r\nline2\x16q", V{"line1\r\nline2", "q"}},
      {std::string("\"n\0l\"", 5), V{std::string("n\0l", 3)}},
  };
  // The round trip compares the texts, not the joined strings, so Join is free to choose its
  // quoting. The empty list is tested with Split only.
  for (const auto& c : cases) {
    EXPECT_EQ(tTextTable::Split(c.joined), c.texts) << c.joined;
    if (!c.texts.empty()) {
      EXPECT_EQ(tTextTable::Split(tTextTable::Join(c.texts)), c.texts) << c.joined;
    }
  }
  // Only texts with a quote, the delimiter or NUL are quoted.
  EXPECT_EQ(tTextTable::Join({"a b", "\"q\""}), "a b\x16\"\"\"q\"\"\"");
}

TEST(TextTable, IndexesAndLookups) {
  tTextTable t;
  EXPECT_EQ(t.GetOrCreate("Alpha"), 0);
  EXPECT_EQ(t.GetOrCreate("alpha"), 1);  // case-sensitive
  EXPECT_EQ(t.GetOrCreate("Alpha"), 0);
  // Counts the three calls above: two created a text and one found an existing one.
  EXPECT_EQ(t.Info(), "Found 1 New 2");
  EXPECT_EQ(t.GetAndCheck(1), "alpha");
  // An index outside the table, below or above, gives an empty text instead of an error.
  EXPECT_EQ(t.GetAndCheck(-1), "");
  EXPECT_EQ(t.GetAndCheck(t.Count()), "");

  // After a load the look-up index is rebuilt; for a duplicate text the last index wins.
  tStringSink sink;
  {
    tTaggedWriter w(sink);
    w.WriteInteger(1);
    w.WriteUtf8String("x\x16y\x16x");
  }
  tStringSource src(sink.Data);
  tTaggedReader r(src);
  t.Load(r);
  ASSERT_EQ(t.Count(), 3);
  t.RestoreIdx();
  // "x" stands at 0 and 2, and the later index is returned. The new "z" then goes to the end at 3.
  EXPECT_EQ(t.GetOrCreate("x"), 2);
  EXPECT_EQ(t.GetOrCreate("z"), 3);

  // The bytes 02 02 are the integer 2, a table version that Load refuses.
  tStringSource bad(std::string("\x02\x02", 2));
  tTaggedReader rb(bad);
  EXPECT_THROW(
      {
        try {
          t.Load(rb);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Version 1 erwartet");
          // Thrown again so that the outer check still sees the exception after the message has
          // been compared.
          throw;
        }
      },
      std::runtime_error);
}

// The packed form is read in place and only for the data it was made for; adding texts to
// it copies them out first, and strings handed out stay where they are.
TEST(TextTable, PackedFormReadInPlace) {
  tTextTable t;
  const std::vector<std::string> texts = {"Alpha",
                                          "",
                                          "x\x16y",
                                          "\"q\"",
                                          "\xC3\x9C"
                                          "ber",
                                          std::string("n\0l", 3)};
  for (const auto& s : texts) t.GetOrCreate(s);
  // The three numbers are stored with the texts, and UsePacked must be given the same ones to
  // accept the data. The table reads from this memory, so it has to outlive the table using it.
  const std::string packed = t.Pack(3, 1000, 100);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed.data());
  const std::span<const std::uint8_t> span(bytes, packed.size());

  tTextTable p;
  std::string decreasing = packed;
  decreasing[32] = 9;  // the first text would end past the second
  const auto* dec = reinterpret_cast<const std::uint8_t*>(decreasing.data());
  struct Bad {
    std::span<const std::uint8_t> bytes;
    std::uint32_t releases;
    std::uint64_t data, table;
  };
  // The first three differ from the packed numbers by one each, the next two are cut short, and
  // the last has the altered text end.
  for (const Bad& b : {Bad{span, 4, 1000, 100}, Bad{span, 3, 1001, 100}, Bad{span, 3, 1000, 99},
                       Bad{span.first(span.size() - 1), 3, 1000, 100}, Bad{span.first(20), 3, 1000, 100},
                       Bad{{dec, decreasing.size()}, 3, 1000, 100}}) {
    EXPECT_FALSE(p.UsePacked(b.bytes, b.releases, b.data, b.table));
    // A refused form leaves the table empty, which is why the same object can take the good data
    // afterwards.
    EXPECT_EQ(p.Count(), 0);
  }
  ASSERT_TRUE(p.UsePacked(span, 3, 1000, 100));
  ASSERT_EQ(p.Count(), static_cast<int>(texts.size()));
  for (int i = 0; i < p.Count(); ++i) {
    EXPECT_EQ(p.GetAndCheck(i), texts[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(p.View(i), texts[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(p.View(p.Count()), "");

  const std::string& kept = p.GetAndCheck(0);
  // Index 2 shows that look-ups also find texts that came from the packed form; the new text
  // follows the six existing ones as index 6.
  EXPECT_EQ(p.GetOrCreate("x\x16y"), 2);
  EXPECT_EQ(p.GetOrCreate("new"), 6);
  for (int i = 0; i < 300; ++i) p.GetOrCreate("t" + std::to_string(i));
  // Compares addresses: after 301 additions the first string has not moved, so references held by
  // callers remain valid. The added t0 to t299 occupy 7 to 306.
  EXPECT_EQ(&p.GetAndCheck(0), &kept);
  EXPECT_EQ(kept, "Alpha");
  EXPECT_EQ(p.GetAndCheck(6), "new");
  EXPECT_EQ(p.GetAndCheck(306), "t299");

  // Saved and loaded it is the same table.
  tStringSink sink;
  {
    tTaggedWriter w(sink);
    p.Save(w);
  }
  tStringSource src(sink.Data);
  tTaggedReader r(src);
  tTextTable q;
  q.Load(r);
  ASSERT_EQ(q.Count(), p.Count());
  // Reading by index is enough here, so the look-up index is not rebuilt after the load.
  for (int i = 0; i < q.Count(); ++i) EXPECT_EQ(q.View(i), p.View(i)) << i;
}

// Threads asking for the same texts at once get one string per text.
TEST(TextTable, StringsMadeOnceForAllThreads) {
  tTextTable t;
  for (int i = 0; i < 2000; ++i) t.GetOrCreate("text " + std::to_string(i));
  const std::string packed = t.Pack(1, 2, 3);
  tTextTable p;
  ASSERT_TRUE(p.UsePacked({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()}, 1, 2, 3));
  // One list per thread, all created before the threads start: no list is shared, and the
  // references captured below stay valid.
  std::vector<std::vector<const std::string*>> seen(4);
  std::vector<std::thread> threads;
  for (auto& s : seen) {
    threads.emplace_back([&p, &s] {
      // Keeps addresses instead of copies, so that two strings with equal content can be told
      // apart later.
      for (int i = 0; i < p.Count(); ++i) s.push_back(&p.GetAndCheck(i));
    });
  }
  // All threads must have finished before their lists are read.
  for (auto& th : threads) th.join();
  for (int i = 0; i < p.Count(); ++i) {
    EXPECT_EQ(*seen[0][static_cast<std::size_t>(i)], "text " + std::to_string(i));
    // Pointer comparison: each thread must have received the very same string object for an index.
    for (const auto& s : seen) EXPECT_EQ(s[static_cast<std::size_t>(i)], seen[0][static_cast<std::size_t>(i)]);
  }
}
