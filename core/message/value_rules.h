#pragma once

// Rules for single values of an interchange, as the syntax (ISO 9735) and the directories'
// service code lists define them: numeric values, the dates and times of the service
// segments, date/time/period values by their format code (data element 2379), and the
// character repertoire a syntax identifier (UNB S001/0001) allows.
//
// Pure functions without state; they see one value and know nothing of segments. Empty
// values are the caller's concern: a missing value is reported as missing (or not at all),
// never as a malformed one, so callers check a value only when it is not empty. Given an
// empty value, the checks here report it as not a number, a wrong length or no date.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::message {

// Syntax error codes of the CONTRL message (service data element 0085), as the service code
// list UNSL defines them. 19 and 38 belong to syntax versions 1 to 3: the version 4 list no
// longer has them, since version 4 accepts comma and full stop alike.
constexpr int kSyntaxInvalidValue = 12;
constexpr int kSyntaxMissing = 13;
constexpr int kSyntaxNotSupportedInPosition = 15;
constexpr int kSyntaxTooManyConstituents = 16;
constexpr int kSyntaxInvalidDecimalNotation = 19;
constexpr int kSyntaxInvalidCharacter = 21;    // outside the repertoire of the syntax identifier
constexpr int kSyntaxTooManyRepetitions = 35;  // of a segment (version 4: also of a data element)
constexpr int kSyntaxTooManyGroupRepetitions = 36;
constexpr int kSyntaxInvalidCharacterType = 37;  // e.g. a letter in a numeric value
constexpr int kSyntaxMissingDigitBeforeDecimalMark = 38;
constexpr int kSyntaxTooLong = 39;
constexpr int kSyntaxTooShort = 40;

// ---------------------------------------------------------------------------------------
// Numeric values

enum class tNumericResult : std::uint8_t {
  nrOk,
  nrInvalidCharacter,        // a character other than digits, minus sign and marks: "1a", "+5", "1e3"
  nrNotANumber,              // no digit, a second mark, a sign not in front: "", "-", "1.2.3", "1-2"
  nrMissingDigitBeforeMark,  // ".5", "-,5"
  nrMissingDigitAfterMark,   // "5.", "-5,"
};

// The CONTRL syntax error code for a result (0 for nrOk): 37, 37, 38, 12 in the order above
// (a value that is no number is one fault, whichever character breaks it). Syntax version 4
// has no code 38; a receiver of version 4 reports 12 instead.
constexpr int SyntaxErrorOf(tNumericResult r) {
  switch (r) {
    case tNumericResult::nrOk:
      return 0;
    case tNumericResult::nrInvalidCharacter:
    case tNumericResult::nrNotANumber:
      return kSyntaxInvalidCharacterType;
    case tNumericResult::nrMissingDigitBeforeMark:
      return kSyntaxMissingDigitBeforeDecimalMark;
    case tNumericResult::nrMissingDigitAfterMark:
      return kSyntaxInvalidValue;
  }
  return kSyntaxInvalidValue;
}

struct tNumericCheck {
  tNumericResult Result = tNumericResult::nrNotANumber;
  // Number of digits: neither the minus sign nor the decimal mark counts toward the length of
  // a numeric value, so "-18.0" has length 3 and fits n..3. Counted also when Result is not
  // nrOk, as far as the value could be read.
  std::size_t Length = 0;
  bool Ok() const { return Result == tNumericResult::nrOk; }
};

// A numeric value: an optional minus sign in front, digits, and at most one decimal mark with
// at least one digit on either side. The mark may be a comma, a full stop, or the mark the
// UNA declares (ISO 9735 lets the receiver accept comma and full stop whatever UNA says). No
// plus sign, exponent, blanks or triad separators. A mark without a digit before it has its
// own result because CONTRL has its own code for it; one without a digit after it ("5.") is
// reported too, since ISO 9735 asks for a digit on both sides, and the caller may choose to
// let it pass.
tNumericCheck CheckNumeric(std::string_view value, char32_t declaredDecimalMark = U'.');

// ---------------------------------------------------------------------------------------
// Dates and times of the service segments (UNB 0017/0019, UNG 0017/0019)

// Six digits forming a calendar date; YY is a year of the window 1971..2070, which makes
// every YY divisible by 4 a leap year (00 is 2000).
bool IsDateYYMMDD(std::string_view value);
// Eight digits forming a calendar date of the Gregorian calendar (years 0000..9999).
bool IsDateCCYYMMDD(std::string_view value);
// Four digits: hour 00..23, minute 00..59. 2400 is no valid time here: 0019 is the moment an
// interchange was prepared, which a clock shows as 0000 of the next day.
bool IsTimeHHMM(std::string_view value);
// The date 0017 of UNB/UNG: YYMMDD in syntax versions 1 to 3, CCYYMMDD from version 4 on,
// either of them when the version is not known (0 or below).
bool IsServiceDate(std::string_view value, int syntaxVersion);

