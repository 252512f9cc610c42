#pragma once

// A folder of its own under the temporary folder for each test (so tests run side by side),
// and whole files read and written as bytes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace velmora::test {

// Removed with everything in it at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "velmora_msg_")
      : fPath(std::filesystem::temp_directory_path() /
              (prefix + std::to_string(::getpid()) + "_" + std::to_string(++sCount))) {
    std::filesystem::create_directories(fPath);
  }
  ~TempDir() { std::filesystem::remove_all(fPath); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (fPath / name).string(); }
  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
  static inline int sCount = 0;
};

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& name, std::string_view data) {
  std::ofstream(name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace velmora::test
