#pragma once

// The column address of a Tabrix cell and its 64-bit column index.

#include <cstdint>
#include <string>

namespace velmora::tabrix {

// Section, display format and field number of a column. The column index packs them as
// Section × 2^48 + Format × 2^32 + Field, each part sign-extended; the arithmetic wraps
// modulo 2^64 instead of overflowing, so extreme parts never make undefined behaviour.
struct rCol {
  std::int16_t Section = 0;
  std::int16_t Format = 0;
  std::int32_t Field = 0;

  std::int64_t ToIdx() const { return ToIdxSubSec(0); }
  std::int64_t ToIdxNoSec() const { return Pack(0, Format, Field); }
  // The index as seen by the record class of an inner section (section reduced by sub).
  std::int64_t ToIdxSubSec(std::int32_t sub) const {
    return Pack(static_cast<std::int64_t>(Section) - sub, Format, Field);
  }
  // Plain bit fields: bits 48-63, 32-47 and 0-31; for non-negative parts the inverse of ToIdx.
  // Inline: record classes decode an index for every cell they are asked for.
  void FromIdx(std::int64_t idx) {
    const auto v = static_cast<std::uint64_t>(idx);
    Section = static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 48));
    Format = static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 32));
    Field = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  static rCol OfIdx(std::int64_t idx) {
    rCol c;
    c.FromIdx(idx);
    return c;
  }
  // "Section.Field.Format".
  std::string Ident() const;
  void Clear() { *this = rCol{}; }

  friend bool operator==(const rCol&, const rCol&) = default;

 private:
  // Two's-complement packing without signed overflow.
  static std::int64_t Pack(std::int64_t section, std::int64_t format, std::int64_t field) {
    std::uint64_t v = static_cast<std::uint64_t>(section) << 48;
    v += static_cast<std::uint64_t>(format) << 32;
    v += static_cast<std::uint64_t>(field);
    return static_cast<std::int64_t>(v);
  }
};

}  // namespace velmora::tabrix
