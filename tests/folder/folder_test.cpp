// The folder cache and the message tables, on small folders written by the tests and on the
// sample corpus.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "edifact/edifact.h"
#include "edifact/job_control.h"
#include "embedded_data.h"
#include "folder/file_cache.h"
#include "folder/message_tables.h"
#include "folder/table_export.h"
#include "folder/table_query.h"
#include "message/ebcdic_converter.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora::folder;
using velmora::tabrix::ListOutput;
using velmora::tabrix::tTableOutput;
using velmora::tabrix::WriteCsv;

namespace {

class tTempDir {
 public:
  const fs::path& Path() const { return fDir.Path(); }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = Path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  velmora::test::TempDir fDir{"velmora_folder_"};
};

// Loaded on the first call and shared by the tests after that. The object is never deleted, so it
// stays valid until the process ends.
velmora::edifact::tEDIFact& Database() {
  static velmora::edifact::tEDIFact* db = [] {
    auto* d = new velmora::edifact::tEDIFact;
    d->LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
    return d;
  }();
  return *db;
}

// An ORDERS D.96A with the header segments and line items given.
std::string Orders(const std::string& ref, const std::string& header, const std::vector<std::string>& lines) {
  std::string body = "BGM+220+" + ref + "+9'" + header + "NAD+BY+4000000000001::9'";
  // The 3 stands for UNH, BGM and NAD; each header segment adds one by its closing apostrophe, so
  // a header must not hold an escaped one. With three header segments and two lines the UNT count
  // is 3 + 3 + 4 + 2 = 12.
  int segments = 3 + static_cast<int>(std::count(header.begin(), header.end(), '\''));
  int n = 0;
  for (const std::string& line : lines) {
    ++n;
    // Line n orders n * 10 pieces, so the quantities are 10, 20 and so on. The detail table test
    // computes its expected values from this.
    body += "LIN+" + std::to_string(n) + "++" + line + ":EN'QTY+21:" + std::to_string(n * 10) + ":PCE'";
    segments += 2;
  }
  body += "UNS+S'";
  segments += 2;  // UNS, UNT
  return "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+240318:1200+" + ref + "'UNH+1+ORDERS:D:96A:UN'" + body + "UNT+" +
         std::to_string(segments) + "+1'UNZ+1+" + ref + "'";
}

std::string Csv(const tTableOutput& t) {
  std::ostringstream s;
  WriteCsv(t, s);
  return s.str();
}

// Gives null when no table has that type. The table belongs to the cache, so the pointer must not
// be used after the cache is gone.
const tTabrix_Messages* TableOf(const tEDIFACTCache& cache, const std::string& ident) {
  for (const auto& t : cache.TabrixGroupList())
    if (t->Parameter().fMessageType == ident) return t.get();
  return nullptr;
}

// Looks a column up by its display name. Null means there is no such column, which several tests
// check for on purpose.
const velmora::tabrix::TTabrixFieldInfo* Field(const velmora::tabrix::tTabrixListBase& list, const std::string& name) {
  return list.FieldInfo()->ByName(name, true);
}

// ---- the file cache

TEST(FileCache, LimitsContentFilterAndProgress) {
  tTempDir dir;
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.EDI", i);
    // Files 0, 7 and 14 get the search text, and their names are in upper case while the mask is
    // in lower case.
    dir.Write(name, i % 7 == 0 ? "UNA:+.? 'NEEDLE'" : "UNA:+.? 'UNB'");
  }
  // Holds the search text but doesn't match the mask, so it may appear neither in the results nor
  // in the progress total of 20.
  dir.Write("notes.txt", "NEEDLE");
  tCache cache;
  std::vector<std::pair<int, int>> calls;
  cache.OnScanUpdate = [&](int at, int of) { calls.emplace_back(at, of); };

  cache.ScanDirectory(dir.Path().string(), "*.edi", false, 0, "", 5);
  EXPECT_EQ(cache.Count(), 5);
  ASSERT_FALSE(calls.empty());
  // Even when the limit of 5 ends the scan early, the last progress call reports the full total.
  EXPECT_EQ(calls.back(), std::make_pair(20, 20));

