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

// Layout between segments: what stands after a segment terminator before the next segment's
// first character. Blanks, tabs, line breaks and other control bytes are skipped there (the
// release character and the terminator are not, unless the terminator is a line break: then
// a terminator there ends an empty line). Of what is skipped, blanks, tabs and line breaks
// count as layout worth reporting, but for the one line break (CR LF, LF or CR; the LF after
// a CR terminator) right after a terminator that a file written one segment per line has.
// The other control bytes are counted apart, but for end-of-file marks (1A) that only layout
// follows up to the end of the text.
// The tokenizer and the piece counter skip with this one helper, so that they cut alike.
class tLayoutSkip {
 public:
  // The delimiters as characters; one that is no ASCII byte matches no byte here.
  tLayoutSkip(char32_t release, char32_t terminator)
      : fRelease(release < 0x80 ? static_cast<int>(release) : -1),
        fTerminator(terminator < 0x80 ? static_cast<int>(terminator) : -1),
        fLineBreakTerminator(terminator == U'\r' || terminator == U'\n') {}

  // What Skip counted: bytes worth reporting, and the position of the first (npos: none); the
  // control bytes, the position and byte of the first.
  struct tCounted {
    std::size_t Count = 0;
    std::size_t First = static_cast<std::size_t>(-1);
    std::size_t Controls = 0;
    std::size_t FirstControl = static_cast<std::size_t>(-1);
    unsigned char ControlByte = 0;
  };

  // The first position from i on that is no layout: a segment's first byte (the release
  // character among them), a terminator that ends an empty segment, or n. afterTerminator:
  // i follows a terminator, so that a line break there is the free one.
  std::size_t Skip(const char* text, std::size_t i, std::size_t n, bool afterTerminator, tCounted& counted) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (afterTerminator) {
      if (fTerminator == '\n') {
        // The terminator is the line break.
      } else if (fTerminator == '\r') {
        if (i < n && p[i] == '\n' && fRelease != '\n') ++i;
      } else {
        if (i < n && p[i] == '\r' && fRelease != '\r') ++i;
        if (i < n && p[i] == '\n' && fRelease != '\n') ++i;
      }
    }
    // Most segments begin at once: one test for them.
    if (i >= n || p[i] > ' ' || p[i] == 31) return i;
    return SkipSlow(p, i, n, counted);
  }

 private:
  std::size_t SkipSlow(const unsigned char* p, std::size_t i, std::size_t n, tCounted& counted) const {
    std::size_t marksEnd = 0;  // end of the run of marks and layout looked ahead at last
    for (; i < n; ++i) {
      const int c = p[i];
      if (c == fRelease) break;
      if (c == fTerminator && !fLineBreakTerminator) break;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (counted.Count++ == 0) counted.First = i;
      } else if (c >= 31) {
        break;
      } else {
        if (c == 0x1A && i >= marksEnd) {
          for (marksEnd = i; marksEnd < n && IsMarkOrLayout(p[marksEnd]); ++marksEnd) {
          }
          if (marksEnd == n) return n;  // end-of-file marks and layout up to the end: nothing to report
        }
        if (counted.Controls++ == 0) {
          counted.FirstControl = i;
          counted.ControlByte = static_cast<unsigned char>(c);
        }
      }
    }
    return i;
  }
  static bool IsMarkOrLayout(int c) { return c == 0x1A || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  int fRelease, fTerminator;
  bool fLineBreakTerminator;
};

}  // namespace velmora::message
