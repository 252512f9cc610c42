/*
 * Checks the release that ReadVdaRelease builds from two CSV tables of VDA record layouts. The
 * tests of unaltered input share one release, read once by Vda(), and reach a record by its tag
 * through SegmentOf and a field by its number through ElementOf. In such a release an element's
 * Min is the field's start column and Max its length, so the tests read them as positions and not
 * as limits. The tests of altered input write both tables to a temporary folder through
 * tLayoutCopy, with lines replaced or dropped, and expect a tSourceError naming file and line, or
 * a release that lacks a message.
 */
#include "dircompile/vda_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dircompile/csv_fields.h"
#include "dircompile/text_decode.h"
#include "reader_test_support.h"

using namespace velmora::dircompile;
namespace fs = std::filesystem;

namespace {

const fs::path kVdaDir = fs::path(VELMORA_VDA_SOURCES);
const char* const kLayouts = "derived/vda_record_layouts_r4fterman.csv";
const char* const kMoreLayouts = "derived/vda_record_layouts_edifabric_vdanet.csv";

// The function-local static is filled on the first call and then shared, so references into it
// stay good for the whole run. If reading throws, the static stays unset and the next call tries
// again, so each test that needs the release fails by itself.
const sRelease& Vda() {
  static const sRelease release = ReadVdaRelease(kVdaDir);
  return release;
}

using test::ReadText;

// Element numbers count from 1, so number 1 is at index 0. That rests on the gapless numbering
// which ReleaseAndCounts checks. A number of 0 turns into a huge index, and at() throws instead of
// reading outside the vector.
const sElement& ElementOf(const sRelease& r, int no) {
  return r.Elements.at(static_cast<std::size_t>(no - 1));
}

// Returns a reference into the shared release, not a copy. An unknown tag throws, so a test stops
// there instead of going on with another record.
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
    // Record 511 starts as "1-3 4-2 6-9". Vda4905AgreesWithSecondSource builds its text in the
    // same form and compares the strings, so both places must change together.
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
  ASSERT_EQ(r.Files.size(), 2u);
  EXPECT_EQ(r.Files[0].Name, std::string("vda/") + kLayouts);
  EXPECT_EQ(r.Files[0].Bytes, ReadText(kVdaDir / kLayouts));
  EXPECT_EQ(r.Files[1].Name, std::string("vda/") + kMoreLayouts);
  EXPECT_EQ(r.Files[1].Bytes, ReadText(kVdaDir / kMoreLayouts));
  // 4905 and 4913 from the first table (214 fields); 718 (15), 4915 (101), 4906 (62) and
  // 4908 (106) from the second, whose 711-716 and 719 are those of the first.
  EXPECT_EQ(r.Elements.size(), 214u + 15 + 101 + 62 + 106);
  // Records in the order of the tables: 8 of 4905 and 7 of 4913, then 718, 8 of 4915, 5 of 4906
  // and 9 of 4908, which makes 38. IncompleteStandardHasNoMessage drops one of them and counts 37.
  EXPECT_EQ(r.Segments.size(), 15u + 1 + 8 + 5 + 9);
  EXPECT_EQ(r.Messages.size(), 5u);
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
  // Start plus length gives the next start: 1+3=4, 4+2=6, 6+9=15, and so on to 46+83=129, one past
  // the last column.
  const sField expected[] = {
      {1, 3, eElementType::Key, true, "Record type"},
      {4, 2, eElementType::Ver, true, "Version number"},
      {6, 9, eElementType::AN, true, "Customer code"},
      {15, 9, eElementType::AN, true, "Supplier code"},
      {24, 5, eElementType::N, true, "Transmission number old"},
      {29, 5, eElementType::N, true, "Transmission number new"},
      {34, 6, eElementType::Date, true, "Transmission date"},
      {40, 6, eElementType::Date, false, "Starting date cumulative"},
      {46, 83, eElementType::AN, false, "Blanks"},  // blanks are never missing
  };
  // Must stop the test on a mismatch, because the loop uses the entry's index to read the expected
  // array.
  ASSERT_EQ(s.Entries.size(), std::size(expected));
  for (std::size_t i = 0; i < s.Entries.size(); ++i) {
    const sElement& el = ElementOf(Vda(), s.Entries[i].ElementNo);
    EXPECT_EQ(el.Min, expected[i].Start) << i;
    EXPECT_EQ(el.Max, expected[i].Length) << i;
    EXPECT_EQ(el.Type, expected[i].Type) << i;
    EXPECT_EQ(el.Mandatory, expected[i].Mandatory) << i;
    // The mandatory flag is held twice, on the element and on the record's entry for it, and the
    // two have to agree.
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
  // Indexed by FileIdx, and within a table by StartRow, which counts from 0 and so serves directly
  // as the index of the line.
  std::vector<std::string> lines[2];
  for (std::size_t f = 0; f < 2; ++f)
    lines[f] = SplitLines(Decode(Vda().Files[f].Bytes, eSourceEncoding::Utf8OrCp1252));
  for (const auto& s : Vda().Segments) {
    // The column at which the next field has to start. A gap or an overlap shows as a Min that
    // differs from it.
    int next = 1;
    for (const auto& e : s.Entries) {
      const sElement& el = ElementOf(Vda(), e.ElementNo);
      EXPECT_EQ(el.Min, next) << s.Tag << " " << el.Name;
      next = el.Min + el.Max;
      ASSERT_TRUE(el.Ref.FileIdx == 0 || el.Ref.FileIdx == 1);
      EXPECT_EQ(el.Ref.FileIdx, s.Ref.FileIdx) << s.Tag;
      // The commas make the tag match a whole CSV field, so a longer number containing the same
      // digits does not count.
      EXPECT_NE(lines[el.Ref.FileIdx].at(static_cast<std::size_t>(el.Ref.StartRow)).find("," + s.Tag + ","),
                std::string::npos);
    }
    // The last field has to end in column 128, whatever the record.
    EXPECT_EQ(next, 129) << s.Tag;
    EXPECT_EQ(ElementOf(Vda(), s.Entries.at(0).ElementNo).Type, eElementType::Key) << s.Tag;
    EXPECT_EQ(ElementOf(Vda(), s.Entries.at(1).ElementNo).Type, eElementType::Ver) << s.Tag;
    // Each field takes one line of its table, so the record's rows run from the line of its first
    // field to that of its last.
    EXPECT_EQ(s.Ref.StartRow, ElementOf(Vda(), s.Entries.front().ElementNo).Ref.StartRow);
    EXPECT_EQ(s.Ref.EndRow, ElementOf(Vda(), s.Entries.back().ElementNo).Ref.StartRow);
  }
}

TEST(VdaReader, Messages) {
  const auto& m = Vda().Messages;
  // Messages are compared by position, so their order counts too: by number, although 4913 comes
  // from the first table and 4906 from the second.
  ASSERT_EQ(m.size(), 5u);
  // The number after ^ is the parent's index among the message's entries, not a group number. In
  // VDA4906 the entries are 811 (0), SG1 (1), 812 (2), SG2 (3), so "813M1^3" puts record 813 in
  // SG2.
  struct sCase {
    const char* Name;
    const char* Version;
    const char* Records;
  };
  // Records and repeating groups ("SG1"), each with M or C, its maximum and its parent.
  const sCase cases[] = {
      {"VDA4905", "1", "511M1 SG1M9999 512M1^1 513M9999^1 514C9999^1 515C9999^1 517C9999^1 518C9999^1 519M1"},
      {"VDA4906", "2", "811M1 SG1M9999 812M1^1 SG2C9999^1 813M1^3 814M9999^3 819M1"},
      {"VDA4908", "3",
       "821M1 SG1M9999 822M1^1 SG2C9999^1 823M1^3 SG3C9999^3 824M1^5 825C9999^5 826C9999^5 827C9999^5 828C1^1 829M1"},
      {"VDA4913", "4",
       "711M1 SG1M9999 712M1^1 SG2M9999^1 713M1^3 SG3M9999^3 714M1^5 715C9999^5 716C9999^5 718C9999^5 719M1"},
      {"VDA4915", "1", "551M1 SG1M9999 552M1^1 553C3^1 554M9999^1 555C1^1 556C3^1 557C3^1 559M1"}};
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].Name, cases[i].Name);
    EXPECT_EQ(m[i].Version, cases[i].Version);
    std::string records;
    for (const auto& e : m[i].Entries) {
      // An entry without a tag is a group and is known by its number.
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
    // Index 0 is the heading and is skipped. Of the fields, 2 is the record, 5 the start and 7 the
    // length.
    std::vector<std::string> f = SplitFields(lines[i], ',', name, static_cast<int>(i) + 1);
    ASSERT_EQ(f.size(), 14u) << lines[i];
    std::string& text = columns[f[2]];
    text += (text.empty() ? "" : " ") + f[5] + "-" + f[7];
  }
  // Without the count, a table with no rows would leave the loop below nothing to compare and the
  // test would pass.
  ASSERT_EQ(columns.size(), 8u);
  for (const auto& [record, text] : columns) EXPECT_EQ(Columns(SegmentOf(record)), text) << record;
}

