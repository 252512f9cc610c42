// velmora-cli check on small ORDERS D.96A interchanges of our own: one row per defect or
// per layout a partner may legitimately send, with the exit code and the exact findings
// (code, severity, position, line, column and a piece of the text). Every row is checked
// in text and in JSON form, and both must tell the same.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "check_command.h"
#include "embedded_data.h"
#include "support/cli_check.h"
#include "support/json_reader.h"

namespace {

namespace fs = std::filesystem;
using velmora::cli::CheckFiles;
using velmora::cli::tCheckFormat;
using velmora::cli::tCheckOptions;
using velmora::message::tCheckRules;
using velmora::test::tJson;
using velmora::test::tJsonReader;
namespace codes = velmora::message::codes;

// A valid ORDERS D.96A in syntax 3 with the UNOA repertoire, one segment per line: UNA is
// line 1, UNB 2, UNH 3, BGM 4, DTM 5, NAD 6, LIN 7, QTY 8, UNS 9, CNT 10, UNT 11, UNZ 12.
const std::string kOrders =
    "UNA:+.? '\n"
    "UNB+UNOA:3+SENDER+RECEIVER+240214:1200+REF1'\n"
    "UNH+1+ORDERS:D:96A:UN'\n"
    "BGM+220+PO1+9'\n"
    "DTM+137:20240214:102'\n"
    "NAD+BY+4000000000017::9'\n"
    "LIN+1++4000000000109:EN'\n"
    "QTY+21:500'\n"
    "UNS+S'\n"
    "CNT+2:1'\n"
    "UNT+9+1'\n"
    "UNZ+1+REF1'\n";

// kOrders with each edit made once, in order; an edit whose text is not there yields a text
// the row's test rejects.
std::string Edited(std::vector<std::pair<std::string, std::string>> edits) {
  std::string s = kOrders;
  for (const auto& [from, to] : edits) {
    const std::size_t at = s.find(from);
    if (at == std::string::npos) return "edit not applicable: " + from;
    s.replace(at, from.size(), to);
  }
  return s;
}

// kOrders up to and including the first count characters of the segment beginning with tag.
std::string CutIn(const std::string& tag, std::size_t count) {
  return kOrders.substr(0, kOrders.find("\n" + tag) + 1 + count);
}

struct tExpected {
  int Code;
  std::string Severity;
  std::string Position;
  int Line;
  int Column;
  std::string Fragment;  // a piece of the text
};

struct tCase {
  std::string Name;
  std::string Text;
  int Exit;
  std::vector<tExpected> Findings;
  // The first message as "TYPE RELEASE valid|invalid" from the JSON summary; empty: unchecked.
  std::string Message = "";
  tCheckRules Rules = {};
  // A warning with this code may be printed besides the findings expected (layout a check may
  // mention); 0: none.
  int MayWarn = 0;
};

void PrintTo(const tCase& c, std::ostream* os) {
  *os << c.Name;
}

tCheckRules NoStructure() {
  tCheckRules r;
  r.Structure = false;
  return r;
}
tCheckRules NoEnvelope() {
  tCheckRules r;
  r.Envelope = false;
  return r;
}

// One finding as printed, in either form.
struct tPrinted {
  int Line = 0, Column = 0, Code = 0;
  std::string Severity, Position, Text;
  std::string Key() const {
    return std::to_string(Line) + ":" + std::to_string(Column) + " " + Severity + " " + std::to_string(Code) + " " +
           Position;
  }
};

// "path:line:column: severity code[ position]: text" per line.
std::vector<tPrinted> ParseText(const std::string& out, const std::string& path) {
  std::vector<tPrinted> found;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    tPrinted p;
    if (line.rfind(path + ":", 0) != 0) {
      ADD_FAILURE() << "not a finding line: " << line;
      continue;
    }
    std::istringstream l(line.substr(path.size() + 1));
    char colon = 0;
    l >> p.Line >> colon >> p.Column >> colon >> p.Severity >> p.Code;
    std::string rest;
    const bool numbers = static_cast<bool>(l);
    std::getline(l, rest);
    const std::size_t sep = rest.find(": ");
    if (!numbers || sep == std::string::npos) {
      ADD_FAILURE() << "not a finding line: " << line;
      continue;
    }
    p.Position = rest.substr(0, sep);
    if (!p.Position.empty() && p.Position[0] == ' ') p.Position.erase(0, 1);
    p.Text = rest.substr(sep + 2);
    found.push_back(p);
  }
  return found;
}

