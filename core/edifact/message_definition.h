#pragma once

// Message types and their segment tables.

#include <cstdint>
#include <string>
#include <vector>

#include "edifact/segment_definition.h"

namespace velmora::edifact {

enum class tMessageSection : std::uint8_t { undef = 0, Header = 1, Detail = 2, Summary = 3 };

class tMessageEntry;

// The entries directly inside a group, in order. Members of a group follow it without a
// gap, so the next child starts where the previous child's members end.
class tChildRange {
 public:
  class iterator {
   public:
    using value_type = tMessageEntry*;
    using difference_type = std::ptrdiff_t;
    explicit iterator(tMessageEntry* p = nullptr) : fP(p) {}
    tMessageEntry* operator*() const { return fP; }
    iterator& operator++();
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    bool operator==(const iterator& o) const { return fP == o.fP; }

   private:
    tMessageEntry* fP;
  };
  tChildRange(tMessageEntry* first, tMessageEntry* end) : fFirst(first), fEnd(end) {}
  iterator begin() const { return iterator(fFirst); }
  iterator end() const { return iterator(fEnd); }
  bool empty() const { return fFirst == fEnd; }
  std::size_t size() const;
  tMessageEntry* front() const { return fFirst; }
  std::vector<tMessageEntry*> ToVector() const { return {begin(), end()}; }

 private:
  tMessageEntry* fFirst;
  tMessageEntry* fEnd;
};

// One line of a segment table: a segment, or a segment group standing before its members.
// Entries live in one array owned by their message; Parent and Childs are derived from
// positions in that array. The data file holds about a million entries, so an entry is
// kept at 28 bytes: packed to 4-byte alignment.
#pragma pack(push, 4)
class tMessageEntry {
 public:
  tSegmentDefinition* Segment = nullptr;  // borrowed; nullptr for a group entry
  std::int32_t fDescriptionIdx = -1;
  std::int32_t Max = 0;            // maximum occurrences (of the group, for a group)
  std::int16_t SegmentGroup = -1;  // group number; -1 for a segment entry
  std::int16_t Index = 0;          // position in the message's entry list
  std::int16_t Level = 0;          // 0 at top level, parent's level + 1 below
  tMessageSection Section = tMessageSection::undef;
  bool Mandatory = false;
  std::int16_t fParent = -1;  // position of the enclosing group entry, -1 at top level
  std::int16_t fEnd = 0;      // one past the position of the last entry inside this one

  bool IsGroup() const { return Segment == nullptr && SegmentGroup >= 0; }
  tMessageEntry* Parent() const { return fParent < 0 ? nullptr : First() + fParent; }
  tChildRange Childs() const { return tChildRange(fEnd > Index + 1 ? Self() + 1 : First() + fEnd, First() + fEnd); }
  const std::string& Description() const;
  void SetDescription(const std::string& s);
  // The segment's tag, or "SG" + group number.
  std::string Name() const;

 private:
  tMessageEntry* Self() const { return const_cast<tMessageEntry*>(this); }
  tMessageEntry* First() const { return Self() - Index; }
};
#pragma pack(pop)
static_assert(sizeof(tMessageEntry) == 28);

class tMessageDefinition {
 public:
  // Owned, in segment-table order. Sized once: entries refer to each other by position.
  std::vector<tMessageEntry> Entries;
  static constexpr std::size_t kMaxEntries = 32767;
  std::int32_t fNameIdx = -1;
  std::int32_t fDescriptionIdx = -1;
  std::int32_t fVersionIdx = -1;
  std::int32_t fReleaseIdx = -1;
  tRef Ref;
  tRelease* Release = nullptr;  // borrowed

  const std::string& Name() const;
  const std::string& Description() const;
  const std::string& Version() const;
  const std::string& Rel() const;
  void SetName(const std::string& s);
  void SetDescription(const std::string& s);
  void SetVersion(const std::string& s);
  void SetRel(const std::string& s);
  std::string EntriesAsText() const;
  const tSegmentDefinition* FirstSegment() const;
  // From the entries' positions and fParent: sets Index, Level and the extent of every
  // group. False when a parent does not precede its members or a group's members do not
  // follow it without a gap.
  bool UpdateLinks();
};

}  // namespace velmora::edifact
