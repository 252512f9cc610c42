/*
 * Lays the text of one segment or record over its definition, checks the values and hands what it
 * finds to the message row. The constructor makes a slot for every defined element and component;
 * Validate picks a reader by the kind of segment, SetText feeds tokens through FillEntries, and
 * the slots check their own values. Checks that need neighbouring values (agency codes, date
 * formats, mandatory parts) run once the slots they read are filled. Slots are reused from text to
 * text, so old values and errors are cleared before new ones go in. FillValues takes the same
 * readers with the checks off, and GetText writes the slots back as text.
 */
#include "message/cloned_segment.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "edifact/release.h"
#include "edifact/segment_definition.h"
#include "message/error_text.h"
#include "message/interchange.h"
#include "message/text_row.h"
#include "message/una.h"
#include "message/utf8_scan.h"
#include "message/value_rules.h"

namespace velmora::message {

namespace {

// A release number of a directory after those the code list names: two digits and a capital
// letter, as "24A".
bool IsLaterRelease(const std::string& text) {
  return text.size() == 3 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9' && text[2] >= 'A' &&
         text[2] <= 'Z';
}

}  // namespace

using edifact::etDate;
using edifact::etN;
using edifact::etTime;

namespace {

// Compared with a count of characters, not bytes, in SetTextVDA.
constexpr std::size_t kVDARecordLength = 128;

// Converted on the first call and kept, since Validate compares it with the tag of segment after
// segment.
int UNATag() {
  static const int tag = edifact::tSegmentDefinition::StrToTag("UNA");
  return tag;
}

// fmt must take exactly two %ld. A text longer than the buffer would be cut off, not overflow it.
std::string Format(const char* fmt, long a, long b) {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Characters from..from+count-1 (1-based) of s; shorter or empty past the end.
std::string_view CharRange(std::string_view s, std::size_t from, std::size_t count) {
  // from must be at least 1: with 0, from - 1 would wrap round to a huge count. For "240131", from
  // 3 and count 2 skip two characters and give "01".
  const std::size_t b = utf8::Advance(s, 0, from - 1);
  const std::size_t e = utf8::Advance(s, b, count);
  return s.substr(b, e - b);
}

bool TryInt(std::string_view s, int& v) {
  return TryStrToInt(s, v);
}

}  // namespace

// Reads an optional sign and then digits to the very end of s; blanks, an empty text or a sign
// alone fail. v is written on success only, so a caller's default survives a failure.
bool TryStrToInt(std::string_view s, int& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  long n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
    // Keeps the result within an int: 1000000000 still passes, 1000000001 does not.
    if (n > 1000000000L) return false;
  }
  v = static_cast<int>(neg ? -n : n);
  return true;
}

namespace {

// Sign, digits with an optional fraction ("." as the decimal mark), optional exponent.
bool IsNumber(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits before and after the mark are counted together, so "5." and ".5" are numbers while "."
  // and "+" are not.
  std::size_t n = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    n += digits();
  }
  if (n == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An exponent mark needs digits of its own: "1e" and "1e+" fail, "1e+3" passes.
    if (digits() == 0) return false;
  }
  // Anything left over, such as a second mark or a blank, makes the text no number.
  return i == s.size();
}

bool ValidDate(int year, int month, int day) {
  // The month must be checked before it indexes kDays below.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year (divisible by 400), 1900 is none, 2024 is one; so February has 29, 28 and
  // 29 days.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// YYMMDD with years 0..70 in 2000..2070 and 71..99 in 1971..1999.
bool IsEdifactDate(std::string_view v) {
  int y, m, d;
  // Reads the first six characters; the length is judged by the caller. "000229" becomes 29
  // February 2000 and passes, "710229" becomes 1971 and fails. A year outside 0..99, as "-1"
  // gives, gets no century and fails in ValidDate.
  if (!TryInt(CharRange(v, 1, 2), y) || !TryInt(CharRange(v, 3, 2), m) || !TryInt(CharRange(v, 5, 2), d)) return false;
  if (y >= 0 && y <= 70)
    y += 2000;
  else if (y >= 71 && y <= 99)
    y += 1900;
  return ValidDate(y, m, d);
}

// Hours and minutes come from the first four characters; what follows them is not looked at.
bool IsEdifactTime(std::string_view v) {
  int h, m;
  return TryInt(CharRange(v, 1, 2), h) && TryInt(CharRange(v, 3, 2), m) && h >= 0 && h <= 23 && m >= 0 && m <= 59;
}

// An empty text counts as blank too, which is how a field past the end of a short record is
// treated.
bool IsBlank(std::string_view v) {
  return v.find_first_not_of(' ') == std::string_view::npos;
}

// The year number is the two digits themselves, so 00 is no valid year.
bool IsVDADate(std::string_view v) {
  // The leap year rule runs on the two digits: "240229" passes because 24 is divisible by 4.
  int y, m, d;
  return TryInt(CharRange(v, 1, 2), y) && TryInt(CharRange(v, 3, 2), m) && TryInt(CharRange(v, 5, 2), d) &&
         ValidDate(y, m, d);
}

// Digits, left or right aligned with blanks; implied decimals have no mark of their own.
bool IsVDANumber(std::string_view v) {
  // Blanks are allowed around the digits but not among them: "  12 " passes, "1 2" fails. A sign
  // or a decimal mark fails, and so does a field of blanks alone.
  const std::size_t first = v.find_first_not_of(' ');
  const std::size_t last = v.find_last_not_of(' ');
  if (first == std::string_view::npos) return false;
  for (std::size_t i = first; i <= last; ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

bool IsVDATime(std::string_view v) {
  int h, m, s = 0;
  if (!TryInt(CharRange(v, 1, 2), h) || !TryInt(CharRange(v, 3, 2), m)) return false;
  // Seconds are optional by length: "1230" leaves s at 0, but from five characters on they must be
  // readable, so "1230" followed by two blanks fails.
  if (utf8::CharCount(v) >= 5 && !TryInt(CharRange(v, 5, 2), s)) return false;
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

// A static object, so that Delimiters can return a reference to it for a row without delimiters of
// its own.
const tUNA& DefaultUNA() {
  static const tUNA una;
  return una;
}

constexpr int kCodeListIdentification = 1131;
constexpr int kCodeListResponsibleAgency = 3055;
// The agency UN/ECE: its lists are the directories'.
constexpr std::string_view kUNECEAgency = "6";

bool IsQualifier(const edifact::tElementDefinition& e) {
  const std::string& name = e.Name();
  static constexpr std::string_view kWord = "qualifier";
  // Finds the word anywhere in the name. Upper case is folded on the name's side alone, so kWord
  // must stay in lower case.
  return std::search(name.begin(), name.end(), kWord.begin(), kWord.end(),
                     [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }) != name.end();
}

// A responsible agency (3055) names the list of the codes before it in its composite, back to
// the agency before it: C212 7140:7143:1131:3055 (7143 and the list identification 1131),
// C088 3433:1131:3055:3434:1131:3055 (each code its own). A qualifier among them is always
// UN/ECE's (C501 5245:5482:5249:1131:3055 names the list of 5249 only).
void AssignAgencies(tClonedCompositeDefinition& c) {
  // The first component not yet claimed by an agency.
  std::size_t from = 0;
  for (std::size_t j = 0; j < c.Elements.size(); ++j) {
    const edifact::tElementDefinition* e = c.Elements[j]->Element;
    if (!e || e->No() != kCodeListResponsibleAgency) continue;
    for (std::size_t k = from; k < j; ++k) {
      tClonedElementDefinition& el = *c.Elements[k];
      // The list identification is taken whatever its name says; other components named as
      // qualifiers keep AgencyPos as it was, and CheckValue looks their codes up at once.
      if (!el.Element || (el.Element->No() != kCodeListIdentification && IsQualifier(*el.Element))) continue;
      // Counted from 1, so that 0 can mean no agency; CheckAgencyCodes takes the 1 off again.
      el.AgencyPos = static_cast<int>(j) + 1;
      c.Agencies = true;
    }
    // The next agency claims from here on: in C088 above, the 3055 at index 2 serves components 0
    // and 1, the one at index 5 serves 3 and 4.
    from = j + 1;
  }
}

}  // namespace

// ---- tClonedElementDefinition

bool tClonedElementDefinition::Mandatory() const {
  // A component goes by its composite's table and a simple element by the segment's. For a
  // component this holds within a composite that is present: see CheckMandatory.
  if (FromCompositeElement) return FromCompositeElement->Mandatory;
  return FromSegmentEntry && FromSegmentEntry->Mandatory;
}

// Drops the value and what was found about it. The links to the definition and the positions stay,
// since the slot is used again for the next text.
void tClonedElementDefinition::Clear() {
  Text.clear();
  LookupText.clear();
  Error.clear();
  Findings.clear();
  fCodePending = false;
}

// The composite's code is put before the element while ClonedCompositeDefinition is set. For a
// component that is just while it is being checked, so a later call gives the element alone.
std::string tClonedElementDefinition::Position() const {
  std::string p;
  if (ClonedCompositeDefinition && ClonedCompositeDefinition->Composite)
    p = ClonedCompositeDefinition->Composite->Code() + "/";
  if (Element) p += ElementId(Element->No());
  return p;
}

// Records a fault twice: as a line in Error, such as "C507.2380", a tab and the message, and as a
// finding with positions. The caller must clear Valid of the segment, or Validate may leave
// without collecting it.
void tClonedElementDefinition::AddError(int code, const std::string& msg) {
  // A message is checked once per value, so it is new to Error: appended without a search.
  if (!Error.empty()) Error += "\r\n";
  if (ClonedCompositeDefinition && ClonedCompositeDefinition->Composite) {
    Error += ClonedCompositeDefinition->Composite->Code();
    Error += '.';
  }
  if (Element) Error += std::to_string(Element->No());
  Error += '\t';
  Error += msg;
  tFinding f;
  f.Code = code;
  f.Position = Position();
  f.Text = msg;
  f.ElementPos = ElementPos;
  // 0 says that the element is no component.
  f.ComponentPos = ClonedCompositeDefinition ? ComponentPos : 0;
  Findings.push_back(std::move(f));
}

// A warning leaves Error alone, so the value stays without an error text and the segment's Valid
// is not touched.
void tClonedElementDefinition::AddWarning(int code, const std::string& msg) {
  tFinding f;
  f.Code = code;
  f.Severity = tSeverity::Warning;
  f.Position = Position();
  f.Text = msg;
  f.ElementPos = ElementPos;
  f.ComponentPos = ClonedCompositeDefinition ? ComponentPos : 0;
  Findings.push_back(std::move(f));
  // Without this mark Validate would return early for a segment that is otherwise in order, and
  // the warning would never reach the row.
  if (Owner) Owner->fWarned = true;
}

void tClonedElementDefinition::AddCodeNotFound() {
  // Codes beginning with Z are those user groups define for themselves: still not in the UN
  // list, but told apart, since a sector's interchanges are full of them.
  AddError(Text[0] == 'Z' ? codes::kUserGroupCode : codes::kInvalidValue, "CodeList " + Text + " not found");
}

// Stores one value and checks it; false tells FillEntries to clear the segment's Valid. A slot
// without a definition gives false, but keeps the text.
bool tClonedElementDefinition::SetAndValidateText(std::string_view value, bool withLookupText) {
  Text.clear();  // then appended: cheaper than assigning
  Text.append(value);
  LookupText.clear();
  Error.clear();
  Findings.clear();
  fCodePending = false;
  if (!Element) return false;
  // Off while FillValues runs: the text is stored, but neither checked nor given a look-up text.
  if (Owner && !Owner->fCheckValues) return true;
  // A slot without an owner is checked by the classic rules.
  if (Owner && !Owner->Rules.Classic)
    CheckValue();
  else
    CheckValueClassic();
  if (!Text.empty() && withLookupText && Element->HasCodeLists())
    if (const auto* code = Element->GetCodeList(Text)) LookupText = code->GetLookupText();
  return Valid();
}

// The classic length counts the whole text, sign and mark included: "-12.5" is five characters. An
// empty value is measured as well, so it is too short wherever the minimum is 1 or more.
void tClonedElementDefinition::CheckValueClassic() {
  const long len = static_cast<long>(utf8::CharCount(Text));
  if (len > Element->Max())
    AddError(codes::kTooLong, Format("Value to long: %ld > %ld", len, Element->Max()));
  else if (len < Element->Min())
    AddError(codes::kTooShort, Format("Value to short: %ld < %ld", len, Element->Min()));
  // Has to follow the length check; the checks below would report an empty value as an unknown
  // code or no number.
  if (Text.empty()) return;
  if (Element->HasCodeLists() && !Element->GetCodeList(Text))
    AddError(codes::kInvalidValue, "CodeList " + Text + " not found");
  if (Element->DataType() == etN && !IsNumber(Text))
    AddError(codes::kInvalidCharacterType, "Value " + Text + " is not a number");
  const int no = Element->No();
  if ((no == 17 || no == 2001) && !IsEdifactDate(Text))
    AddError(codes::kInvalidValue, "Value " + Text + " is not a date");
  if ((no == 19 || no == 2002) && !IsEdifactTime(Text))
    AddError(codes::kInvalidValue, "Value " + Text + " is not a time");
}

// Numbers take the decimal mark UNA declares, or comma or full stop; neither the sign nor the
// mark counts toward their length. The service dates follow the syntax version.
void tClonedElementDefinition::CheckValue() {
  if (Text.empty()) return;  // an empty value is missing, not short: see CheckMandatory
  const bool numeric = Element->DataType() == etN;
  tNumericCheck number;
  long len;
  if (numeric) {
    number = CheckNumeric(Text, Owner ? Owner->Delimiters().DecimalMarc : U'.');
    len = static_cast<long>(number.Length);
  } else {
    len = static_cast<long>(utf8::CharCount(Text));
  }
  // The date of the envelope (0017) is told by its syntax version's form, its length included.
  const bool serviceDate = Element->No() == 17;
  // A value of the wrong length still has its code looked up, but skips the number, date and time
  // checks further down.
  const bool sized = serviceDate || (len <= Element->Max() && len >= Element->Min());
  if (!serviceDate && len > Element->Max())
    AddError(codes::kTooLong, Format("Value to long: %ld > %ld", len, Element->Max()));
  else if (!serviceDate && len < Element->Min())
    AddError(codes::kTooShort, Format("Value to short: %ld < %ld", len, Element->Min()));
  if (Element->No() == 1 && IsOtherSyntaxFamily(Text)) {
    AddWarning(
        codes::kSyntaxVersion,
        "Syntax identifier " + Text + " is not one of UN/ECE's levels: its repertoire and code lists are not checked");
  } else if (Element->HasCodeLists() && (!Owner || Owner->fCheckCodes)) {
    // The agency stands behind the code in the composite and is not filled yet, so the look-up
    // waits for CheckAgencyCodes.
    if (AgencyPos > 0 && ClonedCompositeDefinition) {
      // Which list the code is of, the composite says after it.
      fCodePending = true;
      // The sizes mark where the finding would go now, so that it can be put in this place later,
      // before those that the checks below may add.
      fPendingFindings = Findings.size();
      fPendingError = Error.size();
    } else if (!Element->GetCodeList(Text) && !(Element->No() == 54 && IsLaterRelease(Text))) {
      // The release numbers (0054) of the directories lag behind them: a later one ("30A") is
      // the release look-up's warning, not an unknown code.
      AddCodeNotFound();
    }
  }
  if (!sized) return;  // a date or time of the wrong length is said to be so once
  if (numeric) {
    switch (number.Result) {
      case tNumericResult::nrOk:
      case tNumericResult::nrMissingDigitAfterMark:  // "5.": read as 5 by every receiver
        break;
      case tNumericResult::nrMissingDigitBeforeMark:
        AddError(codes::kMissingDigitBeforeDecimal,
                 "Value " + Text + " is not a number: a digit must precede the decimal mark");
        break;
      case tNumericResult::nrInvalidCharacter:
      case tNumericResult::nrNotANumber:
        // One fault whichever character breaks the number: a letter, a second mark, a sign
        // behind the digits.
        AddError(codes::kInvalidCharacterType, "Value " + Text + " is not a number");
        break;
    }
  }
  const int no = Element->No();
  // Asked for 0017 alone, since SyntaxVersion may have to search the entries. 0 means unknown, and
  // then the message names no form.
  const int syntax = no == 17 && Owner ? Owner->SyntaxVersion() : 0;
  if (no == 17 && !IsServiceDate(Text, syntax))
    AddError(codes::kInvalidValue, "Value " + Text + " is not a date" +
                                       (syntax >= 4  ? " (CCYYMMDD)"
                                        : syntax > 0 ? " (YYMMDD)"
                                                     : ""));
  if (no == 2001 && !IsEdifactDate(Text)) AddError(codes::kInvalidValue, "Value " + Text + " is not a date");
  if (no == 19 && !IsTimeHHMM(Text)) AddError(codes::kInvalidValue, "Value " + Text + " is not a time");
  if (no == 2002 && !IsEdifactTime(Text)) AddError(codes::kInvalidValue, "Value " + Text + " is not a time");
}

// The counterpart of SetAndValidateText for a field cut out by columns. A blank field passes the
// date and time checks, and so does "000000" as a date.
bool tClonedElementDefinition::SetAndValidateTextVDA(std::string_view value) {
  Text = value;
  LookupText.clear();
  Error.clear();
  Findings.clear();
  if (!Element) return false;
  if (Owner && !Owner->fCheckValues) return true;
  // Unlike AddError, this puts no element number before the line in Error; the number goes into
  // the finding's position.
  auto add = [&](const char* msg, int code = codes::kInvalidValue) {
    AppendMessage(msg, Error);
    tFinding f;
    f.Code = code;
    f.Position = ElementId(Element->No());
    f.Text = msg;
    f.ElementPos = ElementPos;
    Findings.push_back(std::move(f));
  };
  if (Element->DataType() == etDate && !IsBlank(Text) && Text != "000000" && !IsVDADate(Text)) add("incorrect date!");
  if (Element->DataType() == etTime && !IsBlank(Text) && !IsVDATime(Text)) add("incorrect time!");
  // The classic rules end with dates and times: blank mandatory fields and bad numbers are not
  // reported under them.
  if (Owner && Owner->Rules.Classic) return Valid();
  if (IsBlank(Text)) {
    // A warning: transmissions leave blank many a field the layouts mark mandatory.
    if (Owner && Owner->Rules.Structure && Mandatory()) {
      tFinding f;
      f.Code = codes::kMissing;
      f.Severity = tSeverity::Warning;
      f.Position = ElementId(Element->No());
      f.Text = "Mandatory field " + Element->Name() + " missing";
      f.ElementPos = ElementPos;
      // Goes to the findings without touching Error or fWarned; Validate collects from VDA records
      // in every case for this reason.
      Findings.push_back(std::move(f));
    }
  } else if (Element->DataType() == etN && !IsVDANumber(Text)) {
    // Serves the wording of the message; the check itself does not depend on the decimals.
    const int decimals = Element->VDADecimals();
    const std::string msg = "Value " + Text + " is not a number" +
                            (decimals ? " with " + std::to_string(decimals) + " implied decimals" : std::string());
    add(msg.c_str(), codes::kInvalidCharacterType);
  }
  return Valid();
}

// ---- tClonedSegmentDefinition

tClonedSegmentDefinition::tClonedSegmentDefinition(const edifact::tSegmentDefinition* aSegmentDefinition,
                                                   tTextRow* aMessageRow)
    : SegmentDefinition(aSegmentDefinition), MessageRow(aMessageRow) {
  // Builds the slots once, empty. They point into the definition and back to this object, so the
  // definition must outlive it and the object must stay at its address.
  if (!SegmentDefinition) return;
  std::map<int, int> elementSeen, compositeSeen;
  Entries.reserve(SegmentDefinition->Entries.size());
  for (const auto& se : SegmentDefinition->Entries) {
    tClonedSegmentEntry& e = Entries.emplace_back();
    e.SegmentEntry = &se;
    if (se.Composite) {
      e.ClonedComposite = std::make_unique<tClonedCompositeDefinition>();
      auto& cc = *e.ClonedComposite;
      cc.Composite = se.Composite;
      cc.FromSegmentEntry = &se;
      // Counts repeats of the same composite from 0: the first C212 of a segment gets 0, the
      // second 1.
      cc.Instance = compositeSeen[se.Composite->CodeInt()]++;
      std::map<int, int> componentSeen;
      for (const auto& ce : se.Composite->Components) {
        auto el = std::make_unique<tClonedElementDefinition>();
        el->Element = ce.Element;
        el->FromCompositeElement = &ce;
        el->Owner = this;
        // The entry is already in the list, so the size is its position counted from 1. The
        // component below is not in its list yet, hence the + 1 there.
        el->ElementPos = static_cast<int>(Entries.size());
        // Noted once here, so that Validate can pass over CheckDateFormats for segments that hold
        // no format at all.
        fDateFormats = fDateFormats || (ce.Element && ce.Element->No() == 2379);
        el->ComponentPos = static_cast<int>(cc.Elements.size()) + 1;
        if (ce.Element) el->Instance = componentSeen[ce.Element->No()]++;
        cc.Elements.push_back(std::move(el));
      }
      // Needs the complete list, because an agency serves the components before it.
      AssignAgencies(cc);
    } else {
      e.ClonedElement = std::make_unique<tClonedElementDefinition>();
      e.ClonedElement->Element = se.Element;
      e.ClonedElement->FromSegmentEntry = &se;
      e.ClonedElement->Owner = this;
      e.ClonedElement->ElementPos = static_cast<int>(Entries.size());
      fDateFormats = fDateFormats || (se.Element && se.Element->No() == 2379);
      if (se.Element) e.ClonedElement->Instance = elementSeen[se.Element->No()]++;
    }
  }
}

// A segment without a row or an interchange counts as UN/ECE syntax, so its codes are checked.
bool tClonedSegmentDefinition::UNECESyntax() const {
  return !MessageRow || !MessageRow->Interchange || !IsOtherSyntaxFamily(MessageRow->Interchange->SyntaxIdentifier);
}

// Makes up for the code look-ups that CheckValue put off, now that the composite's agency is
// known.
void tClonedSegmentDefinition::CheckAgencyCodes(tClonedCompositeDefinition& composite) {
  for (auto& el : composite.Elements) {
    if (!el->fCodePending) continue;
    el->fCodePending = false;
    const std::string& agency = composite[el->AgencyPos - 1]->Text;
    // An empty agency, also one whose component was never sent, counts as UN/ECE. Any agency but
    // "6" means a list not held here, so the code passes unchecked.
    if ((!agency.empty() && agency != kUNECEAgency) || el->Element->GetCodeList(el->Text)) continue;
    // In its place among the value's findings: the ones after it are taken off and put back.
    std::string after = el->Error.substr(el->fPendingError);
    // Example: a code was put off with Error empty (size 0) and then found to be no number. That
    // line is cut off into after, the code's line is written, and the number's line follows it
    // again.
    el->Error.resize(el->fPendingError);
    tFindings later(std::make_move_iterator(el->Findings.begin() + static_cast<std::ptrdiff_t>(el->fPendingFindings)),
                    std::make_move_iterator(el->Findings.end()));
    el->Findings.resize(el->fPendingFindings);
    // FillEntries has reset this link, and AddError needs it to name the composite.
    el->ClonedCompositeDefinition = &composite;
    el->AddCodeNotFound();
    el->ClonedCompositeDefinition = nullptr;
    // Text that was added behind earlier lines starts with its own line break; text that was first
    // in Error has none and needs one now.
    if (!after.empty() && el->fPendingError == 0) el->Error += "\r\n";
    el->Error += after;
    for (tFinding& f : later) el->Findings.push_back(std::move(f));
    // SetAndValidateText may have called this value good, as the look-up was still open then.
    Valid = false;
  }
}

const tUNA& tClonedSegmentDefinition::Delimiters() const {
  if (MessageRow && MessageRow->Interchange && MessageRow->Interchange->UNA) return *MessageRow->Interchange->UNA;
  return DefaultUNA();
}

// 0 stands for unknown. Without an interchange the answer depends on S001 being filled already; in
// a UNB it stands before the date that asks.
int tClonedSegmentDefinition::SyntaxVersion() const {
  if (MessageRow && MessageRow->Interchange && MessageRow->Interchange->SyntaxVersion > 0)
    return MessageRow->Interchange->SyntaxVersion;
  // A header checked on its own states its version itself (S001/0002).
  for (const auto& e : Entries)
    if (e.ClonedComposite && e.ClonedComposite->Composite && e.ClonedComposite->Composite->Code() == "S001" &&
        e.ClonedComposite->Count() > 1) {
      int version = 0;
      return TryStrToInt((*e.ClonedComposite)[1]->Text, version) ? version : 0;
    }
  return 0;
}

// Clears every slot, at the cost of walking the whole definition. Forgetting fFilledKnown makes
// the next SetText clear everything too, as the list of filled slots no longer tells the state.
void tClonedSegmentDefinition::ClearValues() {
  fFilledKnown = false;
  fFindings.clear();
  fSegmentError.clear();
  for (auto& e : Entries) {
    if (e.ClonedElement) e.ClonedElement->Clear();
    if (e.ClonedComposite)
      for (auto& el : e.ClonedComposite->Elements) el->Clear();
  }
}

// Fills and checks the slots from NewText, or from the row's own text when that is empty. Findings
// are added to those the row already has, so a second call would double them; Refill is there for
// that case.
void tClonedSegmentDefinition::Validate(std::string_view NewText) {
  if (!SegmentDefinition || !MessageRow) return;
  Valid = true;
  fWarned = false;
  // Read anew on every call, because FillValues leaves its own changed rules behind.
  Rules = MessageRow->Interchange ? MessageRow->Interchange->Rules : tCheckRules{};
  fCheckCodes = UNECESyntax();
  const std::string_view text = NewText.empty() ? std::string_view(MessageRow->Text) : NewText;
  if (SegmentDefinition->Release && SegmentDefinition->Release->IsVDA) {
    SetTextVDA(text);
  } else if (SegmentDefinition->TagInt() == UNATag()) {
    SetTextUNA(text);
  } else {
    SetText(text);
    // Both checks read the filled slots, so they must follow SetText.
    if (!Rules.Classic && fDateFormats) CheckDateFormats();
    if (Rules.Structure) CheckMandatory();
  }
  // A VDA record may have warnings only.
  if (Valid && !fWarned && !(SegmentDefinition->Release && SegmentDefinition->Release->IsVDA)) return;
  for (const auto& e : Entries) {
    if (e.ClonedComposite)
      for (const auto& el : e.ClonedComposite->Elements) AppendMessage(el->Error, MessageRow->Error.Edit());
    if (e.ClonedElement) AppendMessage(e.ClonedElement->Error, MessageRow->Error.Edit());
  }
  AppendMessage(fSegmentError, MessageRow->Error.Edit());
  // The row takes the findings over; the elements keep their Error texts.
  const std::size_t first = MessageRow->Findings.size();
  // Moves the findings out and empties the list, so that they have one holder.
  auto take = [&](tFindings& from) {
    for (tFinding& f : from) MessageRow->Findings.push_back(std::move(f));
    from.clear();
  };
  for (auto& e : Entries) {
    if (e.ClonedComposite)
      for (auto& el : e.ClonedComposite->Elements) take(el->Findings);
    if (e.ClonedElement) take(e.ClonedElement->Findings);
  }
  take(fFindings);
  // Starts at first, since the row's earlier findings carry their row index already.
  for (std::size_t k = first; k < MessageRow->Findings.size(); ++k)
    MessageRow->Findings[k].Row = MessageRow->InterchangeIdx;
}

// Fills the slots again, say for display, and puts the row's error text and findings back, as
// Validate would have added the same ones once more.
void tClonedSegmentDefinition::Refill() {
  if (!MessageRow) return;
  const std::string error = MessageRow->Error;
  tFindings findings = MessageRow->Findings;
  Validate();
  MessageRow->Error = error;
  MessageRow->Findings = std::move(findings);
}

// Gives the slots their values without judging them. The rule between classic and aligned filling
// is kept for EDIFACT segments, so the values land in the same slots as in Validate.
void tClonedSegmentDefinition::FillValues() {
  if (!SegmentDefinition || !MessageRow) return;
  Rules = MessageRow->Interchange ? MessageRow->Interchange->Rules : tCheckRules{};
  Rules.Structure = false;  // no findings about the segment's structure either
  fCheckValues = false;
  const std::string_view text = MessageRow->Text;
  if (SegmentDefinition->Release && SegmentDefinition->Release->IsVDA) {
    Rules.Classic = true;  // nor about the record's length
    SetTextVDA(text);
  } else if (SegmentDefinition->TagInt() == UNATag()) {
    SetTextUNA(text);
  } else {
    SetText(text);
  }
  // Must be switched on again, or the next Validate would accept every value unchecked.
  fCheckValues = true;
  fFindings.clear();
  fSegmentError.clear();
  Valid = true;
}

// For faults that belong to no single slot. elementPos counts from 1; 0 means the record as a
// whole.
void tClonedSegmentDefinition::AddSegmentFinding(int code, const std::string& text, int elementPos) {
  Valid = false;
  AppendMessage(text, fSegmentError);
  tFinding f;
  f.Code = code;
  f.Text = text;
  f.ElementPos = elementPos;
  fFindings.push_back(std::move(f));
}

// Hands the tokens to the slots in order. next gives false at the end; marker tells what ended the
// token: 1 a data element separator, 2 a component separator. With two simple slots, "TAG+a:b+c"
// fills a and c and counts b as extra when aligned, but fills a and b under the classic rules.
template <class tNext>
void tClonedSegmentDefinition::FillEntries(tNext&& next) {
  std::string_view token;
  int marker = 0;
  if (!next(token, marker)) return;  // the tag
  bool have = next(token, marker);
  // The classic rules hand every token to the next slot; otherwise a data element's
  // components stay with it, and what does not fit is reported.
  const bool aligned = !Rules.Classic;
  // Expects marker to belong to the token in hand and leaves the next data element's first token
  // there. From a in "a:b::c+d" it passes b, the empty one and c, adds 2 to extra and stops at d.
  auto skipComponents = [&](int& extra) {  // the rest of a data element whose slots are full
    while (have && marker == 2) {
      have = next(token, marker);
      if (have && !token.empty()) ++extra;
    }
    if (have) have = next(token, marker);
  };
  int position = 0;
  for (auto& e : Entries) {
    // Slots past the last token stay as cleared; CheckMandatory tells which of them are missed.
    if (!have) break;
    ++position;
    if (e.ClonedElement) {
      // Noted for empty tokens as well, so that the next SetText clears all that was touched here.
      fFilled.push_back(e.ClonedElement.get());
      if (!e.ClonedElement->SetAndValidateText(token, WithLookupText)) Valid = false;
      if (aligned && marker == 2) {
        int extra = 0;
        skipComponents(extra);
        if (extra > 0 && Rules.Structure)
          e.ClonedElement->AddError(codes::kTooManyConstituents, "Components in a simple data element");
        if (extra > 0 && Rules.Structure) Valid = false;
        // skipComponents has already fetched the next token; fetching again would lose it.
        continue;
      }
      have = next(token, marker);
      continue;
    }
    if (!e.ClonedComposite) continue;
    bool closed = false;
    for (auto& el : e.ClonedComposite->Elements) {
      if (!have) break;
      // Set for the time of the check: it gives errors their composite code and lets CheckValue
      // put a code off.
      el->ClonedCompositeDefinition = e.ClonedComposite.get();
      fFilled.push_back(el.get());
      if (!el->SetAndValidateText(token, WithLookupText)) Valid = false;
      el->ClonedCompositeDefinition = nullptr;
      // Both must be worked out before next overwrites marker.
      const bool endedByElement = marker == 1;
      closed = marker != 2;
      have = next(token, marker);
      // A data element that ends early leaves the remaining components empty: with three slots,
      // "a:b+c" fills two, and c goes to the next entry.
      if (aligned ? closed : endedByElement) break;
    }
    // Only now is the agency's own slot filled, or known to stay empty.
    if (e.ClonedComposite->Agencies) CheckAgencyCodes(*e.ClonedComposite);
    // Example: two slots and "a:b:c+d". b ended with a component separator, so c is in hand and
    // counts as 1, and skipComponents moves on to d.
    if (aligned && !closed && have) {
      // More components than the composite has: the token in hand is one of them.
      int extra = token.empty() ? 0 : 1;
      skipComponents(extra);
      if (extra > 0 && Rules.Structure)
        AddSegmentFinding(codes::kTooManyConstituents,
                          "Too many components in " + e.ClonedComposite->Composite->Code() + ": " +
                              std::to_string(extra) + " more than the " + std::to_string(e.ClonedComposite->Count()) +
                              " defined",
                          position);
    }
  }
  // A token still in hand here means that the entries ran out before the text did.
  if (!Rules.Structure || !have) return;
  // Data elements beyond the last one defined; empty ones (trailing separators) pass.
  int extra = 0;
  for (; have; have = next(token, marker))
    if (!token.empty()) ++extra;
  if (extra > 0)
    AddSegmentFinding(
        codes::kTooManyConstituents,
        "Too many data elements: " + std::to_string(extra) + " more than the " + std::to_string(Count()) + " defined",
        Count() + 1);
}

// Reports what is absent; it must run after SetText, since it judges by empty texts.
void tClonedSegmentDefinition::CheckMandatory() {
  auto missing = [&](tClonedElementDefinition& el, const std::string& text) {
    if (fFilledKnown) fFilled.push_back(&el);  // cleared with the filled ones before the next text
    el.AddError(codes::kMissing, text);
    Valid = false;
  };
  for (auto& e : Entries) {
    if (e.ClonedElement) {
      tClonedElementDefinition& el = *e.ClonedElement;
      if (el.Element && el.Text.empty() && el.Mandatory()) missing(el, "Mandatory data element missing");
      continue;
    }
    if (!e.ClonedComposite || e.ClonedComposite->Elements.empty()) continue;
    auto& els = e.ClonedComposite->Elements;
    const bool present = std::any_of(els.begin(), els.end(), [](const auto& el) { return !el->Text.empty(); });
    // An absent composite gives at most one finding, on its first component, and none if the
    // segment does not require it. Its mandatory components matter once any component has a value.
    if (!present) {
      if (e.SegmentEntry && e.SegmentEntry->Mandatory) {
        els.front()->ClonedCompositeDefinition = e.ClonedComposite.get();
        missing(*els.front(), "Mandatory composite " + e.ClonedComposite->Composite->Code() + " missing");
        els.front()->ClonedCompositeDefinition = nullptr;
      }
      continue;
    }
    for (auto& el : els) {
      if (!el->Element || !el->Text.empty() || !el->Mandatory()) continue;
      el->ClonedCompositeDefinition = e.ClonedComposite.get();
      missing(*el, "Mandatory component missing");
      el->ClonedCompositeDefinition = nullptr;
    }
  }
}

void tClonedSegmentDefinition::CheckDateFormats() {
  // A value of 2380 and its format 2379 after it, among the components of a composite or
  // among the simple elements of the segment.
  tClonedElementDefinition* simpleValue = nullptr;
  auto check = [&](tClonedElementDefinition* el, tClonedElementDefinition*& value,
                   tClonedCompositeDefinition* composite) {
    if (!el->Element) return;
    const int no = el->Element->No();
    if (no == 2380) value = el;
    // A format without a value, or a value without a format, is no pair and passes.
    if (no != 2379 || !value || value->Text.empty() || el->Text.empty()) return;
    const tDateCheck date = CheckDateByFormat(value->Text, el->Text);
    // An unknown format leaves nothing to check the value against. With format 102 (CCYYMMDD),
    // "20240131" passes and "20240231" is reported.
    if (date.Result != tDateResult::drOk && date.Result != tDateResult::drUnknownFormat) {
      // The value may be on the list already; clearing it twice does no harm.
      if (fFilledKnown) fFilled.push_back(value);
      value->ClonedCompositeDefinition = composite;
      value->AddError(codes::kInvalidValue,
                      "Value " + value->Text +
                          (date.Result == tDateResult::drWrongLength ? " does not have the length of format "
                                                                     : " is not a valid date of format ") +
                          el->Text + " (" + std::string(date.Picture) + ")");
      value->ClonedCompositeDefinition = nullptr;
      Valid = false;
    }
    // The pair is used up, so a second format does not test the same value again.
    value = nullptr;
  };
  for (auto& e : Entries) {
    if (e.ClonedElement) check(e.ClonedElement.get(), simpleValue, nullptr);
    if (!e.ClonedComposite) continue;
    // Starts empty for every composite, so a value never pairs with the format of another
    // composite; simpleValue lives across the entries instead.
    tClonedElementDefinition* value = nullptr;
    for (auto& el : e.ClonedComposite->Elements) check(el.get(), value, e.ClonedComposite.get());
  }
}

void tClonedSegmentDefinition::SetText(std::string_view text) {
  // The usual case clears just the slots used last time, far fewer than a long definition has. It
  // relies on every slot written or given an error since then being on fFilled.
  if (fFilledKnown && !WithLookupText) {
    for (tClonedElementDefinition* e : fFilled) e->Clear();
  } else {
    ClearValues();
  }
  fFilled.clear();
  fFindings.clear();
  fSegmentError.clear();
  fFilledKnown = !WithLookupText;
  const tUNA& una = Delimiters();
  const char32_t element = una.DataElementSeperator, terminator = una.SegmentTerminator, release = una.ReleaseCharacter;
  const tByteStops* stops = una.DelimiterStops();
  // A release character would have to be taken out of the value, which a plain piece of the text
  // cannot do; such texts go to Splitt below.
  if (stops && text.find(static_cast<char>(release)) == std::string_view::npos) {
    // Nothing released, no delimiter inside a multi-byte character: the tokens are the pieces
    // of the text between delimiters, as Splitt cuts them.
    const tByteStops& scan = *stops;
    const char* const end = text.data() + text.size();
    std::size_t pos = 0;
    bool done = false;
    FillEntries([&](std::string_view& token, int& marker) {
      if (done) return false;
      const std::size_t j = static_cast<std::size_t>(scan.Next(text.data() + pos, end) - text.data());
      token = text.substr(pos, j - pos);
      // Example: "BGM+220'" gives "BGM" with marker 1, then "220" with marker 3 because the
      // terminator ended it. Whatever follows the terminator is not read.
      if (j < text.size() && static_cast<unsigned char>(text[j]) != terminator) {
        marker = static_cast<unsigned char>(text[j]) == element ? 1 : 2;
        pos = j + 1;
        return true;
      }
      done = true;
      marker = 3;
      return !token.empty();  // an empty last token is none
    });
    return;
  }
  // A member, so that its memory serves one text after the other. It must not change while
  // FillEntries runs, as the tokens are read from it.
  tTokenList& tokens = fTokens;
  tokens.clear();
  una.Splitt(text, tokens);
  std::size_t next = 0;
  FillEntries([&](std::string_view& token, int& marker) {
    if (next >= tokens.size()) return false;
    token = tokens[next].Text;
    marker = tokens[next].Marker;
    ++next;
    return true;
  });
}
// The characters after the tag are the delimiters themselves, so they cannot be split at
// delimiters: every entry takes one character by position, unchecked.
void tClonedSegmentDefinition::SetTextUNA(std::string_view text) {
  ClearValues();
  const std::size_t start = utf8::Advance(text, 0, 3);
  const std::string_view rest = text.substr(start);
  // All six service characters must be there; with fewer the slots stay empty.
  if (utf8::CharCount(rest) <= 5) return;
  std::size_t i = 0;
  for (auto& e : Entries) {
    if (i >= rest.size()) break;
    const std::size_t len = utf8::CharLen(rest, i);
    if (e.ClonedElement) e.ClonedElement->Text = rest.substr(i, len);
    i += len;
  }
}

// Cuts a record into fields by column. For VDA elements Min holds the first column, counted from
// 1, and Max the width: 6 and 9 stand for columns 6 to 14, substr(5, 9).
void tClonedSegmentDefinition::SetTextVDA(std::string_view text) {
  ClearValues();
  // Columns are characters; in a record of one byte a character (most are) they are bytes.
  const std::size_t length = utf8::CharCount(text);
  const bool oneByteEach = length == text.size();
  for (auto& e : Entries) {
    if (!e.ClonedElement) continue;
    auto& el = *e.ClonedElement;
    std::string_view value;
    if (el.Element && el.Element->Min() >= 1 && el.Element->Max() > 0) {
      const auto from = static_cast<std::size_t>(el.Element->Min());
      const auto count = static_cast<std::size_t>(el.Element->Max());
      // Counting characters for every field is slow, so it is kept for records with multi-byte
      // characters. A field that starts past the end of the text becomes empty.
      value = !oneByteEach         ? CharRange(text, from, count)
              : from > text.size() ? std::string_view()
                                   : text.substr(from - 1, count);
    }
    if (!el.SetAndValidateTextVDA(value)) Valid = false;
  }
  // A field written longer than its columns pushes the record past its length.
  if (Rules.Classic) return;
  // A shorter record is no fault here: its last fields are simply blank.
  if (length > kVDARecordLength)
    AddSegmentFinding(codes::kTooLong,
                      "Record too long: " + std::to_string(length) + " characters instead of " +
                          std::to_string(kVDARecordLength) + ", a field is longer than its columns",
                      0);
}

// Can still be asked after Validate, which moves the findings to the row but leaves the error
// texts with the slots.
std::string tClonedSegmentDefinition::Error() const {
  std::string s;
  for (const auto& e : Entries) {
    if (e.ClonedComposite)
      for (const auto& el : e.ClonedComposite->Elements) AppendMessage(el->Error, s);
    if (e.ClonedElement && !e.ClonedElement->Valid()) AppendMessage(e.ClonedElement->Error, s);
  }
  AppendMessage(fSegmentError, s);
  return s;
}

// Builds the text from the slots with the interchange's own delimiters and without a terminator.
// VDA fields are joined as they are, so their blanks must still be in the values.
std::string tClonedSegmentDefinition::GetText() const {
  if (!MessageRow || !MessageRow->Interchange || !SegmentDefinition) return {};
  if (SegmentDefinition->Release && SegmentDefinition->Release->IsVDA) {
    std::string s;
    for (const auto& e : Entries)
      if (e.ClonedElement) s += e.ClonedElement->Text;
    return s;
  }
  const tUNA& una = Delimiters();
  auto hasValue = [](const tClonedSegmentEntry& e) {
    if (e.ClonedElement) return !e.ClonedElement->Text.empty();
    if (e.ClonedComposite)
      for (const auto& el : e.ClonedComposite->Elements)
        if (!el->Text.empty()) return true;
    return false;
  };
  // Ends the segment at the last entry with a value, dropping trailing empty ones; empty ones in
  // between keep their separator, as in "TAG+a++c".
  std::size_t last = 0;
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (hasValue(Entries[i])) last = i;
  std::string s = SegmentDefinition->Tag();
  for (std::size_t i = 0; i <= last && i < Entries.size(); ++i) {
    utf8::Append(s, una.DataElementSeperator);
    const auto& e = Entries[i];
    if (e.ClonedElement) {
      // Reading took the release characters out; they are put back here, or a delimiter inside a
      // value would split it on the next read.
      s += una.EscapeStr(e.ClonedElement->Text);
    } else if (e.ClonedComposite) {
      const auto& els = e.ClonedComposite->Elements;
      // One past the last filled component: x, empty, z, empty gives 3 and is written "x::z"; a
      // composite without values gives 0 and writes nothing.
      std::size_t lastComp = 0;
      for (std::size_t k = 0; k < els.size(); ++k)
        if (!els[k]->Text.empty()) lastComp = k + 1;
      for (std::size_t k = 0; k < lastComp; ++k) {
        if (k > 0) utf8::Append(s, una.ComponentDataElementSeperator);
        s += una.EscapeStr(els[k]->Text);
      }
    }
  }
  return s;
}

}  // namespace velmora::message
