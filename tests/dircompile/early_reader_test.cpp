/*
 * Checks the reader of the early directory releases, 88.1 to S.93A, against their source files and
 * against small tables written by the tests. Most of the tests on real releases share one cached
 * result per release through Early, and the expected item counts come from CountCsv and Count881,
 * which scan the same files in a much simpler way than a full parse. Further tests follow source
 * references back to their lines, check how segment groups nest, and compare single messages with
 * tables written out by hand. The last two tests build releases in a temporary directory, first
 * prove that the sound text reads, then spoil one file and expect a tSourceError naming the file
 * and the line.
 */
#include "dircompile/early_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "dircompile/text_decode.h"
#include "reader_test_support.h"

using namespace velmora::dircompile;
namespace fs = std::filesystem;

namespace {

// Root of the source tree, set by the build. Each release lies in a directory of its own name
// below it, and the names in sRelease::Files are relative to it.
const fs::path kSources = fs::path(VELMORA_DIRECTORY_SOURCES);

// Reads a release on first use and keeps it for the rest of the process, so several tests can ask
// for it at the cost of one read. The returned reference, and iterators into its vectors, stay
// good because a std::map doesn't move its nodes when others are added.
const sRelease& Early(const std::string& name) {
  static std::map<std::string, sRelease> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, ReadEarlyRelease(kSources / name, name)).first;
  return it->second;
}

using test::ReadText;

// Splits at any white space. A carriage return counts as such, so the CRLF lines of the 88.1 texts
// need no trimming, and a blank line gives an empty vector.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Accepts a, n or an, then an optional "..", then digits up to the end. For "an..35" i goes from 2
// to 4 and "35" remains; for "n3" i is 1 and "3" remains. "an" has to be tried before "a", or the
// n would be taken for a length. A bare "an" fails because no digit follows.
bool LooksLikeRepresentation(const std::string& s) {
  std::size_t i = s.starts_with("an") ? 2 : (s.starts_with("a") || s.starts_with("n")) ? 1 : 0;
  if (i == 0) return false;
  if (s.compare(i, 2, "..") == 0) i += 2;
  return i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos;
}

// CountCsv fills this by position, so the order of the fields matters.
struct sCounts {
  std::size_t Elements = 0, Composites = 0, Segments = 0, Messages = 0;
};

