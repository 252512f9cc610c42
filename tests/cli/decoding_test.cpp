// Reading interchange bytes as the characters they are: the set the syntax identifier names,
// UTF-16 after its byte-order mark, EBCDIC only where the bytes are no text (its NL a line
// break), and control characters reported instead of dropped unseen. Each case is checked as
// velmora-cli prints it, in text and in JSON; the reading paths must agree, saving gives the
// bytes back, and the folder table reads as check does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "check_command.h"
#include "edifact/text_codec.h"
#include "embedded_data.h"
#include "folder/file_cache.h"
#include "message/ebcdic_converter.h"
#include "message/interchange.h"
#include "message/piecewise_check.h"

namespace {

namespace fs = std::filesystem;
using velmora::cli::CheckFiles;
using velmora::cli::tCheckFormat;
using velmora::cli::tCheckOptions;
using velmora::edifact::tCharset;
using velmora::message::tEBCDICConverter;
using velmora::message::tInterchange;

// A valid ORDERS D.96A, a segment a line (UNB line 1, UNH 2, BGM 3, DTM 4, UNS 5, UNT 6,
// UNZ 7), with its syntax identifier, BGM document number and DTM date as given.
std::string Orders(const std::string& syntax, const std::string& document = "PO1",
                   const std::string& date = "20240311") {
  return "UNB+" + syntax + ":3+SENDER+RECEIVER+240311:1200+1'\r\nUNH+1+ORDERS:D:96A:UN'\r\nBGM+220+" + document +
         "+9'\r\nDTM+137:" + date + ":102'\r\nUNS+S'\r\nUNT+5+1'\r\nUNZ+1+1'\r\n";
}

std::string Utf16(const std::string& utf8, tCharset order) {
  std::string out = order == tCharset::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
  velmora::edifact::AppendEncoded(out, utf8, order);
  return out;
}

std::string InSet(const std::string& utf8, tCharset set) {
  std::string out;
  velmora::edifact::AppendEncoded(out, utf8, set);
  return out;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The VDA 4913 example: records a line each, in ASCII; in EBCDIC with NL after each record.
std::string VdaExample() {
  return FileText(fs::path(VELMORA_EXAMPLES) / "VDA4913.txt");
}
std::string EbcdicRecords(const std::string& ascii) {
  std::string lf = ascii;
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  return tEBCDICConverter::FromASCII(lf);
}

velmora::edifact::tEDIFact& Database() {
  static velmora::edifact::tEDIFact db;
  if (db.Releases.Count() == 0)
    db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
  return db;
}

// A fixture file of its own, removed with the object.
class tFixture {
 public:
  tFixture(const std::string& name, const std::string& bytes)
      : fPath(fs::temp_directory_path() / ("velmora_decoding_" + std::to_string(::getpid()) + "_" + name)) {
    std::ofstream(fPath, std::ios::binary) << bytes;
  }
  ~tFixture() { fs::remove(fPath); }
  std::string Path() const { return fPath.string(); }

 private:
  fs::path fPath;
};

struct tFound {
  int Line, Column;
  std::string Severity;
  int Code;
  std::string Position, Text;
};

struct tCase {
  std::string Name;
  std::string Bytes;
  int Exit;
  std::string Encoding;  // as JSON names what was read
  std::vector<tFound> Findings;
  bool More = false;  // the findings of the envelope and structure checks may follow these
};

void PrintTo(const tCase& c, std::ostream* os) {
  *os << c.Name;
}

const std::string kNulls(100000, '\0');

const std::vector<tCase> kCases = {
    // The set of the syntax identifier.
    {"Utf8WithoutMark",
     Orders("UNOW", "PO1", "Müller"),
     1,
     "UTF8",
     {{4, 9, "error", 12, "DTM[1]/C507/2380", "Value Müller does not have the length of format 102 (CCYYMMDD)"}}},
    {"Latin2",
     InSet(Orders("UNOD", "PO1", "Łódź"), tCharset::Iso8859_2),
     1,
     "ASCII",
     {{4, 9, "error", 12, "DTM[1]/C507/2380", "Value Łódź does not have the length of format 102 (CCYYMMDD)"}}},
    {"Cyrillic",
     InSet(Orders("UNOE", "PO1", "Москва"), tCharset::Iso8859_5),
     1,
     "ASCII",
     {{4, 9, "error", 12, "DTM[1]/C507/2380", "Value Москва does not have the length of format 102 (CCYYMMDD)"}}},
    {"Latin1AsWindows1252", InSet(Orders("UNOC", "Müß"), tCharset::Cp1252), 0, "ASCII", {}},
    {"EbcdicRecordsALine", EbcdicRecords(VdaExample()), 0, "EBCDIC", {}},
    // Control characters: in a segment once for it, between segments once for the file.
    {"NulsOnly",
     kNulls,
     1,
     "UTF8",
     {{1, 1, "error", 13, "", "UNB missing: the file holds no interchange"},
      {1, 1, "error", 21, "",
       "The file holds no segment, only control characters and layout (100000 control characters in all)"}}},
    {"ControlsInAnElement",
     Orders("UNOC", std::string("P\0O\x01"
                                "1\x02\x1B",
                                7)),
     1,
     "UTF8",
     {{3, 1, "error", 21, "BGM[1]",
       "Control character U+0000 at character 10 of the segment is not allowed (4 control characters in the "
       "segment)"}}},
    {"ControlBetweenSegments",
     [] {
       std::string s = Orders("UNOC");
       s.insert(s.find("UNH"), std::string("\0\0", 2));
       return s;
     }(),
     1,
     "UTF8",
     {{2, 3, "error", 21, "",
       "Control character U+0000 between segments is not allowed (2 control characters outside segments)"}}},
    {"LineBreaksInASegmentAndEndMarks",
     [] {
       std::string s = Orders("UNOC");
       s.insert(s.find("220"), "\r\n");
       return s + "\x1A\x1A";
     }(),
     0,
     "UTF8",
     {}},
    // UTF-16 after its byte-order mark.
    {"Utf16LE",
     Utf16(Orders("UNOW", "PO1", "Müller"), tCharset::Utf16LE),
     1,
     "UTF8",
     {{4, 9, "error", 12, "DTM[1]/C507/2380", "Value Müller does not have the length of format 102 (CCYYMMDD)"}}},
    {"Utf16BE",
     Utf16(Orders("UNOW", "PO1", "Müller"), tCharset::Utf16BE),
     1,
     "UTF8",
     {{4, 9, "error", 12, "DTM[1]/C507/2380", "Value Müller does not have the length of format 102 (CCYYMMDD)"}}},
    // A four-byte UTF-8 character first is text, not EBCDIC.
    {"FourByteCharacterFirst",
     "\xF0\x9F\x98\x80" + Orders("UNOW"),
     1,
     "UTF8",
     {{1, 1, "error", 33, "\xF0\x9F\x98\x80UN[1]", "Segment \xF0\x9F\x98\x80UN is outside every message"}},
     true},
};

class DecodingTable : public ::testing::TestWithParam<tCase> {};

// The findings of a check's output: text lines "file:line:column: severity code position: text",
// or the JSON findings' fields; and the encoding JSON names.
std::vector<std::string> TextFindings(const std::string& out, const std::string& path) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    found.push_back(line.rfind(path + ":", 0) == 0 ? line.substr(path.size() + 1) : "stray: " + line);
  return found;
}
std::vector<std::string> JsonFindings(const std::string& out, std::string& encoding) {
  static const std::regex finding(
      R"re(\{"line": (\d+), "column": (\d+), "offset": \d+, "severity": "(\w+)", "code": (\d+), "position": "([^"]*)".*"text": "(.*)"\},?$)re");
  static const std::regex read(R"re("encoding": "(\w+)")re");
  std::vector<std::string> found;
  std::smatch m;
  if (std::regex_search(out, m, read)) encoding = m[1];
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, finding))
      found.push_back(m[1].str() + ":" + m[2].str() + ": " + m[3].str() + " " + m[4].str() +
                      (m[5].str().empty() ? "" : " " + m[5].str()) + ": " + m[6].str());
  return found;
}

