// Saving as EBCDIC: the code table holds ASCII only, so a text with any other character is
// refused before a byte is written, naming the first such character and where it stands;
// the file on disk and the edits stay as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "message/ebcdic_converter.h"
#include "message/interchange.h"
#include "support/temp_dir.h"

using namespace velmora::message;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<tInterchange> Parsed(std::string_view bytes, tEDIEncoding encoding) {
  auto ic = std::make_unique<tInterchange>(nullptr, "");
  ic->Encoding_Load = encoding;
  ic->Parse(bytes);
  return ic;
}

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What saving as EBCDIC throws; "" when it does not.
std::string SaveError(const tInterchange& ic) {
  try {
    ic.SaveToString();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(EBCDICSave, CharactersBeyondTheTableAreRefusedNamingTheFirst) {
  struct tCase {
    const char* edit;  // the text of row 2
    const char* error;
  } const cases[] = {
      {"NAD+BY+++M\xC3\xBCller+\xC3\x96sterreich",
       "Cannot save as EBCDIC: \"\xC3\xBC\" (U+00FC) has no EBCDIC code (row 2, NAD, character 11); nothing was "
       "written"},
      {"FTX+AAI+++5 \xE2\x82\xAC",
       "Cannot save as EBCDIC: \"\xE2\x82\xAC\" (U+20AC) has no EBCDIC code (row 2, FTX, "
       "character 13); nothing was written"},
      {"FTX+AAI+++\xC2\x85",
       "Cannot save as EBCDIC: a control character (U+0085) has no EBCDIC code (row 2, FTX, character 11); nothing "
       "was written"},
      {"NAD+BY+++Mueller", ""},
  };
  for (tEDIEncoding load : {ediEnc_EBCDIC, ediEnc_UTF8}) {
    const std::string ascii = "UNB+UNOC:3+S+R+240101:1200+1'NAD+BY+++X'UNZ+1+1'";
    for (const tCase& c : cases) {
      auto ic = Parsed(load == ediEnc_EBCDIC ? tEBCDICConverter::FromASCII(ascii) : ascii, load);
      ASSERT_EQ(ic->Rows.Count(), 3);
      ic->UpdateRow(1, c.edit);
      ic->Encoding_Save = ediEnc_EBCDIC;
      EXPECT_EQ(SaveError(*ic), c.error) << c.edit << " read as " << load;
      EXPECT_EQ(ic->Rows[1]->Text, c.edit);
    }
  }
}

// A refused save leaves the file as it was and the edit pending, so that the user can save
// in another encoding.
TEST(EBCDICSave, RefusedSaveKeepsTheFileAndTheEdit) {
  const velmora::test::TempDir dir("velmora_ebcdic_save_");
  const fs::path file = dir.Path() / "orders.ebc";
  const std::string bytes = tEBCDICConverter::FromASCII("UNB+UNOB:1+S+R+240101:1200+1'NAD+BY+++X'UNZ+1+1'");
  std::ofstream(file, std::ios::binary) << bytes;
  auto ic = Parsed(bytes, ediEnc_EBCDIC);
  ic->UpdateRow(1, "NAD+BY+++M\xC3\xBCller");
  EXPECT_THROW(ic->SaveToFile(file.string()), std::runtime_error);
  EXPECT_EQ(FileBytes(file), bytes);
  EXPECT_EQ(ic->Changes->Pending(), 1);
  ic->Encoding_Save = ediEnc_UTF8;
  ic->SaveToFile(file.string());
  EXPECT_EQ(FileBytes(file), "UNB+UNOB:1+S+R+240101:1200+1'NAD+BY+++M\xC3\xBCller'UNZ+1+1'");
}