  calls.clear();
  // The final 0 means no limit. A new scan replaces the entries of the one before, so the count is
  // 3 and not 8.
  cache.ScanDirectory(dir.Path().string(), "*.edi", false, 0, "NEEDLE", 0);
  EXPECT_EQ(cache.Count(), 3);  // F00, F07, F14
  // Progress comes at the start, after every tenth file and at the end.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 20}, {10, 20}, {20, 20}}));
  EXPECT_EQ(cache.Items().GetItem(0)->Format(), "EDIFACT");
}

TEST(FileCache, FormatsFromTheFirstLine) {
  tTempDir dir;
  const std::string vda = "51101ABC\r\n51201XYZ\r\n";
  dir.Write("a_unb.edi", "UNB+UNOC:3+A+B+240318:1200+1'");
  dir.Write("b_una.edi", "una:+.? 'UNB+UNOC:3'");
  dir.Write("c_vda.txt", vda);
  dir.Write("d_ebcdic.txt", velmora::message::tEBCDICConverter::FromASCII(vda));
  dir.Write("e_empty.txt", "");
  dir.Write("f_text.txt", "hello");
  tCache cache;
  cache.ScanDirectory(dir.Path().string(), "*", false, 0, "", 0);
  std::map<std::string, std::string> formats;
  std::map<std::string, std::string> firstLines;
  for (const tFileEntry* e : cache.Items()) {
    formats[e->Filename()] = e->Format();
    // An empty file has no lines, and front() on an empty list is undefined.
    if (!e->Data().empty()) firstLines[e->Filename()] = e->Data().front();
  }
  // UNA is accepted in any case, while a file that starts directly with UNB gets no format here.
  // VDA is found in plain text and in EBCDIC.
  EXPECT_EQ(formats, (std::map<std::string, std::string>{{"a_unb.edi", "?"},
                                                         {"b_una.edi", "EDIFACT"},
                                                         {"c_vda.txt", "VDA"},
                                                         {"d_ebcdic.txt", "EBCDIC VDA"},
                                                         {"e_empty.txt", "?"},
                                                         {"f_text.txt", "?"}}));
  // The stored lines are already converted from EBCDIC and have lost their line end.
  EXPECT_EQ(firstLines["d_ebcdic.txt"], "51101ABC");
}

TEST(FileCache, NewestFirstEqualTimesByPathAndSinceFilter) {
  tTempDir dir;
  // One hour back, so that new.edi, 30 minutes later, is still in the past. The three equal times
  // leave only the path to decide their order, and the files are written as b, a, c so that
  // creation order can't pass for it.
  const auto t = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"b.edi", "a.edi", "c.edi"}) fs::last_write_time(dir.Write(name, "UNA:+.? '"), t);
  fs::last_write_time(dir.Write("new.edi", "UNA:+.? '"), t + std::chrono::minutes(30));
  tCache cache;
  cache.ScanDirectory(dir.Path().string(), "*.edi", false, 0, "", 0);
  std::vector<std::string> order;
  for (const tFileEntry* e : cache.Items()) order.push_back(e->Filename());
  EXPECT_EQ(order, (std::vector<std::string>{"new.edi", "a.edi", "b.edi", "c.edi"}));

  // Item 1 is a.edi, one of the three older files. Only new.edi is left afterwards, so a file with
  // exactly the given time is not included.
  const double since = cache.Items().GetItem(1)->LastWriteTime();
  cache.ScanDirectory(dir.Path().string(), "*.edi", false, since, "", 0);
  EXPECT_EQ(cache.Count(), 1);
}

TEST(FileCache, UnreadableFilesEndTheScanOrAreSkipped) {
  tTempDir dir;
  const std::string good = dir.Write("good.edi", "UNA:+.? '").string();
  const std::vector<std::string> paths = {good, (dir.Path() / "gone.edi").string(), good};
  tCache cache;
  EXPECT_THROW(cache.ScanFiles(paths, 0, "", 0), tFolderError);
  EXPECT_EQ(cache.Count(), 1);  // read before the failure

  std::vector<std::string> skipped;
  cache.OnSkipped = [&](const tSkippedPath& s) { skipped.push_back(s.Path); };
  cache.ScanFiles(paths, 0, "", 0);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(skipped, std::vector<std::string>{paths[1]});
  EXPECT_THROW(cache.ScanDirectory((dir.Path() / "missing").string(), "*", false, 0, "", 0), tFolderError);
}

