// Validation against the compiled directory data: element value checks of single segments,
// message structure, segment counts, and the sample corpus validated without a fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "message/cloned_segment.h"
#include "message/interchange.h"
#include "message/piecewise_check.h"
#include "support/findings.h"
#include "support/interchange_suite.h"

using namespace velmora::message;
using velmora::test::Replaced;
using namespace velmora::edifact;
namespace fs = std::filesystem;

namespace {

class Validation : public velmora::test::tInterchangeSuite {
 protected:
  // A row of an otherwise empty interchange, recognised as a segment of the release.
  tTextRow* Row(tInterchange& ic, const std::string& release, const std::string& text) {
    tTextRow* row = ic.Rows.New();
    row->Interchange = &ic;
    row->Text = text;
    row->fTag = text.substr(0, 3);
    row->Segment = db->Releases.Find(release)->SegmentDirectory.GetSegmentByTag(row->fTag);
    return row;
  }

  // The errors of one segment text checked on its own.
  std::string Check(const std::string& release, const std::string& text, const tCheckRules& rules = {}) {
    tInterchange ic(db, "");
    ic.Rules = rules;
    tTextRow* row = Row(ic, release, text);
    EXPECT_NE(row->Segment, nullptr) << text;
    row->ClonedSegmentDefinition()->Validate();
    EXPECT_EQ(row->ClonedSegmentDefinition()->Valid, row->Error.empty());
    return row->Error;
  }
};

// Reading values only (the folder tables) gives the values a check gives, for faulty
// segments too, and leaves the row's findings as they are.
TEST_F(Validation, FillValuesReadsWhatACheckReadsWithoutFindings) {
  const char* texts[] = {"DTM+137:20231340:102",       // a date that does not exist
                         "BGM+XXX+PO1+9+1+2+3+4",      // an unknown code and too many elements
                         "NAD+BY+5412345000013::9:x",  // too many components
                         "QTY+21:abc:PCE",             // not a number
                         "NAD",                        // mandatory data missing
                         "UNB+UNOC:3+S+R+230101:1200+1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    tInterchange ic(db, "");
    tTextRow* row = Row(ic, "D.96A", text);
    ASSERT_NE(row->Segment, nullptr);
    tClonedSegmentDefinition checked(row->Segment, row);
    checked.Refill();
    tClonedSegmentDefinition read(row->Segment, row);
    read.WithLookupText = false;
    read.FillValues();
    EXPECT_EQ(checked.Valid, std::string_view(text).starts_with("UNB"));
    EXPECT_EQ(read.GetText(), checked.GetText());
    EXPECT_TRUE(read.Valid);
    EXPECT_EQ(read.Error(), "");
    EXPECT_TRUE(row->Error.empty());
    EXPECT_TRUE(row->Findings.empty());
    for (std::size_t e = 0; e < read.Entries.size(); ++e) {
      const tClonedSegmentEntry &a = read.Entries[e], &b = checked.Entries[e];
      if (a.ClonedElement) {
        EXPECT_EQ(a.ClonedElement->Text, b.ClonedElement->Text);
      }
      if (a.ClonedComposite) {
        for (std::size_t c = 0; c < a.ClonedComposite->Elements.size(); ++c)
          EXPECT_EQ(a.ClonedComposite->Elements[c]->Text, b.ClonedComposite->Elements[c]->Text);
      }
    }
  }
}

// Texts without release characters are cut in place; with a release character that is not
// a single byte they go through the general token list: both give the same values and
// findings, empty tokens, trailing separators and a terminator inside the text included.
TEST_F(Validation, SegmentsCutInPlaceAsTheTokenListCutsThem) {
  const char* texts[] = {"BGM+220+PO1+9",
                         "BGM",
                         "BGM+",
                         "DTM+137:",
                         "DTM+137:20230214:102:",
                         "DTM+137:20230214:102:9:9",
                         "NAD+BY++",
                         "NAD+BY+5412345000013::9+a:b:c:d:e+f",
                         "QTY+21:48+",
                         "FTX+AAA+++a:b:c:d:e:f:g+x",
                         "RFF+ON:1'BGM+9",
                         "PAC+1a+:::+X",
                         "CTA+IC+:Name ÄÖ+",
                         "LIN+1++4000862141404:EN",
                         "UNB+UNOC:",
                         "UNB+UNOC:3+"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string values[2], errors[2];
    for (int general = 0; general < 2; ++general) {
      tInterchange ic(db, "");
      if (general) ic.UNA->ReleaseCharacter = U'\u00A7';
      tTextRow* row = Row(ic, "D.96A", text);
      ASSERT_NE(row->Segment, nullptr);
      tClonedSegmentDefinition& seg = *row->ClonedSegmentDefinition();
      seg.Validate();
      values[general] = seg.GetText();
      errors[general] = row->Error;
    }
    EXPECT_EQ(values[0], values[1]);
    EXPECT_EQ(errors[0], errors[1]);
  }
}

TEST_F(Validation, ElementValueFindings) {
  struct Case {
    const char* release;
    const char* text;
    const char* error;
    const char* classic;  // with the classic rules, when they differ
  } cases[] = {
      {"D.96A", "BGM+220+PO1+9", "", nullptr},
      {"D.96A", "BGM+220+PO1+77", "1225\tCodeList 77 not found", nullptr},
      {"D.96A", "BGM+XYZ+PO1+9", "C002.1001\tCodeList XYZ not found", nullptr},
      {"D.96A", "PAC+1a", "7224\tValue 1a is not a number", nullptr},
      // Numbers: a minus sign, comma or full stop; no exponent; sign and mark take no length.
      {"D.96A", "PAC+-1.5E3", "7224\tValue -1.5E3 is not a number", ""},
      {"D.96A", "QTY+21:2,85", "", "C186.6060\tValue 2,85 is not a number"},
      {"D.96A", "PAC+-1234567.8", "", "7224\tValue to long: 10 > 8"},
      {"D.96A", "PAC+.5", "7224\tValue .5 is not a number: a digit must precede the decimal mark", ""},
      {"D.96A", "DTM+137:20230214:102", "", nullptr},
      // Dates by their format qualifier.
      {"D.96A", "DTM+137:20230230:102", "C507.2380\tValue 20230230 is not a valid date of format 102 (CCYYMMDD)", ""},
      {"D.96A", "DTM+137:202302141200:102",
       "C507.2380\tValue 202302141200 does not have the length of format 102 (CCYYMMDD)", ""},
      {"D.96A", "DTM+137:202302141200:203", "", nullptr},
      {"D.96A", "BGM+220+0123456789012345678901234567890123456789", "1004\tValue to long: 40 > 35", nullptr},
      // Date and time of the interchange header: two-digit years from 71 on are the 1900s;
      // syntax version 4 writes CCYYMMDD.
      {"Base", "UNB+UNOC:3+S+R+991231:2359+1", "", nullptr},
      {"Base", "UNB+UNOC:3+S+R+901311:2503+1",
       "S004.17\tValue 901311 is not a date (YYMMDD)\r\nS004.19\tValue 2503 is not a time",
       "S004.17\tValue 901311 is not a date\r\nS004.19\tValue 2503 is not a time"},
      {"Base", "UNB+UNOC:3+S+R+230229:12367+1",
       "S004.17\tValue 230229 is not a date (YYMMDD)\r\nS004.19\tValue to long: 5 > 4",
       "S004.17\tValue 230229 is not a date\r\nS004.19\tValue to long: 5 > 4"},
      {"Base", "UNB+UNOC:3+S+R+240229:1200+1", "", nullptr},
      {"Base", "UNB+UNOC:4+S+R+20240229:1200+1", "", "S004.17\tValue 20240229 is not a date"},
      {"Base", "UNB+UNOC:4+S+R+240229:1200+1", "S004.17\tValue 240229 is not a date (CCYYMMDD)", ""},
      {"Base", "UNB+UNOC:3+S+R+2302:1200+1", "S004.17\tValue 2302 is not a date (YYMMDD)",
       "S004.17\tValue 2302 is not a date"},
      // Extra data elements and components, missing mandatory ones.
      {"D.96A", "CNT+2:1+X+Y+Z", "Too many data elements: 3 more than the 1 defined", ""},
      {"D.96A", "CNT+2:1+", "", nullptr},
      {"D.96A", "CNT+2:1:9:8", "Too many components in C270: 1 more than the 3 defined", ""},
      {"D.96A", "NAD", "3035\tMandatory data element missing", ""},
      {"D.96A", "NAD+BY+::9", "C082.3039\tMandatory component missing", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.release, c.text), c.error) << c.text;
    EXPECT_EQ(Check(c.release, c.text, tCheckRules::ClassicRules()), c.classic ? c.classic : c.error) << c.text;
  }
}

