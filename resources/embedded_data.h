#pragma once

#include <cstdint>
#include <span>

namespace velmora {

// The directory data file compiled into the program (zlib-compressed).
std::span<const std::uint8_t> EmbeddedDataFile();

}  // namespace velmora
