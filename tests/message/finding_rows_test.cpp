// Stepping between the rows that hold findings, the findings lists of messages, groups and
// the file, and the row a line of the file begins.

#include <gtest/gtest.h>

#include "message/finding_rows.h"
#include "message/interchange.h"
#include "message/interchange_file.h"

using namespace velmora::message;

namespace {

// Two messages, the second one's segments spread over lines: UNB on line 1, UNH+1 and BGM
// on line 2, the rest one a line, the second QTY split over two lines.
const char* const kTwoMessages =
    "UNB+UNOC:3+S+R+200101:1200+1'\r\n"
    "UNH+1+ORDERS:D:96A:UN'BGM+220+1'\r\n"
    "UNT+3+1'\r\n"
    "UNH+2+ORDERS:D:96A:UN'\r\n"
    "QTY+21:5'\r\n"
    "QTY+21:\r\n6'\r\n"
    "UNT+4+2'\r\n"
    "UNZ+2+1'\r\n";

std::unique_ptr<tInterchange> Parsed(std::string_view bytes) {
  auto ic = std::make_unique<tInterchange>(nullptr, "test.edi");
  ic->Parse(bytes);
  return ic;
}

tFinding Finding(tSeverity s, int row, std::string text) {
  tFinding f;
  f.Severity = s;
  f.Row = row;
  f.Text = std::move(text);
  return f;
}

std::vector<int> Rows(const std::vector<tRowFinding>& found) {
  std::vector<int> rows;
  for (const tRowFinding& f : found) rows.push_back(f.Row);
  return rows;
}

std::vector<std::string> Texts(const std::vector<tRowFinding>& found) {
  std::vector<std::string> texts;
  for (const tRowFinding& f : found) texts.push_back(f.Finding->Text);
  return texts;
}

}  // namespace

TEST(FindingRowsTest, LinesAreThoseTheCheckPrints) {
  auto ic = Parsed(kTwoMessages);
  ASSERT_EQ(ic->Rows.Count(), 9);
  EXPECT_EQ(RowLines(*ic, kTwoMessages), (std::vector<std::int64_t>{1, 2, 2, 3, 4, 5, 6, 8, 9}));
  // A finding is on the line of the element or component it names, as the check places it.
  const tFileLines lines = FileLines(*ic, kTwoMessages);
  const std::vector<std::int64_t> rowLines = RowLines(*ic, kTwoMessages);
  EXPECT_EQ(lines.Rows, std::vector<int>(rowLines.begin(), rowLines.end()));
  tFinding component = Finding(tSeverity::Error, 6, "qty");
  component.ElementPos = 1;
  component.ComponentPos = 2;
  tFinding element = component;
  element.ComponentPos = 0;
  EXPECT_EQ(FindingLine(lines, *ic, 6, component), 7);  // "6" after the break
  EXPECT_EQ(FindingLine(lines, *ic, 6, element), 6);
  EXPECT_EQ(FindingLine(lines, *ic, 5, component), 5);  // the QTY on one line
  EXPECT_EQ(FindingLine(lines, *ic, -1, element), 0);   // at no row
  // One line: every row on it.
  const std::string oneLine = "UNB+UNOC:3+S+R+200101:1200+1'UNH+1+ORDERS:D:96A:UN'UNT+2+1'UNZ+1+1'";
  EXPECT_EQ(RowLines(*Parsed(oneLine), oneLine), (std::vector<std::int64_t>(4, 1)));
}

