// VDA files of several transmissions, each from its header record to its trailer record: every
// transmission is a message of its own with its own levels and record counts; a record that
// fits nowhere in its transmission, records outside every transmission and a transmission
// without its trailer are each reported once, where they are, as velmora-cli check prints them
// in text and JSON, and the records around them are matched.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check_command.h"
#include "embedded_data.h"
#include "message/interchange_file.h"
#include "support/example_records.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora::message;
using velmora::cli::CheckFiles;
using velmora::cli::tCheckFormat;
using velmora::cli::tCheckOptions;
using velmora::test::ExampleRecords;

using tRecords = std::vector<std::string>;

tRecords Joined(std::initializer_list<tRecords> parts) {
  tRecords all;
  for (const tRecords& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// records without the one at index at (0-based).
tRecords Without(tRecords records, std::size_t at) {
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
  return records;
}

// The records at a and b swapped.
tRecords Swapped(tRecords records, std::size_t a, std::size_t b) {
  std::swap(records.at(a), records.at(b));
  return records;
}

// A finding as check prints it; every record is 128 characters and CR LF, so its line gives
// its offset.
struct tExpected {
  int Line;
  const char* Severity;
  int Code;
  const char* Position;
  int Segment;  // in its transmission, the header 1; 0 outside every transmission
  int Message;  // -1 outside every transmission
  const char* Text;
  int Element = 0;  // the field's position in its record; 0: the record as a whole

  std::string TextLine(const std::string& path) const {
    return path + ":" + std::to_string(Line) + ":1: " + Severity + " " + std::to_string(Code) + " " + Position + ": " +
           Text;
  }
  std::string JsonLine() const {
    return "    {\"line\": " + std::to_string(Line) +
           ", \"column\": 1, \"offset\": " + std::to_string((Line - 1) * 130) + ", \"severity\": \"" + Severity +
           "\", \"code\": " + std::to_string(Code) + ", \"position\": \"" + Position +
           "\", \"element\": " + std::to_string(Element) +
           ", \"component\": 0, \"segment\": " + std::to_string(Segment) + ", \"message\": " + std::to_string(Message) +
           ", \"text\": \"" + Text + "\"}";
  }
};

class VdaTransmissions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
  }
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "velmora_vda_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    fDir = dir;
  }
  void TearDown() override { fs::remove_all(fDir); }

  std::string Write(const tRecords& records) const {
    const std::string path = (fDir / "transmissions.txt").string();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& r : records) out << r << "\r\n";
    return path;
  }
  static std::string Check(const std::string& path, tCheckFormat format) {
    tCheckOptions options;
    options.Format = format;
    options.Threads = 1;
    std::ostringstream out, err;
    CheckFiles(db, {path}, options, out, err);
    return out.str() + err.str();
  }

  static inline velmora::edifact::tEDIFact db;
  fs::path fDir;
};

// The lines of text that start with prefix.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) lines.push_back(line.back() == ',' ? line.substr(0, line.size() - 1) : line);
  return lines;
}

TEST_F(VdaTransmissions, EachIsMatchedOnItsOwnAndEveryFaultReportedOnce) {
  // 511, 512, 513, 514, 515, 517, 518, 512, 513, 517, 519: two articles, the trailer counting them.
  const tRecords t = ExampleRecords("VDA4905.txt");
  ASSERT_EQ(t.size(), 11u);
  const tRecords stray = {t[2]};
  struct tCase {
    const char* Name;
    tRecords Records;
    int Messages;
    std::vector<tExpected> Findings;
    std::vector<int> Unmatched;  // rows (0-based) without a place in a transmission
  };
  const tCase cases[] = {
      {"two transmissions", Joined({t, t}), 2, {}, {}},
      {"three transmissions", Joined({t, t, t}), 3, {}, {}},
      {"a stray record between transmissions",
       Joined({t, stray, t}),
       2,
       {{12, "error", 33, "513[1]", 0, -1, "Record 513 after trailer record 519 is outside every transmission"}},
       {11}},
      {"records after the last trailer",
       Joined({t, t, {t[1], t[2]}}),
       2,
       {{23, "error", 33, "512[1]", 0, -1, "Record 512 after trailer record 519 is outside every transmission"}},
       {22, 23}},
      {"a file that does not begin with a header record",
       Joined({{t[1], t[2]}, t}),
       1,
       {{1, "error", 33, "512[1]", 0, -1,
         "Record 512 is outside every transmission: the file does not begin with a header record"}},
       {0, 1}},
      // The next header record begins the next transmission.
      {"a missing trailer",
       Joined({Without(t, 10), t}),
       2,
       {{10, "error", 106, "517[2]", 10, 0, "Trailer record 519 missing: the transmission ends without its trailer"}},
       {}},
      {"a missing trailer at the end of the file",
       Joined({t, Without(t, 10)}),
       2,
       {{21, "error", 106, "517[2]", 10, 1,
         "Trailer record 519 missing at the end of the file: the transmission is cut off"}},
       {}},
      // Matching goes on after the record out of order; the 513 it passed is there, not missing.
      {"a record out of order",
       Joined({t, Swapped(t, 2, 3)}),
       2,
       {{15, "error", 15, "513[1]", 4, 1, "Record 513 is out of order or not in VDA4905 here (after 514)"}},
       {14}},
      {"a mandatory record missing",
       Joined({Without(t, 2), t}),
       2,
       {{3, "error", 13, "514[1]", 3, 0, "Mandatory record 513 missing before 514"},
        {10, "error", 29, "519[1]/0097", 10, 0, "Number of records 513 is wrong: 1 instead of 2", 5}},
       {}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c.Records);
    std::vector<std::string> text, json;
    for (const tExpected& f : c.Findings) {
      text.push_back(f.TextLine(path));
      json.push_back(f.JsonLine());
    }
    EXPECT_EQ(LinesStarting(Check(path, tCheckFormat::Text), path), text);
    const std::string out = Check(path, tCheckFormat::Json);
    EXPECT_EQ(LinesStarting(out, "    {\"line\": "), json);
    EXPECT_EQ(LinesStarting(out, "    {\"index\": ").size(), static_cast<std::size_t>(c.Messages)) << out;
    EXPECT_NE(out.find(c.Findings.empty() ? "\"valid\": true" : "\"valid\": false"), std::string::npos) << out;

    const tInterchangeFile f = ReadInterchangeFile(db, path, ediEnc_Auto);
    std::vector<int> unmatched;
    for (const tTextRow* row : f.Interchange->Rows)
      if (!row->ClonedMessageEntry) unmatched.push_back(row->InterchangeIdx);
    EXPECT_EQ(unmatched, c.Unmatched);
  }
}

