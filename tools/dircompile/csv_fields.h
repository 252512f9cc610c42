#pragma once

// Splitting one line of a separated-values source file into its fields.

#include <string>
#include <string_view>
#include <vector>

namespace velmora::dircompile {

// Splits line at sep. A field may be enclosed in double quotes; inside, a doubled
// quote stands for one quote and sep is kept. Fields are not trimmed. Throws
// tSourceError(fileName, lineNo, ...) on an unterminated quote; lineNo is 1-based.
std::vector<std::string> SplitFields(std::string_view line, char sep, const std::string& fileName, int lineNo);

// Parses a non-negative decimal number made only of digits; -1 if s is anything else.
int ParseCount(std::string_view s);

}  // namespace velmora::dircompile
