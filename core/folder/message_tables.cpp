/*
 * Turns parsed EDIFACT messages into one table per message type, with a record per message and
 * numbered columns for the data elements. The cache parses files into digests on worker threads,
 * groups the digests by their description and then builds each group's table. A table works in two
 * passes: the first counts how often each segment reference occurs in a message, the second copies
 * the values into columns laid out from those counts. Records store only the cells written to them
 * and find them by position, through section offsets shared with their table. Columns must
 * therefore be complete and numbered before values are filled in.
 */
#include "folder/message_tables.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "edifact/composite_definition.h"
#include "edifact/edifact.h"
#include "edifact/element_definition.h"
#include "edifact/message_definition.h"
#include "edifact/segment_definition.h"
#include "message/cloned_message.h"
#include "message/file_batch.h"
#include "message/interchange.h"
#include "message/message.h"
#include "message/piecewise_check.h"

namespace velmora::folder {

using tabrix::TTabrixFieldInfo;
using tabrix::TTabrixFieldTypes;
using tabrix::tVariant;

namespace {

// The names of the entry's enclosing groups from the outermost down, each followed by "/".
std::string AncestorPath(const edifact::tMessageEntry* me) {
  // Parents are met from the innermost outwards, so they are collected first and joined in
  // reverse. The entry's own name is left out, and an entry without a parent gives an empty
  // string, so BuildPath can simply append the name.
  std::vector<const edifact::tMessageEntry*> up;
  for (const edifact::tMessageEntry* p = me->Parent(); p; p = p->Parent()) up.push_back(p);
  std::string s;
  for (auto it = up.rbegin(); it != up.rend(); ++it) s += (*it)->Name() + "/";
  return s;
}

}  // namespace

// The text becomes part of the reference paths made in BuildPath, and through them of column and
// section names, so changing a word here renames columns.
const char* SectionName(edifact::tMessageSection s) {
  switch (s) {
    case edifact::tMessageSection::Header:
      return "Header";
    case edifact::tMessageSection::Detail:
      return "Detail";
    case edifact::tMessageSection::Summary:
      return "Summary";
    default:
      return "?";
  }
}

// ---- parameters

void tPar_CompositeGroups::AddByCode(const std::string& aCode, tPar_CompositeGroupType aType) {
  // The definition is not looked up here: LookupComposites has to run before byComposite can find
  // the new group. Codes are not checked for repeats; of two groups with one code, byCode returns
  // the first and DelByCode removes both.
  auto g = std::make_unique<tpar_CompositeGroup>();
  g->fTyp = aType;
  g->fStringCode = aCode;
  g->fCode = edifact::tCompositeDefinition::StrToCompCode(aCode);
  fItems.push_back(std::move(g));
}

void tPar_CompositeGroups::DelByCode(const std::string& aCode) {
  std::erase_if(fItems, [&](const auto& g) { return g->fStringCode == aCode; });
}

// Each group is rebuilt from its code and type alone, so definitions looked up in the source are
// not carried over and LookupComposites must run for the copy. The source has to be another
// object, as the own list is emptied first.
void tPar_CompositeGroups::Assign(const tPar_CompositeGroups& from) {
  fItems.clear();
  for (const auto& g : from.fItems) AddByCode(g->fStringCode, g->fTyp);
}

// Characters other than digits, C, E and S end a code, so any of them serves as a delimiter. Codes
// of three characters or fewer are dropped: "C507, C0;S009" gives the groups C507 and S009. The
// groups made here are all of type cgtHead, and earlier ones are discarded.
void tPar_CompositeGroups::SetCompositeGroups(const std::string& AsDelimitedString) {
  fItems.clear();
  std::string code;
  auto flush = [&] {
    if (code.size() > 3) AddByCode(code, cgtHead);
    code.clear();
  };
  for (char c : AsDelimitedString) {
    if ((c >= '0' && c <= '9') || c == 'C' || c == 'E' || c == 'S')
      code += c;
    else
      flush();
  }
  // The last code has no delimiter behind it and would be lost without this call.
  flush();
}

// The selector of a group is the first component of its composite whose element has a code list.
// Both pointers lead into the directory, which must outlive their use. A code without a definition
// leaves both null.
void tPar_CompositeGroups::LookupComposites(const edifact::tCompositeDirectory& cd) {
  for (auto& g : fItems) {
    g->fCD = cd.GetComposite(g->fCode);
    // Cleared before the search, so that a second lookup with another directory cannot leave a
    // component of the former one behind.
    g->fSelector_CE = nullptr;
    if (!g->fCD) continue;
    for (const edifact::tCompositeElement& ce : g->fCD->Components)
      if (ce.Element && !ce.Element->CodeLists.empty()) {
        g->fSelector_CE = &ce;
        break;
      }
  }
}

// Definitions are compared by address, so the one searched for must come from the directory that
// was given to LookupComposites.
tpar_CompositeGroup* tPar_CompositeGroups::byComposite(const edifact::tCompositeDefinition* search) const {
  for (const auto& g : fItems)
    if (g->fCD == search) return g.get();
  return nullptr;
}

tpar_CompositeGroup* tPar_CompositeGroups::byCode(const std::string& aCode) const {
  for (const auto& g : fItems)
    if (g->fStringCode == aCode) return g.get();
  return nullptr;
}

// The index is the count before the insertion, so the first detail gets 0. The list holds each
// detail as an object of its own, so the returned pointer stays good when more are added.
tPar_Detail* tPar_Details::AddDetail(const std::string& aPath, tPar_DetailMode aModePre, tPar_DetailMode aModePost,
                                     int aMaxInstances) {
  auto d = std::make_unique<tPar_Detail>();
  d->fPath = aPath;
  d->fModePre = aModePre;
  d->fModePost = aModePost;
  d->fMaxInstances = aMaxInstances;
  d->fIdx = Count();
  fItems.push_back(std::move(d));
  return fItems.back().get();
}

tPar_Detail* tPar_Details::Lookup(const std::string& aPath) const {
  for (const auto& d : fItems)
    if (d->fPath == aPath) return d.get();
  return nullptr;
}

void tPar_Details::Assign(const tPar_Details& from) {
  fItems.clear();
  for (const auto& d : from.fItems) AddDetail(d->fPath, d->fModePre, d->fModePost)->fIdx = d->fIdx;
}

void tTabrix_Messages_Parameter::Assign(const tTabrix_Messages_Parameter& from) {
  fMessageType = from.fMessageType;
  fCompositeGroups.Assign(from.fCompositeGroups);
  fDetails.Assign(from.fDetails);
  fFilterMEDuplicates = from.fFilterMEDuplicates;
  fMaxInstances = from.fMaxInstances;
}

// Tells whether the entry's name is on the list of those that may occur only once in a message.
// The reason is written only when the answer is true; a null entry is never filtered.
bool tTabrix_Messages_Parameter::Filter_InMeDuplicate(const edifact::tMessageEntry* cme, std::string& reason) const {
  if (!cme) return false;
  const std::string name = cme->Name();
  if (std::find(fFilterMEDuplicates.begin(), fFilterMEDuplicates.end(), name) == fFilterMEDuplicates.end())
    return false;
  reason = name;
  return true;
}

// ---- records

tMsgRec::~tMsgRec() = default;

// Empties the record and sets how many positions it has. This has to come before the first
// PutValue, which silently drops positions from n upwards. Cells hold offsets into the text
// buffer, so both are cleared together.
void tMsgRec::ResetValues(std::size_t n) {
  fCells.clear();
  fText.clear();
  fSorted = true;
  fValueCount = n;
}

// Appends the text to the record's own buffer and notes its offset, which stays right when the
// buffer grows and moves. Writes may come in any order: after positions 4 and 9, a write to 7
// clears the sorted flag, and so does a second write to 9, because the duplicate has to be removed
// before reading.
void tMsgRec::PutValue(std::size_t pos, std::string_view text) {
  if (pos >= fValueCount) return;
  if (!fCells.empty() && fCells.back().Pos >= pos) fSorted = false;
  fCells.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(fText.size())});
  AppendLengthPrefixed(fText, text);
}

