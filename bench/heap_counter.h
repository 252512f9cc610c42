#pragma once

#include <cstddef>

// Heap accounting of the benchmark program: every operator new/delete is counted.
namespace velmora::bench {
std::size_t HeapLive();
// Starts a new peak measurement from the bytes live now.
void HeapResetPeak();
std::size_t HeapPeak();
}  // namespace velmora::bench
