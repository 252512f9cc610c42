#pragma once

// Message tables of the ';'-separated directories: one record for the message's own
// segments and one for each segment group, each listing ids ("BGM", "SG3") with
// status and repetition.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "csv_fields.h"

namespace velmora::dircompile {

struct sTableItem {
  std::string Id;  // segment tag or "SGn"
  bool Mandatory = false;
  int Max = 1;
};

// The items of the message itself or of one group.
struct sBranch {
  int Line = 0;
  std::string Description;
  std::vector<sTableItem> Items;
};

// How a reader tells groups from segments and names its segments.
struct sTableNames {
  int (*GroupNumber)(std::string_view id);  // n of "SGn", or -1
  std::function<bool(const std::string&)> IsSegment;
  std::function<std::string(const std::string&)> SegmentName;
};

// The items of row: groups of id, status and repetition from field 2 on.
std::vector<sTableItem> ReadTableItems(const sTextFile& f, const sRow& row, const sTableNames& names);

// Adds the items of branch to msg under parent; a group is followed by its own items.
// used collects the groups met; a group missing from groups or met twice fails.
void AddBranch(const sTextFile& f, const sBranch& branch, const std::map<int, sBranch>& groups, std::set<int>& used,
               int parent, sMessage& msg, const sTableNames& names);

}  // namespace velmora::dircompile
