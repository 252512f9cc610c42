#pragma once

// Large valid interchanges for the benchmarks: ORDERS D.96A messages with a realistic mix
// of segments and segment groups, one segment per line.

#include <cstddef>
#include <string>

namespace velmora::bench {

// An interchange of at least targetBytes bytes (whole messages), the same for the same seed.
std::string GenerateOrdersInterchange(std::size_t targetBytes, unsigned seed = 1);

// A small valid interchange of one ORDERS D.96A message with the given number of line items
// (each a LIN and a QTY segment; 40 make about 2 KB), different for different seeds.
std::string GenerateSmallOrdersInterchange(int items, unsigned seed);

}  // namespace velmora::bench
