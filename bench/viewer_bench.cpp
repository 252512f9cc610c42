// The viewer on large files, beside velmora-cli check of the same file in the same run:
// time from start to the first painted rows (release database, the first rows read and
// checked, trees, grid), then to the whole file shown (read and checked on another thread),
// peak memory (also as a multiple of the file's size), and scrolling from the first to the
// last row a page at a time.
//   build/release/bench/velmora_viewer_bench [SIZE_MB ...]     (default: 10 100)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "interchange_generator.h"
#include "message/interchange.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

struct tRun {
  double seconds = 0;
  long peakKB = 0;
};

// velmora-cli check FILE in a child process: wall time and its peak resident memory.
tRun CheckInChild(const std::string& cli, const std::string& file) {
  QElapsedTimer t;
  t.start();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execl(cli.c_str(), cli.c_str(), "check", "--max-size", "0", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  return {static_cast<double>(t.nsecsElapsed()) / 1e9, ru.ru_maxrss};
}

// This process from nothing loaded to painted rows, then scrolling; peak memory in a child
// so that every size starts from an empty process.
void ViewerInChild(const std::string& file, int pipeFd) {
  QElapsedTimer t;
  t.start();
  gui::FontAndStyle().Load();
  gui::tGlobalSetting::Setting().SetRootName("Velmora");
  gui::RowColorSettings();
  edifact::tEDIFact db;
  db.LoadFromMemoryOnDemand(EmbeddedDataFile(), EmbeddedDataReleaseStarts(),
                            EmbeddedDataTexts());  // as the main window
  gui::TfEDIFileViewer w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.Init(&db);
  w.ShowFile(QString::fromStdString(file));
  w.LoadPendingFile();
  w.AdjustScreenToFontSize();
  w.grab();  // paints the visible rows
  const double first = static_cast<double>(t.nsecsElapsed()) / 1e9;
  // A large file goes on being read and checked on another thread: until it shows whole.
  if (w.Frame()->Loading()) {
    QEventLoop wait;
    w.Frame()->OnLoadEnded = [&](gui::TfFrameFileViewer::tLoadEnd) { wait.quit(); };
    wait.exec();
  }
  w.grab();
  const double whole = static_cast<double>(t.nsecsElapsed()) / 1e9;

  QTableView* dg = w.Frame()->dg;
  QScrollBar* bar = dg->verticalScrollBar();
  if (std::getenv("VELMORA_BENCH_DEBUG"))
    std::fprintf(stderr, "rows %d, scroll range %d, viewport %dx%d, visible %d\n", dg->model()->rowCount(),
                 bar->maximum(), dg->viewport()->width(), dg->viewport()->height(), dg->isVisible());
  const int page = std::max(bar->pageStep(), 1);
  double slowest = 0;
  int pages = 0;
  QElapsedTimer scroll;
  scroll.start();
  // Every page would take hours on 4 million rows: 400 steps spread evenly from top to bottom.
  const int steps = 400;
  for (int i = 0; i <= steps; ++i) {
    QElapsedTimer one;
    one.start();
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / steps));
    dg->viewport()->grab();  // paints the rows now visible
    slowest = std::max(slowest, static_cast<double>(one.nsecsElapsed()) / 1e6);
    ++pages;
  }
  const double scrollSeconds = static_cast<double>(scroll.nsecsElapsed()) / 1e9;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // An edit of a segment in the last message, checked again as the viewer's row editor does.
  double editMs = 0, trailerMs = 0, wholeMs = 0;
  if (message::tInterchange* ic = w.Frame()->Interchange(); ic && ic->Rows.Count() > 2) {
    const int row = ic->Rows.Count() - 3;  // before the last UNT and UNZ
    QElapsedTimer edit;
    edit.start();
    ic->UpdateRow(row, ic->Rows[row]->Text + "1");
    editMs = static_cast<double>(edit.nsecsElapsed()) / 1e6;
    // An edit of an envelope row (the last message's trailer, given its text again) checks
    // the envelope of the whole file again.
    edit.restart();
    ic->UpdateRow(row + 1, ic->Rows[row + 1]->Text);
    trailerMs = static_cast<double>(edit.nsecsElapsed()) / 1e6;
    // What the edit cost while every edit checked the whole file.
    edit.restart();
    ic->Validate();
    wholeMs = static_cast<double>(edit.nsecsElapsed()) / 1e6;
  }
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%f %f %ld %f %f %d %d %f %f %f\n", first, whole, ru.ru_maxrss,
                              scrollSeconds, slowest, pages, page, editMs, trailerMs, wholeMs);
  if (write(pipeFd, line, static_cast<std::size_t>(n)) != n) _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10, 100};
  const std::string cli = (fs::path(argv[0]).parent_path() / ".." / "cli" / "velmora-cli").string();

  std::printf("%6s %10s %10s %8s %10s %10s %10s %8s %8s %10s %10s %10s %10s %10s\n", "MB", "check s", "rows s", "ratio",
              "whole s", "check MB", "viewer MB", "ratio", "x file", "scroll s", "worst ms", "edit ms", "UNT ms",
              "whole ms");
  for (int mb : sizes) {
    const fs::path file =
        fs::temp_directory_path() / ("velmora_viewer_" + std::to_string(getpid()) + "_" + std::to_string(mb) + ".edi");
    double fileMB = 0;
    {
      const std::string data = bench::GenerateOrdersInterchange(static_cast<std::size_t>(mb) * 1000000);
      std::FILE* f = std::fopen(file.c_str(), "wb");
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
      fileMB = static_cast<double>(data.size()) / (1024.0 * 1024.0);
    }
    std::fflush(stdout);
    const tRun check = CheckInChild(cli, file.string());
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int qargc = 1;
      QApplication app(qargc, argv);
      ViewerInChild(file.string(), fds[1]);
      _exit(0);
    }
    close(fds[1]);
    char buf[256] = {};
    const ssize_t got = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    fs::remove(file);
    double first = 0, whole = 0, scrollSeconds = 0, slowest = 0, editMs = 0, trailerMs = 0, wholeMs = 0;
    long peak = 0;
    int pages = 0, page = 0;
    if (got <= 0 || std::sscanf(buf, "%lf %lf %ld %lf %lf %d %d %lf %lf %lf", &first, &whole, &peak, &scrollSeconds,
                                &slowest, &pages, &page, &editMs, &trailerMs, &wholeMs) != 10) {
      std::fprintf(stderr, "viewer run failed for %d MB\n", mb);
      return 1;
    }
    std::printf("%6d %10.2f %10.2f %8.2f %10.2f %10.0f %10.0f %8.2f %8.1f %10.2f %10.1f %10.1f %10.1f %10.1f\n", mb,
                check.seconds, first, first / check.seconds, whole, check.peakKB / 1024.0, peak / 1024.0,
                static_cast<double>(peak) / check.peakKB, peak / 1024.0 / fileMB, scrollSeconds, slowest, editMs,
                trailerMs, wholeMs);
  }
  return 0;
}