// Refers to a value that already lies in the record's source instead of copying it. SetSource must
// have been called with the buffer the value was encoded in, and that buffer must stay unchanged
// while the cells are read.
void tMsgRec::PutValue(std::size_t pos, const tDigestValue& v) {
  const auto at = static_cast<std::size_t>(v.Encoded - fSource.data());
  // An offset that reached the kInSource bit could not be told from the flag, so such a value is
  // copied like one from outside the source.
  if (fSource.empty() || v.Encoded < fSource.data() || at >= fSource.size() || at >= tCell::kInSource) {
    PutValue(pos, v.Text);
    return;
  }
  if (pos >= fValueCount) return;
  if (!fCells.empty() && fCells.back().Pos >= pos) fSorted = false;
  fCells.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(at) | tCell::kInSource});
}

// Runs inside const reads, yet reorders the cells, so the first read after unordered writes must
// not run at the same time as another read of the record.
void tMsgRec::SortCells() const {
  // By position, the last write of a position kept.
  std::stable_sort(fCells.begin(), fCells.end(), [](const tCell& a, const tCell& b) { return a.Pos < b.Pos; });
  // Compacts in place. The stable sort leaves equal positions in the order of writing, so the last
  // of a run is the newest: writes 5=a, 2=b, 5=c sort to 2=b, 5=a, 5=c and shrink to 2=b, 5=c.
  std::size_t out = 0;
  for (std::size_t i = 0; i < fCells.size(); ++i) {
    if (i + 1 < fCells.size() && fCells[i + 1].Pos == fCells[i].Pos) continue;
    fCells[out++] = fCells[i];
  }
  fCells.resize(out);
  fSorted = true;
}

// Tells three cases apart: no value for a position beyond the record, an empty view for a valid
// position nothing was written to, and otherwise the stored text. The view points into a buffer of
// the record or its source, so a later PutValue or ResetValues can make it invalid.
std::optional<std::string_view> tMsgRec::Value(std::size_t pos) const {
  if (pos >= fValueCount) return std::nullopt;
  if (!fSorted) SortCells();
  auto it =
      std::lower_bound(fCells.begin(), fCells.end(), pos, [](const tCell& c, std::size_t p) { return c.Pos < p; });
  if (it == fCells.end() || it->Pos != pos) return std::string_view();
  if (it->At & tCell::kInSource) return ReadLengthPrefixed(fSource.data() + (it->At & ~tCell::kInSource));
  return ReadLengthPrefixed(fText.data() + it->At);
}

// Walks cells and section offsets side by side, which works because both ascend. With offsets 0, 5
// and 9, a cell at position 7 is passed on as field 2 of section 1, plus the number StoredFrom
// adds for the sections ahead of the stored ones. Empty texts are skipped.
void tMsgRec::ForEachStored(const std::function<void(std::int32_t, std::int32_t, std::string_view)>& f) const {
  if (!fRef || fRef->fSectionDeltas.empty()) return;
  if (!fSorted) SortCells();
  const std::vector<int>& deltas = fRef->fSectionDeltas;
  const std::int32_t from = StoredFrom();
  std::size_t s = 0;  // the section of the cell at hand: cells come by position
  for (const tCell& c : fCells) {
    // Cells are sorted here, so the ones behind this one are out of range as well.
    if (c.Pos >= fValueCount) break;
    while (s + 1 < deltas.size() && static_cast<std::size_t>(deltas[s + 1]) <= c.Pos) ++s;
    if (c.Pos < static_cast<std::size_t>(deltas[s])) continue;
    const std::string_view text = (c.At & tCell::kInSource)
                                      ? ReadLengthPrefixed(fSource.data() + (c.At & ~tCell::kInSource))
                                      : ReadLengthPrefixed(fText.data() + c.At);
    if (!text.empty())
      f(static_cast<std::int32_t>(s) + from, static_cast<std::int32_t>(c.Pos - static_cast<std::size_t>(deltas[s])),
        text);
  }
}

// Section s counts the stored sections only; callers have already taken off those in front. With
// offsets 0, 5 and 9, section 1 and field 2 lead to position 7. The field must lie within its
// section: field 4 would give position 9, which belongs to section 2.
std::optional<std::string_view> tMsgRec::ValueOf(std::int32_t s, std::int32_t f) const {
  if (!fRef || s < 0 || static_cast<std::size_t>(s) >= fRef->fSectionDeltas.size() || f < 0) return std::nullopt;
  return Value(static_cast<std::size_t>(fRef->fSectionDeltas[static_cast<std::size_t>(s)]) +
               static_cast<std::size_t>(f));
}

// Sections are taken without a shift here, while message and detail records subtract their leading
// ones. A valid column without a cell gives an empty string; null means that there is no such
// column.
tVariant tMsgRec::GetValue(std::int64_t idx) const {
  const tabrix::rCol c = tabrix::rCol::OfIdx(idx);
  const auto v = ValueOf(c.Section, c.Field);
  return v ? tVariant(std::string(*v)) : tVariant::Null();
}

// Answers for every index, with null where there is no such column, so the caller never has to
// fall back on GetValue. The message and detail records return false for what they leave to it.
bool tMsgRec::GetValueView(std::int64_t idx, tabrix::tCellView& out) const {
  const tabrix::rCol c = tabrix::rCol::OfIdx(idx);
  const auto v = ValueOf(c.Section, c.Field);
  if (v)
    out.SetString(*v);
  else
    out.SetNull();
  return true;
}

// An index that is negative or too large gives null instead of failing.
tabrix::tTabrixListBase* tMsgRec::GetDetail(std::int16_t i) const {
  return i >= 0 && static_cast<std::size_t>(i) < fDetails.size() ? fDetails[static_cast<std::size_t>(i)].get()
                                                                 : nullptr;
}

