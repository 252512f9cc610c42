// Reading a large file for the viewer: its first part shown at once, checked as the whole file
// checks it, while the whole is read on another thread that can be stopped.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>

#include "edifact/job_control.h"
#include "message/interchange.h"
#include "message/interchange_file.h"
#include "message/piecewise_check.h"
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

// Checking a file in pieces on threads: a job stopped before gets no pass started; stopped
// at a window, every thread ends within a window or two and the check says so, its findings,
// layout and encoding as they were. Left alone, it reports its end.
TEST_F(BackgroundRead, AStoppedPiecewiseCheckEndsPromptlyAndKeepsWhatItHeld) {
  // 20,000 messages (about 1.7 MB), cut into pieces of 64 KB.
  std::string bytes = "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+230214:1200+1'";
  for (int m = 1; m <= 20000; ++m)
    bytes += "UNH+" + std::to_string(m) + "+ORDERS:D:96A:UN'BGM+220+PO" + std::to_string(m) +
             "+9'DTM+137:20230214:102'UNS+S'UNT+5+" + std::to_string(m) + "'\n";
  bytes += "UNZ+20000+1'";
  auto makeCheck = [&](edifact::tJobControl& job) {
    tPiecewiseCheck check(db, "");
    check.Threads = 4;
    check.PieceBytes = 64 * 1024;
    check.WindowRows = 40;
    check.Job = &job;
    check.Findings.push_back(tFinding());  // what an earlier run left
    check.Findings.back().Text = "before";
    return check;
  };
  {
    edifact::tJobControl job;
    job.Stop();
    tPiecewiseCheck check = makeCheck(job);
    int passes = 0;
    EXPECT_THROW(check.Run(
                     bytes, [&](int) { ++passes; }, [](int, const auto&, const auto&) {}),
                 edifact::tJobStopped);
    EXPECT_EQ(passes, 0);
  }
  {
    using namespace std::chrono;
    edifact::tJobControl job;
    tPiecewiseCheck check = makeCheck(job);
    std::atomic<int> windows{0}, afterStop{0};
    steady_clock::time_point stopped;
    EXPECT_THROW(check.Run(
                     bytes, [](int) {},
                     [&](int, const tPiecewiseCheck::tPiece&, const tInterchange&) {
                       if (job.StopAsked()) ++afterStop;
                       if (++windows == 20) {
                         stopped = steady_clock::now();
                         job.Stop();
                       }
                     }),
                 edifact::tJobStopped);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - stopped).count(), 100);
    EXPECT_LE(afterStop.load(), 4);  // a window each of the other threads, at most
    ASSERT_EQ(check.Findings.size(), 1u);
    EXPECT_EQ(check.Findings[0].Text, "before");
    EXPECT_EQ(check.Encoding_Load, ediEnc_Auto);
    EXPECT_LT(job.Permille(), 900);
  }
  {
    edifact::tJobControl job;
    tPiecewiseCheck check = makeCheck(job);
    int pieces = 0;
    check.Run(
        bytes, [&](int n) { pieces = n; }, [](int, const auto&, const auto&) {});
    EXPECT_GT(pieces, 20);
    EXPECT_TRUE(check.Findings.empty());
    EXPECT_EQ(job.Permille(), 1000);
  }
}

}  // namespace