TEST_P(DecodingTable, TextAndJsonTellTheFindings) {
  const tCase& c = GetParam();
  const tFixture file(c.Name + ".edi", c.Bytes);
  std::vector<std::string> expected;
  for (const tFound& f : c.Findings)
    expected.push_back(std::to_string(f.Line) + ":" + std::to_string(f.Column) + ": " + f.Severity + " " +
                       std::to_string(f.Code) + (f.Position.empty() ? "" : " " + f.Position) + ": " + f.Text);
  for (const tCheckFormat format : {tCheckFormat::Text, tCheckFormat::Json}) {
    tCheckOptions options;
    options.Format = format;
    std::ostringstream out, err;
    EXPECT_EQ(CheckFiles(Database(), {file.Path()}, options, out, err), c.Exit);
    EXPECT_EQ(err.str(), "");
    SCOPED_TRACE(out.str());
    std::string encoding = c.Encoding;
    std::vector<std::string> found =
        format == tCheckFormat::Text ? TextFindings(out.str(), file.Path()) : JsonFindings(out.str(), encoding);
    if (c.More && found.size() > expected.size()) found.resize(expected.size());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(encoding, c.Encoding);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodingTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<tCase>& info) { return info.param.Name; });

// Row findings and the findings about the file, as lines.
std::vector<std::string> Lines(const tInterchange& ic, const velmora::message::tFindings& file) {
  std::vector<std::string> out;
  for (const velmora::message::tTextRow* row : ic.Rows)
    for (const auto& f : row->Findings) out.push_back(std::to_string(row->InterchangeIdx) + " " + f.Text);
  for (const auto& f : file) out.push_back(std::to_string(f.Row) + " " + f.Text);
  return out;
}

