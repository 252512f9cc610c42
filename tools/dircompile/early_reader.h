#pragma once

// Reader of the early directory releases 88.1, 90.1, 90.2, 91.1, 92.1, 93.2 and S.93A.
//
// 90.1 .. S.93A come as converted ';'-separated tables (<release>/_derived/edi4r-tdid/
// EDED, EDCD, EDSD, EDMD .<code>.csv): names, representations and segment tables, but
// no descriptions and no code lists. 88.1 comes as the original text of its composite
// and segment directories and its one message (INVOIC); it has no element directory,
// so its elements are taken from the element lines of those listings.
//
// Service segments, composites and elements are left out: the base release holds them.

#include <filesystem>
#include <string>
#include <vector>

#include "csv_fields.h"
#include "source_model.h"

namespace velmora::dircompile {

// The release names this reader knows, oldest first.
const std::vector<std::string>& EarlyReleaseNames();

// releaseDir is <untdid>/<releaseName>, for example <untdid>/91.1 with "91.1".
// Throws tSourceError on a malformed or missing file, or an unknown release name.
sRelease ReadEarlyRelease(const std::filesystem::path& releaseDir, const std::string& releaseName);
// The same over files given by their paths relative to the release folder.
sRelease ReadEarlyRelease(const tSourceFiles& files, const std::string& releaseName);

}  // namespace velmora::dircompile
