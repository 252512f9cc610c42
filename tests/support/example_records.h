#pragma once

// The records of one of our VDA examples (examples/, records ending in CR LF), as read.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora::test {

inline std::vector<std::string> ExampleRecords(const std::string& name) {
  std::ifstream in(std::filesystem::path(VELMORA_EXAMPLES) / name, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> records;
  for (std::size_t from = 0; from < bytes.size();) {
    std::size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) end = bytes.size();
    records.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return records;
}

}  // namespace velmora::test
