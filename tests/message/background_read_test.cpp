// Reading a large file for the viewer: its first part shown at once, checked as the whole file
// checks it, while the whole is read on another thread that can be stopped.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "edifact/job_control.h"
#include "message/interchange.h"
#include "message/interchange_file.h"
#include "support/interchange_state.h"
#include "support/interchange_suite.h"
#include "support/temp_dir.h"

using namespace velmora;
using namespace velmora::message;

namespace {

// Three ORDERS D.96A in one group, the second with a wrong count; one a line.
const char* const kFile =
    "UNA:+.? '\n"
    "UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'\n"
    "UNG+ORDERS+SENDER+RECEIVER+230214:1200+7+UN+D:96A'\n"
    "UNH+1+ORDERS:D:96A:UN'\n"
    "BGM+220+PO1+9'\n"
    "DTM+137:20230214:102'\n"
    "UNS+S'\n"
    "UNT+5+1'\n"
    "UNH+2+ORDERS:D:96A:UN'\n"
    "BGM+220+PO2+9'\n"
    "DTM+137:20230215:102'\n"
    "UNS+S'\n"
    "UNT+9+2'\n"
    "UNH+3+ORDERS:D:96A:UN'\n"
    "BGM+220+PO3+9'\n"
    "DTM+137:20230216:102'\n"
    "UNS+S'\n"
    "UNT+5+3'\n"
    "UNE+3+7'\n"
    "UNZ+1+1'\n";

// The first n lines of what InterchangeState gives: the rows' part.
std::string FirstLines(const std::string& state, int n) {
  std::istringstream in(state);
  std::string line, out;
  for (int i = 0; i < n && std::getline(in, line); ++i) out += line + '\n';
  return out;
}

class BackgroundRead : public velmora::test::tInterchangeSuite {
 protected:
  velmora::test::TempDir dir{"velmora_head_"};
};

TEST_F(BackgroundRead, TheFirstPartEndsAfterItsLastWholeMessageCheckedAsInTheWhole) {
  const std::string path = dir.File("three.edi");
  velmora::test::WriteFile(path, kFile);
  tInterchange whole(db, "");
  ReadInterchangeInto(whole, path);
  const std::string text = kFile;
  const struct {
    std::size_t maxBytes;
    int rows;  // rows of the first part: up to the last UNT in it
  } cases[] = {
      {text.find("DTM+137:20230216"), 13},  // in the third message: the first two
      {text.find("UNT+9+2") + 3, 8},        // in the second message's trailer: the first
      {text.size(), 20},                    // all of it: the whole file
      {text.size() + 100, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxBytes);
    tInterchange head(db, "");
    tFileLines lines;
    ReadInterchangeHead(head, path, c.maxBytes, &lines);
    ASSERT_EQ(head.Rows.Count(), c.rows);
    EXPECT_EQ(head.Filename, path);
    EXPECT_EQ(head.FileStamp, whole.FileStamp);
    EXPECT_EQ(lines.Rows.size(), static_cast<std::size_t>(c.rows));
    // Every row as the whole check leaves it (the second message's count included), and no
    // finding about the trailers that follow in the file.
    EXPECT_EQ(FirstLines(velmora::test::InterchangeState(head), c.rows),
              FirstLines(velmora::test::InterchangeState(whole), c.rows));
    EXPECT_TRUE(head.Findings.empty());
    EXPECT_EQ(head.Valid, c.rows == 8);  // the second message's count
  }
}

TEST_F(BackgroundRead, AJobAskedToStopEndsParseOrCheckAndOneLeftAloneReportsItsEnd) {
  const std::string path = dir.File("three.edi");
  velmora::test::WriteFile(path, kFile);
  {
    edifact::tJobControl job;
    tInterchange ic(db, "");
    ic.Job = &job;
    ReadInterchangeInto(ic, path);
    EXPECT_EQ(job.Permille(), 1000);
  }
  {
    edifact::tJobControl job;
    job.Stop();
    tInterchange ic(db, "");
    ic.Job = &job;
    EXPECT_THROW(ReadInterchangeInto(ic, path), edifact::tJobStopped);
  }
  {
    edifact::tJobControl job;
    tInterchange ic(db, "");
    ic.Parse(kFile);
    ic.Job = &job;
    job.Stop();
    EXPECT_THROW(ic.Validate(), edifact::tJobStopped);
  }
}

}  // namespace
