/*
 * Works on a segment table held as one flat array, with each group standing before its members.
 * UpdateLinks derives Index, Level and fEnd from fParent, and child iteration relies on those
 * positions, so it has to run again after entries are filled or rearranged. Texts are kept as
 * indices into a shared text table.
 */
#include "edifact/message_definition.h"

#include "edifact/text_table.h"

#include <algorithm>

namespace velmora::edifact {

// Goes back to the array start by Index, then forward to fEnd, which skips everything nested. From
// a group at position 1 with fEnd 4, the next sibling is entry 4, not the member at 2.
tChildRange::iterator& tChildRange::iterator::operator++() {
  fP = fP - fP->Index + fP->fEnd;
  return *this;
}

std::size_t tChildRange::size() const {
  std::size_t n = 0;
  for (auto it = begin(); it != end(); ++it) ++n;
  return n;
}

const std::string& tMessageEntry::Description() const {
  return TextTable().GetAndCheck(fDescriptionIdx);
}
void tMessageEntry::SetDescription(const std::string& s) {
  fDescriptionIdx = TextTable().GetOrCreate(s);
}

std::string tMessageEntry::Name() const {
  if (Segment) return Segment->Tag();
  return "SG" + std::to_string(SegmentGroup);
}

const std::string& tMessageDefinition::Name() const {
  return TextTable().GetAndCheck(fNameIdx);
}
const std::string& tMessageDefinition::Description() const {
  return TextTable().GetAndCheck(fDescriptionIdx);
}
const std::string& tMessageDefinition::Version() const {
  return TextTable().GetAndCheck(fVersionIdx);
}
const std::string& tMessageDefinition::Rel() const {
  return TextTable().GetAndCheck(fReleaseIdx);
}
void tMessageDefinition::SetName(const std::string& s) {
  fNameIdx = TextTable().GetOrCreate(s);
}
void tMessageDefinition::SetDescription(const std::string& s) {
  fDescriptionIdx = TextTable().GetOrCreate(s);
}
void tMessageDefinition::SetVersion(const std::string& s) {
  fVersionIdx = TextTable().GetOrCreate(s);
}
void tMessageDefinition::SetRel(const std::string& s) {
  fReleaseIdx = TextTable().GetOrCreate(s);
}

std::string tMessageDefinition::EntriesAsText() const {
  std::string s;
  for (const auto& e : Entries) {
    if (!s.empty()) s += ", ";
    s += e.Name();
  }
  return s;
}

const tSegmentDefinition* tMessageDefinition::FirstSegment() const {
  for (const auto& e : Entries) {
    if (e.Segment) return e.Segment;
  }
  return nullptr;
}

bool tMessageDefinition::UpdateLinks() {
  const int n = static_cast<int>(Entries.size());
  // fEnd reaches one past the last position, so 32767 entries is the most its 16 bits can express.
  if (Entries.size() > kMaxEntries) return false;
  for (int i = 0; i < n; ++i) {
    tMessageEntry& e = Entries[static_cast<std::size_t>(i)];
    e.Index = static_cast<std::int16_t>(i);
    e.fEnd = static_cast<std::int16_t>(i + 1);
    if (e.fParent >= i || e.fParent < -1) return false;
    e.Level = e.fParent < 0 ? 0 : static_cast<std::int16_t>(Entries[static_cast<std::size_t>(e.fParent)].Level + 1);
    // The parent is the previous entry or one of its enclosing groups.
    if (e.fParent >= 0) {
      // Climbs from the previous entry through its enclosing groups. With parents -1, 0, -1, an
      // entry 3 naming parent 0 fails: the climb goes from 2 to -1, as group 0 is already closed.
      int q = i - 1;
      while (q >= 0 && q != e.fParent) q = Entries[static_cast<std::size_t>(q)].fParent;
      if (q != e.fParent) return false;
    }
  }
  // Runs backwards so that a member's fEnd is final before it widens its parent: with entry 3 in
  // group 2 in group 1, the end 4 passes to 2, then to 1.
  for (int i = n - 1; i >= 0; --i) {
    const tMessageEntry& e = Entries[static_cast<std::size_t>(i)];
    if (e.fParent >= 0) {
      auto& p = Entries[static_cast<std::size_t>(e.fParent)];
      p.fEnd = std::max(p.fEnd, e.fEnd);
    }
  }
  return true;
}

}  // namespace velmora::edifact
