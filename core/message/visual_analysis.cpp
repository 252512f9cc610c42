// The visual analysis of a validated message: rows per loop, group and segment brackets,
// selectors and child selectors, from which the views draw levels, brackets and cardinality.

#include <algorithm>
#include <utility>

#include "edifact/message_definition.h"
#include "message/interchange.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

// Definition level of a node: 0 for top-level entries, one more per group.
int LevelOf(const tClonedMessageEntry* node) {
  return node->ME->Level;
}

void Mark(tTextRow* row, tLevelArray<tVisualLevelInfo> tVisInfo::*which, int p, tVisualLevelInfo v) {
  auto& marks = row->VisInfo.*which;
  if (p >= 0 && static_cast<std::size_t>(p) < marks.size()) marks[static_cast<std::size_t>(p)] = v;
}

// True when two rows of list attached to the same node carry the same non-empty selection;
// such nodes are collected in bad.
void CollectDuplicateSelections(const tTextRowsSpan& list, const tClonedMessageEntry* except,
                                std::vector<const tClonedMessageEntry*>& bad) {
  static thread_local std::vector<std::pair<const tClonedMessageEntry*, std::string_view>> sel;
  sel.clear();
  for (const tTextRow* r : list)
    if (r->ClonedMessageEntry && r->ClonedMessageEntry != except && !r->VisInfo.Selection.empty())
      sel.emplace_back(r->ClonedMessageEntry, r->VisInfo.Selection);
  std::sort(sel.begin(), sel.end());
  for (std::size_t i = 1; i < sel.size(); ++i)
    if (sel[i] == sel[i - 1]) bad.push_back(sel[i].first);
}

using tMade = std::vector<std::unique_ptr<tClonedMessageEntry>>;

// Every row starts without marks, its selection read.
void ResetVisInfo(const tTextRows& rows, const tUNA& una) {
  for (tTextRow* row : rows) {
    tVisInfo& v = row->VisInfo;
    v.Visual.assign(v.Loops.size(), visNone);
    v.VisualSeg.assign(v.Loops.size(), visNone);
    v.Indent = static_cast<int>(v.Loops.size()) - 1;
    v.SelectorStart = v.SelectorEnd = 0;
    v.IsSelector = v.IsChildSelector = v.Tag = false;
    v.MasterRow = nullptr;
    v.Iteration = 0;
    static thread_local std::string selection;  // kept for its memory
    una.SelectorText(row->Text, selection);
    v.Selection = selection;
  }
}

// Rows per loop: each node with a definition entry collects the rows of its subtree per
// iteration of its parent. Only nodes with rows in their subtree take part; they exist
// already (Made).
void CollectRowsPerLoop(const tTextRows& rows, const tMade& made) {
  for (const auto& node : made) node->TextRowsPerLoop.ClearData();

  for (tTextRow* row : rows)
    for (tClonedMessageEntry* n = row->ClonedMessageEntry; n && n->ME; n = n->Parent) {
      n->TextRowsPerLoop.AppendOrCreateNew(row, LevelOf(n), true);
    }
}

// Group and segment brackets.
void MarkBrackets(const tMade& made) {
  for (const auto& node : made) {
    const tTextRowsPerLoop& loops = node->TextRowsPerLoop;
    if (loops.Empty()) continue;
    const int p = LevelOf(node.get());
    // Group brackets over the rows of one parent iteration.
    if (loops.MaxChildCount() >= 2) {
      for (int i = 0; i < loops.Count(); ++i) {
        const tTextRowsSpan sub = loops[i];
        if (sub.Count() == 1) {
          Mark(sub.First(), &tVisInfo::Visual, p, visStartEnd);
          continue;
        }
        for (tTextRow* r : sub) Mark(r, &tVisInfo::Visual, p, visLine);
        Mark(sub.First(), &tVisInfo::Visual, p, visStart);
        Mark(sub.Last(), &tVisInfo::Visual, p, visEnd);
      }
    }
    // Segment brackets over all rows of the node.
    if (loops.TotalCount() >= 2) {
      for (int i = 0; i < loops.Count(); ++i)
        for (tTextRow* r : loops[i]) Mark(r, &tVisInfo::VisualSeg, p, visLine);
      Mark(loops.FirstRow(), &tVisInfo::VisualSeg, p, visStart);
      Mark(loops.LastRow(), &tVisInfo::VisualSeg, p, visEnd);
    }
  }
}

