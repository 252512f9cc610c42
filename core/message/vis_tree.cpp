/*
 * Maps tree nodes to image numbers and label texts, from the arguments alone and without state.
 */
#include "message/vis_tree.h"

#include "edifact/message_definition.h"
#include "message/cloned_message.h"

namespace velmora::message {

// Each level owns three consecutive images; a marked invalid group gives 3 * 1 + 2 = 5. Without
// Mark, valid is ignored.
int InterchangeTreeImage(tInterchangeTreeLevel level, bool valid, bool Mark) {
  const int base = 3 * static_cast<int>(level);
  if (!Mark) return base;
  return base + (valid ? 1 : 2);
}

std::string MessageTreeText(const tClonedMessageEntry& node, bool isVDA) {
  const tClonedType type = node.ClonedType();
  if (type == metMessage || type == metSection || !node.ME) return node.Description;
  std::string s = type == metSegmentGroup && isVDA ? node.ME->Description() : node.Name();
  s += " [";
  s += node.ME->Mandatory ? "M" : "C";
  // A maximum of 1 adds no number, leaving "[M]" or "[C]".
  if (node.ME->Max > 1) s += std::to_string(node.ME->Max);
  s += "]";
  return s;
}

int MessageTreeImage(const tClonedMessageEntry& node, bool Mark) {
  int base;
  switch (node.ClonedType()) {
    case metMessage:
      base = 6;
      break;
    case metSection:
      base = 9;
      break;
    case metSegmentGroup:
      base = node.ME->Mandatory ? 15 : 12;
      break;
    default:
      base = node.ME->Mandatory ? 21 : 18;
      break;
  }
  if (!Mark) return base;
  // Errors win over rows: a mandatory group with both gives 15 + 2 = 17, not 16.
  if (!node.Error.empty()) return base + 2;
  return node.MessageRows.Empty() ? base : base + 1;
}

}  // namespace velmora::message
