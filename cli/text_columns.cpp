/*
 * Splits texts at CR LF and replaces tabs, so that they fit into columns.
 */
#include "text_columns.h"

namespace velmora::cli {

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= s.size()) {
    std::size_t p = s.find("\r\n", from);
    if (p == std::string::npos) p = s.size();
    if (p > from) out.push_back(s.substr(from, p - from));
    // Steps over CR LF; after the last line this exceeds the size and ends the loop. Empty lines
    // are dropped.
    from = p + 2;
  }
  return out;
}

std::string TabsToBlanks(std::string s) {
  for (char& c : s)
    if (c == '\t') c = ' ';
  return s;
}

}  // namespace velmora::cli
