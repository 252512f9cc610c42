#pragma once

// The texts the core gives in German (the desktop program's filter language, conversions,
// the data file's checks) in the English velmora-cli speaks. A text not known passes as it is.

#include <string>

namespace velmora::cli {

std::string EnglishText(const std::string& text);

}  // namespace velmora::cli
