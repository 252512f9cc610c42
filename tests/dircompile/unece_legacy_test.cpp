// The releases D.93A .. D.99A: TR* and ED* files of the 1990s, split code lists,
// segment tables with and without position numbers.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "dircompile/text_decode.h"
#include "dircompile/unece_reader.h"
#include "reader_test_support.h"

using namespace velmora::dircompile;
namespace fs = std::filesystem;

namespace {

const fs::path kSources = VELMORA_DIRECTORY_SOURCES;

using test::ReadBytes;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The files of dir whose upper-case names match re.
std::vector<fs::path> Files(const fs::path& dir, const std::string& re) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && std::regex_match(Upper(e.path().filename().string()), std::regex(re))) {
      out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Lines of the raw bytes matching re (the lines keep their CP437 bytes).
int CountLines(const std::string& bytes, const std::regex& re) {
  int n = 0;
  for (const std::string& line : SplitLines(bytes)) n += std::regex_search(line, re) ? 1 : 0;
  return n;
}

const sRelease& Release(const std::string& name) {
  static std::map<std::string, sRelease> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, ReadUneceRelease(kSources / name, name)).first;
  return it->second;
}

const sMessage& Message(const sRelease& r, const std::string& name) {
  for (const sMessage& m : r.Messages) {
    if (m.Name == name) return m;
  }
  throw std::runtime_error(r.Name + " has no message " + name);
}

int Depth(const sMessage& m, std::size_t i) {
  int d = m.Entries[i].Group >= 0 ? 1 : 0;
  for (int p = m.Entries[i].Parent; p >= 0; p = m.Entries[static_cast<std::size_t>(p)].Parent) ++d;
  return d;
}

const char* const kOlder[] = {"D.93A", "D.94A", "D.94B", "D.95A", "D.95B", "D.96A",
                              "D.96B", "D.97A", "D.97B", "D.98A", "D.98B", "D.99A"};

}  // namespace

// Every entry of the files is read: the counts are taken from the files by patterns
// of the entries' first lines, the code lines and the archive's member names.
TEST(UneceOlderReleases, HoldWhatTheFilesHold) {
  for (const char* name : kOlder) {
    SCOPED_TRACE(name);
    const sRelease& r = Release(name);
    const fs::path dir = kSources / name;
    EXPECT_EQ(r.Year, std::stoi(std::string(name).substr(2, 2)));
    EXPECT_EQ(r.Revision, std::string(1, name[4]));
    EXPECT_EQ(r.Suffix, std::string(name).substr(1));

    // Tags stand at column 3, 4 or 7 depending on release and file; change
    // indicators may come first.
    auto one = [&](const std::string& re) {
      std::vector<fs::path> f = Files(dir, re);
      EXPECT_EQ(f.size(), 1u) << re;
      return f.empty() ? std::string() : ReadBytes(f.front());
    };
    EXPECT_EQ(static_cast<int>(r.Elements.size()),
              CountLines(one(R"((ED|TR)ED\.9..)"), std::regex(R"(^[ +*#|X-]{2,3}\d{4}  +[A-Za-z])")));
    EXPECT_EQ(static_cast<int>(r.Composites.size()),
              CountLines(one(R"((ED|TR)CD\.9..)"), std::regex(R"(^[ +*#|X-]{2,6}[CE]\d{3}  ?[A-Z])")));
    EXPECT_EQ(static_cast<int>(r.Segments.size()),
              CountLines(one(R"((ED|TR)SD\.9..)"), std::regex(R"(^[ +*#|X-]{2,6}[A-Z]{3}  +[A-Z])")));

    // Code lines: a numeric value right-aligned to column 9, or another value at
    // column 4, then the name.
    int codes = 0;
    const std::regex numeric(R"(^[ +*#|X-]{3}(?= {0,5}\d{1,6} )[ \d]{6} \S)");
    const std::regex other(R"(^[ +*#|X-]{3}[A-Z0-9]\S* +\S)");
    for (const fs::path& f : Files(dir, R"(UNCL(-\d)?\.9..)")) {
      std::string text = ReadBytes(f);
      codes += CountLines(text, numeric) + CountLines(text, other);
    }
    if (fs::exists(dir / "_derived/php-edifact-mapping/codes.xml")) {
      EXPECT_EQ(codes, 0);
      codes = CountLines(ReadBytes(dir / "_derived/php-edifact-mapping/codes.xml"), std::regex("<code "));
    }
    EXPECT_EQ(static_cast<int>(r.Codes.size()), codes);
    if (std::string(name) == "D.93A") {
      EXPECT_TRUE(r.Codes.empty());  // no code list anywhere
    }

    std::vector<fs::path> zips = Files(dir, R"((ED|TR)MD\.ZIP)");
    ASSERT_EQ(zips.size(), 1u);
    int messageFiles = 0;
    for (const sZipEntry& e : ReadZip(zips.front())) {
      messageFiles += std::regex_search(e.Name, std::regex(R"((^|/)[A-Z]{6}_D\.9\d[AB]$)")) ? 1 : 0;
    }
    EXPECT_EQ(static_cast<int>(r.Messages.size()), messageFiles);
    std::string folder = Upper(zips.front().stem().string());
    for (const sMessage& m : r.Messages) {
      EXPECT_EQ(r.Files[static_cast<std::size_t>(m.Ref.FileIdx)].Name,
                std::string(name) + "/" + folder + "/" + m.Name + "_" + name);
      EXPECT_EQ(m.Rel, std::string(name).substr(2));
      EXPECT_FALSE(m.Description.empty()) << m.Name;
      ASSERT_FALSE(m.Entries.empty());
      EXPECT_EQ(m.Entries.front().Tag, "UNH") << m.Name;
      EXPECT_EQ(m.Entries.back().Tag, "UNT") << m.Name;
    }
  }
}

