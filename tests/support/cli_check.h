#pragma once

// velmora-cli check run in the test process on fixtures written to temporary files, against
// the embedded release database, for the tests that read what it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "check_command.h"
#include "embedded_data.h"
#include "support/temp_dir.h"

namespace velmora::test {

// A suite with the embedded database, loaded on demand once for all its tests.
template <class tBase>
class tEmbeddedDatabaseSuite : public tBase {
 protected:
  static void SetUpTestSuite() {
    db = new edifact::tEDIFact;
    db->LoadFromMemoryOnDemand(EmbeddedDataFile(), EmbeddedDataReleaseStarts(), EmbeddedDataTexts());
  }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }
  static inline edifact::tEDIFact* db = nullptr;
};

// A file of its own for a fixture, prefix and name, in the process's temporary folder (removed
// when the process ends).
inline std::filesystem::path WriteFixture(const std::string& prefix, const std::string& name, const std::string& text) {
  const std::filesystem::path file = ProcessTempDir().Path() / (prefix + name + ".edi");
  std::ofstream out(file, std::ios::binary);
  out << text;
  return file;
}

// Checks one file as velmora-cli check does: what it prints goes to printed, nothing may go to
// the error stream; returns the exit code.
inline int CheckOne(edifact::tEDIFact& db, const std::string& path, cli::tCheckFormat format,
                    const message::tCheckRules& rules, std::string& printed) {
  cli::tCheckOptions options;
  options.Format = format;
  options.Rules = rules;
  std::ostringstream out, err;
  const int result = cli::CheckFiles(db, {path}, options, out, err);
  EXPECT_EQ(err.str(), "");
  printed = out.str();
  return result;
}

}  // namespace velmora::test
