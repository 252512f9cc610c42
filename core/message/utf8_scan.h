#pragma once

// Walking UTF-8 text one character at a time. Texts in memory are UTF-8; a byte that does
// not start a well-formed sequence counts as one character with the byte's value. What is
// well-formed is edifact/text_codec.h's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "edifact/text_codec.h"

namespace velmora::message::utf8 {

// The character at s[i] (len: its bytes); a byte that begins no well-formed sequence
// (edifact::Utf8SequenceAt) is the byte's value, one byte long.
inline char32_t Decode(std::string_view s, std::size_t i, std::size_t& len) {
  char32_t cp;
  len = edifact::Utf8SequenceAt(s, i, cp);
  if (len) return cp;
  len = 1;
  return static_cast<unsigned char>(s[i]);
}

inline std::size_t CharLen(std::string_view s, std::size_t i) {
  std::size_t len;
  Decode(s, i, len);
  return len;
}

// Byte offset after the first count characters of s (s.size() when s is shorter).
inline std::size_t Advance(std::string_view s, std::size_t from, std::size_t count) {
  std::size_t i = from;
  while (count > 0 && i < s.size()) {
    i += CharLen(s, i);
    --count;
  }
  return i;
}

inline std::size_t CharCount(std::string_view s) {
  // Mostly ASCII: one character per byte, found without decoding (eight bytes at a time).
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    high |= w;
  }
  for (; i < s.size(); ++i) high |= static_cast<unsigned char>(s[i]);
  if ((high & 0x8080808080808080ull) == 0) return s.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += CharLen(s, i)) ++n;
  return n;
}

inline void Append(std::string& out, char32_t cp) {
  if (cp < 0x80)
    out.push_back(static_cast<char>(cp));
  else
    edifact::AppendUtf8(out, cp);
}

}  // namespace velmora::message::utf8
