#pragma once

// Reader of the syntax version 4 service directory: the base release "Base".

#include <filesystem>
#include <vector>

#include "csv_fields.h"
#include "source_model.h"

namespace velmora::dircompile {

// serviceDir is <untdid>/service. Throws tSourceError on a malformed file.
sRelease ReadServiceDirectory(const std::filesystem::path& serviceDir);
// The same over files given by their paths relative to that folder.
sRelease ReadServiceDirectory(const tSourceFiles& files);

// The service segments of other syntax versions than the base release's (4.0): UNB, UNG, UNH,
// UNT, UNE and UNZ with the composites and elements they use, as the syntax version 3 tables
// (which serve versions 1 to 3) and the version 4.1 tables define them; the rest of the
// service directory is the base release's. Releases "Service 3" and "Service 4.1".
std::vector<sRelease> ReadServiceSyntaxVersions(const std::filesystem::path& serviceDir);
std::vector<sRelease> ReadServiceSyntaxVersions(const tSourceFiles& files);

}  // namespace velmora::dircompile
