#include "message/text_row.h"

#include <algorithm>

#include "edifact/segment_definition.h"
#include "message/cloned_segment.h"

namespace velmora::message {

tTextRow::tTextRow() = default;
tTextRow::~tTextRow() = default;

tClonedSegmentDefinition* tTextRow::ClonedSegmentDefinition() {
  if (!fClonedSegmentDefinition || fClonedSegmentDefinition->SegmentDefinition != Segment)
    fClonedSegmentDefinition = std::make_unique<tClonedSegmentDefinition>(Segment, this);
  return fClonedSegmentDefinition.get();
}

void tTextRow::InitDummy(const edifact::tSegmentDefinition* aSD) {
  fClonedSegmentDefinition.reset();
  Segment = aSD;
  Text = aSD ? aSD->Tag() : std::string();
  fClonedSegmentDefinition = std::make_unique<tClonedSegmentDefinition>(Segment, this);
}

std::string tTextRow::Tag() const { return Segment ? Segment->Tag() : fTag; }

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

tTextRow* tOwnedTextRows::Add(std::unique_ptr<tTextRow> row) {
  tTextRow* p = row.get();
  fOwned.push_back(std::move(row));
  fItems.push_back(p);
  return p;
}

tTextRow* tOwnedTextRows::New() {
  if (fUsedInBlock == kBlockSize) {
    fBlocks.push_back(std::make_unique_for_overwrite<tTextRow[]>(kBlockSize));
    fUsedInBlock = 0;
  }
  tTextRow* p = &fBlocks.back()[fUsedInBlock++];
  fItems.push_back(p);
  return p;
}

void tOwnedTextRows::ClearData() {
  fItems.clear();
  fOwned.clear();
  fBlocks.clear();
  fUsedInBlock = kBlockSize;
}

tChange* tChanges::Add(std::unique_ptr<tChange> change) {
  fItems.push_back(std::move(change));
  return fItems.back().get();
}

}  // namespace velmora::message
