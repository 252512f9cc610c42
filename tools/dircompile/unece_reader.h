#pragma once

// Reader of a UN/EDIFACT directory release in the UNECE text layout
// (EDED, EDCD, EDSD, UNCL and the message files inside the EDMD zip).

#include <filesystem>
#include <string>

#include "source_model.h"

namespace velmora::dircompile {

// releaseDir is for example <untdid>/D.01B, releaseName "D.01B".
// Throws tSourceError on a malformed file.
sRelease ReadUneceRelease(const std::filesystem::path& releaseDir, const std::string& releaseName);

}  // namespace velmora::dircompile
