#pragma once

// The one way every error text of an interchange grows.

#include <string>
#include <string_view>

namespace velmora::message {

// Appends msg on a new line (CR LF) unless it is empty or target already holds it.
void AppendMessage(std::string_view msg, std::string& target);

}  // namespace velmora::message
