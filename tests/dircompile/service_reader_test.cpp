/*
 * Checks ReadServiceDirectory against the service sources on disk: fixed counts and definitions,
 * the line references, a comparison with a second XML source, and the errors for bad input. The
 * tests on good data share one release, read once through Base(), and the Positions and TableLine
 * helpers turn its entries into short strings, so a mismatch prints as readable text. The error
 * tests work on temporary folders instead and expect a tSourceError. The expected figures describe
 * the source files as they stand, so exchanging a source means revising them.
 */
#include "dircompile/service_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "dircompile/service_xml.h"
#include "dircompile/text_decode.h"
#include "reader_test_support.h"

using namespace velmora::dircompile;
namespace fs = std::filesystem;

namespace {

const fs::path kServiceDir = fs::path(VELMORA_DIRECTORY_SOURCES) / "service";

// The static is filled on the first call and kept until the program ends, so references into it
// stay valid across helpers and tests. If the read throws, the static remains unset and the next
// call tries again, so a test run on its own reports the read error too.
const sRelease& Base() {
  static const sRelease release = ReadServiceDirectory(kServiceDir);
  return release;
}

using test::ReadText;

// Pads an element number to the four digits used in the sources: 62 becomes "0062". The number
// must have at most four digits, because 4 - s.size() is unsigned and would wrap around.
std::string NoText(int no) {
  std::string s = std::to_string(no);
  return std::string(4 - s.size(), '0') + s;
}

// "0062M S009M 0068C": the positions of a segment or composite.
std::string Positions(const std::vector<sSegmentEntry>& entries) {
  std::string s;
  // A negative ElementNo marks a position held by a composite, which is then shown by its code;
  // zero or more is a simple element.
  for (const auto& e : entries)
    s +=
        (s.empty() ? "" : " ") + (e.ElementNo >= 0 ? NoText(e.ElementNo) : e.CompositeCode) + (e.Mandatory ? "M" : "C");
  return s;
}
std::string Positions(const std::vector<sComponent>& components) {
  std::string s;
  for (const auto& c : components) s += (s.empty() ? "" : " ") + NoText(c.ElementNo) + (c.Mandatory ? "M" : "C");
  return s;
}
// Builds the same text from the attributes of the second source, so the two can be compared as
// strings. Ids are copied unpadded, and a child counts as conditional unless its required
// attribute is exactly "true".
std::string Positions(const sXmlElement& x) {
  std::string s;
  for (const auto& c : x.Children)
    s += (s.empty() ? "" : " ") + c.AttributeOr("id") + (c.AttributeOr("required") == "true" ? "M" : "C");
  return s;
}

// "UNH M1 ^-1": one line of a segment table.
std::string TableLine(const sMessageEntry& e) {
  // Parent is the index of the enclosing group's line in the same table, or -1 at the top level.
  // Group lines print as SG and their number in place of a tag.
  return (e.Group >= 0 ? "SG" + std::to_string(e.Group) : e.Tag) + (e.Mandatory ? " M" : " C") + std::to_string(e.Max) +
         " ^" + std::to_string(e.Parent);
}

// Returns a reference into the release kept by Base(). An unknown tag throws, which fails the
// calling test with the tag in the message.
const sSegment& SegmentOf(const std::string& tag) {
  for (const auto& s : Base().Segments)
    if (s.Tag == tag) return s;
  throw std::runtime_error("no segment " + tag);
}
const sComposite& CompositeOf(const std::string& code) {
  for (const auto& c : Base().Composites)
    if (c.Code == code) return c;
  throw std::runtime_error("no composite " + code);
}

}  // namespace