namespace {

// The fields after Description in a message record's section "Message", and the same first
// in a detail record's: the keys that join a record to its file and message, and the verdict.
enum tKeyField {
  // The order counts: it has to match kKeyFieldNames, and the column number of a key is its value
  // plus 1, because Description or Path takes column 0. Keys from kfHeader on are hidden by
  // default, so a new key meant to be shown belongs before it.
  kfInterchangeRef,
  kfMessageRef,
  kfMessageIndex,
  kfValid,
  kfErrors,
  kfFirstError,
  kfHeader,        // shown in the table of unrecognised messages only
  kfUnrecognised,  // the same
  kfCount
};
// A name left out here would still compile and leave a null pointer at the end, so the list must
// grow together with the enum.
constexpr const char* kKeyFieldNames[kfCount] = {"InterchangeRef", "MessageRef", "MessageIndex", "Valid",
                                                 "Errors",         "FirstError", "UNH",          "Reason"};

// The last two keys are added hidden whatever the argument says; CreateTabrixFields shows them for
// the table of unrecognised messages.
void AddKeyFields(tabrix::TTabrixFieldInfoList& fields, std::int32_t section, bool visible) {
  for (int k = 0; k < kfCount; ++k)
    fields.Add(std::make_unique<TTabrixFieldInfo>(kKeyFieldNames[k], TTabrixFieldTypes::aString,
                                                  visible && k < kfHeader, false, 0, section));
}

// Key field k of message m; nullopt for a number (read through KeyValue).
std::optional<std::string_view> KeyText(const tMessageDigest& m, int k) {
  // Gives a view into the digest, so it must not outlive it. The keys that end in the default
  // branch are the message index, the validity and the error count, which have no text stored.
  switch (k) {
    case kfInterchangeRef:
      return m.InterchangeRef;
    case kfMessageRef:
      return m.MessageRef;
    case kfFirstError:
      return m.FirstError;
    case kfHeader:
      return m.Header;
    case kfUnrecognised:
      return m.Unrecognised;
    default:
      return std::nullopt;
  }
}

// Takes the key number, that is, the column number less 1. Keys out of range and empty texts
// become null, numbers become decimal strings and validity becomes "1" or "0". The error count is
// the default case, so a further numeric key needs a case of its own.
tVariant KeyValue(const tMessageDigest* m, int k) {
  if (!m || k < 0 || k >= kfCount) return tVariant::Null();
  if (const auto text = KeyText(*m, k)) return text->empty() ? tVariant::Null() : tVariant(std::string(*text));
  switch (k) {
    case kfMessageIndex:
      return tVariant(std::to_string(m->Index));
    case kfValid:
      return tVariant(std::string(m->Valid ? "1" : "0"));
    default:
      return tVariant(std::to_string(m->Errors));
  }
}

}  // namespace

void tTabrix_Message::SetFieldInfo(tabrix::TTabrixFieldInfoList& aFieldInfo, std::int32_t aSection,
                                   const std::string& aPraefix) {
  // Lays out the sections that GetValue relies on: section 0 for the file entry, section 1 for the
  // message's description and keys, with the value sections following from 2. Only a table that
  // starts at section 0 shows the description and keys by default.
  tFileEntry::SetFieldInfo(aFieldInfo, aSection, "");
  aFieldInfo.Add(std::make_unique<TTabrixFieldInfo>(aPraefix + "Description", TTabrixFieldTypes::aString, aSection == 0,
                                                    false, 0, aSection + 1));
  AddKeyFields(aFieldInfo, aSection + 1, aSection == 0);
  aFieldInfo.SetSectionName(aSection + 1, "Message");
}

// Two sections come before the stored values, so section 3 of the table is section 1 for ValueOf.
// The parts of the file entry and of the message are null when the record has none.
tVariant tTabrix_Message::GetValue(std::int64_t idx) const {
  const tabrix::rCol c = tabrix::rCol::OfIdx(idx);
  if (c.Section == 0) return fFE ? fFE->GetValue(idx) : tVariant::Null();
  if (c.Section == 1) {
    if (!fMessage) return tVariant::Null();
    return c.Field == 0 ? tVariant(fDescription) : KeyValue(fMessage, c.Field - 1);
  }
  const auto v = ValueOf(c.Section - 2, c.Field);
  return v ? tVariant(std::string(*v)) : tVariant::Null();
}

// A false result sends the caller to GetValue. That happens for the file entry's section and for
// numeric keys, for which no string exists that a view could point to.
bool tTabrix_Message::GetValueView(std::int64_t idx, tabrix::tCellView& out) const {
  const tabrix::rCol c = tabrix::rCol::OfIdx(idx);
  if (c.Section == 0) return false;
  std::optional<std::string_view> v;
  if (c.Section == 1) {
    if (fMessage && c.Field == 0) {
      v = fDescription;
    } else if (fMessage) {
      v = KeyText(*fMessage, c.Field - 1);
      if (!v) return false;  // a number: made by GetValue
      // Empty key texts become null, as KeyValue makes them; both ways of reading a cell have to
      // agree.
      if (v->empty()) v.reset();
    }
  } else {
    v = ValueOf(c.Section - 2, c.Field);
  }
  if (v)
    out.SetString(*v);
  else
    out.SetNull();
  return true;
}

// Path takes index 0 and the keys follow. With kfFirstError being 5, the loop below shows indices
// 0 to 6, from Path to FirstError, and leaves UNH and Reason hidden. It works on absolute indices,
// so the list must be empty on entry.
void tDetailRec::SetFieldInfo(tabrix::TTabrixFieldInfoList& fields) {
  fields.Add(std::make_unique<TTabrixFieldInfo>("Path", TTabrixFieldTypes::aString, false, false, 0, 0));
  AddKeyFields(fields, 0, false);
  // Shown as the blocks' columns are (which are made visible once filled), ahead of them.
  for (std::int32_t i = 0; i <= kfFirstError + 1; ++i) fields[i]->SetDefaultVisible(true);
  fields.SetSectionName(0, "Message");
}

// A detail record holds only its blocks' values and reads path and keys from its master. The cast
// is unchecked, so the master has to be a tTabrix_Message. Only one section comes before the
// stored values here, hence the shift by 1 and not 2.
tVariant tDetailRec::GetValue(std::int64_t idx) const {
  const tabrix::rCol c = tabrix::rCol::OfIdx(idx);
  const auto* master = static_cast<const tTabrix_Message*>(fMaster);
  if (c.Section == 0) {
    if (!master) return tVariant::Null();
    if (c.Field == 0) return master->fe() ? master->fe()->GetValue(tFileEntry::fiPath) : tVariant::Null();
    return KeyValue(master->msg(), c.Field - 1);
  }
  const auto v = ValueOf(c.Section - 1, c.Field);
  return v ? tVariant(std::string(*v)) : tVariant::Null();
}

bool tDetailRec::GetValueView(std::int64_t idx, tabrix::tCellView& out) const {
  const tabrix::rCol c = tabrix::rCol::OfIdx(idx);
  if (c.Section == 0) return false;
  const auto v = ValueOf(c.Section - 1, c.Field);
  if (v)
    out.SetString(*v);
  else
    out.SetNull();
  return true;
}

// ---- statistics and references

bool tMaxRows::HasDuplicateSelector() const {
  // Sorts a copy, so that the selectors stay in the order of the rows; after sorting, equal ones
  // are neighbours.
  std::vector<std::string> s = fSelectors;
  std::sort(s.begin(), s.end());
  return std::adjacent_find(s.begin(), s.end()) != s.end();
}

// Meant to be called once per message, after its rows are counted and before the count is reset.
// The strict comparison keeps the first message that reaches the maximum: for counts 2, 3 and 3
// the second message is remembered.
void tMaxRows::Calc(const tMessageDigest* msg) {
  if (fCurrent > 1 && HasDuplicateSelector()) ++fMessagesWithMultipleRows;
  if (fMaxRowsMessage < fCurrent) {
    fMaxRowsMessage = fCurrent;
    fRefMessage = msg;
  }
}

// References to rows of a message get their segment from the entry; those to envelope segments
// have no entry and carry the definition themselves.
const edifact::tSegmentDefinition* tRefMain::Segment() const {
  return fME ? fME->Segment : fSD;
}

