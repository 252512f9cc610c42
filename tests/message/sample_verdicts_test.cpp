// Verdicts on a chosen part of the sample corpus: files of many releases, delimiters, layouts
// and encodings (one-line and segment-per-line EDIFACT, Latin-1, UTF-8, EBCDIC, VDA records),
// each with the verdict and the findings that decide it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "message/interchange.h"
#include "support/data_file_suite.h"
#include "support/findings.h"

using namespace velmora::message;
using velmora::test::Findings;
namespace fs = std::filesystem;

namespace {

struct Verdict {
  const char* file;  // below the sample folder
  tEDIEncoding load;  // the encoding asked for
  tEDIEncoding used;
  bool valid;
  int messages;
  const char* release;  // of the first message; "" for none, nullptr when not checked
  int invalidRows;      // rows with findings; -1 when not checked
  std::vector<const char*> findings;  // some of the findings, as Findings gives them
};

class SampleVerdicts : public velmora::test::tDataFileSuite {};

TEST_F(SampleVerdicts, ChosenFiles) {
  const fs::path root = VELMORA_SAMPLES;
  if (!fs::exists(root)) GTEST_SKIP() << "no sample folder at " << root;
  const tEDIEncoding A = ediEnc_Auto, ASCII = ediEnc_ASCII, UTF8 = ediEnc_UTF8, EBCDIC = ediEnc_EBCDIC;
  const Verdict verdicts[] = {
      // One line with UNA, a message without UNT: nothing to count, nothing wrong.
      {"Apfelfrisch__Edifact/test.txt", A, UTF8, true, 1, "D.05A", 0, {}},
      // UNA with every delimiter replaced; the apostrophe after it is a segment of its own.
      {"Apfelfrisch__Edifact/tests/data/custom-una.txt", A, UTF8, false, 1, "", 1,
       {"1 ': Tag ' is not correct", "message 0: UNH missing"}},
      {"pvdvreede__edifact_parser/test/files/header_defined_format.edi", A, UTF8, true, 1, "D.03B", 0, {}},
      // Three functional groups, two releases, one line.
      {"markjeee__edi4r/test/groups.edi", A, UTF8, true, 2, "D.96A", 0, {}},
      // Latin-1, one line; "D:93A" is found as S.93A, the later of the two 93A releases.
      {"r4fterman__edi20/testfiles/edi/orders.93a.txt", A, ASCII, true, 1, "S.93A", 0, {}},
      {"BerryWorksSoftware__edireader/src/test/resources/edifact/ORDERS-D01B-UNOC.edi", A, ASCII, false, 1, "D.01B",
       1, {"245 UNS: 81\tCodeList Z not found"}},
      // UTF-8: lengths count characters, not bytes ("GB® mounting bracket M12x 250x50 with").
      {"DE-TUM__EDIFACT-VAL/example/Anonymized.edi", A, UTF8, false, 2, "D.96A", 11,
       {"22 IMD: C273.7008\tValue to long: 37 > 35", "22 IMD: 7081\tCodeList DSC not found"}},
      // Blank lines between segments; the first message counts right, the second does not.
      {"Chemaclass__edifact-parser/example/edifact-sample.edi", A, UTF8, false, 2, "S.93A", 1,
       {"37 UNT: Number of Segments is wrong: 18 instead of 19"}},
      {"EdiFabric__EDIFACT.NET/UnitTests/Edi/Edifact_INVOIC_D00A_Val_WrongSegmentCount.txt", A, ASCII, false, 1,
       "D.00A", 2, {"41 UNT: Number of Segments is wrong: 41 instead of 21", "0 UNB: S002.7\tCodeList 16 not found"}},
      {"EdiFabric__EDIFACT.NET/UnitTests/Edi/Edifact_INVOIC_D00A_Val_InvalidCode.txt", A, ASCII, false, 1, "D.00A", 3,
       {"2 BGM: 1225\tValue to long: 6 > 3", "2 BGM: 1225\tCodeList AA*123 not found"}},
      // An unknown tag: no element values are checked at all (the UNB codes above pass unseen).
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_BadSegment.txt", A, UTF8, false, 1, "D.00A",
       1, {"2 BGL: Tag BGL could not be found"}},
      // "UNH'" names no release; its segments are looked for in the service directory.
      {"glasdam__edifact_converter/test/files/DIS20_ERROR_UNH0.edi", A, ASCII, false, 1, "", 24,
       {"message 0: . could not be found", "3 BGM: Tag BGM could not be found"}},
      {"smooks__smooks-edi-cartridge/edifact-cartridge/src/test/resources/data/INVOIC_D.03B_Interchange_with_UNA.txt",
       A, UTF8, false, 1, "D.03B", 1, {"36 UNT: Number of Segments is wrong: 35 instead of 36"}},
      // A colon left unescaped in a product name pushes text into the language code.
      {"php-edifact__edifact/tests/files/example_order_error.edi", A, UTF8, false, 1, "D.01B", 124,
       {"360 IMD: C273.3453\tValue to long: 12 > 3", "360 IMD: 7383\tCodeList 6 not found"}},
      // An escaped apostrophe in the message reference.
      {"hepabolu__edifact-lib/src/test/from-edi/fixtures/test-success.edi", A, UTF8, false, 1, "D.16A", 2,
       {"2 BGM: C002.1001\tCodeList ABC not found", "8 NAD: C080.3045\tCodeList KKJ not found"}},
      {"derrickoswald__MSCONS/data/MSCONS_LG_12X-0000000858-F_12XBKW-HANDEL--X_20140304_1406300423489.txt", A, UTF8,
       false, 1, "D.99A", 4, {"5 NAD: C082.3055\tCodeList 293 not found", "13 PIA: C212.7143\tCodeList SWR not found"}},
      // Segments wrapped over lines and several on one line.
      {"MJapdeva4302__ReadBaplie/ReadEDIFACT/COARRI.edi", A, UTF8, false, 1, "D.23A", 149,
       {"833 UNT: Number of Segments is wrong: 833 instead of 907"}},
      // 379 messages of a national message type; the third one states 99 segments.
      {"ThoNill__Edifact/Edifact/src/test/resources/wrong.test", A, UTF8, false, 379, nullptr, -1,
       {"30 UNT: Number of Segments is wrong: 9 instead of 99"}},
      // Latin-1 text wrapped over lines, "1:901" as version and release, a count of 0.
      {"NaN-tic__python-edifact/tests/data/patient1.edi", A, ASCII, false, 1, nullptr, -1,
       {"34 UNT: Number of Segments is wrong: 34 instead of 0"}},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02.txt", A, UTF8, true, 1, "VDA", 0, {}},
      // A 512 record one character short: its date field shifts into "211091".
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_ShortSegment.txt", A, UTF8, false, 1, "VDA", 1,
       {"1 512: incorrect date!"}},
      // EBCDIC: recognised by its first byte when it holds VDA records, chosen for EDIFACT.
      {"_derived_ebcdic/Vda_4905_02.txt.cp273.ebc", A, EBCDIC, true, 1, "VDA", 0, {}},
      {"_derived_ebcdic/PurchaseOrder.txt.cp037.ebc", EBCDIC, EBCDIC, true, 1, "D.96A", 0, {}},
  };
  for (const Verdict& v : verdicts) {
    SCOPED_TRACE(v.file);
    tInterchange ic(db, "");
    ic.Encoding_Load = v.load;
    ic.LoadFromFile((root / v.file).string());
    ic.Validate();
    EXPECT_EQ(ic.Encoding_Load, v.used);
    EXPECT_EQ(ic.Valid, v.valid) << ic.Errors();
    int messages = 0;
    for (const auto& g : ic.Groups) messages += g->Messages.Count();
    EXPECT_EQ(messages, v.messages);
    if (v.release && messages > 0) {
      const tMessage& first = *(*std::find_if(ic.Groups.begin(), ic.Groups.end(),
                                              [](const auto& g) { return !g->Messages.Empty(); }))->Messages[0];
      EXPECT_EQ(first.Release ? first.Release->Name : "", v.release);
    }
    if (v.invalidRows >= 0) {
      EXPECT_EQ(std::count_if(ic.Rows.begin(), ic.Rows.end(), [](const tTextRow* r) { return !r->Valid(); }),
                v.invalidRows);
    }
    const std::vector<std::string> found = Findings(ic);
    for (const char* f : v.findings)
      EXPECT_TRUE(std::find(found.begin(), found.end(), f) != found.end())
          << "missing: " << f << "\nfirst finding: " << (found.empty() ? "" : found.front());
  }
}

}  // namespace
