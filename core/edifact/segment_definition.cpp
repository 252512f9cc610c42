/*
 * Turns segment tags and entries into text and tags back into integers. Names and functions are
 * held as indexes into the shared text table, so the setters store an index and the getters look
 * the text up again.
 */
#include "edifact/segment_definition.h"

#include "edifact/text_table.h"

namespace velmora::edifact {

std::string tSegmentEntry::Description() const {
  if (Composite) return Composite->Code();
  return Element ? Element->NoStr() : std::string();
}

std::string tSegmentDefinition::TagToStr(int tag) {
  std::string s(3, '\0');
  s[0] = static_cast<char>((tag >> 16) & 255);
  s[1] = static_cast<char>((tag >> 8) & 255);
  s[2] = static_cast<char>(tag & 255);
  return s;
}

int tSegmentDefinition::StrToTag(std::string_view s) {
  if (s.size() < 3) return -1;
  // The first character goes into the highest byte: "UNH" gives 0x554E48. The unsigned casts keep
  // a character from 0x80 up from spilling sign bits into the other bytes.
  return (static_cast<unsigned char>(s[0]) << 16) | (static_cast<unsigned char>(s[1]) << 8) |
         static_cast<unsigned char>(s[2]);
}

const std::string& tSegmentDefinition::Name() const {
  return TextTable().GetAndCheck(fNameIdx);
}
const std::string& tSegmentDefinition::Func() const {
  return TextTable().GetAndCheck(fFunctionIdx);
}
void tSegmentDefinition::SetName(const std::string& s) {
  fNameIdx = TextTable().GetOrCreate(s);
}
void tSegmentDefinition::SetFunc(const std::string& s) {
  fFunctionIdx = TextTable().GetOrCreate(s);
}

std::string tSegmentDefinition::EntriesAsText() const {
  std::string s;
  for (const auto& e : Entries) {
    if (!s.empty()) s += ", ";
    s += e.Description();
    if (e.Mandatory) s += "(M)";
  }
  return s;
}

}  // namespace velmora::edifact
