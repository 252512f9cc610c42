/*
 * Tests the release database from three directions: releases built from source structures, data
 * files written value by value, and release lists filled by hand. Built releases are saved, loaded
 * back and compared, down to which definitions are shared by pointer between a base release and
 * the one on top of it. Hand-written files are compressed and loaded from memory to reach one load
 * error each, or record forms the writer does not produce. The remaining tests damage a good file,
 * import custom code lists, and compare the two ways of finding a release by version and release
 * number.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "dircompile/release_builder.h"
#include "edifact/edifact.h"
#include "edifact/text_table.h"
#include "support/temp_dir.h"
#include "test_support.h"

using namespace velmora::edifact;
using namespace velmora::dircompile;
using velmora::test::Bytes;
using velmora::test::Deflate;
using velmora::test::tStringSink;

namespace {

namespace fs = std::filesystem;

// A file in this process's own temporary folder.
fs::path TempPath(const std::string& name) {
  // The folder is shared by the whole process, so each test needs its own file name here; the
  // tests below also remove their file when they are done with it.
  return velmora::test::ProcessTempDir().Path() / name;
}

// Compresses the raw bytes first, because the loader expects a deflated stream; the raw data may
// stop right after the block that should fail.
void ExpectLoadError(const std::string& raw, const std::string& text) {
  tEDIFact db;
  std::string z = Deflate(raw);
  try {
    db.LoadFromMemory(Bytes(z));
    // Reached only if the load went through. It records a failure without throwing, so the handler
    // below does not run as well.
    ADD_FAILURE() << "no error, expected: " << text;
  } catch (const std::exception& e) {
    // Compares the whole message, so wording, spacing and language of the loader's texts are all
    // fixed by these tests.
    EXPECT_EQ(std::string(e.what()), text);
  }
}

// Writes data files value by value, for the cases the writer never produces.
struct tRawFile {
  // Must stay declared before the writer: members are built in this order, and the writer's
  // initializer already uses the sink. Each step below appends its block and returns the object,
  // so the order of a chain is the order in the file.
  tStringSink sink;
  std::unique_ptr<tTaggedWriter> w = std::make_unique<tTaggedWriter>(sink);

  // The release count is written as given and not checked against the blocks that follow, so a
  // file meant to load completely needs exactly that many releases.
  tRawFile& Header(int releases, int fileVersion = 1) {
    w->WriteInteger(fileVersion);
    // From here the text table: its own version, then all texts in one string. 0x16 separates
    // them, so index 0 is "Name" and index 1 is "Text", the indexes the records below use.
    w->WriteInteger(1);
    w->WriteUtf8String(
        "Name\x16"
        "Text");
    w->WriteInteger(1);
    w->WriteInteger(releases);
    return *this;
  }
  // The version steers the layout as well as being written: a version 1 record has no VDA flag.
  // The base is given by name, and an empty name stands for none.
  tRawFile& Release(int version, const std::string& name, const std::string& base, bool vda = false) {
    w->WriteInteger(version);
    w->WriteString(name);
    w->WriteInteger(96);
    w->WriteString("A");
    w->WriteString(".96A");
    if (version >= 2) w->WriteBoolean(vda);
    w->WriteString(base);
    w->WriteInteger(1);
    w->WriteString("EDED.96A");
    return *this;
  }
  tRawFile& Elements(std::vector<int> nos, int version = 1) {
    w->WriteInteger(version);
    w->WriteInteger(static_cast<int>(nos.size()));
    for (int no : nos) {
      // Records go out as the raw memory of the struct, without tags, so the struct's layout is
      // part of the file format. An empty list writes the count 0 and no record bytes.
      rED rec;
      rec.fNo = no;
      rec.fNameIdx = 0;
      rec.fType = etAN;
      rec.fMax = 35;
      w->WriteRaw(&rec, sizeof rec);
    }
    return *this;
  }
  tRawFile& Codes(std::vector<int> elementNos, int version = 1) {
    w->WriteInteger(version);
    w->WriteInteger(static_cast<int>(elementNos.size()));
    for (int no : elementNos) {
      rCD rec;
      rec.fElementNo = no;
      // Index 1 of the header's text table, so the value of each code reads "Text".
      rec.fValueIdx = 1;
      w->WriteRaw(&rec, sizeof rec);
    }
    return *this;
  }
  // The code is a number, not the printed name: 1002 is reported as C002 in the error test below.
  // Each element number is followed by a flag.
  tRawFile& Composites(std::vector<std::pair<int, std::vector<int>>> comps, int version = 1) {
    w->WriteInteger(version);
    w->WriteInteger(static_cast<int>(comps.size()));
    for (auto& [code, elements] : comps) {
      w->WriteInteger(code);
      w->WriteInteger(0);
      w->WriteInteger(-1);
      w->WriteInteger(0);
      w->WriteInteger(static_cast<int>(elements.size()));
      for (int e : elements) {
        w->WriteInteger(e);
        w->WriteBoolean(true);
      }
    }
    return *this;
  }
  // entries: element number and composite code per position
  tRawFile& Segments(std::vector<std::pair<int, std::vector<std::pair<int, int>>>> segs) {
    w->WriteInteger(1);
    w->WriteInteger(static_cast<int>(segs.size()));
    for (auto& [tag, entries] : segs) {
      w->WriteInteger(tag);
      w->WriteInteger(0);
      w->WriteInteger(-1);
      w->WriteInteger(0);
      w->WriteInteger(static_cast<int>(entries.size()));
      for (auto [el, comp] : entries) {
        w->WriteBoolean(false);
        w->WriteInteger(el);
        w->WriteInteger(comp);
      }
    }
    return *this;
  }
  // Completes a release with an empty message directory: version 1, count 0. Without it a
  // following release would be read from the wrong position.
  tRawFile& NoMessages() {
    w->WriteInteger(1);
    w->WriteInteger(0);
    return *this;
  }
  // Flushes first, since bytes still held by the writer would be missing from the sink. Inside
  // this struct the name hides the free helper Bytes, which the tests apply to the compressed
  // string.
  std::string Bytes() {
    w->Flush();
    return sink.Data;
  }
};

// Ref(7) gives {0, 7, 9}, the value the round-trip test expects back on element 1001.
sSourceRef Ref(int line) {
  return sSourceRef{0, line, line + 2};
}

// A small base release and one release that builds on it.
sRelease BaseFixture() {
  // Composites and segments are deliberately usable as an ordering check: S009 stands before S001
  // and UNT before UNH, while the loaded directory is expected to start with S001.
  sRelease r;
  r.Name = "Base";
  r.Year = -1;
  r.Revision = "1";
  r.IsBase = true;
  r.Files = {{"service/SDED", ""}};
  r.Elements = {{1, "Syntax identifier", "Coded identification", "", eElementType::A, false, 0, 4, Ref(1)},
                {2, "Syntax version number", "", "", eElementType::N, false, 0, 1, Ref(5)},
                {62, "Message reference number", "", "", eElementType::AN, false, 0, 14, Ref(9)},
                {65, "Message type", "", "", eElementType::AN, false, 0, 6, Ref(13)},
                {74, "Number of segments in a message", "", "", eElementType::N, false, 0, 6, Ref(17)}};
  r.Codes = {{1, "UNOA", "UN/ECE level A", "Basic \"A\" set", Ref(20)}, {1, "UNOB", "UN/ECE level B", "", Ref(24)}};
  r.Composites = {{"S009", "MESSAGE IDENTIFIER", "", {{65, true}}, Ref(30)},
                  {"S001", "SYNTAX IDENTIFIER", "", {{1, true}, {2, true}}, Ref(28)}};
  // An entry names an element by number with an empty composite, or a composite by code with -1 as
  // the element number.
  r.Segments = {{"UNT", "MESSAGE TRAILER", "To end a message", {{true, 74, ""}, {true, 62, ""}}, Ref(40)},
                {"UNH", "MESSAGE HEADER", "To start a message", {{true, 62, ""}, {true, -1, "S009"}}, Ref(36)}};
  sMessage contrl{"CONTRL", "Syntax and service report message", "4", "1", {}, Ref(50)};
  contrl.Entries = {{"UNH", -1, "Message header", true, 1, eSection::Undef, -1},
                    {"UNT", -1, "Message trailer", true, 1, eSection::Undef, -1}};
  r.Messages = {contrl};
  return r;
}

// Depends on the base fixture: UNH and UNT in the message, and element 1 in the code list, are
// defined only there. Elements and codes are listed out of order, 1004 before 1001 and 220 before
// 105.
sRelease ReleaseFixture() {
  sRelease r;
  r.Name = "D.96A";
  r.Year = 96;
  r.Revision = "A";
  r.Suffix = ".96A";
  r.Files = {{"D.96A/EDED.96A", ""}, {"D.96A/ORDERS_D.96A", ""}};
  r.Elements = {{1004, "Document/message number", "", "", eElementType::AN, false, 0, 35, Ref(3)},
                {1001, "Document/message name, coded", "Identifier", "A note", eElementType::AN, false, 0, 3, Ref(7)},
                {1153, "Reference qualifier", "", "", eElementType::AN, false, 0, 3, Ref(11)}};
  r.Codes = {{1001, "220", "Order", "Document/message by means of which a buyer initiates a transaction", Ref(60)},
             {1001, "105", "Purchase order", "", Ref(64)},
             {1, "UNOZ", "Added to a base element", "", Ref(70)}};
  r.Composites = {{"C002", "DOCUMENT/MESSAGE NAME", "Identification", {{1001, false}}, Ref(80)}};
  // Element 9999 is defined in neither release. It produces the single warning counted in
  // BuildFixture and leaves an entry without element or composite.
  r.Segments = {
      {"BGM", "BEGINNING OF MESSAGE", "To indicate the type", {{false, -1, "C002"}, {false, 1004, ""}}, Ref(90)},
      {"RFF", "REFERENCE", "", {{true, 1153, ""}, {false, 9999, ""}}, Ref(95)}};
  sMessage orders{"ORDERS", "Purchase order message", "D", "96A", {}, sSourceRef{1, 10, 30}};
  // The last value of an entry is the index of its parent in this same list, -1 for the top level.
  // RFF at index 5 has parent 4, group 2, whose parent is 2, group 1. Inserting or removing an
  // entry shifts these indexes.
  orders.Entries = {{"UNH", -1, "Message header", true, 1, eSection::Header, -1},
                    {"BGM", -1, "Beginning of message", true, 1, eSection::Header, -1},
                    {"", 1, "Segment group 1", false, 10, eSection::Header, -1},
                    {"RFF", -1, "Reference", true, 1, eSection::Header, 2},
                    {"", 2, "Segment group 2", false, 5, eSection::Header, 2},
                    {"RFF", -1, "Reference", true, 1, eSection::Header, 4},
                    {"UNT", -1, "Message trailer", true, 1, eSection::Summary, -1}};
  r.Messages = {orders};
  return r;
}

// The base has to be added before the second build, which takes it from the list through Base().
// Both builds append to the same warnings, so the count covers the two together.
void BuildFixture(tEDIFact& db) {
  std::vector<std::string> warnings;
  db.Releases.Add(BuildRelease(BaseFixture(), nullptr, warnings));
  db.Releases.Add(BuildRelease(ReleaseFixture(), db.Releases.Base(), warnings));
  EXPECT_EQ(warnings.size(), 1u);  // RFF names element 9999
  // Selects the newest release as current, the same choice the round-trip test expects from a
  // load.
  db.Release = db.Releases.Last();
}

}  // namespace

TEST(ReleaseDatabase, SaveThenLoadKeepsDefinitionsTextsAndLinks) {
  fs::path file = TempPath("fixture.dat");
  {
    // The writing database lives only in this block, so everything checked afterwards can come
    // only from the file.
    tEDIFact db;
    BuildFixture(db);
    std::vector<std::string> log;
    db.OnLog = [&](const std::string& s) { log.push_back(s); };
    db.Save(file.string());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Save to file " + file.string());
    // The sizes themselves depend on the compression, so only the start of the line and the label
    // between the two numbers are checked.
    EXPECT_EQ(log[1].rfind("Size: ", 0), 0u);
    EXPECT_NE(log[1].find(" kB   Size_comp.: "), std::string::npos);
    db.Clear();
  }
  tEDIFact db;
  std::vector<std::string> log;
  db.OnLog = [&](const std::string& s) { log.push_back(s); };
  db.Load(file.string());
  fs::remove(file);
  EXPECT_EQ(log, std::vector<std::string>{"Load file " + file.string()});

  ASSERT_EQ(db.Releases.Count(), 2);
  tRelease& base = *db.Releases[0];
  tRelease& rel = *db.Releases[1];
  // Loading selects the last release in the file as the current one.
  EXPECT_EQ(db.Release, &rel);
  EXPECT_TRUE(base.IstBase);
  EXPECT_FALSE(rel.IstBase);
  EXPECT_EQ(rel.Base, &base);
  EXPECT_EQ(rel.Files, (std::vector<std::string>{"D.96A/EDED.96A", "D.96A/ORDERS_D.96A"}));

  // Own definitions plus the base's, shared.
  EXPECT_EQ(rel.ElementDirectory.Count(), 8);
  EXPECT_EQ(rel.ElementDirectory.GetElementNo(1), base.ElementDirectory.GetElementNo(1));
  EXPECT_TRUE(rel.ElementDirectory.GetElementNo(1)->Based);
  tElementDefinition* e1001 = rel.ElementDirectory.GetElementNo(1001);
  EXPECT_FALSE(e1001->Based);
  EXPECT_EQ(e1001->Name(), "Document/message name, coded");
  EXPECT_EQ(e1001->Note(), "A note");
  // Type AN with a maximum of 3 and no fixed length is shown as AN..3.
  EXPECT_EQ(e1001->TypeStr(), "AN..3");
  EXPECT_EQ(e1001->Ref(), (tRef{0, 7, 9}));
  ASSERT_EQ(e1001->CodeLists.size(), 2u);
  EXPECT_EQ(e1001->CodeLists[0]->Value(), "105");  // sorted by value
  EXPECT_EQ(e1001->GetCodeList("220")->Name(), "Order");

  // A release's code for a base element is linked but not attached to the shared element.
  tElementDefinition* e1 = base.ElementDirectory.GetElementNo(1);
  std::vector<std::string> baseCodes;
  // Only UNOA and UNOB may appear. UNOZ belongs to the later release, and attaching it to the
  // shared element would make it show up in the base release too.
  e1->AssignCodeLists(baseCodes);
  EXPECT_EQ(baseCodes, (std::vector<std::string>{"UNOA", "UNOB"}));
  EXPECT_EQ(e1->CodeLists[0]->Description(), "Basic \"A\" set");
  // Two codes from the base and three own ones. UNOZ sits at index 2 and points to the shared
  // element 1, although that element's own list leaves it out.
  EXPECT_EQ(rel.CodeListDirectory.Count(), 5);
  EXPECT_EQ(rel.CodeListDirectory[2]->Value(), "UNOZ");
  EXPECT_EQ(rel.CodeListDirectory[2]->Element, e1);

  // Index 0 is S001, which the fixture lists second, so the directory is ordered by code.
  EXPECT_EQ(base.CompositeDirectory[0]->ElementsAsText(), "0001(M), 0002(M)");
  tSegmentDefinition* bgm = rel.SegmentDirectory.GetSegmentByTag("BGM");
  EXPECT_EQ(bgm->EntriesAsText(), "C002, 1004");
  EXPECT_EQ(bgm->Func(), "To indicate the type");
  EXPECT_EQ(bgm->Release, &rel);
  tSegmentDefinition* rff = rel.SegmentDirectory.GetSegmentByTag("RFF");
  // The unknown element 9999 survives saving and loading as a position with both pointers null;
  // code walking the entries has to expect that.
  EXPECT_TRUE(rff->Entries[1].Element == nullptr && rff->Entries[1].Composite == nullptr);
  EXPECT_EQ(rel.SegmentDirectory.GetSegmentByTag("UNH"), base.SegmentDirectory.GetSegmentByTag("UNH"));
  EXPECT_EQ(base.SegmentDirectory.GetSegmentByTag("UNH")->Release, &base);  // its owner, not the release read last

  // The message directory is written whole: the release holds its own copy of CONTRL.
  ASSERT_EQ(rel.MessageDirectory.Count(), 2);
  EXPECT_EQ(rel.MessageDirectory.LookupMessageName("CONTRL")->Release, &rel);
  EXPECT_EQ(base.MessageDirectory.LookupMessageName("CONTRL")->Release, &base);
  tMessageDefinition* orders = rel.MessageDirectory.LookupMessageName("ORDERS");
  EXPECT_EQ(orders->Release, &rel);
  // Groups have no tag and appear as SG with their number, in file order and without showing the
  // nesting.
  EXPECT_EQ(orders->EntriesAsText(), "UNH, BGM, SG1, RFF, SG2, RFF, UNT");
  EXPECT_EQ(orders->Ref, (tRef{1, 10, 30}));
  EXPECT_EQ(orders->Version(), "D");
  EXPECT_EQ(orders->Rel(), "96A");
  const auto& en = orders->Entries;
  // Direct children only: group 1 holds RFF at index 3 and group 2 at index 4, while the RFF at
  // index 5 belongs to group 2. The casts are needed because Entries is bound as const here and
  // Childs hands out non-const pointers.
  EXPECT_EQ(en[2].Childs().ToVector(),
            (std::vector<tMessageEntry*>{const_cast<tMessageEntry*>(&en[3]), const_cast<tMessageEntry*>(&en[4])}));
  EXPECT_TRUE(en[3].Childs().empty());
  EXPECT_EQ(en[5].Parent(), &en[4]);
  EXPECT_EQ(en[3].Parent(), &en[2]);
  EXPECT_EQ(en[6].Parent(), nullptr);
  // The level counts the enclosing groups: index 5 lies in group 2, which lies in group 1.
  EXPECT_EQ(en[5].Level, 2);
  EXPECT_EQ(en[4].Max, 5);
  EXPECT_EQ(en[6].Section, tMessageSection::Summary);
  // This release defines no UNT of its own, so the entry is linked to the base's segment.
  EXPECT_EQ(en[6].Segment, base.SegmentDirectory.GetSegmentByTag("UNT"));
  EXPECT_EQ(orders->FirstSegment()->Tag(), "UNH");
  EXPECT_EQ(en[2].Description(), "Segment group 1");
}

// Each case uses a new tRawFile, because Bytes returns everything written so far. Most chains end
// at the block that fails; what precedes it must be valid, or an earlier error would be reported.
TEST(ReleaseDatabase, LoadFailuresCarryTheirTexts) {
  tRawFile v2;
  ExpectLoadError(v2.Header(1, 2).Bytes(), "Datei-Version 1 erwartet, aber 2 gefunden!");
  tRawFile base;
  // The release names a base, but the file holds no release before it that could be one.
  ExpectLoadError(
      base.Header(1).Release(2, "X", "Base").Elements({}).Codes({}).Composites({}).Segments({}).NoMessages().Bytes(),
      "Base Release erwartet");
  tRawFile rv;
  // Version 3 records are those of the service directories of other syntax versions.
  ExpectLoadError(rv.Header(1).Release(4, "X", "").Bytes(), "Datei-Version 1oder 2 erwartet, aber 4 gefunden!");
  tRawFile ev;
  ExpectLoadError(ev.Header(1).Release(2, "X", "").Elements({1}, 2).Bytes(), "Ver 1 erwartet");
  tRawFile cv;
  ExpectLoadError(cv.Header(1).Release(2, "X", "").Elements({1}).Codes({1}, 2).Bytes(), "Version 1 erwartet!");
  tRawFile unknownCodeElement;
  // The code refers to element 77, while the file defines only element 1.
  ExpectLoadError(unknownCodeElement.Header(1).Release(2, "X", "").Elements({1}).Codes({77}).Bytes(),
                  "CodeList-Lookup to Elements; Element No 77 not found ");
  tRawFile compv;
  ExpectLoadError(compv.Header(1).Release(2, "X", "").Elements({1}).Codes({}).Composites({}, 3).Bytes(),
                  "Version 1 expected");
  tRawFile comp;
  // Element 1 resolves and element 9 does not, so the message names the second of the two.
  ExpectLoadError(comp.Header(1).Release(2, "X", "").Elements({1}).Codes({}).Composites({{1002, {1, 9}}}).Bytes(),
                  "Composite C002, lookup for element: 9 failed!");
  tRawFile seg;
  // An unknown composite stops the load, whereas an unknown element in a segment is accepted, as
  // the next test shows.
  ExpectLoadError(seg.Header(1)
                      .Release(2, "X", "")
                      .Elements({1})
                      .Codes({})
                      .Composites({})
                      .Segments({{tSegmentDefinition::StrToTag("BGM"), {{-1, 1999}}}})
                      .Bytes(),
                  "Segment findet das Composite C999 nicht!");
}

TEST(ReleaseDatabase, OlderRecordsEmptyDirectoriesAndUnknownElements) {
  // A version 1 record has no VDA flag; an empty code list has no raw block; an empty
  // element directory has an empty one; a segment entry with an unknown element has neither.
  tRawFile f;
  // Two releases are announced: one named Base without a base, then one that finds it by that
  // name. Both use version 1 records.
  f.Header(2).Release(1, "Base", "").Elements({}).Codes({}).Composites({}).Segments({}).NoMessages();
  f.Release(1, "D.96A", "Base")
      .Elements({5})
      .Codes({})
      .Composites({})
      .Segments({{tSegmentDefinition::StrToTag("BGM"), {{8, -1}, {5, -1}}}});
  f.NoMessages();
  tEDIFact db;
  std::string z = Deflate(f.Bytes());
  db.LoadFromMemory(Bytes(z));
  ASSERT_EQ(db.Releases.Count(), 2);
  EXPECT_FALSE(db.Releases[1]->IsVDA);
  // Element 8 is defined in neither release and element 5 in the second one, so the first position
  // ends up empty and the second linked.
  const auto& bgm = db.Releases[1]->SegmentDirectory.GetSegmentByTag("BGM")->Entries;
  EXPECT_FALSE(bgm[0].IsElement() || bgm[0].IsComposite());
  EXPECT_TRUE(bgm[1].IsElement());
}

TEST(ReleaseDatabase, DamagedFilesFailWithoutCrashing) {
  tEDIFact built;
  BuildFixture(built);
  fs::path file = TempPath("damaged.dat");
  built.Save(file.string());
  std::ifstream in(file, std::ios::binary);
  // Reads the whole saved file into memory, so the damaged variants below need no further file
  // access.
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  built.Clear();

  // The cuts run from an empty input to one lacking its last five bytes. A zlib stream ends with a
  // four-byte checksum, so the last cut also takes a byte of compressed data.
  for (std::size_t cut : {std::size_t(0), std::size_t(1), good.size() / 3, good.size() / 2, good.size() - 5}) {
    tEDIFact db;
    std::string part = good.substr(0, cut);
    EXPECT_THROW(db.LoadFromMemory(Bytes(part)), std::exception) << "cut at " << cut;
  }
  // Flipped bits either fail with an error or load something; they never crash.
  for (std::size_t pos = 2; pos < good.size(); pos += 7) {
    for (int bit : {0, 5}) {
      // A new copy for each round, so exactly one bit differs from the good file; bit 5, for
      // example, turns 0x41 into 0x61.
      std::string bad = good;
      bad[pos] = static_cast<char>(bad[pos] ^ (1 << bit));
      tEDIFact db;
      try {
        // No result is asserted, because a changed bit may still give loadable data. Only standard
        // exceptions are accepted; anything else thrown fails the test.
        db.LoadFromMemory(Bytes(bad));
      } catch (const std::exception&) {
      }
    }
  }
}

// Lookup falls back to some other release when there is no exact match, so the cases pin down
// which one it picks. The outcome depends on the order in which the releases are added.
TEST(ReleaseDatabase, Lookup) {
  tReleases list;
  auto add = [&](const std::string& name, int year, const std::string& rev, bool base = false, bool vda = false) {
    auto r = std::make_unique<tRelease>();
    r->Name = name;
    r->Year = year;
    r->Revision = rev;
    r->IstBase = base;
    r->IsVDA = vda;
    list.Add(std::move(r));
  };
  add("Base", -1, "1", true);
  add("90.1", 90, "1");
  add("91.2", 91, "2");
  add("92.1", 92, "1");
  add("93.2", 93, "2");
  add("D.93A", 93, "A");
  add("S.93A", 93, "A");
  add("D.94A", 94, "A");
  add("D.94B", 94, "B");
  add("D.95B", 95, "B");
  add("D.96A", 96, "A");
  // Runs across the century with years stored as two digits. For y = 101, 1 + 100 gives "101", and
  // dropping the first character leaves "01", so D.01A is stored with year 1.
  for (int y = 97; y <= 122; ++y) {
    for (const char* rev : {"A", "B"}) add("D." + std::to_string(y % 100 + 100).substr(1) + rev, y % 100, rev);
  }
  add("D.23A", 23, "A");
  add("VDA", 1990, "2", true, true);

  struct Case {
    const char* version;
    const char* release;
    const char* expected;  // nullptr: no release
  };
  // Year and revision decide, not the letter: D 93A yields S.93A, which was added after D.93A.
  // With the year present but not the revision, 95A yields D.95B and 01C yields D.01B. Years 24
  // and 88 are not in the list and end at VDA, the last entry.
  const Case cases[] = {
      {"D", "96A", "D.96A"}, {"90", "1", "90.1"}, {"D", "07A", "D.07A"}, {"D", "93A", "S.93A"}, {"S", "93A", "S.93A"},
      {"D", "95A", "D.95B"}, {"D", "24A", "VDA"}, {"d", "96a", "D.96A"}, {"D", "A", nullptr},   {"", "", nullptr},
      {"9X", "1", "91.2"},   {"88", "1", "VDA"},  {"D", "01C", "D.01B"},
  };
  for (const auto& c : cases) {
    tRelease* r = list.Lookup(c.version, c.release);
    // Compares names instead of pointers, with "nil" for no release, so that a failure prints what
    // was found.
    EXPECT_EQ(r ? r->Name : std::string("nil"), c.expected ? c.expected : "nil") << c.version << ":" << c.release;
  }

  // Stored years are not calendar years: 0 becomes 2000 and 99 becomes 1999. Base with -1 and VDA
  // with 1990 both give 1958. The name must exist, since the result of Find is used directly.
  auto year = [&](const std::string& name) { return list.Find(name)->CalendarYear(); };
  EXPECT_EQ(year("D.00A"), 2000);
  EXPECT_EQ(year("D.99B"), 1999);
  EXPECT_EQ(year("Base"), 1958);
  EXPECT_EQ(year("VDA"), 1958);
}

TEST(ReleaseDatabase, CustomCodeList) {
  tEDIFact db;
  BuildFixture(db);
  fs::path csv = TempPath("Codelist.csv");
  {
    // Binary mode keeps the line ends exactly as written on every platform.
    std::ofstream out(csv, std::ios::binary);
    // Leading zeros, an empty description after the last tab, a quoted name, a Windows-1252 byte.
    out << "0001\tKECA\tKorean\t\r\n1001\tZZZ\t\"Mutually \"\"defined\"\"\"\tM\xFCller\r\n";
  }
  db.LoadCustomCodeList(csv.string());
  tElementDefinition* e1 = db.Releases[0]->ElementDirectory.GetElementNo(1);
  // The shared base element gets the code once for every release that contains it.
  ASSERT_EQ(e1->CodeLists.size(), 4u);
  EXPECT_EQ(e1->GetCodeList("KECA")->Name(), "Korean");
  EXPECT_EQ(e1->GetCodeList("KECA")->Description(), "");
  tElementDefinition* e1001 = db.Releases[1]->ElementDirectory.GetElementNo(1001);
  EXPECT_EQ(e1001->GetCodeList("ZZZ")->Name(), "Mutually \"defined\"");
  // The byte 0xFC of the file has become the UTF-8 pair C3 BC, so the import converts the text.
  EXPECT_EQ(e1001->GetCodeList("ZZZ")->Description(), "M\xC3\xBCller");
  // The five codes from before plus KECA and ZZZ.
  EXPECT_EQ(db.Releases[1]->CodeListDirectory.Count(), 7);

  // An empty line, three fields and five fields: any count other than four is refused.
  for (const char* bad : {"\r\n", "1001\tX\tY\r\n", "1001\tA\tB\tC\tD\r\n"}) {
    {
      // Opening replaces the previous content, and the end of this block closes the file before it
      // is loaded.
      std::ofstream out(csv, std::ios::binary);
      out << bad;
    }
    // Removes the line end, as the error quotes the line without it; for the first case nothing is
    // left.
    std::string line(bad, std::strlen(bad) - 2);
    try {
      db.LoadCustomCodeList(csv.string());
      ADD_FAILURE() << "accepted: " << line;
    } catch (const std::exception& e) {
      // The #9 in the expected text is literal, not a tab.
      EXPECT_EQ(std::string(e.what()),
                "CustomCodeList must have 4 entries (Element#9Value#9Name#9Description). Error at: " + line);
    }
  }
  fs::remove(csv);
}

// Resolve reports how it arrived at its answer, where Lookup only returns a release: D 24A beyond
// the newest entry gave VDA there, while D 25A here gives D.24A marked as older.
TEST(ReleaseDatabase, ResolveNamesTheReleaseOfAHeader) {
  tReleases list;
  auto add = [&](const std::string& name, int year, const std::string& rev, bool base = false, bool vda = false) {
    auto r = std::make_unique<tRelease>();
    r->Name = name;
    r->Year = year;
    r->Revision = rev;
    r->IstBase = base;
    r->IsVDA = vda;
    list.Add(std::move(r));
  };
  add("Base", -1, "1", true);
  // The conversion stops at the dot, so "90.2" gives year 90, and the character at index 3 gives
  // revision "2". This works only for names with a two-digit year.
  for (const char* early : {"88.1", "90.1", "90.2", "91.1", "92.1", "93.2"})
    add(early, std::stoi(early), std::string(1, early[3]));
  add("D.93A", 93, "A");
  add("S.93A", 93, "A");
  add("D.96A", 96, "A");
  add("D.01C", 1, "C");
  add("D.13B", 13, "B");
  add("D.24A", 24, "A");
  add("VDA", 1990, "2", true, true);

  using K = tReleaseMatch;
  struct Case {
    const char* agency;
    const char* version;
    const char* release;
    K::tKind kind;
    const char* release_;  // "" for none
    const char* named;
  };
  // Agency and name are compared differently: "d" with "96a" matches D.96A, but the agency "un"
  // matches nothing. For versions 1 and 2 the release number holds year and revision, so 1 with
  // 932 is 93.2, even though the version differs from the revision.
  const Case cases[] = {
      // The name itself, in any case; D.93A and S.93A are two releases.
      {"UN", "D", "96A", K::rmExact, "D.96A", "D.96A"},
      {"", "d", "96a", K::rmExact, "D.96A", "D.96A"},
      {"UN", "D", "93A", K::rmExact, "D.93A", "D.93A"},
      {"UN", "S", "93A", K::rmExact, "S.93A", "S.93A"},
      {" UN ", " 90", "1 ", K::rmExact, "90.1", "90.1"},
      {"UN", "88", "1", K::rmExact, "88.1", "88.1"},
      // The early directories written as versions 1 and 2.
      {"UN", "1", "901", K::rmExact, "90.1", "90.1"},
      {"UN", "2", "902", K::rmExact, "90.2", "90.2"},
      {"UN", "1", "911", K::rmExact, "91.1", "91.1"},
      {"UN", "2", "921", K::rmExact, "92.1", "92.1"},
      {"UN", "1", "932", K::rmExact, "93.2", "93.2"},
      {"UN", "1", "912", K::rmNotInDirectories, "", "91.2"},
      {"UN", "91", "2", K::rmNotInDirectories, "", "91.2"},
      // D and S releases we lack: the newest before them, of the named version on a tie.
      {"UN", "D", "25A", K::rmOlder, "D.24A", "D.25A"},
      {"UN", "D", "13131B", K::rmOlder, "D.13B", "D.13131B"},
      {"UN", "D", "01D", K::rmOlder, "D.01C", "D.01D"},
      {"UN", "D", "93B", K::rmOlder, "D.93A", "D.93B"},
      {"UN", "S", "94A", K::rmOlder, "S.93A", "S.94A"},
      {"UN", "D", "89A", K::rmOlder, "88.1", "D.89A"},
      {"UN", "D", "87A", K::rmNotInDirectories, "", "D.87A"},
      {"UN", "D", "96", K::rmNotInDirectories, "", "D.96"},
      {"UN", "D", "A", K::rmNotInDirectories, "", "D.A"},
      // Other agencies and versions that are not UN ones; never the base or the VDA release.
      {"IA", "93", "1", K::rmNotInDirectories, "", "93.1"},
      {"un", "D", "96A", K::rmNotInDirectories, "", "D.96A"},
      {"", "02", "001", K::rmNotInDirectories, "", "02.001"},
      {"UN", "4", "1", K::rmNotInDirectories, "", "4.1"},
      {"UN", "Base", "", K::rmNotInDirectories, "", "Base"},
      {"", "VDA", "", K::rmNotInDirectories, "", "VDA"},
      {"", "", "", K::rmNotInDirectories, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.agency) + "|" + c.version + ":" + c.release);
    // Named is filled even without a release: version 1 with 912 finds nothing, yet names 91.2.
    tReleaseMatch m = list.Resolve(c.agency, c.version, c.release);
    EXPECT_EQ(m.Kind, c.kind);
    EXPECT_EQ(m.Release ? m.Release->Name : "", c.release_);
    EXPECT_EQ(m.Named, c.named);
  }
}
