#include "message/text_row.h"

#include "edifact/message_definition.h"
#include "edifact/segment_definition.h"
#include "message/cloned_message.h"
#include "message/cloned_segment.h"
#include "message/error_text.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace velmora::message {

// Defined here, where tClonedSegmentDefinition is a complete type: the unique_ptr member cannot
// delete what the header only declares.
tTextRow::tTextRow() = default;
tTextRow::~tTextRow() = default;

void tTextRow::Reset() {
  // As a new row, keeping the strings' memory.
  Text.clear();
  fTag.clear();
  Error.clear();
  Findings.clear();
  Interchange = nullptr;
  Segment = nullptr;
  ClonedMessageEntry = nullptr;
  MessageIdx = -1;
  InterchangeIdx = 0;
  MessageBase = nullptr;
  VisInfo.Reset();
  Controls = {};
  fClonedSegmentDefinition.reset();
}

// A pointer handed out earlier dangles when Segment has changed and this is called again, because
// the old copy is replaced.
tClonedSegmentDefinition* tTextRow::ClonedSegmentDefinition() {
  if (!fClonedSegmentDefinition || fClonedSegmentDefinition->SegmentDefinition != Segment) {
    fClonedSegmentDefinition = std::make_unique<tClonedSegmentDefinition>(Segment, this);
    fClonedSegmentDefinition->Refill();
  }
  return fClonedSegmentDefinition.get();
}

bool tTextRow::HasClonedSegmentDefinition() const {
  return fClonedSegmentDefinition && fClonedSegmentDefinition->SegmentDefinition == Segment;
}

void tTextRow::InitDummy(const edifact::tSegmentDefinition* aSD) {
  fClonedSegmentDefinition.reset();
  Segment = aSD;
  Text = aSD ? aSD->Tag() : std::string();
  // Made for the new Segment at once, so a later ClonedSegmentDefinition finds a match and returns
  // this copy without calling Refill.
  fClonedSegmentDefinition = std::make_unique<tClonedSegmentDefinition>(Segment, this);
}

void tTextRow::AddFinding(tFinding f) {
  f.Row = InterchangeIdx;
  if (f.IsError()) AppendMessage(f.Text, Error.Edit());
  Findings.push_back(std::move(f));
}

std::string tTextRow::Tag() const {
  return Segment ? Segment->Tag() : fTag.str();
}

std::string tTextRow::MessageSelector() const {
  if (VisInfo.IsChildSelector) {
    // Masters are earlier rows, so the chain ends; the guard only protects against misuse.
    const tTextRow* m = VisInfo.MasterRow;
    const std::string master =
        m && m != this && m->InterchangeIdx < InterchangeIdx ? m->MessageSelector() : std::string();
    return master + "," + VisInfo.Selection.str();
  }
  return VisInfo.IsSelector ? VisInfo.Selection.str() : std::string();
}

int tTextRow::ME_Index(bool FollowSelector) const {
  // Goes up one step only: the master is asked without FollowSelector, so a master that is itself
  // a child selector answers with its own entry.
  if (FollowSelector && VisInfo.IsChildSelector && VisInfo.MasterRow && VisInfo.MasterRow != this)
    return VisInfo.MasterRow->ME_Index(false);
  return ClonedMessageEntry && ClonedMessageEntry->ME ? ClonedMessageEntry->ME->Index : 0;
}

// ---- tVisInfo

bool tVisInfo::SameLoop(const tVisInfo* vis, int Level) const {
  if (!vis) return false;
  // At level 0 there are no counters to compare, so any two rows share the loop.
  if (Level <= 0) return true;
  const auto n = static_cast<std::size_t>(Level);
  // Loops 1,2,3 and 1,2,5 are the same loop at level 2 but not at level 3; a row with fewer
  // counters than Level never matches.
  if (Loops.size() < n || vis->Loops.size() < n) return false;
  return std::equal(Loops.begin(), Loops.begin() + Level, vis->Loops.begin());
}

