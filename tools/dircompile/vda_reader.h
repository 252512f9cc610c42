#pragma once

// Reader of the VDA record layouts: the release "VDA".

#include <filesystem>

#include "csv_fields.h"
#include "source_model.h"

namespace velmora::dircompile {

// vdaDir is the folder holding derived/ and sources/. Throws tSourceError on a malformed file.
sRelease ReadVdaRelease(const std::filesystem::path& vdaDir);
// The same over files given by their paths relative to that folder.
sRelease ReadVdaRelease(const tSourceFiles& files);

}  // namespace velmora::dircompile
