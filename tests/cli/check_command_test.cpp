// velmora-cli check while the release database is still being loaded, and over many files
// at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "check_command.h"
#include "embedded_data.h"

namespace {

namespace fs = std::filesystem;
using velmora::cli::CheckFiles;
using velmora::cli::tCheckFormat;
using velmora::cli::tCheckOptions;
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
  const tDatabaseLoading failed = failing.get_future().share();
  try {
    check(none, failed);
    ADD_FAILURE() << "no exception";
  } catch (const velmora::cli::tDatabaseUnavailable& e) {
    EXPECT_STREQ(e.what(), "Datei-Version 1 erwartet, aber 7 gefunden!");
  }
  // Many files on several threads: the same, once, with nothing printed for any file.
  tCheckOptions json;
  json.Format = tCheckFormat::Json;
  json.Threads = 3;
  std::ostringstream out, err;
  EXPECT_THROW(CheckFiles(none, std::vector<std::string>(50, file.string()), json, out, err, failed),
               velmora::cli::tDatabaseUnavailable);
  EXPECT_EQ(out.str(), "[\n");
  EXPECT_EQ(err.str(), "");
  fs::remove(file);
}

velmora::edifact::tEDIFact& OnDemandDatabase() {
  static velmora::edifact::tEDIFact db;
  if (db.Releases.Count() == 0)
    db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
  return db;
}

// Exit code, output and error output of one check.
std::string Check(const std::vector<std::string>& files, tCheckOptions options, int threads) {
  options.Threads = threads;
  std::ostringstream out, err;
  const int result = CheckFiles(OnDemandDatabase(), files, options, out, err);
  return std::to_string(result) + "\n" + out.str() + "\n--- stderr\n" + err.str();
}

// The sample corpus and our examples (valid and invalid files, EBCDIC, VDA records, files large
// enough to be checked in pieces), a file that cannot be read in the middle: checked on one
// thread and on several, in every format, they print the same. On one thread, the interchanges
// kept from file to file leave nothing behind: each file prints what it prints checked alone.
TEST(CheckCommand, ManyFilesPrintTheSameOnOneThreadAndOnSeveral) {
  std::vector<std::string> files;
  for (const fs::path& root : {fs::path(VELMORA_SAMPLES), fs::path(VELMORA_EXAMPLES)})
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);
  files.insert(files.begin() + static_cast<std::ptrdiff_t>(files.size() / 2), "/nonexistent/velmora/missing.edi");

  tCheckOptions classic;
  classic.Rules = velmora::message::tCheckRules::ClassicRules();
  for (tCheckFormat format : {tCheckFormat::Text, tCheckFormat::Json, tCheckFormat::Sarif}) {
    for (tCheckOptions options : {tCheckOptions{}, classic}) {
      options.Format = format;
      SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + (options.Rules.Classic ? " classic" : ""));
      const std::string one = Check(files, options, 1);
      EXPECT_EQ(one.substr(0, 2), "2\n");
      EXPECT_NE(one.find("velmora-cli: Cannot open /nonexistent/velmora/missing.edi"), std::string::npos);
      EXPECT_EQ(Check(files, options, 4), one);
      if (format != tCheckFormat::Text) continue;
      std::string alone, errors;
      int worst = 0;
      for (const std::string& f : files) {
        std::ostringstream out, err;
        const int r = CheckFiles(OnDemandDatabase(), {f}, options, out, err);
        worst = r == 2 || worst == 2 ? 2 : std::max(worst, r);
        alone += out.str();
        errors += err.str();
      }
      EXPECT_EQ(one, std::to_string(worst) + "\n" + alone + "\n--- stderr\n" + errors);
    }
  }
}

}  // namespace