// The figures of an older product's data file for D.96A: 462 elements, 161
// composites, 127 segments, 125 messages (one of them the service message CONTRL
// from the base release) and 5,848 codes.
//
// Elements, composites and segments agree. Messages: TRMD.ZIP of D.96A holds 125
// message files, all of them in its index TRMDI1.96A and all with a complete segment
// table, so the files give one more than the product's 124 own messages; which one
// it left out does not show in the files. Codes: UNCL-1.96A and UNCL-2.96A hold
// 3,020 + 3,129 = 6,149 code lines (counted by pattern in HoldWhatTheFilesHold), all of
// elements of TRED.96A, no value twice within a list. The 301 more are neither the
// 83 codes marked for deletion (X), nor the 327 additions (+), nor the 248 codes of
// UNSL.96A (service codes, not read here): no reading fault, the product's lists
// must have come from another issue of the code lists.
TEST(UneceOlderReleases, D96AAgainstAnOlderProduct) {
  const sRelease& r = Release("D.96A");
  EXPECT_EQ(r.Elements.size(), 462u);
  EXPECT_EQ(r.Composites.size(), 161u);
  EXPECT_EQ(r.Segments.size(), 127u);
  EXPECT_EQ(r.Messages.size(), 125u);  // the product: 124 + CONTRL
  EXPECT_EQ(r.Codes.size(), 6149u);    // the product: 5,848
  std::map<std::string, int> perFile;
  for (const sCode& c : r.Codes) ++perFile[r.Files[static_cast<std::size_t>(c.Ref.FileIdx)].Name];
  EXPECT_EQ(perFile["D.96A/UNCL-1.96A"], 3020);
  EXPECT_EQ(perFile["D.96A/UNCL-2.96A"], 3129);
  bool contrl = false;
  for (const sMessage& m : r.Messages) contrl = contrl || m.Name == "CONTRL";
  EXPECT_FALSE(contrl);
}

