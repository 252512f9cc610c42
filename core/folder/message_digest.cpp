#include "folder/message_digest.h"

#include <algorithm>

#include "edifact/composite_definition.h"
#include "edifact/message_definition.h"
#include "edifact/segment_definition.h"
#include "message/cloned_message.h"
#include "message/cloned_segment.h"
#include "message/interchange.h"
#include "message/message.h"

namespace velmora::folder {

const edifact::tSegmentEntry* tMessageDigest::EntryOf(const tDigestRow& r, const tDigestValue& v) const {
  return &SegmentOf(r)->Entries[v.Entry];
}

const edifact::tCompositeElement* tMessageDigest::ComponentOf(const tDigestRow& r, const tDigestValue& v) const {
  if (v.Component == tDigestValue::kNoComponent) return nullptr;
  return &EntryOf(r, v)->Composite->Components[v.Component];
}

void tMessageDigest::ForQualifiedValues(
    const tDigestRow& r, const edifact::tCompositeDefinition* cd, const edifact::tCompositeElement* selector,
    const std::function<void(const edifact::tCompositeElement*, const std::string&, std::string_view)>& put) const {
  const std::span<const tDigestValue> values = ValuesOf(r);
  std::string qualifier;
  // The values of one composite entry after the other.
  for (std::size_t a = 0, z = 0; a < values.size(); a = z) {
    const std::uint16_t entry = values[a].Entry;
    for (z = a; z < values.size() && values[z].Entry == entry; ++z) {
    }
    if (values[a].Component == tDigestValue::kNoComponent || EntryOf(r, values[a])->Composite != cd) continue;
    qualifier.clear();
    for (std::size_t i = a; i < z; ++i)
      if (ComponentOf(r, values[i]) == selector) qualifier.assign(TextOf(values[i]));
    if (qualifier.empty()) continue;
    for (std::size_t i = a; i < z; ++i) {
      const edifact::tCompositeElement* ce = ComponentOf(r, values[i]);
      if (ce != selector) put(ce, qualifier, TextOf(values[i]));
    }
  }
}

std::size_t tMessageDigest::Bytes() const {
  return sizeof(*this) + Description.capacity() + Rows.capacity() * sizeof(tDigestRow) +
         Nodes.capacity() * sizeof(tDigestNode) + NodeRows.capacity() * sizeof(std::uint32_t) +
         Values.capacity() * sizeof(tDigestValue) + Segments.capacity() * sizeof(Segments[0]) + Text.capacity();
}

const tSlotLayout::tSlots& tSlotLayout::Of(const edifact::tSegmentDefinition* sd) {
  auto [it, added] = fLayouts.try_emplace(sd);
  if (added) {
    tSlots& s = it->second;
    for (const edifact::tSegmentEntry& se : sd->Entries) {
      s.First.push_back(s.Count);
      if (se.Composite)
        s.Count += static_cast<std::uint32_t>(se.Composite->Components.size());
      else
        s.Count += 1;
    }
  }
  return it->second;
}

tMessageDigester::tMessageDigester() = default;
tMessageDigester::~tMessageDigester() = default;

std::uint16_t tMessageDigester::SegmentIndex(const edifact::tSegmentDefinition* sd) {
  if (!sd) return tDigestRow::kNoSegment;
  const auto it = std::find(fSegments.begin(), fSegments.end(), sd);
  if (it != fSegments.end()) return static_cast<std::uint16_t>(it - fSegments.begin());
  if (fSegments.size() >= tDigestRow::kNoSegment) return tDigestRow::kNoSegment;
  fSegments.push_back(sd);
  return static_cast<std::uint16_t>(fSegments.size() - 1);
}

void tMessageDigester::AddRow(message::tTextRow* row) {
  tDigestRow& r = fRows.emplace_back();
  const std::string selector = row->MessageSelector();
  r.SelectorStart = static_cast<std::uint32_t>(fText.size());
  r.SelectorLength = static_cast<std::uint32_t>(selector.size());
  fText += selector;
  r.MEIndex = row->ME_Index(true);
  const auto& loops = row->VisInfo.Loops;
  r.Loop = loops.empty() ? 1 : loops[loops.size() - 1];
  r.FirstValue = static_cast<std::uint32_t>(fValueList.size());
  r.Segment = SegmentIndex(row->Segment);
  if (r.Segment == tDigestRow::kNoSegment) return;
  auto& copy = fValues[row->Segment];
  if (!copy) {
    copy = std::make_unique<message::tClonedSegmentDefinition>(row->Segment, row);
    copy->WithLookupText = false;
  }
  copy->MessageRow = row;
  copy->FillValues();
  const auto& entries = copy->Entries;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    auto add = [&](const std::string& text, std::size_t component) {
      if (text.empty() || fValueList.size() - r.FirstValue >= 0xFFFF) return;
      fValueList.push_back({static_cast<std::uint32_t>(fText.size()), static_cast<std::uint32_t>(text.size()),
                            static_cast<std::uint16_t>(e), static_cast<std::uint16_t>(component)});
      fText += text;
    };
    if (entries[e].ClonedComposite) {
      const auto& elements = entries[e].ClonedComposite->Elements;
      for (std::size_t c = 0; c < elements.size(); ++c) add(elements[c]->Text, c);
    } else if (entries[e].ClonedElement) {
      add(entries[e].ClonedElement->Text, tDigestValue::kNoComponent);
    }
  }
  r.ValueCount = static_cast<std::uint16_t>(fValueList.size() - r.FirstValue);
}