// Transmissions of every standard one after the other: each a message of its own type, its
// records at the levels they have in a file of that transmission alone.
TEST_F(VdaTransmissions, EveryStandardInOneFile) {
  const char* const files[] = {"VDA4905.txt", "VDA4906.txt", "VDA4908.txt", "VDA4913.txt", "VDA4915.txt"};
  tRecords all;
  std::vector<std::string> types, levels;
  for (const char* name : files) {
    const tRecords t = ExampleRecords(name);
    const tInterchangeFile alone = ReadInterchangeFile(db, Write(t), ediEnc_Auto);
    ASSERT_EQ(alone.Interchange->Groups[0]->Messages.Count(), 1) << name;
    types.push_back(alone.Interchange->Groups[0]->Messages[0]->ClonedMessageDefinition->Root()->Description);
    for (const tTextRow* row : alone.Interchange->Rows) levels.push_back(row->fTag + row->VisInfo.LevelStr(false));
    all.insert(all.end(), t.begin(), t.end());
    all.insert(all.end(), t.begin(), t.end());  // twice: the second counts its own records
  }
  EXPECT_EQ(types, (std::vector<std::string>{"VDA4905", "VDA4906", "VDA4908", "VDA4913", "VDA4915"}));
  const std::string path = Write(all);
  EXPECT_EQ(LinesStarting(Check(path, tCheckFormat::Text), path), std::vector<std::string>{});
  const tInterchangeFile f = ReadInterchangeFile(db, path, ediEnc_Auto);
  EXPECT_TRUE(f.Interchange->Valid) << f.Interchange->Errors();
  const auto& messages = f.Interchange->Groups[0]->Messages;
  ASSERT_EQ(messages.Count(), 10);
  std::vector<std::string> together;
  for (int i = 0; i < messages.Count(); ++i) {
    const tMessage& m = *messages[i];
    EXPECT_EQ(m.ClonedMessageDefinition->Root()->Description, types[static_cast<std::size_t>(i / 2)]);
    if (i % 2) continue;
    for (const tTextRow* row : m.Rows) together.push_back(row->fTag + row->VisInfo.LevelStr(false));
  }
  EXPECT_EQ(together, levels);
}

// Sample files of several transmissions: every record has its place in its own transmission.
TEST_F(VdaTransmissions, SamplesOfSeveralTransmissionsAreMatchedWhole) {
  const fs::path root = VELMORA_SAMPLES;
  if (!fs::exists(root)) GTEST_SKIP() << "no sample folder at " << root;
  const std::pair<const char*, int> samples[] = {
      {"r4fterman__edi20/edi-vda/src/test/resources/com/inubit/ibis/plugins/edi20/VDA4905_1.txt", 10},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_MultipleMessages.txt", 2},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_MultipleInvalidMessagesWithShortSegment.txt", 3},
  };
  for (const auto& [file, transmissions] : samples) {
    SCOPED_TRACE(file);
    const tInterchangeFile f = ReadInterchangeFile(db, (root / file).string(), ediEnc_Auto);
    ASSERT_EQ(f.Interchange->Groups.Count(), 1);
    EXPECT_EQ(f.Interchange->Groups[0]->Messages.Count(), transmissions);
    int unmatched = 0;
    for (const tTextRow* row : f.Interchange->Rows) unmatched += !row->ClonedMessageEntry;
    EXPECT_EQ(unmatched, 0);
  }
}

}  // namespace
