// The VDA standards of the directories, on our own transmissions in examples/: each is valid
// as a file of lines, as one line and in EBCDIC; one fault planted in it gives its finding; a
// record type no standard knows leaves the records around it matched and checked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/ebcdic_converter.h"
#include "message/interchange.h"
#include "support/example_records.h"
#include "support/findings.h"
#include "support/interchange_suite.h"

using namespace velmora::message;
using velmora::test::ExampleRecords;
using velmora::test::Findings;

namespace {

class VdaStandards : public velmora::test::tInterchangeSuite {};

std::string Joined(const std::vector<std::string>& records, const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const std::string& r : records) text += r + lineEnd;
  return text;
}

// The records with the columns from (1-based) on replaced by text.
std::vector<std::string> Overwritten(std::vector<std::string> records, std::size_t row, std::size_t from,
                                     const std::string& text) {
  records.at(row).replace(from - 1, text.size(), text);
  return records;
}

// The message type, the findings, and whether every row has its place in the structure.
struct tOutcome {
  std::string Type;
  std::vector<std::string> Findings;  // errors
  std::vector<std::string> Warnings;
  bool Valid = false;
  bool AllAttached = true;
  std::vector<std::string> Rows;
};

tOutcome Outcome(const tInterchange& ic) {
  tOutcome o;
  o.Valid = ic.Valid;
  o.Findings = Findings(ic);
  if (!ic.Groups.Empty() && !(*ic.Groups[0]).Messages.Empty()) {
    const tMessage& m = *(*ic.Groups[0]).Messages[0];
    if (!m.ClonedMessageDefinition->Empty()) o.Type = m.ClonedMessageDefinition->Root()->Description;
  }
  for (const tTextRow* row : ic.Rows) {
    for (const tFinding& f : row->Findings)
      if (!f.IsError()) o.Warnings.push_back(std::to_string(row->InterchangeIdx) + " " + row->Tag() + ": " + f.Text);
    o.Rows.push_back(row->Text);
    if (!row->ClonedMessageEntry) o.AllAttached = false;
  }
  return o;
}

struct tStandard {
  const char* File;
  const char* Type;
};
const tStandard kStandards[] = {
    {"VDA4906.txt", "VDA4906"},
    {"VDA4908.txt", "VDA4908"},
    {"VDA4913.txt", "VDA4913"},
    {"VDA4915.txt", "VDA4915"},
};

}  // namespace

TEST_F(VdaStandards, OwnTransmissionsAreValidInEveryForm) {
  for (const tStandard& s : kStandards) {
    SCOPED_TRACE(s.File);
    const std::vector<std::string> records = ExampleRecords(s.File);
    const tOutcome lines = Outcome(*Validated(Joined(records)));
    EXPECT_EQ(lines.Type, s.Type);
    EXPECT_TRUE(lines.Valid);
    EXPECT_EQ(lines.Findings, std::vector<std::string>{});
    EXPECT_EQ(lines.Warnings, std::vector<std::string>{});
    EXPECT_TRUE(lines.AllAttached);
    EXPECT_EQ(lines.Rows, records);

    const auto oneLine = Validated(Joined(records, ""));
    const auto ebcdic = Validated(tEBCDICConverter::FromASCII(Joined(records)));
    EXPECT_TRUE(ebcdic->IsEBCDIC);
    for (const tInterchange* ic : {oneLine.get(), ebcdic.get()}) {
      const tOutcome o = Outcome(*ic);
      EXPECT_EQ(o.Type, lines.Type);
      EXPECT_EQ(o.Valid, lines.Valid);
      EXPECT_EQ(o.Findings, lines.Findings);
      EXPECT_EQ(o.Rows, lines.Rows);
    }
  }
}