// Whole, in windows of two rows and cut into pieces on two threads: the same control findings,
// wherever the pieces are cut.
TEST(Decoding, ControlCharactersAreFoundAlikeOnEveryPath) {
  std::string bytes;
  for (int k = 0; k < 3; ++k) {
    std::string message = Orders("UNOC", k == 1 ? std::string("P\0"
                                                              "1",
                                                              3)
                                                : "PO1");
    message = message.substr(message.find("UNH"), message.find("UNZ") - message.find("UNH"));
    bytes += message + (k == 0 ? std::string("\x01\r\n", 3) : "");
  }
  bytes = "UNB+UNOC:3+S+R+240311:1200+1'\r\n" + bytes + std::string("UNZ+3+1'\r\n\0", 11);
  auto controls = [](std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& l) { return l.find("ontrol") == std::string::npos; });
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  tInterchange whole(&Database(), "whole.edi");
  whole.CheckWholeEnvelope = false;
  whole.Parse(bytes);
  whole.Validate();
  const std::vector<std::string> expected = controls(Lines(whole, whole.EnvelopeFindings()));
  EXPECT_EQ(expected, (std::vector<std::string>{"6 Control character U+0001 between segments is not allowed (2 "
                                                "control characters outside segments)",
                                                "7 Control character U+0000 at character 10 of the segment is not "
                                                "allowed"}));

  std::vector<std::string> windows;
  tInterchange windowed(&Database(), "windows.edi");
  windowed.WindowRows = 2;
  windowed.ValidateInWindows(
      bytes, [&] { windows.clear(); },
      [&] {
        for (std::string& l : Lines(windowed, {})) windows.push_back(std::move(l));
      });
  for (const auto& f : windowed.EnvelopeFindings()) windows.push_back(std::to_string(f.Row) + " " + f.Text);

  std::vector<std::string> pieces;
  velmora::message::tPiecewiseCheck check(&Database(), "pieces.edi");
  check.PieceBytes = 1;
  check.Threads = 2;
  int count = 0;
  check.Run(
      bytes, [&](int n) { count = n, pieces.clear(); },
      [&](int, const velmora::message::tPiecewiseCheck::tPiece&, const tInterchange& ic) {
        for (std::string& l : Lines(ic, {})) pieces.push_back(std::move(l));
      });
  for (const auto& f : check.Findings) pieces.push_back(std::to_string(f.Row) + " " + f.Text);
  EXPECT_GT(count, 2);
  EXPECT_EQ(controls(windows), expected);
  EXPECT_EQ(controls(pieces), expected);
}

// Saving an unedited file writes its bytes back: UTF-16 in its order after its mark, ISO 8859
// parts in their set, EBCDIC records with NL; an edited row is written in the set read.
TEST(Decoding, SavingGivesTheBytesBackInTheSetRead) {
  const std::vector<std::string> files = {
      Utf16(Orders("UNOW", "Müller"), tCharset::Utf16LE),
      Utf16(Orders("UNOW", "Müller"), tCharset::Utf16BE),
      InSet(Orders("UNOD", "Łódź"), tCharset::Iso8859_2),
      InSet(Orders("UNOE", "Москва"), tCharset::Iso8859_5),
      EbcdicRecords(VdaExample()),
  };
  for (const std::string& bytes : files) {
    tInterchange ic(&Database(), "saved.edi");
    ic.Parse(bytes);
    EXPECT_EQ(ic.SaveToString(), bytes) << ic.Rows[0]->Text;
  }
  tInterchange ic(&Database(), "edited.edi");
  ic.Parse(InSet(Orders("UNOD", "PO1"), tCharset::Iso8859_2));
  ic.UpdateRow(2, "BGM+220+Żółw+9");
  EXPECT_EQ(ic.SaveToString(), InSet(Orders("UNOD", "Żółw"), tCharset::Iso8859_2));
}

