// A row edit that holds more than one segment becomes as many rows: validated and saved as
// the rows shown, and taken back whole by Undo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/interchange.h"
#include "support/interchange_suite.h"

using namespace velmora::message;
using velmora::test::Replaced;

namespace {

// ORDERS D.96A of five segments, one a line.
const char* const kOrders =
    "UNA:+.? '\r\n"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\r\n"
    "UNH+1+ORDERS:D:96A:UN'\r\n"
    "BGM+220+PO1+9'\r\n"
    "DTM+137:20230214:102'\r\n"
    "UNS+S'\r\n"
    "UNT+5+1'\r\n"
    "UNZ+1+1'\r\n";
constexpr int kDTM = 4;

class RowSplit : public velmora::test::tInterchangeSuite {};

std::vector<std::string> Texts(const tInterchange& ic) {
  std::vector<std::string> texts;
  for (const tTextRow* row : ic.Rows) texts.push_back(row->Text);
  return texts;
}

TEST_F(RowSplit, SegmentsOfAnEditedText) {
  auto ic = Validated(kOrders);
  const struct {
    const char* text;
    std::vector<std::string> segments;
  } cases[] = {
      {"DTM+137:20240102:102", {"DTM+137:20240102:102"}},
      {"DTM+137:20240102:102'FTX+AAI+++hello", {"DTM+137:20240102:102", "FTX+AAI+++hello"}},
      {"FTX+AAI+++it?'s", {"FTX+AAI+++it?'s"}},  // released: a value
      {"FTX+AAI+++a?"
       "?'FTX+AAI+++b",
       {"FTX+AAI+++a?"
        "?",
        "FTX+AAI+++b"}},                                     // a released release
      {"DTM+137:20240102:102'", {"DTM+137:20240102:102"}},   // a terminator typed after it
      {"BGM+220'\r\nDTM+137'\n''", {"BGM+220", "DTM+137"}},  // line breaks, empty segments
      {"", {""}},
      {"'", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ic->SegmentsOf(c.text), c.segments);
  }
  // The service string advice is never cut at the terminator it declares.
  EXPECT_EQ(ic->SegmentsOf("UNA:+.? '"), std::vector<std::string>{"UNA:+.? '"});
}

TEST_F(RowSplit, TwoSegmentsTypedAreTwoRowsCountedByTheTrailer) {
  auto ic = Validated(kOrders);
  ASSERT_TRUE(ic->Valid) << ic->Errors();
  const std::vector<std::string> before = Texts(*ic);

  EXPECT_EQ(ic->UpdateRow(kDTM, "DTM+137:20240102:102'FTX+AAI+++hello"), 1);
  ASSERT_EQ(ic->Rows.Count(), static_cast<int>(before.size()) + 1);
  EXPECT_EQ(ic->Rows[kDTM]->Text, "DTM+137:20240102:102");
  EXPECT_EQ(ic->Rows[kDTM + 1]->Text, "FTX+AAI+++hello");
  for (int k = 0; k < ic->Rows.Count(); ++k) EXPECT_EQ(ic->Rows[k]->InterchangeIdx, k);
  // The new row is in the message, found and matched; the trailer now counts one too few.
  ASSERT_EQ(ic->Groups.Count(), 1);
  ASSERT_EQ(ic->Groups[0]->Messages.Count(), 1);
  const tMessage& m = *ic->Groups[0]->Messages[0];
  EXPECT_EQ(m.Rows.Count(), 6);
  EXPECT_EQ(ic->Rows[kDTM + 1]->MessageBase, &m);
  EXPECT_NE(ic->Rows[kDTM + 1]->Segment, nullptr);
  EXPECT_FALSE(ic->Valid);
  EXPECT_NE(ic->Errors().find("Number of Segments is wrong: 6 instead of 5"), std::string::npos) << ic->Errors();

  // Saved as read: the new segment on a line of its own; read again, the rows shown.
  const std::string split =
      Replaced(kOrders, "DTM+137:20230214:102'\r\n", "DTM+137:20240102:102'\r\nFTX+AAI+++hello'\r\n");
  EXPECT_EQ(ic->SaveToString(), split);
  EXPECT_EQ(Texts(*Validated(ic->SaveToString())), Texts(*ic));

  // The trailer mended, the message is valid.
  ic->UpdateRow(ic->Rows.Count() - 2, "UNT+6+1");
  EXPECT_TRUE(ic->Valid) << ic->Errors();
}

TEST_F(RowSplit, UndoTakesTheWholeEditBackAndRedoBringsItAgain) {
  auto ic = Validated(kOrders);
  const std::vector<std::string> before = Texts(*ic);
  ic->UpdateRow(kDTM, "DTM+137:20240102:102'FTX+AAI+++hello");
  const std::vector<std::string> after = Texts(*ic);
  const std::string saved = ic->SaveToString();
  ASSERT_EQ(ic->Changes->Count(), 1);
  EXPECT_EQ((*ic->Changes)[0]->RowsAdded, 1);

  ic->Undo();
  ic->Validate();
  EXPECT_EQ(Texts(*ic), before);
  EXPECT_EQ(ic->Groups[0]->Messages[0]->Rows.Count(), 5);
  EXPECT_TRUE(ic->Valid) << ic->Errors();
  EXPECT_EQ(ic->SaveToString(), kOrders);  // byte for byte
  EXPECT_EQ(ic->Changes->ReDoCount(), 1);
  ic->Undo();  // one level: nothing more to take back
  EXPECT_EQ(Texts(*ic), before);

  ic->Redo();
  ic->Validate();
  EXPECT_EQ(Texts(*ic), after);
  EXPECT_EQ(ic->SaveToString(), saved);
  EXPECT_FALSE(ic->Valid);
  EXPECT_EQ(ic->Changes->Pending(), 1);
}

TEST_F(RowSplit, ATrailerAndHeaderTypedInARowMakeTwoMessages) {
  auto ic = Validated(kOrders);
  ic->UpdateRow(kDTM, "DTM+137:20230214:102'UNS+S'UNT+5+1'UNH+2+ORDERS:D:96A:UN'BGM+220+PO2+9");
  ASSERT_EQ(ic->Groups.Count(), 1);
  ASSERT_EQ(ic->Groups[0]->Messages.Count(), 2);
  EXPECT_EQ(ic->Groups[0]->Messages[0]->Rows.Count(), 5);
  EXPECT_EQ(ic->Groups[0]->Messages[1]->Rows.Count(), 4);
  EXPECT_EQ(ic->Groups[0]->Messages[1]->MsgIndex, 1);
  EXPECT_NE(ic->Errors().find("Number of Segments is wrong: 4 instead of 5"), std::string::npos) << ic->Errors();
  ic->Undo();
  ic->Validate();
  EXPECT_EQ(ic->Groups[0]->Messages.Count(), 1);
  EXPECT_TRUE(ic->Valid) << ic->Errors();
}

}  // namespace