TEST_F(Validation, ValuesFillTheSlotsAndCompositesMayEndEarly) {
  tInterchange ic(db, "");
  // C002 ends after its first component; 1004 must still be the second data element.
  tTextRow* row = Row(ic, "D.96A", "BGM+220+PO?+1+9");
  tClonedSegmentDefinition& sd = *row->ClonedSegmentDefinition();
  sd.Validate();
  EXPECT_EQ(row->Error, "");
  ASSERT_TRUE(sd[0].ClonedComposite);
  EXPECT_EQ((*sd[0].ClonedComposite)[0]->Text, "220");
  EXPECT_FALSE((*sd[0].ClonedComposite)[0]->LookupText.empty());
  EXPECT_EQ((*sd[0].ClonedComposite)[1]->Text, "");
  EXPECT_EQ(sd[1].ClonedElement->Text, "PO+1");
  EXPECT_EQ(sd[2].ClonedElement->Text, "9");
  EXPECT_EQ(sd.GetText(), "BGM+220+PO?+1+9");

  // A later check of a shorter text leaves nothing of the earlier values and errors behind.
  sd.Validate("BGM+XYZ:1");
  EXPECT_FALSE(sd.Valid);
  row->Error.clear();
  sd.Validate("BGM+220");
  EXPECT_TRUE(sd.Valid);
  EXPECT_EQ(row->Error, "");
  EXPECT_EQ(sd.Error(), "");
  EXPECT_EQ(sd[2].ClonedElement->Text, "");
  EXPECT_EQ(sd.GetText(), "BGM+220");

  for (auto& e : sd.Entries) {
    if (e.ClonedElement) e.ClonedElement->Text.clear();
    if (e.ClonedComposite)
      for (auto& el : e.ClonedComposite->Elements) el->Text.clear();
  }
  EXPECT_EQ(sd.GetText(), "BGM+");
}

TEST_F(Validation, InstancesNumberRepeatedElementsAndComposites) {
  tInterchange ic(db, "");
  tTextRow* row = Row(ic, "90.1", "BGM");
  const tClonedSegmentDefinition& sd = *row->ClonedSegmentDefinition();
  // BGM of 90.1 holds C507 twice.
  EXPECT_EQ(sd[2].ClonedComposite->Composite->Code(), "C507");
  EXPECT_EQ(sd[2].ClonedComposite->Instance, 0);
  EXPECT_EQ(sd[5].ClonedComposite->Composite->Code(), "C507");
  EXPECT_EQ(sd[5].ClonedComposite->Instance, 1);
  EXPECT_EQ(sd[1].ClonedElement->Instance, 0);
}

