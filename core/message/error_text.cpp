/*
 * Grows an error text in place, CR LF only between entries; AppendMessage also drops a message
 * already contained in a longer one.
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

}  // namespace velmora::message
