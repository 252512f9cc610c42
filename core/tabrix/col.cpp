#include "tabrix/col.h"

namespace velmora::tabrix {

namespace {

// Two's-complement packing without signed overflow.
std::int64_t Pack(std::int64_t section, std::int64_t format, std::int64_t field) {
  std::uint64_t v = static_cast<std::uint64_t>(section) << 48;
  v += static_cast<std::uint64_t>(format) << 32;
  v += static_cast<std::uint64_t>(field);
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::int64_t rCol::ToIdxNoSec() const { return Pack(0, Format, Field); }

std::int64_t rCol::ToIdxSubSec(std::int32_t sub) const {
  return Pack(static_cast<std::int64_t>(Section) - sub, Format, Field);
}

std::string rCol::Ident() const {
  return std::to_string(Section) + "." + std::to_string(Field) + "." + std::to_string(Format);
}

}  // namespace velmora::tabrix