// The converted tables hold one definition a line, each message as one record per
// branch; the main record's key ends in "::" and the files hold no service items.
sCounts CountCsv(const fs::path& dir, const std::string& code) {
  // Counts line feeds, so it relies on the last definition also ending in one.
  auto lines = [&](const std::string& kind) {
    std::string text = ReadText(dir / (kind + "." + code + ".csv"));
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  // A main record such as "ORDERS:1:911:UN::;PURCHASE ORDER MESSAGE" contains "::;", while its
  // branch "ORDERS:1:911:UN::SG1;SG01" has the group between the colons and the semicolon and
  // isn't counted.
  std::string md = ReadText(dir / ("EDMD." + code + ".csv"));
  std::size_t trunks = 0;
  for (std::size_t at = md.find("::;"); at != std::string::npos; at = md.find("::;", at + 1)) ++trunks;
  return {lines("EDED"), lines("EDCD"), lines("EDSD"), trunks};
}

// 88.1: headings end in the issue number; elements are the distinct numbers of the
// lines that show a representation; UN.. segments and S... composites are service items.
// Composites are the codes of the composite headings and of the segments' composite lines;
// a segment with service elements only (TXT) is a service segment too.
sCounts Count881(const fs::path& dir) {
  sCounts c;
  std::set<std::string> elements, composites;
  std::vector<bool> segments;  // per segment heading: holds a non-service position
  for (const char* file : {"EDCD881.ASC", "EDSD881.ASC"}) {
    std::istringstream in(ReadText(dir / file));
    // Starts anew for each file: what stands before the heading of chapter 3 is introduction and
    // must not be counted, even where it looks like a definition.
    bool definitions = false;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> w = Words(line);
      if (w.size() >= 2 && w[0] == "3" && (w[1] == "COMPOSITE" || w[1] == "SEGMENTS")) definitions = true;
      if (!definitions || w.empty()) continue;
      // Component lines carry this label before the number. Without it "Comp: 1001 Document name,
      // coded C n3" starts with 1001, like an element line in a segment.
      if (w[0] == "Comp:") w.erase(w.begin());
      bool compositeCode = w[0].size() == 4 && w[0][0] == 'C';
      // A last word of 88.1 marks a heading. Four characters starting with C open a composite,
      // three characters open a segment, which stays false until a line below it shows a
      // non-service position.
      if (w.size() >= 2 && w.back() == "88.1") {
        if (compositeCode) composites.insert(w[0]);
        if (w[0].size() == 3 && !w[0].starts_with("UN")) segments.emplace_back(false);
      } else if (compositeCode && (w.back() == "M" || w.back() == "C")) {
        composites.insert(w[0]);  // a segment's composite line; one composite is listed only there
        if (!segments.empty()) segments.back() = true;
      } else if (!w.empty() && w[0].size() == 4 && w[0][0] >= '1' && w[0][0] <= '9' &&
                 std::any_of(w.begin(), w.end(), LooksLikeRepresentation)) {
        // The set counts an element once however many lines repeat it. The first digit must be 1
        // to 9, which leaves out numbers starting with 0, so a segment holding only those keeps
        // its false mark.
        elements.insert(w[0]);
        if (!segments.empty()) segments.back() = true;
      }
    }
  }
  c.Elements = elements.size();
  c.Composites = composites.size();
  // Only headings marked true count, which drops the segments made of service elements alone.
  c.Segments = static_cast<std::size_t>(std::count(segments.begin(), segments.end(), true));
  // Fixed rather than counted; Invoice881FromTheTextDirectory also expects exactly one message,
  // INVOIC.
  c.Messages = 1;
  return c;
}

// Year and Revision describe the release, Version and Rel what its messages must state. They
// differ in form for S.93A: year 93 and revision A, but message version "S" and release "93A".
struct sReleaseCase {
  const char* Name;
  int Year;
  const char* Revision;
  const char* Version;
  const char* Rel;
  const char* Code;  // file code of the converted tables; empty for 88.1
};

// Three tests loop over this table. The first also compares its size with EarlyReleaseNames(), so
// a release added to the reader needs a row here.
const sReleaseCase kCases[] = {
    {"88.1", 88, "1", "88", "1", ""},       {"90.1", 90, "1", "90", "1", "1901"}, {"90.2", 90, "2", "90", "2", "1902"},
    {"91.1", 91, "1", "91", "1", "1911"},   {"92.1", 92, "1", "92", "1", "1921"}, {"93.2", 93, "2", "93", "2", "2932"},
    {"S.93A", 93, "A", "S", "93A", "s93a"},
};

