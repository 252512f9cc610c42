/*
 * Prints skipped paths through the cache's callback during the scan, then derives the exit code
 * from the cache's own list of them.
 */
#include "scan_report.h"

#include <ostream>
#include <utility>

namespace velmora::cli {

void ReportSkipped(folder::tCache& cache, std::ostream& err, std::function<void()> beforeLine) {
  // An empty beforeLine is allowed.
  cache.OnSkipped = [&err, beforeLine = std::move(beforeLine)](const folder::tSkippedPath& skipped) {
    if (beforeLine) beforeLine();
    err << "velmora-cli table: skipped " << skipped.Text() << "\n";
  };
}

int ExitCodeAfterScan(const folder::tCache& cache, int code) {
  return code == 0 && !cache.Skipped().empty() ? 1 : code;
}

}  // namespace velmora::cli