TEST(UneceOlderReleases, Entries) {
  const sRelease& r = Release("D.96A");
  EXPECT_EQ(r.Files[0].Name, "D.96A/TRED.96A");
  auto element = [&](const sRelease& rel, int no) -> const sElement& {
    for (const sElement& e : rel.Elements) {
      if (e.No == no) return e;
    }
    throw std::runtime_error("no element " + std::to_string(no));
  };
  const sElement& e1001 = element(r, 1001);
  EXPECT_EQ(e1001.Name, "Document/message name, coded");
  EXPECT_EQ(e1001.Description, "Document/message identifier expressed in code.");
  EXPECT_TRUE(e1001.Note.starts_with("Users should note that code values marked as additions or\r\nchanges"));
  EXPECT_EQ(e1001.Type, eElementType::AN);
  EXPECT_EQ(e1001.Max, 3);
  EXPECT_EQ(e1001.Min, 0);
  // A note going on after a blank line.
  EXPECT_EQ(element(Release("D.93A"), 8155).Note,
            "User or association defined code.  May be used in\r\ncombination with 1131/3055.\r\nSee ISO 6346 for "
            "seagoing containers.");
  // The usage mark of D.97A .. D.99A is not part of the name.
  EXPECT_EQ(element(Release("D.99A"), 1000).Name, "Document/message name");

  const sSegment* bgm = nullptr;
  for (const sSegment& s : r.Segments) bgm = s.Tag == "BGM" ? &s : bgm;
  ASSERT_NE(bgm, nullptr);
  ASSERT_EQ(bgm->Entries.size(), 4u);
  EXPECT_EQ(bgm->Entries[0].CompositeCode, "C002");
  EXPECT_EQ(bgm->Entries[1].ElementNo, 1004);
  EXPECT_EQ(bgm->Function, "To indicate the type and function of a message and to\r\ntransmit the identifying number.");

  // D.93A: positions without numbers; the components of C543 are no positions.
  const sSegment* agr = nullptr;
  for (const sSegment& s : Release("D.93A").Segments) agr = s.Tag == "AGR" ? &s : agr;
  ASSERT_NE(agr, nullptr);
  ASSERT_EQ(agr->Entries.size(), 2u);
  EXPECT_EQ(agr->Entries[0].CompositeCode, "C543");
  EXPECT_EQ(agr->Entries[1].ElementNo, 9419);
  const sComposite& c002 = Release("D.93A").Composites.front();
  EXPECT_EQ(c002.Code, "C002");
  ASSERT_EQ(c002.Components.size(), 4u);
  EXPECT_EQ(c002.Components[3].ElementNo, 1000);

  // Codes: right-aligned numbers, values at column 4, a code list's second part
  // starting without a rule line.
  auto code = [&](const sRelease& rel, int no, const std::string& value) -> const sCode& {
    for (const sCode& c : rel.Codes) {
      if (c.ElementNo == no && c.Value == value) return c;
    }
    throw std::runtime_error("no code " + value);
  };
  EXPECT_EQ(code(r, 1001, "3").Name, "Certificate of quality");
  EXPECT_EQ(code(r, 1001, "3").Description, "Certificate certifying the quality of goods, services\r\netc.");
  EXPECT_EQ(code(r, 4439, "ZZZ").Name, "Mutually defined");
  EXPECT_EQ(r.Files[static_cast<std::size_t>(code(r, 4439, "1").Ref.FileIdx)].Name, "D.96A/UNCL-2.96A");
  EXPECT_EQ(code(r, 4439, "1").Ref.StartRow, 8);
  // Converted code lists of D.94B: code and name only.
  const sCode& xml = code(Release("D.94B"), 1001, "1");
  EXPECT_EQ(xml.Name, "Certificate of analysis");
  EXPECT_TRUE(xml.Description.empty());
  EXPECT_EQ(Release("D.94B").Files[static_cast<std::size_t>(xml.Ref.FileIdx)].Name,
            "D.94B/_derived/php-edifact-mapping/codes.xml");
}

