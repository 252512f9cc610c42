/*
 * Turns the id, status and repetition triples of a record into items, then flattens a message's
 * tree of groups into one depth-first entry list, in which each entry names its enclosing group's
 * entry by index.
 */
#include "message_table.h"

namespace velmora::dircompile {

std::vector<sTableItem> ReadTableItems(const sTextFile& f, const sRow& row, const sTableNames& names) {
  std::vector<sTableItem> items;
  for (std::size_t i = 2; i < row.Fields.size(); i += 3) {
    sTableItem item;
    item.Id = row.Fields[i];
    item.Mandatory = ParseStatus(f, row.Line, row.Fields[i + 1]);
    item.Max = ParseCount(row.Fields[i + 2]);
    if (item.Max <= 0) Fail(f, row.Line, "bad repetition \"" + row.Fields[i + 2] + "\"");
    // Only the form of a group id is checked here; whether the group is defined is left to
    // AddBranch, which has the map of groups.
    if (names.GroupNumber(item.Id) < 0 && !names.IsSegment(item.Id))
      Fail(f, row.Line, "unknown segment \"" + item.Id + "\"");
    items.push_back(std::move(item));
  }
  return items;
}

void AddBranch(const sTextFile& f, const sBranch& branch, const std::map<int, sBranch>& groups, std::set<int>& used,
               int parent, sMessage& msg, const sTableNames& names) {
  for (const sTableItem& item : branch.Items) {
    sMessageEntry e;
    e.Mandatory = item.Mandatory;
    e.Max = item.Max;
    e.Parent = parent;
    int group = names.GroupNumber(item.Id);
    if (group < 0) {
      e.Tag = item.Id;
      e.Description = names.SegmentName(item.Id);
      msg.Entries.push_back(std::move(e));
      continue;
    }
    auto members = groups.find(group);
    if (members == groups.end()) Fail(f, branch.Line, "group " + item.Id + " is not defined");
    // Marked before the recursion below, so a group that contains itself, directly or through
    // another, is caught instead of recursing forever.
    if (!used.insert(group).second) Fail(f, branch.Line, "group " + item.Id + " used twice");
    e.Group = group;
    e.Description = "Segment group " + std::to_string(group);
    // Taken before the push, so it is the group entry's own position: with BGM at 0 and SG1 at 1,
    // SG1's items get Parent 1.
    int index = static_cast<int>(msg.Entries.size());
    msg.Entries.push_back(std::move(e));
    AddBranch(f, members->second, groups, used, index, msg, names);
  }
}

}  // namespace velmora::dircompile
