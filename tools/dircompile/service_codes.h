#pragma once

// The service code lists that name what the directories hold: message version numbers (0052),
// message release numbers (0054) and message types (0065).

#include <vector>

#include "source_model.h"

namespace velmora::dircompile {

// The service directory's lists 0052, 0054 and 0065 stop at what was published when they were
// written and leave out versions and messages of the early directories. Adds every version,
// release number and message type that a message of releases carries and the list lacks, once,
// at the end of service.Codes; an added code points at the last code of the list it completes.
// A list the service directory does not have stays absent. releases are borrowed, oldest first.
void CompleteMessageCodeLists(sRelease& service, const std::vector<const sRelease*>& releases);

}  // namespace velmora::dircompile
