#pragma once

// What the message tables read of a parsed message, kept without the interchange: the rows
// that matched a segment entry of the message's definition, with their values, and the
// envelope's UNB and UNZ. A folder of many files is parsed file after file on every core; each
// interchange is dropped as soon as its messages are digested, so that memory holds the digests
// and not the rows, trees and texts of every file.
//
// Threads: a digest is made on one thread and read, unchanged, by others afterwards.

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::edifact {
class tCompositeDefinition;
class tMessageDefinition;
class tMessageEntry;
class tRelease;
class tSegmentDefinition;
struct tSegmentEntry;
struct tCompositeElement;
}  // namespace velmora::edifact

namespace velmora::message {
class tClonedSegmentDefinition;
struct tFinding;
class tInterchange;
class tMessage;
class tTextRow;
}  // namespace velmora::message

namespace velmora::folder {

// Texts stored with their length before them: the length as a variable-length number (seven
// bits a byte, low bits first, the top bit set on all bytes but the last), then the bytes.
inline void AppendNumber(std::string& to, std::size_t n) {
  for (; n >= 0x80; n >>= 7) to += static_cast<char>((n & 0x7F) | 0x80);
  to += static_cast<char>(n);
}
inline std::uint32_t ReadNumber(const char*& p) {
  std::uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    n |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return n;
  }
}
inline void AppendLengthPrefixed(std::string& to, std::string_view text) {
  AppendNumber(to, text.size());
  to.append(text);
}
inline std::string_view ReadLengthPrefixed(const char* p) {
  const std::uint32_t length = ReadNumber(p);
  return std::string_view(p, length);
}

// A value that is not empty: its slot (its place among the values of its segment laid out in
// element order, see tSlotLayout) and its text, which is stored length-prefixed at Encoded.
struct tDigestValue {
  std::uint32_t Slot = 0;
  std::string_view Text;
  const char* Encoded = nullptr;
};

// The values of one row, one after the other: each is stored as its slot (a variable-length
// number, one byte for most) and its length-prefixed text.
class tDigestValues {
 public:
  class iterator {
   public:
    iterator(const char* at, std::uint32_t left) : fAt(at), fLeft(left) { Read(); }
    const tDigestValue& operator*() const { return fValue; }
    const tDigestValue* operator->() const { return &fValue; }
    iterator& operator++() {
      fAt = fValue.Text.data() + fValue.Text.size();
      --fLeft;
      Read();
      return *this;
    }
    bool operator==(const iterator& o) const { return fLeft == o.fLeft; }

   private:
    void Read() {
      if (fLeft == 0) return;
      const char* p = fAt;
      fValue.Slot = ReadNumber(p);
      fValue.Encoded = p;
      fValue.Text = ReadLengthPrefixed(p);
    }
    const char* fAt;
    std::uint32_t fLeft;
    tDigestValue fValue;
  };

  tDigestValues(const char* at, std::uint32_t count) : fAt(at), fCount(count) {}
  iterator begin() const { return iterator(fAt, fCount); }
  iterator end() const { return iterator(nullptr, 0); }
  std::uint32_t size() const { return fCount; }

 private:
  const char* fAt;
  std::uint32_t fCount;
};

struct tDigestRow {
  static constexpr std::uint16_t kNoSegment = 0xFFFF;
  std::uint32_t FirstValue = 0;     // where its values begin in the digest's Values
  std::uint32_t SelectorStart = 0;  // the row's MessageSelector in Text
  std::uint32_t SelectorLength = 0;
  std::int32_t MEIndex = 0;  // ME_Index(true)
  std::int32_t Loop = 1;     // its last loop counter; 1 without loops
  std::uint16_t ValueCount = 0;
  std::uint16_t Segment = kNoSegment;  // in the digest's Segments
};

// A node of the message's working tree that has rows, in the order matching made the nodes.
struct tDigestNode {
  const edifact::tMessageEntry* ME = nullptr;
  std::int32_t PerLoop = 0;    // most rows in one iteration of its parent
  std::uint32_t FirstRow = 0;  // in NodeRows
  std::uint32_t RowCount = 0;
};