// A folder of 10,000 small orders, written once for the tests that stop jobs over it.
const tTempDir& ManyOrders() {
  static const tTempDir dir;
  static const bool written = [] {
    char name[32];
    for (int i = 0; i < 10000; ++i) {
      std::snprintf(name, sizeof name, "order%05d.edi", i);
      dir.Write(name, Orders("PO" + std::to_string(i), "DTM+137:20240318:102'", {"4000000000109"}));
    }
    return true;
  }();
  EXPECT_TRUE(written);
  return dir;
}

// Stops job from another thread once it has reported permille or more; Late() says how long
// the job took to end after that (call it once the job has ended).
class tStopper {
 public:
  tStopper(velmora::edifact::tJobControl& job, int permille)
      : fThread([&job, permille, this] {
          while (job.Permille() < permille) std::this_thread::yield();
          fStopped = std::chrono::steady_clock::now();
          job.Stop();
        }) {}
  long long Late() {
    fThread.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStopped).count();
  }

 private:
  std::chrono::steady_clock::time_point fStopped;
  std::thread fThread;
};

// A scan stopped before or while it reads ends within 100 ms with tJobStopped, the entries
// and filters of the scan before as they were; left alone, it reads every file.
TEST(FileCache, AStoppedScanLeavesTheEntriesOfBefore) {
  const tTempDir& many = ManyOrders();
  tTempDir few;
  few.Write("a.edi", "UNA:+.? 'UNB'");
  few.Write("b.edi", "UNA:+.? 'UNB'");
  tCache cache;
  cache.ScanDirectory(few.Path().string(), "*.edi", false, 0, "", 0);
  auto paths = [&] {
    std::vector<std::string> p;
    for (std::int64_t i = 0; i < cache.Count(); ++i) p.push_back(cache.Items().GetItem(i)->PathFilename());
    return p;
  };
  const std::vector<std::string> before = paths();
  ASSERT_EQ(before.size(), 2u);
  {
    velmora::edifact::tJobControl job;
    job.Stop();
    cache.Job = &job;
    EXPECT_THROW(cache.ScanDirectory(many.Path().string(), "*.edi", false, 0, "PO", 7), velmora::edifact::tJobStopped);
  }
  {
    velmora::edifact::tJobControl job;
    cache.Job = &job;
    tStopper stopper(job, 100);
    EXPECT_THROW(cache.ScanDirectory(many.Path().string(), "*.edi", false, 0, "PO", 7000),
                 velmora::edifact::tJobStopped);
    EXPECT_LT(stopper.Late(), 100);
  }
  EXPECT_EQ(paths(), before);
  EXPECT_EQ(cache.FilterContent(), "");
  EXPECT_EQ(cache.FilterMax(), 0);

  velmora::edifact::tJobControl job;
  cache.Job = &job;
  cache.ScanDirectory(many.Path().string(), "*.edi", false, 0, "", 0);
  EXPECT_EQ(cache.Count(), 10000);
  EXPECT_EQ(job.Permille(), 1000);
}

// Parsing stopped before or while it runs ends within 100 ms with tJobStopped and leaves no
// tables and every file with its lines (even those to be freed); left alone, it makes them.
TEST(MessageTablesOnMany, AStoppedRunLeavesNoTablesAndTheFilesWhole) {
  tEDIFACTCache cache;
  cache.KeepFileData = false;
  cache.ScanDirectory(ManyOrders().Path().string(), "*.edi", false, 0, "", 0);
  ASSERT_EQ(cache.Count(), 10000);
  auto unchanged = [&] {
    EXPECT_TRUE(cache.TabrixGroupList().empty());
    EXPECT_TRUE(cache.MessageGroupList().empty());
    for (std::int64_t i = 0; i < cache.Count(); ++i)
      if (cache.Items().GetItem(i)->Data().empty()) return ADD_FAILURE() << "file " << i << " lost its lines";
  };
  {
    velmora::edifact::tJobControl job;
    job.Stop();
    cache.Job = &job;
    EXPECT_THROW(cache.CreateMessages(&Database()), velmora::edifact::tJobStopped);
    unchanged();
  }
  {
    velmora::edifact::tJobControl job;
    cache.Job = &job;
    tStopper stopper(job, 100);
    EXPECT_THROW(cache.CreateMessages(&Database()), velmora::edifact::tJobStopped);
    EXPECT_LT(stopper.Late(), 100);
    unchanged();
  }
  velmora::edifact::tJobControl job;
  cache.Job = &job;
  cache.CreateMessages(&Database());
  ASSERT_EQ(cache.TabrixGroupList().size(), 1u);
  EXPECT_EQ(cache.TabrixGroupList()[0]->Count(), 10000);
  EXPECT_TRUE(cache.Items().GetItem(0)->Data().empty());  // freed once the tables were built
  EXPECT_EQ(job.Permille(), 1000);
}

