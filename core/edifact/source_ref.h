#pragma once

#include <cstdint>

namespace velmora::edifact {

// Where a definition stands in its release's source files: FileIdx indexes the
// release's Files, StartRow and EndRow are the 0-based first and last line.
struct tRef {
  std::int32_t FileIdx = 0;
  std::int32_t StartRow = 0;
  std::int32_t EndRow = 0;

  // One integer: FileIdx in bits 31..24, StartRow in 23..8, the span in 7..0; each clamped.
  std::int32_t Pack() const;
  static tRef Unpack(std::int32_t packed);
  bool operator==(const tRef&) const = default;
};

}  // namespace velmora::edifact