TEST(FindingRowsTest, RowAtLine) {
  const std::vector<int> lines{1, 2, 2, 3, 4, 5, 6, 8, 9};
  const struct {
    int line, row;
  } cases[] = {
      {1, 0}, {2, 1},   {3, 3}, {7, 6},  // line 7 is the second half of the row on line 6
      {9, 8}, {100, 8}, {0, 0}, {-5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RowAtLine(lines, c.line), c.row) << "line " << c.line;
  EXPECT_EQ(RowAtLine({}, 1), -1);
}

TEST(FindingRowsTest, StepWrapsRoundTheFile) {
  const std::vector<int> rows{3, 7, 12};
  const struct {
    int from;
    bool forward;
    int to;
  } cases[] = {
      {0, true, 3},   {3, true, 7},   {11, true, 12}, {12, true, 3}, {40, true, 3},
      {12, false, 7}, {3, false, 12}, {0, false, 12}, {8, false, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StepFindingRow(rows, c.from, c.forward), c.to) << c.from << (c.forward ? " forward" : " back");
  EXPECT_EQ(StepFindingRow({}, 0, true), -1);
}

TEST(FindingRowsTest, FindingsOfRowsMessagesAndTheFile) {
  auto ic = Parsed(kTwoMessages);
  tMessageBase& first = *ic->Groups[0]->Messages[0];
  tMessageBase& second = *ic->Groups[0]->Messages[1];
  ic->Rows[5]->Findings.push_back(Finding(tSeverity::Error, 5, "qty"));
  ic->Rows[6]->Findings.push_back(Finding(tSeverity::Warning, 6, "qty warning"));
  ic->Rows[6]->Findings.push_back(Finding(tSeverity::Error, 6, "qty again"));
  second.Findings.push_back(Finding(tSeverity::Error, 4, "header"));
  first.Findings.push_back(Finding(tSeverity::Error, -1, "missing at the end"));
  ic->Findings.push_back(Finding(tSeverity::Warning, -1, "cut off"));
  ic->Rows[0]->Findings.push_back(Finding(tSeverity::Warning, 0, "unb"));

  EXPECT_EQ(FindingRows(*ic, tSeverity::Error), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(FindingRows(*ic, tSeverity::Warning), (std::vector<int>{0, 6, 8}));

  // The message's own first at its row, then its rows' in order.
  std::size_t total = 0;
  const auto ofSecond = MessageFindings(*ic, second, 100, &total);
  EXPECT_EQ(Texts(ofSecond), (std::vector<std::string>{"header", "qty", "qty warning", "qty again"}));
  EXPECT_EQ(Rows(ofSecond), (std::vector<int>{4, 5, 6, 6}));
  EXPECT_EQ(total, 4u);
  // Cut at the limit, counted whole.
  EXPECT_EQ(MessageFindings(*ic, second, 2, &total).size(), 2u);
  EXPECT_EQ(total, 4u);

  EXPECT_EQ(Rows(GroupFindings(*ic, *ic->Groups[0], 100)), (std::vector<int>{3, 4, 5, 6, 6}));
  const auto all = InterchangeFindings(*ic, 100, &total);
  EXPECT_EQ(Texts(all), (std::vector<std::string>{"unb", "missing at the end", "header", "qty", "qty warning",
                                                  "qty again", "cut off"}));
  EXPECT_EQ(total, 7u);
}

// A kind of finding repeated in a message stands once, with the count of the others, as the
// check prints it: the number of the segment does not make another kind, a message does.
TEST(FindingRowsTest, FindingsOfOneKindFoldPerMessage) {
  auto ic = Parsed(kTwoMessages);
  auto coded = [](int row, const char* position, const char* text) {
    tFinding f = Finding(tSeverity::Error, row, text);
    f.Code = 112;
    f.Position = position;
    return f;
  };
  const tFinding found[] = {
      coded(2, "BGM[1]/1004", "CodeList Z1 not found"),  // first message
      coded(5, "QTY[1]/C186/6063", "CodeList Z1 not found"), coded(6, "QTY[2]/C186/6063", "CodeList Z1 not found"),
      coded(6, "QTY[2]/C186/6060", "CodeList Z1 not found"),  // another element
      coded(6, "QTY[2]/C186/6063", "CodeList Z2 not found"),  // another text
  };
  std::vector<tRowFinding> list;
  for (const tFinding& f : found) list.push_back({f.Row, &f});
  const std::vector<tFoldedFinding> folded = FoldFindings(*ic, list);
  ASSERT_EQ(folded.size(), 4u);
  EXPECT_EQ(folded[0].First.Row, 2);
  EXPECT_EQ(folded[1].First.Finding, &found[1]);
  EXPECT_EQ(folded[1].More, 1u);
  EXPECT_EQ(folded[2].More + folded[3].More, 0u);
  // The first message's BGM is of its own message: the same text elsewhere is another kind.
  const tFinding other = coded(5, "BGM[1]/1004", "CodeList Z1 not found");
  list = {{2, &found[0]}, {5, &other}};
  EXPECT_EQ(FoldFindings(*ic, list).size(), 2u);
  EXPECT_EQ(KindPosition("PIA[4]/C212/7143"), (std::pair<std::string_view, std::string_view>{"PIA", "/C212/7143"}));
  EXPECT_EQ(KindPosition("UNH[1]"), (std::pair<std::string_view, std::string_view>{"UNH", ""}));
  EXPECT_EQ(KindPosition(""), (std::pair<std::string_view, std::string_view>{"", ""}));
}
