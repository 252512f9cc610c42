// The envelope and the service segments on small interchanges of our own: files that hold no
// interchange, tags not in capitals, message versions and releases that are no codes, groups
// and messages mixed, the service segments of each syntax version, repeated envelope elements
// and service string advices misused. Each row gives the exact findings of velmora-cli check
// (line, column, severity, code, position, text), in text and in JSON; and the same findings
// come from the file checked whole and checked in pieces on two threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "check_command.h"
#include "embedded_data.h"
#include "message/interchange.h"
#include "message/piecewise_check.h"

namespace {

namespace fs = std::filesystem;
using velmora::cli::CheckFiles;
using velmora::cli::tCheckFormat;
using velmora::cli::tCheckOptions;

// A valid ORDERS D.96A in syntax 3 with UNOC, one segment a line: UNA is line 1, UNB 2, UNH 3,
// BGM 4, DTM 5, NAD 6, LIN 7, QTY 8, UNS 9, CNT 10, UNT 11, UNZ 12.
const std::string kOrders =
    "UNA:+.? '\n"
    "UNB+UNOC:3+SENDER+RECEIVER+240214:1200+REF1'\n"
    "UNH+1+ORDERS:D:96A:UN'\n"
    "BGM+220+PO1+9'\n"
    "DTM+137:20240214:102'\n"
    "NAD+BY+4000000000017::9'\n"
    "LIN+1++4000000000109:EN'\n"
    "QTY+21:500'\n"
    "UNS+S'\n"
    "CNT+2:1'\n"
    "UNT+9+1'\n"
    "UNZ+1+REF1'\n";

using tEdits = std::vector<std::pair<std::string, std::string>>;

// text with each edit made once, in order; an edit whose text is not there yields a text the
// case rejects.
std::string Edited(const tEdits& edits, std::string text = kOrders) {
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return "edit not applicable: " + from;
    text.replace(at, from.size(), to);
  }
  return text;
}

// kOrders in syntax version 4 (eight-digit date), with the edits after.
std::string Syntax4(tEdits edits = {}) {
  edits.insert(edits.begin(), {{"UNOC:3", "UNOC:4"}, {"+240214:1200", "+20240214:1200"}});
  return Edited(edits);
}

// The message of kOrders again as message 2, and a functional group header.
const std::string kSecondMessage = [] {
  std::string m = kOrders.substr(kOrders.find("UNH"), kOrders.find("UNZ") - kOrders.find("UNH"));
  return Edited({{"UNH+1", "UNH+2"}, {"UNT+9+1", "UNT+9+2"}}, m);
}();
const std::string kUNG = "UNG+ORDERS+SENDER+RECEIVER+240214:1200+G1+UN+D:96A'\n";

struct tCase {
  std::string Name;
  std::string Text;
  int Exit;
  // "line:column: severity code position: text", as the text form prints it after the path.
  std::vector<std::string> Findings;
};

void PrintTo(const tCase& c, std::ostream* os) {
  *os << c.Name;
}

// The value of a key in one line of JSON: a number as it stands, a string unescaped.
std::string JsonValue(const std::string& line, const std::string& key) {
  std::size_t at = line.find("\"" + key + "\": ");
  if (at == std::string::npos) return "?";
  at += key.size() + 4;
  std::string value;
  if (line[at] != '"') {
    while (at < line.size() && line[at] != ',' && line[at] != '}') value += line[at++];
    return value;
  }
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value += line[at];
  }
  return value;
}

// The findings of the JSON form (one object a line) written as the text form writes them.
std::vector<std::string> JsonFindings(const std::string& json) {
  std::vector<std::string> out;
  std::istringstream in(json);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("{\"line\": ") == std::string::npos || line.find("\"severity\"") == std::string::npos) continue;
    const std::string position = JsonValue(line, "position");
    out.push_back(JsonValue(line, "line") + ":" + JsonValue(line, "column") + ": " + JsonValue(line, "severity") + " " +
                  JsonValue(line, "code") + (position.empty() ? "" : " " + position) + ": " + JsonValue(line, "text"));
  }
  return out;
}

// Every finding of a validated interchange (rows, messages, the file) as "row code text".
void Collect(const velmora::message::tInterchange& ic, std::vector<std::string>& out) {
  auto add = [&](const velmora::message::tFinding& f) {
    out.push_back(std::to_string(f.Row) + " " + std::to_string(f.Code) + " " + f.Text);
  };
  for (const auto* row : ic.Rows)
    for (const auto& f : row->Findings) add(f);
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages)
      for (const auto& f : m->Findings) add(f);
  for (const auto& f : ic.Findings) add(f);
}

