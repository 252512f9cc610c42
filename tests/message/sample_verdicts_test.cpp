// Verdicts on a chosen part of the sample corpus: files of many releases, delimiters, layouts
// and encodings (one-line and segment-per-line EDIFACT, Latin-1, UTF-8, EBCDIC, VDA records),
// each with the verdict of the default checks and the findings that decide it, as an EDI
// engineer reading the file would give them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "message/interchange.h"
#include "support/data_file_suite.h"
#include "support/findings.h"
#include "support/sample_path.h"

using namespace velmora::message;
using velmora::test::Findings;
namespace fs = std::filesystem;

namespace {

enum tOutcome { kValid, kInvalid, kOpen };  // kOpen: the verdict is not asserted

struct Verdict {
  const char* file;   // below the sample folder
  tEDIEncoding load;  // the encoding asked for
  tEDIEncoding used;
  tOutcome outcome;
  int messages;
  const char* release;                // of the first message; "" for none, nullptr when not checked
  int invalidRows;                    // rows with error findings; -1 when not checked
  std::vector<const char*> findings;  // some of the errors, as Findings gives them
  std::vector<int> codes;             // codes that must be among the findings, warnings included
};

// The codes of every finding: of the file, its messages and its rows, errors and warnings.
std::vector<int> FindingCodes(const tInterchange& ic) {
  std::vector<int> out;
  for (const tFinding& f : ic.Findings) out.push_back(f.Code);
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages)
      for (const tFinding& f : m->Findings) out.push_back(f.Code);
  for (const tTextRow* row : ic.Rows)
    for (const tFinding& f : row->Findings) out.push_back(f.Code);
  return out;
}

class SampleVerdicts : public velmora::test::tDataFileSuite {};

