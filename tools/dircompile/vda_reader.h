#pragma once

// Reader of the VDA record layouts: the release "VDA".

#include <filesystem>

#include "source_model.h"

namespace velmora::dircompile {

// vdaDir is the folder holding derived/ and sources/. Throws tSourceError on a malformed file.
sRelease ReadVdaRelease(const std::filesystem::path& vdaDir);

}  // namespace velmora::dircompile