// The release database, read on demand as velmora-cli reads it; loaded once.
velmora::edifact::tEDIFact& Database() {
  static const auto db = [] {
    auto d = std::make_unique<velmora::edifact::tEDIFact>();
    d->LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
    return d;
  }();
  return *db;
}

// What velmora-cli check prints for one file in one format, and its exit code.
int Printed(const std::string& path, tCheckFormat format, std::string& printed) {
  tCheckOptions options;
  options.Format = format;
  std::ostringstream out, err;
  const int result = CheckFiles(Database(), {path}, options, out, err);
  EXPECT_EQ(err.str(), "") << path;
  printed = out.str();
  return result;
}

class EnvelopeFindings : public ::testing::TestWithParam<tCase> {};

TEST_P(EnvelopeFindings, TextJsonAndPiecesAgree) {
  const tCase& c = GetParam();
  ASSERT_EQ(c.Text.rfind("edit not applicable", 0), std::string::npos) << c.Text;
  const std::string path =
      (fs::temp_directory_path() / ("velmora_envelope_" + std::to_string(::getpid()) + "_" + c.Name + ".edi")).string();
  std::ofstream(path, std::ios::binary) << c.Text;
  std::string text, json;
  EXPECT_EQ(Printed(path, tCheckFormat::Text, text), c.Exit);
  EXPECT_EQ(Printed(path, tCheckFormat::Json, json), c.Exit);
  fs::remove(path);

  std::vector<std::string> printed;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.rfind(path + ":", 0), 0u) << line;
    printed.push_back(line.substr(path.size() + 1));
  }
  EXPECT_EQ(printed, c.Findings);
  EXPECT_EQ(JsonFindings(json), c.Findings) << json;

  // Whole, and cut after every UNT into pieces validated window by window on two threads.
  velmora::message::tInterchange whole(&Database(), path);
  whole.Parse(c.Text);
  whole.Validate();
  std::vector<std::string> expected, pieces;
  Collect(whole, expected);
  velmora::message::tPiecewiseCheck check(&Database(), path);
  check.PieceBytes = 1;
  check.Threads = 2;
  check.WindowRows = 1;
  std::vector<std::vector<std::string>> parts;
  check.Run(
      c.Text, [&](int n) { parts.assign(static_cast<std::size_t>(n), {}); },
      [&](int p, const velmora::message::tPiecewiseCheck::tPiece&, const velmora::message::tInterchange& ic) {
        Collect(ic, parts[static_cast<std::size_t>(p)]);
      });
  for (const auto& part : parts) pieces.insert(pieces.end(), part.begin(), part.end());
  for (const auto& f : check.Findings)
    pieces.push_back(std::to_string(f.Row) + " " + std::to_string(f.Code) + " " + f.Text);
  std::sort(expected.begin(), expected.end());
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(pieces, expected);
}

const std::string kUnchecked = ": the message content is not checked";

