#pragma once

// What a folder table shows: which list (the messages or the records of one detail), which of
// its rows (a filter), in which order, grouped or not, with which aggregates, and which columns.
// velmora-cli table, the folder window and saved views hold one tTableQuery each and show what
// Apply gives; the writers of tabrix/list_writers.h and folder/table_export.h take its Output.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tabrix/list_writers.h"
#include "tabrix/tabrix_types.h"

namespace velmora::tabrix {
class tGroupList;
class tTabrixListBase;
}  // namespace velmora::tabrix

namespace velmora::folder {

class tMsgRecList;
class tTabrix_Messages;

// A query that does not fit its table. qpDetail and qpField name what the table lacks ("no
// field \"X\"", also for a field a filter names), so that other tables may still fit; qpFilter
// is a filter that does not parse or cannot be evaluated, with the filter language's message.
struct tTableQueryError : std::runtime_error {
  enum tPart : std::uint8_t { qpDetail, qpFilter, qpField };
  tTableQueryError(tPart part, const std::string& text) : std::runtime_error(text), Part(part) {}
  tPart Part;
};

struct tTableSortKey {
  std::string Field;  // a field name (TTabrixFieldInfoList::ByName, case-insensitive)
  bool Descending = false;
};

// The result of a query on one table: the list shown, and what it took to make it.
class tTableView {
 public:
  tTableView() = default;
  ~tTableView();
  tTableView(const tTableView&) = delete;
  tTableView& operator=(const tTableView&) = delete;
  tTableView(tTableView&&) noexcept;
  tTableView& operator=(tTableView&&) noexcept;

  // The table's name: the message type ("ORDERS D.96A"), then the detail path when the query
  // names one ("INVOIC D.96A Detail/SG25").
  const std::string& Name() const { return fName; }
  // The message table, the detail records or the groups of either (borrowed, or owned here).
  tabrix::tTabrixListBase& Shown() const { return *fShown; }
  bool Grouped() const { return fGroups != nullptr; }
  // The list as columns and cells: the fields the query's AllColumns asks for (all of them
  // always for groups, whose aggregates are fields of their own). Detail records that are not
  // grouped name the file of their message first, in a column "Path". Borrows this view.
  tabrix::tTableOutput Output() const;

 private:
  friend struct tTableQuery;
  std::string fName;
  std::unique_ptr<tMsgRecList> fDetails;  // the detail records of every message (not owned by it)
  std::unique_ptr<tabrix::tGroupList> fGroups;
  bool fAllColumns = false;
  tabrix::tTabrixListBase* fShown = nullptr;  // borrowed
};

struct tTableQuery {
  // The message type whose tables are shown: "ORDERS" (every release) or "ORDERS D.96A";
  // empty: every type. Tables of messages of no known type are never shown.
  std::string Type;
  // The path of a detail of the table (tTabrix_Messages_Parameter::fDetails, "Detail/SG25"):
  // its records of every message, in message order, instead of the messages; empty: the
  // messages themselves.
  std::string Detail;
  // A filter language expression over the fields of that list; empty: every row.
  std::string Filter;
  // The sort keys, first the most significant; empty: the list's order.
  std::vector<tTableSortKey> Sort;
  // The fields grouped by, in order; empty: no grouping. Grouping sorts by them.
  std::vector<std::string> Group;
  // What each group shows of a field besides the fields grouped by; only with Group. A field
  // aggregated is made visible.
  std::vector<std::pair<std::string, tabrix::TTabrixGroupFunction>> Aggregates;
  // All columns in list order, or (false) the visible ones in their visible order.
  bool AllColumns = false;

  // Whether the query's Type selects the table (by its message type).
  bool Selects(const tTabrix_Messages& table) const;
  // The query on the table: the detail records gathered, then filtered, sorted and grouped.
  // The filter and sort order are set on the list (and its field infos, which the table's
  // detail shares), as a grid showing it would set them. Raises tTableQueryError in that
  // order: an unknown detail (naming those there are), a filter that does not parse, a field
  // the filter names that the list lacks, a filter that cannot be evaluated, another unknown
  // field.
  tTableView Apply(tTabrix_Messages& table) const;
};

}  // namespace velmora::folder