TEST_F(SampleVerdicts, ChosenFiles) {
  const fs::path root = VELMORA_SAMPLES;
  if (!fs::exists(root)) GTEST_SKIP() << "no sample folder at " << root;
  const tEDIEncoding A = ediEnc_Auto, ASCII = ediEnc_ASCII, UTF8 = ediEnc_UTF8, EBCDIC = ediEnc_EBCDIC;
  const Verdict verdicts[] = {
      // Clean files: envelope counts and references right, segments in order, codes in the lists.
      // EANCOM D.01B invoice, UTF-8 with BOM, one segment a line.
      {"FrendsPlatform__Frends.Edifact/TestFiles/D01B_INVOIC.txt", A, UTF8, kValid, 1, "D.01B", 0, {}, {}},
      // D.16B, five segments, UNT and UNZ agree with what the file holds.
      {"FrendsPlatform__Frends.Edifact/TestFiles/Inactive/D16B_IFCSUM.edi", A, UTF8, kValid, 1, "D.16B", 0, {}, {}},
      // D.93A named exactly; segments wrapped over lines.
      {"jskrobak__underware.Edifact/src/underware.Edifact.Examples/Samples/D93A_ORDERS.txt",
       A,
       UTF8,
       kValid,
       1,
       "D.93A",
       0,
       {},
       {}},
      // Three functional groups of D.96A and D.01B on one line; UNE and UNZ count groups right.
      {"markjeee__edi4r/test/groups.edi", A, UTF8, kValid, 2, "D.96A", 0, {}, {}},
      // Latin-1 on one line; "D:93A" is the D.93A directory.
      {"r4fterman__edi20/testfiles/edi/orders.93a.txt", A, ASCII, kValid, 1, "D.93A", 0, {}, {}},
      {"EdiFabric__EDIFACT.NET/Files/EDIFACT/PurchaseOrder.txt", A, UTF8, kValid, 1, "D.96A", 0, {}, {}},
      // Latin-1 EANCOM D.96A order with UNA, umlauts within UNOC.
      {"SWMSConsulting__EDIFACTMediator/EDIFACTMediator/ExampleFiles/A_ELOS_12587-1.edi",
       A,
       ASCII,
       kValid,
       1,
       "D.96A",
       0,
       {},
       {}},
      // Two invoices, each UNT counts its own segments, UNZ counts 2.
      {"bots-edi__bots/src/bots/botssys/infile/edifactinvoic2json/edifact/invoic01.edi",
       A,
       UTF8,
       kValid,
       2,
       "D.96A",
       0,
       {},
       {}},
      // VDA 4905 records of 128 characters, plain and in EBCDIC (code page 273, found by its first byte).
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02.txt", A, UTF8, kValid, 1, "VDA", 0, {}, {}},
      {"_derived_ebcdic/Vda_4905_02.txt.cp273.ebc", A, EBCDIC, kValid, 1, "VDA", 0, {}, {}},
      // Ten transmissions one after the other, each its own message; blank mandatory fields only.
      {"r4fterman__edi20/edi-vda/.../VDA4905_1.txt", A, UTF8, kValid, 10, "VDA", 0, {}, {codes::kMissing}},
      // The second transmission's header is a 611: its records stand outside every transmission.
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_MultipleInvalidMessages.txt",
       A,
       UTF8,
       kInvalid,
       2,
       "VDA",
       2,
       {"7 611: Record type 611 is in no VDA standard of the directories",
        "8 512: Record 512 after trailer record 519 is outside every transmission"},
       {codes::kUnknownTag, codes::kOutsideMessage}},
      // 512 records without a header record or trailer, and a 532 of no standard.
      {"r4fterman__edi20/testfiles/edi/flat-more-segment.txt",
       A,
       ASCII,
       kInvalid,
       0,
       "",
       2,
       {"0 512: Record 512 is outside every transmission: the file does not begin with a header record",
        "2 532: Record type 532 is in no VDA standard of the directories"},
       {}},
      // EBCDIC EDIFACT (code page 037) read as EBCDIC when asked for.
      {"_derived_ebcdic/PurchaseOrder.txt.cp037.ebc", EBCDIC, EBCDIC, kValid, 1, "D.96A", 0, {}, {}},
      // A 512 record one character short: its date field shifts into "211091".
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_ShortSegment.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "VDA",
       1,
       {"1 512: incorrect date!"},
       {codes::kInvalidValue}},

      // Messages outside the UN directories: a warning, valid when nothing else is wrong.
      // CONTRL of agency ZZ: content not checked; a blank line after the last segment is no finding.
      {"glasdam__edifact_converter/test/complete/files/edifact/CTL01_1.edi",
       A,
       UTF8,
       kValid,
       1,
       "",
       0,
       {},
       {codes::kReleaseUnknown}},
      // Danish national message, release 0:962 of agency RT, Latin-1 and wrapped: warning only.
      {"glasdam__edifact_converter/test/files/PRE60_ok.edi", A, ASCII, kValid, 1, "", 0, {}, {codes::kReleaseUnknown}},
      // IATA messages (PNRGOV 11:1, PAORES 93:1): not in the UN directories, warning only.
      {"EdiFabric__EDIFACT.NET/Files/EDIFACT/PassengerData.txt",
       A,
       UTF8,
       kOpen,
       1,
       "",
       -1,
       {},
       {codes::kReleaseUnknown}},
      {"NaN-tic__python-edifact/tests/data/wikipedia.edi", A, UTF8, kOpen, 1, "", -1, {}, {codes::kReleaseUnknown}},
      // EDIG@S NOMINT of agency EG: warning for the message, but the UNB partner qualifiers 16 and 01
      // are not in the code list of 0007.
      {"EdiFabric__EDIFACT.NET/Files/EDIGAS/NOMINT.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "",
       1,
       {"0 UNB: S002.7\tCodeList 16 not found", "0 UNB: S003.7\tCodeList 01 not found"},
       {codes::kReleaseUnknown}},
      // 379 messages of a national message type (agency KV); the third one states 99 segments and has
      // 9, UNT and UNZ references differ from their headers, UNZ counts 369 of 379 messages.
      {"ThoNill__Edifact/Edifact/src/test/resources/wrong.test",
       A,
       UTF8,
       kInvalid,
       379,
       "",
       -1,
       {"30 UNT: Number of Segments is wrong: 9 instead of 99",
        "9 UNT: UNT reference \"00001\" differs from UNH reference \"10001\""},
       {codes::kReleaseUnknown, codes::kReferencesDoNotMatch, codes::kControlCountMismatch}},
      // "D:13131B" is no release: checked against D.13B with a warning; the message has no UNB.
      {"FrendsPlatform__Frends.Edifact/TestFiles/UnsupportedFormat.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.13B",
       2,
       {"0 UNH: UNB missing: the message is outside every interchange"},
       {codes::kReleaseFallback, codes::kMissing}},

      // Early releases: "1:901" is 90.1.
      // Latin-1 text wrapped over lines; UNT states 0 segments, UNZ names another reference than UNB.
      {"NaN-tic__python-edifact/tests/data/patient1.edi",
       A,
       ASCII,
       kInvalid,
       1,
       "90.1",
       -1,
       {"34 UNT: Number of Segments is wrong: 34 instead of 0",
        "35 UNZ: UNZ reference \"1\" differs from UNB reference \"1623\""},
       {codes::kControlCountMismatch, codes::kReferencesDoNotMatch}},
      // The file ends in the middle of an FTX: no terminator, no UNT, no UNZ.
      {"nerdocs__pydifact/tests/data/patient3.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "90.1",
       -1,
       {},
       {codes::kTrailerMissing, codes::kUnterminated}},

      // Counts and references.
      // Blank lines between segments; the first message counts right, the second states 18 of 19;
      // the UNB date "19101" has five digits.
      {"Chemaclass__edifact-parser/example/edifact-sample.edi",
       A,
       UTF8,
       kInvalid,
       2,
       "S.93A",
       2,
       {"37 UNT: Number of Segments is wrong: 18 instead of 19", "1 UNB: S004.17\tValue 19101 is not a date (YYMMDD)"},
       {codes::kLayoutBetweenSegments, codes::kControlCountMismatch}},
      // Trailing blanks after segments; UNT states 52 of 53 segments, UNZ 3 messages for 1.
      {"nerdocs__pydifact/edi_energy/quotes.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.10A",
       18,
       {"53 UNT: Number of Segments is wrong: 53 instead of 52",
        "54 UNZ: UNZ count 3 differs from the 1 messages of the interchange"},
       {codes::kLayoutBetweenSegments}},
      // UTF-8: lengths count characters, not bytes ("GB® mounting bracket M12x 250x50 with" has 37);
      // UNZ counts 6 messages, the file has 2.
      {"DE-TUM__EDIFACT-VAL/example/Anonymized.edi",
       A,
       UTF8,
       kInvalid,
       2,
       "D.96A",
       12,
       {"22 IMD: C273.7008\tValue to long: 37 > 35",
        "166 UNZ: UNZ count 6 differs from the 2 messages of the interchange"},
       {}},
      // UNZ counts 2 messages, the file has 1; all else is right.
      {"EdiFabric__EDIFACT.NET/Files/EANCOM/Invoice.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.01B",
       1,
       {"54 UNZ: UNZ count 2 differs from the 1 messages of the interchange"},
       {codes::kControlCountMismatch}},
      // UNT states 21 segments, the message has 41; "ß" is not in UNOB.
      {"EdiFabric__EDIFACT.NET/UnitTests/Edi/Edifact_INVOIC_D00A_Val_WrongSegmentCount.txt",
       A,
       ASCII,
       kInvalid,
       1,
       "D.00A",
       3,
       {"41 UNT: Number of Segments is wrong: 41 instead of 21",
        "31 LOC: Character \"ß\" (U+00DF) at character 28 of the segment is outside the repertoire of UNOB"},
       {codes::kInvalidCharacter}},
      // UNT names reference 509010118, UNH 509010117.
      {"EdiFabric__EDIFACT.NET/UnitTests/Edi/Edifact_INVOIC_D00A_Val_WrongControlNumber.txt",
       A,
       ASCII,
       kInvalid,
       1,
       "D.00A",
       3,
       {"41 UNT: UNT reference \"509010118\" differs from UNH reference \"509010117\""},
       {codes::kReferencesDoNotMatch}},
      // UNT without its segment count.
      {"EdiFabric__EDIFACT.NET/UnitTests/Edi/Edifact_INVOIC_D00A_Val_NoTrailerSegmentCount.txt",
       A,
       ASCII,
       kInvalid,
       1,
       "D.00A",
       3,
       {"41 UNT: 74\tMandatory data element missing"},
       {codes::kMissing}},
      // UNZ names reference 2805570, UNB 2803570. STS's "P::HS" and EQD's "45G1:102:5" are codes
      // of the lists agencies HS and 5 (ISO 6346) keep: not checked against the UN lists.
      {"apimeister__edifact-types/test-data/d00b_iftsta.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "D.00B",
       3,
       {"32 UNZ: UNZ reference \"2805570\" differs from UNB reference \"2803570\""},
       {codes::kReferencesDoNotMatch}},
      // "UNH'" names neither reference nor message: UNT's reference has nothing to match.
      {"glasdam__edifact_converter/test/files/DIS20_ERROR_UNH0.edi",
       A,
       ASCII,
       kInvalid,
       1,
       "",
       2,
       {"27 UNT: UNT reference \"24681012\" differs from UNH reference \"\""},
       {codes::kReferencesDoNotMatch}},
      // D.95B CUSCAR: UNT states 313 segments for 30; names longer than 35 characters.
      {"chrishumphreys__edifact-cuscar-tools/sample-edifact/simple.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "D.95B",
       5,
       {"30 UNT: Number of Segments is wrong: 30 instead of 313", "22 NAD: C058.3124\tValue to long: 38 > 35"},
       {codes::kControlCountMismatch}},
      // UNT states 36 segments for 35; a syntax 4 UNB wants CCYYMMDD, not "990420".
      {"smooks__smooks-edi-cartridge/edifact-cartridge/src/test/resources/data/INVOIC_D.03B_Interchange_with_UNA.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.03B",
       2,
       {"36 UNT: Number of Segments is wrong: 35 instead of 36",
        "1 UNB: S004.17\tValue 990420 is not a date (CCYYMMDD)"},
       {}},

      // Missing trailers and files cut off.
      // The functional group has no UNE before UNZ.
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_MissingGroupTrailer.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.00A",
       4,
       {"1 UNG: UNE missing: functional group \"5\" ends without its trailer"},
       {codes::kTrailerMissing}},
      // "1r" after UNZ: a two-character tag without terminator, no message around it.
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_InvalidTrailers.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.00A",
       4,
       {"43 1R: Tag 1R is not correct"},
       {codes::kIncorrectTag, codes::kUnterminated}},
      // One line: UNH goes straight to UNZ, the message has no UNT.
      {"Apfelfrisch__Edifact/test.txt", A, UTF8, kInvalid, 1, "D.05A", -1, {}, {codes::kTrailerMissing}},
      // UNA with every delimiter replaced; the apostrophe after it is a segment of its own, cut
      // off, outside every message: there is none.
      {"Apfelfrisch__Edifact/tests/data/custom-una.txt",
       A,
       UTF8,
       kInvalid,
       0,
       "",
       1,
       {"1 ': Tag ' is not correct"},
       {codes::kUnterminated, codes::kIncorrectTag}},

      // Structure and values.
      // "BGL" is no tag: BGM, mandatory after UNH, is missing.
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_BadSegment.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.00A",
       4,
       {"2 BGL: Tag BGL could not be found", "3 DTM: Mandatory segment BGM missing before DTM"},
       {codes::kUnknownTag, codes::kMissing}},
      // DTM with six components in C507, which has three.
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_InvalidSegment2.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.00A",
       3,
       {"3 DTM: Too many components in C507: 3 more than the 3 defined"},
       {codes::kTooManyConstituents}},
      // A D.97B invoice of four segments: DTM and UNS are mandatory; UNOA has no lower case; the
      // acknowledgement request and test indicator are letters, not the digit codes.
      {"BerryWorksSoftware__edireader/src/test/resources/edifact/tiny-UNOA.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "D.97B",
       3,
       {"3 NAD: Mandatory segment DTM missing before NAD", "4 UNT: Mandatory segment UNS missing before UNT",
        "0 UNB: Character \"r\" (U+0072) at character 66 of the segment is outside the repertoire of UNOA"},
       {codes::kInvalidCharacterType}},
      // Latin-1 test file with "Lörém ïpsü" in every date.
      {"BerryWorksSoftware__edireader/src/test/resources/edifact/ORDERS-D01B-UNOC.edi",
       A,
       ASCII,
       kInvalid,
       1,
       "D.01B",
       41,
       {"4 DTM: C507.2380\tValue Lörém ïpsü does not have the length of format 106 (MMDD)"},
       {}},
      // UNA with other delimiters: a syntax 3 UNB with an eight-digit date; UNT states 22 segments for 20.
      {"david-blackwood__edifact_rails/.../seperate_lines_different_special_characters.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "D.03B",
       -1,
       {"1 UNB: S004.17\tValue 20051107 is not a date (YYMMDD)",
        "21 UNT: Number of Segments is wrong: 20 instead of 22"},
       {}},
      // UTF-8 file that already holds replacement characters (U+FFFD) where umlauts were; quantities
      // with a four-character unit code.
      {"php-edifact__edifact/tests/files/example_order_ok.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "D.01B",
       184,
       {"17 QTY: C186.6411\tValue to long: 4 > 3"},
       {codes::kInvalidCharacter}},
      // German energy MSCONS on one line: Z13 is a national code, not in the UN list of 1153.
      {"MoritzAlkofer__MSCONS-parser/src/Data/Messages/"
       "MSCONS_VL_9905048000007_9985046000001_20241224_CS0000000FSA6X.txt",
       A,
       UTF8,
       kInvalid,
       1,
       "D.04B",
       1,
       {"5 RFF: C506.1153\tCodeList Z13 not found"},
       {}},
      // D.23A COARRI on one line: a NAD without party qualifier, a vessel name as fifth component of C040.
      {"MJapdeva4302__ReadBaplie/ReadEDIFACT/COARRI_NEW.edi",
       A,
       UTF8,
       kInvalid,
       1,
       "D.23A",
       79,
       {"12 NAD: 3035\tMandatory data element missing",
        "3 TDT: Too many components in C040: 1 more than the 4 defined"},
       {codes::kMissing, codes::kTooManyConstituents}},
  };
  for (const Verdict& v : verdicts) {
    SCOPED_TRACE(v.file);
    tInterchange ic(db, "");
    ic.Encoding_Load = v.load;
    ic.LoadFromFile(velmora::test::SamplePath(root, v.file).string());
    ic.Validate();
    EXPECT_EQ(ic.Encoding_Load, v.used);
    if (v.outcome != kOpen) {
      EXPECT_EQ(ic.Valid, v.outcome == kValid) << ic.Errors();
    }
    int messages = 0;
    for (const auto& g : ic.Groups) messages += g->Messages.Count();
    EXPECT_EQ(messages, v.messages);
    if (v.release && messages > 0) {
      const tMessage& first = *(*std::find_if(ic.Groups.begin(), ic.Groups.end(), [](const auto& g) {
                                 return !g->Messages.Empty();
                               }))->Messages[0];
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
    const std::vector<int> codes = FindingCodes(ic);
    for (int c : v.codes)
      EXPECT_TRUE(std::find(codes.begin(), codes.end(), c) != codes.end()) << "no finding with code " << c;
  }
}

}  // namespace