TEST(FileCache, MaskWildcards) {
  // The mask must cover the whole name, and a question mark needs exactly one character. For
  // "abcabd" the matcher has to come back to the star: the first "ab" is followed by c, so the
  // star must stretch to "abc" before "abd" fits.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"ORDERS.EDI", "*.edi", true}, {"orders.edi", "*.EDI", true},
      {"a.edi.bak", "*.edi", false}, {"ab.txt", "a?.txt", true},
      {"a.txt", "a?.txt", false},    {"x", "*", true},
      {"abcabd", "*abd", true},      {"", "*", true}};
  for (const auto& [name, mask, expected] : cases) EXPECT_EQ(MatchesMask(name, mask), expected) << name << " " << mask;
}

// ---- the message tables

TEST(CompositeGroupCodes, FromText) {
  tPar_CompositeGroups g;
  // Semicolons separate the groups, and what follows a comma is not part of the code: "C506,E"
  // gives C506.
  g.SetCompositeGroups("C507;C506,E");
  ASSERT_EQ(g.Count(), 2);
  EXPECT_EQ(g[0].fStringCode, "C507");
  EXPECT_EQ(g[1].fStringCode, "C506");
  // Three characters are no valid code and add nothing. The count of 0 also shows that each call
  // replaces the earlier groups.
  g.SetCompositeGroups("C50");
  EXPECT_EQ(g.Count(), 0);
}

class MessageTables : public ::testing::Test {
 protected:
  // Ten orders: DTM+137 in all, DTM+2 in seven, DTM+63 in six; the fourth has four FTX
  // in its header; the last has no DTM+137 and one line less.
  void SetUp() override {
    for (int i = 0; i < 10; ++i) {
      std::string header;
      // The last digit is the order number, so orders 0 to 8 carry the nine different dates
      // 20240310 to 20240318.
      if (i != 9) header += "DTM+137:2024031" + std::to_string(i) + ":102'";
      if (i < 7) header += "DTM+2:20240401:102'";
      if (i < 6) header += "DTM+63:20240402:102'";
      if (i == 3) header += "FTX+AAI+++one'FTX+AAI+++two'FTX+AAI+++three'FTX+AAI+++four'";
      std::vector<std::string> lines = {"4000000000109", "4000000000116"};
      if (i == 9) lines.pop_back();
      fDir.Write("order" + std::to_string(i) + ".edi", Orders("PO" + std::to_string(i), header, lines));
    }
  }
  // Changes to the cache's parameters must come before this call, because CreateMessages builds
  // the tables from them. The scan has to run first, since it supplies the files.
  void Build(tEDIFACTCache& cache, int threads = 1) {
    cache.ScanDirectory(fDir.Path().string(), "*.edi", false, 0, "", 0);
    cache.CreateMessages(&Database(), threads);
  }
  tTempDir fDir;
};

