/*
 * Converts composite codes between text and number and describes or compares the component lists.
 * Name and description are kept as indexes into the shared text table.
 */
#include "edifact/composite_definition.h"

#include "edifact/conversions.h"
#include "edifact/text_table.h"

#include <stdexcept>

namespace velmora::edifact {

std::string tCompositeDefinition::CompCodeToStr(int c) {
  char letter;
  int n;
  if (c < 2000) {
    letter = 'C';
    n = c - 1000;
  } else if (c >= 3000) {
    letter = 'S';
    n = c - 3000;
  } else {
    letter = 'E';
    n = c - 2000;
  }
  std::string digits = std::to_string(n);
  // Pads to three digits: 1507 gives "C507" and 3009 gives "S009". The unset code -1 has a
  // negative n, is not padded and gives "C-1001".
  if (n >= 0 && digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return letter + digits;
}

int tCompositeDefinition::StrToCompCode(const std::string& s) {
  // Checked before s[0] and substr are used. Only the first four characters count, and StrToInt
  // throws if the three after the letter are no number.
  if (s.size() < 4) throw std::invalid_argument("Not a Composite.Code");
  int base;
  switch (s[0]) {
    case 'C':
      base = 1000;
      break;
    case 'E':
      base = 2000;
      break;
    case 'S':
      base = 3000;
      break;
    default:
      throw std::invalid_argument("Not a Composite.Code");
  }
  return base + StrToInt(s.substr(1, 3));
}

const std::string& tCompositeDefinition::Name() const {
  return TextTable().GetAndCheck(fNameIdx);
}
const std::string& tCompositeDefinition::Description() const {
  return TextTable().GetAndCheck(fDescriptionIdx);
}
void tCompositeDefinition::SetName(const std::string& s) {
  fNameIdx = TextTable().GetOrCreate(s);
}
void tCompositeDefinition::SetDescription(const std::string& s) {
  fDescriptionIdx = TextTable().GetOrCreate(s);
}

std::string tCompositeDefinition::ElementsAsText() const {
  std::string s;
  for (const auto& c : Components) {
    if (!s.empty()) s += ", ";
    s += c.Element ? c.Element->NoStr() : std::string("?");
    if (c.Mandatory) s += "(M)";
  }
  return s;
}

bool tCompositeDefinition::Equal(const tCompositeDefinition* other) const {
  if (!other || other->Components.size() != Components.size()) return false;
  for (std::size_t i = 0; i < Components.size(); ++i) {
    const auto& a = Components[i];
    const auto& b = other->Components[i];
    // Elements are compared by number, not by address, so composites from two directories can be
    // equal. A missing element counts as -1, and code, name and description play no part.
    int na = a.Element ? a.Element->No() : -1;
    int nb = b.Element ? b.Element->No() : -1;
    if (na != nb || a.Mandatory != b.Mandatory) return false;
  }
  return true;
}

}  // namespace velmora::edifact
