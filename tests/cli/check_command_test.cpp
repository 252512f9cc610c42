// velmora-cli check while the release database is still being loaded.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "check_command.h"
#include "embedded_data.h"

namespace {

namespace fs = std::filesystem;
using velmora::cli::CheckFiles;
using velmora::cli::tDatabaseLoading;

// A check started while the database loads gives what it gives on a loaded one; a database
// that fails to load ends the check with the loader's message, not as a file that cannot be
// read.
TEST(CheckCommand, WaitsForTheDatabaseBeingLoaded) {
  const fs::path file = fs::temp_directory_path() / ("velmora_check_" + std::to_string(::getpid()) + ".edi");
  {
    std::ofstream out(file, std::ios::binary);
    out << "UNB+UNOC:3+S+R+230214:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'UNT+4+1'UNZ+1+1'";
  }
  auto check = [&](velmora::edifact::tEDIFact& db, const tDatabaseLoading& loading) {
    std::ostringstream out, err;
    const int result = CheckFiles(db, {file.string()}, {}, out, err, loading);
    return std::to_string(result) + "\n" + out.str() + err.str();
  };
  velmora::edifact::tEDIFact loaded;
  loaded.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                                velmora::EmbeddedDataTexts());
  const std::string expected = check(loaded, {});
  EXPECT_NE(expected.find("Number of Segments is wrong"), std::string::npos) << expected;

  velmora::edifact::tEDIFact db;
  tDatabaseLoading loading =
      std::async(std::launch::async, [&db] {
        db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                                  velmora::EmbeddedDataTexts());
      }).share();
  EXPECT_EQ(check(db, loading), expected);

  std::promise<void> failing;
  failing.set_exception(std::make_exception_ptr(std::runtime_error("Datei-Version 1 erwartet, aber 7 gefunden!")));
  velmora::edifact::tEDIFact none;
  try {
    check(none, failing.get_future().share());
    ADD_FAILURE() << "no exception";
  } catch (const velmora::cli::tDatabaseUnavailable& e) {
    EXPECT_STREQ(e.what(), "Datei-Version 1 erwartet, aber 7 gefunden!");
  }
  fs::remove(file);
}

}  // namespace
