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

// The lines of a message's error text (CR LF between them, each "N TAG: text" naming its row
// N) with the lines of one kind, alike but for their row, given once: the first of them, then
// a line "… and N more of this kind". Lines that name no row are kinds of their own text.
std::string FoldRowLines(std::string_view text);

}  // namespace velmora::message