// Loops 1 and 2 with Iteration 3 give ":1:2  #3".
std::string tVisInfo::LevelStr(bool WithIterator) const {
  std::string s;
  for (int loop : Loops) s += ":" + std::to_string(loop);
  if (WithIterator && Iteration > 0) s += "  #" + std::to_string(Iteration);
  return s;
}

std::string tVisInfo::CardinalityStr() const {
  switch (Cardinality) {
    case carStructure:
      return "-";
    case carMaster:
      return "1";
    case carSelector:
      if (IsChildSelector)
        return (MasterRow ? MasterRow->VisInfo.Selection.str() : std::string()) + " csel " + std::to_string(Iteration);
      return "sel " + std::to_string(Iteration);
    case carMulti:
      return "*";
    default:
      return "?";
  }
}

// Looks at every row, since a list may hold rows in any order.
int tTextRows::FirstIndex() const {
  if (fItems.empty()) return -1;
  int idx = fItems.front()->InterchangeIdx;
  for (const tTextRow* r : fItems) idx = std::min(idx, r->InterchangeIdx);
  return idx;
}

int tTextRows::LastIndex() const {
  if (fItems.empty()) return -1;
  int idx = fItems.front()->InterchangeIdx;
  for (const tTextRow* r : fItems) idx = std::max(idx, r->InterchangeIdx);
  return idx;
}

bool tTextRows::HasContent(std::string_view aContent) const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [&](const tTextRow* r) { return r->Text.find(aContent) != std::string::npos; });
}

// NewList keeps what it already holds. It must be a different list, because adding to the list
// being walked would invalidate the iteration.
void tTextRows::Filter(const tClonedMessageEntry* cme, tTextRows& NewList) const {
  for (tTextRow* r : fItems)
    if (r->ClonedMessageEntry == cme) NewList.Add(r);
}

bool tTextRows::HasDuplicateSelector() const {
  // Lists are short (rows of one node in one loop): compared pair by pair; sorting pointers
  // keeps large ones fast too.
  const std::size_t n = fItems.size();
  if (n <= 8) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view a = fItems[i]->VisInfo.Selection;
      if (a.empty()) continue;
      for (std::size_t j = i + 1; j < n; ++j)
        if (fItems[j]->VisInfo.Selection == a) return true;
    }
    return false;
  }
  static thread_local std::vector<std::string_view> sel;  // kept for its memory
  sel.clear();
  for (const tTextRow* r : fItems)
    if (!r->VisInfo.Selection.empty()) sel.push_back(r->VisInfo.Selection);
  std::sort(sel.begin(), sel.end());
  return std::adjacent_find(sel.begin(), sel.end()) != sel.end();
}

tTextRow* tOwnedTextRows::Add(std::unique_ptr<tTextRow> row) {
  tTextRow* p = row.get();
  fOwned.push_back(std::move(row));
  fItems.push_back(p);
  return p;
}

// Takes the next slot of the first block with room, from fFill on. The row's address stays fixed
// while the list grows, because new blocks are added and existing ones are never moved.
tTextRow* tOwnedTextRows::New() {
  while (fFill < fBlocks.size() && fBlocks[fFill].Used == fBlocks[fFill].Capacity) ++fFill;
  if (fFill == fBlocks.size()) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    // The first block holds 64 rows and each further one twice the rows of the one before, until
    // the size reaches 2 MiB and stays there.
    const std::size_t bytes =
        fBlocks.empty() ? 64 * sizeof(tTextRow) : std::min(kHuge, 2 * fBlocks.back().Capacity * sizeof(tTextRow));
    tBlock b;
    // Rounds down: 2 MiB need not be a multiple of the row size, and the rest at the end stays
    // unused.
    b.Capacity = bytes / sizeof(tTextRow);
    if (bytes == kHuge) {
      b.Memory = std::aligned_alloc(kHuge, kHuge);
#ifdef MADV_HUGEPAGE
      if (b.Memory) ::madvise(b.Memory, kHuge, MADV_HUGEPAGE);
#endif
    } else {
      b.Memory = std::aligned_alloc(alignof(tTextRow), bytes);
    }
    if (!b.Memory) throw std::bad_alloc();
    fBlocks.push_back(b);
  }
  tBlock& b = fBlocks[fFill];
  tTextRow* p = static_cast<tTextRow*>(b.Memory) + b.Used;
  // Slots below Made already hold a constructed row from before a recycle; constructing over it
  // would leak its strings. Made grows only when a slot is used for the first time.
  if (b.Used < b.Made) {
    p->Reset();
  } else {
    new (p) tTextRow();
    ++b.Made;
  }
  ++b.Used;
  fItems.push_back(p);
  return p;
}