TEST(EarlyReader, EveryReleaseReadsWhatItsFilesHold) {
  // Without this a release missing from the table would simply go untested.
  ASSERT_EQ(EarlyReleaseNames().size(), std::size(kCases));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const sRelease& r = Early(c.Name);
    EXPECT_EQ(r.Name, c.Name);
    EXPECT_EQ(r.Year, c.Year);
    EXPECT_EQ(r.Revision, c.Revision);
    EXPECT_FALSE(r.IsBase);
    EXPECT_FALSE(r.IsVDA);
    EXPECT_FALSE(r.Suffix.empty());

    // An empty file code selects the 88.1 texts, which are counted by Count881; the other releases
    // are read from converted tables.
    bool text = *c.Code == 0;
    fs::path dir = text ? kSources / c.Name : kSources / c.Name / "_derived/edi4r-tdid";
    sCounts want = text ? Count881(dir) : CountCsv(dir, c.Code);
    EXPECT_EQ(r.Elements.size(), want.Elements);
    EXPECT_EQ(r.Composites.size(), want.Composites);
    EXPECT_EQ(r.Segments.size(), want.Segments);
    EXPECT_EQ(r.Messages.size(), want.Messages);
    EXPECT_TRUE(r.Codes.empty());  // none of these releases comes with code lists
    // 88.1 consists of the composite, segment and message texts and has no element file of its
    // own. The converted releases have EDED, EDCD, EDSD and EDMD.
    ASSERT_EQ(r.Files.size(), text ? 3u : 4u);
    // The bytes must be kept unchanged, because the row numbers of the source references count
    // lines in them.
    for (const auto& f : r.Files) EXPECT_EQ(f.Bytes, ReadText(kSources / f.Name)) << f.Name;

    for (const auto& e : r.Elements) {
      EXPECT_GE(e.No, 1000);
      EXPECT_NE(e.Type, eElementType::Unknown);
      EXPECT_GT(e.Max, 0);
      EXPECT_EQ(e.Min, 0);
      EXPECT_FALSE(e.Name.empty());
    }
    // Every position resolves within the release.
    std::set<int> elementNos;
    // Filled in the loop that checks the components, so the element numbers must be complete
    // before it and the segments can only be checked after it.
    std::set<std::string> compositeCodes;
    for (const auto& e : r.Elements) elementNos.insert(e.No);
    for (const auto& cd : r.Composites) {
      EXPECT_EQ(cd.Code[0], 'C') << cd.Code;
      compositeCodes.insert(cd.Code);
      for (const auto& comp : cd.Components) EXPECT_TRUE(elementNos.contains(comp.ElementNo)) << cd.Code;
    }
    for (const auto& s : r.Segments) {
      // Service segments such as UNH are not defined here although the messages use them, which is
      // why the nesting test adds their tags by hand.
      EXPECT_FALSE(s.Tag.starts_with("UN")) << s.Tag;
      // An entry names either a composite or a single element; an empty CompositeCode means that
      // ElementNo applies.
      for (const auto& e : s.Entries)
        EXPECT_TRUE(e.CompositeCode.empty() ? elementNos.contains(e.ElementNo)
                                            : compositeCodes.contains(e.CompositeCode))
            << s.Tag;
    }
    for (const auto& m : r.Messages) {
      EXPECT_EQ(m.Version, c.Version) << m.Name;
      EXPECT_EQ(m.Rel, c.Rel) << m.Name;
      EXPECT_FALSE(m.Description.empty()) << m.Name;
      for (const auto& e : m.Entries) EXPECT_EQ(e.Section, eSection::Undef);
    }
  }
}

// Each reference lands on the lines that define the item: its first line names it.
TEST(EarlyReader, ReferencesPointAtTheDefinitions) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const sRelease& r = Early(c.Name);
    // Kept in the order of r.Files, so the FileIdx of a reference selects the matching lines here
    // as well.
    std::vector<std::vector<std::string>> lines;
    for (const auto& f : r.Files) lines.push_back(SplitLines(f.Bytes));
    // Returns the first line a reference covers. Rows count from 0 and EndRow is included in the
    // range. EXPECT doesn't end the function, so the bounds are tested again before indexing; a
    // bad reference then gives an empty string, and the caller's comparison fails as well.
    auto at = [&](const sSourceRef& ref) -> std::string {
      EXPECT_GE(ref.FileIdx, 0);
      EXPECT_LT(ref.FileIdx, static_cast<int>(lines.size()));
      if (ref.FileIdx < 0 || ref.FileIdx >= static_cast<int>(lines.size())) return {};
      const auto& l = lines[static_cast<std::size_t>(ref.FileIdx)];
      EXPECT_LE(ref.StartRow, ref.EndRow);
      EXPECT_LT(ref.EndRow, static_cast<int>(l.size()));
      return ref.StartRow >= 0 && ref.StartRow < static_cast<int>(l.size()) ? l[static_cast<std::size_t>(ref.StartRow)]
                                                                            : std::string();
    };
    // The number may stand anywhere in the line, since in the 88.1 texts a label can come before
    // it, as in "Comp: 1001".
    for (const auto& e : r.Elements) EXPECT_NE(at(e.Ref).find(std::to_string(e.No)), std::string::npos) << e.No;
    // The first word up to a blank or ';'.
    auto head = [](const std::string& line) {
      // Serves both layouts: "C082;PARTY IDENTIFICATION DETAILS" gives C082 and "BGM  BEGINNING OF
      // MESSAGE" gives BGM.
      std::string t = Trim(line);
      return t.substr(0, t.find_first_of(" \t;"));
    };
    for (const auto& cd : r.Composites) EXPECT_EQ(head(at(cd.Ref)), cd.Code);
    for (const auto& s : r.Segments) EXPECT_EQ(head(at(s.Ref)), s.Tag);
    for (const auto& m : r.Messages) {
      std::string first = at(m.Ref);
      // In the converted tables a message spans its main record and the branch records after it,
      // so the first and the last row must both begin with its name. The 88.1 message is a running
      // text without such keys.
      if (*c.Code) {
        EXPECT_TRUE(first.starts_with(m.Name + ":")) << first;
        EXPECT_TRUE(lines[static_cast<std::size_t>(m.Ref.FileIdx)][static_cast<std::size_t>(m.Ref.EndRow)].starts_with(
            m.Name + ":"));
      }
    }
  }
}

