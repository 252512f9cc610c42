/*
 * In-memory ends for the tagged streams: a sink that collects into a string, a source that reads
 * from its own copy, and helpers for zlib data and byte spans.
 */
#pragma once

// Helpers for building data files in memory.

#include <cstdint>
#include <span>
#include <string>

#include <zlib.h>

#include "edifact/tagged_stream.h"

namespace velmora::test {

class tStringSink : public edifact::tByteSink {
 public:
  void Write(const void* buf, std::size_t n) override { Data.append(static_cast<const char*>(buf), n); }
  std::string Data;
};

class tStringSource : public edifact::tByteSource {
 public:
  explicit tStringSource(std::string d) : Data(std::move(d)) {}
  std::size_t Read(void* buf, std::size_t n) override {
    // Clamped to what is left, so a read at the end returns 0.
    n = std::min(n, Data.size() - Pos);
    std::copy_n(Data.data() + Pos, n, static_cast<char*>(buf));
    Pos += n;
    return n;
  }
  std::string Data;
  std::size_t Pos = 0;
};

inline std::string Deflate(const std::string& raw) {
  // Starts as the worst-case size; compress2 replaces it with the size written.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), Z_BEST_SPEED);
  out.resize(n);
  return out;
}

// A view without a copy: s must outlive it.
inline std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace velmora::test
