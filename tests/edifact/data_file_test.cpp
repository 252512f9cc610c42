// The compiled directory data file as a whole: consistency of every release, a lossless
// Save/Load, and agreement with the directory files it was compiled from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "dircompile/release_builder.h"
#include "dircompile/unece_reader.h"
#include "dircompile/zip_archive.h"
#include "edifact/edifact.h"
#include "support/data_file_suite.h"
#include "support/temp_dir.h"

using namespace velmora::edifact;
namespace fs = std::filesystem;

namespace {

class DataFile : public velmora::test::tDataFileSuite {};

// Everything a release holds, with texts and links, as text.
std::string Dump(const tRelease& r) {
  // Two releases count as equal when their dumps are, so a property not written here is not
  // compared by the tests that use it. Links are written as numbers or names, never as addresses,
  // which lets dumps from two databases be compared.
  std::ostringstream s;
  s << r.Name << '|' << r.Year << '|' << r.Revision << '|' << r.Suffix << '|' << r.IstBase << r.IsVDA << '\n';
  for (const auto& f : r.Files) s << f << '\n';
  // Writes "@file:first-last", with the file as an index into the release's Files.
  auto ref = [&](const tRef& x) { s << '@' << x.FileIdx << ':' << x.StartRow << '-' << x.EndRow; };
  for (const auto* e : r.ElementDirectory) {
    s << "E" << e->No() << e->Based << '|' << e->Name() << '|' << e->Description() << '|' << e->Note() << '|'
      << e->TypeStr() << e->Mandatory();
    ref(e->Ref());
    for (const auto* c : e->CodeLists) s << ',' << c->Value();
    s << '\n';
  }
  // Codes appear twice, as values under their element above and here with their element's number,
  // so both directions of the link are compared. -1 stands for a code without an element.
  for (const auto* c : r.CodeListDirectory) {
    s << "L" << c->ElementNo() << c->Based << '|' << c->Value() << '|' << c->Name() << '|' << c->Description() << '|'
      << (c->Element ? c->Element->No() : -1);
    ref(c->Ref());
    s << '\n';
  }
  for (const auto* c : r.CompositeDirectory) {
    s << "C" << c->Code() << c->Based << '|' << c->Name() << '|' << c->Description() << '|' << c->ElementsAsText();
    ref(c->Ref);
    s << '\n';
  }
  for (const auto* g : r.SegmentDirectory) {
    s << "S" << g->Tag() << g->Based << '|' << g->Name() << '|' << g->Func() << '|' << g->EntriesAsText();
    ref(g->Ref);
    s << '\n';
  }
  for (const auto* m : r.MessageDirectory) {
    s << "M" << m->Name() << '|' << m->Description() << '|' << m->Version() << '|' << m->Rel() << '|'
      << (m->Release ? m->Release->Name : "");
    ref(m->Ref);
    s << '\n';
    // The parent is written as its index, or -1 at the top level. Children are just counted, since
    // each child's own line names its parent.
    for (const auto& e : m->Entries) {
      s << ' ' << e.Index << e.Name() << '|' << e.Description() << '|' << e.Mandatory << '|' << e.Max << '|'
        << static_cast<int>(e.Section) << '|' << e.Level << '|' << (e.Parent() ? e.Parent()->Index : -1) << '|'
        << e.Childs().size() << '\n';
    }
  }
  return s.str();
}

// Counts "\n", "\r\n" and a lone "\r" as one line end each, and a last line without an end as a
// line. "a\r\nb" gives 2, and empty input gives 0.
std::size_t CountLines(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A "\r" before "\n" is left for the "\n" to count. The size test comes first, so a "\r" as
    // the last byte counts without a read past the end.
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++n;
  }
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') ++n;
  return n;
}

}  // namespace