TEST_F(Validation, VDADateFields) {
  auto record = [](const std::string& date) {
    std::string r = "51102";
    r.resize(33, '1');
    r += date;
    r.resize(128, ' ');
    return r;
  };
  for (const auto& [date, valid] : std::vector<std::pair<std::string, bool>>{{"230209", true},
                                                                             {"000000", true},
                                                                             {"      ", true},
                                                                             {"230230", false},
                                                                             {"000101", false},
                                                                             {"2302AA", false}}) {
    tInterchange ic(db, "");
    tTextRow* row = Row(ic, "VDA", record(date));
    tClonedSegmentDefinition& sd = *row->ClonedSegmentDefinition();
    sd.Validate();
    EXPECT_EQ(sd.Valid, valid) << date;
    EXPECT_EQ(sd[6].ClonedElement->Text, date);
    EXPECT_EQ(row->Error, valid ? "" : "incorrect date!") << date;
    EXPECT_EQ(sd.GetText(), record(date));
  }
}

const char* const kOrders =
    "UNA:+.? '\r\n"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\r\n"
    "UNH+1+ORDERS:D:96A:UN'\r\n"
    "BGM+220+PO1+9'\r\n"
    "DTM+137:20230214:102'\r\n"
    "NAD+BY+5412345000013::9'\r\n"
    "NAD+SU+4012345500004::9'\r\n"
    "LIN+1++4000862141404:EN'\r\n"
    "QTY+21:48'\r\n"
    "UNS+S'\r\n"
    "CNT+2:1'\r\n"
    "UNT+10+1'\r\n"
    "UNZ+1+1'\r\n";

TEST_F(Validation, ValidOrdersMessage) {
  auto ic = Validated(kOrders);
  ASSERT_EQ(ic->Groups.Count(), 1);
  tMessage& m = *ic->Groups[0]->Messages[0];
  EXPECT_TRUE(ic->Valid) << ic->Errors();
  EXPECT_TRUE(m.Valid) << m.Error;
  ASSERT_NE(m.Release, nullptr);
  EXPECT_EQ(m.Release->Name, "D.96A");
  const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
  ASSERT_FALSE(tree.Empty());
  EXPECT_EQ(tree.Root()->Description, "ORDERS");
  EXPECT_EQ(tree.Root()->Level, 0);
  EXPECT_EQ(tree.GetHeader()->Description, "Header");
  EXPECT_EQ(tree.GetHeader()->Level, 1);
  EXPECT_EQ(tree.GetDetail()->Description, "Detail");
  EXPECT_EQ(tree.GetSummary()->Description, "Summary");
  // Every row of the message is attached, the section control too; the two NAD rows are
  // iterations 1 and 2 of SG2.
  for (const tTextRow* r : m.Rows) EXPECT_NE(r->ClonedMessageEntry, nullptr) << r->Text;
  const tTextRow* nad2 = m.Rows[4];
  ASSERT_EQ(nad2->fTag, "NAD");
  EXPECT_EQ(nad2->ClonedMessageEntry->Name(), "NAD");
  EXPECT_EQ(nad2->ClonedMessageEntry->Parent->Name(), "SG2");
  EXPECT_EQ(nad2->VisInfo.Loops, (tLevelArray<int>{2, 1}));
  EXPECT_EQ(nad2->ClonedMessageEntry->Parent->MaxLoop, 2);
  EXPECT_EQ(tree.Root()->MessageRows.Count(), m.Rows.Count());
  EXPECT_EQ(tree.GetDetail()->MessageRows.Count(), 2);
  // Rows outside messages get their service segment; the service string advice has none.
  EXPECT_EQ(ic->Rows[0]->Segment, nullptr);
  EXPECT_EQ(ic->Rows[1]->Segment->Tag(), "UNB");
  EXPECT_EQ(ic->Rows[1]->VisInfo.Cardinality, carStructure);
}

