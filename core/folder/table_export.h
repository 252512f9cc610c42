#pragma once

// Writing tables out: CSV (RFC 4180), tab-separated text, JSON Lines and SQLite databases.
// A table is seen through tTableOutput: its column names and a cell text for every row and
// column, so that any Tabrix list (a message table, a detail table, a group list) writes the
// same way.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::tabrix {
class tTabrixListBase;
class TTabrixFieldInfo;
}  // namespace velmora::tabrix

namespace velmora::folder {

struct tTableOutput {
  std::string Name;  // the table's name ("ORDERS D.96A")
  std::vector<std::string> Columns;
  std::int64_t Rows = 0;
  std::function<std::string(std::int64_t row, std::size_t column)> Cell;
};

// The list's fields as columns: the visible ones in their visible order, or all of them in
// list order. Cells are the values' texts (empty for null).
tTableOutput ListOutput(const std::string& name, const tabrix::tTabrixListBase& list, bool allColumns);

// Fields that hold a separator, a double quote or a line break are quoted, quotes doubled;
// lines end with CR LF.
void WriteCsv(const tTableOutput& t, std::ostream& out);
// Tab-separated: tabs, line breaks and backslashes in values written as \t, \n, \r and \\.
void WriteTsv(const tTableOutput& t, std::ostream& out);
// One JSON object per row, the column names as keys in column order; with withTable, a first
// member "Table" names the table, so that several tables can share one stream.
void WriteJsonLines(const tTableOutput& t, std::ostream& out, bool withTable = false);
// One table per output (named by it, all columns text) in a new database written beside path
// and renamed over it when complete (message::tFileReplacement: through links, keeping the
// mode; a FIFO or device is refused); nothing is left beside it when anything fails. Raises
// std::runtime_error with SQLite's text, or message::tFileError.
void WriteSqlite(const std::vector<tTableOutput>& tables, const std::string& path);

}  // namespace velmora::folder
