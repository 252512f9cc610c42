#pragma once

// velmora-cli as a function: the options, the commands and the database they need.

#include <iosfwd>
#include <string>
#include <vector>

#include "edifact/edifact.h"

namespace velmora::cli {

// Runs velmora-cli on args (argv after the program name), reading in (table --files-from -)
// and writing to out and err; returns the exit code. database, when given, is used instead of
// the built-in data (borrowed; its releases may be read on demand); --data still loads its file.
int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                   edifact::tEDIFact* database = nullptr);

}  // namespace velmora::cli