TEST_F(MessageTables, ColumnsVisibilityAndEveryRepetition) {
  tEDIFACTCache cache;
  Build(cache);
  ASSERT_EQ(cache.TabrixGroupList().size(), 1u);
  const tTabrix_Messages& t = *TableOf(cache, "ORDERS D.96A");
  EXPECT_EQ(t.Count(), 10);
  // Threshold (10 div 3) × 2 = 6: seven values are shown, six are not. A date is named by its
  // coded qualifier, whatever other dates come before it in its message.
  const auto* in7 = Field(t, "m_/Header/DTM[2]/C507/2380");
  const auto* in6 = Field(t, "m_/Header/DTM[63]/C507/2380");
  ASSERT_TRUE(in7 && in6);
  EXPECT_TRUE(in7->DefaultVisible());
  EXPECT_FALSE(in6->DefaultVisible());
  // Four FTX in one message, three more than any other has: four blocks, none lost (the
  // others' records are not touched by it).
  for (const char* name : {"m_/Header/FTX[AAI]/C108/4440", "m_/Header/FTX[AAI]#4/C108/4440"})
    EXPECT_TRUE(Field(t, name)) << name;
  EXPECT_FALSE(Field(t, "m_/Header/FTX[AAI]#5/C108/4440"));
  // The line items are numbered by their place in the message: a line number is data, no name.
  EXPECT_TRUE(Field(t, "m_/Detail/SG25/LIN/1082"));
  EXPECT_FALSE(Field(t, "m_/Detail/SG25/LIN[1]/1082"));
  // Values by record: the description, a value of the second line.
  const auto* lin2 = Field(t, "m_/Detail/SG25/LIN#2/C212/7140");
  ASSERT_TRUE(lin2);
  int withSecond = 0;
  for (std::int64_t r = 0; r < t.Count(); ++r) {
    EXPECT_EQ(t.GetValue(r, Field(t, "Description")->Col().ToIdx()).AsString(), "ORDERS D.96A");
    const auto v = t.GetValue(r, lin2->Col().ToIdx());
    if (v.IsString() && v.AsString() == "4000000000116") ++withSecond;
  }
  EXPECT_EQ(withSecond, 9);
  const auto* fourth = Field(t, "m_/Header/FTX[AAI]#4/C108/4440");
  int withFourth = 0;
  for (std::int64_t r = 0; r < t.Count(); ++r)
    withFourth +=
        t.GetValue(r, fourth->Col().ToIdx()).IsString() && t.GetValue(r, fourth->Col().ToIdx()).AsString() == "four";
  EXPECT_EQ(withFourth, 1);
}

TEST_F(MessageTables, RepeatedEntryLeavesTheMessageOutWithAWarning) {
  tEDIFACTCache cache;
  // Order 3 is the only one with more than one FTX, so it alone drops out: nine records are left
  // and there is one warning with its path.
  cache.Parameter().fFilterMEDuplicates = {"FTX"};
  Build(cache);
  const tTabrix_Messages& t = *TableOf(cache, "ORDERS D.96A");
  EXPECT_EQ(t.Count(), 9);
  EXPECT_EQ(t.FilterWarnings(), "Multiple MEs not allowed. msg: " + (fDir.Path() / "order3.edi").string() + "\r\n");
}

TEST_F(MessageTables, CompositeGroupsByQualifierInTextOrder) {
  tEDIFACTCache cache;
  cache.Parameter().fCompositeGroups.SetCompositeGroups("C507");
  Build(cache);
  const tTabrix_Messages& t = *TableOf(cache, "ORDERS D.96A");
  EXPECT_TRUE(t.AvailableCompositeGroups().count("C507"));   // DTM in the header, SG25 and more
  EXPECT_FALSE(t.AvailableCompositeGroups().count("C002"));  // BGM only
  std::vector<std::string> group;
  for (const auto* f : *t.FieldInfo())
    if (f->DisplayName().rfind("g_C507[", 0) == 0) group.push_back(f->DisplayName());
  // Qualifiers are ordered as text, so 137 comes before 2 and 2 before 63; as numbers 137 would be
  // last. Within one qualifier 2380 stays ahead of 2379.
  EXPECT_EQ(group, (std::vector<std::string>{"g_C507[137]_2380", "g_C507[137]_2379", "g_C507[2]_2380", "g_C507[2]_2379",
                                             "g_C507[63]_2380", "g_C507[63]_2379"}));
  const auto idx = Field(t, "g_C507[137]_2380")->Col().ToIdx();
  std::set<std::string> dates;
  for (std::int64_t r = 0; r < t.Count(); ++r) dates.insert(velmora::tabrix::VariantToText(t.GetValue(r, idx)));
  EXPECT_EQ(dates.size(), 10u);  // nine dates and one empty cell
}