TEST_F(Validation, StructureFindings) {
  struct Case {
    std::string text;
    int row;  // the row (in the file) that carries the error
    const char* error;
  } cases[] = {
      {Replaced(kOrders, "UNT+10", "UNT+9"), 11, "Number of Segments is wrong: 10 instead of 9"},
      {Replaced(kOrders, "UNT+10", "UNT+X"), 11, "Number of segments not correct!\r\n74\tValue X is not a number"},
      {Replaced(kOrders, "QTY+21:48", "QQQ+21:48"), 8, "Tag QQQ could not be found"},
      {Replaced(kOrders, "QTY+21:48", "Q"), 8, "Tag Q could not be found"},
      {Replaced(kOrders, "BGM+220+PO1+9", "BGM+220+PO1+77"), 3, "1225\tCodeList 77 not found"},
      {Replaced(kOrders, "230214:1200", "230214:12367"), 1, "S004.19\tValue to long: 5 > 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto ic = Validated(c.text);
    EXPECT_FALSE(ic->Valid);
    // A row outside the message makes the interchange invalid, not the message.
    if (c.row == 1) {
      EXPECT_EQ(ic->Rows[c.row]->Error, c.error);
      EXPECT_TRUE(ic->Groups[0]->Messages[0]->Valid);
      continue;
    }
    EXPECT_FALSE(ic->Groups[0]->Valid);
    tMessage& m = *ic->Groups[0]->Messages[0];
    EXPECT_FALSE(m.Valid);
    EXPECT_EQ(ic->Rows[c.row]->Error, c.error);
    std::string line = std::to_string(c.row) + " " + ic->Rows[c.row]->Tag() + ": " + c.error;
    for (std::size_t p; (p = line.find("\r\n")) != std::string::npos;) line.replace(p, 2, "; ");
    EXPECT_NE(m.Error.find(line), std::string::npos) << m.Error;
    EXPECT_NE(m.ClonedMessageDefinition->Root()->Error.find(line), std::string::npos);
  }
}

// The classic rules check no element value in a file with an unknown tag; otherwise the
// rows with a segment are checked all the same.
TEST_F(Validation, UnknownTagStopsTheElementChecksOnlyWithClassicRules) {
  std::string text = Replaced(kOrders, "QTY+21:48", "ALL+1");
  text = Replaced(text, "BGM+220+PO1+9", "BGM+220+PO1+77");
  for (const bool classic : {true, false}) {
    tInterchange ic(db, "test.edi");
    if (classic) ic.Rules = tCheckRules::ClassicRules();
    ic.Parse(text);
    ic.Validate();
    EXPECT_EQ(ic.Rows[8]->Error, "Tag ALL could not be found");
    EXPECT_EQ(ic.Rows[3]->Error, classic ? "" : "1225\tCodeList 77 not found");
    EXPECT_FALSE(ic.Valid);
  }
}

// Missing mandatory segments and repetitions beyond the maximum: no finding with the classic
// rules (the rows are matched as they come), findings on the row where they show otherwise.
TEST_F(Validation, MissingMandatorySegmentAndTooManyRepetitions) {
  const std::string noBGM = Replaced(Replaced(kOrders, "BGM+220+PO1+9'\r\n", ""), "UNT+10", "UNT+9");
  const std::string twoBGM =
      Replaced(Replaced(kOrders, "BGM+220+PO1+9'", "BGM+220+PO1+9'BGM+220+PO1+9'"), "UNT+10", "UNT+11");
  const std::string outOfOrder = Replaced(Replaced(kOrders, "CNT+2:1'", "CNT+2:1'BGM+220+PO2+9'"), "UNT+10", "UNT+11");
  struct Case {
    std::string text;
    int row;
    const char* finding;
  } cases[] = {
      {noBGM, 3, "Mandatory segment BGM missing before DTM"},
      {twoBGM, 4, "Segment BGM repeated more than 1 times"},
      {outOfOrder, 11, "Segment BGM is out of order or not in the segment table here (after CNT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding);
    tInterchange classic(db, "test.edi");
    classic.Rules = tCheckRules::ClassicRules();
    classic.Parse(c.text);
    classic.Validate();
    EXPECT_TRUE(classic.Valid) << classic.Errors();
    auto ic = Validated(c.text);
    EXPECT_FALSE(ic->Valid);
    EXPECT_EQ(ic->Rows[c.row]->Error, c.finding);
    EXPECT_FALSE(ic->Groups[0]->Messages[0]->Valid);
  }
  // The rows still attach as they come.
  auto ic = Validated(noBGM);
  const tMessage& m = *ic->Groups[0]->Messages[0];
  EXPECT_EQ(m.Rows[1]->fTag, "DTM");
  EXPECT_NE(m.Rows[1]->ClonedMessageEntry, nullptr);
}

TEST_F(Validation, MessageHeaderProblems) {
  // A release of no UN form: classic, the message is invalid and its segments are looked for
  // in the service directory only; otherwise a warning, and the message is not checked.
  tInterchange classic(db, "test.edi");
  classic.Rules = tCheckRules::ClassicRules();
  classic.Parse(Replaced(kOrders, "ORDERS:D:96A", "ORDERS:X:"));
  classic.Validate();
  tMessage& m = *classic.Groups[0]->Messages[0];
  EXPECT_FALSE(m.Valid);
  EXPECT_NE(m.Error.find("X. could not be found"), std::string::npos) << m.Error;
  EXPECT_EQ(classic.Rows[3]->Error, "Tag BGM could not be found");
  EXPECT_TRUE(classic.Rows[2]->Error.empty());
  // A UN release we lack (an early one here): a warning, and the message is not checked.
  auto ic = Validated(Replaced(kOrders, "ORDERS:D:96A", "ORDERS:90:9"));
  EXPECT_TRUE(ic->Valid) << ic->Errors();
  ASSERT_EQ(ic->Groups[0]->Messages[0]->Findings.size(), 1u);
  EXPECT_EQ(ic->Groups[0]->Messages[0]->Findings[0].Severity, tSeverity::Warning);
  EXPECT_EQ(ic->Rows[3]->Error, "");
  // A version that is no code at all is an error; the message is still not checked.
  ic = Validated(Replaced(kOrders, "ORDERS:D:96A", "ORDERS:X:1"));
  EXPECT_FALSE(ic->Valid);
  ASSERT_EQ(ic->Groups[0]->Messages[0]->Findings.size(), 1u);
  EXPECT_EQ(ic->Groups[0]->Messages[0]->Findings[0].Severity, tSeverity::Error);
  EXPECT_EQ(ic->Rows[3]->Error, "");

  // Without UNH.
  ic = Validated("UNB+UNOC:3+S+R+230214:1200+1'BGM+220+PO1+9'UNT+2+1'UNZ+1+1'");
  EXPECT_NE(ic->Groups[0]->Messages[0]->Error.find("UNH missing"), std::string::npos);
  EXPECT_FALSE(ic->Valid);

  // A type unknown to the release: an empty tree and an invalid message, which says why.
  ic = Validated(Replaced(kOrders, "ORDERS:D:96A", "NOSUCH:D:96A"));
  EXPECT_TRUE(ic->Groups[0]->Messages[0]->ClonedMessageDefinition->Empty());
  EXPECT_FALSE(ic->Groups[0]->Messages[0]->Valid);
  EXPECT_NE(ic->Groups[0]->Messages[0]->Error.find("Message type NOSUCH is not in release D.96A"), std::string::npos);
  EXPECT_FALSE(ic->Valid);
}

TEST_F(Validation, EmptyFileIsInvalidAndValidationRepeats) {
  auto ic = Validated("");
  EXPECT_FALSE(ic->Valid);
  EXPECT_TRUE(ic->Groups.Empty());
  ASSERT_EQ(ic->Findings.size(), 1u);
  EXPECT_EQ(ic->Findings[0].Text, "UNB missing: the file holds no interchange");

  ic = Validated(kOrders);
  ic->Validate();
  EXPECT_TRUE(ic->Valid) << ic->Errors();
  EXPECT_EQ(ic->Groups[0]->Messages[0]->ClonedMessageDefinition->Root()->MessageRows.Count(), 10);
}

TEST_F(Validation, VDAFileIsOneMessageOfItsType) {
  std::string file;
  auto record = [&](const std::string& start) {
    std::string r = start;
    r.resize(128, ' ');
    file += r + "\r\n";
  };
  record("51102SENDERCUSTOMER 0000100002230209230101");
  record("51202");
  auto ic = Validated(file);
  ASSERT_TRUE(ic->IsVDA);
  tMessage& m = *ic->Groups[0]->Messages[0];
  ASSERT_NE(m.Release, nullptr);
  EXPECT_TRUE(m.Release->IsVDA);
  EXPECT_EQ(m.ClonedMessageDefinition->Root()->Description, "VDA4905");
  EXPECT_NE(m.Rows[0]->ClonedMessageEntry, nullptr);
  EXPECT_EQ(m.UNH, m.Rows[0]);
  EXPECT_EQ(m.UNT, m.Rows.Last());
}

// What validation leaves on the rows and messages held: findings, message verdicts and
// releases, and each row's place in the structure.
std::vector<std::string> Outcome(const tInterchange& ic) {
  std::vector<std::string> out = velmora::test::Findings(ic);
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages)
      out.push_back("message " + std::to_string(m->MsgIndex) + (m->Valid ? " valid " : " invalid ") + m->Description());
  for (const tTextRow* row : ic.Rows)
    out.push_back(std::to_string(row->InterchangeIdx) + " " + row->VisInfo.LevelStr(true) + " " +
                  row->VisInfo.CardinalityStr());
  return out;
}

// A message's working tree as lines: every node made with its loop counters, error lines and
// rows (by index), then the node each row names.
std::vector<std::string> TreeOutcome(const tClonedMessageDefinition& tree, const tMessageBase& m) {
  std::vector<std::string> out;
  for (const auto& node : tree.Made()) {
    std::string line = std::to_string(node->ListIndex) + " loop " + std::to_string(node->MaxLoop) + " rows";
    for (const tTextRow* row : node->MessageRows) line += " " + std::to_string(row->InterchangeIdx);
    out.push_back(line + " error " + node->Error);
  }
  for (const tTextRow* row : m.Rows)
    out.push_back(std::to_string(row->InterchangeIdx) + " at " +
                  (row->ClonedMessageEntry ? std::to_string(row->ClonedMessageEntry->ListIndex) : "-"));
  return out;
}

// Messages that give their trees back validate as those that keep them, and each tree made
// again when asked for is the one kept; asking for another message's tree gives the first back.
void ExpectTreesMadeAgainAsKept(tInterchange& kept, tInterchange& given) {
  given.KeepTrees = false;
  given.Validate();
  ASSERT_EQ(Outcome(given), Outcome(kept));
  const tMessage* before = nullptr;
  const tMessage* keptBefore = nullptr;
  for (int g = 0; g < kept.Groups.Count(); ++g)
    for (int k = 0; k < kept.Groups[g]->Messages.Count(); ++k) {
      tMessage& m = *given.Groups[g]->Messages[k];
      for (const tTextRow* row : m.Rows) ASSERT_EQ(row->ClonedMessageEntry, nullptr);
      const tMessage& expected = *kept.Groups[g]->Messages[k];
      EXPECT_EQ(TreeOutcome(*given.MessageTree(m), m), TreeOutcome(*expected.ClonedMessageDefinition, expected))
          << "message " << m.MsgIndex;
      EXPECT_EQ(m.Error, expected.Error);
      if (before) {
        for (const tTextRow* row : before->Rows) ASSERT_EQ(row->ClonedMessageEntry, nullptr);
      }
      before = &m;
      keptBefore = &expected;
    }
  // Validating again keeps the tree asked for last.
  if (!before) return;
  given.Validate();
  kept.Validate();
  EXPECT_EQ(TreeOutcome(*before->ClonedMessageDefinition, *before),
            TreeOutcome(*keptBefore->ClonedMessageDefinition, *keptBefore));
}

// The outcome of a piecewise check, and the row texts, gathered piece by piece (the pieces
// run on several threads), sorted.
struct tPiecewiseOutcome {
  std::vector<std::string> Outcome;
  bool Valid = true;
  int Pieces = 0;
  std::vector<std::string> Envelope;  // the findings about the whole file's envelope
};

// Findings as comparable lines: row, code, severity, position and text.
std::vector<std::string> FindingLines(const tFindings& findings) {
  std::vector<std::string> out;
  for (const tFinding& f : findings)
    out.push_back(std::to_string(f.Row) + " " + std::to_string(f.Code) + SeverityName(f.Severity) + " " + f.Position +
                  ": " + f.Text);
  return out;
}
tPiecewiseOutcome CheckInPieces(tEDIFact* db, std::string_view bytes, std::size_t pieceBytes, int threads = 3,
                                tCheckRules rules = {}) {
  tPiecewiseCheck check(db, "");
  check.Rules = rules;
  check.PieceBytes = pieceBytes;
  check.Threads = threads;
  check.WindowRows = 40;
  std::vector<std::vector<std::string>> parts;
  std::vector<char> valid;
  std::string decoded;
  tInterchange decoder(db, "");
  const std::string_view text = decoder.Decode(bytes, decoded);
  check.Run(
      bytes,
      [&](int pieces) {
        parts.assign(static_cast<std::size_t>(pieces), {});
        valid.assign(static_cast<std::size_t>(pieces), 1);
      },
      [&](int p, const tPiecewiseCheck::tPiece& piece, const tInterchange& ic) {
        std::vector<std::string>& part = parts[static_cast<std::size_t>(p)];
        for (std::string& s : Outcome(ic)) part.push_back(std::move(s));
        for (const tTextRow* row : ic.Rows) part.push_back(std::to_string(row->InterchangeIdx) + " text " + row->Text);
        valid[static_cast<std::size_t>(p)] &= ic.Valid;
        // The piece starts on the line its offset is on.
        const auto lineFeeds = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(piece.Offset), '\n');
        if (piece.FirstLine != 1 + lineFeeds) part.push_back("piece " + std::to_string(p) + " starts on a wrong line");
        if (text.substr(piece.Offset, piece.Text.size()) != piece.Text) part.push_back("piece text elsewhere");
      });
  tPiecewiseOutcome out;
  out.Envelope = FindingLines(check.Findings);
  out.Pieces = static_cast<int>(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    out.Outcome.insert(out.Outcome.end(), parts[p].begin(), parts[p].end());
    out.Valid = out.Valid && valid[p];
  }
  std::sort(out.Outcome.begin(), out.Outcome.end());
  return out;
}

