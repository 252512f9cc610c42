#pragma once

// Messages and functional groups of an interchange.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "message/cloned_message.h"
#include "message/text_row.h"

namespace velmora::edifact {
class tRelease;
}

namespace velmora::message {

class tInterchange;

// The validation state of one message.
class tMessageBase {
 public:
  tMessageBase() = default;
  virtual ~tMessageBase() = default;
  tMessageBase(const tMessageBase&) = delete;
  tMessageBase& operator=(const tMessageBase&) = delete;

  edifact::tRelease* Release = nullptr;  // borrowed: found from the message header
  bool Valid = true;
  // The message's release is not in the directories: only its envelope is checked, and it
  // is not invalid for that alone.
  bool Unchecked = false;
  std::string Error;  // error lines joined with AppendMessage
  // Findings about the message as a whole (its header, release, missing segments), each
  // located at a row (tFinding::Row) where there is one; the rows hold their own.
  tFindings Findings;
  int IdxDetail = -1;       // position in Rows of the UNS row opening the detail section
  int IdxSummary = -1;      // position in Rows of the UNS row opening the summary section
  tTextRow* UNH = nullptr;  // borrowed
  tTextRow* UNT = nullptr;  // borrowed
  tTextRows Rows;           // the message's rows in order; the interchange owns them
  // The working copy of the message's segment table, rebuilt by every validation.
  std::unique_ptr<tClonedMessageDefinition> ClonedMessageDefinition = std::make_unique<tClonedMessageDefinition>();

  // Message type and release name ("ORDERS D.96A") when both were found; else empty.
  std::string Description() const;
  // Matches the rows against the working tree, checks the segment count and collects the
  // rows of every node's subtree. Release, tree and row segments are set beforehand.
  virtual void Validate() = 0;
};

// A row belongs to a message when the message holds it; envelope rows (UNA, UNB, UNG, UNE,
// UNZ) belong to none even though their MessageBase names the message pending when read.
inline bool InMessage(const tTextRow& row) {
  const tMessageBase* m = row.MessageBase;
  return m && row.MessageIdx >= 0 && row.MessageIdx < m->Rows.Count() && m->Rows[row.MessageIdx] == &row;
}

// The structure check of a message.
class tMessageValidateStruct : public tMessageBase {
 public:
  void Validate() override;
  // Back to a new message's state, keeping the working tree's nodes for reuse.
  void Reset();

 private:
  // Attaches rows from cursor on to the node at list position node and its subtree;
  // cursor ends at the first row not consumed (nullptr past the last row).
  void Match(int node, tTextRow*& cursor, const tTextRow* stop);
  void Record(tTextRow* row, int node);
  // The next row after row that has no error; nullptr when there is none.
  tTextRow* NextRow(const tTextRow* row) const;
  tTextRow* RowAt(int idx) const { return idx >= 0 && idx < Rows.Count() ? Rows[idx] : nullptr; }
  void CheckSegmentCount();
  // VDA: each trailer's counters against the records of its transmission.
  void CheckRecordCounts();
  // A mandatory section control (UNS) missing; summaryStart: where the summary was matched
  // from without one.
  void CheckSectionControl(tTextRow* summaryStart);
  // A mandatory entry (list position node) that an iteration of its parent went without;
  // at: the row met where it was due (nullptr: the message's end).
  void NoteMissing(int node, tTextRow* at);
  // The mandatory entries noted missing, each at the row met where it was due.
  void ReportMissing();
  // Loop brackets, selectors and cardinality of the rows; after matching.
  void VisualAnalysis();
  // The steps of Validate: the rows' state before matching; the scratch of matching (loop
  // counters, nodes, segment numbers, entries missed); matching the records of a VDA
  // transmission, or EDIFACT rows section by section; every node listing the rows of its subtree.
  void ResetRows();
  void PrepareMatching(bool structure);
  void MatchRecords(const tInterchange& ic);
  // The records of one VDA transmission, with the structure findings and the trailer missing.
  void MatchTransmission(const tInterchange& ic);
  void MatchSections(bool countSegments);
  // With the structure checked: the rows in one pass over the whole table, the section
  // controls (UNS) matched as the table places them. A row with no place ahead, or whose
  // place would leave the row after it none, is reported and passed over, and matching goes
  // on from where it was: every independent fault is found once.
  void MatchInOrder(bool countSegments);
  // Where a row can go next from the node at list position pos (0: nothing matched yet).
  struct tPlace {
    int Node = -1;        // the segment entry; -1: no place ahead
    int Group = -1;       // the group whose iteration the row starts (entered or repeated); -1: none
    bool Repeat = false;  // another repetition of the segment at pos
  };
  tPlace FindPlace(int pos, const tTextRow& row, const tPlace* tentative, std::vector<int>* missed) const;
  // The Loop of a node as it stands, or as it would stand with the row at tentative.
  int LoopOf(int node, const tPlace* tentative) const;
  void TakePlace(tTextRow* row, const tPlace& place);
  // The finding of a row that has no place after the node at pos.
  void ReportUnplaced(tTextRow* row, int pos);
  void CollectSubtreeRows();

