#include "dircompile/unece_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "dircompile/text_decode.h"
#include "reader_test_support.h"

using namespace velmora::dircompile;
namespace fs = std::filesystem;

namespace {

const fs::path kSources = VELMORA_DIRECTORY_SOURCES;

using test::ReadBytes;

// Lines of text that re, anchored at the start (^), matches: tried at the start of each line only,
// not at every character of it (the sanitizer builds are slow at this).
int CountMatches(const std::string& text, const std::regex& re) {
  int n = 0;
  for (const std::string& line : SplitLines(text))
    n += std::regex_search(line, re, std::regex_constants::match_continuous) ? 1 : 0;
  return n;
}

const sRelease& D01B() {
  static const sRelease r = ReadUneceRelease(kSources / "D.01B", "D.01B");
  return r;
}

const sMessage& Message(const sRelease& r, const std::string& name) {
  for (const sMessage& m : r.Messages) {
    if (m.Name == name) return m;
  }
  throw std::runtime_error(r.Name + " has no message " + name);
}

}  // namespace

// A directory file of a release by its kind ("EDED", "UNCL"), whatever the case of its
// name; D.23A ships its composite directory as EDCD.22B.
fs::path DirectoryFile(const fs::path& dir, const std::string& kind) {
  for (const auto& f : fs::directory_iterator(dir)) {
    std::string n = f.path().filename().string();
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
    if (n.starts_with(kind + ".")) return f.path();
  }
  throw std::runtime_error(dir.string() + " has no " + kind);
}

fs::path MessageArchive(const fs::path& dir) {
  return DirectoryFile(dir, "EDMD");
}

