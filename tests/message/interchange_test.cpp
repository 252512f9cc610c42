// Filing segments into interchange, groups and messages; saving in the four encodings; the
// sample corpus read without an exception escaping.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "message/ebcdic_converter.h"
#include "message/error_text.h"
#include "message/interchange.h"
#include "support/temp_dir.h"

using namespace velmora::message;
using velmora::test::ReadFile;
using velmora::test::TempDir;
using velmora::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Copies the row texts in order, so that a whole row list can be checked with one comparison.
std::vector<std::string> Texts(const tTextRows& rows) {
  std::vector<std::string> t;
  for (const tTextRow* r : rows) t.push_back(r->Text);
  return t;
}

// Encoding_Load is set before Parse because it selects how the bytes are decoded; afterwards it
// holds the encoding actually used. The null first argument is enough here because no test in this
// group validates.
std::unique_ptr<tInterchange> Parsed(std::string_view bytes, tEDIEncoding encoding = ediEnc_Auto) {
  auto ic = std::make_unique<tInterchange>(nullptr, "test.edi");
  ic->Encoding_Load = encoding;
  ic->Parse(bytes);
  return ic;
}

// Eleven segments: UNA is row 0, UNB 1, UNH 2, UNT 9 and UNZ 10. UNT states 8 because the count
// includes UNH and UNT themselves. The first test relies on these positions.
const char* const kOrder =
    "UNA:+.? '\r\n"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\r\n"
    "UNH+1+ORDERS:D:96A:UN'\r\n"
    "BGM+220+4711'\r\n"
    "DTM+137:20230214:102'\r\n"
    "UNS+D'\r\n"
    "LIN+1'\r\n"
    "UNS+S'\r\n"
    "CNT+2:1'\r\n"
    "UNT+8+1'\r\n"
    "UNZ+1+1'\r\n";

TEST(Interchange, OneMessageBetweenHeaderAndTrailer) {
  auto ic = Parsed(kOrder);
  ASSERT_EQ(ic->Rows.Count(), 11);
  ASSERT_EQ(ic->Groups.Count(), 1);
  tMessageGroup& g = *ic->Groups[0];
  // Without any UNG the message is still filed in a group, which gets a numbered name.
  EXPECT_EQ(g.Ident, "Group 1");
  ASSERT_EQ(g.Messages.Count(), 1);
  tMessage& m = *g.Messages[0];
  EXPECT_EQ(Texts(m.Rows), (std::vector<std::string>{"UNH+1+ORDERS:D:96A:UN", "BGM+220+4711", "DTM+137:20230214:102",
                                                     "UNS+D", "LIN+1", "UNS+S", "CNT+2:1", "UNT+8+1"}));
  EXPECT_EQ(m.UNH, ic->Rows[2]);
  EXPECT_EQ(m.UNT, ic->Rows[9]);
  // Both indexes count within the message's rows, not the interchange's: UNH is 0, so UNS+D is 3
  // and UNS+S is 5, while in the interchange they are rows 5 and 7.
  EXPECT_EQ(m.IdxDetail, 3);
  EXPECT_EQ(m.IdxSummary, 5);
  EXPECT_EQ(m.InterchangeIdx, 1);  // the UNB row
  EXPECT_EQ(m.MsgIndex, 0);
  EXPECT_EQ(m.Interchange, ic.get());
  EXPECT_EQ(ic->UNB, ic->Rows[1]);
  EXPECT_EQ(ic->UNZ, ic->Rows[10]);
  // Each row stores its own position, which has to agree with the list it stands in.
  for (int i = 0; i < ic->Rows.Count(); ++i) {
    const tTextRow& r = *ic->Rows[i];
    EXPECT_EQ(r.InterchangeIdx, i);
    EXPECT_EQ(r.Interchange, ic.get());
    EXPECT_EQ(r.Tag(), r.Text.substr(0, 3));
  }
  for (int i = 0; i < m.Rows.Count(); ++i) EXPECT_EQ(m.Rows[i]->MessageIdx, i);
  // Envelope rows belong to no message; those read before it still name it, UNZ names none.
  EXPECT_EQ(ic->Rows[0]->MessageIdx, -1);
  EXPECT_EQ(ic->Rows[1]->MessageBase, &m);
  EXPECT_EQ(ic->Rows[10]->MessageBase, nullptr);
}