class tMessageDigest {
 public:
  std::string Description;                                  // "ORDERS D.96A"
  const edifact::tRelease* Release = nullptr;               // borrowed from the database
  const edifact::tMessageDefinition* Definition = nullptr;  // borrowed from the database
  bool IsVDA = false;

  // The rows of nodes with a segment entry, in the message's row order; after them the UNB
  // and UNZ of the interchange when it has them.
  std::vector<tDigestRow> Rows;
  std::size_t MessageRows = 0;  // the first MessageRows of Rows are the message's
  int UNB = -1;                 // index in Rows, or -1
  int UNZ = -1;
  int UNG = -1;  // the group's header and trailer, when the message is in a group that has them
  int UNE = -1;
  // What every record of the message carries, so that records can be joined back to their
  // file and message and broken messages filtered: the interchange's and the message's
  // reference (UNB 0020, UNH 0062), the message's place in its file (from 1), its verdict,
  // its errors and the first of them ("LIN[2]/C212/7140: text").
  std::string InterchangeRef, MessageRef;
  int Index = 0;
  bool Valid = true;
  int Errors = 0;
  std::string FirstError;
  // The rows of the message in its file (InterchangeIdx of the first and the last), and that of
  // its first error (INT32_MAX without one).
  std::int32_t FirstRow = -1, LastRow = -1, FirstErrorRow = INT32_MAX;
  // The first error is the least by row, then by place in the segment, code and text, so that
  // it is the same however the findings were gathered; these are the rest of its key.
  std::int32_t FirstErrorElement = 0, FirstErrorComponent = 0, FirstErrorCode = 0;
  std::string FirstErrorText;
  // With tMessageDigester::KeepRowTags: the rows of the message (InterchangeIdx, ascending)
  // and the first three characters of each one's tag, one after the other, for the findings
  // made after the message was digested: which are the message's, and their rows' names.
  std::vector<std::int32_t> RowIndices;
  std::string RowTags;
  // The message header as read (without its terminator), and for a message whose type or
  // release is not in the directories, why it could not be read as one.
  std::string Header, Unrecognised;
  std::vector<tDigestNode> Nodes;
  std::vector<std::uint32_t> NodeRows;                       // indices in Rows, node after node
  std::string Values;                                        // the values of the rows (see tDigestValues)
  std::vector<const edifact::tSegmentDefinition*> Segments;  // borrowed; those the rows name
  std::string Text;                                          // the selectors of the rows

  const edifact::tSegmentDefinition* SegmentOf(const tDigestRow& r) const {
    return r.Segment == tDigestRow::kNoSegment ? nullptr : Segments[r.Segment];
  }
  // The value of the simple data element numbered no (0020) in row r; empty when it has none.
  std::string_view ElementValue(const tDigestRow& r, int no) const;
  std::string_view Selector(const tDigestRow& r) const {
    return std::string_view(Text).substr(r.SelectorStart, r.SelectorLength);
  }
  tDigestValues ValuesOf(const tDigestRow& r) const {
    return tDigestValues(Values.data() + r.FirstValue, r.ValueCount);
  }
  std::span<const std::uint32_t> RowsOf(const tDigestNode& n) const {
    return std::span<const std::uint32_t>(NodeRows).subspan(n.FirstRow, n.RowCount);
  }
};

// Where the values of a segment go when laid out one after the other in element order, empty
// ones counted (as a detail table lays them out): the first slot of each segment entry, the
// number of slots, and the entry and component of each slot.
class tSlotLayout {
 public:
  static constexpr std::uint16_t kNoComponent = 0xFFFF;
  struct tSlot {
    std::uint16_t Entry;
    std::uint16_t Component;  // kNoComponent for a simple data element
  };
  struct tSlots {
    std::vector<std::uint32_t> First;  // by segment entry
    std::vector<tSlot> Owner;          // by slot
    std::uint32_t Count = 0;
  };
  const tSlots& Of(const edifact::tSegmentDefinition* sd);
  // The component of slot s; nullptr for a simple data element.
  static const edifact::tCompositeElement* ComponentOf(const edifact::tSegmentDefinition* sd, const tSlots& slots,
                                                       std::uint32_t s);

 private:
  std::unordered_map<const edifact::tSegmentDefinition*, tSlots> fLayouts;
};