TEST_F(DataFile, EveryReleaseIsConsistent) {
  // Lines of every source file, from the source archive built beside the data file.
  std::map<std::string, std::size_t> lines;
  // The first six characters of each archive name are cut off, and the rest has to equal the names
  // in the releases' Files, by which refInside looks the counts up.
  for (const auto& e : velmora::dircompile::ReadZip(VELMORA_UNDIR_ZIP)) lines[e.Name.substr(6)] = CountLines(e.Bytes);

  const tRelease* base = db->Releases.Base();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->Name, "Base");
  EXPECT_EQ(db->Releases.Last()->Name, "VDA");
  // Null means either that the base release lacks the element or that its code list lacks the
  // value.
  auto serviceCode = [&](int elementNo, const std::string& value) -> const tCodeListDefinition* {
    const tElementDefinition* e = base->ElementDirectory.GetElementNo(elementNo);
    return e ? e->GetCodeList(value) : nullptr;
  };
  // The elements whose codes are compared further down with a message's version (52), release (54)
  // and name (65). GetCodeList gives one code for a value, so no value may occur twice.
  for (int no : {52, 54, 65}) {
    const tElementDefinition* e = base->ElementDirectory.GetElementNo(no);
    ASSERT_NE(e, nullptr) << no;
    std::set<std::string> values;
    for (const auto* c : e->CodeLists)
      EXPECT_TRUE(values.insert(c->Value()).second) << no << " has " << c->Value() << " twice";
  }
  for (const auto& r : db->Releases) {
    SCOPED_TRACE(r->Name);
    // A failed ASSERT leaves just this lambda, so the remaining definitions are still checked.
    // Rows count from 0: in a file of 10 lines the last valid EndRow is 9.
    auto refInside = [&](const tRef& ref, const tRelease& owner, const std::string& what) {
      ASSERT_GE(ref.FileIdx, 0) << what;
      ASSERT_LT(ref.FileIdx, static_cast<int>(owner.Files.size())) << what;
      const std::string& file = owner.Files[static_cast<std::size_t>(ref.FileIdx)];
      // Asked before lines[file] is used, since operator[] on a map would add a missing file with
      // 0 lines.
      ASSERT_TRUE(lines.count(file)) << what << " names " << file;
      EXPECT_LE(ref.StartRow, ref.EndRow) << what;
      EXPECT_LT(static_cast<std::size_t>(ref.EndRow), lines[file]) << what << " in " << file;
    };
    const tRelease& owner = *r;
    // A definition taken over from the base release keeps its reference to the base's files, so
    // its FileIdx has to be read against the base's list and not against that of the release
    // holding it.
    auto ownerOf = [&](bool based) -> const tRelease& { return based ? *base : owner; };

    for (const auto* e : r->ElementDirectory) {
      EXPECT_FALSE(e->Name().empty()) << "element " << e->NoStr();
      refInside(e->Ref(), ownerOf(e->Based), "element " + e->NoStr());
    }
    for (const auto* c : r->CodeListDirectory) {
      EXPECT_FALSE(c->Value().empty()) << "code of " << c->ElementNo();
      EXPECT_NE(c->Element, nullptr);
      refInside(c->Ref(), ownerOf(c->Based), "code " + c->Value());
    }
    for (const auto* c : r->CompositeDirectory) {
      EXPECT_FALSE(c->Name().empty()) << c->Code();
      EXPECT_FALSE(c->Components.empty()) << c->Code();
      for (const auto& ce : c->Components) EXPECT_NE(ce.Element, nullptr) << c->Code();
      refInside(c->Ref, ownerOf(c->Based), "composite " + c->Code());
    }
    for (const auto* s : r->SegmentDirectory) {
      EXPECT_FALSE(s->Name().empty()) << s->Tag();
      // Comparing the two flags with != demands exactly one of them: an entry that is both or
      // neither fails.
      for (const auto& se : s->Entries) EXPECT_TRUE(se.IsElement() != se.IsComposite()) << s->Tag();
      refInside(s->Ref, ownerOf(s->Based), "segment " + s->Tag());
    }
    for (const auto* m : r->MessageDirectory) {
      SCOPED_TRACE(m->Name());
      EXPECT_FALSE(m->Name().empty());
      EXPECT_FALSE(m->Entries.empty());
      ASSERT_NE(m->Release, nullptr);
      // The message directory is stored whole, so every release holds its own copy of the
      // base release's messages; their source references still name the base's files.
      bool baseCopy = r.get() != base && base->MessageDirectory.LookupMessageName(m->Name()) != nullptr;
      refInside(m->Ref, baseCopy ? *base : *m->Release, "message");
      // D.94A and D.94B list a group marked for deletion beside its successor of the same
      // number in these tables.
      static const std::set<std::string> kSameGroupTwice = {"D.94A/IFCSUM", "D.94A/IFTMAN", "D.94A/IFTMBC",
                                                            "D.94A/IFTMBF", "D.94A/IFTMBP", "D.94A/IFTMCS",
                                                            "D.94A/IFTMIN", "D.94A/SLSRPT", "D.94B/IFTSTA"};
      const bool sameGroupTwice = kSameGroupTwice.count(r->Name + "/" + m->Name()) > 0;
      std::set<int> groups;
      for (const auto& e : m->Entries) {
        // An entry is either a segment, with group number -1 and no children, or a group, with a
        // number from 0 on, at least one child and a maximum of at least 1.
        if (e.Segment) {
          EXPECT_EQ(e.SegmentGroup, -1);
          EXPECT_TRUE(e.Childs().empty());
        } else {
          ASSERT_GE(e.SegmentGroup, 0) << "entry " << e.Index << " is neither a segment nor a group";
          EXPECT_TRUE(groups.insert(e.SegmentGroup).second || sameGroupTwice) << "SG" << e.SegmentGroup << " twice";
          EXPECT_FALSE(e.Childs().empty()) << "SG" << e.SegmentGroup << " is empty";
          EXPECT_GE(e.Max, 1);
        }
        // Level is the depth in the tree: 0 at the top, and one more than the parent below it.
        EXPECT_EQ(e.Level, e.Parent() ? e.Parent()->Level + 1 : 0);
        if (e.Parent()) {
          // Parents stand before their children, so a forward walk over the entries meets a group
          // before its contents.
          EXPECT_LT(e.Parent()->Index, e.Index);
        }
        // Compares addresses, so a parent link has to point at the entry inside m->Entries itself
        // and not at a copy of it.
        for (const auto* c : e.Childs()) EXPECT_EQ(c->Parent(), &e);
      }
    }
    if (!r->IsVDA && r.get() != base) {
      // A header of any message of the directories uses codes of the service lists.
      for (const auto* m : r->MessageDirectory) {
        const tMessageDefinition* service = base->MessageDirectory.LookupMessageName(m->Name());
        // Same name, version and release as a message of the base mark it as the base's own, whose
        // version and release need not be in the lists.
        if (service && service->Version() == m->Version() && service->Rel() == m->Rel()) continue;  // a copy
        EXPECT_NE(serviceCode(52, m->Version()), nullptr) << m->Name() << " version " << m->Version();
        EXPECT_NE(serviceCode(54, m->Rel()), nullptr) << m->Name() << " release " << m->Rel();
        EXPECT_NE(serviceCode(65, m->Name()), nullptr) << "message type " << m->Name();
      }
    }
    if (!r->IsVDA) {
      // Each release other than VDA has to find the base's segments through its own directory,
      // without a detour to the base.
      for (const auto* s : base->SegmentDirectory) {
        EXPECT_NE(r->SegmentDirectory.GetSegment(s->TagInt()), nullptr) << "base segment " << s->Tag();
      }
    }
  }
}

