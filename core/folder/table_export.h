#pragma once

// Writing tables to files: the text formats of tabrix/list_writers.h, a file per table, and
// SQLite databases. Every file goes through message::tFileReplacement (a new file beside the
// target renamed over it when complete; through links, keeping the mode).

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tabrix/list_writers.h"

namespace velmora::folder {

// The tables in a text format, a file each, named by TableFileName also when there is one
// table only, so that runs over parts of a folder (shards) write files that are joined by
// table; all of them replace their files, or none does. A FIFO or device (/dev/stdout) at path
// takes the tables as a stream does (tabrix::WriteTables). Raises message::tFileError.
void WriteTablesToFile(const std::vector<tabrix::tTableOutput>& tables, tabrix::tTextFormat format,
                       const std::string& path);
// The file of a table at path: its name (blanks and slashes as "_") before the extension
// ("out.csv" and "ORDERS D.96A": "out.ORDERS_D.96A.csv"), or after a name without one.
std::string TableFileName(const std::string& path, const std::string& table);

// JSON Lines written as the records come, a part of a table at a time (the records of some of
// its messages, with the columns of those), so that a run holds no more than a part: the bytes
// are those WriteTables or WriteTablesToFile write of the whole tables, each table's parts
// joined in the order they came, the tables in the order they first came. To a file per table
// (a path to a regular file or none), the records go into the files' replacements as they come;
// to a stream, a FIFO or a device, whose records are grouped by table and carry "Table" only when
// there are several, they wait in unlinked temporary files (in $TMPDIR) until Finish.
class tJsonLinesStream {
 public:
  // path: what WriteTablesToFile takes; empty: the stream given to Finish.
  explicit tJsonLinesStream(std::string path);
  ~tJsonLinesStream();
  tJsonLinesStream(const tJsonLinesStream&) = delete;
  tJsonLinesStream& operator=(const tJsonLinesStream&) = delete;

  // The records of a part of table t.Name. Raises message::tFileError.
  void Add(const tabrix::tTableOutput& t);
  std::size_t TableCount() const { return fTables.size(); }
  // Writes what waits (to out without a path) and puts every file in its place, all or none
  // as WriteFilesTogether does. Raises message::tFileError.
  void Finish(std::ostream& out);

 private:
  struct tTable;
  std::string fPath;
  bool fToStream = false;  // no file per table: every record waits for Finish
  std::vector<std::unique_ptr<tTable>> fTables;
};

// Whether a cell holds a number, as EDIFACT writes numeric data elements: an optional minus,
// digits with at most one decimal mark ('.' or ','), a digit on at least one side of it. No
// exponent, blank, plus sign or thousands separator; value gets the number.
bool CellNumber(const std::string& text, double& value);

// The tables in the long layout of a SQLite database, which holds any table whatever its
// columns and names (they are data, not identifiers):
//   messages(id, table_name, file, type, release, detail)  a row per record of every table:
//       the table's name, the file the record is from (its "Path" column; NULL for groups),
//       the message type and release and the detail path, taken from the table's name
//       ("INVOIC D.96A Detail/SG25": INVOIC, D.96A, Detail/SG25; detail NULL for messages)
//   cells(message_id, column, value, number)  a row per non-empty cell: the column's name,
//       the text, and the text as a REAL when CellNumber holds (NULL otherwise)
// with indexes on cells(column) and cells(message_id).
// Without append: a new database written beside path and renamed over it when complete (a
// FIFO or device is refused); nothing is left beside it when anything fails. With append and
// a database at path: the tables are added to it in one transaction, rolled back when anything
// fails (ids go on from those there). Raises std::runtime_error with SQLite's text, or
// message::tFileError.
void WriteSqlite(const std::vector<tabrix::tTableOutput>& tables, const std::string& path, bool append = false);

}  // namespace velmora::folder
