/*
 * Builds up error texts line by line, with or without a check for repeats, and formats numbers for
 * them.
 */
#include "message/error_text.h"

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
    // A comma goes in where a multiple of three digits remains: 1234567 gets one before 2 and 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace velmora::message
