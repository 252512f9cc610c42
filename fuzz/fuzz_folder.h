#pragma once

// A folder of the fuzz run's own (in shared memory, else the temporary folder), made once per process
// and emptied before each input, so that what a target writes and reads stays inside it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace velmora::fuzz {

class tFuzzFolder {
 public:
  // In shared memory where the system has it (a file written and read for every input
  // costs a disk's file system much of the run), else in the temporary folder.
  explicit tFuzzFolder(const char* name) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    fRoot = pattern;
  }
  ~tFuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(fRoot, ec);
  }
  const std::filesystem::path& Root() const { return fRoot; }

  // Removes what the last input left.
  void Empty() const {
    for (const auto& e : std::filesystem::directory_iterator(fRoot)) std::filesystem::remove_all(e.path());
  }
  // Writes bytes to relative (made of safe names only), making its folders.
  void Write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path p = fRoot / relative;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A name that stays in the folder: no separators, and ".." (or nothing) becomes "_".
  static std::string SafeName(std::string_view s) {
    std::string out;
    for (char c : s) out += c == '/' || c == '\\' || c == '\0' ? '_' : c;
    if (out == ".." || out.empty()) out = "_";
    return out;
  }

 private:
  std::filesystem::path fRoot;
};

}  // namespace velmora::fuzz