// A group of type detail gets columns in the detail table only, one of type all in both: the
// quantity of each line under its qualifier.
TEST_F(MessageTables, CompositeGroupsInDetailTables) {
  for (auto type : {cgtDetail, cgtAll}) {
    tEDIFACTCache cache;
    cache.Parameter().fCompositeGroups.AddByCode("C186", type);
    // The index of a detail follows the order of these calls: this first one is number 0 in both
    // RefDetail and GetDetail.
    cache.Parameter().fDetails.AddDetail("Detail/SG25", md_None, md_All);
    Build(cache);
    const tTabrix_Messages& t = *TableOf(cache, "ORDERS D.96A");
    // The master table has the column only for type all; the detail table checked below has it in
    // both runs.
    EXPECT_EQ(Field(t, "g_C186[21]_6060") != nullptr, type == cgtAll);
    const tRefDetailStruct& s = t.RefDetail(0);
    const auto* quantity = s.fFieldInfos->ByName("g_C186[21]_6060", true);
    const auto* unit = s.fFieldInfos->ByName("g_C186[21]_6411", true);
    ASSERT_TRUE(quantity && unit);
    EXPECT_FALSE(s.fFieldInfos->ByName("g_C186[21]_6063", true));  // the qualifier itself
    EXPECT_TRUE(quantity->DefaultVisible());
    for (std::int64_t r = 0; r < t.Count(); ++r) {
      const auto* details = t.GetItem(r)->GetDetail(0);
      for (std::int64_t k = 0; k < details->Count(); ++k) {
        EXPECT_EQ(details->GetValue(k, quantity->Col().ToIdx()).AsString(), std::to_string((k + 1) * 10));
        EXPECT_EQ(details->GetValue(k, unit->Col().ToIdx()).AsString(), "PCE");
      }
    }
  }
}

TEST_F(MessageTables, DetailTablePerLineItemWithoutValuesOfTheMessageBefore) {
  for (auto mode : {md_First, md_All}) {
    tEDIFACTCache cache;
    cache.Parameter().fDetails.AddDetail("Detail/SG25", mode, md_All);
    Build(cache);
    const tTabrix_Messages& t = *TableOf(cache, "ORDERS D.96A");
    ASSERT_EQ(t.RefDetailCount(), 1);
    const tRefDetailStruct& s = t.RefDetail(0);
    const auto* dtm = s.fFieldInfos->ByName("d_/Header/DTM/C507/2380", true);
    // Only md_All brings the header's DTM into the detail table; with md_First the column is
    // missing and the date check below is skipped.
    EXPECT_EQ(dtm != nullptr, mode == md_All);
    // Both masters keep their detail columns out of the master table.
    EXPECT_FALSE(Field(t, "m_/Detail/SG25/LIN[1]/1082"));
    int records = 0;
    for (std::int64_t r = 0; r < t.Count(); ++r) {
      const auto* details = t.GetItem(r)->GetDetail(0);
      ASSERT_TRUE(details);
      records += static_cast<int>(details->Count());
      const bool last = t.GetItem(r)->fe()->Filename() == "order9.edi";
      for (std::int64_t k = 0; k < details->Count(); ++k) {
        const auto lin = details->GetValue(k, s.fFieldInfos->ByName("d_/Detail/SG25/LIN/1082", true)->Col().ToIdx());
        // Line numbers start again at 1 in every message, so record k must show k + 1.
        EXPECT_EQ(lin.AsString(), std::to_string(k + 1));
        if (dtm) {
          // order9 has no DTM+137: nothing of order8's may show in its lines.
          const std::string date = details->GetValue(k, dtm->Col().ToIdx()).AsString();
          EXPECT_EQ(date.empty(), last) << date;
        }
      }
    }
    // Nine orders with two lines and one with a single line: 9 * 2 + 1 = 19.
    EXPECT_EQ(records, 19);
  }
}

// ---- table queries

