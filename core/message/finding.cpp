/*
 * Turns findings into lines of text and splits or formats the positions and element ids they
 * carry, keeping no state between calls.
 */
#include "message/finding.h"

#include <algorithm>

namespace velmora::message {

const char* SeverityName(tSeverity s) {
  return s == tSeverity::Error ? "error" : "warning";
}

void AppendFindingLine(std::string& out, const tFinding& f) {
  out += SeverityName(f.Severity);
  out += ' ';
  out += std::to_string(f.Code);
  if (!f.Position.empty()) {
    out += ' ';
    out += f.Position;
  }
  out += ": ";
  // Blanking starts at this offset, so tabs that out already held, or that stand in the position,
  // stay.
  const std::size_t text = out.size();
  out += f.Text;
  for (std::size_t i = text; i < out.size(); ++i)
    if (out[i] == '\t') out[i] = ' ';
}

std::string FindingLine(const tFinding& f) {
  std::string line;
  AppendFindingLine(line, f);
  return line;
}

std::pair<std::string_view, std::string_view> KindPosition(std::string_view position) {
  // The number is the last [n] before the first slash: a tag may hold brackets of its own.
  const std::size_t slash = std::min(position.find('/'), position.size());
  const std::string_view head = position.substr(0, slash);
  const std::size_t open = head.rfind('[');
  if (open == std::string_view::npos || head.empty() || head.back() != ']') return {position, {}};
  // Without a slash, slash is the size, so "PIA[4]" gives "PIA" and an empty rest; both parts are
  // views into the caller's characters.
  return {head.substr(0, open), position.substr(slash)};
}

std::string ElementId(int elementNo) {
  std::string s = std::to_string(elementNo);
  // 62 gets two zeros and becomes "0062"; four digits or more stay whole.
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return s;
}

}  // namespace velmora::message
