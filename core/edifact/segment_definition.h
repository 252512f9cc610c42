#pragma once

// Segments.

#include <cstdint>
#include <string>
#include <vector>

#include "edifact/composite_definition.h"

namespace velmora::edifact {

class tRelease;

// One data element position of a segment: exactly one of Element and Composite is set
// for a valid entry. Both are borrowed from the release's directories.
struct tSegmentEntry {
  tElementDefinition* Element = nullptr;
  tCompositeDefinition* Composite = nullptr;
  bool Mandatory = false;

  bool IsComposite() const { return Composite != nullptr; }
  bool IsElement() const { return Element != nullptr; }
  // The composite's code or the element's number.
  std::string Description() const;
};

class tSegmentDefinition {
 public:
  std::vector<tSegmentEntry> Entries;  // owned; element position = list position
  std::int32_t fTag = -1;
  std::int32_t fNameIdx = -1;
  std::int32_t fFunctionIdx = -1;
  bool Based = false;
  tRef Ref;
  tRelease* Release = nullptr;  // borrowed: the release that owns it (never changes once read)

  static std::string TagToStr(int tag);
  // -1 for fewer than three characters; further characters are ignored.
  static int StrToTag(std::string_view s);

  std::string Tag() const { return TagToStr(fTag); }
  int TagInt() const { return fTag; }
  const std::string& Name() const;
  const std::string& Func() const;
  void SetName(const std::string& s);
  void SetFunc(const std::string& s);
  std::string EntriesAsText() const;
};

}  // namespace velmora::edifact