namespace {

// One line of a layout table replaced (or dropped, when Text is null): File 0 is the first
// table, 1 the second.
struct sEdit {
  int File;
  int Line;  // 1-based
  // Not owned: the string has to live until the tLayoutCopy made from the edit is constructed.
  const std::string* Text;
};

// A copy of both layout tables with the edits made, in a folder of its own.
class tLayoutCopy {
 public:
  explicit tLayoutCopy(const std::vector<sEdit>& edits) {
    // An ofstream creates no folders, and both table names start with "derived/".
    fs::create_directories(Path() / "derived");
    const char* const files[] = {kLayouts, kMoreLayouts};
    for (int f = 0; f < 2; ++f) {
      std::vector<std::string> lines = SplitLines(ReadText(kVdaDir / files[f]));
      // Binary mode keeps the "\r\n" written below as it is; text mode on Windows would add a
      // second carriage return.
      std::ofstream out(Path() / files[f], std::ios::binary);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const sEdit* edit = nullptr;
        // Lines are matched by their number in the source table, so dropping one does not shift
        // the edits after it. If two edits name the same line, the last one holds.
        for (const sEdit& e : edits)
          if (e.File == f && e.Line == static_cast<int>(i) + 1) edit = &e;
        if (!edit)
          out << lines[i] << "\r\n";
        else if (edit->Text)
          out << *edit->Text << "\r\n";
      }
    }
  }
  // One edit to the first table.
  tLayoutCopy(int line, const std::string* text) : tLayoutCopy(std::vector<sEdit>{{0, line, text}}) {}
  // Good only while the copy lives. ReadVdaRelease(tLayoutCopy(edits).Path()) works because the
  // temporary lasts until the whole expression is done.
  const fs::path& Path() const { return fDir.Path(); }

