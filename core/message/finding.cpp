#include "message/finding.h"

namespace velmora::message {

const char* SeverityName(tSeverity s) {
  return s == tSeverity::Error ? "error" : "warning";
}

std::string FindingLine(const tFinding& f) {
  std::string line = std::string(SeverityName(f.Severity)) + " " + std::to_string(f.Code);
  if (!f.Position.empty()) line += " " + f.Position;
  line += ": " + f.Text;
  for (char& c : line)
    if (c == '\t') c = ' ';
  return line;
}

std::string ElementId(int elementNo) {
  std::string s = std::to_string(elementNo);
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return s;
}

}  // namespace velmora::message