class VerdictTable : public velmora::test::tEmbeddedDatabaseSuite<::testing::TestWithParam<tCase>> {};

TEST_P(VerdictTable, TextAndJsonGiveTheExpectedFindings) {
  const tCase& c = GetParam();
  ASSERT_EQ(c.Text.rfind("edit not applicable", 0), std::string::npos) << c.Text;
  const fs::path file = velmora::test::WriteFixture("velmora_verdict_", c.Name, c.Text);
  const std::string path = file.string();
  auto run = [&](tCheckFormat format, std::string& printed) {
    return velmora::test::CheckOne(*db, path, format, c.Rules, printed);
  };
  std::string text, json;
  const int textExit = run(tCheckFormat::Text, text);
  const int jsonExit = run(tCheckFormat::Json, json);
  fs::remove(file);
  SCOPED_TRACE(text);

  EXPECT_EQ(textExit, c.Exit);
  EXPECT_EQ(jsonExit, c.Exit);

  // The text form against the table.
  const std::vector<tPrinted> printed = ParseText(text, path);
  std::vector<std::string> expectedKeys, printedKeys;
  for (const tExpected& e : c.Findings)
    expectedKeys.push_back(tPrinted{e.Line, e.Column, e.Code, e.Severity, e.Position, ""}.Key());
  std::vector<tPrinted> mentioned;  // printed, without the warnings allowed
  for (const tPrinted& p : printed)
    if (p.Severity != "warning" || p.Code != c.MayWarn) mentioned.push_back(p);
  for (const tPrinted& p : mentioned) printedKeys.push_back(p.Key());
  EXPECT_EQ(printedKeys, expectedKeys);
  if (mentioned.size() == c.Findings.size()) {
    for (std::size_t i = 0; i < mentioned.size(); ++i) {
      EXPECT_NE(mentioned[i].Text.find(c.Findings[i].Fragment), std::string::npos)
          << mentioned[i].Text << " lacks " << c.Findings[i].Fragment;
    }
  }

  // The JSON form against the text form.
  tJsonReader reader(json);
  const tJson doc = reader.Document();
  ASSERT_FALSE(reader.Failed()) << json;
  ASSERT_EQ(doc.Items.size(), 1u) << json;
  const tJson& report = doc.Items[0];
  EXPECT_EQ(report["path"].S, path);
  EXPECT_TRUE(report["read"].B);
  EXPECT_EQ(report["valid"].B, c.Exit == 0);
  int errors = 0, warnings = 0;
  std::vector<tPrinted> fromJson;
  for (const tJson& f : report["findings"].Items) {
    tPrinted p;
    p.Line = static_cast<int>(f["line"].N);
    p.Column = static_cast<int>(f["column"].N);
    p.Code = static_cast<int>(f["code"].N);
    p.Severity = f["severity"].S;
    p.Position = f["position"].S;
    p.Text = f["text"].S;
    ++(p.Severity == "error" ? errors : warnings);
    fromJson.push_back(p);
  }
  EXPECT_EQ(report["errors"].N, errors);
  EXPECT_EQ(report["warnings"].N, warnings);
  ASSERT_EQ(fromJson.size(), printed.size()) << json;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    EXPECT_EQ(fromJson[i].Key(), printed[i].Key());
    EXPECT_EQ(fromJson[i].Text, printed[i].Text);
  }
  if (!c.Message.empty()) {
    ASSERT_FALSE(report["messages"].Items.empty()) << json;
    const tJson& m = report["messages"].Items[0];
    EXPECT_EQ(m["type"].S + " " + (m["release"].Kind == tJson::Null ? "null" : m["release"].S) + " " +
                  (m["valid"].B ? "valid" : "invalid"),
              c.Message);
  }
}