// One expected line of a segment table. Parent is the index of the enclosing group's line in the
// same list, -1 at the top level.
struct sRowCase {
  const char* Id;  // segment tag or "SGn"
  bool Mandatory;
  int Max;
  int Parent;
};

// Compares a whole table, groups within groups included. SG6 at index 22 has parent 19, which is
// SG5, whose parent 16 is SG4, so TAX at index 23 lies three groups deep.
TEST(EarlyReader, SegmentTableOfCreditAdvice901) {
  const sRelease& r = Early("90.1");
  auto m = std::find_if(r.Messages.begin(), r.Messages.end(), [](const sMessage& x) { return x.Name == "CREADV"; });
  ASSERT_NE(m, r.Messages.end());
  EXPECT_EQ(m->Description, "CREDIT ADVICE MESSAGE");
  const sRowCase want[] = {
      {"UNH", true, 1, -1},  {"BGM", true, 1, -1},  {"BUS", false, 1, -1},  {"SG1", false, 6, -1},
      {"NAD", true, 1, 3},   {"CTA", false, 1, 3},  {"COM", false, 1, 3},   {"SG2", true, 4, -1},
      {"FII", true, 1, 7},   {"CTA", false, 1, 7},  {"COM", false, 1, 7},   {"DTM", true, 3, -1},
      {"SG3", false, 2, -1}, {"INP", true, 1, 12},  {"FTX", false, 1, 12},  {"DTM", false, 3, 12},
      {"SG4", false, 5, -1}, {"FCA", true, 1, 16},  {"MOA", false, 1, 16},  {"SG5", true, 20, 16},
      {"CHD", true, 1, 19},  {"CUX", false, 1, 19}, {"SG6", false, 5, 19},  {"TAX", true, 1, 22},
      {"CUX", false, 1, 22}, {"SG7", true, 4, -1},  {"MOA", true, 1, 25},   {"CUX", true, 1, 25},
      {"RFF", false, 1, 25}, {"FTX", false, 1, -1}, {"DOC", false, 10, -1}, {"SG8", false, 2, -1},
      {"NAD", true, 1, 31},  {"FTX", true, 6, 31},  {"AUT", false, 1, -1},  {"UNT", true, 1, -1},
  };
  // Has to stop the test on a mismatch, because the loop below indexes both lists.
  ASSERT_EQ(m->Entries.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const sMessageEntry& e = m->Entries[i];
    // Group is negative on a segment line; on a group line it holds the number and Tag is empty.
    std::string id = e.Group >= 0 ? "SG" + std::to_string(e.Group) : e.Tag;
    EXPECT_EQ(id, want[i].Id) << i;
    EXPECT_EQ(e.Mandatory, want[i].Mandatory) << i;
    EXPECT_EQ(e.Max, want[i].Max) << i;
    EXPECT_EQ(e.Parent, want[i].Parent) << i;
  }
  // A segment entry takes its description from the segment's name, while a group line gets a text
  // made from its number.
  EXPECT_EQ(m->Entries[4].Description, "NAME AND ADDRESS");
  EXPECT_EQ(m->Entries[0].Description, "MESSAGE HEADER");
  EXPECT_EQ(m->Entries[3].Description, "Segment group 1");
}

