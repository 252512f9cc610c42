#pragma once

// Writing tables to files: the text formats of tabrix/list_writers.h, a file per table or all in
// one, and SQLite databases. Every file goes through message::tFileReplacement (a new file beside
// the target renamed over it when complete; through links, keeping the mode).

#include <string>
#include <vector>

#include "tabrix/list_writers.h"

namespace velmora::folder {

// The tables in a text format at path. One table, or a FIFO or device (/dev/stdout) that takes
// the tables as a stream does (tabrix::WriteTables): path itself. Several: a file each, named
// by TableFileName; all of them replace their files, or none does. Raises message::tFileError.
void WriteTablesToFile(const std::vector<tabrix::tTableOutput>& tables, tabrix::tTextFormat format,
                       const std::string& path);
// The file of one of several tables at path: its name (blanks and slashes as "_") before the
// extension ("out.csv" and "ORDERS D.96A": "out.ORDERS_D.96A.csv"), or after a name without one.
std::string TableFileName(const std::string& path, const std::string& table);
// One table per output (named by it, all columns text) in a new database written beside path
// and renamed over it when complete (a FIFO or device is refused); nothing is left beside it
// when anything fails. Raises std::runtime_error with SQLite's text, or message::tFileError.
void WriteSqlite(const std::vector<tabrix::tTableOutput>& tables, const std::string& path);

}  // namespace velmora::folder
