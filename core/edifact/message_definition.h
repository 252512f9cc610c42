#pragma once

// Message types and their segment tables.

#include <cstdint>
#include <string>
#include <vector>

#include "edifact/segment_definition.h"

namespace velmora::edifact {

enum class tMessageSection : std::int32_t { undef = 0, Header = 1, Detail = 2, Summary = 3 };

// One line of a segment table: a segment, or a segment group standing before its members.
class tMessageEntry {
 public:
  tSegmentDefinition* Segment = nullptr;  // borrowed; nullptr for a group entry
  int SegmentGroup = -1;                  // group number; -1 for a segment entry
  tMessageSection Section = tMessageSection::undef;
  bool Mandatory = false;
  int Max = 0;
  std::int32_t fDescriptionIdx = -1;
  std::vector<tMessageEntry*> Childs;  // borrowed: entries of the same message
  tMessageEntry* Parent = nullptr;     // borrowed
  int Level = 0;
  int Index = 0;

  bool IsGroup() const { return Segment == nullptr && SegmentGroup >= 0; }
  const std::string& Description() const;
  void SetDescription(const std::string& s);
  // The segment's tag, or "SG" + group number.
  std::string Name() const;
};

class tMessageDefinition {
 public:
  // Owned, in segment-table order. The vector is sized once: entries refer to each other.
  std::vector<tMessageEntry> Entries;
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
  // Sets Index from the position, and Level from Parent (a group precedes its members).
  void UpdateLinks();
};

}  // namespace velmora::edifact
