// Saving writes back what was read: unedited files byte for byte, an edit only in the edited
// segment, and the layouts a file can be saved with instead.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "message/ebcdic_converter.h"
#include "message/interchange.h"
#include "message/utf8_scan.h"
#include "support/sample_path.h"
#include "support/temp_dir.h"

using namespace velmora::message;
namespace fs = std::filesystem;

namespace {

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<tInterchange> Parsed(std::string_view bytes, tEDIEncoding encoding = ediEnc_Auto) {
  auto ic = std::make_unique<tInterchange>(nullptr, "");
  ic->Encoding_Load = encoding;
  ic->Parse(bytes);
  return ic;
}

// The rows' texts, one a line.
std::string Texts(const tInterchange& ic) {
  std::string s;
  for (const tTextRow* row : ic.Rows) (s += row->Text) += '\n';
  return s;
}

// Where two texts first differ; npos when they are the same (files are too long to print).
std::size_t FirstDifference(std::string_view a, std::string_view b) {
  if (a == b) return std::string_view::npos;
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// A row in the middle of the file that is an ordinary segment (record), for an edit.
int RowToEdit(const tInterchange& ic) {
  for (int k = ic.Rows.Count() / 2; k < ic.Rows.Count(); ++k) {
    const std::string& text = ic.Rows[k]->Text;
    if (ic.Rows[k]->fTag != "UNA" && text.size() >= 3 && (!ic.IsVDA || text.size() >= 128)) return k;
  }
  return -1;
}

// The file saved unedited is the file read; one edited value changes that segment alone, and
// undoing it gives the file back.
void ExpectRoundTrip(const std::string& bytes, tEDIEncoding encoding) {
  auto ic = Parsed(bytes, encoding);
  ASSERT_EQ(FirstDifference(ic->SaveToString(), bytes), std::string_view::npos);
  const int k = RowToEdit(*ic);
  if (k < 0) return;
  const std::string before = ic->Rows[k]->Text;
  std::string edited = before;
  if (ic->IsVDA)
    edited[20] = edited[20] == '7' ? '8' : '7';  // records keep their width
  else
    edited += 'X';  // the last value grows by a character
  ic->UpdateRow(k, edited);
  const std::string saved = ic->SaveToString();
  // Exactly one byte differs (VDA) or was inserted, ...
  std::size_t same = 0;
  while (same < bytes.size() && same < saved.size() && bytes[same] == saved[same]) ++same;
  std::string back = saved;
  if (ic->IsVDA) {
    ASSERT_EQ(saved.size(), bytes.size());
    back[same] = bytes[same];
  } else {
    ASSERT_EQ(saved.size(), bytes.size() + 1);
    back.erase(same, 1);
  }
  EXPECT_EQ(FirstDifference(back, bytes), std::string_view::npos);
  // ... within the edited segment: read again, the rows are the rows with the edit.
  auto again = Parsed(saved, ic->Encoding_Load);
  EXPECT_EQ(FirstDifference(Texts(*again), Texts(*ic)), std::string_view::npos);
  ic->Undo();
  EXPECT_EQ(FirstDifference(ic->SaveToString(), bytes), std::string_view::npos);
  if (ic->IsVDA) return;

  // A segment typed after the row's own is a row of its own, written where it was typed (read
  // again, the rows shown) in the layout around it; undone, the file is the file read.
  const int rows = ic->Rows.Count();
  std::string twoSegments = before;
  utf8::Append(twoSegments, ic->UNA->SegmentTerminator);
  twoSegments += "FTX+AAI+++X";
  ASSERT_EQ(ic->UpdateRow(k, twoSegments), 1);
  ASSERT_EQ(ic->Rows.Count(), rows + 1);
  auto split = Parsed(ic->SaveToString(), ic->Encoding_Load);
  EXPECT_EQ(FirstDifference(Texts(*split), Texts(*ic)), std::string_view::npos);
  ic->Undo();
  EXPECT_EQ(ic->Rows.Count(), rows);
  EXPECT_EQ(FirstDifference(ic->SaveToString(), bytes), std::string_view::npos);
}

}  // namespace

TEST(SaveRoundTrip, ExamplesAreWrittenBackAsRead) {
  const fs::path root = VELMORA_EXAMPLES;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(root)) {
    SCOPED_TRACE(entry.path().filename().string());
    ExpectRoundTrip(FileBytes(entry.path()), ediEnc_Auto);
    ++files;
  }
  EXPECT_GE(files, 28);
}

