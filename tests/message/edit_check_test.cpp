// An edit is checked again in part (the edited row's message, the rows outside every message,
// the envelope, the verdicts): what that leaves on every row, message, group and the
// interchange is what checking the whole text gives.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "message/interchange.h"
#include "support/interchange_state.h"
#include "support/interchange_suite.h"

using namespace velmora::message;

namespace {

// Three ORDERS D.96A in two groups, the second with a wrong count, a stray segment between
// messages; one a line.
const char* const kFile =
    "UNA:+.? '\r\n"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\r\n"           // 1
    "UNG+ORDERS+SENDER+RECEIVER+230214:1200+7+UN+D:96A'\r\n"  // 2
    "UNH+1+ORDERS:D:96A:UN'\r\n"                              // 3
    "BGM+220+PO1+9'\r\n"                                      // 4
    "DTM+137:20230214:102'\r\n"                               // 5
    "UNS+S'\r\n"                                              // 6
    "UNT+5+1'\r\n"                                            // 7
    "UNE+1+7'\r\n"                                            // 8
    "FTX+AAI+++stray'\r\n"                                    // 9
    "UNH+2+ORDERS:D:96A:UN'\r\n"                              // 10
    "BGM+220+PO2+9'\r\n"                                      // 11
    "DTM+137:20230215:102'\r\n"                               // 12
    "UNS+S'\r\n"                                              // 13
    "UNT+9+2'\r\n"                                            // 14
    "UNH+3+ORDERS:D:96A:UN'\r\n"                              // 15
    "BGM+220+PO3+9'\r\n"                                      // 16
    "DTM+137:20230216:102'\r\n"                               // 17
    "UNS+S'\r\n"                                              // 18
    "UNT+5+3'\r\n"                                            // 19
    "UNZ+2+1'\r\n";                                           // 20

class EditCheck : public velmora::test::tInterchangeSuite {};

TEST_F(EditCheck, EveryEditLeavesWhatTheWholeCheckGives) {
  const struct {
    int row;
    const char* text;
  } cases[] = {
      {4, "BGM+220+PO1X+9"},                            // first message, still valid
      {5, "DTM+137:2023XX14:102"},                      // first message made invalid
      {17, "DTM+137:20230231:102"},                     // last message: no such date
      {17, "QTY+21:5"},                                 // another segment, out of place
      {16, "XYZ+1"},                                    // an unknown tag
      {14, "UNT+5+2"},                                  // a count made right
      {19, "UNT+6+3"},                                  // a count made wrong
      {19, "UNT+5+9"},                                  // a reference that is not its header's
      {15, "UNH+3+ORDERS:D:99Z:UN"},                    // a release not in the directories
      {1, "UNB+UNOC:3+OTHER+RECEIVER+230214:1200+1"},   // the envelope, same syntax
      {1, "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+2"},  // its reference no longer UNZ's
      {1, "UNB+UNOA:2+SENDER+RECEIVER+230214:1200+1"},  // another syntax: checked whole
      {20, "UNZ+3+1"},                                  // a message count
      {8, "UNE+2+7"},                                   // a group's count
      {9, "FTX+AAI+++still stray"},                     // outside every message
      {9, "UNH+9+ORDERS:D:96A:UN"},                     // a new header: checked whole
      {11, "BGM+220+PO2+9'DTM+2:20230301:102"},         // split into two rows
      {12, ""},                                         // emptied
      {16, "BGM+220+PÖ3+9"},                            // a character of the repertoire
      {16,
       "BGM+220+P\xE2\x82\xAC"
       "3+9"},  // one outside it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ": " + c.text);
    auto ic = Validated(kFile);
    auto compare = [&](const char* step) {
      SCOPED_TRACE(step);
      const std::string inPart = velmora::test::InterchangeState(*ic);
      ic->Validate();
      EXPECT_EQ(inPart, velmora::test::InterchangeState(*ic));
    };
    ic->UpdateRow(c.row, c.text);
    compare("edit");
    ic->Undo();
    compare("undo");
    ic->Redo();
    compare("redo");
    ic->Undo();
    compare("undo again");
  }
}

TEST_F(EditCheck, AFileCutOffKeepsItsFindingsAtItsEnd) {
  // No UNZ, and a last segment outside the envelope without its terminator: findings at the
  // file's last row.
  std::string cut = kFile;
  cut.erase(cut.find("UNZ"));
  cut += "FTX+AAI+++end";
  const struct {
    int row;
    const char* text;
  } cases[] = {{16, "BGM+220+PO3X+9"}, {19, "UNT+6+3"}, {1, "UNB+UNOC:3+OTHER+RECEIVER+230214:1200+1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ": " + c.text);
    auto ic = Validated(cut);
    ic->UpdateRow(c.row, c.text);
    const std::string inPart = velmora::test::InterchangeState(*ic);
    EXPECT_NE(inPart.find("cut off"), std::string::npos);
    ic->Validate();
    EXPECT_EQ(inPart, velmora::test::InterchangeState(*ic));
  }
}

TEST_F(EditCheck, ARowMadeInvalidAndValidAgain) {
  auto ic = Validated(kFile);
  const std::string before = velmora::test::InterchangeState(*ic);
  ic->UpdateRow(12, "DTM+137:2023021X:102");
  EXPECT_FALSE(ic->Rows[12]->Valid());
  EXPECT_FALSE(ic->Rows[12]->MessageBase->Valid);
  const std::string invalid = velmora::test::InterchangeState(*ic);
  ic->Validate();
  EXPECT_EQ(invalid, velmora::test::InterchangeState(*ic));
  ic->UpdateRow(12, "DTM+137:20230215:102");
  EXPECT_EQ(before, velmora::test::InterchangeState(*ic));
}

}  // namespace
