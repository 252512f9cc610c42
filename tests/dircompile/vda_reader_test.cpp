#include "dircompile/vda_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "dircompile/csv_fields.h"
#include "dircompile/text_decode.h"
#include "reader_test_support.h"

using namespace velmora::dircompile;
namespace fs = std::filesystem;

namespace {

const fs::path kVdaDir = fs::path(VELMORA_VDA_SOURCES);
const char* const kLayouts = "derived/vda_record_layouts_r4fterman.csv";

const sRelease& Vda() {
  static const sRelease release = ReadVdaRelease(kVdaDir);
  return release;
}

using test::ReadText;

const sElement& ElementOf(const sRelease& r, int no) {
  return r.Elements.at(static_cast<std::size_t>(no - 1));
}

const sSegment& SegmentOf(const std::string& tag) {
  for (const auto& s : Vda().Segments)
    if (s.Tag == tag) return s;
  throw std::runtime_error("no record " + tag);
}

// "1-3 4-2 ...": start column and length of each field of a record.
std::string Columns(const sSegment& s) {
  std::string text;
  for (const auto& e : s.Entries) {
    const sElement& el = ElementOf(Vda(), e.ElementNo);
    text += (text.empty() ? "" : " ") + std::to_string(el.Min) + "-" + std::to_string(el.Max);
  }
  return text;
}

}  // namespace

TEST(VdaReader, ReleaseAndCounts) {
  const sRelease& r = Vda();
  EXPECT_EQ(r.Name, "VDA");
  EXPECT_EQ(r.Year, 1990);
  EXPECT_EQ(r.Revision, "2");
  EXPECT_EQ(r.Suffix, "E");
  EXPECT_TRUE(r.IsVDA);
  EXPECT_TRUE(r.IsBase);
  ASSERT_EQ(r.Files.size(), 1u);
  EXPECT_EQ(r.Files[0].Name, "vda/derived/vda_record_layouts_r4fterman.csv");
  EXPECT_EQ(r.Files[0].Bytes, ReadText(kVdaDir / kLayouts));
  EXPECT_EQ(r.Elements.size(), 214u);
  EXPECT_EQ(r.Segments.size(), 15u);
  EXPECT_EQ(r.Messages.size(), 2u);
  EXPECT_TRUE(r.Codes.empty());
  EXPECT_TRUE(r.Composites.empty());
  // Fields are numbered 1, 2, 3, ... in the order of the file.
  for (std::size_t i = 0; i < r.Elements.size(); ++i) EXPECT_EQ(r.Elements[i].No, static_cast<int>(i) + 1);
}

TEST(VdaReader, Record511) {
  const sSegment& s = SegmentOf("511");
  EXPECT_EQ(s.Name, "Header record delivery instruction");
  struct sField {
    int Start, Length;
    eElementType Type;
    bool Mandatory;
    const char* Name;
  };
  const sField expected[] = {
      {1, 3, eElementType::Key, true, "Record type"},
      {4, 2, eElementType::Ver, true, "Version number"},
      {6, 9, eElementType::AN, true, "Customer code"},
      {15, 9, eElementType::AN, true, "Supplier code"},
      {24, 5, eElementType::N, true, "Transmission number old"},
      {29, 5, eElementType::N, true, "Transmission number new"},
      {34, 6, eElementType::Date, true, "Transmission date"},
      {40, 6, eElementType::Date, false, "Starting date cumulative"},
      {46, 83, eElementType::AN, true, "Blanks"},
  };
  ASSERT_EQ(s.Entries.size(), std::size(expected));
  for (std::size_t i = 0; i < s.Entries.size(); ++i) {
    const sElement& el = ElementOf(Vda(), s.Entries[i].ElementNo);
    EXPECT_EQ(el.Min, expected[i].Start) << i;
    EXPECT_EQ(el.Max, expected[i].Length) << i;
    EXPECT_EQ(el.Type, expected[i].Type) << i;
    EXPECT_EQ(el.Mandatory, expected[i].Mandatory) << i;
    EXPECT_EQ(s.Entries[i].Mandatory, expected[i].Mandatory) << i;
    EXPECT_EQ(el.Name, expected[i].Name) << i;
  }
  // Times appear in 4913 only.
  const sElement& time = ElementOf(Vda(), SegmentOf("712").Entries.at(6).ElementNo);
  EXPECT_EQ(time.Name, "Carrier Transfer Time");
  EXPECT_EQ(time.Type, eElementType::Time);
  EXPECT_EQ(time.Min, 37);
}

TEST(VdaReader, RecordsCoverAllColumnsWithoutGaps) {
  std::vector<std::string> lines = SplitLines(Decode(Vda().Files[0].Bytes, eSourceEncoding::Utf8OrCp1252));
  for (const auto& s : Vda().Segments) {
    int next = 1;
    for (const auto& e : s.Entries) {
      const sElement& el = ElementOf(Vda(), e.ElementNo);
      EXPECT_EQ(el.Min, next) << s.Tag << " " << el.Name;
      next = el.Min + el.Max;
      EXPECT_EQ(el.Ref.FileIdx, 0);
      EXPECT_NE(lines.at(static_cast<std::size_t>(el.Ref.StartRow)).find("," + s.Tag + ","), std::string::npos);
    }
    EXPECT_EQ(next, 129) << s.Tag;
    EXPECT_EQ(ElementOf(Vda(), s.Entries.at(0).ElementNo).Type, eElementType::Key) << s.Tag;
    EXPECT_EQ(ElementOf(Vda(), s.Entries.at(1).ElementNo).Type, eElementType::Ver) << s.Tag;
    EXPECT_EQ(s.Ref.StartRow, ElementOf(Vda(), s.Entries.front().ElementNo).Ref.StartRow);
    EXPECT_EQ(s.Ref.EndRow, ElementOf(Vda(), s.Entries.back().ElementNo).Ref.StartRow);
  }
}

