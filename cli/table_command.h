#pragma once

// velmora-cli table: the messages of a folder (or of a list of files) as tables.

#include <iosfwd>
#include <string>
#include <vector>

#include "edifact/edifact.h"

namespace velmora::cli {

// Runs `table` with the arguments after the command name; dataFile: the directory data to
// use instead of the built-in one (empty for that). Returns the exit code: 0, or 2 for a bad
// argument, a missing folder, a file that could not be read or an expression that does not
// parse, each told in one line on err.
int RunTable(const std::vector<std::string>& args, const std::string& dataFile, std::istream& in, std::ostream& out,
             std::ostream& err);
// The same on a database loaded already (borrowed; its releases may be read on demand).
int RunTable(const std::vector<std::string>& args, edifact::tEDIFact& db, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace velmora::cli