TEST_F(DataFile, SaveThenLoadGivesTheSameDefinitions) {
  // Dumped before the second Load, which replaces the shared text table. The strings are
  // independent copies, so they show what the texts were before it.
  std::vector<std::string> before;
  for (const auto& r : db->Releases) before.push_back(Dump(*r));
  const velmora::test::TempDir dir("velmora_roundtrip_");
  const fs::path copy = dir.Path() / "velmora.dat";
  db->Save(copy.string());
  tEDIFact again;
  again.Load(copy.string());
  ASSERT_EQ(again.Releases.Count(), db->Releases.Count());
  for (int i = 0; i < again.Releases.Count(); ++i) {
    // Compared index by index, so the order of the releases has to survive as well.
    EXPECT_EQ(Dump(*again.Releases[i]), before[static_cast<std::size_t>(i)]) << again.Releases[i]->Name;
  }
  // The reloaded file replaced the shared text table: the first database's texts still read.
  EXPECT_EQ(db->Releases.Base()->Name, "Base");
}

// A file saved with release starts reads as any data file, and read on demand gives the same
// releases once looked up; starts that do not fit the file read everything at once; a damaged
// release record fails when it is read, not before.
TEST_F(DataFile, ReleasesReadOnDemandAreTheSame) {
  std::vector<std::string> before;
  for (const auto& r : db->Releases) before.push_back(Dump(*r));
  const velmora::test::TempDir dir("velmora_starts_");
  const fs::path copy = dir.Path() / "velmora.dat";
  std::vector<std::uint64_t> starts;
  // Fills starts with the offset of each release and, as a last value, the size of the file.
  // Release i thus lies between starts[i] and starts[i+1], and there is one more start than there
  // are releases.
  db->Save(copy.string(), &starts);
  std::ifstream in(copy, std::ios::binary);
  // The empty braces make a default iterator, which marks the end of the stream, so the whole file
  // is read.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(db->Releases.Count()) + 1);
  EXPECT_EQ(starts.back(), bytes.size());

  tEDIFact whole;
  whole.Load(copy.string());
  ASSERT_EQ(whole.Releases.Count(), db->Releases.Count());
  for (int i = 0; i < whole.Releases.Count(); ++i)
    EXPECT_EQ(Dump(*whole.Releases[i]), before[static_cast<std::size_t>(i)]) << i;

  tEDIFact onDemand;
  onDemand.LoadFromMemoryOnDemand(bytes, starts);
  ASSERT_EQ(onDemand.Releases.Count(), db->Releases.Count());
  // Find reads the release it returns, which makes D.96A the first one read here.
  const tRelease* d96a = onDemand.Releases.Find("D.96A");
  ASSERT_NE(d96a, nullptr);
  // Access by index does not read a release, so one that nobody has looked up still has an empty
  // directory.
  EXPECT_EQ(onDemand.Releases[3]->SegmentDirectory.Count(), 0) << "read before it was asked for";
  // Lookup has to give the very object that Find gave, not a second copy of the release.
  EXPECT_EQ(onDemand.Releases.Lookup("D", "96A"), d96a);
  for (int i = 0; i < onDemand.Releases.Count(); ++i) {
    tRelease* r = onDemand.Releases.Find(onDemand.Releases[i]->Name);
    ASSERT_NE(r, nullptr);
    // Find goes by name and may return another release than the one at i; the dump then has to be
    // that of release 0.
    EXPECT_EQ(Dump(*r), before[static_cast<std::size_t>(r == onDemand.Releases[i] ? i : 0)]) << r->Name;
  }

  // Several threads resolving headers at once each get their release read whole.
  tEDIFact shared;
  // A fresh database, so that no release has been read before the threads start.
  shared.LoadFromMemoryOnDemand(bytes, starts);
  // "96A" stands twice so that two threads ask for the same release at once. "25A" has no
  // directory of its own and resolves to D.24A.
  const std::vector<const char*> headers = {"96A", "01B", "25A", "96A"};
  // Sized in advance, so each thread writes to its own string and the vector never moves while
  // they run.
  std::vector<std::string> dumps(headers.size());
  {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < headers.size(); ++t) {
      // t is captured by value because the loop changes it while the threads run. A header that
      // finds no release leaves its dump empty, which the comparison after the join reports.
      threads.emplace_back([&, t] {
        tReleaseMatch m = shared.Releases.Resolve("UN", "D", headers[t]);
        if (m.Release) dumps[t] = Dump(*m.Release);
      });
    }
    // All threads have to be done before the dumps are read below.
    for (auto& t : threads) t.join();
  }
  for (std::size_t t = 0; t < headers.size(); ++t) {
    // The same header resolved in the fully loaded database gives the dump to expect.
    const tReleaseMatch m = db->Releases.Resolve("UN", "D", headers[t]);
    ASSERT_NE(m.Release, nullptr);
    EXPECT_EQ(dumps[t], Dump(*m.Release)) << headers[t];
  }

  // Three kinds of starts that do not fit: none at all, a last one that is a byte beyond the file,
  // and a list without its first value, which is one too short.
  std::vector<std::uint64_t> shifted = starts;
  shifted.back() += 1;
  for (const std::vector<std::uint64_t>& bad :
       {std::vector<std::uint64_t>{}, shifted, std::vector<std::uint64_t>(starts.begin() + 1, starts.end())}) {
    tEDIFact fallback;
    fallback.LoadFromMemoryOnDemand(bytes, bad);
    ASSERT_EQ(fallback.Releases.Count(), db->Releases.Count());
    // Release 3 is reached by index, without a Find, so a full dump shows that everything was read
    // at once. In onDemand the same access found an empty directory.
    EXPECT_EQ(Dump(*fallback.Releases[3]), before[3]);
  }

  std::vector<std::uint8_t> damaged = bytes;
  const std::size_t at = static_cast<std::size_t>(starts[2] + starts[3]) / 2;  // within release 2, past its start
  // XOR with a value other than zero changes each of the 64 bytes.
  for (std::size_t k = at; k < at + 64; ++k) damaged[k] ^= 0x5A;
  tEDIFact broken;
  broken.LoadFromMemoryOnDemand(damaged, starts);
  // LoadFromMemoryOnDemand itself has to get past the damage; an exception there would fail the
  // test.
  EXPECT_ANY_THROW(broken.Releases[2]->EnsureLoaded());
  // The name is known without the record being read. Finding the release tries again and has to
  // throw too, so the failed first attempt may not count as loaded.
  EXPECT_ANY_THROW(broken.Releases.Find(broken.Releases[2]->Name));
  // After two failed reads no segments may have been left behind.
  EXPECT_EQ(broken.Releases[2]->SegmentDirectory.Count(), 0);
}

