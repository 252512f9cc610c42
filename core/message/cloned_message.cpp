#include "message/cloned_message.h"

#include <algorithm>

#include "edifact/message_definition.h"
#include "edifact/segment_definition.h"

namespace velmora::message {

tClonedType tClonedMessageEntry::ClonedType() const {
  if (Message) return metMessage;
  if (ME && ME->Segment) return metSegment;
  if (ME && ME->SegmentGroup > 0) return metSegmentGroup;
  return metSection;
}

std::string tClonedMessageEntry::Name() const {
  switch (ClonedType()) {
    case metSegment:
      return ME->Segment->Tag();
    case metSegmentGroup:
      return "SG" + std::to_string(ME->SegmentGroup);
    default:
      return "?";
  }
}

int tClonedMessageEntry::Max() const {
  return ME ? ME->Max : 1;
}

// ---- tClonedShape

namespace {

// The shape is drafted as linked nodes first, since section nodes are inserted in between,
// and numbered when complete.
struct tDraftNode {
  const edifact::tMessageEntry* ME = nullptr;
  std::string Description;
  tDraftNode* Parent = nullptr;
  std::vector<tDraftNode*> Childs;
  int Level = 0;
  int Index = 0;
};
using tDraft = std::vector<std::unique_ptr<tDraftNode>>;

// One node per table entry, linked to its parent entry.
tDraft DraftEntries(const edifact::tMessageDefinition& from) {
  const std::size_t n = from.Entries.size();
  tDraft nodes;
  nodes.reserve(n + 4);
  for (const auto& me : from.Entries) {
    auto node = std::make_unique<tDraftNode>();
    node->ME = &me;
    node->Level = me.Level;
    node->Description = me.Name();
    nodes.push_back(std::move(node));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto& me = from.Entries[i];
    if (me.fParent >= 0 && static_cast<std::size_t>(me.fParent) < n) {
      tDraftNode* parent = nodes[static_cast<std::size_t>(me.fParent)].get();
      nodes[i]->Parent = parent;
      parent->Childs.push_back(nodes[i].get());
    }
  }
  return nodes;
}

// The section (1 header, 2 detail, 3 summary) of every entry. Tables that mark none (most of
// the older ones, and all without UNS): the header runs up to the first top-level UNS; with
// two, the first opens the detail and the second the summary; a single UNS stands alone in
// the detail and opens the summary after it (so that matching, which takes the sections by
// position, reaches the rows after a UNS+S). In a table that marks some, an unmarked entry
// belongs to the section before it.
std::vector<int> EntrySections(const edifact::tMessageDefinition& from) {
  const std::size_t n = from.Entries.size();
  std::vector<int> sections(n, 0);
  bool marked = false;
  for (const auto& me : from.Entries) marked = marked || (me.Section != edifact::tMessageSection::undef);
  std::vector<std::size_t> uns;
  if (!marked)
    for (std::size_t i = 0; i < n; ++i) {
      const auto& me = from.Entries[i];
      if (me.Level == 0 && me.Segment && me.Segment->Tag() == "UNS") uns.push_back(i);
    }
  for (std::size_t i = 0, current = 1; i < n; ++i) {
    int sec = static_cast<int>(from.Entries[i].Section);
    if (!marked) {
      sec = 1;
      if (uns.size() == 1) sec = i < uns[0] ? 1 : i == uns[0] ? 2 : 3;
      if (uns.size() >= 2) sec = i < uns[0] ? 1 : i < uns[1] ? 2 : 3;
    } else if (sec < 1 || sec > 3) {
      sec = static_cast<int>(current);
    }
    current = static_cast<std::size_t>(sec);
    sections[i] = sec;
  }
  return sections;
}

// Inserts each section node before the first node of its section and puts the top-level
// entries under it; from the first section node on, every node is one level deeper. Then
// the message's root above the sections, at the front.
void InsertSectionsAndRoot(const edifact::tMessageDefinition& from, tDraft& nodes) {
  const std::vector<int> effective = EntrySections(from);
  tDraftNode* sections[4] = {};
  static const char* const kSectionNames[4] = {"", "Header", "Detail", "Summary"};
  bool anySection = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    tDraftNode* node = nodes[i].get();
    if (!node->ME) continue;  // a section node just inserted
    const int sec = effective[static_cast<std::size_t>(node->ME - from.Entries.data())];
    if (!sections[sec]) {
      auto sn = std::make_unique<tDraftNode>();
      sn->Description = kSectionNames[sec];
      sections[sec] = sn.get();
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), std::move(sn));
      anySection = true;
      ++i;
    }
    if (!node->Parent) {
      node->Parent = sections[sec];
      sections[sec]->Childs.push_back(node);
    }
    if (anySection) node->Level += 1;
  }

  auto root = std::make_unique<tDraftNode>();
  root->Description = from.Name();
  root->Level = -1;
  for (int sec = 1; sec <= 3; ++sec) {
    if (!sections[sec]) continue;
    sections[sec]->Parent = root.get();
    root->Childs.push_back(sections[sec]);
  }
  nodes.insert(nodes.begin(), std::move(root));
}