// Groups are numbered 1, 2, ... in order of appearance; each has members right after
// its line; every entry's parent is a group line above it, and members of a group are
// contiguous; the message opens with UNH and closes with UNT; each segment resolves.
TEST(EarlyReader, GroupNumberingAndNestingInEveryMessage) {
  for (const auto& c : kCases) {
    const sRelease& r = Early(c.Name);
    // Messages use these service segments, but the releases do not list them among their segments.
    std::set<std::string> tags{"UNH", "UNT", "UNS"};
    for (const auto& s : r.Segments) tags.insert(s.Tag);
    for (const auto& m : r.Messages) {
      SCOPED_TRACE(std::string(c.Name) + " " + m.Name);
      const auto& es = m.Entries;
      ASSERT_GE(es.size(), 3u);
      EXPECT_EQ(es.front().Tag, "UNH");
      EXPECT_EQ(es.back().Tag, "UNT");
      int next = 1;
      for (std::size_t i = 0; i < es.size(); ++i) {
        const sMessageEntry& e = es[i];
        // Exactly one of the two is set: a tag on a segment line, a number on a group line.
        EXPECT_EQ(e.Tag.empty(), e.Group >= 0) << i;
        EXPECT_GT(e.Max, 0) << i;
        if (e.Group >= 0) {
          // The counter moves only on group lines, so a skipped, repeated or swapped number shows
          // at once.
          EXPECT_EQ(e.Group, next++) << i;
          // Protects the access to the next entry; a group line in last place would have no
          // members anyway.
          ASSERT_LT(i + 1, es.size());
          EXPECT_EQ(es[i + 1].Parent, static_cast<int>(i)) << "group without members at " << i;
        } else {
          EXPECT_TRUE(tags.contains(e.Tag)) << e.Tag;
        }
        if (e.Parent >= 0) {
          ASSERT_LT(e.Parent, static_cast<int>(i));
          EXPECT_GE(es[static_cast<std::size_t>(e.Parent)].Group, 0) << i;
        }
        // Climbs from the previous entry to the parent of this one. In CREADV of 90.1, SG7 at
        // index 25 follows CUX at 24, and the climb runs 24, 22, 19, 16, -1, closing three groups
        // at once. It ends because each earlier parent was asserted to lie above its entry. A
        // group already left is not on the path, so an entry returning to it is caught.
        if (i > 0) {
          // The parent is the previous entry, the previous entry's parent, or one of its ancestors.
          int p = static_cast<int>(i) - 1;
          while (p >= 0 && p != e.Parent) p = es[static_cast<std::size_t>(p)].Parent;
          // When the climb misses the parent p ends at -1, which then differs from e.Parent.
          EXPECT_EQ(p, e.Parent) << "entry " << i << " outside its group's run";
        }
      }
    }
  }
}