std::unique_ptr<tMessageDigest> tMessageDigester::Digest(const message::tMessage& m) {
  auto d = std::make_unique<tMessageDigest>();
  d->Description = m.Description();
  d->Release = m.Release;
  d->Definition = m.ClonedMessageDefinition->MessageDefinition;
  d->IsVDA = m.Interchange && m.Interchange->IsVDA;
  fRows.clear();
  fValueList.clear();
  fSegments.clear();
  fNodeRows.clear();
  fNodes.clear();
  fText.clear();

  // The rows of the nodes that have a segment entry, in the message's row order.
  const std::size_t count = static_cast<std::size_t>(m.Rows.Count());
  fIndex.assign(count, -1);
  auto counts = [](const message::tClonedMessageEntry* node) {
    return node->ME && node->ME->Segment && !node->MessageRows.Empty();
  };
  auto inMessage = [count](const message::tTextRow* row) {
    return row->MessageIdx >= 0 && static_cast<std::size_t>(row->MessageIdx) < count;
  };
  const auto& made = m.ClonedMessageDefinition->Made();
  for (const auto& node : made) {
    if (!counts(node.get())) continue;
    for (const message::tTextRow* row : node->MessageRows)
      if (inMessage(row)) fIndex[static_cast<std::size_t>(row->MessageIdx)] = 0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (fIndex[i] < 0) continue;
    fIndex[i] = static_cast<std::int32_t>(fRows.size());
    AddRow(m.Rows[static_cast<int>(i)]);
  }
  d->MessageRows = fRows.size();
  if (m.Interchange && m.Interchange->UNB) {
    d->UNB = static_cast<int>(fRows.size());
    AddRow(m.Interchange->UNB);
  }
  if (m.Interchange && m.Interchange->UNZ) {
    d->UNZ = static_cast<int>(fRows.size());
    AddRow(m.Interchange->UNZ);
  }
  for (const auto& node : made) {
    if (!counts(node.get())) continue;
    tDigestNode& n = fNodes.emplace_back();
    n.ME = node->ME;
    n.PerLoop = node->TextRowsPerLoop.MaxChildCount();
    n.FirstRow = static_cast<std::uint32_t>(fNodeRows.size());
    for (const message::tTextRow* row : node->MessageRows)
      if (inMessage(row))
        fNodeRows.push_back(static_cast<std::uint32_t>(fIndex[static_cast<std::size_t>(row->MessageIdx)]));
    n.RowCount = static_cast<std::uint32_t>(fNodeRows.size()) - n.FirstRow;
  }
  d->Rows.assign(fRows.begin(), fRows.end());
  d->Values.assign(fValueList.begin(), fValueList.end());
  d->Segments.assign(fSegments.begin(), fSegments.end());
  d->NodeRows.assign(fNodeRows.begin(), fNodeRows.end());
  d->Nodes.assign(fNodes.begin(), fNodes.end());
  d->Text.assign(fText);
  return d;
}

}  // namespace velmora::folder