// The outcome of validating a text whole, with the row texts, sorted.
std::vector<std::string> WholeOutcome(const tInterchange& ic) {
  std::vector<std::string> out = Outcome(ic);
  for (const tTextRow* row : ic.Rows) out.push_back(std::to_string(row->InterchangeIdx) + " text " + row->Text);
  std::sort(out.begin(), out.end());
  return out;
}

// Cut after every UNT and validated on three threads, texts give what they give whole: the
// same rows (tokenized from where the piece begins), numbers, lines and findings.
TEST_F(Validation, PiecesOnThreadsGiveWhatTheWholeGives) {
  const std::string two = std::string(kOrders) + "\r\n" + kOrders;
  auto everywhere = [](std::string t, const std::string& from, const std::string& to) {
    for (std::size_t p = 0; (p = t.find(from, p)) != std::string::npos; p += to.size()) t.replace(p, from.size(), to);
    return t;
  };
  const std::string cases[] = {
      two,
      // Released terminators and release characters before the UNT, a lower-case UNT, line
      // breaks and control characters between segments, a UNT broken over lines.
      Replaced(two, "UNT+10", "FTX+AAI+++a?'UNT?? b?\?'\r\n\x01unt+10"),
      Replaced(Replaced(two, "UNT+10", "U\r\nNT+10"), "UNZ", "UNE+1'UNZ"),
      // Other delimiters, declared by a service string advice.
      "UNA:+.? !" + everywhere(everywhere(two, "'", "!"), "UNA:+.? !", ""),
      // Blanks, tabs and empty lines between segments, before a UNT and after the last segment.
      everywhere(everywhere(two, "'\r\nUNH", "'\r\n\r\n UNH"), "'\r\nUNT", "' \r\n\t\r\nunt") + " \n\n",
      // Messages before any UNB, the second with a character UNOC does not have: no identifier
      // is in force yet, in whichever piece they are.
      std::string(kOrders).substr(std::string(kOrders).find("UNH")) + "\r\n" +
          Replaced(std::string(kOrders).substr(std::string(kOrders).find("UNH")), "PO1",
                   "P\xE2\x82\xAC"
                   "1") +
          "\r\n" + two,
      // A second interchange of syntax version 4: its dates are CCYYMMDD, the first one's YYMMDD.
      two + "\r\n" + Replaced(Replaced(kOrders, "UNOC:3", "UNOC:4"), "230214:1200", "20230214:1200"),
      // A second interchange of another syntax family: its codes are not checked, in whichever
      // piece they are (BGM's 777 is no UN document name).
      Replaced(two, "BGM+220", "BGM+777") + "\r\n" +
          Replaced(Replaced(kOrders, "UNOC:3", "IATB:1"), "BGM+220", "BGM+777"),
      // The value checks go off for the whole file: an unknown tag in the last message.
      two + "\r\n" + Replaced(kOrders, "QTY+21:48", "QQQ+21:48"),
      // Not UTF-8 in the last piece only: the whole text is read as Windows-1252.
      two + "\r\n" +
          Replaced(kOrders, "PO1",
                   "P\xE4"
                   "1"),
      // A message without UNT ended by the next UNH, and segments between messages: the
      // messages of the pieces after are numbered as in the whole file.
      Replaced(two, "UNT+10+1'", "FTX+AAI+++X'") + "\r\n" + Replaced(two, "UNZ+1+1", "FTX+AAI+++Y'UNZ+1+1"),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    tInterchange whole(db, "");
    whole.CheckWholeEnvelope = false;  // checked over the whole file after the pieces: compared below
    whole.Parse(text);
    whole.Validate();
    const tPiecewiseOutcome pieces = CheckInPieces(db, text, 1);
    EXPECT_GT(pieces.Pieces, 1);
    EXPECT_EQ(pieces.Outcome, WholeOutcome(whole));
    EXPECT_EQ(pieces.Valid, whole.Valid);
    EXPECT_EQ(pieces.Envelope, FindingLines(whole.EnvelopeFindings()));
    for (const std::string& line : pieces.Outcome) EXPECT_EQ(line.find("is not a date"), std::string::npos) << line;
  }
}

