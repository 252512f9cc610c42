#pragma once

// Texts of the core made fit for the command line's columns and JSON.

#include <string>
#include <vector>

namespace velmora::cli {

// The lines of a text joined with CR LF (the error texts of rows and messages).
std::vector<std::string> Lines(const std::string& s);
// s with every tab made a blank, for output in columns (element numbers and their message
// are separated by a tab in error texts).
std::string TabsToBlanks(std::string s);

}  // namespace velmora::cli
