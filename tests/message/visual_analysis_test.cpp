// Loop counters, brackets, selectors and cardinality of validated rows, and the edit
// history of an interchange.

#include <gtest/gtest.h>

#include "message/cloned_message.h"
#include "message/interchange.h"
#include "support/interchange_suite.h"
#include "support/temp_dir.h"

using namespace velmora::message;
using velmora::test::Replaced;

namespace {

// ORDERS D.96A: three header dates, five references all with the qualifier ON (SG1), two
// parties (SG2) with a contact each (SG5).
const char* const kOrders =
    "UNA:+.? '"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'"
    "UNH+1+ORDERS:D:96A:UN'"
    "BGM+220+PO1+9'"
    "DTM+137:20230214:102'"
    "DTM+2:20230220:102'"
    "DTM+63:20230228:102'"
    "RFF+ON:1'RFF+ON:2'RFF+ON:3'RFF+ON:4'RFF+ON:5'"
    "NAD+BY+123::9'"
    "CTA+IC+:JOHN'"
    "NAD+SU+456::9'"
    "CTA+PD+:MARY'"
    "UNS+S'"
    "UNT+16+1'"
    "UNZ+1+1'";

class VisualAnalysis : public velmora::test::tInterchangeSuite {};

struct RowView {
  const char* text;  // start of the row text
  const char* level;
  const char* card;
  const char* selector;
};

void ExpectRows(const tInterchange& ic, const std::vector<RowView>& rows) {
  ASSERT_EQ(ic.Rows.Count(), static_cast<int>(rows.size()));
  for (int i = 0; i < ic.Rows.Count(); ++i) {
    const tTextRow& r = *ic.Rows[i];
    SCOPED_TRACE(r.Text);
    EXPECT_EQ(r.Text.rfind(rows[i].text, 0), 0u);
    EXPECT_EQ(r.VisInfo.LevelStr(true), rows[i].level);
    EXPECT_EQ(r.VisInfo.CardinalityStr(), rows[i].card);
    EXPECT_EQ(r.MessageSelector(), rows[i].selector);
    EXPECT_EQ(r.VisInfo.Indent, static_cast<int>(r.VisInfo.Loops.size()) - 1);
  }
}

TEST_F(VisualAnalysis, LevelsAndCardinalities) {
  auto ic = Validated(kOrders);
  ASSERT_TRUE(ic->Valid) << ic->Errors();
  ExpectRows(*ic, {
                      {"UNA", "", "?", ""},
                      {"UNB", "", "-", ""},
                      {"UNH", ":1", "1", ""},
                      {"BGM", ":1", "1", ""},
                      {"DTM+137", ":1", "sel 0", "137"},
                      {"DTM+2", ":2", "sel 0", "2"},
                      {"DTM+63", ":3", "sel 0", "63"},
                      {"RFF+ON:1", ":1:1", "*", ""},
                      {"RFF+ON:2", ":2:1", "*", ""},
                      {"RFF+ON:3", ":3:1", "*", ""},
                      {"RFF+ON:4", ":4:1", "*", ""},
                      {"RFF+ON:5", ":5:1", "*", ""},
                      {"NAD+BY", ":1:1", "sel 0", "BY"},
                      {"CTA+IC", ":1:1:1", "BY csel 0", "BY,IC"},
                      {"NAD+SU", ":2:1  #1", "sel 1", "SU"},
                      {"CTA+PD", ":2:1:1  #1", "SU csel 1", "SU,PD"},
                      {"UNS", ":1", "1", ""},  // the section control has its entry in the summary
                      {"UNT", ":1", "1", ""},
                      {"UNZ", "", "-", ""},
                  });
  const tTextRow& nad = *ic->Rows[12];
  EXPECT_EQ(nad.VisInfo.SelectorStart, 4);
  EXPECT_EQ(nad.VisInfo.SelectorEnd, 7);
  EXPECT_EQ(ic->Rows[13]->VisInfo.MasterRow, &nad);
  EXPECT_EQ(ic->Rows[13]->ME_Index(true), nad.ME_Index(false));
  EXPECT_NE(ic->Rows[13]->ME_Index(false), nad.ME_Index(false));
  EXPECT_EQ(ic->Rows[0]->ME_Index(true), 0);

  // Group brackets: SG1 and SG2 over all their rows; segment brackets over the repetitions.
  auto visual = [&](int row, int level) { return ic->Rows[row]->VisInfo.Visual[static_cast<std::size_t>(level)]; };
  auto seg = [&](int row, int level) { return ic->Rows[row]->VisInfo.VisualSeg[static_cast<std::size_t>(level)]; };
  EXPECT_EQ(visual(7, 0), visStart);
  EXPECT_EQ(visual(9, 0), visLine);
  EXPECT_EQ(visual(11, 0), visEnd);
  EXPECT_EQ(visual(12, 0), visStart);
  EXPECT_EQ(visual(15, 0), visEnd);
  EXPECT_EQ(visual(12, 1), visNone);  // one NAD per iteration
  EXPECT_EQ(seg(4, 0), visStart);
  EXPECT_EQ(seg(5, 0), visLine);
  EXPECT_EQ(seg(6, 0), visEnd);
  EXPECT_EQ(seg(12, 1), visStart);
  EXPECT_EQ(seg(14, 1), visEnd);
  EXPECT_EQ(seg(3, 0), visNone);

  // Rows per loop: SG2 collects all four rows in one list, NAD one list per iteration.
  const tClonedMessageEntry* nadNode = nad.ClonedMessageEntry;
  EXPECT_EQ(nadNode->TextRowsPerLoop.Count(), 2);
  EXPECT_EQ(nadNode->Parent->TextRowsPerLoop.Count(), 1);
  EXPECT_EQ(nadNode->Parent->TextRowsPerLoop.TotalCount(), 4);
}

TEST_F(VisualAnalysis, SelectorsThatCannotTellRowsApart) {
  struct Case {
    std::string text;
    int row;
    const char* card;
  } cases[] = {
      // The same contact function in both parties: the contacts stay indistinguishable.
      {Replaced(kOrders, "CTA+PD", "CTA+IC"), 15, "*"},
      {Replaced(kOrders, "CTA+PD", "CTA+IC"), 12, "sel 0"},
      // A qualifier of five characters makes every occurrence a multiple.
      {Replaced(kOrders, "DTM+63:", "DTM+12345:"), 4, "*"},
      {Replaced(kOrders, "DTM+63:", "DTM+1234:"), 4, "sel 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto ic = Validated(c.text);
    EXPECT_EQ(ic->Rows[c.row]->VisInfo.CardinalityStr(), c.card);
  }
}

TEST_F(VisualAnalysis, AnalysisIsTheSameAfterAnotherValidation) {
  auto ic = Validated(kOrders);
  std::vector<std::string> first;
  for (const tTextRow* r : ic->Rows) first.push_back(r->VisInfo.LevelStr(true) + "|" + r->VisInfo.CardinalityStr());
  ic->Validate();
  for (int i = 0; i < ic->Rows.Count(); ++i)
    EXPECT_EQ(ic->Rows[i]->VisInfo.LevelStr(true) + "|" + ic->Rows[i]->VisInfo.CardinalityStr(),
              first[static_cast<std::size_t>(i)]);
}

TEST_F(VisualAnalysis, UpdateRowAndUndo) {
  auto ic = Validated(kOrders);
  const std::string old = ic->Rows[5]->Text;

  ic->UpdateRow(ic->Rows.Count(), "DTM+2:X:102");  // no such row
  ic->UpdateRow(-1, "DTM+2:X:102");
  EXPECT_EQ(ic->Changes->Count(), 0);
  ic->Undo();  // nothing to undo

  ic->UpdateRow(5, "DTM+2:20230220:999");
  EXPECT_FALSE(ic->Valid);
  EXPECT_EQ(ic->Rows[5]->Error, "C507.2379\tCodeList 999 not found");
  ASSERT_EQ(ic->Changes->Count(), 1);
  EXPECT_EQ((*ic->Changes)[0]->OldValue, old);
  EXPECT_EQ((*ic->Changes)[0]->RowPos, 5);

  ic->Undo();
  ic->Undo();  // one level: the same old text again
  ic->Validate();
  EXPECT_EQ(ic->Rows[5]->Text, old);
  EXPECT_TRUE(ic->Valid) << ic->Errors();
  EXPECT_EQ(ic->Rows[5]->Error, "");
  EXPECT_EQ(ic->Rows[5]->VisInfo.CardinalityStr(), "sel 0");
  EXPECT_EQ(ic->Changes->ReDoCount(), 1);

  // A new edit forgets what was undone; an edited tag is looked up as edited.
  ic->UpdateRow(5, "XYZ+1");
  EXPECT_EQ(ic->Changes->Count(), 1);
  EXPECT_EQ(ic->Changes->ReDoCount(), 0);
  EXPECT_EQ(ic->Rows[5]->Error, "Tag XYZ could not be found");
  ic->Undo();
  ic->Validate();
  EXPECT_TRUE(ic->Valid) << ic->Errors();

  // Reading the text anew forgets the history of the old rows.
  ic->UpdateRow(5, "DTM+2:20230221:102");
  ic->Parse(kOrders);
  EXPECT_EQ(ic->Changes->Count(), 0);
  ic->Validate();

  // Saving clears the history.
  ic->UpdateRow(5, old);
  ASSERT_EQ(ic->Changes->Count(), 1);
  const velmora::test::TempDir dir("velmora_update_row_");
  ic->SaveToFile(dir.File("saved.edi"));
  EXPECT_EQ(ic->Changes->Count(), 0);
}

TEST(TextRows, ListHelpers) {
  tTextRows empty;
  EXPECT_EQ(empty.FirstIndex(), -1);
  EXPECT_EQ(empty.LastIndex(), -1);
  EXPECT_FALSE(empty.HasDuplicateSelector());

  tTextRow a, b, c;
  a.InterchangeIdx = 7;
  b.InterchangeIdx = 3;
  c.InterchangeIdx = 5;
  a.VisInfo.Selection = "ON";
  b.VisInfo.Selection = "";
  c.VisInfo.Selection = "";
  tTextRows rows;
  rows.Add(&a);
  rows.Add(&b);
  rows.Add(&c);
  EXPECT_EQ(rows.FirstIndex(), 3);
  EXPECT_EQ(rows.LastIndex(), 7);
  EXPECT_FALSE(rows.HasDuplicateSelector());  // empty selections do not count
  c.VisInfo.Selection = "ON";
  EXPECT_TRUE(rows.HasDuplicateSelector());

  // SameLoop compares the first Level counters.
  a.VisInfo.Loops = {1, 2};
  b.VisInfo.Loops = {1, 3};
  c.VisInfo.Loops = {2};
  EXPECT_TRUE(a.VisInfo.SameLoop(&b.VisInfo, 0));
  EXPECT_TRUE(a.VisInfo.SameLoop(&b.VisInfo, 1));
  EXPECT_FALSE(a.VisInfo.SameLoop(&b.VisInfo, 2));
  EXPECT_FALSE(a.VisInfo.SameLoop(&c.VisInfo, 2));
  EXPECT_FALSE(a.VisInfo.SameLoop(nullptr, 0));

  tTextRowsPerLoop perLoop;
  perLoop.AppendOrCreateNew(&a, 1, true);
  perLoop.AppendOrCreateNew(&c, 1, true);
  perLoop.AppendOrCreateNew(&b, 1, true);  // not the last list's loop: a new list
  EXPECT_EQ(perLoop.Count(), 3);
  tTextRowsPerLoop anyList;
  anyList.AppendOrCreateNew(&a, 1, false);
  anyList.AppendOrCreateNew(&c, 1, false);
  anyList.AppendOrCreateNew(&b, 1, false);  // joins a's list
  EXPECT_EQ(anyList.Count(), 2);
  EXPECT_EQ(anyList.MaxChildCount(), 2);
  EXPECT_EQ(anyList.TotalCount(), 3);
  EXPECT_EQ(anyList.FirstRow(), &a);
  EXPECT_EQ(anyList.LastRow(), &c);
}

}  // namespace

namespace {

// The working tree made node by node during validation is, once complete, the tree built
// from the definition in one go, with the rows at their nodes.
TEST_F(VisualAnalysis, TreeMadeOnDemandMatchesTheWholeCopy) {
  auto ic = Validated(kOrders);
  const tMessage& m = *ic->Groups[0]->Messages[0];
  const tClonedMessageDefinition& tree = *m.ClonedMessageDefinition;
  const int made = static_cast<int>(tree.Made().size());
  tClonedMessageDefinition whole;
  whole.CopyFrom(tree.MessageDefinition);
  ASSERT_GT(whole.Count(), made);
  const tClonedMessageEntry* nad = ic->Rows[12]->ClonedMessageEntry;
  ASSERT_EQ(tree.Count(), whole.Count());  // completes the tree
  EXPECT_EQ(tree[nad->ListIndex], nad);    // nodes made before keep their address
  for (int i = 0; i < whole.Count(); ++i) {
    const tClonedMessageEntry& a = *tree[i];
    const tClonedMessageEntry& b = *whole[i];
    SCOPED_TRACE(b.Description);
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.ME, b.ME);
    EXPECT_EQ(a.Level, b.Level);
    EXPECT_EQ(a.ListIndex, i);
    EXPECT_EQ(a.ChildIndex, b.ChildIndex);
    EXPECT_EQ(a.Parent ? a.Parent->ListIndex : -1, b.Parent ? b.Parent->ListIndex : -1);
    ASSERT_EQ(a.Childs.size(), b.Childs.size());
    for (std::size_t k = 0; k < a.Childs.size(); ++k) EXPECT_EQ(a.Childs[k]->ListIndex, b.Childs[k]->ListIndex);
    EXPECT_EQ(a.Message != nullptr, i == 0);
  }
  for (const tTextRow* r : m.Rows) {
    const tClonedMessageEntry* node = r->ClonedMessageEntry;
    if (node) {
      EXPECT_EQ(tree[node->ListIndex], node);
    }
  }
}

}  // namespace