// The line items of every order, filtered and sorted: each names its message's file first.
TEST_F(MessageTables, QueryOnDetailRecordsFiltersAndSorts) {
  tEDIFACTCache cache;
  cache.Parameter().fDetails.AddDetail("Detail/SG25", md_All, md_All);
  Build(cache);
  tTabrix_Messages& t = *cache.TabrixGroupList()[0];
  tTableQuery q;
  q.Detail = "Detail/SG25";
  q.Filter = "d_/Detail/SG25/LIN/1082 = \"2\"";
  q.Sort = {{"D_/HEADER/BGM/1004", true}};  // names as ByName finds them, in any case
  const tTableView view = q.Apply(t);
  EXPECT_EQ(view.Name(), "ORDERS D.96A Detail/SG25");
  const tTableOutput out = view.Output();
  ASSERT_EQ(out.Rows, 9);  // order9 has one line only
  ASSERT_GE(out.Columns.size(), 3u);
  EXPECT_EQ(out.Columns[0], "Path");
  const auto ref = std::find(out.Columns.begin(), out.Columns.end(), "d_/Header/BGM/1004") - out.Columns.begin();
  ASSERT_LT(static_cast<std::size_t>(ref), out.Columns.size());
  for (std::int64_t r = 0; r < out.Rows; ++r) {
    EXPECT_EQ(out.Cell(r, static_cast<std::size_t>(ref)), "PO" + std::to_string(8 - r));
    EXPECT_EQ(out.Cell(r, 0), (fDir.Path() / ("order" + std::to_string(8 - r) + ".edi")).string());
  }
}

// Grouped, a list shows one row per value with the aggregates, and no file column.
TEST_F(MessageTables, QueryGroupsWithAggregates) {
  tEDIFACTCache cache;
  cache.Parameter().fDetails.AddDetail("Detail/SG25", md_All, md_All);
  Build(cache);
  tTableQuery q;
  q.Detail = "Detail/SG25";
  q.Group = {"d_/Detail/SG25/LIN/1082"};
  q.Aggregates = {{"d_/Header/BGM/1004", velmora::tabrix::TTabrixGroupFunction::afCount}};
  const tTableView view = q.Apply(*cache.TabrixGroupList()[0]);
  EXPECT_TRUE(view.Grouped());
  EXPECT_EQ(Csv(view.Output()), "d_/Detail/SG25/LIN/1082,d_/Header/BGM/1004_Count\r\n1,10\r\n2,9\r\n");
}

// What does not fit the table, in the order Apply looks: the detail, the filter, the fields.
TEST_F(MessageTables, QueryErrorsNameWhatIsMissing) {
  tEDIFACTCache cache;
  cache.Parameter().fDetails.AddDetail("Detail/SG25", md_None, md_None);
  Build(cache);
  tTabrix_Messages& t = *cache.TabrixGroupList()[0];
  using tSet = std::function<void(tTableQuery&)>;
  struct Case {
    tSet Set;
    tTableQueryError::tPart Part;
    std::string Text;  // the start of the message
  } cases[] = {
      {[](tTableQuery& q) { q.Detail = "SG99", q.Filter = "("; }, tTableQueryError::qpDetail,
       "no detail \"SG99\" (there are: "},
      {[](tTableQuery& q) { q.Filter = "Description = "; }, tTableQueryError::qpFilter, ""},
      {[](tTableQuery& q) { q.Filter = "Description = \"x\"", q.Sort = {{"Nothing"}}; }, tTableQueryError::qpField,
       "no field \"Nothing\""},
      {[](tTableQuery& q) { q.Filter = "Nothing = \"x\""; }, tTableQueryError::qpField, "no field \"Nothing\""},
      {[](tTableQuery& q) { q.Group = {"Nothing"}; }, tTableQueryError::qpField, "no field \"Nothing\""},
      {[](tTableQuery& q) {
         q.Group = {"Description"}, q.Aggregates = {{"Nothing", velmora::tabrix::TTabrixGroupFunction::afSum}};
       },
       tTableQueryError::qpField, "no field \"Nothing\""},
  };
  for (const Case& c : cases) {
    tTableQuery q;
    c.Set(q);
    try {
      q.Apply(t);
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const tTableQueryError& e) {
      EXPECT_EQ(e.Part, c.Part) << e.what();
      EXPECT_EQ(std::string(e.what()).substr(0, c.Text.size()), c.Text);
    }
  }
  for (const auto& [type, selects] : std::vector<std::pair<std::string, bool>>{
           {"", true}, {"ORDERS", true}, {"ORDERS D.96A", true}, {"ORDER", false}, {"INVOIC", false}}) {
    tTableQuery q;
    q.Type = type;
    EXPECT_EQ(q.Selects(t), selects) << type;
  }
}