// An entry LIN in a group SG25 of the detail section with selector 1 becomes
// "m_/Detail/SG25/LIN[1]", and an envelope segment UNB becomes "m_/Interchange/UNB". The path is
// built from the key fields, so they have to be set first.
void tRefMain::BuildPath() {
  std::string section, tags;
  if (fME) {
    section = SectionName(fME->Section);
    tags = AncestorPath(fME) + fME->Name();
  } else {
    section = "Interchange";
    tags = fSD ? fSD->Tag() : std::string();
  }
  fPath = "m_/" + section + "/" + tags;
  if (!fSelector.empty()) fPath += "[" + fSelector + "]";
}

namespace {
// The order of tRefMains: entry, selector (ordinal), segment.
int CompareKey(const tRefMain& r, const edifact::tMessageEntry* me, const std::string& sel,
               const edifact::tSegmentDefinition* sd) {
  // Pointers are compared through std::less, which guarantees a total order for unrelated objects.
  // That order can differ from run to run, so it serves searching only; the order of columns comes
  // from fSort and the selector.
  if (r.fME != me) return std::less<const void*>()(r.fME, me) ? -1 : 1;
  if (const int c = r.fSelector.compare(sel)) return c < 0 ? -1 : 1;
  if (r.fSD != sd) return std::less<const void*>()(r.fSD, sd) ? -1 : 1;
  return 0;
}
}  // namespace

tRefMain* tRefMains::Get(const edifact::tMessageEntry* aME, const std::string& aSelector,
                         const edifact::tSegmentDefinition* aSD) const {
  auto it = std::lower_bound(fItems.begin(), fItems.end(), 0,
                             [&](const auto& r, int) { return CompareKey(*r, aME, aSelector, aSD) < 0; });
  return it != fItems.end() && CompareKey(**it, aME, aSelector, aSD) == 0 ? it->get() : nullptr;
}

// Inserting at the place found keeps the list sorted, which both searches depend on, so the three
// key fields of a reference must not change later. References are separate objects, and pointers
// to them survive further insertions.
tRefMain* tRefMains::GetOrCreate(const edifact::tMessageEntry* aME, const std::string& aSelector,
                                 const edifact::tSegmentDefinition* aSD) {
  auto it = std::lower_bound(fItems.begin(), fItems.end(), 0,
                             [&](const auto& r, int) { return CompareKey(*r, aME, aSelector, aSD) < 0; });
  if (it != fItems.end() && CompareKey(**it, aME, aSelector, aSD) == 0) return it->get();
  auto r = std::make_unique<tRefMain>();
  r->fME = aME;
  r->fSelector = aSelector;
  r->fSD = aSD;
  r->fIsSelector = !aSelector.empty();
  r->BuildPath();
  return fItems.insert(it, std::move(r))->get();
}

// Items are ordered by entry and then by selector, so of several references to one entry this
// returns the one with the smallest selector.
tRefMain* tRefMains::GetFirst(const edifact::tMessageEntry* aME) const {
  for (const auto& r : fItems)
    if (r->fME == aME) return r.get();
  return nullptr;
}

void tRefMains::ResetAll() {
  for (auto& r : fItems) r->fMax.ResetMessage();
}

// Starts from 0, so the result is never negative, even when the table has only envelope references
// with negative numbers. Trailers numbered from it therefore follow the headers.
int tRefMains::MaxSort() const {
  int m = 0;
  for (const auto& r : fItems) m = std::max(m, r->fSort);
  return m;
}

// ---- columns

namespace {
// Sorting in Renumber and searching in Get both use this order and must continue to share it. A
// simple element has a null component, which compares like any other pointer.
int CompareField(const tMsgField& f, const std::string& path, const edifact::tSegmentEntry* se,
                 const edifact::tCompositeElement* ce) {
  if (const int c = f.fPath.compare(path)) return c < 0 ? -1 : 1;
  if (f.fSE != se) return std::less<const void*>()(f.fSE, se) ? -1 : 1;
  if (f.fCE != ce) return std::less<const void*>()(f.fCE, ce) ? -1 : 1;
  return 0;
}
}  // namespace

// The field is owned by the list at once, but Get does not find it until Renumber has rebuilt the
// sorted index.
tMsgField* tMsgFields::Add(std::unique_ptr<tMsgField> f) {
  fItems.push_back(std::move(f));
  return fItems.back().get();
}

tMsgField* tMsgFields::Get(const std::string& aPath, const edifact::tSegmentEntry* aSE,
                           const edifact::tCompositeElement* aCE) const {
  auto it = std::lower_bound(fSorted.begin(), fSorted.end(), 0,
                             [&](const tMsgField* f, int) { return CompareField(*f, aPath, aSE, aCE) < 0; });
  return it != fSorted.end() && CompareField(**it, aPath, aSE, aCE) == 0 ? *it : nullptr;
}

// Searches backwards and stops at the first field of another block, so the fields of a block have
// to be added one after another. When called before the field is added, it returns 0 for the first
// with that path, 1 for the second.
int tMsgFields::CountSameFieldPath(const tMsgField& f) const {
  int n = 0;
  for (auto it = fItems.rbegin(); it != fItems.rend() && (*it)->fPath == f.fPath; ++it)
    if ((*it)->fFieldPath == f.fFieldPath) ++n;
  return n;
}

// Fixes each field's number, which is also the position of its values in the records. It must run
// after the last field is added and before FillValues; a field added later would have no valid
// position and be missing from the index.
void tMsgFields::Renumber() {
  fSorted.clear();
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    fItems[i]->fOrder = static_cast<int>(i);
    fSorted.push_back(fItems[i].get());
  }
  std::stable_sort(fSorted.begin(), fSorted.end(), [](const tMsgField* a, const tMsgField* b) {
    return CompareField(*a, b->fPath, b->fSE, b->fCE) < 0;
  });
}

// ---- the master table

bool tTabrix_Messages_Main::IsVDA() const {
  // Only the first message is asked, and an empty table gives false.
  const tTabrix_Message* first = First();
  return first && first->msg() && first->msg()->IsVDA;
}

