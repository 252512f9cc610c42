#pragma once

// The element values of one row: a working copy of the row's segment definition with one
// value slot per data element and per component, the checks of those values against their
// element definitions, and the segment text rebuilt from them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "message/finding.h"
#include "message/una.h"

namespace velmora::edifact {
class tElementDefinition;
class tCompositeDefinition;
class tSegmentDefinition;
struct tSegmentEntry;
struct tCompositeElement;
}  // namespace velmora::edifact

namespace velmora::message {

class tTextRow;

// A decimal integer with an optional sign and nothing else around it.
bool TryStrToInt(std::string_view s, int& v);
class tClonedCompositeDefinition;
class tClonedSegmentDefinition;

class tClonedElementDefinition {
 public:
  const edifact::tElementDefinition* Element = nullptr;              // borrowed
  const edifact::tCompositeElement* FromCompositeElement = nullptr;  // borrowed; set for a component
  const edifact::tSegmentEntry* FromSegmentEntry = nullptr;          // borrowed; set for a simple element
  std::string Text;                                                  // the value, release characters removed
  std::string LookupText;  // name and description of the code when the value is a known code
  std::string Error;
  // The errors of Error as findings, positions within the segment, until the row takes them
  // over (tClonedSegmentDefinition::Validate).
  tFindings Findings;
  tClonedCompositeDefinition* ClonedCompositeDefinition = nullptr;  // set while a composite's values are checked
  int Instance = 0;
  const tClonedSegmentDefinition* Owner = nullptr;  // borrowed: the segment copy it belongs to
  int ElementPos = 0;                               // 1-based position of its data element in the segment
  int ComponentPos = 0;                             // 1-based position in its composite; 0 for a simple element
  // For a coded component: the 1-based position in its composite of the responsible agency
  // (3055) that names the list its code is of; 0 when no agency does (the UN list applies).
  int AgencyPos = 0;

  bool Mandatory() const;
  bool Valid() const { return Error.empty(); }
  // Stores the value and checks length, code list, number, date and time. LookupText is
  // filled only when asked for (a check on a throw-away copy need not build it).
  bool SetAndValidateText(std::string_view value, bool withLookupText = true);
  // Records a finding about the value: its text, prefixed with the element, goes to Error.
  void AddError(int code, const std::string& msg);
  // Records a warning about the value; Error stays as it is.
  void AddWarning(int code, const std::string& msg);
  // Stores a VDA field value and checks date and time fields.
  bool SetAndValidateTextVDA(std::string_view value);
  void Clear();

 private:
  // The position within the segment: "0062", "S009/0065".
  std::string Position() const;
  void CheckValue();
  void CheckValueClassic();
  // The finding of a code not in the element's code lists.
  void AddCodeNotFound();
  // A code whose list an agency of its composite names is checked once the composite is read
  // (tClonedSegmentDefinition::CheckAgencyCodes), its finding put where CheckValue would have
  // put it.
  bool fCodePending = false;
  std::size_t fPendingFindings = 0;  // Findings.size() at that point
  std::size_t fPendingError = 0;     // Error.size() at that point
  friend class tClonedSegmentDefinition;
};

class tClonedCompositeDefinition {
 public:
  const edifact::tCompositeDefinition* Composite = nullptr;  // borrowed
  const edifact::tSegmentEntry* FromSegmentEntry = nullptr;  // borrowed
  int Instance = 0;
  std::vector<std::unique_ptr<tClonedElementDefinition>> Elements;  // owned, one per component
  bool Agencies = false;  // a component's code is of the list a responsible agency (3055) names

  int Count() const { return static_cast<int>(Elements.size()); }
  tClonedElementDefinition* operator[](int i) const { return Elements[static_cast<std::size_t>(i)].get(); }
};

class tClonedSegmentEntry {
 public:
  const edifact::tSegmentEntry* SegmentEntry = nullptr;         // borrowed
  std::unique_ptr<tClonedCompositeDefinition> ClonedComposite;  // owned; set for a composite entry
  std::unique_ptr<tClonedElementDefinition> ClonedElement;      // owned; set for a simple element
};

class tClonedSegmentDefinition {
 public:
  // One entry per segment entry, instance numbers assigned.
  tClonedSegmentDefinition(const edifact::tSegmentDefinition* aSegmentDefinition, tTextRow* aMessageRow);
  tClonedSegmentDefinition(const tClonedSegmentDefinition&) = delete;
  tClonedSegmentDefinition& operator=(const tClonedSegmentDefinition&) = delete;

  const edifact::tSegmentDefinition* SegmentDefinition = nullptr;  // borrowed
  tTextRow* MessageRow = nullptr;                                  // borrowed
  bool Valid = true;
  bool WithLookupText = true;                // whether checks fill the elements' LookupText
  tCheckRules Rules;                         // of the row's interchange, while checking
  std::vector<tClonedSegmentEntry> Entries;  // element-position order

  int Count() const { return static_cast<int>(Entries.size()); }
  const tClonedSegmentEntry& operator[](int i) const { return Entries[static_cast<std::size_t>(i)]; }

  // Fills and checks the values from NewText, or from the row's text when NewText is empty;
  // an invalid segment appends its Error to the row's Error.
  void Validate(std::string_view NewText = {});
  // Fills and checks the values from the row's text like Validate, leaving the row's Error
  // as it is: a working copy made for a viewer shows the row's values at once.
  void Refill();
  // Fills the values from the row's text as Refill does, without checking them and without
  // touching the row: for reading values only (tables of many messages).
  void FillValues();
  // Every element error of the segment, then those of the segment as a whole.
  std::string Error() const;
  // The segment text rebuilt from the values; empty without a row or interchange.
  std::string GetText() const;
  // Every value, lookup text and error cleared.
  void ClearValues();

  // The delimiters of the row's interchange, or the defaults.
  const tUNA& Delimiters() const;
  int SyntaxVersion() const;

 private:
  void SetText(std::string_view text);
  // Hands the tokens after the tag to the elements in order: next(token, marker) gives the
  // next token and what ended it (see rToken), false after the last.
  template <class tNext>
  void FillEntries(tNext&& next);
  void SetTextUNA(std::string_view text);
  void SetTextVDA(std::string_view text);

  // Findings about the segment as a whole (too many data elements), with their texts.
  void AddSegmentFinding(int code, const std::string& text, int elementPos);
  // Mandatory data elements, composites and components without a value.
  void CheckMandatory();
  // Dates whose format a 2379 beside them gives.
  void CheckDateFormats();
  // The codes of composite whose list its responsible agency names: checked against the UN
  // lists when that agency is UN/ECE's or not given, else left alone.
  void CheckAgencyCodes(tClonedCompositeDefinition& composite);
  // Whether the interchange's syntax identifier is one of UN/ECE's: else code lists are its
  // syntax family's, not ours to check.
  bool UNECESyntax() const;

  bool fDateFormats = false;  // an element 2379 gives the format of a date beside it
  bool fCheckValues = true;   // false while FillValues fills the values
  bool fCheckCodes = true;    // false in an interchange of another syntax family
  // Set by an element that recorded a warning: the row takes the findings of a valid segment too.
  mutable bool fWarned = false;
  friend class tClonedElementDefinition;
  tFindings fFindings;        // the segment's own
  std::string fSegmentError;  // their texts
  tTokenList fTokens;         // reused by every SetText
  // The elements the last SetText filled, when nothing else filled any since (fFilledKnown):
  // a copy that only checks clears just those before the next text.
  std::vector<tClonedElementDefinition*> fFilled;
  bool fFilledKnown = false;
};

}  // namespace velmora::message