TEST_F(DataFile, LookupFindsTheCompiledReleases) {
  // A lookup without a result becomes "nil", so it can stand in the table like a name.
  auto name = [&](const char* v, const char* r) {
    tRelease* rel = db->Releases.Lookup(v, r);
    return rel ? rel->Name : std::string("nil");
  };
  // Each case is two pairs: version and release to look up, then the expected name, with the last
  // string unused. Lookup gives S.93A for D:93A, where Resolve in the next test keeps D.93A and
  // S.93A apart.
  const std::pair<const char*, const char*> cases[][2] = {
      {{"D", "96A"}, {"D.96A", ""}}, {{"90", "1"}, {"90.1", ""}},   {{"D", "07A"}, {"D.07A", ""}},
      {{"D", "93A"}, {"S.93A", ""}}, {{"S", "93A"}, {"S.93A", ""}}, {{"d", "96a"}, {"D.96B", ""}},
      {{"D", "A"}, {"nil", ""}},     {{"D", "24A"}, {"D.24A", ""}}, {{"D", "01B"}, {"D.01B", ""}},
      {{"88", "1"}, {"88.1", ""}},   {{"D", "95A"}, {"D.95A", ""}}, {{"D", "99A"}, {"D.99A", ""}},
  };
  // ("d", "96a") has no revision letter and takes the last release of year 96: D.96B.
  for (const auto& c : cases) EXPECT_EQ(name(c[0].first, c[0].second), c[1].first) << c[0].first << ":" << c[0].second;
  std::string type;
  // Takes the tag of a message's first record, returns the release and writes the message's name
  // to type: "511" gives VDA and "VDA4905".
  tRelease* vda = db->Releases.LookupVDA("511", type);
  ASSERT_NE(vda, nullptr);
  EXPECT_EQ(vda->Name, "VDA");
  EXPECT_EQ(type, "VDA4905");
  for (const auto& [first, message] : {std::pair<const char*, const char*>{"711", "VDA4913"},
                                       {"811", "VDA4906"},
                                       {"821", "VDA4908"},
                                       {"551", "VDA4915"}}) {
    EXPECT_EQ(db->Releases.LookupVDA(first, type), vda) << first;
    EXPECT_EQ(type, message);
  }
  // No VDA message starts with a record 999, so there is no release to return.
  EXPECT_EQ(db->Releases.LookupVDA("999", type), nullptr);

  // Every directory release compiled has its number in the service code list 0054, also
  // those published after the list was written.
  const tElementDefinition* releaseNo = db->Releases.Base()->ElementDirectory.GetElementNo(54);
  ASSERT_NE(releaseNo, nullptr);
  for (const auto& r : db->Releases) {
    // Keeps names such as "D.96A", whose part after the dot, "96A", is the code looked up.
    // "S.93A", "90.1" and "Base" are passed over.
    if (r->Name.size() != 5 || r->Name.rfind("D.", 0) != 0) continue;
    EXPECT_NE(releaseNo->GetCodeList(r->Name.substr(2)), nullptr) << r->Name;
  }
}