TEST(Interchange, MessagesStrayRowsAndTags) {
  auto ic = Parsed(
      "UNB+UNOA:1+S+R+1+1'unh+1+INVOIC:D:96A:UN'Bgm+380'UNT+3+1'FTX+AAA+stray'UNH+2+INVOIC:D:96A:UN'UNT+2+2'UNZ+2+1");
  ASSERT_EQ(ic->Groups.Count(), 1);
  const tMessageList& ms = ic->Groups[0]->Messages;
  ASSERT_EQ(ms.Count(), 2);
  EXPECT_EQ(ms[0]->MsgIndex, 0);
  EXPECT_EQ(ms[1]->MsgIndex, 1);
  EXPECT_EQ(ms[0]->InterchangeIdx, 0);
  EXPECT_EQ(ms[1]->InterchangeIdx, 0);
  EXPECT_EQ(ms[0]->UNH, ic->Rows[1]);  // tags are upper-cased
  EXPECT_EQ(ic->Rows[2]->Tag(), "BGM");
  EXPECT_EQ(ic->Rows[2]->Text, "Bgm+380");
  // A segment between two messages belongs to neither.
  EXPECT_EQ(Texts(ms[1]->Rows), (std::vector<std::string>{"UNH+2+INVOIC:D:96A:UN", "UNT+2+2"}));
  EXPECT_FALSE(InMessage(*ic->Rows[4]));
  EXPECT_EQ(ic->UNZ->Text, "UNZ+2+1");  // the last segment needs no terminator
}

TEST(Interchange, FunctionalGroups) {
  // UNB UNG UNH UNT UNE UNZ: the empty group opened by UNE and the empty pending message go.
  auto one = Parsed("UNB+X'UNG+ORDERS'UNH+1'UNT+2+1'UNE+1'UNZ+1'");
  ASSERT_EQ(one->Groups.Count(), 1);
  ASSERT_EQ(one->Groups[0]->Messages.Count(), 1);
  EXPECT_EQ(Texts(one->Groups[0]->Messages[0]->Rows), (std::vector<std::string>{"UNH+1", "UNT+2+1"}));

  // A message belongs to the group that was current when the preceding UNT was read, so
  // every group after the first is one message late.
  auto three = Parsed("UNB+X'UNG+A'UNH+1'UNT+2+1'UNE+1'UNG+B'UNH+2'UNT+2+2'UNE+1'UNG+C'UNH+3'UNT+2+3'UNE+1'UNZ+3'");
  ASSERT_EQ(three->Groups.Count(), 3);
  // UNH+2 follows a UNT read in group A and so joins A; UNH+3 follows the UNT read in B and joins
  // B, which leaves C empty.
  EXPECT_EQ(three->Groups[0]->Messages.Count(), 2);
  EXPECT_EQ(three->Groups[1]->Messages.Count(), 1);
  EXPECT_EQ(three->Groups[2]->Messages.Count(), 0);
  EXPECT_EQ(three->Groups[1]->Ident, "");
  // MsgIndex runs on across the groups instead of restarting: 0 and 1 in the first group, 2 in the
  // second.
  int expected = 0;
  for (int g = 0; g < three->Groups.Count(); ++g) {
    EXPECT_EQ(three->Groups[g]->GrpIndex, g);
    for (const auto& m : three->Groups[g]->Messages) EXPECT_EQ(m->MsgIndex, expected++);
  }
  EXPECT_EQ(three->Groups[1]->Messages[0]->UNH->Text, "UNH+3");
}

