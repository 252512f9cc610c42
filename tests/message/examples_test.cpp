// The sample interchanges the programs carry: each file's verdict and findings, and the
// embedded archive holding exactly the files of examples/.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dircompile/zip_archive.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "message/interchange.h"
#include "support/data_file_suite.h"
#include "support/findings.h"
#include "support/temp_dir.h"

using namespace velmora::message;
using velmora::test::Findings;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF and Latin-1 bytes as they are on disk. A file that cannot be opened
// gives "", the same as an empty one.
std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one example must give: the interchange's Valid flag and the texts Findings() returns,
// compared whole, so order and wording count. A finding of the file itself is not among them,
// which is why the empty file expects false with an empty list.
struct Verdict {
  bool valid;
  std::vector<std::string> findings;
};

class Examples : public velmora::test::tDataFileSuite {};

TEST_F(Examples, EveryFileHasItsVerdict) {
  // Keyed by the bare file name. A new example needs an entry here, and an entry whose file is
  // gone fails the count at the end.
  const std::map<std::string, Verdict> verdicts = {
      {"DELFOR_D97A.edi", {true, {}}},
      {"DELFOR_D07A.edi", {true, {}}},
      {"DESADV_D97A.edi", {true, {}}},
      {"DESADV_D07A.edi", {true, {}}},
      {"INVOIC_D97A.edi", {true, {}}},
      {"INVOIC_D07A.edi", {true, {}}},
      {"INVOIC_D97A_two_messages_one_line.edi", {true, {}}},
      {"INVOIC_D96A_credit_note.edi", {true, {}}},
      {"ORDERS_D96A.edi", {true, {}}},
      {"ORDERS_D96A_one_line.edi", {true, {}}},
      {"ORDERS_D96A_custom_UNA.edi", {true, {}}},
      {"ORDERS_D96A_latin1.edi", {true, {}}},
      {"ORDRSP_D96A.edi", {true, {}}},
      {"REMADV_D96A.edi", {true, {}}},
      {"APERAK_D07A.edi", {true, {}}},
      {"INVRPT_D07A.edi", {true, {}}},
      // The compiled 1990 directory has no INVOIC: the message is invalid, and says why.
      {"INVOIC_1990.edi", {false, {"message 0: Message type INVOIC is not in release 90.1"}}},
      {"REMADV_1990.edi", {true, {}}},
      {"VDA4905.txt", {true, {}}},
      {"VDA4906.txt", {true, {}}},
      {"VDA4908.txt", {true, {}}},
      {"VDA4913.txt", {true, {}}},
      {"VDA4915.txt", {true, {}}},
      // An empty file holds no interchange: a finding of the file, no row's.
      {"fault_empty_file.edi", {false, {}}},
      {"fault_missing_section_control.edi", {false, {"17 CNT: Mandatory segment UNS missing before CNT"}}},
      // The last segment lost its terminator and swallowed UNT.
      {"fault_bad_termination.edi",
       {false,
        {"2 UNH: UNT missing: message \"1\" ends without its trailer",
         "23 MOA: C516.5004\tValue 35.79UNT is not a number",
         "23 MOA: Too many data elements: 2 more than the 1 defined"}}},
      // BGM is gone; UNT still counts it.
      {"fault_missing_segment.edi",
       {false,
        {"3 DTM: Mandatory segment BGM missing before DTM", "23 UNT: Number of Segments is wrong: 22 instead of 23"}}},
      {"fault_wrong_segment_count.edi", {false, {"24 UNT: Number of Segments is wrong: 23 instead of 25"}}},
      {"fault_too_many_characters.edi", {false, {"7 NAD: C080.3036\tValue to long: 43 > 35"}}},
      {"fault_unknown_code.edi", {false, {"8 CUX: C504.6343\tCodeList 44 not found"}}},
      {"fault_not_a_number.edi", {false, {"14 QTY: C186.6060\tValue 2S is not a number"}}},
      {"fault_not_a_date.edi", {false, {"1 UNB: S004.17\tValue 240931 is not a date (YYMMDD)"}}},
  };
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(VELMORA_EXAMPLES)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto v = verdicts.find(name);
    // Fatal, because v is dereferenced below; the files not yet visited are then left unchecked.
    ASSERT_NE(v, verdicts.end()) << "no verdict for this example";
    ++seen;
    tInterchange ic(db, "");
    ic.LoadFromFile(entry.path().string());
    ic.Validate();
    EXPECT_EQ(ic.Valid, v->second.valid);
    EXPECT_EQ(Findings(ic), v->second.findings);
  }
  // Names in a folder are unique and each one seen had an entry, so equal counts mean that no
  // verdict is left without its file.
  EXPECT_EQ(seen, static_cast<int>(verdicts.size()));
}