// The first pass over the messages. It creates the references, finds how many blocks each needs,
// and notes for each row its reference and occurrence so that FillValues need not match anything
// again.
void tTabrix_Messages_Main::CollectRefMains() {
  fRef_Mains.ClearData();
  fHeaderRef = fTrailerRef = fGroupHeaderRef = fGroupTrailerRef = nullptr;
  if (fList.empty()) return;
  // An envelope segment has one block however many messages share it, so its counts are set here
  // and not gathered from rows.
  auto countOnce = [](tRefMain* r) {
    r->fMax.fCurrent += 1;
    r->fMax.fMaxRowsMessage += 1;
    r->fMax.fMaxRowsInstance += 1;
    r->fMax.fBlocks = 1;
  };
  // The envelope's segments as the first message that has each of them holds them.
  // The definitions of each envelope segment the messages hold (syntax versions differ), the
  // first met first: the reference is made for that one.
  auto envelopeSegments = [&](int tMessageDigest::*which) {
    // The member passed in holds the row index of an envelope segment, negative when the message
    // has none. Definitions are collected once each, compared by address.
    std::vector<const edifact::tSegmentDefinition*> sds;
    for (const tTabrix_Message* rec : fList) {
      const tMessageDigest* m = rec->msg();
      if (m->*which >= 0)
        if (const auto* sd = m->SegmentOf(m->Rows[static_cast<std::size_t>(m->*which)]))
          if (std::find(sds.begin(), sds.end(), sd) == sds.end()) sds.push_back(sd);
    }
    return sds;
  };
  // Gives null when no message holds the segment. Otherwise the first definition names the
  // reference, and the others are kept for CreateMasterFields, which adds the columns only they
  // have.
  auto envelopeRef = [&](int tMessageDigest::*which, int sort) -> tRefMain* {
    const std::vector<const edifact::tSegmentDefinition*> sds = envelopeSegments(which);
    if (sds.empty()) return nullptr;
    tRefMain* r = fRef_Mains.GetOrCreate(nullptr, "", sds.front());
    r->fOtherSDs.assign(sds.begin() + 1, sds.end());
    r->fSort = sort;
    countOnce(r);
    return r;
  };
  // The negative numbers place interchange and group header ahead of the entries, which are
  // numbered by their index in the message definition.
  fHeaderRef = envelopeRef(&tMessageDigest::UNB, -2);
  fGroupHeaderRef = envelopeRef(&tMessageDigest::UNG, -1);
  std::string selector;
  // The references the message at hand counts rows for: only they need their count reset and
  // taken into the statistics (a table may have a hundred thousand references).
  std::vector<tRefMain*> touched;
  fRef_Mains.ResetAll();
  for (tTabrix_Message* rec : fList) {
    const tMessageDigest* m = rec->msg();
    rec->fDescription = m->Description;
    // Rows that no node claims keep a null reference, which FillValues takes as the sign to skip
    // them.
    rec->fRowRefs.assign(m->MessageRows, nullptr);
    rec->fRowOccurrences.assign(m->MessageRows, 0);
    for (tRefMain* r : touched) r->fMax.ResetMessage();
    touched.clear();
    // The nodes with rows, in the order matching made them.
    for (const tDigestNode& node : m->Nodes) {
      tRefMain* last = nullptr;
      for (const std::uint32_t i : m->RowsOf(node)) {
        const tDigestRow& row = m->Rows[i];
        selector.assign(m->Selector(row));
        tRefMain* ref = fRef_Mains.GetOrCreate(node.ME, selector, nullptr);
        // A count of 0 marks the message's first row for this reference, so the reference enters
        // the list once, however many rows follow.
        if (ref->fMax.fCurrent == 0) touched.push_back(ref);
        ref->fSort = node.ME->Index;  // the definition's order: the same whatever the messages hold
        ref->fMax.fCurrent += 1;
        ref->fMax.fSelectors.push_back(selector);
        ref->fMax.fMaxRowsInstance = std::max(ref->fMax.fMaxRowsInstance, static_cast<int>(node.PerLoop));
        // The block count is the largest number of rows a single message has for the reference:
        // with 2, 5 and 3 rows in three messages, there are 5 blocks for all of them.
        ref->fMax.fBlocks = std::max(ref->fMax.fBlocks, ref->fMax.fCurrent);
        rec->fRowRefs[i] = ref;
        // Counted from 1 within the message; FillValues uses the number to choose the block the
        // row's values go to.
        rec->fRowOccurrences[i] = static_cast<std::uint32_t>(ref->fMax.fCurrent);
        last = ref;
      }
      CheckDuplicateEntry(*rec, last, node.ME);
    }
    // A message marked as invalid is about to be removed, so it must not become the reference
    // message or raise the row maximum.
    if (!rec->fInvalid)
      for (tRefMain* r : touched) r->fMax.Calc(m);
  }
  // Trailers are numbered only now, because the highest entry index is not known earlier. If it is
  // 120, the group trailer gets 121 and the interchange trailer 122.
  const int sort = fRef_Mains.MaxSort();
  fGroupTrailerRef = envelopeRef(&tMessageDigest::UNE, sort + 1);
  fTrailerRef = envelopeRef(&tMessageDigest::UNZ, sort + 2);
  // Left to the end because the loops above run over the list that this shortens.
  DeleteInvalidMessages();
}

// Marks the record when a listed entry has more than one row, and adds a warning with the file's
// path. The count belongs to a reference, so rows with different selectors are counted apart.
// Setting it back to 1 keeps it above 0, so the reference is not listed as touched twice.
void tTabrix_Messages_Main::CheckDuplicateEntry(tTabrix_Message& rec, tRefMain* ref, const edifact::tMessageEntry* me) {
  std::string reason;
  if (!ref || ref->fMax.fCurrent <= 1 || !fParameter.Filter_InMeDuplicate(me, reason)) return;
  rec.fInvalid = true;
  fFilterWarnings +=
      "Multiple MEs not allowed. msg: " + (rec.fe() ? ShownPath(rec.fe()->PathFilename()) : std::string()) + "\r\n";
  ref->fMax.fCurrent = 1;
}

// Runs from the end, so that removing an item does not shift those still to be looked at. Taking a
// record off the list does not free it, hence the separate delete.
void tTabrix_Messages_Main::DeleteInvalidMessages() {
  for (std::int64_t i = Count() - 1; i >= 0; --i) {
    tTabrix_Message* rec = GetItem(i);
    if (!rec->fInvalid) continue;
    Delete(i);
    delete rec;
  }
}

void tTabrix_Messages_Main::MarkFiltered() {
  // Every reference gets its columns: a message with more rows for it than the others gets
  // more blocks, and no record loses a value for another record's sake.
  for (const auto& r : fRef_Mains) r->fFiltered = false;
}

// Columns follow the message definition and, within an entry, the selector compared as text, so
// "10" comes before "2". All blocks of a reference are created in a row, which CreateTabrixFields
// needs to put them into one section.
void tTabrix_Messages_Main::CreateMasterFields() {
  fMasterFields.ClearData();
  std::vector<tRefMain*> refs;
  for (const auto& r : fRef_Mains) refs.push_back(r.get());
  std::stable_sort(refs.begin(), refs.end(), [](const tRefMain* a, const tRefMain* b) {
    if (a->fSort != b->fSort) return a->fSort < b->fSort;
    return a->fSelector < b->fSelector;
  });
  MarkFiltered();
  for (const tRefMain* r : refs) {
    if (r->fFiltered || !r->Segment()) continue;
    for (int k = 1; k <= r->fMax.fBlocks; ++k) {
      // With three blocks the paths are the reference's own path, then the same with "#2" and with
      // "#3".
      const std::string block = BlockPath(r->fPath, k);
      AddSegmentFields(r->Segment(), block, r->fPath);
      for (const edifact::tSegmentDefinition* other : r->fOtherSDs) AddSegmentFields(other, block, r->fPath, true);
    }
  }
}

// The first occurrence goes without a number, so a column keeps its name when another message
// brings in more blocks.
std::string BlockPath(const std::string& path, int occurrence) {
  return occurrence >= 2 ? path + "#" + std::to_string(occurrence) : path;
}