// Cuts follow the terminators of UNT segments only, never a released one.
TEST_F(Validation, CutPointsFollowUnreleasedUNTSegments) {
  tUNA una;
  const std::string text = "UNH+1'FTX+?'UNT+1'UNT+1?'x'\nUNT+2?\?'BGM'unt'UNT";
  const std::vector<std::size_t> cuts = tPiecewiseCheck::CutPoints(text, una, 0, 1);
  std::vector<std::string> after;
  for (std::size_t c : cuts) after.push_back(text.substr(c));
  EXPECT_EQ(after, (std::vector<std::string>{"\nUNT+2?\?'BGM'unt'UNT", "BGM'unt'UNT", "UNT"}));
  una.SegmentTerminator = U'\x1C';  // not one the cutting reads: nothing is cut
  EXPECT_TRUE(tPiecewiseCheck::CutPoints("UNT\x1CUNT\x1C", una, 0, 1).empty());
}

// The releases the headers name are read ahead, and only those.
TEST_F(Validation, NamedReleasesAreReadAhead) {
  velmora::edifact::tEDIFact onDemand;
  onDemand.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                                  velmora::EmbeddedDataTexts());
  auto read = [&](const std::string& name) {
    for (const auto& r : onDemand.Releases)
      if (r->Name == name) return r->SegmentDirectory.Count() > 0;
    return false;
  };
  ASSERT_FALSE(read("D.96A"));
  tInterchange ic(&onDemand, "");
  ic.ParseDecoded(kOrders);
  ic.ReadNamedReleases();
  EXPECT_TRUE(read("D.96A"));
  EXPECT_FALSE(read("D.01B"));
}

