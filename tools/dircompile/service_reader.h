#pragma once

// Reader of the syntax version 4 service directory: the base release "Base".

#include <filesystem>

#include "csv_fields.h"
#include "source_model.h"

namespace velmora::dircompile {

// serviceDir is <untdid>/service. Throws tSourceError on a malformed file.
sRelease ReadServiceDirectory(const std::filesystem::path& serviceDir);
// The same over files given by their paths relative to that folder.
sRelease ReadServiceDirectory(const tSourceFiles& files);

}  // namespace velmora::dircompile