TEST_F(DataFile, ResolveFindsTheCompiledReleases) {
  using K = tReleaseMatch;
  // The kind tells how the release was found, and named is the name made from the header, kept
  // even when another release or none is returned. D:25A gives D.24A as rmOlder but is still named
  // D.25A. 1:901 is read as 90.1, whereas 1:912 becomes 91.2, which has no directory and gets no
  // older one instead. Lower case counts as upper case: d:96a is D.96A here, unlike in Lookup.
  struct Case {
    const char* agency;
    const char* version;
    const char* release;
    K::tKind kind;
    const char* release_;  // "" for none
    const char* named;
  };
  // clang-format off
  const Case cases[] = {
      {"UN", "D", "93A", K::rmExact, "D.93A", "D.93A"},  // D.93A has messages S.93A lacks
      {"UN", "S", "93A", K::rmExact, "S.93A", "S.93A"},
      {"UN", "D", "96A", K::rmExact, "D.96A", "D.96A"},
      {"", "d", "96a", K::rmExact, "D.96A", "D.96A"},
      {"UN", "D", "01C", K::rmExact, "D.01C", "D.01C"},
      {"UN", "D", "24A", K::rmExact, "D.24A", "D.24A"},
      {"UN", "90", "1", K::rmExact, "90.1", "90.1"},
      {"UN", "88", "1", K::rmExact, "88.1", "88.1"},
      {"UN", "1", "901", K::rmExact, "90.1", "90.1"},
      {"UN", "1", "902", K::rmExact, "90.2", "90.2"},
      {"UN", "1", "911", K::rmExact, "91.1", "91.1"},
      {"UN", "2", "921", K::rmExact, "92.1", "92.1"},
      {"UN", "1", "932", K::rmExact, "93.2", "93.2"},
      {"UN", "1", "912", K::rmNotInDirectories, "", "91.2"},
      {"UN", "D", "25A", K::rmOlder, "D.24A", "D.25A"},
      {"UN", "D", "23B", K::rmOlder, "D.23A", "D.23B"},
      {"UN", "D", "13131B", K::rmOlder, "D.13B", "D.13131B"},
      {"IA", "93", "1", K::rmNotInDirectories, "", "93.1"},
      {"", "02", "001", K::rmNotInDirectories, "", "02.001"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.agency) + "|" + c.version + ":" + c.release);
    tReleaseMatch m = db->Releases.Resolve(c.agency, c.version, c.release);
    EXPECT_EQ(m.Kind, c.kind);
    EXPECT_EQ(m.Release ? m.Release->Name : "", c.release_);
    EXPECT_EQ(m.Named, c.named);
  }
}