TEST(ServiceReader, ReleaseAndCounts) {
  const sRelease& r = Base();
  EXPECT_EQ(r.Name, "Base");
  EXPECT_EQ(r.Year, -1);
  EXPECT_EQ(r.Revision, "1");
  EXPECT_EQ(r.Suffix, "");
  EXPECT_TRUE(r.IsBase);
  EXPECT_FALSE(r.IsVDA);
  EXPECT_EQ(r.Elements.size(), 129u);
  EXPECT_EQ(r.Composites.size(), 31u);
  EXPECT_EQ(r.Segments.size(), 34u);
  EXPECT_EQ(r.Codes.size(), 1246u);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Name, "CONTRL");
  // The order of Files matters as well as their number, since source references point into it by
  // index.
  ASSERT_EQ(r.Files.size(), 8u);
  EXPECT_EQ(r.Files[0].Name, "service/edi4r-iso9735/SDED.40000.csv");
  // Names are relative to the sources folder. The comparison is byte for byte, line ends included,
  // because references count rows in these bytes.
  for (const auto& f : r.Files) EXPECT_EQ(f.Bytes, ReadText(fs::path(VELMORA_DIRECTORY_SOURCES) / f.Name)) << f.Name;
  for (const auto& s : r.Segments) EXPECT_FALSE(s.Function.empty()) << s.Tag;
}

// An older data file of this kind held 93 elements, 406 codes, 24 composites, 22
// segments and CONTRL in its base release. Ours is the whole syntax version 4 directory:
// - the security items (elements 05xx, composites S5xx, segments US*) are in it; without
//   them the composites agree (24) and the segments are one fewer (21; UNA is not a
//   segment here); without the 05xx numbers there are 86 elements;
// - the code lists are the complete version 4 lists (0335 alone has 371 language codes).
TEST(ServiceReader, AgainstTheOlderFigures) {
  const sRelease& r = Base();
  auto security = [](const std::string& key) { return key.starts_with("S5") || key.starts_with("US"); };
  std::size_t elements = 0, composites = 0, segments = 0;
  // Leaves out the security items described above: 43 of the 129 elements here, then 7 of the 31
  // composites and 13 of the 34 segments.
  for (const auto& e : r.Elements) elements += (e.No >= 500 && e.No < 600) ? 0 : 1;
  for (const auto& c : r.Composites) composites += security(c.Code) ? 0 : 1;
  for (const auto& s : r.Segments) segments += security(s.Tag) ? 0 : 1;
  EXPECT_EQ(composites, 24u);
  EXPECT_EQ(segments, 21u);
  EXPECT_EQ(elements, 86u);
  EXPECT_GT(r.Codes.size(), 406u);
  EXPECT_EQ(r.Messages.size(), 1u);
}

TEST(ServiceReader, KeyDefinitions) {
  const sRelease& r = Base();
  EXPECT_EQ(Positions(CompositeOf("S001").Components), "0001M 0002M 0080C 0133C");
  EXPECT_EQ(Positions(CompositeOf("S009").Components), "0065M 0052M 0054M 0051M 0057C 0110C 0113C");
  // The segment table skips UNH 060 and USC 060; both are filled in.
  EXPECT_EQ(Positions(SegmentOf("UNH").Entries), "0062M S009M 0068C S010C S016C S017C S018C");
  EXPECT_EQ(Positions(SegmentOf("USC").Entries), "0536C S500C 0545C 0505C 0507C 0543C 0546C S505C S501C 0567C 0569C");
  EXPECT_EQ(Positions(SegmentOf("UNB").Entries), "S001M S002M S003M S004M 0020M S005C 0026C 0029C 0031C 0032C 0035C");
  EXPECT_EQ(Positions(SegmentOf("UNG").Entries), "0038C S006C S007C S004C 0048M 0051C S008C 0058C");
  EXPECT_EQ(SegmentOf("UNH").Name, "MESSAGE HEADER");

  struct sCase {
    int No;
    eElementType Type;
    int Max;
    const char* Name;
  };
  for (const sCase& c :
       {sCase{1, eElementType::A, 4, "Syntax identifier"}, sCase{2, eElementType::AN, 1, "Syntax version number"},
        sCase{36, eElementType::N, 6, "Interchange control count"}, sCase{17, eElementType::N, 8, "Date"}}) {
    auto it = std::find_if(r.Elements.begin(), r.Elements.end(), [&](const sElement& e) { return e.No == c.No; });
    // Has to be an ASSERT: the lines below dereference the iterator.
    ASSERT_NE(it, r.Elements.end()) << c.No;
    EXPECT_EQ(it->Type, c.Type) << c.No;
    EXPECT_EQ(it->Min, 0) << c.No;
    EXPECT_EQ(it->Max, c.Max) << c.No;
    EXPECT_EQ(it->Name, c.Name);
    EXPECT_FALSE(it->Description.empty()) << c.No;
  }

  // Searched by element and value together, since a value alone need not be unique across code
  // lists.
  auto unoc = std::find_if(r.Codes.begin(), r.Codes.end(),
                           [](const sCode& c) { return c.ElementNo == 1 && c.Value == "UNOC"; });
  ASSERT_NE(unoc, r.Codes.end());
  EXPECT_EQ(unoc->Name, "UN/ECE level C");
  for (const auto& c : r.Codes)
    EXPECT_TRUE(
        std::any_of(r.Elements.begin(), r.Elements.end(), [&](const sElement& e) { return e.No == c.ElementNo; }));
}