TEST(Interchange, IncompleteAndEmptyInput) {
  // Without a header the segments belong to no message; the trailer is a message of its own.
  auto noUNH = Parsed("BGM+220'DTM+137'UNT+3+1'");
  ASSERT_EQ(noUNH->Groups.Count(), 1);
  EXPECT_EQ(noUNH->Groups[0]->Messages[0]->UNH, nullptr);
  EXPECT_EQ(noUNH->Groups[0]->Messages[0]->Rows.Count(), 1);
  EXPECT_FALSE(InMessage(*noUNH->Rows[0]));

  auto envelope = Parsed("UNA:+.? 'UNB+X'UNZ+0'");  // no message at all
  EXPECT_EQ(envelope->Rows.Count(), 3);
  EXPECT_EQ(envelope->Groups.Count(), 0);
  for (const tTextRow* r : envelope->Rows) EXPECT_EQ(r->MessageBase, nullptr);

  for (std::string_view bytes : {"", "\r\n", "'''"}) {
    auto empty = Parsed(bytes);
    EXPECT_EQ(empty->Rows.Count(), 0);
    EXPECT_EQ(empty->Groups.Count(), 0);
    EXPECT_FALSE(empty->IsVDA);
  }

  // A second parse discards everything of the first.
  auto ic = Parsed(kOrder);
  ic->Parse("UNB+Y'");
  EXPECT_EQ(Texts(ic->Rows), (std::vector<std::string>{"UNB+Y"}));
  EXPECT_EQ(ic->Groups.Count(), 0);
  EXPECT_EQ(ic->UNZ, nullptr);
}

TEST(Interchange, VDARecordsFormOneMessage) {
  std::string file;
  for (const char* type : {"511", "512", "513", "514", "519"}) {
    std::string record = std::string(type) + "01KUNDE";
    // Blanks fill the record up to the 128 characters of a VDA record.
    record.resize(128, ' ');
    file += record + "\r\n";
  }
  auto ic = Parsed(file);
  EXPECT_TRUE(ic->IsVDA);
  ASSERT_EQ(ic->Groups.Count(), 1);
  ASSERT_EQ(ic->Groups[0]->Messages.Count(), 1);
  const tMessage& m = *ic->Groups[0]->Messages[0];
  EXPECT_EQ(m.Rows.Count(), 5);
  EXPECT_EQ(m.Rows[4]->MessageIdx, 4);
  EXPECT_EQ(m.Rows[0]->Tag(), "511");
  EXPECT_EQ(m.UNH, nullptr);  // header and trailer of a VDA message are set by validation
}

TEST(Interchange, ErrorsOfInvalidMessagesOfInvalidGroups) {
  // The third message is filed in the first group although it comes after UNE, because the UNT
  // before it was read in that group. Hence three messages and one.
  auto ic = Parsed("UNG+A'UNH+1'UNT+2+1'UNH+2'UNT+2+2'UNE+1'UNH+3'UNT+2+3'UNH+4'UNT+2+4'UNE+1'");
  ASSERT_EQ(ic->Groups.Count(), 2);
  tMessageGroup& g1 = *ic->Groups[0];
  tMessageGroup& g2 = *ic->Groups[1];
  ASSERT_EQ(g1.Messages.Count(), 3);
  ASSERT_EQ(g2.Messages.Count(), 1);
  EXPECT_EQ(ic->Errors(), "");
  g1.Valid = false;
  g1.Messages[0]->Valid = false;
  g1.Messages[0]->Error = "UNH missing";
  // Text on a message that is still valid must not show up in the results below.
  g1.Messages[1]->Error = "Error of a valid message";
  g1.Messages[2]->Valid = false;
  g1.Messages[2]->Error = "Segment count wrong\r\nUNH missing";
  g2.Messages[0]->Valid = false;  // its group is valid: not reported
  g2.Messages[0]->Error = "Unknown segment";
  // The last text is not contained in what was collected before, so it is added whole and "UNH
  // missing" appears twice.
  EXPECT_EQ(g1.Errors(), "UNH missing\r\nSegment count wrong\r\nUNH missing");
  EXPECT_EQ(ic->Errors(), "UNH missing\r\nSegment count wrong\r\nUNH missing");
  // A group asked directly reports its invalid messages whatever its own Valid says; only the
  // interchange passes over valid groups.
  EXPECT_EQ(g2.Errors(), "Unknown segment");
  g2.Valid = false;
  EXPECT_EQ(ic->Errors(), "UNH missing\r\nSegment count wrong\r\nUNH missing\r\nUnknown segment");
}

