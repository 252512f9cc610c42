#pragma once

// The one way every error text of an interchange grows.

#include <string>
#include <string_view>

namespace velmora::message {

// Appends msg on a new line (CR LF) unless it is empty or target already holds it.
void AppendMessage(std::string_view msg, std::string& target);

// Appends line on a new line (CR LF), without looking for it first: for lines known to be
// new (they name their row), so that thousands of them take linear time.
void AppendLine(std::string_view line, std::string& target);

// n with a comma between thousands: 1050 as "1,050".
std::string WithThousands(long n);

}  // namespace velmora::message