// Repeated names are numbered, composites within the segment and components within their
// composite. A segment with composite C212 twice, each with element 7140, gives "C212/7140" and
// "C212#2/7140". Components without an element get no column although they take up a slot, which
// FieldsOfSlots has to allow for. The result points into the definition.
std::vector<tElementColumn> ElementColumns(const edifact::tSegmentDefinition* sd) {
  std::vector<tElementColumn> out;
  std::map<std::string, int> seen;  // how often a name was given in the segment, or in the composite
  auto numbered = [](std::map<std::string, int>& count, const std::string& name) {
    const int n = ++count[name];
    return n >= 2 ? name + "#" + std::to_string(n) : name;
  };
  for (const edifact::tSegmentEntry& se : sd->Entries) {
    if (se.Composite) {
      const std::string code = se.Composite->Code();
      const std::string composite = numbered(seen, code);
      std::map<std::string, int> components;
      for (const edifact::tCompositeElement& ce : se.Composite->Components) {
        if (!ce.Element) continue;
        out.push_back(
            {&se, &ce, composite + "/" + numbered(components, ce.Element->NoStr()), code + "." + ce.Element->Name()});
      }
    } else if (se.Element) {
      out.push_back({&se, nullptr, numbered(seen, se.Element->NoStr()), se.Element->Name()});
    }
  }
  return out;
}

// With onlyNewNames set, a further definition of an envelope segment adds just the columns its
// block does not have yet. Elements that both definitions name alike thus share one column.
void tTabrix_Messages_Main::AddSegmentFields(const edifact::tSegmentDefinition* sd, const std::string& blockPath,
                                             const std::string& section, bool onlyNewNames) {
  std::set<std::string> present;
  if (onlyNewNames)
    for (const auto& f : fMasterFields)
      if (f->fPath == blockPath) present.insert(f->fFieldPath);
  for (tElementColumn& c : ElementColumns(sd)) {
    if (onlyNewNames && present.count(blockPath + "/" + c.Name)) continue;
    auto f = std::make_unique<tMsgField>();
    f->fPath = blockPath;
    f->fSegPath = section;
    f->fSE = c.SE;
    f->fCE = c.CE;
    f->fFieldPath = blockPath + "/" + c.Name;
    // Has to be asked before the field is added, or the field would count itself.
    f->fInstance = fMasterFields.CountSameFieldPath(*f);
    f->fNameAndInstancePath = f->fFieldPath;  // unique: repeated names are numbered
    f->fAlias = std::move(c.Alias);
    fMasterFields.Add(std::move(f));
  }
}

// The second pass. Positions come from Renumber, and row references from CollectRefMains, so both
// must have run on the same messages.
void tTabrix_Messages_Main::FillValues() {
  const std::size_t columns = static_cast<std::size_t>(fMasterFields.Count());
  // The slot lists hold pointers to references and fields, so none may be left from an earlier
  // layout; for the same reason they are dropped again at the end.
  fSlotFields.clear();
  std::size_t cells = 0, bytes = 0;  // of the record before: most records of a table are alike
  for (tTabrix_Message* rec : fList) {
    StartRecord(*rec);
    rec->ResetValues(columns);
    const tMessageDigest* m = rec->msg();
    // Has to be set before the first row is filled: PutValue then stores offsets into the digest's
    // values and does not copy them.
    rec->SetSource(m->Values);
    rec->ReserveValues(cells, bytes);
    for (std::size_t i = 0; i < m->MessageRows; ++i)
      if (tRefMain* ref = rec->fRowRefs[i]) {
        // Passed on through a member, from which FillMainValues picks the block. It is set back to
        // 1 for the envelope segments, which have a single block.
        fOccurrence = static_cast<int>(rec->fRowOccurrences[i]);
        FillRow(*rec, m->Rows[i], ref);
      }
    fOccurrence = 1;
    // A reference exists as soon as one message has the segment, so each message's own row index
    // is checked as well.
    for (const auto& [ref, at] : {std::pair{fHeaderRef, m->UNB}, std::pair{fGroupHeaderRef, m->UNG},
                                  std::pair{fGroupTrailerRef, m->UNE}, std::pair{fTrailerRef, m->UNZ}})
      if (ref && at >= 0) FillRow(*rec, m->Rows[static_cast<std::size_t>(at)], ref);
    cells = rec->FilledCount();
    bytes = rec->FilledBytes();
    // Swapping with an empty vector gives the memory back, which clear would not. The table cannot
    // be filled again after this without a new run of CollectRefMains.
    std::vector<tRefMain*>().swap(rec->fRowRefs);  // needed no more
    std::vector<std::uint32_t>().swap(rec->fRowOccurrences);
  }
  fSlotFields.clear();
}

// Maps the slot numbers of a segment's values to their columns, worked out once for each
// reference, block and definition. A composite takes a slot for each component and a simple
// element takes one: a composite of three followed by an element uses slots 0 to 2 and 3. A slot
// without a column stays null.
const std::vector<tMsgField*>& tTabrix_Messages_Main::FieldsOfSlots(const tRefMain* ref, int k,
                                                                    const edifact::tSegmentDefinition* sd) {
  auto [it, added] = fSlotFields.try_emplace({ref, k, sd});
  if (added) {
    const std::string block = BlockPath(ref->fPath, k);
    std::vector<tMsgField*>& fields = it->second;
    fields.assign(fSlots.Of(sd).Count, nullptr);
    // The columns shared with the first definition carry that definition's entries, so a search by
    // address would miss them.
    if (!ref->fME && sd != ref->Segment()) {
      // An envelope segment of another syntax version: its values go by their columns' names.
      std::map<std::string, tMsgField*> byName;
      for (const auto& f : fMasterFields)
        if (f->fPath == block) byName[f->fFieldPath] = f.get();
      std::size_t slot = 0;
      const std::vector<tElementColumn> named = ElementColumns(sd);
      std::size_t next = 0;
      for (const edifact::tSegmentEntry& se : sd->Entries) {
        auto take = [&](const edifact::tCompositeElement* ce) {
          // The slot advances for each component, but the list of names only when its next item is
          // this very component. In a composite whose second of three components has no element,
          // the third is item 1 of the names and slot 2.
          const bool hasName = next < named.size() && named[next].SE == &se && named[next].CE == ce;
          if (hasName) {
            const auto f = byName.find(block + "/" + named[next++].Name);
            if (f != byName.end()) fields[slot] = f->second;
          }
          ++slot;
        };
        if (se.Composite) {
          for (const edifact::tCompositeElement& ce : se.Composite->Components) take(&ce);
        } else {
          take(nullptr);
        }
      }
      return it->second;
    }
    std::size_t slot = 0;
    for (const edifact::tSegmentEntry& se : sd->Entries) {
      if (se.Composite) {
        for (const edifact::tCompositeElement& ce : se.Composite->Components)
          fields[slot++] = fMasterFields.Get(block, &se, &ce);
      } else {
        fields[slot++] = fMasterFields.Get(block, &se, nullptr);
      }
    }
  }
  return it->second;
}

// A row without a definition is skipped entirely. Filtering takes a reference out of the master
// columns only; composite groups and details still get the row.
void tTabrix_Messages_Main::FillRow(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref) {
  if (!rec.msg()->SegmentOf(row)) return;
  if (!ref->fFiltered) FillMainValues(rec, row, ref);
  FillCompositeGroupValues(rec, row, ref);
  FillDetails(rec, row, ref);
}

void tTabrix_Messages_Main::FillMainValues(tTabrix_Message& rec, const tDigestRow& row, tRefMain* ref) {
  const tMessageDigest& m = *rec.msg();
  const edifact::tSegmentDefinition* sd = m.SegmentOf(row);
  const std::vector<tMsgField*>& fields = FieldsOfSlots(ref, fOccurrence, sd);
  // Values whose slot has no column are passed over. The count kept for each field decides later,
  // in CreateTabrixFields, whether its column is shown by default.
  for (const tDigestValue& v : m.ValuesOf(row)) {
    tMsgField* f = fields[v.Slot];
    if (!f) continue;
    ++f->fNoOfValues;
    rec.PutValue(static_cast<std::size_t>(f->fOrder), v);
  }
}

