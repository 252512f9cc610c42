#pragma once

// The working tree of one message's segment table: a copy of the message definition with
// section nodes and a root, to which validation attaches the message's rows.

#include <memory>
#include <string>
#include <vector>

#include "message/text_row.h"

namespace velmora::edifact {
class tMessageDefinition;
class tMessageEntry;
}  // namespace velmora::edifact

namespace velmora::message {

class tClonedMessageDefinition;

enum tClonedType { metMessage, metSection, metSegmentGroup, metSegment };

class tClonedMessageEntry;
using tClonedMessageEntries = std::vector<tClonedMessageEntry*>;

class tClonedMessageEntry {
 public:
  tClonedMessageDefinition* Message = nullptr;  // set only on the root node
  tClonedMessageEntry* Parent = nullptr;        // nullptr for the root
  tClonedMessageEntries Childs;                 // direct children in order; not owned
  std::string Description;  // entry name, "Header"/"Detail"/"Summary", or the message type
  const edifact::tMessageEntry* ME = nullptr;  // borrowed; nullptr for the root and section nodes
  tTextRows MessageRows;                       // rows attached here (after validation: of the subtree)
  std::unique_ptr<tTextRowsPerLoop> TextRowsPerLoop;  // owned; rows of the subtree per parent iteration
  std::string Error;                           // error lines of the rows attached to the node
  void* Ref = nullptr;                         // free slot for viewers
  int Loop = 0;
  int MaxLoop = 0;
  int ListIndex = 0;
  int ChildIndex = 0;
  int Level = 0;

  tClonedType ClonedType() const;
  // The segment tag, "SG" + group number, or "?" for the root and the section nodes.
  std::string Name() const;
  // The maximum number of iterations or repetitions; 1 for nodes without a definition entry.
  int Max() const;
};

class tClonedMessageDefinition {
 public:
  tClonedMessageDefinition() = default;
  tClonedMessageDefinition(const tClonedMessageDefinition&) = delete;
  tClonedMessageDefinition& operator=(const tClonedMessageDefinition&) = delete;

  const edifact::tMessageDefinition* MessageDefinition = nullptr;  // borrowed; may be nullptr

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  tClonedMessageEntry* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tClonedMessageEntry* Root() const { return fItems.empty() ? nullptr : fItems.front().get(); }

  // Builds the tree from the definition: entries, section nodes, root, numbering.
  void CopyFrom(const edifact::tMessageDefinition* from);
  void ClearData();
  // Positional section access (see the section nodes' creation order).
  tClonedMessageEntry* GetHeader() const;
  tClonedMessageEntry* GetDetail() const;
  tClonedMessageEntry* GetSummary() const;

 private:
  std::vector<std::unique_ptr<tClonedMessageEntry>> fItems;  // pre-order, root first; owned
};

}  // namespace velmora::message
