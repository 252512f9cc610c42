#include "message/finding.h"

namespace velmora::message {

const char* SeverityName(tSeverity s) {
  return s == tSeverity::Error ? "error" : "warning";
}

std::string ElementId(int elementNo) {
  std::string s = std::to_string(elementNo);
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return s;
}

}  // namespace velmora::message