// The finished nodes, numbered in draft order, with their links as positions.
std::vector<tClonedShape::tNode> NumberedNodes(const tDraft& draft) {
  for (std::size_t i = 0; i < draft.size(); ++i) draft[i]->Index = static_cast<int>(i);
  std::vector<tClonedShape::tNode> nodes(draft.size());
  for (std::size_t i = 0; i < draft.size(); ++i) {
    const tDraftNode& t = *draft[i];
    tClonedShape::tNode& s = nodes[i];
    s.ME = t.ME;
    s.Description = t.Description;
    s.Parent = t.Parent ? t.Parent->Index : -1;
    s.Level = t.Level + 1;
    s.Max = t.ME ? t.ME->Max : 1;
    for (std::size_t k = 0; k < t.Childs.size(); ++k) {
      s.Childs.push_back(t.Childs[k]->Index);
      nodes[static_cast<std::size_t>(t.Childs[k]->Index)].ChildIndex = static_cast<int>(k);
    }
  }
  // In pre-order a subtree runs up to the next node at its level or above.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    std::size_t end = i + 1;
    while (end < nodes.size() && nodes[end].Level > nodes[i].Level) end = static_cast<std::size_t>(nodes[end].End);
    nodes[i].End = static_cast<int>(end);
  }
  return nodes;
}

}  // namespace

tClonedShape::tClonedShape(const edifact::tMessageDefinition* from) : MessageDefinition(from) {
  if (!from) return;
  for (const auto& e : from->Entries)
    if (e.Segment && e.Mandatory && e.Segment->Tag() == "UNS") ++MandatoryUNS;
  tDraft draft = DraftEntries(*from);
  InsertSectionsAndRoot(*from, draft);
  Nodes = NumberedNodes(draft);
  for (int i = 0; i < Count(); ++i)
    if (const auto* me = Nodes[static_cast<std::size_t>(i)].ME; me && me->Segment && me->Segment->Tag() == "UNS")
      UNSNodes.push_back(i);
  NumberSegments();
}

void tClonedShape::NumberSegments() {
  for (const tNode& node : Nodes) {
    if (!node.ME) continue;
    const edifact::tSegmentDefinition* segment = node.ME->Segment;  // a packed record: read, not referred to
    if (segment) fSegments.push_back(segment);
  }
  std::sort(fSegments.begin(), fSegments.end());
  fSegments.erase(std::unique(fSegments.begin(), fSegments.end()), fSegments.end());
  fWords = (fSegments.size() + 63) / 64;
  fReach.assign(Nodes.size() * fWords, 0);
  for (std::size_t i = 0; i < Nodes.size(); ++i) {
    if (!Nodes[i].ME || !Nodes[i].ME->Segment) continue;
    const auto n = static_cast<std::size_t>(SegmentNumber(Nodes[i].ME->Segment));
    for (int a = static_cast<int>(i); a >= 0; a = Nodes[static_cast<std::size_t>(a)].Parent)
      fReach[static_cast<std::size_t>(a) * fWords + n / 64] |= std::uint64_t{1} << (n % 64);
  }
}

int tClonedShape::SegmentNumber(const edifact::tSegmentDefinition* segment) const {
  const auto it = std::lower_bound(fSegments.begin(), fSegments.end(), segment);
  return it != fSegments.end() && *it == segment ? static_cast<int>(it - fSegments.begin()) : -1;
}

// ---- tClonedMessageDefinition

void tClonedMessageEntry::Reset() {
  Message = nullptr;
  Parent = nullptr;
  Childs.clear();
  Description.clear();
  ME = nullptr;
  MessageRows.Clear();
  TextRowsPerLoop.ClearData();
  Error.clear();
  Loop = 0;
  MaxLoop = 0;
  ListIndex = 0;
  ChildIndex = 0;
  Level = 0;
}

