// Reading a file into an interchange its caller keeps, as the viewer reads: through the same
// reader, decoding and errors as velmora-cli.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "embedded_data.h"
#include "message/ebcdic_converter.h"
#include "message/interchange_file.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora::message;

class ReadInto : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
  }
  void SetUp() override { fs::create_directories(fDir); }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (fDir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static inline velmora::edifact::tEDIFact db;
  const fs::path fDir = fs::temp_directory_path() / ("velmora_read_" + std::to_string(::getpid()));
};

// The caller's load encoding (replaced by the one found) and tree setting hold, and saving
// gives the bytes as read back: Latin-1, UTF-8 with a byte-order mark, EBCDIC, and a file of
// more than a megabyte (read the other way).
TEST_F(ReadInto, KeepsTheCallersSettingsAndTheBytesAsRead) {
  const std::string latin = "UNB+UNOC:3+S+R+230214:1200+1'NAD+M\xFCller'UNZ+1+1'\r\n";
  std::string large = "UNB+UNOC:3+S+R+230214:1200+1'\n";
  while (large.size() < (std::size_t{1} << 20)) large += "FTX+" + std::string(1000, 'x') + "'\n";
  large += "UNZ+1+1'\n";
  const struct Case {
    std::string bytes;
    tEDIEncoding given, found;
  } cases[] = {
      {latin, ediEnc_Auto, ediEnc_ASCII},
      {"\xEF\xBB\xBFUNB+UNOC:3+S+R+230214:1200+1'NAD+M\xC3\xBCller'\nUNZ+1+1'", ediEnc_Auto, ediEnc_UTF8},
      {tEBCDICConverter::FromASCII(latin), ediEnc_EBCDIC, ediEnc_EBCDIC},
      // B5 is one of the EBCDIC bytes that read as 1A: only the bytes as read say which it was.
      {tEBCDICConverter::FromASCII("UNB+UNOC:3+S+R+230214:1200+1'NAD+M") + "\xB5" +
           tEBCDICConverter::FromASCII("ller'UNZ+1+1'\r\n"),
       ediEnc_EBCDIC, ediEnc_EBCDIC},
      {large, ediEnc_Auto, ediEnc_UTF8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    const std::string file = Write("in.edi", c.bytes);
    tInterchange ic(&db, "");
    ic.KeepTrees = false;
    ic.Encoding_Load = c.given;
    ReadInterchangeInto(ic, file);
    EXPECT_EQ(ic.Filename, file);
    EXPECT_EQ(ic.Encoding_Load, c.found);
    EXPECT_FALSE(ic.KeepTrees);
    ic.Encoding_Save = c.found;
    EXPECT_EQ(ic.SaveToString(), c.bytes);
  }
}

// The caller's rules are the ones checked (a missing mandatory segment is a structure error),
// and a file that cannot be read fails naming it.
TEST_F(ReadInto, ChecksWithTheCallersRulesAndNamesAFileNotRead) {
  const std::string file =
      Write("short.edi", "UNB+UNOC:3+S+R+230214:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'UNT+3+1'UNZ+1+1'");
  for (const bool structure : {true, false}) {
    SCOPED_TRACE(structure);
    tInterchange ic(&db, "");
    ic.Rules.Structure = structure;
    ReadInterchangeInto(ic, file);
    EXPECT_EQ(ic.Valid, !structure);
  }

  const std::string missing = (fDir / "missing.edi").string();
  auto error = [](const auto& read) {
    try {
      read();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  tInterchange ic(&db, "");
  // The viewer's reading says why.
  EXPECT_EQ(error([&] { ReadInterchangeInto(ic, missing); }), "Cannot open " + missing + ": No such file or directory");
  EXPECT_EQ(error([&] { ReadInterchangeFile(db, missing, ediEnc_Auto); }),
            "Cannot open " + missing + ": No such file or directory");
}

}  // namespace
