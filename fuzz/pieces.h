#pragma once

// Fuzz input cut into pieces at scissors lines, for targets that read several texts.

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

constexpr std::string_view kScissors = "\n--8<--\n";

// The pieces in order (one, the whole, when there is no scissors line); views into bytes.
inline std::vector<std::string_view> Pieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t cut = bytes.find(kScissors, at);
    pieces.push_back(bytes.substr(at, cut == std::string_view::npos ? cut : cut - at));
    if (cut == std::string_view::npos) break;
    at = cut + kScissors.size();
  }
  return pieces;
}

}  // namespace velmora::fuzz
