#include "edifact/message_definition.h"

#include "edifact/text_table.h"

namespace velmora::edifact {

const std::string& tMessageEntry::Description() const { return TextTable().GetAndCheck(fDescriptionIdx); }
void tMessageEntry::SetDescription(const std::string& s) { fDescriptionIdx = TextTable().GetOrCreate(s); }

std::string tMessageEntry::Name() const {
  if (Segment) return Segment->Tag();
  return "SG" + std::to_string(SegmentGroup);
}

const std::string& tMessageDefinition::Name() const { return TextTable().GetAndCheck(fNameIdx); }
const std::string& tMessageDefinition::Description() const { return TextTable().GetAndCheck(fDescriptionIdx); }
const std::string& tMessageDefinition::Version() const { return TextTable().GetAndCheck(fVersionIdx); }
const std::string& tMessageDefinition::Rel() const { return TextTable().GetAndCheck(fReleaseIdx); }
void tMessageDefinition::SetName(const std::string& s) { fNameIdx = TextTable().GetOrCreate(s); }
void tMessageDefinition::SetDescription(const std::string& s) { fDescriptionIdx = TextTable().GetOrCreate(s); }
void tMessageDefinition::SetVersion(const std::string& s) { fVersionIdx = TextTable().GetOrCreate(s); }
void tMessageDefinition::SetRel(const std::string& s) { fReleaseIdx = TextTable().GetOrCreate(s); }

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

void tMessageDefinition::UpdateLinks() {
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    auto& e = Entries[i];
    e.Index = static_cast<int>(i);
    e.Level = e.Parent ? e.Parent->Level + 1 : 0;
  }
}

}  // namespace velmora::edifact