TEST(ServiceReader, ContrlSegmentTable) {
  const sMessage& m = Base().Messages.at(0);
  EXPECT_EQ(m.Description, "Syntax and service report message for batch EDI");
  EXPECT_EQ(m.Version, "4");
  const std::vector<std::string> expected = {"UNH M1 ^-1",  "UCI M1 ^-1",     "SG1 C999999 ^-1", "UCM M1 ^2",
                                             "SG2 C999 ^2", "UCS M1 ^4",      "UCD C99 ^4",      "SG3 C999999 ^-1",
                                             "UCF M1 ^7",   "SG4 C999999 ^7", "UCM M1 ^9",       "SG5 C999 ^9",
                                             "UCS M1 ^11",  "UCD C99 ^11",    "UNT M1 ^-1"};
  std::vector<std::string> actual;
  for (const auto& e : m.Entries) {
    actual.push_back(TableLine(e));
    EXPECT_EQ(e.Section, eSection::Undef);
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(m.Entries[0].Description, "MESSAGE HEADER");
}

// Every reference names the line that defines the item.
TEST(ServiceReader, RefsPointAtTheirLines) {
  const sRelease& r = Base();
  std::vector<std::vector<std::string>> lines;
  for (const auto& f : r.Files) lines.push_back(SplitLines(Decode(f.Bytes, eSourceEncoding::Utf8OrCp1252)));
  // Turns a wrong file index, a reversed range or an end past the file into "<bad ref>". That text
  // matches none of the patterns below, so the item fails its own check instead of the test
  // reading outside the vector.
  auto lineOf = [&](const sSourceRef& ref) -> std::string {
    if (ref.FileIdx < 0 || ref.FileIdx >= static_cast<int>(lines.size()) || ref.StartRow > ref.EndRow ||
        ref.EndRow >= static_cast<int>(lines[ref.FileIdx].size()))
      return "<bad ref>";
    return lines[ref.FileIdx][ref.StartRow];
  };
  for (const auto& e : r.Elements) EXPECT_TRUE(lineOf(e.Ref).starts_with(NoText(e.No) + ";")) << e.No;
  for (const auto& c : r.Composites) EXPECT_TRUE(lineOf(c.Ref).starts_with(c.Code + ";")) << c.Code;
  for (const auto& s : r.Segments) EXPECT_TRUE(lineOf(s.Ref).starts_with(s.Tag + ";")) << s.Tag;
  // Codes come from indented XML lines, so the id attribute is looked for anywhere in the line,
  // not at its start.
  for (const auto& c : r.Codes)
    EXPECT_NE(lineOf(c.Ref).find("id=\"" + c.Value + "\""), std::string::npos) << c.ElementNo << " " << c.Value;
  const sMessage& m = r.Messages[0];
  // The message spans several rows, so both its first and its last row must belong to CONTRL.
  EXPECT_TRUE(lineOf(m.Ref).starts_with("CONTRL:"));
  EXPECT_TRUE(lines[m.Ref.FileIdx][m.Ref.EndRow].starts_with("CONTRL:"));
}

// The XML service segments of a second source agree with the release, apart from
// the positions it leaves out and the additions of syntax version 4.1.
TEST(ServiceReader, AgreesWithSecondSource) {
  const fs::path dir = kServiceDir / "php-edifact-mapping/Service_V4";
  sXmlElement segments = ParseXmlDocument(ReadText(dir / "segments.xml"), "segments.xml");
  sXmlElement contrl = ParseXmlDocument(ReadText(dir / "messages/contrl.xml"), "contrl.xml");

  // segment or composite -> {text in the release, text in the second source}
  const std::map<std::string, std::pair<std::string, std::string>> kKnown = {
      {"UNH", {" S017C", ""}},
      {"USC", {" 0543C", ""}},
      {"UIR", {" 0800C", " 0800C 0085C 0096C S011C"}},
      {"S001", {" 0133C", " 0133C 0076C"}},
  };
  // Edits the release's text into what the second source should hold: for S001, "0001M 0002M 0080C
  // 0133C" gains " 0076C" at its end. The text to replace must occur in the release; otherwise
  // find returns npos and replace throws, so an entry in kKnown that no longer applies fails the
  // test.
  auto expected = [&](const std::string& id, std::string text) {
    auto k = kKnown.find(id);
    if (k != kKnown.end()) text.replace(text.find(k->second.first), k->second.first.size(), k->second.second);
    return text;
  };

  std::set<std::string> tags, composites;
  for (const auto& s : segments.Children) {
    const std::string tag = s.AttributeOr("id");
    tags.insert(tag);
    EXPECT_EQ(Positions(s), expected(tag, Positions(SegmentOf(tag).Entries))) << tag;
    // Composites are checked wherever a segment uses them, so one used by several segments is
    // compared each time.
    for (const auto& c : s.Children) {
      if (c.Name != "composite_data_element") continue;
      const std::string code = c.AttributeOr("id");
      composites.insert(code);
      EXPECT_EQ(Positions(c), expected(code, Positions(CompositeOf(code).Components))) << tag << " " << code;
    }
  }
  // The loop above finds only what the release lacks. Comparing the whole sets also finds segments
  // and composites that the second source lacks.
  std::set<std::string> baseTags, baseComposites;
  for (const auto& s : Base().Segments) baseTags.insert(s.Tag);
  for (const auto& c : Base().Composites) baseComposites.insert(c.Code);
  EXPECT_EQ(tags, baseTags);
  composites.insert("S017");  // used only in UNH
  EXPECT_EQ(composites, baseComposites);

  std::vector<std::string> table;
  // Flattens the nested XML into the release's form, one line per segment or group in document
  // order. It is a std::function so that the lambda can call itself.
  std::function<void(const sXmlElement&, int)> walk = [&](const sXmlElement& x, int parent) {
    for (const auto& c : x.Children) {
      if (c.Name != "segment" && c.Name != "group") continue;
      std::string id = c.AttributeOr("id");
      table.push_back(id + (c.AttributeOr("required") == "true" ? " M" : " C") + c.AttributeOr("maxrepeat") + " ^" +
                      std::to_string(parent));
      // The group's own line was just added, so size - 1 is its index and becomes the parent of
      // its children. SG1 is the third line, hence "UCM M1 ^2". Other child elements are skipped
      // above, as they would shift these indexes.
      if (c.Name == "group") walk(c, static_cast<int>(table.size()) - 1);
    }
  };
  walk(contrl, -1);
  std::vector<std::string> base;
  for (const auto& e : Base().Messages.at(0).Entries) base.push_back(TableLine(e));
  EXPECT_EQ(table, base);
}

namespace {

// Paths are relative to the service folder, and the copy keeps the same layout below its own root.
const char* const kSourceFiles[] = {"edi4r-iso9735/SDED.40000.csv",
                                    "edi4r-iso9735/SDCD.40000.csv",
                                    "edi4r-iso9735/SDSD.40000.csv",
                                    "edi4r-iso9735/SDMD.40000.csv",
                                    "pydifact/xml/v400/data/data_elements.xml",
                                    "pydifact/xml/v400/data/composite_data_elements.xml",
                                    "pydifact/xml/v400/data/simple_segments.xml",
                                    "pydifact/xml/v402/data/data_elements.xml"};

// Copies the source files to dir, a fresh folder, and puts text in place of one line.
void CopyWith(const fs::path& dir, const std::string& file, int line, const std::string& text) {
  for (const char* f : kSourceFiles) {
    fs::create_directories((dir / f).parent_path());
    // copy_file fails when the target already exists, which is why dir must be fresh.
    fs::copy_file(kServiceDir / f, dir / f);
  }
  std::vector<std::string> lines = SplitLines(ReadText(dir / file));
  // The line number is 1-based, as in tSourceError, and at() throws if the file is shorter.
  lines.at(static_cast<std::size_t>(line - 1)) = text;
  std::ofstream out(dir / file, std::ios::binary | std::ios::trunc);
  // Line ends are rewritten as LF, but the line count before the replaced line stays the same, so
  // the expected error line still holds.
  for (const auto& l : lines) out << l << "\n";
}

}  // namespace

TEST(ServiceReader, MalformedSourcesNameFileAndLine) {
  struct sCase {
    const char* File;
    int Line;
    const char* Text;
  };
  // Each case replaces one whole line. The UNZ case jumps from position 010 to 030; unlike the
  // skipped position 060 of UNH and USC, which is filled in, this gap has to be reported.
  const sCase cases[] = {
      {"edi4r-iso9735/SDED.40000.csv", 3, "0004;an..35;C"},                            // field missing
      {"edi4r-iso9735/SDED.40000.csv", 5, "0007;x4;C;Identification code qualifier"},  // representation
      {"edi4r-iso9735/SDED.40000.csv", 6, "00x8;an..35;C;Interchange sender internal identification"},     // number
      {"edi4r-iso9735/SDCD.40000.csv", 2, "S002;INTERCHANGE SENDER;010;0004;M;an..35;020;0007;X;an..4;"},  // status
      {"edi4r-iso9735/SDCD.40000.csv", 4,
       "S004;DATE AND TIME OF PREPARATION;010;0017;M;n8;020;0019;M;"},                             // short group
      {"edi4r-iso9735/SDSD.40000.csv", 13, "UNB;INTERCHANGE HEADER;010;S001;M;1;020;9999;M;1;"},   // unknown element
      {"edi4r-iso9735/SDSD.40000.csv", 21, "UNZ;INTERCHANGE TRAILER;010;0036;M;1;030;0020;M;1;"},  // gap nobody fills
      {"edi4r-iso9735/SDMD.40000.csv", 7, "CONTRL:4:S4:UN::SG1;SG01;UCM;M;x;SG2;C;999"},           // repetition
      {"edi4r-iso9735/SDMD.40000.csv", 9, "CONTRL:4:S4:UN::SG3;SG03;UCF;M;1;SG9;C;999999"},        // undefined group
      {"pydifact/xml/v400/data/simple_segments.xml", 6, "  </segmentx>"},                          // end tag
      {"pydifact/xml/v402/data/data_elements.xml", 4, "    <code id=\"UNOA\" title=\"a &bogus; b\"/>"},  // entity
  };
  for (const sCase& c : cases) {
    // A new folder for each case keeps one case's damage out of the next.
    const velmora::test::TempDir dir("velmora_service_");
    CopyWith(dir.Path(), c.File, c.Line, c.Text);
    // Caught by hand because the file and line in the error are checked too. An exception of
    // another type is not caught here and fails the test.
    try {
      ReadServiceDirectory(dir.Path());
      ADD_FAILURE() << c.File << ":" << c.Line << " was accepted";
    } catch (const tSourceError& e) {
      // The name starts with "service/" although the files were read from a temporary folder, so
      // errors use the same form of name as the release's Files.
      EXPECT_EQ(e.File, std::string("service/") + c.File) << e.what();
      EXPECT_EQ(e.Line, c.Line) << e.what();
    }
  }
}

TEST(ServiceReader, MissingFileIsASourceError) {
  const velmora::test::TempDir dir("velmora_service_");
  // A folder that was never created must give the same exception type as malformed content, so a
  // caller can handle both in one place.
  EXPECT_THROW(ReadServiceDirectory(dir.Path() / "no_such_folder"), tSourceError);
}