TEST(AppendMessageTest, AddsOnANewLineUnlessAlreadyThere) {
  struct {
    std::string target, msg, result;
  } cases[] = {
      {"", "A", "A"},
      {"A", "B", "A\r\nB"},
      {"A\r\nB", "B", "A\r\nB"},
      {"Value too long", "too", "Value too long"},  // a substring counts as present
      {"A", "", "A"},
  };
  // Each case is copied because AppendMessage changes its second argument in place.
  for (auto c : cases) {
    AppendMessage(c.msg, c.target);
    EXPECT_EQ(c.target, c.result) << c.msg;
  }
}

TEST(MessageGroupList, GetOrCreateByIdentAndAssignIdents) {
  tMessageGroupList groups;
  tMessageGroup* a = groups.GetOrCreateByIdent("ORDERS D.96A");
  tMessageGroup* b = groups.GetOrCreateByIdent("INVOIC D.96A");
  EXPECT_EQ(groups.GetOrCreateByIdent("ORDERS D.96A"), a);
  // The lookup has a side effect: it creates a third group, which the count of four below
  // includes.
  EXPECT_NE(groups.GetOrCreateByIdent("orders D.96A"), a);  // exact match only
  // AssignIdents appends to the vector: the entry already there stays first, followed by the three
  // groups in order of creation.
  std::vector<std::pair<std::string, tMessageGroup*>> idents = {{"kept", nullptr}};
  groups.AssignIdents(idents);
  ASSERT_EQ(idents.size(), 4u);
  EXPECT_EQ(idents[1], std::make_pair(std::string("ORDERS D.96A"), a));
  EXPECT_EQ(idents[2], std::make_pair(std::string("INVOIC D.96A"), b));
  groups.ClearData();
  EXPECT_EQ(groups.Count(), 0);
}