TEST(EarlyReader, Invoice881FromTheTextDirectory) {
  const sRelease& r = Early("88.1");
  ASSERT_EQ(r.Messages.size(), 1u);
  const sMessage& m = r.Messages[0];
  EXPECT_EQ(m.Name, "INVOIC");
  // Groups 4/5, 13/14 and 21/22 close two at once; 7 repeats without a stated limit.
  std::map<int, std::pair<int, int>> groups;  // number -> (max, parent group)
  // Turns the parent index into the number of the parent group, with 0 for the top level, so that
  // the checks below can speak of group numbers.
  for (const auto& e : m.Entries)
    if (e.Group >= 0) groups[e.Group] = {e.Max, e.Parent < 0 ? 0 : m.Entries[static_cast<std::size_t>(e.Parent)].Group};
  // Must come before the lookups, since operator[] would add a missing group and change the size.
  ASSERT_EQ(groups.size(), 24u);
  EXPECT_EQ(groups[5], std::make_pair(2, 4));
  EXPECT_EQ(groups[6], std::make_pair(1000, 0));
  EXPECT_EQ(groups[7].second, 0);
  // Group 6 states 1000 as its limit; a group without one must get a larger value, so that the two
  // can be told apart.
  EXPECT_GT(groups[7].first, 1000);
  EXPECT_EQ(groups[14], std::make_pair(10, 13));
  EXPECT_EQ(groups[13].second, 7);
  EXPECT_EQ(groups[22], std::make_pair(10, 21));
  EXPECT_EQ(groups[21].second, 15);
  EXPECT_EQ(groups[23].second, 0);
  EXPECT_EQ(m.Entries.back().Tag, "UNT");

  // Gives a default element when the number is missing, so that end() is not dereferenced.
  auto element = [&](int no) {
    auto it = std::find_if(r.Elements.begin(), r.Elements.end(), [&](const sElement& e) { return e.No == no; });
    return it == r.Elements.end() ? sElement{} : *it;
  };
  // Lines disagreeing on a length: the widest wins.
  EXPECT_EQ(element(5004).Max, 15);
  EXPECT_EQ(element(7102).Max, 45);
  EXPECT_EQ(element(3225).Max, 25);
  EXPECT_EQ(element(6345).Type, eElementType::A);
  EXPECT_EQ(element(1001).Type, eElementType::N);

  auto composite =
      std::find_if(r.Composites.begin(), r.Composites.end(), [](const sComposite& x) { return x.Code == "C002"; });
  ASSERT_NE(composite, r.Composites.end());
  EXPECT_EQ(composite->Name, "DOCUMENT");
  EXPECT_EQ(composite->Description, "Identification of a type of document by code or name. Code preferred");
  ASSERT_EQ(composite->Components.size(), 2u);
  EXPECT_EQ(composite->Components[1].ElementNo, 1000);

  auto bgm = std::find_if(r.Segments.begin(), r.Segments.end(), [](const sSegment& x) { return x.Tag == "BGM"; });
  ASSERT_NE(bgm, r.Segments.end());
  std::string layout;
  // Flattens the positions into one string, so that a single comparison covers order, kind and
  // status. Each position leaves a trailing blank, hence the one at the end of the expected text.
  for (const auto& e : bgm->Entries)
    layout += (e.CompositeCode.empty() ? std::to_string(e.ElementNo) : e.CompositeCode) + (e.Mandatory ? "M " : "C ");
  EXPECT_EQ(layout, "C002M 1004M C031M 1225C C008C C033C ");
  EXPECT_TRUE(bgm->Function.starts_with("To indicate the beginning of a message"));
}

// A copy of a few lines of 91.1 with one line spoilt.
class EarlyFixture {
 public:
  // The converted tables are looked for in this subdirectory of the release. Dir and Root are
  // initialised before this body runs, Dir first because it is declared first and Root refers to
  // its path.
  EarlyFixture() { fs::create_directories(Root / "91.1/_derived/edi4r-tdid"); }

  // Replaces a file already there, which the tests use to swap a sound table for a spoilt one.
  // Binary mode keeps the line ends as given.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(Root / "91.1/_derived/edi4r-tdid" / name, std::ios::binary);
    out << text;
  }

  velmora::test::TempDir Dir{"velmora_early_"};  // owns Root
  const fs::path& Root = Dir.Path();
};

// Defines the five elements that the composite and the segments below refer to, so the four tables
// resolve among themselves.
const char* const kElements =
    "1004;an..35;C;Document/message number\n"
    "1225;an..3;C;Message function, coded\n"
    "3035;an..3;C;Party qualifier\n"
    "3039;an..17;C;Party id. identification\n"
    "1131;an..3;C;Code list qualifier\n";