// For each composite cd among the values of a row of segment sd whose component selector has
// a value: put(component, that value, text) for each other component with a value. A selector
// given twice counts with its last value.
void ForQualifiedValues(
    tSlotLayout& layout, const edifact::tSegmentDefinition* sd, const tDigestValues& values,
    const edifact::tCompositeDefinition* cd, const edifact::tCompositeElement* selector,
    const std::function<void(const edifact::tCompositeElement*, const std::string&, const tDigestValue&)>& put);

// A UNG or UNE row of a file, digested on its own, at its place in the file.
struct tGroupRow {
  std::int32_t Row = 0;  // InterchangeIdx
  bool Header = false;   // UNG; else UNE
  std::unique_ptr<tMessageDigest> Digest;
};

// Appends to each digest (in file order, with FirstRow and LastRow) the UNG before it and the
// UNE after it of the group it is in; rows: the file's, sorted by Row.
void AttachGroups(const std::vector<tGroupRow>& rows, std::vector<std::unique_ptr<tMessageDigest>>& digests);

// Findings about the envelope of a whole file (tPiecewiseCheck::Findings, each naming its row)
// counted into the verdicts of the messages whose rows they name; digests in file order.
void TakeEnvelopeFindings(const std::vector<message::tFinding>& findings,
                          std::vector<std::unique_ptr<tMessageDigest>>& digests);

// Makes digests on one thread, keeping one working copy of the values per segment definition.
class tMessageDigester {
 public:
  tMessageDigester();
  ~tMessageDigester();
  tMessageDigester(const tMessageDigester&) = delete;
  tMessageDigester& operator=(const tMessageDigester&) = delete;

  // The digest of one validated message of an interchange, without the envelope.
  std::unique_ptr<tMessageDigest> Digest(const message::tMessage& m);
  // Keeps the interchange's UNB and UNZ when it has them (the last met count): a file read in
  // windows shows its UNB in the first window and its UNZ in the last.
  void TakeEnvelope(const message::tInterchange& ic);
  // Appends the UNB and UNZ taken to d (see tMessageDigest::UNB).
  void AddEnvelope(tMessageDigest& d) const;
  // Appends the UNG and UNE rows of ic (of a window: the rows it holds) to into.
  void TakeGroupRows(const message::tInterchange& ic, std::vector<tGroupRow>& into);
  // Forgets the envelope taken, for the next file.
  void ForgetEnvelope();
  // The envelope another digester took (for a file whose windows were digested by several).
  void TakeEnvelopeOf(const tMessageDigester& other);
  // Whether digests keep RowTags.
  bool KeepRowTags = false;

 private:
  void ClearScratch();
  // The scratch made into a digest of its own.
  std::unique_ptr<tMessageDigest> Assemble();
  void AddRow(message::tTextRow* row);
  // The working copy of row's segment definition, filled with row's values (row->Segment set).
  const message::tClonedSegmentDefinition* ValuesOf(message::tTextRow* row);
  // What tells a row's columns apart from those of other rows of its entry: the coded
  // qualifiers of the groups' first segments the row is in (NAD+MS for the COM of that
  // party's contact) and its own, when its entry repeats or begins a group and its first value
  // is coded ("PIA[5]"; nothing for LIN, whose first value is the line number). The same
  // data gets the same name in every message, whatever else the message holds. Rows come in
  // message order.
  std::string TableSelector(const message::tTextRow& row);
  // The qualifier of the iteration at hand of each group met in the message.
  std::vector<std::pair<const edifact::tMessageEntry*, std::string>> fTriggers;
  std::uint16_t SegmentIndex(const edifact::tSegmentDefinition* sd);

  std::unordered_map<const edifact::tSegmentDefinition*, std::unique_ptr<message::tClonedSegmentDefinition>> fValues;
  // What the digest of the message at hand gathers, kept from message to message, so that
  // each digest gets its arrays in one piece.
  std::vector<tDigestRow> fRows;
  std::string fValueList;
  std::vector<const edifact::tSegmentDefinition*> fSegments;
  std::vector<std::uint32_t> fNodeRows;
  std::vector<tDigestNode> fNodes;
  std::string fText;
  std::vector<std::int32_t> fIndex;
  std::unique_ptr<tMessageDigest> fUNB, fUNZ;  // one row each
};

}  // namespace velmora::folder
