#pragma once

// Composite data elements.

#include <cstdint>
#include <string>
#include <vector>

#include "edifact/element_definition.h"

namespace velmora::edifact {

struct tCompositeElement {
  tElementDefinition* Element = nullptr;  // borrowed from the element directory
  bool Mandatory = false;
};

class tCompositeDefinition {
 public:
  std::vector<tCompositeElement> Components;  // owned; order = position in the composite
  std::int32_t fCode = -1;
  std::int32_t fNameIdx = -1;
  std::int32_t fDescriptionIdx = -1;
  bool Based = false;
  tRef Ref;

  // 1000 + n for "Cnnn", 2000 + n for "Ennn", 3000 + n for "Snnn".
  static std::string CompCodeToStr(int c);
  // Throws "Not a Composite.Code" unless s has four characters starting with C, E or S.
  static int StrToCompCode(const std::string& s);

  std::string Code() const { return CompCodeToStr(fCode); }
  int CodeInt() const { return fCode; }
  const std::string& Name() const;
  const std::string& Description() const;
  void SetName(const std::string& s);
  void SetDescription(const std::string& s);
  std::string ElementsAsText() const;
  bool Equal(const tCompositeDefinition* other) const;
};

}  // namespace velmora::edifact
