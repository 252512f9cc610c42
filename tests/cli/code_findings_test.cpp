// velmora-cli check on small ORDERS D.96A interchanges of our own, for the codes that are not
// UN/ECE's to check (another agency's list, another syntax family), the codes of user groups
// and how their repeats are folded, numbers that are no numbers, and the place a finding
// names. Each row gives the exact text lines and is held against the JSON and SARIF forms.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/cli_check.h"
#include "support/json_reader.h"

namespace {

namespace fs = std::filesystem;
using velmora::cli::tCheckFormat;
using velmora::test::tJson;
using velmora::test::tJsonReader;

// An ORDERS D.96A with body after its header, one segment per line: UNA is line 1, UNB 2,
// UNH 3, BGM 4, DTM 5, NAD 6, body from line 7; then UNS, UNT, UNZ.
std::string Orders(const std::string& body) {
  const std::string head =
      "UNA:+.? '\n"
      "UNB+UNOC:3+SENDER:14+RECEIVER:14+240301:0900+IC1'\n"
      "UNH+M1+ORDERS:D:96A:UN'\n"
      "BGM+220+PO7+9'\n"
      "DTM+137:20240301:102'\n"
      "NAD+BY+4000000000017::9'\n";
  int segments = 4;  // UNH to NAD
  for (char c : body) segments += c == '\'';
  return head + body + "UNS+S'\nUNT+" + std::to_string(segments + 2) + "+M1'\nUNZ+1+IC1'\n";
}

// count line items, each with a quantity of the user group's qualifier Z18.
std::string ItemsWithZ18(int count) {
  std::string body;
  for (int i = 1; i <= count; ++i) body += "LIN+" + std::to_string(i) + "++4000000000109:EN'\nQTY+Z18:5'\n";
  return body;
}

// A line item whose quantity is value.
std::string Quantity(const std::string& value) {
  return Orders("LIN+1++4000000000109:EN'\nQTY+21:" + value + "'\n");
}

struct tExpected {
  int Line, Column;
  std::string Severity;
  int Code;
  std::string Position, Text;
  int More = 0;  // findings of its kind after it in its message, which the text folds
};

struct tCase {
  std::string Name;
  std::string Text;
  int Exit;
  std::vector<tExpected> Findings;
};

void PrintTo(const tCase& c, std::ostream* os) {
  *os << c.Name;
}

const tCase kCases[] = {
    // Codes of another agency's list: the agency (3055) follows the codes it governs.
    {"ItemTypeOfAgencyGS1", Orders("LIN+1++4000000000109:EN'\nPIA+5+4000862141404:SRV::9'\n"), 0, {}},
    {"ItemTypeOfAgencyUNECE",
     Orders("LIN+1++4000000000109:EN'\nPIA+5+4000862141404:SRV::6'\n"),
     1,
     {{8, 21, "error", 12, "PIA[1]/C212/7143", "CodeList SRV not found"}}},
    {"ItemTypeWithoutAgency",
     Orders("LIN+1++4000000000109:EN'\nPIA+5+4000862141404:SRV'\n"),
     1,
     {{8, 21, "error", 12, "PIA[1]/C212/7143", "CodeList SRV not found"}}},
    {"ItemTypeOfMutuallyDefinedList", Orders("LIN+1++4000000000109:EN'\nPIA+5+4000862141404:SRV::ZZZ'\n"), 0, {}},
    {"ListIdentificationOfAgencyGS1", Orders("LIN+1++4000000000109:EN:XYZ:9'\n"), 0, {}},
    {"ListIdentificationWithoutAgency",
     Orders("LIN+1++4000000000109:EN:XYZ'\n"),
     1,
     {{7, 25, "error", 12, "LIN[1]/C212/1131", "CodeList XYZ not found"}}},
    // The agency names the list of the percentage basis; the qualifier before it is UN/ECE's.
    {"QualifierStaysUNECEs",
     Orders("LIN+1++4000000000109:EN'\nPCD+999:10:13::9'\n"),
     1,
     {{8, 5, "error", 12, "PCD[1]/C501/5245", "CodeList 999 not found"}}},

    // Another syntax family: said once, its code lists left alone (ZZ is IATA's qualifier).
    {"SyntaxFamilyIATB",
     "UNA:+.? '\nUNB+IATB:1+6XPPC:ZZ+LHPPC:ZZ+940101:0950+1'\nUNH+1+PAORES:93:1:IA'\nMSG+1:45'\nUNT+3+1'\nUNZ+1+1'\n",
     0,
     {{2, 5, "warning", 2, "UNB[1]/S001/0001",
       "Syntax identifier IATB is not one of UN/ECE's levels: its repertoire and code lists are not checked"},
      {3, 7, "warning", 102, "UNH[1]/S009",
       "Release 93.1 of agency IA is not in the directories: the message content is not checked"}}},
    {"MisspeltLevelStaysAnError",
     "UNA:+.? '\nUNB+UNOQ:3+SENDER:14+RECEIVER:14+240301:0900+IC1'\nUNH+M1+ORDERS:D:96A:UN'\nBGM+220+PO7+9'\n"
     "DTM+137:20240301:102'\nUNS+S'\nUNT+5+M1'\nUNZ+1+IC1'\n",
     1,
     {{2, 5, "error", 12, "UNB[1]/S001/0001", "CodeList UNOQ not found"}}},

    // Codes of user groups: a code of their own, and one line for the repeats in a message.
    {"UserGroupCode", Orders(ItemsWithZ18(1)), 1, {{8, 5, "error", 112, "QTY[1]/C186/6063", "CodeList Z18 not found"}}},
    {"UserGroupCodeRepeated",
     Orders(ItemsWithZ18(3)),
     1,
     {{8, 5, "error", 112, "QTY[1]/C186/6063", "CodeList Z18 not found", 2}}},
    {"ThousandsOfRepeats",
     Orders(ItemsWithZ18(1051)),
     1,
     {{8, 5, "error", 112, "QTY[1]/C186/6063", "CodeList Z18 not found", 1050}}},
    // Folded per message: the second message's repeats are its own.
    {"RepeatsPerMessage",
     "UNA:+.? '\nUNB+UNOC:3+SENDER:14+RECEIVER:14+240301:0900+IC1'\n"
     "UNH+M1+ORDERS:D:96A:UN'\nBGM+220+PO7+9'\nDTM+137:20240301:102'\nLIN+1++4000000000109:EN'\nQTY+Z18:5'\n"
     "LIN+2++4000000000109:EN'\nQTY+Z18:5'\nUNS+S'\nUNT+9+M1'\n"
     "UNH+M2+ORDERS:D:96A:UN'\nBGM+220+PO8+9'\nDTM+137:20240301:102'\nLIN+1++4000000000109:EN'\nQTY+Z18:5'\n"
     "LIN+2++4000000000109:EN'\nQTY+Z18:5'\nUNS+S'\nUNT+9+M2'\nUNZ+2+IC1'\n",
     1,
     {{7, 5, "error", 112, "QTY[1]/C186/6063", "CodeList Z18 not found", 1},
      {16, 5, "error", 112, "QTY[1]/C186/6063", "CodeList Z18 not found", 1}}},
    // Different texts are different kinds.
    {"DifferentCodesAreNotFolded",
     Orders("LIN+1++4000000000109:EN'\nQTY+Z18:5'\nLIN+2++4000000000109:EN'\nQTY+Z19:5'\n"),
     1,
     {{8, 5, "error", 112, "QTY[1]/C186/6063", "CodeList Z18 not found"},
      {10, 5, "error", 112, "QTY[2]/C186/6063", "CodeList Z19 not found"}}},

    // A value that is no number is one fault, whatever character breaks it.
    {"TriadSeparator",
     Quantity("1,000.5"),
     1,
     {{8, 8, "error", 37, "QTY[1]/C186/6060", "Value 1,000.5 is not a number"}}},
    {"Exponent", Quantity("1.5E3"), 1, {{8, 8, "error", 37, "QTY[1]/C186/6060", "Value 1.5E3 is not a number"}}},
    {"SignBehindDigits", Quantity("1-2"), 1, {{8, 8, "error", 37, "QTY[1]/C186/6060", "Value 1-2 is not a number"}}},
    {"TwoDecimalMarks", Quantity("1.2.3"), 1, {{8, 8, "error", 37, "QTY[1]/C186/6060", "Value 1.2.3 is not a number"}}},
    {"NoDigitBeforeTheMark",
     Quantity(".5"),
     1,
     {{8, 8, "error", 38, "QTY[1]/C186/6060", "Value .5 is not a number: a digit must precede the decimal mark"}}},
    {"DecimalComma", Quantity("1,5"), 0, {}},

    // The place is the named element's first character: over a line break inside the
    // segment, after released delimiters, counted in characters.
    {"ValueOnTheNextLine",
     Orders("LIN+1++4000000000109:EN'\nQTY+21:\r\n1.5E3'\n"),
     1,
     {{9, 1, "error", 37, "QTY[1]/C186/6060", "Value 1.5E3 is not a number"}}},
    {"AfterReleasedDelimiters",
     Orders("LIN+1++4000000000109:EN'\nIMD+F++:::a?+b?:c+QQ'\n"),
     1,
     {{8, 19, "error", 12, "IMD[1]/7383", "CodeList QQ not found"}}},
    {"AfterCharactersOfTwoBytes",
     Orders("LIN+1++4000000000109:EN'\nIMD+F++:::M\xc3\xbcller+QQ'\n"),
     1,
     {{8, 18, "error", 12, "IMD[1]/7383", "CodeList QQ not found"}}},
    {"SegmentsOnOneLine",
     "UNA:+.? 'UNB+UNOC:3+SENDER:14+RECEIVER:14+240301:0900+IC1'UNH+M1+ORDERS:D:96A:UN'BGM+220+PO7+77'"
     "DTM+137:20240301:102'UNS+S'UNT+5+M1'UNZ+1+IC1'",
     1,
     {{1, 94, "error", 12, "BGM[1]/1225", "CodeList 77 not found"}}},
};

class CodeFindings : public velmora::test::tEmbeddedDatabaseSuite<::testing::TestWithParam<tCase>> {};

std::string WithThousands(int n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

TEST_P(CodeFindings, TextJsonAndSarifAgree) {
  const tCase& c = GetParam();
  const fs::path file = velmora::test::WriteFixture("velmora_codes_", c.Name, c.Text);
  const std::string path = file.string();
  auto run = [&](tCheckFormat format, std::string& printed) {
    return velmora::test::CheckOne(*db, path, format, {}, printed);
  };
  std::string text, json, sarif;
  EXPECT_EQ(run(tCheckFormat::Text, text), c.Exit);
  EXPECT_EQ(run(tCheckFormat::Json, json), c.Exit);
  EXPECT_EQ(run(tCheckFormat::Sarif, sarif), c.Exit);
  fs::remove(file);

  // The text, line by line.
  std::string expected;
  for (const tExpected& e : c.Findings) {
    const std::string at = path + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": ";
    expected += at + e.Severity + " " + std::to_string(e.Code) + " " + e.Position + ": " + e.Text + "\n";
    if (e.More > 0) expected += at + "\xe2\x80\xa6 and " + WithThousands(e.More) + " more of this kind\n";
  }
  EXPECT_EQ(text, expected);

  // JSON keeps every finding: each expected one where the text puts it, and its repeats.
  tJsonReader reader(json);
  const tJson doc = reader.Document();
  ASSERT_FALSE(reader.Failed()) << json;
  ASSERT_EQ(doc.Items.size(), 1u);
  const tJson& findings = doc.Items[0]["findings"];
  std::size_t total = 0;
  for (const tExpected& e : c.Findings) total += static_cast<std::size_t>(e.More) + 1;
  ASSERT_EQ(findings.Items.size(), total) << json;
  std::size_t k = 0;
  for (const tExpected& e : c.Findings) {
    const tJson& f = findings.Items[k];
    EXPECT_EQ(f["line"].N, e.Line);
    EXPECT_EQ(f["column"].N, e.Column);
    EXPECT_EQ(f["severity"].S, e.Severity);
    EXPECT_EQ(f["code"].N, e.Code);
    EXPECT_EQ(f["position"].S, e.Position);
    EXPECT_EQ(f["text"].S, e.Text);
    for (int more = 0; more < e.More; ++more) {
      const tJson& r = findings.Items[k + 1 + static_cast<std::size_t>(more)];
      EXPECT_EQ(r["code"].N, e.Code);
      EXPECT_EQ(r["text"].S, e.Text);
    }
    k += static_cast<std::size_t>(e.More) + 1;
  }

  // SARIF's regions are JSON's lines and columns.
  tJsonReader sarifReader(sarif);
  const tJson log = sarifReader.Document();
  ASSERT_FALSE(sarifReader.Failed()) << sarif;
  const tJson& results = log["runs"].Items.at(0)["results"];
  ASSERT_EQ(results.Items.size(), total);
  for (std::size_t i = 0; i < total; ++i) {
    const tJson& region = results.Items[i]["locations"].Items.at(0)["physicalLocation"]["region"];
    EXPECT_EQ(region["startLine"].N, findings.Items[i]["line"].N);
    EXPECT_EQ(region["startColumn"].N, findings.Items[i]["column"].N);
    EXPECT_EQ(results.Items[i]["ruleId"].S, std::to_string(findings.Items[i]["code"].N));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeFindings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<tCase>& info) { return info.param.Name; });

}  // namespace