// The envelope segments by syntax version: the releases each version is given, and their
// segments' mandatory positions and composites' components as the service tables state them.
TEST_F(DataFile, ServiceSegmentsFollowTheSyntaxVersion) {
  const tReleases& releases = db->Releases;
  EXPECT_EQ(releases.ServiceSegments(0), releases.Base());
  // Versions 1 to 3 share one service release and 4 and 5 another, while 0 gives the base release.
  for (int v : {1, 2, 3}) EXPECT_EQ(releases.ServiceSegments(v)->Name, "Service 3") << v;
  for (int v : {4, 5}) EXPECT_EQ(releases.ServiceSegments(v)->Name, "Service 4.1") << v;
  // Never a directory of messages.
  EXPECT_EQ(releases.Resolve("UN", "D", "00A").Release->Name, "D.00A");

  const fs::path tables = fs::path(VELMORA_DIRECTORY_SOURCES) / "service" / "edi4r-iso9735";
  // Maps the first field of each line to all its fields. Lines of fewer than three fields are
  // skipped, and a repeated key keeps its last line. A file that cannot be opened gives an empty
  // map, and the at() calls below then throw.
  auto rows = [&](const std::string& file) {
    std::map<std::string, std::vector<std::string>> byKey;
    std::ifstream in(tables / file);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::stringstream ss(line);
      for (std::string f; std::getline(ss, f, ';');) fields.push_back(f);
      if (fields.size() > 2) byKey[fields[0]] = fields;
    }
    return byKey;
  };
  for (const auto& [name, version] : {std::pair{"Service 3", "30000"}, {"Base", "40000"}, {"Service 4.1", "40100"}}) {
    SCOPED_TRACE(name);
    const tRelease* r = releases.Find(name);
    ASSERT_NE(r, nullptr);
    const auto segments = rows("SDSD." + std::string(version) + ".csv");
    const auto composites = rows("SDCD." + std::string(version) + ".csv");
    for (const char* tag : {"UNB", "UNG", "UNH", "UNT", "UNE", "UNZ"}) {
      const tSegmentDefinition* sd = r->SegmentDirectory.GetSegmentByTag(tag);
      ASSERT_NE(sd, nullptr) << tag;
      const std::vector<std::string>& row = segments.at(tag);
      // Position, id, status, repetition from the third field on; positions count in tens.
      for (std::size_t i = 2; i + 3 < row.size(); i += 4) {
        // Position 20 is place 2 and thus the entry at index 1.
        const std::size_t place = static_cast<std::size_t>(std::stoi(row[i]) / 10);
        ASSERT_LE(place, sd->Entries.size()) << tag << " " << row[i];
        const tSegmentEntry& e = sd->Entries[place - 1];
        EXPECT_EQ(e.Mandatory, row[i + 2] == "M") << tag << " " << row[i + 1];
        // A position filled by a simple element has no components to count.
        if (!e.Composite) continue;
        const std::vector<std::string>& c = composites.at(row[i + 1]);
        // Two leading fields and four for each component: a row of 18 fields stands for (18-2)/4 =
        // 4 components.
        EXPECT_EQ(e.Composite->Components.size(), (c.size() - 2) / 4) << row[i + 1];
      }
    }
  }
}

