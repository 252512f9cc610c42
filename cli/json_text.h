#pragma once

// JSON string literals for velmora-cli's machine-readable output.

#include <string>
#include <string_view>

namespace velmora::cli {

// s as a quoted JSON string. Well-formed UTF-8 is kept as it stands; quotes, backslashes and
// control characters are escaped; every byte that does not belong to a well-formed UTF-8
// sequence is read as a Windows-1252 character and written as \uXXXX, so the result is
// always valid JSON whatever the input.
std::string JsonQuoted(std::string_view s);

}  // namespace velmora::cli
