#pragma once

// velmora-cli check: loads, parses and validates interchange files and prints the findings.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "message/finding.h"
#include "message/interchange_file.h"

namespace velmora::cli {

// Read and checked by the core; the command line's names for them.
using message::EncodingName;
using message::EncodingOf;
using message::tCheckWorkspace;
using message::tDatabaseLoading;
using message::tDatabaseUnavailable;

enum class tCheckFormat { Text, Json, Sarif };

struct tCheckOptions {
  std::string Encoding = "auto";  // auto, ascii, utf8 or ebcdic
  tCheckFormat Format = tCheckFormat::Text;
  message::tCheckRules Rules;
  int Threads = 0;  // files checked at the same time; 0: one per processor
  // The most bytes a file may hold (--max-size), a pipe's or device's as it is read; 0: any.
  std::uint64_t MaxBytes = message::kAnyRegularSize;
};

// Prints the findings of every file in file order: as text one per line,
// "file:line:column: severity code position: text"; as JSON one document, an array with one
// object per file (see check_command.cpp); as SARIF 2.1.0 one log with one run.
// Returns 0 when no file has an error finding (warnings pass), 1 when any has, 2 when a file
// cannot be read; read errors also go to err. With loading, the database is still being
// loaded: each file is read meanwhile; a database that fails to load throws
// tDatabaseUnavailable.
int CheckFiles(edifact::tEDIFact& db, const std::vector<std::string>& files, const tCheckOptions& options,
               std::ostream& out, std::ostream& err, const tDatabaseLoading& loading = {});

}  // namespace velmora::cli
