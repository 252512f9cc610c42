#include "message/error_text.h"

#include <unordered_map>
#include <vector>

namespace velmora::message {

void AppendMessage(std::string_view msg, std::string& target) {
  if (msg.empty() || target.find(msg) != std::string::npos) return;
  if (!target.empty()) target += "\r\n";
  target += msg;
}

void AppendLine(std::string_view line, std::string& target) {
  if (line.empty()) return;
  if (!target.empty()) target += "\r\n";
  target += line;
}

std::string WithThousands(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FoldRowLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = std::min(text.find("\r\n", from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  // A line's kind: what follows its row number.
  auto kindOf = [](std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    return i > 0 && i < line.size() && line[i] == ' ' ? line.substr(i + 1) : line;
  };
  std::unordered_map<std::string_view, long> counts;
  for (std::string_view line : lines) ++counts[kindOf(line)];
  std::string out;
  for (std::string_view line : lines) {
    long& count = counts[kindOf(line)];
    if (count < 0) continue;
    AppendLine(line, out);
    if (count > 1) AppendLine("\u2026 and " + WithThousands(count - 1) + " more of this kind", out);
    count = -1;
  }
  return out;
}

}  // namespace velmora::message