// After code and name come groups of four fields: position, element, status and representation.
// The representation repeats the one of the element table and has to agree with it.
const char* const kComposites = "C082;PARTY IDENTIFICATION DETAILS;010;3039;M;an..17;020;1131;C;an..3;\n";
// Here the fourth field of each group is a repetition count, and the second may be an element or a
// composite.
const char* const kSegments =
    "BGM;BEGINNING OF MESSAGE;010;1004;C;1;020;1225;C;1;\n"
    "NAD;NAME AND ADDRESS;010;3035;M;1;020;C082;C;1;\n";
// The main record lists tag, status and repetition in threes; the SG1 it names is spelt out by the
// branch record below it.
const char* const kMessages =
    "ORDERS:1:911:UN::;PURCHASE ORDER MESSAGE;UNH;M;1;BGM;M;1;SG1;C;10;UNT;M;1\n"
    "ORDERS:1:911:UN::SG1;SG01;NAD;M;1\n";

TEST(EarlyReader, MalformedTablesNameFileAndLine) {
  struct sCase {
    const char* File;     // the file to spoil
    const char* Text;     // its spoilt text
    int Line;             // 1-based
    const char* Message;  // part of the complaint
  };
  // Each text breaks one rule. For example, 3039 given as an..35 contradicts the an..17 of the
  // element table, position 030 directly after 010 skips 020, and an ORDERS branch after the
  // INVOIC record separates the records of one message.
  const sCase cases[] = {
      {"EDED", "1004;an..35;C;Document/message number\n1225;x3;C;Message function, coded\n", 2, "representation"},
      {"EDED", "1004;an..35;C\n", 1, "4 fields"},
      {"EDED", "1004;an..35;C;A\n1004;an..35;C;B\n", 2, "twice"},
      {"EDCD", "C082;PARTY;010;3039;M;an..17;020;9999;C;an..3;\n", 1, "unknown element"},
      {"EDCD", "C082;PARTY;010;3039;M;an..17;030;1131;C;an..3;\n", 1, "position"},
      {"EDCD", "C082;PARTY;010;3039;M;an..35;\n", 1, "differs"},
      {"EDSD", "BGM;BEGINNING;010;1004;C;1;\nNAD;NAME;010;3035;X;1;\n", 2, "neither M nor C"},
      {"EDSD", "BGM;BEGINNING;010;1004;C;1;\nNAD;NAME;010;C999;M;1;\n", 2, "unknown composite"},
      {"EDSD", "BGM;BEGINNING;010;1004;C;1;020;1225;C;1;030;1004\n", 1, "groups of 4"},
      {"EDMD",
       "ORDERS:1:911:UN::;PO;UNH;M;1;SG1;C;10;UNT;M;1\nORDERS:1:911:UN::SG1;SG01;NAD;M;1\n"
       "ORDERS:1:911:UN::SG2;SG02;BGM;M;1\n",
       3, "not used"},
      {"EDMD", "ORDERS:1:911:UN::;PO;UNH;M;1;SG2;C;10;UNT;M;1\n", 1, "SG2 is not defined"},
      {"EDMD", "ORDERS:1:911:UN::;PO;UNH;M;1;XYZ;C;1;UNT;M;1\n", 1, "unknown segment"},
      {"EDMD", "ORDERS:1:911:UN::;PO;UNH;M;1;BGM;M;0;UNT;M;1\n", 1, "repetition"},
      {"EDMD",
       "ORDERS:1:911:UN::;PO;UNH;M;1;UNT;M;1\nINVOIC:1:911:UN::;INV;UNH;M;1;UNT;M;1\n"
       "ORDERS:1:911:UN::SG1;SG01;NAD;M;1\n",
       3, "not together"},
      {"EDMD", "ORDERS:1:911:UN::;PO;UNH;M;1;SG1;C;1;UNT;M;1\nORDERS:1:912:UN::SG1;SG01;NAD;M;1\n", 2, "differs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + ": " + c.Text);
    // A new directory for each case, so that no spoilt file carries over to the next.
    EarlyFixture fx;
    fx.Write("EDED.1911.csv", kElements);
    fx.Write("EDCD.1911.csv", kComposites);
    fx.Write("EDSD.1911.csv", kSegments);
    fx.Write("EDMD.1911.csv", kMessages);
    // The unspoilt set must read first; the error expected later can then only come from the one
    // file replaced.
    EXPECT_NO_THROW(ReadEarlyRelease(fx.Root / "91.1", "91.1"));
    fx.Write(std::string(c.File) + ".1911.csv", c.Text);
    try {
      ReadEarlyRelease(fx.Root / "91.1", "91.1");
      ADD_FAILURE() << "no error";
    } catch (const tSourceError& e) {
      // The name starts at the release directory, not at the temporary root, the same form as in
      // sRelease::Files.
      EXPECT_EQ(e.File, "91.1/_derived/edi4r-tdid/" + std::string(c.File) + ".1911.csv");
      // Complaints count lines from 1, unlike the rows of a source reference, which start at 0.
      EXPECT_EQ(e.Line, c.Line);
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(EarlyReader, MalformedSegmentTableOf881NamesFileAndLine) {
  // Only its temporary directory is used; the 88.1 texts go beside the empty 91.1 tree.
  EarlyFixture fx;
  fs::path dir = fx.Root / "88.1";
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
  };
  write("EDCD881.ASC",
        "3  COMPOSITE DATA ELEMENTS\r\n\r\n"
        "  C002  DOCUMENT                                    88.1\r\n"
        "        Desc: A document\r\n"
        "        Comp: 1001  Document name, coded           C  n3\r\n"
        "-------------------------------------\r\n");
  write("EDSD881.ASC",
        "3  SEGMENTS\r\n\r\n"
        "BGM  BEGINNING OF MESSAGE                           88.1\r\n\r\n"
        "Function: To begin\r\n\r\n"
        "    C002  DOCUMENT                                  M\r\n"
        "    1001    Document name, coded                    C  n3\r\n"
        "    1004  DOCUMENT NUMBER                           M  an..35\r\n"
        "-------------------------------------\r\n");
  const std::string head =
      "INVOICE: UNSM, Status 2\r\n"
      "Message type          : INVOIC\r\n"
      "Message version number: 88\r\n"
      "Message release number: 1\r\n\r\n"
      "4.2  Message structure, Segment table\r\n\r\n"
      "UNH  Message header        M  1\r\n"
      "--- Segment group 1 ------ C 5 ---!\r\n"
      "BGM  Beginning of message  M  1   !\r\n";
  // The "--!" at the end of the second BGM closes the group. This is the sound form, giving five
  // entries: UNH, the group line, two BGM and UNT.
  write("INVCE881.ASC", head + "BGM  Beginning of message  C  1 --!\r\nUNT  Message trailer       M  1\r\n");
  const sRelease r = ReadEarlyRelease(dir, "88.1");
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Entries.size(), 5u);
  // 1001 appears in both the composite and the segment text but is one element; 1004 is the other.
  ASSERT_EQ(r.Elements.size(), 2u);
  EXPECT_EQ(r.Elements[0].Name, "Document name, coded");

  // Only the end of the message text varies. UNT comes while group 1 is open, "--!--!" closes two
  // groups where one is open, and the 20000 characters far exceed the limit of 1000 named in the
  // complaint.
  const struct {
    std::string Tail;
    int Line;
    const char* Message;
  } cases[] = {
      {"UNT  Message trailer       M  1\r\n", 11, "not closed"},
      {"BGM  Beginning of message  C  1 --!--!\r\n", 11, "closes more"},
      {"XYZ  Unknown               C  1 --!\r\n", 11, "unknown segment"},
      {"what is this\r\n", 11, "unexpected line"},
      {"BGM  " + std::string(20000, 'x') + "  C  1\r\n", 11, "longer than 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tail);
    write("INVCE881.ASC", head + c.Tail);
    try {
      ReadEarlyRelease(dir, "88.1");
      ADD_FAILURE() << "no error";
    } catch (const tSourceError& e) {
      EXPECT_EQ(e.File, "88.1/INVCE881.ASC");
      EXPECT_EQ(e.Line, c.Line);
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
