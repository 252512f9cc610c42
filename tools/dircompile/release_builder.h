#pragma once

// Turns releases read from their source files into the release database's definitions.

#include <memory>
#include <string>
#include <vector>

#include "edifact/release.h"
#include "source_model.h"

namespace velmora::dircompile {

// Builds one release as loading it from the data file would: its own definitions, the
// base release's definitions taken over (unless base is nullptr or the release is VDA),
// codes linked to elements, references resolved. A composite naming an unknown element
// or a segment naming an unknown composite throws tSourceError; references that loading
// would silently drop are reported in warnings.
std::unique_ptr<edifact::tRelease> BuildRelease(const sRelease& src, edifact::tRelease* base,
                                                std::vector<std::string>& warnings);

}  // namespace velmora::dircompile
