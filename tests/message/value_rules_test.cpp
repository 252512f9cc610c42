#include "message/value_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace velmora::message;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Numeric values: the marks allowed whatever UNA declares, and which characters count
// toward the length.
TEST(ValueRules, NumericValues) {
  using enum tNumericResult;
  struct Case {
    std::string_view value;
    char32_t mark;
    tNumericResult result;
    std::size_t length;
  };
  const Case cases[] = {
      {"-18.0", U'.', nrOk, 3},  // neither sign nor mark counts: fits n..3
      {"2,85", U'.', nrOk, 3},   // a comma although UNA declares a full stop
      {"2.85", U',', nrOk, 3},
      {"007", U'.', nrOk, 3},
      {"-0", U'.', nrOk, 1},
      {"12;5", U';', nrOk, 3},  // an unusual mark UNA declares
      {"12\xC2\xB7"
       "5",
       U'\u00B7', nrOk, 3},  // a mark beyond ASCII
      {"12;5", U'.', nrInvalidCharacter, 3},
      {"1a", U'.', nrInvalidCharacter, 1},
      {"+5", U'.', nrInvalidCharacter, 1},
      {"1e5", U'.', nrInvalidCharacter, 2},
      {" 5", U'.', nrInvalidCharacter, 1},
      {"1 000", U'.', nrInvalidCharacter, 4},
      {"1\xC3\xA9", U'.', nrInvalidCharacter, 1},
      {"1.2.3", U'.', nrNotANumber, 3},
      {"1,2.3", U'.', nrNotANumber, 3},
      {"1-2", U'.', nrNotANumber, 2},
      {"--1", U'.', nrNotANumber, 1},
      {"-", U'.', nrNotANumber, 0},
      {".", U'.', nrNotANumber, 0},
      {"", U'.', nrNotANumber, 0},  // callers do not check empty values
      {".5", U'.', nrMissingDigitBeforeMark, 1},
      {"-,5", U'.', nrMissingDigitBeforeMark, 1},
      {"5.", U'.', nrMissingDigitAfterMark, 1},
      {"-5,", U'.', nrMissingDigitAfterMark, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    const tNumericCheck check = CheckNumeric(c.value, c.mark);
    EXPECT_EQ(check.Result, c.result);
    EXPECT_EQ(check.Length, c.length);
  }
  EXPECT_EQ(SyntaxErrorOf(nrMissingDigitBeforeMark), 38);
  EXPECT_EQ(SyntaxErrorOf(nrInvalidCharacter), 37);
}

// UNB/UNG 0017 by syntax version, and 0019.
TEST(ValueRules, ServiceDatesAndTimes) {
  struct DateCase {
    std::string_view value;
    int version;
    bool ok;
  };
  const DateCase dates[] = {
      {"240229", 3, true},   {"230229", 3, false},   {"000229", 1, true},  // 00 is 2000, a leap year
      {"240431", 2, false},  {"241301", 3, false},   {"240001", 3, false},   {"24022a", 3, false},
      {"20240229", 4, true}, {"20230229", 4, false}, {"19000229", 4, false}, {"20000229", 4, true},
      {"240229", 4, false},  {"20240229", 3, false},  // the other version's length
      {"240229", 0, true},   {"20240229", 0, true},  {"2402290", 0, false},  {"", 0, false},
  };
  for (const DateCase& c : dates) {
    SCOPED_TRACE(std::string(c.value) + " version " + std::to_string(c.version));
    EXPECT_EQ(IsServiceDate(c.value, c.version), c.ok);
  }
  struct TimeCase {
    std::string_view value;
    bool ok;
  };
  const TimeCase times[] = {{"0000", true},  {"2359", true}, {"2400", false}, {"2401", false},
                            {"1260", false}, {"123", false}, {"12:3", false}, {"12345", false}};
  for (const TimeCase& c : times) {
    SCOPED_TRACE(std::string(c.value));
    EXPECT_EQ(IsTimeHHMM(c.value), c.ok);
  }
}

// Values by format code: length, calendar, clock, periods.
TEST(ValueRules, DatesByFormatCode) {
  using enum tDateResult;
  struct Case {
    std::string_view code;
    std::string_view value;
    tDateResult result;
  };
  const Case cases[] = {
      {"102", "20240229", drOk},
      {"102", "20230229", drNotADate},
      {"102", "20240431", drNotADate},
      {"102", "20241301", drNotADate},
      {"102", "2024022", drWrongLength},
      {"102", "2024-02-29", drWrongLength},
      {"102", "", drWrongLength},
      {"102", "2024O229", drNotADate},  // a letter O
      {"101", "000229", drOk},
      {"2", "290224", drOk},  // DDMMYY: the day before the month
      {"4", "29022023", drNotADate},
      {"203", "202402291200", drOk},
      {"203", "202402292400", drOk},  // the end of a day
      {"203", "202402292401", drNotADate},
      {"203", "202402292500", drNotADate},
      {"204", "20240229240000", drOk},
      {"204", "20240229240001", drNotADate},
      {"204", "20240229235960", drNotADate},
      {"401", "2400", drOk},
      {"401", "2401", drNotADate},
      {"401", "2360", drNotADate},
      {"205", "202402291200+0100", drOk},
      {"205", "202402291200-1130", drOk},
      {"205", "202402291200*0100", drNotADate},
      {"205", "202402291200+0160", drNotADate},
      {"303", "202402291200UTC", drOk},  // the zone is not interpreted
      {"10", "20240229T1200", drOk},
      {"10", "20240229 1200", drNotADate},
      {"105", "24366", drOk},  // day 366 of the leap year 2024
      {"105", "23366", drNotADate},
      {"106", "0229", drOk},  // no year: 29 February passes
      {"106", "0230", drNotADate},
      {"103", "24017", drOk},
      {"103", "24018", drNotADate},
      {"602", "2024", drOk},
      {"610", "202412", drOk},
      {"610", "202413", drNotADate},
      {"616", "202453", drOk},
      {"616", "202454", drNotADate},
      {"616", "202400", drNotADate},
      {"718", "2024010120240131", drOk},
      {"718", "20240101-20240131", drOk},  // with the hyphen many senders write
      {"718", "2024013120240101", drOk},   // the order of the halves is not checked
      {"718", "2024010120240231", drNotADate},
      {"718", "2024013220240131", drNotADate},
      {"718", "20240101+20240131", drNotADate},
      {"718", "202401012024013", drWrongLength},
      {"719", "202401010800-202401011700", drOk},
      {"719", "202401010800202401011760", drNotADate},
      {"721", "202402291200-0100-202402291300-0100", drOk},
      {"721", "202402291200-0100202402291300-0100", drOk},
      {"802", "3", drUnknownFormat},
      {"999", "20240229", drUnknownFormat},
      {"", "20240229", drUnknownFormat},
      {"1O2", "20240229", drUnknownFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::string(c.value));
    EXPECT_EQ(CheckDateByFormat(c.value, c.code).Result, c.result);
  }
  EXPECT_EQ(CheckDateByFormat("", "718").Picture, "CCYYMMDD-CCYYMMDD");
  EXPECT_EQ(CheckDateByFormat("", "802").Picture, "");
}

// The first character outside a syntax identifier's repertoire, by byte offset.
TEST(ValueRules, CharactersOutsideTheRepertoire) {
  struct Case {
    std::string_view syntaxId;
    std::string_view text;
    std::size_t at;
  };
  const Case cases[] = {
      {"UNOA", "ABC 019.,-()/='+:?!\"%&*;<>", npos},
      {"UNOA", "ABc", 2},
      {"UNOA", "AB@", 2},
      {"UNOA", "A_B", 1},
      {"UNOA", "CAF\xC3\x89", 3},  // É
      {"UNOA", "AB\n", 2},
      {"UNOB", "Abc xyz", npos},
      {"UNOB", "a@b.de", 1},
      {"UNOB", "a#1", 1},
      {"UNOC", "Caf\xC3\xA9 @#~", npos},  // é
      {"UNOC", "5 \xE2\x82\xAC", 2},      // € is not in ISO 8859-1
      {"UNOC", "\xC3\xA9\xC2\x85", 2},    // a C1 control after é
      {"UNOC", "a\x7F", 1},
      {"UNOC", "a\xE9", npos},  // a stray byte: the character of its value
      {"UNOA", "A\xE9", 1},
      {"UNOD",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       npos},                                      // Łódź
      {"UNOD", "\xC3\xA8", 0},                     // è is not in ISO 8859-2
      {"UNOE", "\xD0\x96\xD0\xB8\xD0\xB2", npos},  // Жив
      {"UNOE", "A\xC3\xA9", 1},
      {"UNOF", "\xCE\xA9 \xE2\x82\xAC", npos},  // Ω and the euro sign of 8859-7:2003
      {"UNOL", "\xE2\x82\xAC", npos},
      {"UNOK", "\xC4\x9E", npos},                      // Ğ
      {"UNOJ", "\xD7\x90", npos},                      // א
      {"UNOW", "\xE6\x97\xA5\xF0\x9F\x98\x80", npos},  // 日 and an emoji
      {"UNOY", "a\tb", 1},
      {"UNOW", "a\xC2\x85", 1},  // C1 controls are outside every level
      {"KECA", "\x01\xFF anything", npos},
      {"unoa", "abc", npos},  // not a syntax identifier we know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.syntaxId) + " " + std::string(c.text));
    EXPECT_EQ(FirstOutsideRepertoire(c.text, RepertoireOf(c.syntaxId)), c.at);
  }
}

}  // namespace