// A file that ends early, cut anywhere before its last terminator: a segment torn apart or
// the trailers gone. Whatever else the cut leaves, the file is invalid and says it is cut off.
TEST_F(Examples, EveryFileCutShortSaysItIsCutOff) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(VELMORA_EXAMPLES)) {
    const std::string name = entry.path().filename().string();
    if (name == "fault_empty_file.edi" || name.starts_with("VDA")) continue;  // nothing to cut; no envelope
    ++files;
    const std::string bytes = FileBytes(entry.path());
    // Without this step a late cut could fall in the line breaks after the last terminator and
    // leave a complete file. The cast is needed because isspace is undefined for negative values,
    // which bytes above 0x7F have where char is signed.
    std::size_t end = bytes.size();  // without the layout after the last segment
    while (end > 0 && std::isspace(static_cast<unsigned char>(bytes[end - 1]))) --end;
    for (int k = 1; k <= 10; ++k) {
      // Ten cuts spread evenly, all short of end: for end = 1100 they fall after 100, 200 and so
      // on up to 1000 bytes. Multiplying before dividing keeps the steps even in short files.
      const std::size_t cut = end * static_cast<std::size_t>(k) / 11;
      // The trace shows up to 30 bytes before the cut: a cut at 100 shows bytes 70 to 99, a cut at
      // 12 shows the first 12.
      SCOPED_TRACE(name + " cut after " + std::to_string(cut) + " of " + std::to_string(bytes.size()) + " bytes: ..." +
                   bytes.substr(cut < 30 ? 0 : cut - 30, cut < 30 ? cut : 30));
      tInterchange ic(db, "");
      ic.Parse(std::string_view(bytes).substr(0, cut));
      ic.Validate();
      // Which level carries the finding depends on where the cut falls, so the codes of the
      // interchange, its rows and its messages go into one set.
      std::set<int> codes;
      for (const tFinding& f : ic.Findings) codes.insert(f.Code);
      for (const tTextRow* row : ic.Rows)
        for (const tFinding& f : row->Findings) codes.insert(f.Code);
      for (const auto& g : ic.Groups)
        for (const auto& m : g->Messages)
          for (const tFinding& f : m->Findings) codes.insert(f.Code);
      EXPECT_FALSE(ic.Valid);
      // Either code will do: a cut inside a segment leaves it without its terminator, while one
      // just after a terminator leaves whole segments and only the trailers missing. The local set
      // does not hide the namespace codes, since a name before :: is looked up among namespaces
      // and types only.
      EXPECT_TRUE(codes.count(codes::kTrailerMissing) || codes.count(codes::kUnterminated))
          << ::testing::PrintToString(codes);
    }
  }
  // Guards against a loop that passes because it found next to nothing to cut.
  EXPECT_GT(files, 20);
}

TEST(ExamplesArchive, HoldsExactlyTheFilesOfTheFolder) {
  const auto zip = velmora::EmbeddedExamplesZip();
  ASSERT_FALSE(zip.empty());
  const velmora::test::TempDir dir("velmora_examples_");
  const fs::path temp = dir.Path() / "examples.zip";
  {
    // The inner block closes the stream, so that all bytes are on disk before ReadZip opens the
    // file by its path.
    std::ofstream out(temp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  }
  const auto entries = velmora::dircompile::ReadZip(temp);

  std::map<std::string, std::string> inArchive;
  // emplace does not overwrite, so a name stored twice in the archive shows up here instead of
  // vanishing in the map.
  for (const auto& e : entries) EXPECT_TRUE(inArchive.emplace(e.Name, e.Bytes).second) << "twice: " << e.Name;
  std::set<std::string> inFolder;
  for (const auto& entry : fs::directory_iterator(VELMORA_EXAMPLES)) {
    const std::string name = entry.path().filename().string();
    inFolder.insert(name);
    const auto it = inArchive.find(name);
    if (it == inArchive.end()) {
      // Not fatal: the loop goes on, so one run names all the files missing from the archive.
      ADD_FAILURE() << name << " is not in the archive";
      continue;
    }
    EXPECT_EQ(it->second, FileBytes(entry.path())) << name;
  }
  // The other direction: the loop above cannot notice an archive entry whose file has left the
  // folder.
  for (const auto& [name, bytes] : inArchive) EXPECT_TRUE(inFolder.count(name)) << name << " is not in examples/";
}

}  // namespace
