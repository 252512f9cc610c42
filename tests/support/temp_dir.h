#pragma once

// A folder of its own under the temporary folder for each fixture, so that tests run side by
// side (in one process or many, from one build tree or several), and whole files read and
// written as bytes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::test {

// A new folder named prefix and six random characters (mkdtemp: no other process, test or
// earlier run gets the same one). Removed with everything in it at the end of the fixture.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "velmora_test_") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    fPath = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (fPath / name).string(); }
  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

// A folder for the whole process, for fixtures that are written once and kept until the end.
inline const TempDir& ProcessTempDir() {
  static const TempDir dir("velmora_process_");
  return dir;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& name, std::string_view data) {
  std::ofstream(name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace velmora::test
