/*
 * Converts a complete text to an int or throws.
 */
#include "edifact/conversions.h"

#include <charconv>

namespace velmora::edifact {

int StrToInt(const std::string& s) {
  int v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars accepts a minus sign but no plus. The test for p != e below refuses trailing
  // characters.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e) throw tConvertError("'" + s + "' is not a valid integer value");
  return v;
}

}  // namespace velmora::edifact