TEST(Saving, LoadEncodingReproducesTheBytes) {
  // Records one after the other, as saving writes them.
  auto vdaFile = [](std::string name) {
    std::string vda;
    for (const char* type : {"511", "512", "519"}) {
      std::string record = std::string(type) + "01" + name;
      record.resize(128, ' ');
      vda += record;
    }
    // One line end closes the whole file, not each record: 3 * 128 + 2 = 386 bytes.
    return vda + "\r\n";
  };
  // "chosen" is the encoding asked for, "loaded" the one Encoding_Load must hold after parsing.
  struct {
    const char* name;
    std::string bytes;
    tEDIEncoding chosen, loaded;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBFUNA:+.? 'UNB+UNOC:3'NAD+M\xC3\xBCller?+Co'UNZ+1'\r\n", ediEnc_Auto, ediEnc_UTF8},
      {"Latin-1",
       "UNB+UNOC:3'NAD+M\xFCller+Stra\xDF"
       "e'UNZ+1'\r\n",
       ediEnc_Auto, ediEnc_ASCII},
      {"Windows-1252 with undefined bytes", "FTX+\x80\x81\x8D\x9F\xFF'\r\n", ediEnc_Auto, ediEnc_ASCII},
      {"custom delimiters", "\xEF\xBB\xBFUNA|-,!_#UNB-UNOC|3#FTX-A!#B#\r\n", ediEnc_Auto, ediEnc_UTF8},
      {"EBCDIC chosen", tEBCDICConverter::FromASCII("UNB+UNOA:1'UNH+1'UNT+2+1'UNZ+1'\r\n"), ediEnc_EBCDIC,
       ediEnc_EBCDIC},
      {"VDA records in one line", vdaFile("M\xDCLLER"), ediEnc_Auto, ediEnc_ASCII},
      {"EBCDIC VDA", tEBCDICConverter::FromASCII(vdaFile("MUELLER")), ediEnc_Auto, ediEnc_EBCDIC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ic = Parsed(c.bytes, c.chosen);
    EXPECT_EQ(ic->Encoding_Load, c.loaded);
    // Left on automatic, saving would write UTF-8 and change the bytes of the Latin-1 and EBCDIC
    // cases.
    ic->Encoding_Save = ic->Encoding_Load;
    EXPECT_EQ(ic->SaveToString(), c.bytes);
  }
}

TEST(Saving, OtherEncodings) {
  // The layout as read (a segment a line, LF), no byte-order mark the file did not have.
  auto ic = Parsed("UNB+1'\nNAD+M\xC3\xBCller \xE4\xB8\xAD'\nUNZ+1'\n");
  ic->Rows[0]->Text = "UNB+1";
  EXPECT_EQ(ic->SaveToString(), "UNB+1'\nNAD+M\xC3\xBCller \xE4\xB8\xAD'\nUNZ+1'\n");  // auto writes UTF-8
  // A single-byte set that lacks a character refuses the save, naming it, instead of writing
  // "?" for it; EBCDIC holds ASCII only (see ebcdic_save_test.cpp).
  for (const tEDIEncoding target : {ediEnc_ASCII, ediEnc_EBCDIC}) {
    ic->Encoding_Save = target;
    try {
      ic->SaveToString();
      ADD_FAILURE() << "saved in " << target;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(target == ediEnc_ASCII ? "\"\xE4\xB8\xAD\" (U+4E2D) has no Latin-1"
                                                                  : "\"\xC3\xBC\" (U+00FC) has no EBCDIC"),
                std::string::npos)
          << e.what();
    }
  }
  ic->Rows[1]->Text = "NAD+M\xC3\xBCller";
  ic->Encoding_Save = ediEnc_ASCII;
  EXPECT_EQ(ic->SaveToString(), "UNB+1'\nNAD+M\xFCller'\nUNZ+1'\n");
  // A byte-order mark, one line with CR LF at its end: kept.
  auto bom = Parsed("\xEF\xBB\xBFUNB+1'UNZ+1'\r\n");
  EXPECT_EQ(bom->SaveToString(), "\xEF\xBB\xBFUNB+1'UNZ+1'\r\n");
  // VDA records shorter than 128 characters stay as read, and are padded when laid out anew.
  auto vda = Parsed("51101A\n51201\n");
  vda->Encoding_Save = ediEnc_ASCII;
  EXPECT_EQ(vda->SaveToString(), "51101A\n51201\n");
  EXPECT_EQ(vda->SaveToString(slOneSegmentPerLine),
            "51101A" + std::string(122, ' ') + "\n51201" + std::string(123, ' ') + "\n");
}