TEST(VdaReader, Messages) {
  const auto& m = Vda().Messages;
  ASSERT_EQ(m.size(), 2u);
  struct sCase {
    const char* Name;
    const char* Version;
    const char* Records;
  };
  // Records and repeating groups ("SG1"), each with M or C, its maximum and its parent.
  const sCase cases[] = {
      {"VDA4905", "1", "511M1 SG1M9999 512M1^1 513M9999^1 514C9999^1 515C9999^1 517C9999^1 518C9999^1 519M1"},
      {"VDA4913", "4", "711M1 SG1M9999 712M1^1 SG2M9999^1 713M1^3 SG3M9999^3 714M1^5 715C9999^5 716C9999^5 719M1"}};
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].Name, cases[i].Name);
    EXPECT_EQ(m[i].Version, cases[i].Version);
    std::string records;
    for (const auto& e : m[i].Entries) {
      const std::string name = e.Tag.empty() ? "SG" + std::to_string(e.Group) : e.Tag;
      records += (records.empty() ? "" : " ") + name + (e.Mandatory ? "M" : "C") + std::to_string(e.Max);
      if (e.Parent >= 0) records += "^" + std::to_string(e.Parent);
      if (!e.Tag.empty()) {
        EXPECT_EQ(e.Description, SegmentOf(e.Tag).Name);
      }
    }
    EXPECT_EQ(records, cases[i].Records);
  }
}

// The second, independently written 4905 table gives the same field boundaries.
TEST(VdaReader, Vda4905AgreesWithSecondSource) {
  const std::string name = "vda4905_record_layouts_edifabric.csv";
  std::vector<std::string> lines = SplitLines(ReadText(kVdaDir / "derived" / name));
  std::map<std::string, std::string> columns;  // record -> "start-length ..."
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> f = SplitFields(lines[i], ',', name, static_cast<int>(i) + 1);
    ASSERT_EQ(f.size(), 14u) << lines[i];
    std::string& text = columns[f[2]];
    text += (text.empty() ? "" : " ") + f[5] + "-" + f[7];
  }
  ASSERT_EQ(columns.size(), 8u);
  for (const auto& [record, text] : columns) EXPECT_EQ(Columns(SegmentOf(record)), text) << record;
}

namespace {

// A copy of the layout file with text in place of one line (or the line dropped).
fs::path FixtureWith(int line, const std::string* text) {
  fs::path dir = fs::path(testing::TempDir()) / "velmora_vda_fixture";
  fs::remove_all(dir);
  fs::create_directories(dir / "derived");
  std::vector<std::string> lines = SplitLines(ReadText(kVdaDir / kLayouts));
  std::ofstream out(dir / kLayouts, std::ios::binary);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i) + 1 != line)
      out << lines[i] << "\r\n";
    else if (text)
      out << *text << "\r\n";
  }
  return dir;
}

}  // namespace

TEST(VdaReader, MalformedLayoutsNameFileAndLine) {
  const std::string row = "VDA 4905,1,511,Header record delivery instruction,03,";
  const std::string tail = ",Customer code,CustomerCode,src";
  const std::pair<int, std::string> cases[] = {
      {1, "standard,std_version,record,record_name,field,begin,end,length,type,raw_type,required,name,tag,source"},
      {4, row + "6,14,9,ALPHANUMERIC,AN,M" + tail + ",extra"},  // column too many
      {4, row + "6,14,9,ALPHANUMERIC,AN" + tail},               // column missing
      {4, row + "six,14,9,ALPHANUMERIC,AN,M" + tail},           // non-numeric start
      {4, row + "6,14,8,ALPHANUMERIC,AN,M" + tail},             // length disagrees with the columns
      {4, row + "6,140,135,ALPHANUMERIC,AN,M" + tail},          // beyond the record
      {4, row + "6,14,9,ALPHANUMERIC,AN,X" + tail},             // required
      {4, row + "6,14,9,BINARY,B,M" + tail},                    // type
      {4, "VDA 4905,1,51,Header record delivery instruction,03,6,14,9,ALPHANUMERIC,AN,M" + tail},     // record type
      {4, "VDA 4905,1,511,Header record delivery instruction,03,6,14,9,ALPHANUMERIC,\"AN,M" + tail},  // quote
  };
  for (const auto& [line, text] : cases) {
    fs::path dir = FixtureWith(line, &text);
    try {
      ReadVdaRelease(dir);
      ADD_FAILURE() << text << " was accepted";
    } catch (const tSourceError& e) {
      EXPECT_EQ(e.File, std::string("vda/") + kLayouts) << e.what();
      EXPECT_EQ(e.Line, line) << e.what();
    }
  }
}

// A standard with a record type missing from the layouts gets no message.
TEST(VdaReader, IncompleteStandardHasNoMessage) {
  std::vector<std::string> lines = SplitLines(ReadText(kVdaDir / kLayouts));
  fs::path dir = fs::path(testing::TempDir()) / "velmora_vda_fixture";
  fs::remove_all(dir);
  fs::create_directories(dir / "derived");
  std::ofstream out(dir / kLayouts, std::ios::binary);
  for (const auto& l : lines)
    if (l.find(",519,") == std::string::npos) out << l << "\n";
  out.close();
  sRelease r = ReadVdaRelease(dir);
  EXPECT_EQ(r.Segments.size(), 14u);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Name, "VDA4913");
  EXPECT_EQ(r.Messages[0].Entries.at(0).Tag, "711");
}
