#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// The directory data file compiled into the program (zlib-compressed).
std::span<const std::uint8_t> EmbeddedDataFile();
// Where each release record of it starts and where it ends, for loading releases on demand
// (edifact::tEdifactBase::LoadFromMemoryOnDemand).
std::vector<std::uint64_t> EmbeddedDataReleaseStarts();
// The text table of the data file, packed (edifact::tTextTable::Pack) to be read in place.
std::span<const std::uint8_t> EmbeddedDataTexts();

// The zip archive of the sample interchanges (the files of examples/, at the archive root),
// which the program writes out as "Edifact_Examples.zip".
std::span<const std::uint8_t> EmbeddedExamplesZip();

}  // namespace velmora
