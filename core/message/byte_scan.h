#pragma once

// Finding the next byte of a small set in a text: up to three bytes, and the control bytes
// below 31 when asked for. Sixteen bytes at a time where the processor has SSE2.

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::message {

class tByteStops {
 public:
  tByteStops(char a, char b, char c, bool controls) {
    for (char s : {a, b, c}) fStop[static_cast<unsigned char>(s)] = true;
    if (controls)
      for (int k = 0; k < 31; ++k) fStop[static_cast<std::size_t>(k)] = true;
#if defined(__SSE2__)
    fA = _mm_set1_epi8(a);
    fB = _mm_set1_epi8(b);
    fC = _mm_set1_epi8(c);
    fControls = _mm_set1_epi8(static_cast<char>(controls ? 30 : 0));
    fWithControls = controls;
#endif
  }

  // The first stop byte from p on, or end.
  const char* Next(const char* p, const char* end) const {
#if defined(__SSE2__)
    while (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, fA), _mm_cmpeq_epi8(x, fB)), _mm_cmpeq_epi8(x, fC));
      if (fWithControls) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(x, fControls), x));  // x <= 30
      if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
#endif
    while (p != end && !fStop[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }

 private:
  std::array<bool, 256> fStop{};
#if defined(__SSE2__)
  __m128i fA, fB, fC, fControls;
  bool fWithControls = false;
#endif
};

// The bytes that end a stretch of segment text as the tokenizer reads it: the release
// character, the segment terminator and the control bytes (line breaks among them).
inline tByteStops SegmentTextStops(char release, char terminator) {
  return tByteStops(release, terminator, terminator, true);
}

}  // namespace velmora::message