namespace {

// Validation, with the analysis of the rows, survives whatever the tokenizer lets through.
TEST_F(VisualAnalysis, HostileInputValidatesWithoutFault) {
  std::vector<std::string> inputs = {
      "",
      "UNA",
      "UNA:",
      "UNA:+.? '",
      "UNA:+.? 'UNA:+.? 'UNH+1+ORDERS:D:96A:UN'UNT+2+1'",
      "UNA:+.?",
      "UNH+1+ORDERS:D:96A:UN'BGM+220+PO1?",  // a lone release character at the end
      "UNH+1+ORDERS:D:96A:UN'UNH+2+ORDERS:D:96A:UN'UNT+1+1'UNT+1+2'UNT'",
      "UNH+1+ORDERS:D:96A:UN'UNS+S'UNS+D'UNS+S'UNT+5+1'",
      "UNH+1+:::'DTM'NAD'NAD'CTA'CTA'UNT",
      "UNG+ORDERS'UNE'UNE'UNZ'UNH+1+ORDERS:D:96A:UN'",
  };
  // One segment of 50 MB without terminator, once with a known tag.
  inputs.push_back("UNH+1+ORDERS:D:96A:UN'FTX+AAA+++" + std::string(50'000'000, 'x'));
  std::uint32_t seed = 7;
  for (int i = 0; i < 40; ++i) {
    std::string s = "UNA:+.? 'UNB+UNOC:3+S+R+230214:1200+1'UNH+1+ORDERS:D:96A:UN'";
    static const char* const kPieces[] = {"NAD+BY",
                                          "CTA+IC",
                                          "RFF+ON",
                                          "LIN+1",
                                          "QTY+21:5",
                                          "UNS+S",
                                          "DTM+2",
                                          "?",
                                          "+",
                                          ":",
                                          "'",
                                          "UNT+9+1",
                                          "UNH+2+INVOIC:D:96A:UN",
                                          "SG2",
                                          "PRI"};
    for (int k = 0; k < 60; ++k) s += kPieces[((seed = seed * 1664525u + 1013904223u) >> 24) % std::size(kPieces)];
    inputs.push_back(s);
  }
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.substr(0, 80));
    auto ic = Validated(in);
    for (const tTextRow* r : ic->Rows) {
      r->VisInfo.LevelStr(true);
      r->VisInfo.CardinalityStr();
      r->MessageSelector();
      EXPECT_EQ(r->VisInfo.Indent, static_cast<int>(r->VisInfo.Loops.size()) - 1);
    }
    ic->Errors();
    ic->Validate();  // again, on the same rows
  }
}

}  // namespace