// Rows of the ORDERS segment table of D.96A as the file shows them (index = position
// number / 10 - 1).
TEST(UneceOlderReleases, OrdersD96ASegmentTable) {
  const sMessage& m = Message(Release("D.96A"), "ORDERS");
  EXPECT_EQ(m.Description, "Purchase order message");
  EXPECT_EQ(m.Version, "D");
  ASSERT_EQ(m.Entries.size(), 216u);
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
      {0, "UNH", -1, true, 1, S::Header, -1},      {2, "DTM", -1, true, 35, S::Header, -1},
      {6, "FTX", -1, false, 99, S::Header, -1},    {7, "", 1, false, 10, S::Header, -1},
      {8, "RFF", -1, true, 1, S::Header, 7},       {9, "DTM", -1, false, 5, S::Header, 7},
      {10, "", 2, false, 99, S::Header, -1},       {14, "", 3, false, 10, S::Header, 10},
      {16, "DTM", -1, false, 5, S::Header, 14},    {20, "", 5, false, 5, S::Header, 10},
      {22, "COM", -1, false, 5, S::Header, 20},    {23, "", 6, false, 5, S::Header, -1},
      {36, "", 9, false, 10, S::Header, -1},       {37, "TDT", -1, true, 1, S::Header, 36},
      {38, "", 10, false, 10, S::Header, 36},      {40, "DTM", -1, false, 5, S::Header, 38},
      {41, "", 11, false, 5, S::Header, -1},       {87, "", 24, false, 100, S::Header, -1},
      {91, "FTX", -1, false, 5, S::Header, 87},    {92, "", 25, false, 200000, S::Detail, -1},
      {93, "LIN", -1, true, 1, S::Detail, 92},     {108, "", 26, false, 999, S::Detail, 92},
      {109, "CCI", -1, true, 1, S::Detail, 108},   {111, "MEA", -1, false, 10, S::Detail, 108},
      {112, "", 27, false, 10, S::Detail, 92},     {126, "", 30, false, 10, S::Detail, 92},
      {131, "", 31, false, 1, S::Detail, 126},     {132, "RFF", -1, true, 1, S::Detail, 131},
      {134, "", 32, false, 5, S::Detail, 126},     {138, "GIN", -1, false, 10, S::Detail, 134},
      {139, "", 33, false, 9999, S::Detail, 92},   {208, "UNS", -1, true, 1, S::Summary, -1},
      {210, "CNT", -1, false, 10, S::Summary, -1}, {211, "", 54, false, 10, S::Summary, -1},
      {215, "UNT", -1, true, 1, S::Summary, -1},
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
  }
  EXPECT_EQ(m.Entries[93].Description, "Line item");
  EXPECT_EQ(m.Entries[7].Description, "Segment group 1");
}