// On one thread and on four, with each file read whole or in windows of messages: the same
// tables, byte for byte.
TEST(MessageTablesOnSamples, ParallelSequentialAndWindowedGiveTheSameTables) {
  auto tables = [](int threads, bool windowed = false) {
    tEDIFACTCache cache;
    if (windowed) cache.WindowedBytes = 0;
    cache.ScanDirectory(VELMORA_SAMPLES, "*", true, 0, "", 0);
    cache.CreateMessages(&Database(), threads);
    std::string all;
    int records = 0;
    for (const auto& t : cache.TabrixGroupList()) {
      all += "# " + t->Parameter().fMessageType + "\n" + Csv(ListOutput(t->Parameter().fMessageType, *t, true));
      records += static_cast<int>(t->Count());
    }
    return std::make_tuple(all, cache.TabrixGroupList().size(), records);
  };
  const auto [one, tables1, records1] = tables(1);
  const auto [four, tables4, records4] = tables(4);
  EXPECT_EQ(one, four);
  EXPECT_EQ(tables1, 58u);  // 57 message types and the messages of no known type
  // Segments between messages make no message of their own; each transmission of a VDA file
  // is one record; the EBCDIC files are read as such.
  EXPECT_EQ(records1, 1324);
  EXPECT_EQ(tables1, tables4);
  EXPECT_EQ(records1, records4);
  EXPECT_EQ(std::get<0>(tables(4, true)), one);
}

}  // namespace

namespace {

// What the SQLite tables hold as a number beside the text: numeric data elements as EDIFACT
// writes them, either decimal mark, and nothing a text merely starts with.
TEST(TableExport, CellNumberTakesEdifactNumbersOnly) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"3000", 3000},   {"8", 8},
      {"-12.5", -12.5}, {"12,5", 12.5},
      {".5", 0.5},      {"-,25", -0.25},
      {"7.", 7},        {"0915", 915},
      {"", {}},         {"-", {}},
      {".", {}},        {"1.2.3", {}},
      {"1,234.5", {}},  {"1e5", {}},
      {"+1", {}},       {" 1", {}},
      {"1 ", {}},       {"0x10", {}},
      {"inf", {}},      {"nan", {}},
      {"PO-1001", {}},  {"4012345000009", 4012345000009.0},
  };
  for (const auto& [text, expected] : cases) {
    double n = -1;
    const bool numeric = velmora::folder::CellNumber(text, n);
    EXPECT_EQ(numeric, expected.has_value()) << '"' << text << '"';
    if (numeric && expected) {
      EXPECT_EQ(n, *expected) << '"' << text << '"';
    }
  }
}

}  // namespace

namespace {

// Every table of the samples, message and detail tables, all columns: the rows written at
// once (the sparse walk of the stored texts) are the cells one by one.
TEST(MessageTablesOnSamples, RowsAtOnceAreTheCellsOneByOne) {
  tEDIFACTCache cache;
  cache.Parameter().fDetails.AddDetail("Detail/SG25", md_All, md_All);
  cache.ScanDirectory(VELMORA_SAMPLES, "*", true, 0, "", 0);
  cache.CreateMessages(&Database(), 4);
  std::vector<std::string_view> cells;
  int checked = 0;
  auto compare = [&](const std::string& name, const velmora::tabrix::tTabrixListBase& list) {
    const auto out = ListOutput(name, list, true);
    ASSERT_TRUE(out.RowCells);
    for (std::int64_t r = 0; r < out.Rows; ++r) {
      out.RowCells(r, cells);
      ASSERT_EQ(cells.size(), out.Columns.size());
      for (std::size_t c = 0; c < cells.size(); ++c)
        ASSERT_EQ(std::string(cells[c]), out.Cell(r, c)) << name << " row " << r << " " << out.Columns[c];
      ++checked;
    }
  };
  for (const auto& t : cache.TabrixGroupList()) {
    compare(t->Parameter().fMessageType, *t);
    for (int d = 0; d < t->RefDetailCount(); ++d) {
      velmora::folder::tTableQuery q;
      q.Detail = t->RefDetail(d).Path();
      const auto view = q.Apply(*t);
      compare(view.Name(), view.Shown());
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
