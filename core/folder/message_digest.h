#pragma once

// What the message tables read of a parsed message, kept without the interchange: the rows
// that matched a segment entry of the message's definition, with their values, and the
// envelope's UNB and UNZ. A folder of many files is parsed file after file on every core; each
// interchange is dropped as soon as its messages are digested, so that memory holds the digests
// and not the rows, trees and texts of every file.
//
// Threads: a digest is made on one thread and read, unchanged, by others afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
class tInterchange;
class tMessage;
class tTextRow;
}  // namespace velmora::message

namespace velmora::folder {

// A value that is not empty: the index of its segment entry in the row's segment, of its
// component in the entry's composite (kNoComponent for a simple element), and its text.
struct tDigestValue {
  static constexpr std::uint16_t kNoComponent = 0xFFFF;
  std::uint32_t Start = 0;  // in the digest's Text
  std::uint32_t Length = 0;
  std::uint16_t Entry = 0;
  std::uint16_t Component = kNoComponent;
};

struct tDigestRow {
  static constexpr std::uint16_t kNoSegment = 0xFFFF;
  std::uint32_t FirstValue = 0;     // in the digest's Values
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
  std::vector<tDigestNode> Nodes;
  std::vector<std::uint32_t> NodeRows;  // indices in Rows, node after node
  std::vector<tDigestValue> Values;
  std::vector<const edifact::tSegmentDefinition*> Segments;  // borrowed; those the rows name
  std::string Text;

  const edifact::tSegmentDefinition* SegmentOf(const tDigestRow& r) const {
    return r.Segment == tDigestRow::kNoSegment ? nullptr : Segments[r.Segment];
  }
  std::string_view Selector(const tDigestRow& r) const {
    return std::string_view(Text).substr(r.SelectorStart, r.SelectorLength);
  }
  std::span<const tDigestValue> ValuesOf(const tDigestRow& r) const {
    return std::span<const tDigestValue>(Values).subspan(r.FirstValue, r.ValueCount);
  }
  std::string_view TextOf(const tDigestValue& v) const { return std::string_view(Text).substr(v.Start, v.Length); }
  // The segment entry and component of a value of row r.
  const edifact::tSegmentEntry* EntryOf(const tDigestRow& r, const tDigestValue& v) const;
  const edifact::tCompositeElement* ComponentOf(const tDigestRow& r, const tDigestValue& v) const;
  // For each composite cd of row r whose component selector has a value: put(component,
  // that value, text) for each other component with a value. A selector given twice counts
  // with its last value.
  void ForQualifiedValues(
      const tDigestRow& r, const edifact::tCompositeDefinition* cd, const edifact::tCompositeElement* selector,
      const std::function<void(const edifact::tCompositeElement*, const std::string&, std::string_view)>& put) const;
  std::span<const std::uint32_t> RowsOf(const tDigestNode& n) const {
    return std::span<const std::uint32_t>(NodeRows).subspan(n.FirstRow, n.RowCount);
  }
  // The memory it takes, roughly.
  std::size_t Bytes() const;
};

// Where the values of a segment go when laid out one after the other in element order, empty
// ones counted (as a detail table lays them out): the first place of each segment entry, and
// the number of places.
class tSlotLayout {
 public:
  struct tSlots {
    std::vector<std::uint32_t> First;  // by segment entry
    std::uint32_t Count = 0;
  };
  const tSlots& Of(const edifact::tSegmentDefinition* sd);
  // The place of a value of a row of a segment with these slots.
  static std::uint32_t SlotOf(const tSlots& slots, const tDigestValue& v) {
    return slots.First[v.Entry] + (v.Component == tDigestValue::kNoComponent ? 0u : v.Component);
  }

 private:
  std::unordered_map<const edifact::tSegmentDefinition*, tSlots> fLayouts;
};

// Makes digests on one thread, keeping one working copy of the values per segment definition.
class tMessageDigester {
 public:
  tMessageDigester();
  ~tMessageDigester();
  tMessageDigester(const tMessageDigester&) = delete;
  tMessageDigester& operator=(const tMessageDigester&) = delete;

  // The digest of one validated message of an interchange.
  std::unique_ptr<tMessageDigest> Digest(const message::tMessage& m);

 private:
  void AddRow(message::tTextRow* row);
  std::uint16_t SegmentIndex(const edifact::tSegmentDefinition* sd);

  std::unordered_map<const edifact::tSegmentDefinition*, std::unique_ptr<message::tClonedSegmentDefinition>> fValues;
  // What the digest of the message at hand gathers, kept from message to message, so that
  // each digest gets its arrays in one piece.
  std::vector<tDigestRow> fRows;
  std::vector<tDigestValue> fValueList;
  std::vector<const edifact::tSegmentDefinition*> fSegments;
  std::vector<std::uint32_t> fNodeRows;
  std::vector<tDigestNode> fNodes;
  std::string fText;
  std::vector<std::int32_t> fIndex;
};

}  // namespace velmora::folder
