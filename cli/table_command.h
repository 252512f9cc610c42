#pragma once

// velmora-cli table: the messages of a folder (or of a list of files) as tables.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "edifact/edifact.h"

namespace velmora::cli {

// The options of `table` as the command line gives them, each value still the text typed
// (RunTable reads them and names what is wrong); an option not given is empty.
struct tTableArguments {
  std::optional<std::string> FilesFrom, Since, Max, Pre, Post, MaxInstances, Group, Columns, Format, Threads, MaxSize;
  std::string Dir, Mask = "*", Content, Type, Detail, Filter, Out;
  bool Sub = false;
  bool NulSeparated = false;  // -0: the list of --files-from - is separated by NUL bytes
  bool Append = false;        // --append: add to the SQLite database of --out
  std::vector<std::string> CompositeGroups, Sort, Aggregates;  // each given, in order
};

// Runs `table`; dataFile: the directory data to use instead of the built-in one (empty for
// that). Returns the exit code: 0; 1 when the scan skipped a file or folder, or a table was
// skipped (a detail or field it lacks), each told in a line on err, and the rest was written;
// 2 for a bad argument, a folder that is missing or cannot be read, an expression that does
// not parse, every table skipped or output that cannot be written, each told in one line on err.
int RunTable(const tTableArguments& args, const std::string& dataFile, std::istream& in, std::ostream& out,
             std::ostream& err);
// The same on a database loaded already (borrowed; its releases may be read on demand).
int RunTable(const tTableArguments& args, edifact::tEDIFact& db, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace velmora::cli
