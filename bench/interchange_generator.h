#pragma once

// Large valid interchanges for the benchmarks: ORDERS D.96A messages with a realistic mix
// of segments and segment groups, one segment per line.

#include <cstddef>
#include <string>

namespace velmora::bench {

// An interchange of at least targetBytes bytes (whole messages), the same for the same seed.
std::string GenerateOrdersInterchange(std::size_t targetBytes, unsigned seed = 1);

}  // namespace velmora::bench
