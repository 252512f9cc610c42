#include "message/cloned_message.h"

#include "edifact/message_definition.h"

namespace velmora::message {

using edifact::tMessageSection;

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

int tClonedMessageEntry::Max() const { return ME ? ME->Max : 1; }

void tClonedMessageDefinition::ClearData() {
  fItems.clear();
  MessageDefinition = nullptr;
}

void tClonedMessageDefinition::CopyFrom(const edifact::tMessageDefinition* from) {
  ClearData();
  MessageDefinition = from;
  if (!from) return;

  const std::size_t n = from->Entries.size();
  std::vector<std::unique_ptr<tClonedMessageEntry>> nodes;
  nodes.reserve(n + 4);
  for (const auto& me : from->Entries) {
    auto node = std::make_unique<tClonedMessageEntry>();
    node->ME = &me;
    node->Level = me.Level;
    node->Description = me.Name();
    nodes.push_back(std::move(node));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto& me = from->Entries[i];
    if (me.fParent >= 0 && static_cast<std::size_t>(me.fParent) < n) {
      tClonedMessageEntry* parent = nodes[static_cast<std::size_t>(me.fParent)].get();
      nodes[i]->Parent = parent;
      parent->Childs.push_back(nodes[i].get());
    }
  }

  // Section nodes, each inserted before the first node of its section.
  tClonedMessageEntry* sections[4] = {};
  static const char* const kSectionNames[4] = {"", "Header", "Detail", "Summary"};
  bool anySection = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    tClonedMessageEntry* node = nodes[i].get();
    if (!node->ME) continue;  // a section node just inserted
    const int sec = static_cast<int>(node->ME->Section);
    if (sec < 1 || sec > 3) continue;
    if (!sections[sec]) {
      auto sn = std::make_unique<tClonedMessageEntry>();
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

  auto root = std::make_unique<tClonedMessageEntry>();
  root->Message = this;
  root->Description = from->Name();
  root->Level = -1;
  for (int sec = 1; sec <= 3; ++sec) {
    if (!sections[sec]) continue;
    sections[sec]->Parent = root.get();
    root->Childs.push_back(sections[sec]);
  }
  nodes.insert(nodes.begin(), std::move(root));

  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i]->ListIndex = static_cast<int>(i);
    nodes[i]->Level += 1;
    for (std::size_t k = 0; k < nodes[i]->Childs.size(); ++k) nodes[i]->Childs[k]->ChildIndex = static_cast<int>(k);
  }
  fItems = std::move(nodes);
}

tClonedMessageEntry* tClonedMessageDefinition::GetHeader() const { return fItems.size() < 2 ? nullptr : fItems[1].get(); }

tClonedMessageEntry* tClonedMessageDefinition::GetDetail() const {
  const tClonedMessageEntry* root = Root();
  return root && root->Childs.size() >= 2 ? root->Childs[1] : nullptr;
}

tClonedMessageEntry* tClonedMessageDefinition::GetSummary() const {
  const tClonedMessageEntry* root = Root();
  return root && root->Childs.size() >= 3 ? root->Childs[2] : nullptr;
}

}  // namespace velmora::message