// The counts are taken from the files by patterns of the header lines, the code
// lines and the archive's member names, not by the reader's block logic.
void ExpectCountsOfTheFiles(const sRelease& r, const fs::path& dir) {
  SCOPED_TRACE(r.Name);
  // Header lines of the entries: number or tag at its column, change indicators before.
  EXPECT_EQ(static_cast<int>(r.Elements.size()),
            CountMatches(ReadBytes(DirectoryFile(dir, "EDED")), std::regex(R"(^[ +*#|X-]{5}\d{4}  \S)")));
  EXPECT_EQ(static_cast<int>(r.Composites.size()),
            CountMatches(ReadBytes(DirectoryFile(dir, "EDCD")), std::regex(R"(^[ +*#|X-]{7}[CE]\d{3} [A-Z])")));
  EXPECT_EQ(static_cast<int>(r.Segments.size()),
            CountMatches(ReadBytes(DirectoryFile(dir, "EDSD")), std::regex(R"(^[ +*#|X-]{7}[A-Z]{3}  [A-Z])")));

  // Code lines have text at column 6 (a few in D.24A at column 7); so have the element
  // headers, the element's labels and, from D.01C on, the ASCII rule lines. Every element
  // has one "Repr:" label, which counts the headers (some wrap onto a second line). The
  // legend above the first rule is left out.
  std::string uncl = ReadBytes(DirectoryFile(dir, "UNCL"));
  std::size_t rule = uncl.find("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  if (rule == std::string::npos) rule = uncl.find("----------");
  uncl.erase(0, rule);
  int codeLines = CountMatches(uncl, std::regex(R"(^[ +*#|X-]{5,6}\S)"));
  int elementHeads = CountMatches(uncl, std::regex(R"(^[ +*#|X-]{5}Repr:)"));
  int labels = CountMatches(uncl, std::regex(R"(^[ +*#|X-]{5}(Desc|Repr|Note):)"));
  int rules = CountMatches(uncl, std::regex(R"(^-{70})"));
  EXPECT_EQ(static_cast<int>(r.Codes.size()), codeLines - elementHeads - labels - rules);

  int messageFiles = 0;
  const std::regex member(R"(([A-Z]{6})_D\.)" + r.Name.substr(2), std::regex::icase);
  for (const sZipEntry& e : ReadZip(MessageArchive(dir))) {
    messageFiles += std::regex_match(fs::path(e.Name).filename().string(), member) ? 1 : 0;
  }
  EXPECT_EQ(static_cast<int>(r.Messages.size()), messageFiles);
  EXPECT_EQ(r.Files.size(), 4 + r.Messages.size());
}

TEST(UneceReader, D01BHoldsWhatTheFilesHold) {
  ExpectCountsOfTheFiles(D01B(), kSources / "D.01B");
}

TEST(UneceReader, D01BEntries) {
  const sRelease& r = D01B();
  EXPECT_EQ(r.Year, 1);
  EXPECT_EQ(r.Revision, "B");
  EXPECT_EQ(r.Suffix, ".01B");
  EXPECT_EQ(r.Files[0].Name, "D.01B/EDED.01B");

  auto element = [&](int no) -> const sElement& {
    for (const sElement& e : r.Elements) {
      if (e.No == no) return e;
    }
    throw std::runtime_error("no element " + std::to_string(no));
  };
  // Multi-line description and note; the note's first line is empty in the file.
  const sElement& e1131 = element(1131);
  EXPECT_EQ(e1131.Name, "Code list identification code");
  EXPECT_EQ(e1131.Description, "Code identifying a user or association maintained code\r\nlist.");
  EXPECT_EQ(e1131.Note,
            "1 The codes for this data element are provided by the\r\ncode list responsible agency defined in "
            "data element\r\n3055.");
  EXPECT_EQ(e1131.Type, eElementType::AN);
  EXPECT_EQ(e1131.Max, 17);
  // The block after the rule line on line 118 (1-based), without trailing blanks.
  EXPECT_EQ(e1131.Ref.StartRow, 118);
  EXPECT_EQ(e1131.Ref.EndRow, 129);
  EXPECT_EQ(element(1054).Type, eElementType::N);

  const sSegment* bgm = nullptr;
  for (const sSegment& s : r.Segments) bgm = s.Tag == "BGM" ? &s : bgm;
  ASSERT_NE(bgm, nullptr);
  ASSERT_EQ(bgm->Entries.size(), 4u);  // component lines of C002 and C106 are not positions
  EXPECT_EQ(bgm->Entries[0].CompositeCode, "C002");
  EXPECT_EQ(bgm->Entries[2].ElementNo, 1225);
  EXPECT_EQ(bgm->Function, "To indicate the type and function of a message\r\nand to transmit the identifying number.");

  // Code with a name over two lines.
  bool found = false;
  for (const sCode& c : r.Codes) {
    if (c.ElementNo == 1001 && c.Value == "48") {
      found = true;
      EXPECT_EQ(c.Name, "Written instructions in conformance with ADR article number 10385");
      EXPECT_TRUE(c.Description.starts_with("Written instructions relating to dangerous goods and\r\ndefined"));
    }
  }
  EXPECT_TRUE(found);
}

// Rows of the ORDERS segment table of D.01B as the file shows them.
TEST(UneceReader, OrdersD01BSegmentTable) {
  const sMessage& m = Message(D01B(), "ORDERS");
  EXPECT_EQ(m.Description, "Purchase order message");
  EXPECT_EQ(m.Version, "D");
  EXPECT_EQ(m.Rel, "01B");
  ASSERT_EQ(m.Entries.size(), 240u);

  struct tRow {
    int Index;
    const char* Tag;  // "" for a group line
    int Group;
    bool Mandatory;
    int Max;
    eSection Section;
    int Parent;
  };
  using S = eSection;
  const tRow rows[] = {
      {0, "UNH", -1, true, 1, S::Header, -1},
      {2, "DTM", -1, true, 35, S::Header, -1},
      {8, "", 1, false, 9999, S::Header, -1},
      {9, "RFF", -1, true, 1, S::Header, 8},
      {10, "DTM", -1, false, 5, S::Header, 8},
      {11, "", 2, false, 99, S::Header, -1},
      {15, "", 3, false, 99, S::Header, 11},
      {17, "DTM", -1, false, 5, S::Header, 15},
      {21, "", 5, false, 5, S::Header, 11},
      {23, "COM", -1, false, 5, S::Header, 21},
      {24, "", 6, false, 5, S::Header, -1},
      {36, "", 9, false, 9999, S::Header, 32},
      {39, "RJL", -1, false, 99, S::Header, 36},
      {40, "", 10, false, 10, S::Header, -1},
      {95, "FTX", -1, false, 99999, S::Header, 91},
      {102, "", 28, false, 200000, S::Detail, -1},
      {103, "LIN", -1, true, 1, S::Detail, 102},
      {112, "GIS", -1, false, 99, S::Detail, 102},  // marked for deletion: "X" before the tag
      {128, "", 31, false, 9999, S::Detail, 124},
      {130, "GIR", -1, false, 9, S::Detail, 128},
      {131, "", 32, false, 25, S::Detail, 102},
      {232, "UNS", -1, true, 1, S::Summary, -1},
      {235, "", 60, false, 10, S::Summary, -1},
      {238, "MOA", -1, true, 2, S::Summary, 235},
      {239, "UNT", -1, true, 1, S::Summary, -1},
  };
  for (const tRow& row : rows) {
    SCOPED_TRACE("entry " + std::to_string(row.Index));
    const sMessageEntry& e = m.Entries[static_cast<std::size_t>(row.Index)];
    EXPECT_EQ(e.Tag, row.Tag);
    EXPECT_EQ(e.Group, row.Group);
    EXPECT_EQ(e.Mandatory, row.Mandatory);
    EXPECT_EQ(e.Max, row.Max);
    EXPECT_EQ(e.Section, row.Section);
    EXPECT_EQ(e.Parent, row.Parent);
    if (row.Group > 0) {
      EXPECT_EQ(e.Description, "Segment group " + std::to_string(row.Group));
    }
  }
  EXPECT_EQ(m.Entries[103].Description, "Line item");
}

// Every release of the current layout reads, and its segment tables nest sensibly.
TEST(UneceReader, AllReleasesRead) {
  std::vector<std::string> names;
  for (const auto& d : fs::directory_iterator(kSources)) {
    std::string n = d.path().filename().string();
    if (n.size() == 5 && n.starts_with("D.") && (n[2] != '9' || n == "D.99B")) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), 50u);  // D.99B, D.00A .. D.22B, D.23A, D.24A

  auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    sRelease r;
    ASSERT_NO_THROW(r = ReadUneceRelease(kSources / name, name));
    EXPECT_GT(r.Elements.size(), 600u);
    EXPECT_GT(r.Composites.size(), 150u);
    EXPECT_GT(r.Segments.size(), 150u);
    EXPECT_GT(r.Codes.size(), 9000u);
    EXPECT_GT(r.Messages.size(), 170u);
    ExpectCountsOfTheFiles(r, kSources / name);
    for (const sMessage& m : r.Messages) {
      SCOPED_TRACE(m.Name);
      EXPECT_EQ(m.Rel, name.substr(2));
      EXPECT_FALSE(m.Description.empty());
      ASSERT_FALSE(m.Entries.empty());
      EXPECT_EQ(m.Entries.front().Tag, "UNH");
      EXPECT_EQ(m.Entries.back().Tag, "UNT");
      std::set<int> groups;
      for (std::size_t i = 0; i < m.Entries.size(); ++i) {
        const sMessageEntry& e = m.Entries[i];
        if (e.Group >= 0) {
          EXPECT_TRUE(groups.insert(e.Group).second) << "group " << e.Group << " twice";
          // A group has members.
          ASSERT_LT(i + 1, m.Entries.size());
          EXPECT_EQ(m.Entries[i + 1].Parent, static_cast<int>(i));
        }
        if (e.Parent >= 0) {
          ASSERT_LT(e.Parent, static_cast<int>(i));
          EXPECT_GE(m.Entries[static_cast<std::size_t>(e.Parent)].Group, 0);
        }
      }
      ASSERT_GE(m.Ref.FileIdx, 0);
      EXPECT_EQ(r.Files[static_cast<std::size_t>(m.Ref.FileIdx)].Name, name + "/EDMD/" + m.Name + "_" + name);
    }
    if (name == "D.23A") {
      EXPECT_EQ(r.Files[1].Name, "D.23A/EDCD.22B");
    }
    if (name == "D.00A") {
      // QALITY: a segment name too long for its column goes on in the next line.
      bool found = false;
      for (const sMessageEntry& e : Message(r, "QALITY").Entries) {
        found = found || (e.Tag == "SPS" && e.Description == "Sampling parameters for summary statistics");
      }
      EXPECT_TRUE(found);
    }
    if (name == "D.99B") {
      // BOPBNK: a stray corner in the frame of group 3 closes nothing.
      const sMessage& m = Message(r, "BOPBNK");
      std::size_t g4 = 0;
      while (g4 < m.Entries.size() && m.Entries[g4].Group != 4) ++g4;
      ASSERT_LT(g4, m.Entries.size());
      EXPECT_EQ(m.Entries[static_cast<std::size_t>(m.Entries[g4].Parent)].Group, 3);
      EXPECT_EQ(m.Entries[g4 - 1].Tag, "LOC");
      EXPECT_EQ(m.Entries[g4 - 1].Parent, m.Entries[g4].Parent);
    }
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("ReadSeconds", std::to_string(seconds));
}