// ---------------------------------------------------------------------------------------
// Date, time and period values by format code (2379: DTM C507, and wherever a 2379 follows a
// date value)

enum class tDateResult : std::uint8_t {
  drOk,
  drWrongLength,    // the value does not have the format's length
  drNotADate,       // a non-digit where a digit belongs, or a field out of range
  drUnknownFormat,  // a format code we do not check: nothing was checked
};

struct tDateCheck {
  tDateResult Result = tDateResult::drUnknownFormat;
  // The format as the code list writes it ("CCYYMMDD", "CCYYMMDD-CCYYMMDD"); empty when the
  // format code is not known. For error texts.
  std::string_view Picture;
  bool Ok() const { return Result == tDateResult::drOk; }
};

// Checks value against the format code. Known codes: 2 to 10, 101 to 103, 105 to 110, 201 to
// 210, 301 to 308, 401, 402, 404, 406, 501 to 503, 600 to 604, 608 to 610, 613 to 616, 701 to
// 710, 713, 715 to 721. Not checked: 104 and 405 (their field ranges are not defined) and the
// durations 801 to 814 (a count of units, of any length).
// - Calendar rules: month 01..12, day within its month (29 February only in leap years; with
//   no year, 29 February passes), day of year 001..365 (366 in leap years), week 01..53,
//   weekday 1..7, hour 00..23, minute and second 00..59. YY years are read as for YYMMDD.
// - 24 is an hour when all that follows it is zero (2400, 240000): many senders mark the end
//   of a day so, and ISO 8601 allows it.
// - ZHHMM is a sign (+ or -) and an offset of 00..23 hours, 00..59 minutes; ZZZ (a time zone
//   of three characters) is not interpreted.
// - A period is two values of one format, sent without a hyphen; a hyphen between them is
//   accepted too, as many senders write one. Each half is checked on its own; their order
//   is not.
tDateCheck CheckDateByFormat(std::string_view value, std::string_view formatCode);

// ---------------------------------------------------------------------------------------
// Character repertoires of the syntax identifiers

// A range of Unicode code points, both ends included.
struct rCodeRange {
  char32_t First;
  char32_t Last;
};

// The characters a syntax level allows. Objects live for the program's duration; take them by
// reference from RepertoireOf.
struct tRepertoire {
  std::string_view SyntaxId;                // "UNOA", ...; empty for identifiers we do not check
  bool Checked = false;                     // false: every character passes
  std::array<bool, 128> Ascii{};            // allowed characters below U+0080
  bool AnyBeyondAscii = false;              // every character from U+00A0 on (the Unicode levels)
  std::span<const rCodeRange> BeyondAscii;  // else these, sorted (the ISO 8859 levels)

  bool Contains(char32_t c) const;
};

// The repertoire of a syntax identifier, by ISO 9735 and the service code list for 0001:
// - UNOA (level A): A-Z, 0-9, space and . , - ( ) / = ' + : ? ! " % & * ; < >
// - UNOB (level B): level A and a-z. Both levels exclude the positions ISO 646 leaves to
//   national or alternative use (# $ @ [ \ ] ^ ` { | } ~), and the underscore, which the
//   tables of levels A and B do not list.
// - UNOC, UNOD, UNOE, UNOF, UNOG, UNOH, UNOI, UNOJ, UNOK, UNOL: the graphic characters of ISO
//   8859-1, -2, -5, -7, -3, -4, -6, -8, -9, -15 (U+0020..U+007E and the defined positions from
//   0xA0 on; 8859-7 in its 2003 edition, with the euro sign).
// - UNOW, UNOY (ISO 10646): every character.
// Control characters (C0, DEL, C1) are outside every level: line breaks between segments are
// layout, which callers leave out of the text they check. Any other identifier (UNOX with its
// escape sequences, KECA, national ones, misspellings) gives a repertoire that lets every
// character pass.
const tRepertoire& RepertoireOf(std::string_view syntaxId);

// Whether a syntax identifier (0001) is of another syntax family than UN/ECE's: four capital
// letters that do not begin with UN ("IATA", "IATB", "ANSI"). Such interchanges have
// repertoires and code lists of their own. A misspelt level ("UNOQ") is UN/ECE's still, and a
// value that is no identifier at all is neither.
bool IsOtherSyntaxFamily(std::string_view syntaxId);

// Byte offset of the first character of utf8Text outside the repertoire, or npos. A byte
// that does not start well-formed UTF-8 counts as the character of its value.
std::size_t FirstOutsideRepertoire(std::string_view utf8Text, const tRepertoire& repertoire);

}  // namespace velmora::message