void tOwnedTextRows::ClearData() {
  Recycle();
  for (tBlock& b : fBlocks) {
    auto* rows = static_cast<tTextRow*>(b.Memory);
    // Runs to Made, not Used: Recycle has just set Used to 0, but the rows are still constructed
    // and own memory.
    for (std::size_t i = 0; i < b.Made; ++i) rows[i].~tTextRow();
    std::free(b.Memory);
  }
  fBlocks.clear();
}

// Rows taken over through Add are freed here; only those in blocks are kept for New.
void tOwnedTextRows::Recycle() {
  fItems.clear();
  fOwned.clear();
  for (tBlock& b : fBlocks) b.Used = 0;
  fFill = 0;
}

tTextRow* tOwnedTextRows::NewAt(int index) {
  tTextRow* row = New();
  std::rotate(fItems.begin() + index, fItems.end() - 1, fItems.end());
  return row;
}

void tOwnedTextRows::Remove(int index, int count) {
  fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
}

// ---- tTextRowsPerLoop

void tTextRowsPerLoop::AppendOrCreateNew(tTextRow* NewRow, int Level, bool CheckLastOnly) {
  const int n = Count();
  for (int i = CheckLastOnly && n > 0 ? n - 1 : 0; i < n; ++i) {
    tTextRow* last = (*this)[i].Last();
    if (last && last->VisInfo.SameLoop(&NewRow->VisInfo, Level)) {
      // The sublist ends where the next one starts, or at the end of the array for the last one.
      const std::size_t end =
          i + 1 < n ? static_cast<std::size_t>(fStarts[static_cast<std::size_t>(i) + 1]) : fRows.size();
      if (end == fRows.size()) {  // the last sublist: the usual case
        fRows.push_back(NewRow);
        return;
      }
      fRows.insert(fRows.begin() + static_cast<std::ptrdiff_t>(end), NewRow);
      // The sublists behind the insertion move up by one. With starts 0,2 and five rows, a row
      // added to the first sublist goes in at index 2 and the starts become 0,3.
      for (std::size_t k = static_cast<std::size_t>(i) + 1; k < fStarts.size(); ++k) ++fStarts[k];
      return;
    }
  }
  // A sublist is created together with its first row, so none is ever empty.
  fStarts.push_back(static_cast<int>(fRows.size()));
  fRows.push_back(NewRow);
}

int tTextRowsPerLoop::MaxChildCount() const {
  int m = 0;
  for (int i = 0; i < Count(); ++i) m = std::max(m, (*this)[i].Count());
  return m;
}

// ---- tChanges

void tChanges::ClearUndoEd() {
  // Frees the undone changes, so pointers to them dangle; pointers to the remaining ones stay
  // valid, as only their owners move within the list.
  std::erase_if(fItems, [](const std::unique_ptr<tChange>& c) { return c->Undoed; });
}

int tChanges::ReDoCount() const {
  return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& c) { return c->Undoed; }));
}

tChange* tChanges::Add(std::unique_ptr<tChange> change) {
  fItems.push_back(std::move(change));
  return fItems.back().get();
}

}  // namespace velmora::message
