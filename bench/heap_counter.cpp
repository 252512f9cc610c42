/*
 * Replaces global operator new and delete with versions that store each block's size in a header
 * before it, so that delete can take the same number off the live total.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gLive{0}, gPeak{0};
constexpr std::size_t kHeader = 16;  // keeps the alignment of malloc

}  // namespace

void* operator new(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + kHeader));
  if (!p) throw std::bad_alloc();
  *p = n;
  std::size_t now = gLive.fetch_add(n) + n;
  std::size_t peak = gPeak.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
  return reinterpret_cast<char*>(p) + kHeader;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  auto* h = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader);
  gLive.fetch_sub(*h);
  std::free(h);
}

void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace velmora::bench {
std::size_t HeapLive() {
  return gLive.load();
}
void HeapResetPeak() {
  gPeak = gLive.load();
}
std::size_t HeapPeak() {
  return gPeak.load();
}
}  // namespace velmora::bench
