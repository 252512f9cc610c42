// The list writers: CSV, tab-separated text and JSON Lines of any list.

#include "tabrix/list_writers.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace velmora::tabrix;

namespace {

TEST(ListWriters, CsvQuotesOnlyWhatNeedsIt) {
  tTableOutput t;
  t.Columns = {"a", "b,c"};
  t.Rows = 2;
  const std::vector<std::vector<std::string>> cells = {{"plain", "x\"y"}, {"line\nbreak", ""}};
  t.Cell = [&](std::int64_t r, std::size_t c) { return cells[static_cast<std::size_t>(r)][c]; };
  std::ostringstream csv;
  WriteCsv(t, csv);
  EXPECT_EQ(csv.str(), "a,\"b,c\"\r\nplain,\"x\"\"y\"\r\n\"line\nbreak\",\r\n");
  std::ostringstream tsv, jsonl;
  WriteTsv(t, tsv);
  WriteJsonLines(t, jsonl);
  EXPECT_EQ(tsv.str(), "a\tb,c\nplain\tx\"y\nline\\nbreak\t\n");
  // An empty cell has no member in JSON Lines.
  EXPECT_EQ(jsonl.str(), "{\"a\":\"plain\",\"b,c\":\"x\\\"y\"}\n{\"a\":\"line\\nbreak\"}\n");
}

// Several tables in one stream: each named in a line before it, or in each JSON object; a stray
// byte in a cell is still valid JSON.
TEST(ListWriters, SeveralTablesInOneStream) {
  auto table = [](const char* name, std::string cell) {
    tTableOutput t;
    t.Name = name;
    t.Columns = {"a"};
    t.Rows = 1;
    t.Cell = [cell](std::int64_t, std::size_t) { return cell; };
    return t;
  };
  const std::vector<tTableOutput> tables = {table("ORDERS D.96A", "1"), table("INVOIC D.96A", "M\xFCller"),
                                            table("DESADV D.96A", "")};
  std::ostringstream csv, jsonl, one;
  WriteTables(tables, tTextFormat::tfCsv, csv);
  WriteTables(tables, tTextFormat::tfJsonLines, jsonl);
  WriteTables({tables[0]}, tTextFormat::tfTsv, one);
  EXPECT_EQ(csv.str(), "# ORDERS D.96A\na\r\n1\r\n\n# INVOIC D.96A\na\r\nM\xFCller\r\n\n# DESADV D.96A\na\r\n\r\n");
  EXPECT_EQ(jsonl.str(),
            "{\"Table\":\"ORDERS D.96A\",\"a\":\"1\"}\n{\"Table\":\"INVOIC D.96A\",\"a\":\"M\\u00fcller\"}\n"
            "{\"Table\":\"DESADV D.96A\"}\n");
  EXPECT_EQ(one.str(), "a\n1\n");
}

}  // namespace