 private:
  velmora::test::TempDir fDir{"velmora_vda_"};
};

// Line n (1-based) of a layout table with one piece replaced.
std::string LineWith(const char* file, int n, const std::string& from, const std::string& to) {
  std::string line = SplitLines(ReadText(kVdaDir / file)).at(static_cast<std::size_t>(n - 1));
  // Only the first occurrence is replaced. A piece that is not there throws, so a table whose
  // lines have moved fails the test instead of being copied unedited.
  const std::size_t at = line.find(from);
  if (at == std::string::npos) throw std::runtime_error(from + " is not in line " + std::to_string(n));
  return line.replace(at, from.size(), to);
}

}  // namespace

TEST(VdaReader, MalformedLayoutsNameFileAndLine) {
  const std::string row = "VDA 4905,1,511,Header record delivery instruction,03,";
  // With "6,14,9,ALPHANUMERIC,AN,M" between them, row and tail make a complete line of 14 fields
  // for columns 6 to 14.
  const std::string tail = ",Customer code,CustomerCode,src";
  // The line to replace, where the error is also expected, and its new text. Columns 6 to 14 are 9
  // long, so a length of 8 disagrees; 6 to 140 is 135 long, which agrees, so that case fails just
  // for passing column 128.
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
      {5, row + "6,14,9,ALPHANUMERIC,AN,M" + tail},  // the field before again: 15 expected, not 6
  };
  for (const auto& [line, text] : cases) {
    const tLayoutCopy copy(line, &text);
    try {
      ReadVdaRelease(copy.Path());
      ADD_FAILURE() << text << " was accepted";
    } catch (const tSourceError& e) {
      EXPECT_EQ(e.File, std::string("vda/") + kLayouts) << e.what();
      EXPECT_EQ(e.Line, line) << e.what();
    }
  }
}

