#pragma once

// A sample of the corpus by its path below root; "REPO/.../NAME" stands for the file NAME
// anywhere below the folder REPO (repositories keep their test files in folders of many names).

#include <filesystem>
#include <string>

namespace velmora::test {

inline std::filesystem::path SamplePath(const std::filesystem::path& root, const std::string& path) {
  const std::string::size_type gap = path.find("/.../");
  if (gap == std::string::npos) return root / path;
  const std::filesystem::path folder = root / path.substr(0, gap);
  const std::string name = path.substr(gap + 5);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename() == name) return it->path();
  return folder / name;  // not there: the caller reports the missing file
}

}  // namespace velmora::test
