#pragma once

// The small enumerations and event types shared by every part of the table framework.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace velmora::tabrix {

// Failures of the framework's contracts and of reading its streams, with the system's texts.
class tTabrixError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TTabrixFieldTypes : std::uint8_t { aString, aInteger, aFloat, aDatetime, aBoolean };

enum class TTabrixDetailTypes : std::uint8_t { aMasterDetail, aMasterMaster };

enum class TTabrixGroupFunction : std::uint8_t { afCount, afMin, afMax, afSum, afAvg, afSD, afCust };

enum class tTabrixModifyOption : std::uint8_t { Insertable, Deletable, Editable, Appendable, Threadable };

// A small set over an enumeration whose values are 0..7.
template <class E>
class tTabrixSet {
 public:
  constexpr tTabrixSet() = default;
  constexpr tTabrixSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr bool Contains(E e) const { return (fBits >> static_cast<unsigned>(e)) & 1u; }
  constexpr void Include(E e) { fBits = static_cast<std::uint8_t>(fBits | (1u << static_cast<unsigned>(e))); }
  constexpr void Exclude(E e) { fBits = static_cast<std::uint8_t>(fBits & ~(1u << static_cast<unsigned>(e))); }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr void Clear() { fBits = 0; }
  constexpr std::uint8_t Bits() const { return fBits; }
  friend constexpr bool operator==(tTabrixSet, tTabrixSet) = default;

 private:
  std::uint8_t fBits = 0;
};

using TTabrixGroupFunctions = tTabrixSet<TTabrixGroupFunction>;
using tTabrixModifyOptions = tTabrixSet<tTabrixModifyOption>;

// Every aggregate function in its order (afCount first).
inline constexpr TTabrixGroupFunction kAllGroupFunctions[] = {
    TTabrixGroupFunction::afCount, TTabrixGroupFunction::afMin, TTabrixGroupFunction::afMax,
    TTabrixGroupFunction::afSum,   TTabrixGroupFunction::afAvg, TTabrixGroupFunction::afSD,
    TTabrixGroupFunction::afCust};

// Progress and error texts: (step, Caption).
using tOnLog = std::function<void(const std::string& step, bool Caption)>;
using TOnRowChange = std::function<void(std::int64_t idx)>;

}  // namespace velmora::tabrix