const tCase kCases[] = {
    {"Valid", kOrders, 0, {}, "ORDERS D.96A valid"},

    // Defects.
    // Cut in the middle of QTY+21:500: the value read is still a good quantity, and QTY after
    // LIN is where it belongs, so nothing but the cut is reported.
    {"CutInSegment",
     CutIn("QTY", 8),
     1,
     {{106, "error", "", 8, 1, "UNT missing at the end of the file: message \"1\" is cut off"},
      {106, "error", "", 8, 1, "UNZ missing at the end of the file: interchange \"REF1\" is cut off"},
      {107, "error", "", 8, 1, "The last segment has no terminator"}}},
    // Cut right after the terminator of QTY: trailers missing, no terminator missing.
    {"CutAfterSegment",
     CutIn("QTY", 12),
     1,
     {{106, "error", "", 8, 1, "UNT missing at the end of the file"},
      {106, "error", "", 8, 1, "UNZ missing at the end of the file"}}},
    {"WithoutUNT",
     Edited({{"UNT+9+1'\n", ""}}),
     1,
     {{106, "error", "UNH[1]", 3, 1, "UNT missing: message \"1\" ends without its trailer"}}},
    {"WithoutUNZ",
     Edited({{"UNZ+1+REF1'\n", ""}}),
     1,
     {{106, "error", "", 11, 1, "UNZ missing at the end of the file: interchange \"REF1\" is cut off"}}},
    {"WrongUNZCount",
     Edited({{"UNZ+1+", "UNZ+2+"}}),
     1,
     {{29, "error", "UNZ[1]/0036", 12, 5, "UNZ count 2 differs from the 1 messages"}}},
    {"UNZReferenceDiffers",
     Edited({{"UNZ+1+REF1", "UNZ+1+REF2"}}),
     1,
     {{28, "error", "UNZ[1]/0020", 12, 7, "UNZ reference \"REF2\" differs from UNB reference \"REF1\""}}},
    {"UNTReferenceDiffers",
     Edited({{"UNT+9+1", "UNT+9+2"}}),
     1,
     {{28, "error", "UNT[1]/0062", 11, 7, "UNT reference \"2\" differs from UNH reference \"1\""}}},
    // UNG on line 3, UNH 4 ... UNT 12, UNE 13, UNZ 14; UNZ counts the one group.
    {"UNEWrongCountAndReference",
     Edited({{"UNH+", "UNG+ORDERS+SENDER+RECEIVER+240214:1200+G1+UN+D:96A'\nUNH+"}, {"UNZ+", "UNE+2+G2'\nUNZ+"}}),
     1,
     {{29, "error", "UNE[1]/0060", 13, 5, "UNE count 2 differs from the 1 messages of the group"},
      {28, "error", "UNE[1]/0048", 13, 7, "UNE reference \"G2\" differs from UNG reference \"G1\""}}},
    {"UNEWithoutUNG", Edited({{"UNZ+", "UNE+1+G1'\nUNZ+"}}), 1, {{108, "error", "UNE[1]", 12, 1, "UNE without UNG"}}},
    // BGM has four data elements in D.96A.
    {"ExtraDataElement",
     Edited({{"BGM+220+PO1+9'", "BGM+220+PO1+9+AB+X'"}}),
     1,
     {{16, "error", "BGM[1]", 4, 18, "Too many data elements: 1 more than the 4 defined"}}},
    {"MissingMandatoryElement",
     Edited({{"UNS+S'", "UNS'"}}),
     1,
     {{13, "error", "UNS[1]/0081", 9, 4, "Mandatory data element missing"}}},
    {"MissingMandatoryComponent",
     Edited({{"DTM+137:", "DTM+:"}}),
     1,
     {{13, "error", "DTM[1]/C507/2005", 5, 5, "Mandatory component missing"}}},
    {"MissingMandatorySegment",
     Edited({{"BGM+220+PO1+9'\n", ""}, {"UNT+9+", "UNT+8+"}}),
     1,
     {{13, "error", "DTM[1]", 4, 1, "Mandatory segment BGM missing before DTM"}}},
    {"TooManyRepetitions",
     Edited({{"BGM+220+PO1+9'\n", "BGM+220+PO1+9'\nBGM+220+PO1+9'\n"}, {"UNT+9+", "UNT+10+"}}),
     1,
     {{35, "error", "BGM[2]", 5, 1, "Segment BGM repeated more than 1 times"}}},
    {"SegmentOutOfOrder",
     Edited({{"BGM+220+PO1+9'\n", ""}, {"NAD+", "BGM+220+PO1+9'\nNAD+"}}),
     1,
     {{15, "error", "BGM[1]", 5, 1, "Segment BGM is out of order"}}},
    // After a fault matching goes on: a segment out of place hides nothing after it.
    {"MisplacedSegmentHidesNoLaterFault",
     Edited({{"BGM+220+PO1+9'\n", "BGM+220+PO1+9'\nCNT+2:1'\n"},
             {"QTY+21:500'\n", "QTY+21:500'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\n"},
             {"UNT+9+", "UNT+16+"}}),
     1,
     {{15, "error", "CNT[1]", 5, 1, "Segment CNT is out of order or not in the segment table here (after BGM)"},
      {35, "error", "PCD[6]", 15, 1, "Segment PCD repeated more than 5 times"}}},
    {"SegmentRepeatedAndRunOfThemIsOneFault",
     Edited({{"QTY+21:500'\n", "QTY+21:500'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\nPCD+1:5'\n"},
             {"UNT+9+", "UNT+16+"}}),
     1,
     {{35, "error", "PCD[6]", 14, 1, "Segment PCD repeated more than 5 times"}}},
    // Segments charged to no message, and a message whose trailer is missing.
    {"SegmentBeforeUNHBelongsToNoMessage",
     Edited({{"UNH+1+", "FTX+AAI+++STRAY'\nUNH+1+"}}),
     1,
     {{33, "error", "FTX[1]", 3, 1, "Segment FTX is outside every message"}},
     "ORDERS D.96A valid"},
    {"SegmentsBetweenMessagesAreOneFault",
     Edited({{"UNZ+1+", "FTX+AAI+++A'\nFTX+AAI+++B'\nUNZ+1+"}}),
     1,
     {{33, "error", "FTX[1]", 12, 1, "Segment FTX is outside every message (and the 1 segment after it)"}},
     "ORDERS D.96A valid"},
    {"UNHWithoutUNTEndsAtTheNextUNH",
     Edited({{"UNT+9+1'\n",
              "UNH+2+ORDERS:D:96A:UN'\nBGM+220+PO2+9'\nBGM+220+PO2+9'\nDTM+137:20240214:102'\n"
              "UNS+S'\nUNT+6+2'\n"},
             {"UNZ+1+", "UNZ+2+"}}),
     1,
     {{106, "error", "UNH[1]", 3, 1, "UNT missing: message \"1\" ends without its trailer"},
      {35, "error", "BGM[2]", 13, 1, "Segment BGM repeated more than 1 times"}},
     "ORDERS D.96A invalid"},
    {"UNHMissing",
     Edited({{"UNH+1+", "UNX+1+"}}),
     1,
     {{33, "error", "UNX[1]", 3, 1, "Segment UNX is outside every message (and the 7 segments after it)"},
      {105, "error", "", 11, 1, "UNH missing"}}},
    // Tables that mark no sections, or only some: the section control separates them, with
    // the qualifier the table asks for or, where it does not say, either.
    {"SummaryAfterUNSInATableWithAHeaderOnly", Edited({{"ORDERS:D:96A", "ORDERS:D:07A"}}), 0, {}, "ORDERS D.07A valid"},
    {"SummaryAfterUNSDInATableWithAHeaderOnly",
     Edited({{"ORDERS:D:96A", "ORDERS:D:07A"}, {"UNS+S", "UNS+D"}}),
     0,
     {},
     "ORDERS D.07A valid"},
    {"LowerCaseInUNOA",
     Edited({{"BGM+220+PO1", "BGM+220+Po1"}}),
     1,
     {{21, "error", "BGM[1]", 4, 1,
       "Character \"o\" (U+006F) at character 10 of the segment is outside the repertoire of UNOA"}}},
    {"ValueTooLong",
     Edited({{"BGM+220+PO1", "BGM+220+PO1234567890123456789012345678901234567"}}),
     1,
     {{39, "error", "BGM[1]/1004", 4, 9, "39 > 35"}}},
    {"UnknownCode", Edited({{"BGM+220+PO1+9", "BGM+220+PO1+77"}}), 1, {{12, "error", "BGM[1]/1225", 4, 13, "77"}}},
    {"BadDateOfFormat102",
     Edited({{"DTM+137:20240214", "DTM+137:20240231"}}),
     1,
     {{12, "error", "DTM[1]/C507/2380", 5, 9, "Value 20240231 is not a valid date of format 102"}}},
    // The message is valid; the UNB row alone makes the file invalid.
    {"UNBErrorWithValidMessage",
     Edited({{"240214:1200", "240231:1200"}}),
     1,
     {{12, "error", "UNB[1]/S004/0017", 2, 28, "Value 240231 is not a date"}},
     "ORDERS D.96A valid"},

    // What partners legitimately send.
    {"Release93AIsD93A", Edited({{"ORDERS:D:96A", "ORDERS:D:93A"}}), 0, {}, "ORDERS D.93A valid"},
    {"DecimalCommaInQTY", Edited({{"QTY+21:500", "QTY+21:2,5"}}), 0, {}, "ORDERS D.96A valid"},
    {"UNADeclaresDecimalComma",
     Edited({{"UNA:+.?", "UNA:+,?"}, {"QTY+21:500", "QTY+21:2,5"}}),
     0,
     {},
     "ORDERS D.96A valid"},
    // PAT's 2152 is n..3: neither the sign nor the decimal mark counts.
    {"SignAndMarkTakeNoLength",
     Edited({{"LIN+", "PAT+1++5:3:D:-18.0'\nLIN+"}, {"UNT+9+", "UNT+10+"}}),
     0,
     {},
     "ORDERS D.96A valid"},
    {"SyntaxVersion4", Edited({{"UNOA:3", "UNOC:4"}, {"+240214:1200", "+20240214:1200"}}), 0, {}, "ORDERS D.96A valid"},
    {"LineFeedAsTerminator",
     "UNA:+.? \n"
     "UNB+UNOA:3+SENDER+RECEIVER+240214:1200+REF1\n"
     "UNH+1+ORDERS:D:96A:UN\n"
     "BGM+220+PO1+9\n"
     "DTM+137:20240214:102\n"
     "NAD+BY+4000000000017::9\n"
     "LIN+1++4000000000109:EN\n"
     "QTY+21:500\n"
     "UNS+S\n"
     "CNT+2:1\n"
     "UNT+9+1\n"
     "UNZ+1+REF1\n",
     0,
     {},
     "ORDERS D.96A valid"},
    {"CarriageReturnLineFeed",
     [] {
       std::string s;
       for (char c : kOrders) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
       return s;
     }(),
     0,
     {},
     "ORDERS D.96A valid"},
    // Layout between segments: at most a warning that it was read as layout, no error.
    {"BlankLinesAndBlanksBetweenSegments",
     Edited({{"'\nNAD+", "'\n\n  NAD+"}, {"'\nLIN+", "'  \n\nLIN+"}}),
     0,
     {},
     "ORDERS D.96A valid",
     {},
     codes::kLayoutBetweenSegments},
    // Nothing follows the last segment but layout: nothing between segments to warn about.
    {"TrailingBlanksAfterUNZ", kOrders + "   \n\n  ", 0, {}, "ORDERS D.96A valid"},
    {"IATAMessage",
     Edited({{"ORDERS:D:96A:UN", "PAORES:93:1:IA"}}),
     0,
     {{102, "warning", "UNH[1]/S009", 3, 7, "Release 93.1 of agency IA is not in the directories"}},
     "PAORES null valid"},
    {"AssociationMessage",
     Edited({{"ORDERS:D:96A:UN", "ZZORDR:D:96A:UN:ASSOC1"}}),
     0,
     {{102, "warning", "UNH[1]/S009/0057", 3, 23,
       "Message type ZZORDR of association ASSOC1 is not in the directories"}},
     "ZZORDR null valid"},

    // The classic rules: no envelope or structure checks.
    {"ClassicRulesMissingBGMPasses",
     Edited({{"BGM+220+PO1+9'\n", ""}, {"UNT+9+", "UNT+8+"}}),
     0,
     {},
     "ORDERS D.96A valid",
     tCheckRules::ClassicRules()},
    {"ClassicRulesStillCountSegments",
     Edited({{"UNT+9+", "UNT+8+"}}),
     1,
     {{29, "error", "UNT[1]/0074", 11, 5, "Number of Segments is wrong: 9 instead of 8"}},
     "",
     tCheckRules::ClassicRules()},
    {"ClassicRulesUNZReferencePasses", Edited({{"UNZ+1+REF1", "UNZ+1+REF2"}}), 0, {}, "", tCheckRules::ClassicRules()},
    {"ClassicRulesStillCheckCodes",
     Edited({{"BGM+220+PO1+9", "BGM+220+PO1+77"}}),
     1,
     {{12, "error", "BGM[1]/1225", 4, 13, "CodeList 77 not found"}},
     "",
     tCheckRules::ClassicRules()},
    // --no-structure and --no-envelope switch off their kind only.
    {"NoStructureMissingBGMPasses", Edited({{"BGM+220+PO1+9'\n", ""}, {"UNT+9+", "UNT+8+"}}), 0, {}, "", NoStructure()},
    {"NoStructureStillChecksEnvelope",
     Edited({{"UNZ+1+REF1", "UNZ+1+REF2"}}),
     1,
     {{28, "error", "UNZ[1]/0020", 12, 7, "UNZ reference \"REF2\""}},
     "",
     NoStructure()},
    {"NoEnvelopeUNZReferencePasses", Edited({{"UNZ+1+REF1", "UNZ+1+REF2"}}), 0, {}, "", NoEnvelope()},
    {"NoEnvelopeUNTCountPasses", Edited({{"UNT+9+", "UNT+8+"}}), 0, {}, "ORDERS D.96A valid", NoEnvelope()},
    {"NoEnvelopeStillChecksStructure",
     Edited({{"BGM+220+PO1+9'\n", "BGM+220+PO1+9'\nBGM+220+PO1+9'\n"}, {"UNT+9+", "UNT+10+"}}),
     1,
     {{35, "error", "BGM[2]", 5, 1, "Segment BGM repeated more than 1 times"}},
     "",
     NoEnvelope()},
};

INSTANTIATE_TEST_SUITE_P(Cases, VerdictTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<tCase>& info) { return info.param.Name; });

}  // namespace