// Selectors: occurrences of a segment told apart by short, distinct qualifiers. Before the
// subtree rows are collected, a node's MessageRows are the rows attached to it.
void MarkSelectors(const tMade& made) {
  for (const auto& node : made) {
    if (node->ClonedType() != metSegment) continue;
    const tTextRows& rows = node->MessageRows;
    if (rows.Count() <= 1) {
      for (tTextRow* r : rows) r->VisInfo.Cardinality = carMaster;
      continue;
    }
    std::size_t longest = 0;
    for (const tTextRow* r : rows) longest = std::max(longest, utf8::CharCount(r->VisInfo.Selection));
    if (longest > 4 || rows.HasDuplicateSelector()) {
      for (tTextRow* r : rows) r->VisInfo.Cardinality = carMulti;
      continue;
    }
    for (int i = 0; i < node->TextRowsPerLoop.Count(); ++i)
      for (tTextRow* r : node->TextRowsPerLoop[i]) {
        tVisInfo& v = r->VisInfo;
        v.Cardinality = carSelector;
        v.IsSelector = true;
        v.IsChildSelector = false;
        v.MasterRow = nullptr;
        v.Iteration = i;
        const int tagLen = static_cast<int>(utf8::CharCount(r->fTag));
        v.SelectorStart = tagLen + 1;
        v.SelectorEnd = tagLen + static_cast<int>(utf8::CharCount(v.Selection)) + 2;
      }
  }
}

// Child selectors: rows of a parent iteration told apart through a selector row X that
// occurs once per iteration.
void MarkChildSelectors(const tTextRows& rows, const tClonedMessageDefinition& tree) {
  const tMade& made = tree.Made();
  for (std::size_t xi = 0; xi < made.size(); ++xi) {
    const auto& xp = made[xi];
    tClonedMessageEntry* x = xp.get();
    if (x->MessageRows.Empty() || !x->ME || x->ME->Max > 1 || x->TextRowsPerLoop.Count() <= 1) continue;
    const tVisInfo& first = x->MessageRows.First()->VisInfo;
    if (!first.IsSelector || first.IsChildSelector) continue;
    tClonedMessageEntry* parent = x->Parent;
    if (!parent) continue;
    const tTextRowsPerLoop& sublists = x->ME->Max == 1 ? parent->TextRowsPerLoop : x->TextRowsPerLoop;
    if (sublists.Empty()) continue;

    // Every other node with rows in the parent's subtree (pre-order: a contiguous range).
    static thread_local std::vector<tClonedMessageEntry*> ys;  // kept for its memory
    ys.clear();
    const int subtreeEnd = tree.Shape()->Nodes[static_cast<std::size_t>(parent->ListIndex)].End;
    for (const auto& y : made)
      if (y->ListIndex > parent->ListIndex && y->ListIndex < subtreeEnd && y.get() != x && !y->MessageRows.Empty())
        ys.push_back(y.get());
    if (ys.empty()) continue;
    static thread_local std::vector<const tClonedMessageEntry*> bad;
    bad.clear();
    for (int i = 0; i < sublists.Count(); ++i) CollectDuplicateSelections(sublists[i], x, bad);
    std::erase_if(ys, [&](const tClonedMessageEntry* y) { return std::find(bad.begin(), bad.end(), y) != bad.end(); });
    if (ys.empty()) continue;

    // Masters: the nearest earlier row attached to X, not searching the message's first row.
    tTextRow* master = nullptr;
    for (int i = 0; i < rows.Count(); ++i) {
      tTextRow* r = rows[i];
      if (r->ClonedMessageEntry == x) {
        if (i > 0) master = r;
        continue;
      }
      if (!r->ClonedMessageEntry || std::find(ys.begin(), ys.end(), r->ClonedMessageEntry) == ys.end()) continue;
      tVisInfo& v = r->VisInfo;
      v.Cardinality = carSelector;
      v.IsChildSelector = true;
      v.MasterRow = master;
      v.Iteration = master ? master->VisInfo.Iteration : 0;
    }
  }
}

}  // namespace

void tMessageValidateStruct::VisualAnalysis() {
  static const tUNA kDefaults;
  const tInterchange* ic = Rows.Empty() ? nullptr : Rows.First()->Interchange;
  const tUNA& una = ic && ic->UNA ? *ic->UNA : kDefaults;
  const tClonedMessageDefinition& tree = *ClonedMessageDefinition;
  ResetVisInfo(Rows, una);
  CollectRowsPerLoop(Rows, tree.Made());
  MarkBrackets(tree.Made());
  MarkSelectors(tree.Made());
  MarkChildSelectors(Rows, tree);
}

}  // namespace velmora::message