// Every sample validates; validated a window at a time (each message on its own, or windows
// of at least 40 rows), it gives what validating it whole gives, including files whose
// unknown segments turn the element value checks off; so does a database that reads its
// releases on demand, and the check that cuts the file after every UNT and validates the
// pieces on three threads.
TEST_F(Validation, EverySampleValidates) {
  const fs::path root = VELMORA_SAMPLES;
  if (!fs::exists(root)) GTEST_SKIP() << "no sample folder at " << root;
  int files = 0, valid = 0, restarted = 0, cut = 0;
  const std::vector<std::uint64_t> starts = velmora::EmbeddedDataReleaseStarts();
  velmora::edifact::tEDIFact onDemand;
  onDemand.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), starts, velmora::EmbeddedDataTexts());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    tInterchange ic(db, "");
    // Every other file with the classic rules; the envelope is checked over the whole file
    // after the windows and pieces, and compared on its own.
    const tCheckRules rules = files % 2 ? tCheckRules::ClassicRules() : tCheckRules{true, true, false};
    ic.Rules = rules;
    ic.CheckWholeEnvelope = false;
    try {
      ic.LoadFromFile(entry.path().string());
    } catch (const std::exception&) {
      continue;  // loading failures are the loader's matter
    }
    ++files;
    EXPECT_NO_THROW(ic.Validate());
    valid += ic.Valid;
    // A verdict says why: an invalid message has an error finding, on itself or on a row; a
    // file with an error finding anywhere is invalid.
    bool anyError = false;
    for (const tTextRow* row : ic.Rows)
      for (const tFinding& f : row->Findings) anyError = anyError || f.IsError();
    for (const auto& g : ic.Groups)
      for (const auto& m : g->Messages) {
        EXPECT_TRUE(!m->Valid || m->Error.empty());
        bool said = false;
        for (const tFinding& f : m->Findings) said = said || f.IsError();
        for (const tTextRow* row : m->Rows)
          for (const tFinding& f : row->Findings) said = said || f.IsError();
        anyError = anyError || said;
        if (!rules.Classic) {
          EXPECT_TRUE(m->Valid || said) << "message " << m->MsgIndex << " invalid without a finding";
        }
      }
    if (!rules.Classic) {
      EXPECT_EQ(ic.Valid, !anyError);
    }

    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> whole = Outcome(ic);
    tInterchange lazy(&onDemand, "");
    lazy.Rules = ic.Rules;
    lazy.CheckWholeEnvelope = false;
    lazy.LoadFromFile(entry.path().string());
    lazy.Validate();
    EXPECT_EQ(Outcome(lazy), whole) << "releases read on demand";
    {
      SCOPED_TRACE("trees given back");
      tInterchange given(db, "");
      given.Rules = ic.Rules;
      given.CheckWholeEnvelope = false;
      given.LoadFromFile(entry.path().string());
      ExpectTreesMadeAgainAsKept(ic, given);
    }
    for (int window : {1, 40}) {
      tInterchange w(db, "");
      w.Rules = ic.Rules;
      w.WindowRows = window;
      std::vector<std::string> windows;
      bool windowsValid = true;
      w.ValidateInWindows(
          bytes,
          [&] {
            windows.clear();
            windowsValid = true;
            ++restarted;
          },
          [&] {
            const std::vector<std::string> part = Outcome(w);
            windows.insert(windows.end(), part.begin(), part.end());
            windowsValid = windowsValid && w.Valid;
          });
      std::sort(windows.begin(), windows.end());
      std::vector<std::string> expected = whole;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(windows, expected) << "windows of " << window;
      EXPECT_EQ(windowsValid, ic.Valid) << "windows of " << window;
    }
    const tPiecewiseOutcome pieces = CheckInPieces(&onDemand, bytes, 1, 3, rules);
    EXPECT_EQ(pieces.Outcome, WholeOutcome(ic)) << "in pieces";
    if (!rules.Classic) {
      EXPECT_EQ(pieces.Envelope, FindingLines(ic.EnvelopeFindings())) << "envelope in pieces";
    }
    EXPECT_EQ(pieces.Valid, ic.Valid) << "in pieces";
    cut += pieces.Pieces > 1;
  }
  EXPECT_GT(files, 400);
  EXPECT_GT(valid, 0);
  EXPECT_GT(restarted, 0);
  EXPECT_GT(cut, 100);
}

}  // namespace

