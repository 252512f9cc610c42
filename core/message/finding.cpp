/*
 * Turns findings into text lines for lists and element numbers into the form directories use;
 * FindingLine builds on AppendFindingLine, so both give the same line.
 */
#include "message/finding.h"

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
  const std::size_t text = out.size();
  out += f.Text;
  // Starts at the text just appended, so tabs already in out stay as they are.
  for (std::size_t i = text; i < out.size(); ++i)
    if (out[i] == '\t') out[i] = ' ';
}

std::string FindingLine(const tFinding& f) {
  std::string line;
  AppendFindingLine(line, f);
  return line;
}

std::string ElementId(int elementNo) {
  std::string s = std::to_string(elementNo);
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return s;
}

}  // namespace velmora::message
