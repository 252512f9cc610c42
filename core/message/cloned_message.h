#pragma once

// The working tree of one message's segment table: a copy of the message definition with
// section nodes and a root, to which validation attaches the message's rows.
//
// A message of a large file uses a few dozen of the hundreds of entries of its definition.
// The tree's shape (links, levels, names) is therefore computed once per definition and
// shared, and a node object exists only for the root, the sections and the nodes that
// validation attached rows to, with their ancestors. Asking for the whole list (Count,
// operator[], begin/end) creates the other nodes, once; pointers to nodes never change.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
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

// The shape of the working tree of one message definition, in pre-order, root first.
class tClonedShape {
 public:
  struct tNode {
    const edifact::tMessageEntry* ME = nullptr;  // borrowed; nullptr for the root and section nodes
    std::string Description;
    std::vector<int> Childs;  // positions of the direct children, in order
    int Parent = -1;
    int Level = 0;
    int ChildIndex = 0;
    int End = 0;  // one past the last position of the subtree
    int Max = 1;  // ME->Max, 1 without entry
  };
  const edifact::tMessageDefinition* MessageDefinition = nullptr;  // borrowed
  std::vector<tNode> Nodes;
  int MandatoryUNS = 0;       // section controls (UNS) the table asks for
  std::vector<int> UNSNodes;  // the positions of the table's section controls (UNS), in order

  explicit tClonedShape(const edifact::tMessageDefinition* from);
  int Count() const { return static_cast<int>(Nodes.size()); }

  // The segments of the table, numbered: the number of a segment, -1 when no entry has it.
  int SegmentNumber(const edifact::tSegmentDefinition* segment) const;
  // True when the subtree at list position node has an entry of segment number n (>= 0):
  // only then can matching there take a row of that segment.
  bool Reaches(int node, int n) const {
    return n >= 0 &&
           (fReach[static_cast<std::size_t>(node) * fWords + static_cast<std::size_t>(n) / 64] >> (n % 64) & 1);
  }

 private:
  void NumberSegments();
  std::vector<const edifact::tSegmentDefinition*> fSegments;  // borrowed; sorted by address
  std::size_t fWords = 0;                                     // of each node's bits in fReach
  std::vector<std::uint64_t> fReach;
};

// One shape per message definition for interchanges held side by side (the files of a folder):
// they share it instead of each making its own. Safe from several threads.
class tShapeCache {
 public:
  std::shared_ptr<const tClonedShape> Get(const edifact::tMessageDefinition* md) {
    std::lock_guard lock(fMutex);
    auto& shape = fShapes[md];
    if (!shape) shape = std::make_shared<const tClonedShape>(md);
    return shape;
  }

 private:
  std::mutex fMutex;
  std::unordered_map<const edifact::tMessageDefinition*, std::shared_ptr<const tClonedShape>> fShapes;
};

class tClonedMessageEntry {
 public:
  tClonedMessageDefinition* Message = nullptr;  // set only on the root node
  tClonedMessageEntry* Parent = nullptr;        // nullptr for the root
  tClonedMessageEntries Childs;                 // direct children in order; not owned
  std::string Description;                      // entry name, "Header"/"Detail"/"Summary", or the message type
  const edifact::tMessageEntry* ME = nullptr;   // borrowed; nullptr for the root and section nodes
  tTextRows MessageRows;                        // rows attached here (after validation: of the subtree)
  tTextRowsPerLoop TextRowsPerLoop;             // rows of the subtree per parent iteration
  std::string Error;                            // error lines of the rows attached to the node
  int Loop = 0;
  int MaxLoop = 0;
  int ListIndex = 0;
  int ChildIndex = 0;
  int Level = 0;

  // Back to a new node's state, keeping the memory of its lists and texts.
  void Reset();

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

  // The whole list in pre-order, root first (creates the nodes not made yet).
  int Count() const { return Shape() ? Shape()->Count() : 0; }
  bool Empty() const { return Count() == 0; }
  tClonedMessageEntry* operator[](int i) const { return All()[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return All().begin(); }
  auto end() const { return All().end(); }
  tClonedMessageEntry* Root() const { return Empty() ? nullptr : Node(0); }

  // Builds the tree from the definition: entries, section nodes, root, numbering.
  void CopyFrom(const edifact::tMessageDefinition* from);
  // The same from a shape computed before (shared by the messages of one definition).
  void CopyFrom(std::shared_ptr<const tClonedShape> shape);
  void ClearData();
  // Gives every node back, keeping the shape: matching, or asking for a node, makes them anew.
  void ReleaseNodes();
  // Where released nodes go and new ones are taken from, when set (borrowed): the messages of
  // an interchange share their nodes this way, one message's tree made after the other's.
  std::vector<std::unique_ptr<tClonedMessageEntry>>* Pool = nullptr;
  // Positional section access (see the section nodes' creation order).
  tClonedMessageEntry* GetHeader() const;
  tClonedMessageEntry* GetDetail() const;
  tClonedMessageEntry* GetSummary() const;

  const tClonedShape* Shape() const { return fShape.get(); }
  // The node at list position i, created (with its ancestors) when not made yet.
  tClonedMessageEntry* Node(int i) const;
  // The nodes made so far, in list order.
  const std::vector<std::unique_ptr<tClonedMessageEntry>>& Made() const { return fItems; }

 private:
  const std::vector<std::unique_ptr<tClonedMessageEntry>>& All() const;

  std::shared_ptr<const tClonedShape> fShape;
  mutable std::vector<std::unique_ptr<tClonedMessageEntry>> fItems;  // owned; sorted by ListIndex
  // Nodes of earlier trees, reset, for the nodes made next (validating again, or the next
  // message of a window, makes much the same nodes).
  mutable std::vector<std::unique_ptr<tClonedMessageEntry>> fSpare;
  mutable std::vector<tClonedMessageEntry*> fByIndex;  // the made nodes by list position, null for the others
  mutable bool fComplete = false;                      // every node of the shape is made
};

}  // namespace velmora::message