namespace {

// Most segment tables (every one without UNS) mark no sections: their entries form the header,
// and the rows are matched through the whole table.
TEST_F(Validation, TablesWithoutSectionsMatchAsOneHeader) {
  auto ic = Validated(
      "UNB+UNOC:3+S+R+230214:1200+1'UNH+1+DESADV:D:96A:UN'BGM+351+DN1+9'DTM+137:20230214:102'"
      "NAD+SU+123::9'CPS+1'LIN+1++4000000000017:EN'QTY+12:5'UNT+8+1'UNZ+1+1'");
  ASSERT_TRUE(ic->Valid) << ic->Errors();
  const tMessage& m = *ic->Groups[0]->Messages[0];
  const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
  EXPECT_EQ(tree.GetHeader()->Description, "Header");
  const std::vector<std::string> levels = {":1", ":1", ":1", ":1:1", ":1:1", ":1:1:1", ":1:1:1", ":1"};
  ASSERT_EQ(m.Rows.Count(), static_cast<int>(levels.size()));
  for (int i = 0; i < m.Rows.Count(); ++i)
    EXPECT_EQ(m.Rows[i]->VisInfo.LevelStr(false), levels[static_cast<std::size_t>(i)]) << m.Rows[i]->Text;
  EXPECT_EQ(m.Rows[5]->ClonedMessageEntry->Parent->Name(), "SG15");  // the LIN group, inside the CPS group
}

}  // namespace

namespace {

// A table that marks no sections but has two UNS: header up to the first, detail up to the
// second, summary after it; each UNS row takes its entry.
TEST_F(Validation, TwoControlSegmentsSplitAnUnmarkedTable) {
  tInterchange ic(db, "");
  ic.LoadFromFile(std::string(VELMORA_EXAMPLES) + "/REMADV_1990.edi");
  ic.Validate();
  ASSERT_TRUE(ic.Valid) << ic.Errors();
  const tMessage& m = *ic.Groups[0]->Messages[0];
  EXPECT_EQ(m.Release->Name, "90.1");
  for (const tTextRow* r : m.Rows) EXPECT_NE(r->ClonedMessageEntry, nullptr) << r->Text;
  const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
  EXPECT_EQ(tree.GetDetail()->Description, "Detail");
  EXPECT_EQ(tree.GetSummary()->Description, "Summary");
}

}  // namespace

namespace {

// The records of every article of a delivery instruction repeat one group.
TEST_F(Validation, EveryArticleOfAVDAFileIsMatched) {
  tInterchange ic(db, "");
  ic.LoadFromFile(std::string(VELMORA_EXAMPLES) + "/VDA4905.txt");
  ic.Validate();
  ASSERT_TRUE(ic.Valid) << ic.Errors();
  std::string levels;
  for (const tTextRow* r : ic.Rows) levels += r->fTag + r->VisInfo.LevelStr(false) + " ";
  EXPECT_EQ(levels, "511:1 512:1:1 513:1:1 514:1:1 515:1:1 517:1:1 518:1:1 512:2:1 513:2:1 517:2:1 519:1 ");
  const tClonedMessageEntry* article = ic.Rows[7]->ClonedMessageEntry->Parent;
  EXPECT_EQ(article->Name(), "SG1");
  EXPECT_EQ(article->MaxLoop, 2);
}

// An empty line and blanks between two segments are layout, no row: the values of the rows
// are checked (a bad code still gives its finding), and the layout is counted, by the whole
// text and by its pieces checked on threads alike.
TEST_F(Validation, LayoutBetweenSegmentsLeavesTheValueChecksOn) {
  const std::string text = Replaced(Replaced(kOrders, "BGM+220+PO1+9", "BGM+220+PO1+77"), "'\r\nDTM", "'\r\n\r\n  DTM");
  auto ic = Validated(text);
  ASSERT_EQ(ic->Rows.Count(), 13);
  EXPECT_EQ(ic->Rows[4]->Text, "DTM+137:20230214:102");
  EXPECT_TRUE(ic->SegmentsFound);
  EXPECT_NE(ic->Rows[3]->Error.find("CodeList 77 not found"), std::string::npos) << ic->Rows[3]->Error;
  EXPECT_EQ(ic->LayoutSkipped.Count, 4u);
  EXPECT_EQ(ic->LayoutSkipped.FirstOffset, text.find("BGM+") + 17);
  EXPECT_EQ(ic->LayoutSkipped.AfterRow, 3);

  const std::string two = text + " " + kOrders;
  tInterchange whole(db, "");
  whole.Parse(two);
  tPiecewiseCheck check(db, "");
  check.PieceBytes = 1;
  check.Threads = 2;
  int pieces = 0;
  check.Run(
      two, [&](int n) { pieces = n; }, [](int, const tPiecewiseCheck::tPiece&, const tInterchange&) {});
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(check.LayoutSkipped.Count, whole.LayoutSkipped.Count);
  EXPECT_EQ(whole.LayoutSkipped.Count, 5u);
  EXPECT_EQ(check.LayoutSkipped.FirstOffset, whole.LayoutSkipped.FirstOffset);
  EXPECT_EQ(check.LayoutSkipped.AfterRow, whole.LayoutSkipped.AfterRow);
}

}  // namespace