const tCase kCases[] = {
    {"Valid", kOrders, 0, {}},

    // Nothing to check: no interchange, no message.
    {"EmptyFile", "", 1, {"1:1: error 13: UNB missing: the file holds no interchange"}},
    {"AdviceAlone", "UNA:+.? '\n", 1, {"1:1: error 13: UNB missing: the file holds no interchange"}},
    {"InterchangeWithoutMessage",
     "UNA:+.? '\nUNB+UNOC:3+SENDER+RECEIVER+240214:1200+REF1'\nUNZ+0+REF1'\n",
     1,
     {"3:1: error 32 UNZ[1]: Interchange \"REF1\" holds no message"}},

    // Tags are capital letters in every syntax level; the rest of the segment is checked.
    {"LowerCaseTagInUNOB",
     Edited({{"UNOC:3", "UNOB:3"}, {"NAD+", "rff+ON:1'\nNAD+"}, {"UNT+9+", "UNT+10+"}}),
     1,
     {"6:1: error 111 RFF[1]: Tag rff is not in capital letters (read as RFF)"}},
    {"MixedCaseTags",
     Edited({{"BGM+", "Bgm+"}, {"UNZ+1", "unz+1"}}),
     1,
     {"4:1: error 111 BGM[1]: Tag Bgm is not in capital letters (read as BGM)",
      "12:1: error 111 UNZ[1]: Tag unz is not in capital letters (read as UNZ)"}},

    // Message version (0052) and release (0054).
    {"VersionAndReleaseSwapped",
     Edited({{"ORDERS:D:96A", "ORDERS:93A:D"}}),
     1,
     {"3:14: error 12 UNH[1]/S009/0052: Message version 93A and release D are swapped (D:93A is meant)" + kUnchecked}},
    {"ReleaseNoCode",
     Edited({{"ORDERS:D:96A", "ORDERS:D:ABC"}}),
     1,
     {"3:16: error 12 UNH[1]/S009/0054: Message release ABC is not a code of 0054 for version D" + kUnchecked}},
    {"VersionNoCode",
     Edited({{"ORDERS:D:96A", "ORDERS:Q:96A"}}),
     1,
     {"3:14: error 12 UNH[1]/S009/0052: Message version Q is not a code of 0052" + kUnchecked}},
    {"ReleaseMissing",
     Edited({{"ORDERS:D:96A", "ORDERS:D:"}}),
     1,
     {"3:16: error 13 UNH[1]/S009/0054: Message release missing" + kUnchecked}},
    // A well-formed release we do not have stays a warning.
    // A release we lack is checked against the one before it; its number is no unknown code.
    {"ReleaseWeLack",
     Edited({{"ORDERS:D:96A", "ORDERS:D:95C"}}),
     0,
     {"3:7: warning 103 UNH[1]/S009: Release D.95C is not in the directories: checked against D.95B, the newest "
      "release before it"}},
    {"EarlyReleaseWeLack",
     Edited({{"ORDERS:D:96A", "ORDERS:90:9"}}),
     0,
     {"3:7: warning 102 UNH[1]/S009: Release 90.9 is not in the directories" + kUnchecked}},

    // An interchange holds functional groups or messages, not both: UNG on line 3, the group's
    // message 4 to 12, UNE 13, the bare message 14 to 22 (or the other way round).
    {"MessageAfterGroup",
     Edited({{"UNH+1", kUNG + "UNH+1"}, {"UNZ+1+REF1", "UNE+1+G1'\n" + kSecondMessage + "UNZ+2+REF1"}}),
     1,
     {"14:1: error 30 UNH[1]: Groups and messages mixed: UNH outside every functional group of the interchange"}},
    {"GroupAfterMessage",
     Edited({{"UNZ+1+REF1", kUNG + kSecondMessage + "UNE+1+G1'\nUNZ+2+REF1"}}),
     1,
     {"12:1: error 30 UNG[1]: Groups and messages mixed: UNG after a message outside every functional group"}},

    // The service segments of the syntax version the UNB names: mandatory in 3, conditional in 4.
    {"Syntax3GroupHeaderEmptyElements",
     Edited({{"UNH+1", "UNG++SENDER+RECEIVER+240214:1200+G1++D:96A'\nUNH+1"}, {"UNZ+1", "UNE+1+G1'\nUNZ+1"}}),
     1,
     {"3:5: error 13 UNG[1]/0038: Mandatory data element missing",
      "3:37: error 13 UNG[1]/0051: Mandatory data element missing"}},
    {"Syntax3GroupHeaderEmptyComposites",
     Edited({{"UNH+1", "UNG+ORDERS++RECEIVER++G1+UN+D:96A'\nUNH+1"}, {"UNZ+1", "UNE+1+G1'\nUNZ+1"}}),
     1,
     {"3:12: error 13 UNG[1]/S006/0040: Mandatory composite S006 missing",
      "3:22: error 13 UNG[1]/S004/0017: Mandatory composite S004 missing"}},
    {"Syntax4GroupHeaderOfReferenceAlone",
     Syntax4({{"UNH+1", "UNG+++++G1'\nUNH+1"}, {"UNZ+1", "UNE+1+G1'\nUNZ+1"}}),
     0,
     {}},
    {"Syntax41Header", Syntax4({{"UNOC:4", "UNOC:4:::01"}}), 0, {}},
    {"Syntax41HeaderTooManyComponents",
     Syntax4({{"UNOC:4", "UNOC:4:::01:X"}}),
     1,
     {"2:5: error 16 UNB[1]: Too many components in S001: 1 more than the 5 defined"}},
    {"Syntax3HeaderWithSyntaxRelease",
     Edited({{"UNOC:3", "UNOC:3:::01"}}),
     1,
     {"2:5: error 16 UNB[1]: Too many components in S001: 1 more than the 2 defined"}},
    {"Syntax3MessageHeaderWithSubset",
     Edited({{"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+++SUB1'"}}),
     1,
     {"3:25: error 16 UNH[1]: Too many data elements: 1 more than the 4 defined"}},
    {"Syntax4MessageHeaderWithSubset", Syntax4({{"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+++SUB1'"}}), 0, {}},
    {"Syntax3SenderAddressTooLong",
     Edited({{"SENDER+", "SENDER:14:ROUTINGADDRESS12345+"}}),
     1,
     {"2:22: error 39 UNB[1]/S002/0008: Value to long: 19 > 14"}},
    {"Syntax4SenderAddress", Syntax4({{"SENDER+", "SENDER:14:ROUTINGADDRESS12345+"}}), 0, {}},
    {"Syntax3DateOfEightDigits",
     Edited({{"+240214:1200", "+20240214:1200"}}),
     1,
     {"2:28: error 12 UNB[1]/S004/0017: Value 20240214 is not a date (YYMMDD)"}},

    // No element of the envelope repeats: in syntax 4 the repetition separator is "*" without
    // an advice (UNB on line 1, UNH 2), or the advice's; in syntax 3 "*" is data.
    {"Syntax4RepeatedElementDefaultSeparator",
     Syntax4({{"UNA:+.? '\n", ""}, {"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+REF1*REF2'"}}),
     1,
     {"2:23: error 35 UNH[1]/0068: Data element 0068 repeated (repetition separator \"*\"): no element of UNH "
      "repeats"}},
    {"Syntax4RepeatedElementAdvisedSeparator",
     Syntax4({{"UNA:+.? '", "UNA:+.?!'"}, {"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+REF1!REF2'"}}),
     1,
     {"3:23: error 35 UNH[1]/0068: Data element 0068 repeated (repetition separator \"!\"): no element of UNH "
      "repeats"}},
    {"Syntax4ReleasedSeparator",
     Syntax4({{"UNA:+.? '\n", ""}, {"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+REF1?*REF2'"}}),
     0,
     {}},
    {"Syntax4AdviceWithoutRepetition", Syntax4({{"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+REF1*REF2'"}}), 0, {}},
    {"Syntax3AsteriskIsData", Edited({{"ORDERS:D:96A:UN'", "ORDERS:D:96A:UN+REF1*REF2'"}}), 0, {}},

    // The service string advice: the first segment only, each delimiter a character of its own.
    {"AdviceTwice", "UNA:+.? '\n" + kOrders, 1, {"2:1: error 108 UNA[2]: UNA repeated: only the first advice is read"}},
    {"AdviceInsideInterchange",
     Edited({{"UNH+1", "UNA:+.? '\nUNH+1"}}),
     1,
     {"3:1: error 108 UNA[2]: UNA is neither the first segment of the file nor before a UNB: its delimiters do "
      "not apply"}},
    // A second interchange (UNA on line 13, UNB 14) may bring its advice: only the file's first
    // is read, which is harmless while both give the same delimiters.
    {"AdviceOfLaterInterchange", kOrders + Edited({{"REF1", "REF2"}, {"REF1", "REF2"}}), 0, {}},
    {"AdviceOfLaterInterchangeOtherDelimiters",
     kOrders + Edited({{"UNA:+.?", "UNA:+,?"}, {"REF1", "REF2"}, {"REF1", "REF2"}}),
     1,
     {"13:1: error 108 UNA[2]: UNA of a later interchange gives other delimiters than the file's first: they are "
      "not applied"}},
    {"AdviceDecimalMarkIsComponentSeparator",
     Edited({{"UNA:+.? '", "UNA:+:? '"}}),
     1,
     {"1:1: error 12 UNA[1]: UNA gives two roles one character: \":\" is both the component data element "
      "separator and the decimal mark"}},
    // Every delimiter "+": the advice says so first; nothing after it is an interchange, and the
    // "+" before its last one releases it.
    {"AdviceOfOneCharacter",
     "UNA++++++\n",
     1,
     {"1:1: error 12 UNA[1]: UNA gives two roles one character: \"+\" is both the component data element "
      "separator and the data element separator",
      "1:1: error 13: UNB missing: the file holds no interchange",
      "1:1: error 107: The last segment has no terminator: the file is cut off"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnvelopeFindings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<tCase>& info) { return info.param.Name; });

}  // namespace