namespace {

// A small release in the layout of the 2000s, written to a temporary folder; a
// case replaces one line of one file.
struct tFixture : test::tReleaseFiles {
  tFixture() : tReleaseFiles("velmora_unece_") {
    const std::string rule(70, '-');
    Files = {
        {"EDED.05A",
         {"2.   Data elements", "", rule, "", "     1001  Document name code                [C]", "",
          "     Desc: Code specifying the document", "           name.", "", "     Repr: an..3", "", rule}},
        {"EDCD.05A",
         {rule, "", "       C002 DOCUMENT/MESSAGE NAME", "", "       Desc: Identification of a document.", "",
          "010    1001  Document name code                        C      an..3", "", rule}},
        {"EDSD.05A",
         {rule, "", "       BGM  BEGINNING OF MESSAGE", "", "       Function: To indicate the type.", "",
          "010    C002 DOCUMENT/MESSAGE NAME                      C    1",
          "       1001  Document name code                        C      an..3", "",
          "020    1001 DOCUMENT NAME CODE                         M    1 an..3", "", rule}},
        {"UNCL.05A",
         {rule,
          "",
          "     1001  Document name code                [C]",
          "",
          "     Desc: Code specifying the name.",
          "",
          "     Repr: an..3",
          "",
          "     1     Certificate of analysis",
          "              Certificate of values.",
          "",
          "X    2     Certificate of conformity",
          "              Certificate certifying conformity.",
          "",
          "           Note: ",
          "              1. To be removed.",
          "",
          "     3     Certificate",
          "           of quality",
          "              Quality.",
          "",
          rule}},
        {"TESTMS_D.05A",
         {"                              UN/EDIFACT",
          "",
          "                UNITED NATIONS STANDARD MESSAGE (UNSM)",
          "",
          "                        Test message",
          "",
          "                                           Message Type : TESTMS",
          "                                           Version      : D",
          "                                           Release      : 05A",
          "",
          "4.3.1  Segment table",
          "",
          "Pos     Tag Name                                     S   R",
          "",
          "            HEADER SECTION",
          "",
          Row("00010   UNH Message header", "M   1", ""),
          Row("00020       ---- Segment group 1  ---------", "C   9", "+"),
          Row("00030   BGM Beginning of message", "M   1", "|"),
          Row("00040       ---- Segment group 2  ---------", "C   5", "+|"),
          Row("00050   DTM Date/time/period", "C   5", "++"),
          "",
          "            SUMMARY SECTION",
          "",
          Row("00060   UNT Message trailer", "M   1", "")}},
    };
  }
  static std::string Row(std::string text, const std::string& sr, const std::string& frame) {
    return TableRow(std::move(text), sr, frame, '|', '-');
  }

