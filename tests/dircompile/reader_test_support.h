#pragma once

// Helpers shared by the reader tests: reading a source file as it is, and small
// releases written to a temporary folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dircompile/source_model.h"
#include "dircompile/unece_reader.h"
#include "dircompile/zip_archive.h"
#include "support/temp_dir.h"

namespace velmora::dircompile::test {

// The bytes of a file as they are on disk.
inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string ReadText(const std::filesystem::path& p) {
  return ReadBytes(p);
}

// The files of one release, written to a folder of their own; a case replaces one
// line of one file before Write. Files whose name holds '_' are message files and go
// into the release's message archive.
struct tReleaseFiles {
  velmora::test::TempDir Folder;  // owns Dir
  const std::filesystem::path& Dir = Folder.Path();
  std::vector<std::pair<std::string, std::vector<std::string>>> Files;

  explicit tReleaseFiles(const std::string& prefix) : Folder(prefix) {}

  // Table row: text, status and repetition at column 54, the frame ending at column 70;
  // bar is the frame's vertical line, dash its horizontal one.
  static std::string TableRow(std::string text, const std::string& sr, const std::string& frame, char bar, char dash) {
    text.resize(53, ' ');
    text += sr;
    if (!frame.empty()) {
      text.resize(70 - frame.size(), frame[0] == bar ? ' ' : dash);
      text += frame;
    }
    return text;
  }

  void Set(const std::string& file, int row, const std::string& line) {
    for (auto& [name, lines] : Files) {
      if (name == file) lines.at(static_cast<std::size_t>(row)) = line;
    }
  }

  // Writes the files with CR LF line ends: message files as memberPrefix + name into
  // the archive zipName, with index as its last member; then reads the release.
  sRelease Write(const std::string& release, const std::string& zipName, const std::string& memberPrefix,
                 const sSourceFile& index) {
    std::filesystem::create_directories(Dir / release);
    std::vector<sSourceFile> members;
    for (const auto& [name, lines] : Files) {
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      if (name.find('_') != std::string::npos) {
        members.push_back({memberPrefix + name, text});
      } else {
        std::ofstream(Dir / release / name, std::ios::binary) << text;
      }
    }
    members.push_back(index);
    std::vector<const sSourceFile*> ptrs;
    for (const sSourceFile& f : members) ptrs.push_back(&f);
    WriteZip(Dir / release / zipName, ptrs, "");
    return ReadUneceRelease(Dir / release, release);
  }
};

}  // namespace velmora::dircompile::test
