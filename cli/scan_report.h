#pragma once

// What velmora-cli table tells of the folder scan: every file or folder it skipped, one line
// each on standard error as the scan finds it, and the exit code that follows from them.

#include <functional>
#include <iosfwd>

#include "folder/file_cache.h"

namespace velmora::cli {

// Sets cache.OnSkipped to print "velmora-cli table: skipped [folder ]PATH: REASON" on err
// (the path shown as folder::ShownPath shows it); beforeLine runs before each line (to clear
// a progress line). The cache must not outlive err.
void ReportSkipped(folder::tCache& cache, std::ostream& err, std::function<void()> beforeLine);

// The exit code of a table run that would end with code: 1 instead of 0 when the scan skipped
// anything, so that a script sees an incomplete table; a failure (2) stays.
int ExitCodeAfterScan(const folder::tCache& cache, int code);

}  // namespace velmora::cli