  sRelease Read() { return Write("D.05A", "EDMD.ZIP", "", {"EDMDI1.05A", "Index of messages\r\n"}); }
};

}  // namespace

TEST(UneceReader, SmallReleaseReads) {
  tFixture fx;
  sRelease r = fx.Read();
  ASSERT_EQ(r.Elements.size(), 1u);
  EXPECT_EQ(r.Elements[0].Description, "Code specifying the document\r\nname.");
  EXPECT_EQ(r.Elements[0].Ref.StartRow, 3);
  EXPECT_EQ(r.Elements[0].Ref.EndRow, 9);
  ASSERT_EQ(r.Codes.size(), 3u);
  EXPECT_EQ(r.Codes[1].Description, "Certificate certifying conformity.");  // the note is not description
  EXPECT_EQ(r.Codes[1].Ref.StartRow, 11);
  EXPECT_EQ(r.Codes[1].Ref.EndRow, 15);
  EXPECT_EQ(r.Codes[2].Name, "Certificate of quality");
  ASSERT_EQ(r.Segments.size(), 1u);
  EXPECT_EQ(r.Segments[0].Entries.size(), 2u);
  EXPECT_TRUE(r.Segments[0].Entries[1].Mandatory);
  ASSERT_EQ(r.Messages.size(), 1u);  // the index file is no message
  EXPECT_EQ(r.Files.back().Name, "D.05A/EDMD/TESTMS_D.05A");
  const auto& e = r.Messages[0].Entries;
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[3].Parent, 1);
  EXPECT_EQ(e[4].Parent, 3);
  EXPECT_EQ(e[5].Parent, -1);
  EXPECT_EQ(e[5].Section, eSection::Summary);
}