// Publishes the finished fields to the table. It has to follow FillValues, since default
// visibility depends on how many values each field received.
void tTabrix_Messages_Main::CreateTabrixFields() {
  tabrix::TTabrixFieldInfoList& fi = *FieldInfo();
  fi.ClearData();
  tTabrix_Message::SetFieldInfo(fi, 0, "");
  if (fParameter.fMessageType == kUnrecognisedTable)
    for (const char* name : {"UNH", "Reason"})
      if (TTabrixFieldInfo* f = fi.ByName(name, true)) f->SetDefaultVisible(true);
  // Two thirds of the messages, divided before multiplying: 10 messages give 6, so a column needs
  // at least 7 values to be shown. Fewer than 3 messages give 0, and a single value is enough.
  const int threshold = static_cast<int>(Count() / 3) * 2;
  std::vector<const tMsgField*> ordered;
  for (const auto& f : fMasterFields) ordered.push_back(f.get());
  // In this order the loop index equals the field's position in the records, which allows it to be
  // used as a section offset below.
  std::sort(ordered.begin(), ordered.end(),
            [](const tMsgField* a, const tMsgField* b) { return a->fOrder < b->fOrder; });
  fSectionInfo.fSectionDeltas.clear();
  tabrix::TTabrixFieldInfoList::tAppender append(fi);  // a table may have a hundred thousand columns
  const std::string* previous = nullptr;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const tMsgField* f = ordered[i];
    // A section a reference, with the blocks of all its occurrences: a table may have more
    // blocks than there can be sections.
    if (!previous || *previous != f->fSegPath) {
      // Records look up their values through these offsets. The first one belongs to section 2,
      // right after the file and message sections, which is the shift that
      // tTabrix_Message::GetValue takes off again.
      fSectionInfo.fSectionDeltas.push_back(static_cast<int>(i));
      fi.SetSectionName(static_cast<std::int32_t>(fSectionInfo.fSectionDeltas.size() + 1), f->fSegPath);
    }
    previous = &f->fSegPath;
    const auto section = static_cast<std::int32_t>(fSectionInfo.fSectionDeltas.size() + 1);
    append.Add(std::make_unique<TTabrixFieldInfo>(f->fNameAndInstancePath, TTabrixFieldTypes::aString,
                                                  f->fNoOfValues > threshold, false, 0, section, 0, 0, 2, f->fAlias));
  }
}

// The order is binding. References come first because the columns are made from them; composite
// group fields are added before Renumber so that they get positions too; values need those
// positions; and the table's columns need the value counts.
void tTabrix_Messages::CalcFields() {
  CollectRefMains();
  // Asked only after CollectRefMains, which may delete records. If none is left, or the first
  // message has no release, the composite groups are emptied, so nothing from an earlier run
  // remains.
  const tTabrix_Message* first = First();
  if (first && first->msg() && first->msg()->Release) {
    CreateRefCompositeGroups();
    CollectAvailableCompositeGroups();
    AttachCompositeGroups();
    CollectDistinctValues();
  } else {
    fRefCompositeGroups.clear();
    fAvailableCompositeGroups.clear();
  }
  Details_Generate();
  CreateDetailLists();
  AttachDetailCompositeGroups();
  CreateDetailFields();
  CreateMasterFields();
  CreateCompositeGroupFields();
  fMasterFields.Renumber();
  FillValues();
  CreateTabrixFields();
}

// ---- the cache

tEDIFACTCache::tEDIFACTCache() = default;

tEDIFACTCache::~tEDIFACTCache() {
  ClearData();
}

// Clears from the users to the used: tables point to the digests and groups, groups to the
// digests, and both to the file entries, which the base class clears last.
void tEDIFACTCache::ClearData() {
  fTabrixGroupList.clear();
  fMsgGroupList.clear();
  fDigests.clear();
  tCache::ClearData();
}

void tEDIFACTCache::CreateMessages(edifact::tEDIFact* aEdiFact, int Threads) {
  fEdiFact = aEdiFact;
  // Tables and groups hold plain pointers to digests, so they go before ParseFiles clears the
  // digests.
  fTabrixGroupList.clear();
  fMsgGroupList.clear();
  try {
    ParseFiles(Threads);
    BuildTables(Threads);
    // Progress runs to 1000: parsing reports up to 700, and building the tables continues from
    // there.
    if (Job) Job->Report(1000);
    // With a job, no file's lines were freed while the run could still be stopped.
    if (!KeepFileData && Job)
      for (std::int64_t i = 0; i < Items().Count(); ++i) std::vector<std::string>().swap(Items().GetItem(i)->Data());
  } catch (const edifact::tJobStopped&) {
    // A stopped run leaves no partial result behind. The files still have their lines, so it can
    // be started again, and the exception goes on to the caller.
    fTabrixGroupList.clear();
    fMsgGroupList.clear();
    fDigests.clear();
    throw;
  }
}