TEST_F(DataFile, D01BAgreesWithItsFiles) {
  // The reader's counts are checked against the files themselves in the reader's tests;
  // here the data file must hold exactly what the reader read.
  using namespace velmora::dircompile;
  sRelease src = ReadUneceRelease(fs::path(VELMORA_DIRECTORY_SOURCES) / "D.01B", "D.01B");
  const tRelease* r = db->Releases.Find("D.01B");
  ASSERT_NE(r, nullptr);
  // Counts the definitions that belong to the release itself. Those taken over from the base
  // release have Based set and do not occur in what the reader returns.
  auto own = [](const auto& dir) {
    return std::count_if(dir.begin(), dir.end(), [](const auto* d) { return !d->Based; });
  };
  EXPECT_EQ(own(r->ElementDirectory), static_cast<long>(src.Elements.size()));
  EXPECT_EQ(own(r->CodeListDirectory), static_cast<long>(src.Codes.size()));
  EXPECT_EQ(own(r->CompositeDirectory), static_cast<long>(src.Composites.size()));
  EXPECT_EQ(own(r->SegmentDirectory), static_cast<long>(src.Segments.size()));
  // Every message of the release plus the base release's CONTRL.
  EXPECT_EQ(r->MessageDirectory.Count(), static_cast<int>(src.Messages.size()) + 1);

  const sMessage* orders = nullptr;
  for (const auto& m : src.Messages) {
    // Points into src.Messages, which stays unchanged from here on.
    if (m.Name == "ORDERS") orders = &m;
  }
  ASSERT_NE(orders, nullptr);
  const tMessageDefinition* m = r->MessageDirectory.LookupMessageName("ORDERS");
  ASSERT_NE(m, nullptr);
  // Both lists are read with the same index below, so differing lengths have to end the test here.
  ASSERT_EQ(m->Entries.size(), orders->Entries.size());
  for (std::size_t i = 0; i < m->Entries.size(); ++i) {
    const auto& e = m->Entries[i];
    const auto& s = orders->Entries[i];
    SCOPED_TRACE(i);
    // A group has no segment, and its empty text has to match the reader's empty tag.
    EXPECT_EQ(e.Segment ? e.Segment->Tag() : std::string(), s.Tag);
    EXPECT_EQ(e.SegmentGroup, s.Group);
    EXPECT_EQ(e.Mandatory, s.Mandatory);
    EXPECT_EQ(e.Max, s.Max);
    // Two separate enum types are compared by number, so their values have to stay in step.
    EXPECT_EQ(static_cast<int>(e.Section), static_cast<int>(s.Section));
    // The data file links to the parent entry, while the reader stores its index; -1 means the top
    // level in both.
    EXPECT_EQ(e.Parent() ? e.Parent()->Index : -1, s.Parent);
  }
}