TEST(Saving, FilesAreReplacedOnlyWhenWritten) {
  TempDir dir;
  const std::string source = dir.File("in.edi");
  WriteFile(source, "UNB+UNOC:3'NAD+M\xFCller'UNZ+1'\r\n");
  ::chmod(source.c_str(), 0640);
  tInterchange ic(nullptr, "");
  ic.LoadFromFile(source);
  EXPECT_EQ(ic.Filename, source);
  ic.Changes->Add(std::make_unique<tChange>());
  ic.Encoding_Save = ic.Encoding_Load;
  ic.SaveToFile(source);
  EXPECT_EQ(ReadFile(source), "UNB+UNOC:3'NAD+M\xFCller'UNZ+1'\r\n");
  EXPECT_EQ(ic.Changes->Count(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(source.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its mode

  // A save refused before writing (EBCDIC has no "ü") leaves no file and keeps the name.
  const std::string copy = dir.File("copy.edi");
  ic.Encoding_Save = ediEnc_EBCDIC;
  EXPECT_THROW(ic.SaveToFile(copy), std::runtime_error);
  EXPECT_EQ(ic.Filename, source);
  EXPECT_FALSE(fs::exists(copy));
  ic.Encoding_Save = ediEnc_UTF8;
  ic.SaveToFile(copy);
  EXPECT_EQ(ic.Filename, copy);
  EXPECT_EQ(ReadFile(copy), "UNB+UNOC:3'NAD+M\xC3\xBCller'UNZ+1'\r\n");

  // A target that cannot be replaced stays as it was, and nothing is left beside it.
  fs::create_directory(dir.File("folder"));
  WriteFile(dir.File("folder") + "/inside", "keep");
  EXPECT_THROW(ic.SaveToFile(dir.File("folder")), std::runtime_error);
  EXPECT_EQ(ReadFile(dir.File("folder") + "/inside"), "keep");
  EXPECT_THROW(ic.SaveToFile(dir.File("missing/out.edi")), std::runtime_error);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"copy.edi", "folder", "in.edi"}));

  EXPECT_THROW(ic.LoadFromFile(dir.File("missing.edi")), std::runtime_error);
}

TEST(Robustness, BinaryJunkNeverCrashes) {
  // A fixed seed gives the same junk on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 32 bits, which is the modulus of this generator. Its low bits
  // repeat after short periods, so the junk is taken from the top byte.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  // The sizes include lengths around a VDA record: 127 bytes after the prefix "5" make exactly
  // 128.
  for (int size : {1, 2, 3, 9, 10, 127, 131, 1000, 70000}) {
    std::string junk(static_cast<std::size_t>(size), '\0');
    for (char& c : junk) c = static_cast<char>(next() >> 24);
    // The prefixes steer the junk into different paths: none, a cut-off or full UNA, a leading 5
    // as in VDA records, and an open UNH.
    for (std::string prefix : {"", "UNA", "UNA:+.? '", "5", "UNH+"}) {
      for (tEDIEncoding e : {ediEnc_Auto, ediEnc_ASCII, ediEnc_UTF8, ediEnc_EBCDIC}) {
        auto ic = Parsed(prefix + junk, e);
        ic->Encoding_Save = ic->Encoding_Load;
        // Saved output is parsed again in the same encoding. Nothing is compared; the test fails
        // only on a crash or an escaping exception.
        Parsed(ic->SaveToString(), ic->Encoding_Load);
      }
    }
  }
}

// Every file of the sample corpus loads; what is wrong in a file is left to validation.
TEST(Samples, EveryFileLoads) {
  const fs::path root = VELMORA_SAMPLES;
  if (!fs::exists(root)) GTEST_SKIP() << "no sample folder at " << root;
  int files = 0, vda = 0, ebcdic = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    tInterchange ic(nullptr, "");
    // A file that throws is recorded as a failure and the loop goes on, so one run names every
    // such file.
    EXPECT_NO_THROW(ic.LoadFromFile(entry.path().string()));
    vda += ic.IsVDA;
    ebcdic += ic.IsEBCDIC;
    // Whatever encoding a file was read in, the row texts are held as UTF-8.
    for (const tTextRow* r : ic.Rows) ASSERT_TRUE(IsValidUtf8(r->Text));
  }
  // The lower limits keep the test from passing on an empty or partial folder, or when VDA or
  // EBCDIC files are no longer recognised.
  EXPECT_GT(files, 400);
  EXPECT_GT(vda, 10);
  EXPECT_GT(ebcdic, 0);
}

}  // namespace
