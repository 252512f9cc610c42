#pragma once

// velmora-cli check: loads, parses and validates interchange files and prints the findings.

#include <ostream>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "interchange_file.h"

namespace velmora::cli {

// encoding: auto, ascii, utf8 or ebcdic. Prints one finding per line as file:line: text, or
// with json one JSON document: an array with one object per file (see check_command.cpp).
// Returns 0 when every file is valid, 1 when any is invalid, 2 when a file cannot be read;
// read errors also go to err. With loading, the database is still being loaded: each file is
// read meanwhile; a database that fails to load throws tDatabaseUnavailable.
int CheckFiles(edifact::tEDIFact& db, const std::vector<std::string>& files, const std::string& encoding, bool json,
               std::ostream& out, std::ostream& err, const tDatabaseLoading& loading = {});

}  // namespace velmora::cli
