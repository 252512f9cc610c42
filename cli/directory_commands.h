#pragma once

// Directory look-ups of velmora-cli: the release list and single definitions.

#include <ostream>
#include <string>

#include "edifact/edifact.h"

namespace velmora::cli {

// A look-up that found nothing; the text is printed as it is.
class tUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void PrintReleases(const edifact::tEDIFact& db, std::ostream& out);
// kind: element, codes, composite, segment or message.
void PrintDefinition(const edifact::tEDIFact& db, const std::string& kind, const std::string& key,
                     const std::string& releaseName, std::ostream& out);

}  // namespace velmora::cli
