#pragma once

#include <stdexcept>
#include <string>

namespace velmora::edifact {

// A number conversion failed; the text names the value.
class tConvertError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Decimal integer with an optional sign; throws tConvertError
// "'<s>' is not a valid integer value" for anything else.
int StrToInt(const std::string& s);

}  // namespace velmora::edifact
