#pragma once

// Reader of the syntax version 4 service directory: the base release "Base".

#include <filesystem>

#include "source_model.h"

namespace velmora::dircompile {

// serviceDir is <untdid>/service. Throws tSourceError on a malformed file.
sRelease ReadServiceDirectory(const std::filesystem::path& serviceDir);

}  // namespace velmora::dircompile
