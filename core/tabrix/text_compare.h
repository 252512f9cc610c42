#pragma once

// Comparing and walking the UTF-8 texts of Tabrix cells and field names.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::tabrix {

// The code point at s[i], advancing i past it. A byte that does not start a well-formed
// sequence yields U+FFFD and advances by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// Equal ignoring the case of ASCII and Latin-1 letters.
bool SameText(std::string_view a, std::string_view b);

// The case-sensitive order of texts for sorting and comparing cells: letters first by their
// base letter ("ä" beside "a", "ß" as "ss"), then by accent, then lower case before upper
// case; texts equal in all of that by their bytes. Result -1, 0 or +1.
int CompareLocaleText(std::string_view a, std::string_view b);

// Upper case of ASCII and Latin-1 letters.
std::string UpperText(std::string_view s);

}  // namespace velmora::tabrix