// One fault at a time; the one-line and EBCDIC forms of the faulty file read the same.
TEST_F(VdaStandards, EachPlantedFaultGivesItsFinding) {
  struct tFault {
    const char* File;
    std::size_t Row;
    std::size_t Column;
    const char* Text;
    bool Insert;  // insert the text instead of overwriting
    std::vector<std::string> Findings;
    bool Warning = false;  // the finding is a warning: the file stays valid
  };
  const tFault faults[] = {
      // The transmission date of each header record: the 13th month.
      {"VDA4906.txt", 0, 34, "241301", false, {"0 811: incorrect date!"}},
      {"VDA4908.txt", 0, 34, "240631", false, {"0 821: incorrect date!"}},
      {"VDA4913.txt", 0, 34, "240010", false, {"0 711: incorrect date!"}},
      {"VDA4915.txt", 2, 16, "240600", false, {"2 553: incorrect date!"}},
      {"VDA4915.txt", 3, 12, "2460", false, {"3 554: incorrect time!"}},
      // A field written one character longer than its columns.
      {"VDA4906.txt",
       0,
       50,
       "X",
       true,
       {"0 811: Record too long: 129 characters instead of 128, a field is longer than its columns"}},
      {"VDA4908.txt",
       0,
       50,
       "X",
       true,
       {"0 821: Record too long: 129 characters instead of 128, a field is longer than its columns"}},
      {"VDA4913.txt",
       0,
       50,
       "X",
       true,
       {"0 711: Record too long: 129 characters instead of 128, a field is longer than its columns"}},
      {"VDA4915.txt",
       5,
       20,
       "X",
       true,
       {"5 557: Record too long: 129 characters instead of 128, a field is longer than its columns"}},
      // A mandatory field left blank: a warning, as transmissions leave many such fields blank.
      {"VDA4906.txt", 1, 6, "        ", false, {"1 812: Mandatory field Invoice number missing"}, true},
      {"VDA4908.txt", 2, 6, "        ", false, {"2 823: Mandatory field Delivery note number missing"}, true},
      {"VDA4913.txt",
       3,
       6,
       "                      ",
       false,
       {"3 714: Mandatory field Customer reference number missing"},
       true},
      {"VDA4915.txt",
       1,
       46,
       "                      ",
       false,
       {"1 552: Mandatory field Supplier part number missing"},
       true},
      // A number that is none, with and without implied decimals.
      {"VDA4906.txt",
       1,
       20,
       "00000000465X0",
       false,
       {"1 812: Value 00000000465X0 is not a number with 2 implied decimals"}},
      {"VDA4915.txt", 3, 16, "00000010-", false, {"3 554: Value 00000010- is not a number"}},
      // A trailer counter that does not agree with the records of the transmission.
      {"VDA4906.txt", 5, 27, "0000003", false, {"5 819: Number of records 814 is wrong: 2 instead of 3"}},
      {"VDA4908.txt", 8, 6, "0000000", false, {"8 829: Number of records 821 is wrong: 1 instead of 0"}},
      {"VDA4913.txt", 7, 48, "0000002", false, {"7 719: Number of records 718 is wrong: 1 instead of 2"}},
      {"VDA4915.txt", 8, 13, "0000001", false, {"8 559: Number of records 552 is wrong: 2 instead of 1"}},
  };
  for (const tFault& f : faults) {
    SCOPED_TRACE(std::string(f.File) + " row " + std::to_string(f.Row) + " column " + std::to_string(f.Column) + ": " +
                 f.Text);
    std::vector<std::string> records = ExampleRecords(f.File);
    if (f.Insert)
      records.at(f.Row).insert(f.Column - 1, f.Text);
    else
      records = Overwritten(records, f.Row, f.Column, f.Text);
    const tOutcome lines = Outcome(*Validated(Joined(records)));
    EXPECT_EQ(lines.Valid, f.Warning);
    EXPECT_EQ(f.Warning ? lines.Warnings : lines.Findings, f.Findings);
    EXPECT_TRUE(lines.AllAttached);
    if (f.Insert) continue;  // cut into records of 128, a longer one shifts all the rest
    for (const std::string& form : {Joined(records, ""), tEBCDICConverter::FromASCII(Joined(records))}) {
      const tOutcome o = Outcome(*Validated(form));
      EXPECT_EQ(o.Findings, lines.Findings);
      EXPECT_EQ(o.Warnings, lines.Warnings);
      EXPECT_EQ(o.Rows, lines.Rows);
    }
  }
}

// Record 717 of a delivery note has no layout: each one is named, the records after it are
// matched and their faults found, and the trailer counts it.
TEST_F(VdaStandards, UnknownRecordTypeLeavesTheOthersChecked) {
  std::vector<std::string> records = ExampleRecords("VDA4913.txt");
  ASSERT_EQ(records.at(6).substr(0, 3), "718");
  std::string packaging = "71702";
  packaging.resize(128, ' ');
  records.insert(records.begin() + 5, packaging);  // after 715
  records.insert(records.begin() + 7, packaging);  // after 716
  records = Overwritten(records, 8, 6, "0000X417");
  records = Overwritten(records, 9, 62, "0000002");  // the 717 counter
  const auto ic = Validated(Joined(records));
  const tOutcome o = Outcome(*ic);
  EXPECT_EQ(o.Type, "VDA4913");
  EXPECT_EQ(o.Findings, (std::vector<std::string>{"5 717: Record type 717 is in no VDA standard of the directories",
                                                  "7 717: Record type 717 is in no VDA standard of the directories",
                                                  "8 718: Value 0000X417 is not a number"}));
  for (const tTextRow* row : ic->Rows) {
    if (row->fTag == "717") continue;
    EXPECT_NE(row->ClonedMessageEntry, nullptr) << row->InterchangeIdx << " " << row->fTag;
  }
  EXPECT_EQ(ic->Rows[8]->ClonedMessageEntry->Parent, ic->Rows[4]->ClonedMessageEntry->Parent);  // one article
}

// The classic rules check dates and times only, as before the field and count checks.
TEST_F(VdaStandards, ClassicRulesCheckDatesAndTimesOnly) {
  std::vector<std::string> records = ExampleRecords("VDA4906.txt");
  records = Overwritten(records, 1, 6, "        ");
  records = Overwritten(records, 1, 20, "00000000465X0");
  records = Overwritten(records, 5, 27, "0000003");
  tInterchange ic(db, "test.txt");
  ic.Rules = tCheckRules::ClassicRules();
  ic.Parse(Joined(records));
  ic.Validate();
  EXPECT_TRUE(ic.Valid) << ic.Errors();
  records = Overwritten(records, 1, 14, "240631");
  tInterchange dated(db, "test.txt");
  dated.Rules = tCheckRules::ClassicRules();
  dated.Parse(Joined(records));
  dated.Validate();
  EXPECT_EQ(Findings(dated), std::vector<std::string>{"1 812: incorrect date!"});
}