  int* fLoop = nullptr;                    // during matching: the Loop counter of every list position
  tClonedMessageEntry** fNodes = nullptr;  // during matching: the node of every list position met so far
  const int* fSegmentNumbers = nullptr;    // during matching: every row's tClonedShape::SegmentNumber
  struct tMissing {
    int Node;
    tTextRow* At;
  };
  std::vector<tMissing>* fMissing = nullptr;  // during matching with structure checks: entries missed
  // During matching in one pass: the segments of rows passed over as out of place.
  std::vector<const edifact::tSegmentDefinition*>* fMisplaced = nullptr;
  bool fSectionsRead = false;  // fReadIdxDetail holds IdxDetail as filing left it
  int fReadIdxDetail = -1;
};

class tMessage : public tMessageValidateStruct {
 public:
  explicit tMessage(tInterchange* aInterchange) : Interchange(aInterchange) {}
  // Back to a new message's state (of the same interchange), keeping memory for reuse.
  void Reset();

  tInterchange* Interchange;  // borrowed: the owner
  int InterchangeIdx = 0;     // first message of a file: row index of the UNB row
  int MsgIndex = 0;           // running number over all groups, from 0
};

// Owns its messages.
class tMessageList {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  tMessage* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tMessage* Add(std::unique_ptr<tMessage> m);
  // Takes the message out of the list; nullptr when it is not in it.
  std::unique_ptr<tMessage> Extract(const tMessage* m);
  // Takes every message out of the list, in order.
  std::vector<std::unique_ptr<tMessage>> ExtractAll() { return std::exchange(fItems, {}); }
  void ClearData() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<tMessage>> fItems;
};

class tMessageGroup {
 public:
  tMessageList Messages;  // owned
  std::string Ident;      // "Group 1" for the first group of a file; empty for groups opened by UNE
  bool Valid = true;      // false when any of its messages is invalid
  int GrpIndex = 0;       // position in the interchange's group list

  // The Error of each invalid message (groups carry no errors of their own).
  std::string Errors() const;
};

// Owns its groups.
class tMessageGroupList {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  tMessageGroup* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tMessageGroup* Add(std::unique_ptr<tMessageGroup> g);
  // Removes and frees the group with its messages.
  void Delete(const tMessageGroup* g);
  // Frees every group together with its messages.
  void ClearData() { fItems.clear(); }
  // The first group whose Ident equals aIdent exactly, else a new one appended with it.
  tMessageGroup* GetOrCreateByIdent(const std::string& aIdent);
  // Every group's Ident, each with its group.
  void AssignIdents(std::vector<std::pair<std::string, tMessageGroup*>>& s) const;

 private:
  std::vector<std::unique_ptr<tMessageGroup>> fItems;
};

}  // namespace velmora::message