// The first function passed to the batch runs on the workers and writes only to its own file's
// digests and to its worker's objects. The second sorts results into the shared groups without a
// lock, so it relies on being called for one file at a time.
void tEDIFACTCache::ParseFiles(int threads) {
  const std::size_t n = static_cast<std::size_t>(Items().Count());
  fDigests.clear();
  message::tShapeCache shapes;  // shared by the workers' interchanges
  message::tFileBatch batch(threads);
  batch.Job = Job;
  batch.JobTo = 700;
  // The interchanges stop with the job; their progress is that of one file.
  edifact::tJobControl steps(Job);
  // A run that may be stopped must leave every file's lines: they are freed at its end
  // (CreateMessages).
  const bool freeLinesEach = !KeepFileData && !Job;
  const auto workers = static_cast<std::size_t>(batch.Workers(n));
  // One interchange per worker, parsed anew for each of its files, and one digester.
  std::vector<std::unique_ptr<message::tInterchange>> interchanges(workers);
  std::vector<tMessageDigester> digesters(workers);
  std::vector<std::vector<std::unique_ptr<tMessageDigest>>> digests(n);
  std::map<std::string, tMsgGroup*> byIdent;
  std::size_t done = 0;
  batch.RunIndexed(
      n,
      [&](std::size_t i, int worker) {
        tFileEntry* fe = Items().GetItem(static_cast<std::int64_t>(i));
        auto& ic = interchanges[static_cast<std::size_t>(worker)];
        // Created by the worker on its first file and reused for the following ones.
        if (!ic) {
          ic = std::make_unique<message::tInterchange>(fEdiFact, std::string());
          ic->RowLinesInMessages = false;
          ic->Shapes = &shapes;
          // Values are checked as the check command checks them: a record's verdict is the same.
          ic->ValueChecks = message::tInterchange::vcWhenSegmentsFound;
          if (Job) ic->Job = &steps;
        }
        ic->Filename = fe->PathFilename();
        tMessageDigester& digester = digesters[static_cast<std::size_t>(worker)];
        // The digester stays from file to file, so the envelope of the previous file has to go
        // before this one is read.
        digester.ForgetEnvelope();
        std::vector<tGroupRow> groupRows;  // the file's UNG and UNE, in file order
        auto digestMessages = [&](const message::tInterchange& from) {
          digester.TakeEnvelope(from);
          digester.TakeGroupRows(from, groupRows);
          for (const auto& g : from.Groups)
            for (const auto& m : g->Messages) {
              // With a content filter set, a message without that content gets no digest and so
              // appears in no table.
              if (!FilterContent().empty() && !m->Rows.HasContent(FilterContent())) continue;
              digests[i].push_back(digester.Digest(*m));
            }
        };
        const std::string text = fe->Text();
        // A large file's digests, piece by piece (see below).
        std::vector<std::vector<std::unique_ptr<tMessageDigest>>> pieces;
        // Joins the pieces by their number, which keeps the order of the messages whichever thread
        // finished first. The list is emptied afterwards, so a second call from the error handler
        // adds nothing twice.
        auto takePieces = [&] {
          for (auto& piece : pieces)
            for (auto& d : piece) digests[i].push_back(std::move(d));
          pieces.clear();
        };
        // The lines are in the text now: a large file's are not held twice while it is parsed.
        if (freeLinesEach) std::vector<std::string>().swap(fe->Data());
        try {
          if (text.size() >= WindowedBytes) {
            // A large file is read in windows of messages, each digested and dropped: whole,
            // its rows and trees would take many times its size. Its pieces are checked and
            // digested on every processor (a large file is mostly alone in its batch); the
            // findings about the envelope of the whole file then go to the messages whose rows
            // they name, as when the file is read whole.
            message::tPiecewiseCheck check(fEdiFact, fe->PathFilename());
            check.Threads = 0;
            check.Encoding_Load = message::ediEnc_UTF8;  // the cache's text is decoded already
            check.RowLinesInMessages = false;
            check.Shapes = &shapes;
            if (Job) check.Job = &steps;
            // Guards the digester map, the envelope and the group rows, which all threads share.
            // Digesting itself runs outside the lock, with a digester that belongs to the thread.
            std::mutex lock;
            std::map<std::thread::id, std::unique_ptr<tMessageDigester>> pieceDigesters;
            tMessageDigester envelope;
            check.Run(
                text,
                [&](int count) {
                  // Puts back everything the pieces add to. The list gets its full size here, so
                  // that threads can fill different entries without moving them.
                  pieces.clear();
                  pieces.resize(static_cast<std::size_t>(count));
                  envelope.ForgetEnvelope();
                  groupRows.clear();
                },
                [&](int p, const message::tPiecewiseCheck::tPiece&, const message::tInterchange& window) {
                  tMessageDigester* mine;
                  {
                    const std::lock_guard<std::mutex> l(lock);
                    auto& d = pieceDigesters[std::this_thread::get_id()];
                    if (!d) {
                      d = std::make_unique<tMessageDigester>();
                      d->KeepRowTags = true;  // for the positions of the envelope's findings
                    }
                    mine = d.get();
                    if (window.UNB || window.UNZ) envelope.TakeEnvelope(window);
                    envelope.TakeGroupRows(window, groupRows);
                  }
                  std::vector<std::unique_ptr<tMessageDigest>>& into = pieces[static_cast<std::size_t>(p)];
                  for (const auto& g : window.Groups)
                    for (const auto& m : g->Messages) {
                      if (!FilterContent().empty() && !m->Rows.HasContent(FilterContent())) continue;
                      into.push_back(mine->Digest(*m));
                    }
                });
            // Must come before the findings are handed out, as these go to the digests already
            // joined for the file.
            takePieces();
            TakeEnvelopeFindings(check.Findings, digests[i]);
            // Gives the worker's digester the envelope, so that the steps after the try block are
            // the same for small and large files.
            digester.TakeEnvelopeOf(envelope);
          } else {
            // Validation comes before digesting, since the digest carries the message's verdict.
            ic->ParseDecoded(text);
            ic->Validate();
            digestMessages(*ic);
          }
        } catch (const edifact::tJobStopped&) {
          // Stands ahead of the general handler, so that a stop reaches CreateMessages and is not
          // taken for a file that does not parse.
          throw;
        } catch (const std::exception&) {
          // A file that does not parse keeps what was read of it: only its messages are used.
          if (text.size() < WindowedBytes) {
            // The error may have come halfway through digesting; the messages done by then would
            // otherwise appear twice.
            digests[i].clear();
            digestMessages(*ic);
          } else {
            takePieces();
          }
        }
        // Pieces deliver their group rows in the order the threads finish, while AttachGroups is
        // to get them in file order.
        std::sort(groupRows.begin(), groupRows.end(),
                  [](const tGroupRow& a, const tGroupRow& b) { return a.Row < b.Row; });
        AttachGroups(groupRows, digests[i]);
        for (auto& d : digests[i]) digester.AddEnvelope(*d);
      },
      [&](std::size_t i) {
        tFileEntry* fe = Items().GetItem(static_cast<std::int64_t>(i));
        for (auto& d : digests[i]) {
          // Messages without a description all go to the one table for unrecognised messages.
          const std::string& ident = d->Description.empty() ? kUnrecognisedTable : d->Description;
          // A reference to the map's own entry, null for a new name, so assigning the new group
          // also registers it.
          tMsgGroup*& group = byIdent[ident];
          if (!group) {
            fMsgGroupList.push_back(std::make_unique<tMsgGroup>());
            group = fMsgGroupList.back().get();
            group->Ident = ident;
          }
          // Both lists grow together: BuildTables pairs a message with the file at the same index.
          // The raw pointer stays valid after the move below, which transfers only the ownership.
          group->Messages.push_back(d.get());
          group->Files.push_back(fe);
          fDigests.push_back(std::move(d));
        }
        std::vector<std::unique_ptr<tMessageDigest>>().swap(digests[i]);
        // Reports every tenth file; the call after the batch reports the full number in any case.
        if (++done % 10 == 0 && OnParseUpdate) OnParseUpdate(static_cast<int>(done), static_cast<int>(n));
      });
  if (OnParseUpdate) OnParseUpdate(static_cast<int>(n), static_cast<int>(n));
}

void tEDIFACTCache::BuildTables(int threads) {
  // The tables of the message types are independent of one another: each is built on a
  // thread of its own, from the digests that are only read now.
  message::tFileBatch batch(threads);
  batch.Job = Job;
  batch.JobFrom = 700;
  batch.Run<std::unique_ptr<tTabrix_Messages>>(
      fMsgGroupList.size(),
      [&](std::size_t g, int) {
        tMsgGroup& group = *fMsgGroupList[g];
        auto table = std::make_unique<tTabrix_Messages>();
        // The section info is passed to the records by address while its offsets are still empty;
        // CreateTabrixFields fills them in at the end of CalcFields.
        table->SetMessageGroup(&group.Messages);
        for (std::size_t i = 0; i < group.Messages.size(); ++i)
          table->Add(new tTabrix_Message(group.Messages[i], group.Files[i], &table->SectionInfo()));
        auto byType = ParameterByType.find(group.Ident);
        // A message type with parameters of its own uses these, the others the general ones. The
        // table gets a copy, and its message type is set afterwards because Assign overwrites it.
        table->Parameter().Assign(byType != ParameterByType.end() ? byType->second : fParameter);
        table->Parameter().fMessageType = group.Ident;
        table->CalcFields();
        return table;
      },
      [&](std::size_t, message::tBatchResult<std::unique_ptr<tTabrix_Messages>>&& table) {
        fTabrixGroupList.push_back(std::move(table.Get()));
      });
  if (OnMessagesCreated) OnMessagesCreated();
}

}  // namespace velmora::folder