TEST(UneceReader, MalformedInputNamesFileAndLine) {
  struct tCase {
    const char* File;
    int Row;  // 0-based line replaced
    std::string Line;
    const char* ErrorFile;
    int ErrorLine;  // 1-based
  };
  const tCase cases[] = {
      {"EDED.05A", 9, "     Repr: xy..3", "D.05A/EDED.05A", 10},
      {"EDCD.05A", 6, "010    1001  Document name code                        C", "D.05A/EDCD.05A", 7},
      {"UNCL.05A", 18, "    of quality", "D.05A/UNCL.05A", 19},
      // A row of no known form.
      {"TESTMS_D.05A", 18, tFixture::Row("00030   bgm Beginning of message", "M   1", "|"), "D.05A/EDMD/TESTMS_D.05A",
       19},
      // Group 1 is never closed: reported at the table's end.
      {"TESTMS_D.05A", 20, tFixture::Row("00050   DTM Date/time/period", "C   5", "+|"), "D.05A/EDMD/TESTMS_D.05A", 25},
      // Group 1 closed while group 2 is open.
      {"TESTMS_D.05A", 20, tFixture::Row("00050   DTM Date/time/period", "C   5", "+"), "D.05A/EDMD/TESTMS_D.05A", 21},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " line " + std::to_string(c.Row + 1));
    tFixture fx;
    fx.Set(c.File, c.Row, c.Line);
    try {
      fx.Read();
      ADD_FAILURE() << "no error";
    } catch (const tSourceError& e) {
      EXPECT_EQ(e.File, c.ErrorFile) << e.what();
      EXPECT_EQ(e.Line, c.ErrorLine) << e.what();
    }
  }
}