TEST(SaveRoundTrip, SamplesAreWrittenBackAsRead) {
  const fs::path root = VELMORA_SAMPLES;
  if (!fs::exists(root)) GTEST_SKIP() << "no sample folder at " << root;
  struct {
    const char* path;
    tEDIEncoding encoding = ediEnc_Auto;
  } cases[] = {
      // A segment a line: CR LF, LF, CR alone, mixed, a byte-order mark.
      {"EdiFabric__EDIFACT.NET/Files/EDIFACT/PurchaseOrders.txt"},
      {"FrendsPlatform__Frends.Edifact/TestFiles/D96A_ORDERS.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_CR.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_BOM.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_MultipleInvalidMessages.txt"},
      {"bots-edi__bots-plugins/demo/composite_route/botssys/infile/demo_composite_route/source1/orders02.edi"},
      {"bots-edi__bots-plugins/edifact/orders_to_csv/botssys/infile/csvdemo/edi2csv/test.edi"},
      // All on one line.
      {"Apfelfrisch__Edifact/test.txt"},
      {"FriedrichK__python-edifact/testdata/invoic_sample.txt"},
      {"derrickoswald__MSCONS/data/MSCONS_LG_12X-0000000858-F_12XBKW-HANDEL--X_20140304_1406300423489.txt"},
      {"ballerina-platform__module-ballerina-edi/examples/edi-acknowledgement/resources/sample-data/order-batch.edi"},
      {"MJapdeva4302__ReadBaplie/ReadEDIFACT/COARRI_NEW.edi"},
      // Lines broken within segments: at a width, within texts, several segments a line.
      {"bots-edi__bots-plugins/demo/my_first_plugin/botssys/infile/my_first_plugin/order02.edi"},
      {"bots-edi__bots-plugins/demo/my_first_plugin/botssys/infile/my_first_plugin/order03.edi"},
      {"bots-edi__bots-plugins/demo/composite_route/botssys/infile/demo_composite_route/source2/orders03.edi"},
      {"php-edifact__edifact/tests/files/example_multiline.edi"},
      {"nerdocs__pydifact/tests/data/patient2.edi"},
      {"nerdocs__pydifact/tests/data/patient3.edi"},
      {"anatoli308__edifacts/examples/sample.edi"},
      {"jskrobak__underware.Edifact/src/underware.Edifact.Examples/Samples/D93A_ORDERS.txt"},
      {"glasdam__edifact_converter/test/complete/files/edifact/BIN01_5.edi"},
      // Latin-1 and Windows-1252 bytes.
      {"BerryWorksSoftware__edireader/src/test/resources/edifact/tiny-UNOE.edi"},
      {"NaN-tic__python-edifact/tests/data/patient1.edi"},
      {"SWMSConsulting__EDIFACTMediator/EDIFACTMediator/ExampleFiles/A_ELOS_12587-1.edi"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_Test.txt"},
      // EBCDIC: EDIFACT when chosen, VDA records found by their first byte.
      {"_derived_ebcdic/PurchaseOrder.txt.cp037.ebc", ediEnc_EBCDIC},
      {"_derived_ebcdic/ediorder.02.cp273.ebc", ediEnc_EBCDIC},
      {"_derived_ebcdic/invoic_d93a_una.edi.cp500.ebc", ediEnc_EBCDIC},
      {"_derived_ebcdic/Vda_4905_02.txt.cp273.ebc"},
      {"_derived_ebcdic/VDA4905_1.txt.cp500.ebc"},
      // VDA records: a line each, without line breaks, short ones, trailing text.
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_NoPostfix.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_BOM.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_ShortSegment.txt"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Vda/Edi/Vda_4905_02_Trailing.txt"},
      // Service string advice with other delimiters.
      {"Apfelfrisch__Edifact/tests/data/custom-una.txt"},
      {"BerryWorksSoftware__edireader/src/test/resources/edifact/tiny-syntaxVariants-UNOA.edi"},
      {"david-blackwood__edifact_rails/.../seperate_lines_different_special_characters.edi"},
      {"EdiFabric__EDIFACT.NET/UnitTests.Edifact/Edi/Edifact_INVOIC_D00A_NonDefaultSeparators.txt"},
      {"anatoli308__edifacts/edi_files/SCRIPT/PharmacyRequest.txt"},
      {"ballerina-platform__module-ballerina-edi/ballerina/tests/resources/ignore_segments/message.edi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const fs::path path = velmora::test::SamplePath(root, c.path);
    ASSERT_TRUE(fs::exists(path));
    ExpectRoundTrip(FileBytes(path), c.encoding);
  }
}

// Wrapped at ten characters: an edit keeps every line it does not touch, even within the
// edited segment.
TEST(SaveRoundTrip, AnEditKeepsTheWrapOfTheRest) {
  const std::string file = "UNB+UNOC:3\n'NAD+BY+12\n3456789'DT\nM+137:2023\n'UNZ+1'\n";
  const struct {
    const char* text;
    const char* saved;
  } cases[] = {
      {"NAD+BY+1234567890", "UNB+UNOC:3\n'NAD+BY+12\n34567890'DT\nM+137:2023\n'UNZ+1'\n"},  // longer
      {"NAD+SU+123456789", "UNB+UNOC:3\n'NAD+SU+12\n3456789'DT\nM+137:2023\n'UNZ+1'\n"},    // same length
      {"NAD+BY+1", "UNB+UNOC:3\n'NAD+BY+1\n'DT\nM+137:2023\n'UNZ+1'\n"},                    // the break's place gone
      {"NAD+BY+1?3456789", "UNB+UNOC:3\n'NAD+BY+1?3\n456789'DT\nM+137:2023\n'UNZ+1'\n"},    // no break after a release
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto ic = Parsed(file);
    ASSERT_EQ(ic->Rows[1]->Text, "NAD+BY+123456789");
    ic->UpdateRow(1, c.text);
    EXPECT_EQ(ic->SaveToString(), c.saved);
    ic->Undo();
    EXPECT_EQ(ic->SaveToString(), file);
  }
}

TEST(SaveRoundTrip, Layouts) {
  const std::string oneLine = "UNA:+.? 'UNB+UNOC:3'FTX+AA+A?'B'UNZ+1'\r\n";
  const struct {
    const char* name;
    std::string file;
    tSaveLayout layout;
    int width;
    std::string saved;
  } cases[] = {
      {"a segment a line", oneLine, slOneSegmentPerLine, 80, "UNA:+.? '\r\nUNB+UNOC:3'\r\nFTX+AA+A?'B'\r\nUNZ+1'\r\n"},
      {"one line", "UNB+UNOC:3'\nUNZ+1'\n", slOneLine, 80, "UNB+UNOC:3'UNZ+1'\n"},
      {"no line end read: CR LF", "UNB+UNOC:3'UNZ+1'", slOneSegmentPerLine, 80, "UNB+UNOC:3'\r\nUNZ+1'\r\n"},
      // Never within the service string advice nor after a release character.
      {"wrapped", oneLine, slWrapped, 4, "UNA:+.? '\r\nUNB+\r\nUNOC\r\n:3'F\r\nTX+A\r\nA+A?'\r\nB'UN\r\nZ+1'\r\n"},
      {"wrapped VDA: a record a line", std::string(256, '5'), slWrapped, 80,
       std::string(128, '5') + "\r\n" + std::string(128, '5') + "\r\n"},
      {"a byte-order mark stays", "\xEF\xBB\xBFUNB+UNOC:3'\nUNZ+1'", slOneLine, 80, "\xEF\xBB\xBFUNB+UNOC:3'UNZ+1'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ic = Parsed(c.file);
    const std::string saved = ic->SaveToString(c.layout, c.width);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(Texts(*Parsed(saved)), Texts(*ic));  // read again: the same rows
  }
}

TEST(SaveRoundTrip, TheLayoutSavedWithBecomesTheFiles) {
  const velmora::test::TempDir dir("velmora_layout_");
  auto ic = Parsed("UNB+UNOC:3'\r\nUNZ+1'\r\n");
  ic->SaveToFile(dir.File("one.edi"), slOneLine);
  EXPECT_EQ(FileBytes(dir.Path() / "one.edi"), "UNB+UNOC:3'UNZ+1'\r\n");
  EXPECT_EQ(ic->SaveToString(), "UNB+UNOC:3'UNZ+1'\r\n");
}

TEST(SaveRoundTrip, EncodingAsRead) {
  // Auto writes the encoding read: Windows-1252 bytes stay single bytes, EBCDIC bytes the
  // tables do not give back (1A, "}" read from D0) stay as they were; NL (15) is a line feed.
  const std::string latin = "UNB+UNOC:3'NAD+M\xFCller\x80'UNZ+1'";
  EXPECT_EQ(Parsed(latin)->SaveToString(), latin);
  const std::string ebcdic = tEBCDICConverter::FromASCII("UNB+UNOB:1'FTX+A") + "\xD0\x61\xDC" +
                             tEBCDICConverter::FromASCII("'UNZ+1'") + "\x15";
  auto ic = Parsed(ebcdic, ediEnc_EBCDIC);
  EXPECT_EQ(ic->SaveToString(), ebcdic);
  ic->Encoding_Save = ediEnc_UTF8;  // another encoding: the text read
  EXPECT_EQ(ic->SaveToString(), "UNB+UNOB:1'FTX+A}\x1A\x1A'UNZ+1'\n");
}