// What the syntax identifier names, the byte-order marks, and that EBCDIC is taken only for
// bytes that are no text and begin, converted, as a VDA record or an interchange does.
TEST(Decoding, CodecReadsTheSetOfTheBytes) {
  struct tRead {
    std::string Bytes;
    std::string Text;
    tCharset Set;
  };
  const std::vector<tRead> reads = {
      {"UNB+UNOW:3+S'BGM+M\xC3\xBCller'", "UNB+UNOW:3+S'BGM+Müller'", tCharset::Utf8},
      {"\xEF\xBB\xBFUNB+UNOY:3'", "UNB+UNOY:3'", tCharset::Utf8},
      {"UNA*/.? 'UNB/UNOD*3'\xA3", "UNA*/.? 'UNB/UNOD*3'Ł", tCharset::Iso8859_2},
      {"UNB+UNOE:3'\xBC\xDE\xE1", "UNB+UNOE:3'Мос", tCharset::Iso8859_5},
      {"\xEF\xBB\xBFUNB+UNOE:3'\xD0\x9C", "UNB+UNOE:3'М", tCharset::Utf8},  // the mark decides
      {"UNB+UNOL:3'\xA4", "UNB+UNOL:3'€", tCharset::Iso8859_15},
      {"UNB+UNOC:3'\x80\xFC", "UNB+UNOC:3'€ü", tCharset::Cp1252},
      {std::string("\xFF\xFEU\0N\0B\0", 8), "UNB", tCharset::Utf16LE},
      {std::string("\xFE\xFF\0U\0N\0B\xD8\x3D\xDE\x00", 12), "UNB\xF0\x9F\x98\x80", tCharset::Utf16BE},
  };
  for (const tRead& r : reads) {
    tCharset set = tCharset::Utf8;
    EXPECT_EQ(velmora::edifact::DecodeInterchange(r.Bytes, &set), r.Text) << r.Bytes;
    EXPECT_EQ(set, r.Set) << r.Bytes;
  }

  struct tDetect {
    std::string Bytes;
    bool Ebcdic;
  };
  const std::string vda = VdaExample();
  const std::vector<tDetect> detects = {
      {EbcdicRecords(vda), true},
      {tEBCDICConverter::FromASCII("UNB+UNOA:1+X'"), true},
      {tEBCDICConverter::FromASCII("UNA:+.? 'UNB+UNOA:1'"), true},
      {vda, false},
      {Orders("UNOC"), false},
      {"\xF0\x9F\x98\x80" + Orders("UNOW"), false},
      {tEBCDICConverter::FromASCII("555"), true},  // no lead byte of UTF-8 (F5)
      {"\xF1\xF2\xF3", true},
      {"UNB\xF0\x9F", false},                               // UTF-8 cut by the head's end
      {tEBCDICConverter::FromASCII("HELLO WORLD"), false},  // no record, no interchange
      {kNulls, false},
  };
  for (const tDetect& d : detects)
    EXPECT_EQ(tEBCDICConverter::LooksLikeEBCDIC(d.Bytes), d.Ebcdic) << d.Bytes.substr(0, 20);
}

// The folder table reads files as check does: UTF-8 without a mark, UTF-16, an ISO 8859 part,
// EBCDIC records a line each.
TEST(Decoding, FolderEntriesReadAsCheckDoes) {
  const std::string vda = VdaExample();
  const tFixture utf8("table_utf8.edi", Orders("UNOW", "Müller"));
  const tFixture utf16("table_utf16.edi", Utf16(Orders("UNOW", "Müller"), tCharset::Utf16BE));
  const tFixture latin2("table_latin2.edi", InSet(Orders("UNOD", "Łódź"), tCharset::Iso8859_2));
  const tFixture ebcdic("table_ebcdic.txt", EbcdicRecords(vda));
  for (const tFixture* f : {&utf8, &utf16, &latin2}) {
    velmora::folder::tFileEntry entry;
    entry.Load(f->Path());
    ASSERT_EQ(entry.Data().size(), 7u) << f->Path();
    EXPECT_TRUE(entry.Data()[2] == "BGM+220+Müller+9'" || entry.Data()[2] == "BGM+220+Łódź+9'") << entry.Data()[2];
  }
  velmora::folder::tCache cache;
  cache.ScanFiles({ebcdic.Path()}, 0, "", 0);
  ASSERT_EQ(cache.Items().Count(), 1);
  const velmora::folder::tFileEntry& entry = *cache.Items().GetItem(0);
  EXPECT_EQ(entry.Format(), "EBCDIC VDA");
  std::vector<std::string> records;
  std::istringstream lines(vda);
  for (std::string line; std::getline(lines, line);) records.push_back(line.substr(0, line.find('\r')));
  EXPECT_EQ(entry.Data(), records);
}

}  // namespace
