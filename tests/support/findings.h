#pragma once

// The findings of a validated interchange as one list of lines, for tables of expected
// findings.

#include <string>
#include <vector>

#include "message/interchange.h"

namespace velmora::test {

// The lines of an error text (lines end in CR LF).
inline std::vector<std::string> ErrorLines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < s.size()) {
    std::size_t p = s.find("\r\n", from);
    if (p == std::string::npos) p = s.size();
    out.push_back(s.substr(from, p - from));
    from = p + 2;
  }
  return out;
}

// "<row index> <tag>: <line>" for the error lines of rows, then "message <index>: <line>" for
// the lines of messages that name no row (a row's lines are charged to its message too).
inline std::vector<std::string> Findings(const message::tInterchange& ic) {
  std::vector<std::string> out;
  for (const message::tTextRow* row : ic.Rows)
    for (const std::string& e : ErrorLines(row->Error))
      out.push_back(std::to_string(row->InterchangeIdx) + " " + row->Tag() + ": " + e);
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages)
      for (const std::string& e : ErrorLines(m->Error))
        if (e.find(": ") == std::string::npos) out.push_back("message " + std::to_string(m->MsgIndex) + ": " + e);
  return out;
}

}  // namespace velmora::test