void tClonedMessageDefinition::ReleaseNodes() {
  auto& spare = Pool ? *Pool : fSpare;
  for (auto& node : fItems) {
    if (static_cast<std::size_t>(node->ListIndex) < fByIndex.size())
      fByIndex[static_cast<std::size_t>(node->ListIndex)] = nullptr;
    node->Reset();
    spare.push_back(std::move(node));
  }
  // A message without its tree keeps nothing of it: a file of many messages holds many.
  std::vector<std::unique_ptr<tClonedMessageEntry>>().swap(fItems);
  std::vector<tClonedMessageEntry*>().swap(fByIndex);
  fComplete = false;
}

void tClonedMessageDefinition::ClearData() {
  ReleaseNodes();
  fShape.reset();
  MessageDefinition = nullptr;
}

void tClonedMessageDefinition::CopyFrom(const edifact::tMessageDefinition* from) {
  ClearData();
  MessageDefinition = from;
  if (from) CopyFrom(std::make_shared<const tClonedShape>(from));
}

void tClonedMessageDefinition::CopyFrom(std::shared_ptr<const tClonedShape> shape) {
  ClearData();
  if (!shape) return;
  MessageDefinition = shape->MessageDefinition;
  if (shape->Nodes.empty()) return;
  fShape = std::move(shape);
  // The root and the section nodes always exist.
  for (int c : fShape->Nodes[0].Childs) Node(c);
}

tClonedMessageEntry* tClonedMessageDefinition::Node(int i) const {
  if (!fShape || i < 0 || i >= fShape->Count()) return nullptr;
  if (fComplete) return fItems[static_cast<std::size_t>(i)].get();
  if (fByIndex.size() != static_cast<std::size_t>(fShape->Count()))
    fByIndex.assign(static_cast<std::size_t>(fShape->Count()), nullptr);
  if (tClonedMessageEntry* made = fByIndex[static_cast<std::size_t>(i)]) return made;

  const tClonedShape::tNode& s = fShape->Nodes[static_cast<std::size_t>(i)];
  tClonedMessageEntry* parent = s.Parent >= 0 ? Node(s.Parent) : nullptr;
  std::unique_ptr<tClonedMessageEntry> node;
  auto& spare = !fSpare.empty() || !Pool ? fSpare : *Pool;
  if (spare.empty()) {
    node = std::make_unique<tClonedMessageEntry>();
  } else {
    node = std::move(spare.back());
    spare.pop_back();
  }
  node->ME = s.ME;
  node->Description = s.Description;
  node->ListIndex = i;
  node->ChildIndex = s.ChildIndex;
  node->Level = s.Level;
  node->Parent = parent;
  if (i == 0) node->Message = const_cast<tClonedMessageDefinition*>(this);
  tClonedMessageEntry* p = node.get();
  if (parent) {
    auto& childs = parent->Childs;
    childs.insert(std::upper_bound(childs.begin(), childs.end(), i,
                                   [](int idx, const tClonedMessageEntry* c) { return idx < c->ListIndex; }),
                  p);
  }
  fByIndex[static_cast<std::size_t>(i)] = p;
  if (fItems.empty() || fItems.back()->ListIndex < i) {  // rows come in list order mostly
    fItems.push_back(std::move(node));
  } else {
    const auto pos =
        std::lower_bound(fItems.begin(), fItems.end(), i,
                         [](const std::unique_ptr<tClonedMessageEntry>& e, int idx) { return e->ListIndex < idx; });
    fItems.insert(pos, std::move(node));
  }
  return p;
}

const std::vector<std::unique_ptr<tClonedMessageEntry>>& tClonedMessageDefinition::All() const {
  if (fComplete || !fShape) return fItems;
  for (int i = 0; i < fShape->Count(); ++i) Node(i);
  // Every node exists now: the children lists are complete and in order.
  fComplete = true;
  return fItems;
}

tClonedMessageEntry* tClonedMessageDefinition::GetHeader() const {
  return Count() < 2 ? nullptr : Node(1);
}

tClonedMessageEntry* tClonedMessageDefinition::GetDetail() const {
  if (!fShape) return nullptr;
  const auto& childs = fShape->Nodes[0].Childs;
  return childs.size() >= 2 ? Node(childs[1]) : nullptr;
}

tClonedMessageEntry* tClonedMessageDefinition::GetSummary() const {
  if (!fShape) return nullptr;
  const auto& childs = fShape->Nodes[0].Childs;
  return childs.size() >= 3 ? Node(childs[2]) : nullptr;
}

}  // namespace velmora::message