// The second table may not contradict the first where both give a record: other columns, or
// the record put in another standard, fail on the second table's line.
TEST(VdaReader, TablesThatContradictEachOtherFail) {
  // Record 711 of the second table: fields 11 and 12 at lines 12 and 13.
  const std::string wider = LineWith(kMoreLayouts, 12, ",59,59,1,", ",59,60,2,");
  const std::string shorter = LineWith(kMoreLayouts, 13, ",60,128,69,", ",61,128,68,");
  std::vector<std::string> moved;  // record 711 put into VDA 4906: lines 2 to 13
  for (int line = 2; line <= 13; ++line) moved.push_back(LineWith(kMoreLayouts, line, "VDA 4913,", "VDA 4906,"));
  // The edits point into moved, so they are made after it is complete; a push_back in between
  // could move the strings and leave the pointers dangling.
  std::vector<sEdit> movedAll;
  for (int line = 2; line <= 13; ++line) movedAll.push_back({1, line, &moved[static_cast<std::size_t>(line - 2)]});
  const std::pair<std::vector<sEdit>, int> cases[] = {
      {{{1, 12, &wider}, {1, 13, &shorter}}, 12},
      {movedAll, 2},
  };
  for (const auto& [edits, line] : cases) {
    try {
      ReadVdaRelease(tLayoutCopy(edits).Path());
      ADD_FAILURE() << "line " << line << " was accepted";
    } catch (const tSourceError& e) {
      EXPECT_EQ(e.File, std::string("vda/") + kMoreLayouts) << e.what();
      EXPECT_EQ(e.Line, line) << e.what();
    }
  }
}

// Where the tables type or mark a field of the same record differently, the less strict one
// holds; what the type leaves unsaid stands in the note; the names read as words.
TEST(VdaReader, FieldsOfBothTables) {
  struct sCase {
    const char* Record;
    std::size_t Field;  // 0-based
    eElementType Type;
    bool Mandatory;
    const char* Note;
    const char* Name;
  };
  // Of AN and N the result is AN, and of M and C it is optional. Field 2 of record 712 is thus AN
  // though one table has N, and its field 6 is optional though one table requires it.
  const sCase cases[] = {
      {"712", 2, eElementType::AN, true, "", "Shipment Load Reference Number"},  // N in one table
      {"712", 3, eElementType::AN, false, "", "Plant Supplier"},                 // C in one table
      {"712", 6, eElementType::Time, false, "", "Carrier Transfer Time"},        // C in the other
      {"713", 4, eElementType::AN, true, "", "Unloading Point"},                 // N in one table
      {"714", 3, eElementType::AN, false, "", "Supplier reference number"},
      {"714", 5, eElementType::N, true, "Implied decimals: 3", "Delivery quantity 1"},
      {"718", 2, eElementType::N, true, "", "Delivery note number"},
      {"719", 10, eElementType::N, true, "", "Counter record type 717"},
      {"812", 4, eElementType::N, true, "Implied decimals: 2", "Amount of vat"},
      {"812", 8, eElementType::N, true, "Implied decimals: 1", "Vat rate"},
      {"812", 11, eElementType::AN, false, "Filler", "Blanks"},
      {"814", 8, eElementType::AN, false, "Filler", "Empty"},  // reserved
      {"823", 16, eElementType::AN, false, "Filler", "Blanks"},
      {"552", 11, eElementType::N, false, "", "DCI horizon"},
      {"554", 3, eElementType::Time, false, "", "Call in time 1"},
      {"829", 10, eElementType::N, true, "", "Counter record type 828"},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::string(c.Record) + " field " + std::to_string(c.Field + 1));
    const sSegment& s = SegmentOf(c.Record);
    // Stops the test before the index is used on a record that is too short.
    ASSERT_LT(c.Field, s.Entries.size());
    const sElement& el = ElementOf(Vda(), s.Entries[c.Field].ElementNo);
    EXPECT_EQ(el.Type, c.Type);
    EXPECT_EQ(el.Mandatory, c.Mandatory);
    EXPECT_EQ(s.Entries[c.Field].Mandatory, c.Mandatory);
    EXPECT_EQ(el.Note, c.Note);
    EXPECT_EQ(el.Name, c.Name);
  }
  EXPECT_EQ(SegmentOf("718").Name, "Production numbers");
  EXPECT_EQ(SegmentOf("712").Name, "One-off transport data");
}

// A standard with a record type missing from the layouts gets no message.
TEST(VdaReader, IncompleteStandardHasNoMessage) {
  // Drops the lines of record 519, the last record of VDA4905. Its other seven records stay in the
  // release, hence 37 segments, but the message is gone while those of the other standards remain.
  std::vector<sEdit> edits;
  std::vector<std::string> lines = SplitLines(ReadText(kVdaDir / kLayouts));
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(",519,") != std::string::npos) edits.push_back({0, static_cast<int>(i) + 1, nullptr});
  sRelease r = ReadVdaRelease(tLayoutCopy(edits).Path());
  EXPECT_EQ(r.Segments.size(), 37u);
  std::string names;
  for (const auto& m : r.Messages) names += m.Name + " ";
  EXPECT_EQ(names, "VDA4906 VDA4908 VDA4913 VDA4915 ");
}