// ORDERS and INVOIC of D.93A, D.96A and D.99A row by row against their files: each
// table row is matched by pattern, its nesting depth taken from the number of frame
// lines at its right.
TEST(UneceOlderReleases, SegmentTablesMatchTheirFiles) {
  struct tExpect {
    const char* Release;
    const char* Message;
    int Entries, Groups, MaxDepth;
    bool Sections;
  };
  const tExpect cases[] = {
      {"D.93A", "ORDERS", 207, 51, 3, false}, {"D.93A", "INVOIC", 180, 48, 3, false},
      {"D.96A", "ORDERS", 216, 54, 3, true},  {"D.96A", "INVOIC", 193, 51, 3, true},
      {"D.99A", "ORDERS", 235, 60, 3, true},  {"D.99A", "INVOIC", 229, 53, 3, true},
  };
  const std::regex segmentRow(R"(^(?:\d{4})? *(?:[-+*#|X] +)?([A-Z]{3}) .* ([MC]) +(\d+)(.*)$)");
  const std::regex groupRow(R"(Segment [Gg]roup +(\d+)\D* ([MC]) +(\d+)(.*)$)");
  const std::regex heading(R"(^\d\.\d\.\d +Segment [Tt]able)");
  for (const tExpect& c : cases) {
    SCOPED_TRACE(std::string(c.Release) + " " + c.Message);
    const sRelease& r = Release(c.Release);
    const sMessage& m = Message(r, c.Message);
    std::vector<std::string> lines = SplitLines(r.Files[static_cast<std::size_t>(m.Ref.FileIdx)].Bytes);
    std::size_t i = 0;
    while (i < lines.size() && !std::regex_search(lines[i], heading)) ++i;
    ASSERT_LT(i, lines.size());
    std::size_t entry = 0;
    int groups = 0, maxDepth = 0;
    bool sections = false;
    for (++i; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      sections = sections || line.find("SUMMARY SECTION") != std::string::npos;
      std::smatch g, s;
      bool isGroup = std::regex_search(line, g, groupRow);
      if (!isGroup && !std::regex_search(line, s, segmentRow)) {
        if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) && !line.starts_with("Pos") &&
            !line.starts_with("POS")) {
          break;  // the next heading
        }
        continue;
      }
      const std::smatch& w = isGroup ? g : s;
      // Frame lines at the right: one per enclosing group (and the group's own).
      int depth = 0;
      for (char ch : w[4].str()) {
        auto b = static_cast<unsigned char>(ch);
        depth += (ch == '|' || ch == '+' || b == 0xB3 || b == 0xBF || b == 0xD9 || b == 0xC1 || b == 0xC0) ? 1 : 0;
      }
      ASSERT_LT(entry, m.Entries.size()) << line;
      const sMessageEntry& e = m.Entries[entry];
      SCOPED_TRACE(line);
      if (isGroup) {
        ++groups;
        EXPECT_EQ(e.Group, std::stoi(g[1].str()));
      } else {
        EXPECT_EQ(e.Tag, s[1].str());
      }
      EXPECT_EQ(e.Mandatory, w[2].str() == "M");
      EXPECT_EQ(e.Max, std::stoi(w[3].str()));
      // Depth of a segment closing groups: its corners count as frame lines.
      EXPECT_EQ(Depth(m, entry), depth);
      maxDepth = std::max(maxDepth, depth);
      ++entry;
    }
    EXPECT_EQ(entry, m.Entries.size());
    EXPECT_EQ(static_cast<int>(entry), c.Entries);
    EXPECT_EQ(groups, c.Groups);
    EXPECT_EQ(maxDepth, c.MaxDepth);
    EXPECT_EQ(sections, c.Sections);
    bool anySection = false;
    for (const sMessageEntry& e : m.Entries) anySection = anySection || e.Section != eSection::Undef;
    EXPECT_EQ(anySection, c.Sections);
    if (c.Sections) {
      EXPECT_EQ(m.Entries.back().Section, eSection::Summary);
    }
  }
}

namespace {

// A small release in the layout of D.96A (CP437 rule lines and frames, code list in
// two parts), written to a temporary folder; a case replaces one line of one file.
struct tOlderFixture : test::tReleaseFiles {
  tOlderFixture() : tReleaseFiles("velmora_older_") {
    const std::string rule(70, '\xC4');
    Files = {
        {"TRED.96A",
         {"2.   Data elements", "", rule, "", "   1001  Document/message name, coded", "",
          "   Desc: Document/message identifier", "         expressed in code.", "", "   Repr: an..3", "", rule}},
        {"TRCD.96A",
         {rule, "", "      C002  DOCUMENT/MESSAGE NAME", "", "      Desc: Identification of a document.", "",
          "010   1001   Document/message name, coded                  C  an..3", "", rule}},
        {"TRSD.96A",
         {rule, "", "      BGM    BEGINNING OF MESSAGE", "", "      Function: To indicate the type.", "",
          "010   C002  DOCUMENT/MESSAGE NAME                          C  ",
          "      1001   Document/message name, coded                  C  an..3", "",
          "020   1001  DOCUMENT/MESSAGE NAME, CODED                   M  an..3", "", rule}},
        {"UNCL-1.96A",
         {"1.   Code lists", "", rule, "", "* 1001  Document/message name, coded", "",
          "  Desc: Document/message identifier expressed in code.", "", "  Repr: an..3", "",
          "        1 Certificate of analysis", "             Certificate providing the values.",
          "+     105 Purchase order", "             Self explanatory.", ""}},
        {"UNCL-2.96A",
         {"  1001  Document/message name, coded", "", "  Repr: an..3", "", "   ZZZ    Mutually defined",
          "             Self explanatory.", "", rule}},
        {"TESTMS_D.96A",
         {"                              UN/EDIFACT",
          "",
          "                         DRAFT RECOMMENDATION",
          "",
          "                           Test message",
          "",
          "                                            Message Type : TESTMS",
          "                                            Version      : D",
          "                                            Release      : 96A",
          "",
          "4.3.1  Segment table",
          "",
          "Pos    Tag Name                                      S   R",
          "",
          "           HEADER SECTION",
          "",
          Row("0010   UNH Message header", "M   1", ""),
          Row("0020       \xC4\xC4\xC4\xC4\xC4 Segment group 1  \xC4\xC4\xC4\xC4\xC4", "C   9", "\xBF"),
          Row("0030   BGM Beginning of message", "M   1", "\xB3"),
          Row("0040       \xC4\xC4\xC4\xC4\xC4 Segment group 2  \xC4\xC4\xC4\xC4\xC4", "C   5", "\xBF\xB3"),
          Row("0050   DTM Date/time/period", "C   5", "\xC1\xD9"),
          "",
          "           SUMMARY SECTION",
          "",
          Row("0060   UNT Message trailer", "M   1", ""),
          "",
          "\x1A"}},
    };
  }
  static std::string Row(std::string text, const std::string& sr, const std::string& frame) {
    return TableRow(std::move(text), sr, frame, '\xB3', '\xC4');
  }

