#pragma once

// Writing lists out as text: CSV (RFC 4180), tab-separated text and JSON Lines. A table is seen
// through tTableOutput: its column names and a cell text for every row and column, so that any
// list (a message table, a detail table, a group list, a grid's rows) writes the same way.
// The SQLite databases and the writing of files are the folder library's (folder/table_export.h).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tabrix {

class tTabrixListBase;

struct tTableOutput {
  std::string Name;  // the table's name ("ORDERS D.96A")
  std::vector<std::string> Columns;
  std::int64_t Rows = 0;
  std::function<std::string(std::int64_t row, std::size_t column)> Cell;
  // When set, every cell of a row at once, as views valid until the next call (empty for an
  // empty cell): the same texts as Cell, for tables of many columns and few values a row.
  std::function<void(std::int64_t row, std::vector<std::string_view>& cells)> RowCells;
  // When set, makes a RowCells of its own for each thread that writes rows: a large table is
  // then written in chunks of rows made on several threads (the list is only read).
  std::function<std::function<void(std::int64_t, std::vector<std::string_view>&)>()> NewRowReader;
};

// The list's fields as columns: the visible ones in their visible order, or all of them in
// list order. Cells are the values' texts (empty for null), times as ISO 8601. The output
// borrows the list.
tTableOutput ListOutput(const std::string& name, const tTabrixListBase& list, bool allColumns);

enum class tTextFormat : std::uint8_t { tfCsv, tfTsv, tfJsonLines };

// Fields that hold a separator, a double quote or a line break are quoted, quotes doubled;
// lines end with CR LF.
void WriteCsv(const tTableOutput& t, std::ostream& out);
// Tab-separated: tabs, line breaks and backslashes in values written as \t, \n, \r and \\.
void WriteTsv(const tTableOutput& t, std::ostream& out);
// One JSON object per row, the column names as keys in column order (edifact::AppendJsonQuoted),
// each with its text; an empty cell has no member. Records are complete on their own, so that
// the records of runs over parts of a folder, whose tables have columns of their own, join by
// putting the lines together. With withTable, a first member "Table" names the table, so that
// several tables can share one stream.
void WriteJsonLines(const tTableOutput& t, std::ostream& out, bool withTable = false);
// One table in the format; withTable: one of several in one JSON Lines stream.
void WriteTable(const tTableOutput& t, tTextFormat format, std::ostream& out, bool withTable = false);
// The tables in one stream: several with each one's name in a line of its own before it ("# ORDERS
// D.96A", a blank line between tables), or in JSON Lines, in each object.
void WriteTables(const std::vector<tTableOutput>& tables, tTextFormat format, std::ostream& out);

}  // namespace velmora::tabrix
