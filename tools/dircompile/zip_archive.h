#pragma once

// Reading and writing zip archives (libzip).

#include <filesystem>
#include <string>
#include <vector>

#include "source_model.h"

namespace velmora::dircompile {

struct sZipEntry {
  std::string Name;  // path inside the archive as stored
  std::string Bytes;
};

// All file entries of the archive, in archive order (folders are skipped).
// Throws std::runtime_error naming the archive when it cannot be read.
std::vector<sZipEntry> ReadZip(const std::filesystem::path& archive);

// Writes files under prefix ("UNDir/") into a new archive, replacing an existing one.
void WriteZip(const std::filesystem::path& archive, const std::vector<const sSourceFile*>& files,
              const std::string& prefix);

}  // namespace velmora::dircompile