  sRelease Read() { return Write("D.96A", "TRMD.ZIP", "TRMD/", {"TRMD/TRMDI1.96A", "Index of messages\r\n"}); }
};

}  // namespace

TEST(UneceOlderReleases, SmallReleaseReads) {
  tOlderFixture fx;
  sRelease r = fx.Read();
  ASSERT_EQ(r.Elements.size(), 1u);
  EXPECT_EQ(r.Elements[0].Description, "Document/message identifier\r\nexpressed in code.");
  ASSERT_EQ(r.Codes.size(), 3u);
  EXPECT_EQ(r.Codes[1].Value, "105");
  EXPECT_EQ(r.Codes[2].Value, "ZZZ");
  EXPECT_EQ(r.Codes[2].Ref.StartRow, 4);
  ASSERT_EQ(r.Segments.size(), 1u);
  ASSERT_EQ(r.Segments[0].Entries.size(), 2u);
  EXPECT_TRUE(r.Segments[0].Entries[1].Mandatory);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Description, "Test message");
  EXPECT_EQ(r.Files.back().Name, "D.96A/TRMD/TESTMS_D.96A");
  const auto& e = r.Messages[0].Entries;
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[3].Parent, 1);
  EXPECT_EQ(e[4].Parent, 3);
  EXPECT_EQ(e[5].Parent, -1);
  EXPECT_EQ(e[5].Section, eSection::Summary);
}

TEST(UneceOlderReleases, MalformedInputNamesFileAndLine) {
  struct tCase {
    const char* File;
    int Row;  // 0-based line replaced
    std::string Line;
    const char* ErrorFile;
    int ErrorLine;  // 1-based
  };
  const tCase cases[] = {
      {"TRED.96A", 9, "   Repr: xy..3", "D.96A/TRED.96A", 10},
      {"TRCD.96A", 6, "010   1001   Document/message name, coded", "D.96A/TRCD.96A", 7},
      {"TRSD.96A", 9, "020   1001  DOCUMENT/MESSAGE NAME, CODED", "D.96A/TRSD.96A", 10},
      // Text where the second part of the code list must go on with a code.
      {"UNCL-2.96A", 4, "Mutually defined", "D.96A/UNCL-2.96A", 5},
      {"TESTMS_D.96A", 18, tOlderFixture::Row("0030   bgm Beginning of message", "M   1", "\xB3"),
       "D.96A/TRMD/TESTMS_D.96A", 19},
      // Group 1 is never closed: reported at the table's end.
      {"TESTMS_D.96A", 20, tOlderFixture::Row("0050   DTM Date/time/period", "C   5", "\xD9\xB3"),
       "D.96A/TRMD/TESTMS_D.96A", 25},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " line " + std::to_string(c.Row + 1));
    tOlderFixture fx;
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
