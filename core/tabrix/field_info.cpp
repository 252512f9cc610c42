/*
 * Holds the columns of a list together with the user's layout choices, and saves and restores
 * those choices. Fields enter an owning list through an appender, which gives them section, field
 * number and visible position. The name-based setters then write visibility, sort and group
 * indexes into the fields themselves, and the FieldsOf functions rebuild the ordered views from
 * these indexes on every call, so no separate order has to be kept in step. The returned views
 * borrow their pointers and are good only while the owning list keeps its fields. A layout stream
 * is matched to the existing fields by exact name, and reading it creates no fields in the list.
 */
#include "tabrix/field_info.h"

#include "tabrix/text_compare.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velmora::tabrix {

namespace {

// Used by the constructor when it is given a display size of 0. Float format 4 gets more room
// because its text carries a currency sign.
std::int32_t DefaultWidth(TTabrixFieldTypes t, std::int32_t format) {
  switch (t) {
    case TTabrixFieldTypes::aString:
      return 150;
    case TTabrixFieldTypes::aInteger:
      return 60;
    case TTabrixFieldTypes::aFloat:
      return format == 4 ? 80 : 70;
    case TTabrixFieldTypes::aDatetime:
      return format == 2 ? 110 : 75;
    case TTabrixFieldTypes::aBoolean:
      return 50;
  }
  return 150;
}

// Written first in each layout stream; ReadAttributes refuses any larger number. The entries carry
// no length, so reader and writer must agree on every attribute.
constexpr std::int32_t kLayoutVersion = 1;

}  // namespace

// ---------------------------------------------------------------- TTabrixFieldInfo

TTabrixFieldInfo::TTabrixFieldInfo(std::string aDisplayName, TTabrixFieldTypes aFieldType, bool aDefaultVisible,
                                   bool aEditable, std::int32_t aDisplaySize, std::int32_t aSection,
                                   std::int32_t aFormat, std::int32_t aFieldLength, std::int32_t aFieldPrecision,
                                   std::string aAlias)
    : fDisplayName(std::move(aDisplayName)),
      fDisplaySize(aDisplaySize != 0 ? aDisplaySize : DefaultWidth(aFieldType, aFormat)),
      fAlias(std::move(aAlias)),
      fFieldType(aFieldType),
      fFieldLength(aFieldLength),
      fFieldPrecision(aFieldPrecision),
      fDefaultVisible(aDefaultVisible),
      fIsVisible(aDefaultVisible),
      fVisibleIndex(0),
      fEditable(aEditable),
      fFormatClass(FormatClassOf(aFieldType)) {
  // The column holds both in 16 bits, so callers must stay within that range. The field number is
  // given later, when a list takes the field.
  fCol.Section = static_cast<std::int16_t>(aSection);
  fCol.Format = static_cast<std::int16_t>(aFormat);
}

// Replaces a format class set earlier through SetFormatClass, so a special one has to be set after
// the type. Format number and display size stay as they are.
void TTabrixFieldInfo::SetFieldType(TTabrixFieldTypes v) {
  fFieldType = v;
  fFormatClass = FormatClassOf(v);
}

std::unique_ptr<TTabrixFieldInfo> TTabrixFieldInfo::Clone() const {
  auto c = std::make_unique<TTabrixFieldInfo>(fDisplayName, fFieldType, fDefaultVisible, fEditable, fDisplaySize,
                                              fCol.Section);
  // The constructor made visibility equal to the default visibility, so the user's choice is
  // copied afterwards.
  c->fIsVisible = fIsVisible;
  c->fGroupIndex = fGroupIndex;
  c->fGroupFuncs = fGroupFuncs;
  c->fSortIndex = fSortIndex;
  c->fSortOrderDesc = fSortOrderDesc;
  // Brings the format and the field number, neither of which was passed to the constructor.
  c->fCol = fCol;
  c->fVisibleIndex = fVisibleIndex;
  return c;
}

// The order and types here are the stream format, and ReadAttributes must follow them step by
// step. The format is stored twice, inside the column index and again as an integer. The group
// functions take one Boolean for each element of kAllGroupFunctions, so changing that array
// changes the size of an entry.
void TTabrixFieldInfo::WriteAttributes(tTabrixWriter& w) const {
  w.WriteInteger(fDisplaySize);
  w.WriteBoolean(fEditable);
  w.WriteBoolean(fDefaultVisible);
  w.WriteInt64(fCol.ToIdx());
  w.WriteBoolean(fIsVisible);
  w.WriteInteger(fVisibleIndex);
  w.WriteInteger(fGroupIndex);
  w.WriteInteger(fSortIndex);
  w.WriteBoolean(fSortOrderDesc);
  w.WriteInteger(fCol.Format);
  for (TTabrixGroupFunction f : kAllGroupFunctions) w.WriteBoolean(fGroupFuncs.Contains(f));
}

void TTabrixFieldInfo::ReadAttributes(tTabrixReader& r) {
  fDisplaySize = r.ReadInteger();
  fEditable = r.ReadBoolean();
  // This also sets fIsVisible, so the stored visibility has to be read after it; in the other
  // order the default would overwrite the user's choice.
  SetDefaultVisible(r.ReadBoolean());
  fCol.Format = rCol::OfIdx(r.ReadInt64()).Format;
  fIsVisible = r.ReadBoolean();
  fVisibleIndex = r.ReadInteger();
  fGroupIndex = r.ReadInteger();
  fSortIndex = r.ReadInteger();
  fSortOrderDesc = r.ReadBoolean();
  // Taken before the read so that the error message gives the offset where the bad number starts.
  const std::size_t at = r.Position();
  const std::int32_t format = r.ReadInteger();
  // Checked before narrowing, as a number such as 65537 would otherwise turn into format 1. The
  // throw leaves the earlier attributes changed; the list's ReadAttributes puts them back.
  if (format < std::numeric_limits<std::int16_t>::min() || format > std::numeric_limits<std::int16_t>::max())
    throw tTabrixReadError("Format " + std::to_string(format) + " out of range (offset " + std::to_string(at) + ")");
  fCol.Format = static_cast<std::int16_t>(format);
  fGroupFuncs.Clear();
  for (TTabrixGroupFunction f : kAllGroupFunctions) {
    if (r.ReadBoolean()) fGroupFuncs.Include(f);
  }
}

// ---------------------------------------------------------------- tTabrixFieldInfos

std::int32_t tTabrixFieldInfos::IdxByName(const std::string& name) const {
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (SameText(fItems[i]->DisplayName(), name)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t tTabrixFieldInfos::IdxByColIdx(std::int64_t c) const {
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i]->Col().ToIdx() == c) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- TTabrixFieldInfoList

TTabrixFieldInfoList::~TTabrixFieldInfoList() {
  FreeFields();
}

// An owning list deletes every pointer it holds, including one that came in through AddRef, so
// borrowed fields belong in a RefOnly list.
void TTabrixFieldInfoList::FreeFields() {
  if (!fRefOnly) {
    for (TTabrixFieldInfo* f : fItems) delete f;
  }
  fItems.clear();
}

void TTabrixFieldInfoList::FieldNotFound(const std::string& name) {
  throw tTabrixError("Das Feld " + name + " wurde nicht gefunden!");
}

// A temporary appender takes the largest numbers afresh on each call, so changes made to the
// fields between calls are taken into account.
TTabrixFieldInfo* TTabrixFieldInfoList::Add(std::unique_ptr<TTabrixFieldInfo> f) {
  return tAppender(*this).Add(std::move(f));
}

TTabrixFieldInfoList::tAppender::tAppender(TTabrixFieldInfoList& list)
    : fList(list), fMaxSection(list.MaxSection()), fMaxVisible(list.MaxVisibleIndex()) {
  // A RefOnly list does not delete its fields, so one handed over here would have no owner.
  if (fList.fRefOnly) throw std::logic_error("TTabrixFieldInfoList.Add on a RefOnly list");
  for (const TTabrixFieldInfo* f : fList.fItems) {
    // The section is used as an index into fMaxField, which a negative one cannot be.
    if (f->Section() < 0) continue;
    const auto s = static_cast<std::size_t>(f->Section());
    if (fMaxField.size() <= s) fMaxField.resize(s + 1, -1);
    fMaxField[s] = std::max(fMaxField[s], f->FieldIndex());
  }
}

// f must hold a field, as it is dereferenced without a check.
TTabrixFieldInfo* TTabrixFieldInfoList::tAppender::Add(std::unique_ptr<TTabrixFieldInfo> f) {
  // The slot first: when it cannot be had, the field is still f's and is freed.
  fList.fItems.push_back(nullptr);
  TTabrixFieldInfo* p = f.release();
  fList.fItems.back() = p;
  // Sections do not go back: once the list has reached section 2, a field that asks for section 0
  // is put into 2.
  fMaxSection = std::max<std::int32_t>(fMaxSection, p->Section());
  p->fCol.Section = static_cast<std::int16_t>(fMaxSection);
  const auto s = static_cast<std::size_t>(std::max(fMaxSection, 0));
  if (fMaxField.size() <= s) fMaxField.resize(s + 1, -1);
  // A section without fields has -1 here, so its first field gets number 0.
  p->fCol.Field = fMaxField[s] + 1;
  fMaxField[s] = p->fCol.Field;
  if (p->fIsVisible) {
    p->fVisibleIndex = fMaxVisible + 1;
    fMaxVisible = p->fVisibleIndex;
  } else {
    p->fVisibleIndex = -1;
  }
  return p;
}

// Gives the first match in list order, or null. Names are not kept unique, so a later field of the
// same name is not reached this way.
TTabrixFieldInfo* TTabrixFieldInfoList::ByName(const std::string& name, bool CaseSensitive) const {
  for (TTabrixFieldInfo* f : fItems) {
    if (CaseSensitive ? f->DisplayName() == name : SameText(f->DisplayName(), name)) return f;
  }
  return nullptr;
}

// Starts at 0, so an empty list also gives 0 and AddSectionName then names section 0.
std::int32_t TTabrixFieldInfoList::MaxSection() const {
  std::int32_t m = 0;
  for (const TTabrixFieldInfo* f : fItems) m = std::max<std::int32_t>(m, f->Section());
  return m;
}

// Me is left out by address, not by name. The result is -1 when the section has no other field, so
// adding one gives a valid first number.
std::int32_t TTabrixFieldInfoList::MaxFieldOfSection(const TTabrixFieldInfo& Me) const {
  std::int32_t m = -1;
  for (const TTabrixFieldInfo* f : fItems) {
    if (f != &Me && f->Section() == Me.Section()) m = std::max(m, f->FieldIndex());
  }
  return m;
}

std::int32_t TTabrixFieldInfoList::MaxVisibleIndex() const {
  std::int32_t m = 0;
  for (const TTabrixFieldInfo* f : fItems) {
    if (f->IsVisible()) m = std::max(m, f->VisibleIndex());
  }
  return m;
}

// Unlike MaxVisibleIndex this counts hidden fields too. After SetVisibleNames shows one of three
// fields, this gives 3 and MaxVisibleIndex gives 1.
std::int32_t TTabrixFieldInfoList::LastVisibleIndex() const {
  std::int32_t m = 0;
  for (const TTabrixFieldInfo* f : fItems) m = std::max(m, f->VisibleIndex());
  return m;
}

void TTabrixFieldInfoList::SetSectionName(std::int32_t Section, const std::string& SecName) {
  if (Section < 0) return;
  // Skipped sections get empty names: naming section 3 first makes four entries.
  if (fSectionNames.size() <= static_cast<std::size_t>(Section))
    fSectionNames.resize(static_cast<std::size_t>(Section) + 1);
  fSectionNames[static_cast<std::size_t>(Section)] = SecName;
}

std::string TTabrixFieldInfoList::SectionName(std::int32_t Section) const {
  if (Section < 0 || static_cast<std::size_t>(Section) >= fSectionNames.size()) return {};
  return fSectionNames[static_cast<std::size_t>(Section)];
}

// Appends to s without clearing it, as do GetAllNames, GetSortNames and GetGroupNames;
// GetVisibleNames clears its list first.
void TTabrixFieldInfoList::GetSectionNames(std::vector<std::pair<std::string, std::int32_t>>& s) const {
  for (std::size_t i = 0; i < fSectionNames.size(); ++i) s.emplace_back(fSectionNames[i], static_cast<std::int32_t>(i));
}

tTabrixFieldInfos TTabrixFieldInfoList::FieldsOfSection(std::int32_t Sec) const {
  tTabrixFieldInfos r;
  for (TTabrixFieldInfo* f : fItems) {
    if (f->Section() == Sec) r.AddRef(f);
  }
  return r;
}

void TTabrixFieldInfoList::GetAllNames(tFieldNames& sl) const {
  for (TTabrixFieldInfo* f : fItems) sl.emplace_back(f->DisplayName(), f);
}

void TTabrixFieldInfoList::SetVisibleNames(const std::vector<std::string>& sl, bool) {
  // Hiding all fields first lets fIsVisible also mark the fields already placed. With fields A, B,
  // C, D and the names C, A, C the positions become C 1, A 2, B 3, D 4.
  for (TTabrixFieldInfo* f : fItems) f->fIsVisible = false;
  std::int32_t pos = 1;
  for (const std::string& name : sl) {
    TTabrixFieldInfo* f = ByName(name, true);
    if (!f || f->fIsVisible) continue;  // a repeated name keeps its first position
    f->fIsVisible = true;
    f->fVisibleIndex = pos++;
  }
  for (TTabrixFieldInfo* f : fItems) {
    if (!f->fIsVisible) f->fVisibleIndex = pos++;
  }
}

tTabrixFieldInfos TTabrixFieldInfoList::FieldsOfVisible() const {
  std::vector<TTabrixFieldInfo*> v;
  for (TTabrixFieldInfo* f : fItems) {
    if (f->IsVisible()) v.push_back(f);
  }
  // Positions can coincide, for instance after a layout that covers only some of the fields, so
  // section and field number settle the order.
  std::stable_sort(v.begin(), v.end(), [](const TTabrixFieldInfo* a, const TTabrixFieldInfo* b) {
    if (a->VisibleIndex() != b->VisibleIndex()) return a->VisibleIndex() < b->VisibleIndex();
    if (a->Section() != b->Section()) return a->Section() < b->Section();
    return a->FieldIndex() < b->FieldIndex();
  });
  tTabrixFieldInfos r;
  for (TTabrixFieldInfo* f : v) r.AddRef(f);
  return r;
}

void TTabrixFieldInfoList::GetVisibleNames(tFieldNames& sl) const {
  sl.clear();
  for (TTabrixFieldInfo* f : FieldsOfVisible()) sl.emplace_back(f->DisplayName(), f);
}

// Serves both sorting and grouping through the member pointer. A repeated name takes its last
// position, unlike in SetVisibleNames: A, B, A gives B 1 and A 2.
void TTabrixFieldInfoList::NumberByNames(const std::vector<std::string>& sl, std::int32_t TTabrixFieldInfo::*index) {
  for (TTabrixFieldInfo* f : fItems) f->*index = -1;
  for (std::size_t i = 0; i < sl.size(); ++i) {
    TTabrixFieldInfo* f = ByName(sl[i], true);
    if (!f) FieldNotFound(sl[i]);
    f->*index = static_cast<std::int32_t>(i);
  }
}

void TTabrixFieldInfoList::SetSortnames(const std::vector<std::string>& sl) {
  NumberByNames(sl, &TTabrixFieldInfo::fSortIndex);
}

namespace {

// A negative index means the field takes no part. Gaps in the numbering do no harm, as only the
// order counts, and fields with equal indexes stay in list order.
tTabrixFieldInfos FieldsByIndex(const tTabrixFieldInfos& all, std::int32_t (TTabrixFieldInfo::*index)() const) {
  std::vector<TTabrixFieldInfo*> v;
  for (TTabrixFieldInfo* f : all) {
    if ((f->*index)() >= 0) v.push_back(f);
  }
  std::stable_sort(v.begin(), v.end(),
                   [&](const TTabrixFieldInfo* a, const TTabrixFieldInfo* b) { return (a->*index)() < (b->*index)(); });
  tTabrixFieldInfos r;
  for (TTabrixFieldInfo* f : v) r.AddRef(f);
  return r;
}

}  // namespace

tTabrixFieldInfos TTabrixFieldInfoList::FieldsOfSort() const {
  return FieldsByIndex(*this, &TTabrixFieldInfo::SortIndex);
}

void TTabrixFieldInfoList::GetSortNames(tFieldNames& sl) const {
  for (TTabrixFieldInfo* f : FieldsOfSort()) sl.emplace_back(f->DisplayName(), f);
}

void TTabrixFieldInfoList::SetGroupNames(const std::vector<std::string>& sl) {
  NumberByNames(sl, &TTabrixFieldInfo::fGroupIndex);
}

tTabrixFieldInfos TTabrixFieldInfoList::FieldsOfGroup() const {
  return FieldsByIndex(*this, &TTabrixFieldInfo::GroupIndex);
}

void TTabrixFieldInfoList::GetGroupNames(std::vector<std::string>& sl) const {
  for (TTabrixFieldInfo* f : FieldsOfGroup()) sl.push_back(f->DisplayName());
}

bool TTabrixFieldInfoList::HasGroupd() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const TTabrixFieldInfo* f) { return f->GroupIndex() >= 0; });
}

void TTabrixFieldInfoList::Assign(const TTabrixFieldInfoList& from) {
  // FreeFields would otherwise destroy the source before it is copied. For the same reason from
  // must not borrow fields that this list owns.
  if (&from == this) return;
  FreeFields();
  // Must stand between the two steps: set earlier, FreeFields would delete borrowed fields; left
  // out, Add would throw on a list that was RefOnly.
  fRefOnly = false;
  for (const TTabrixFieldInfo* f : from) Add(f->Clone());
  // Add has given new visible positions, with -1 for hidden fields, so the source's are put back.
  // Section and field number stay as Add gave them, which equals the source when Add numbered its
  // fields too.
  for (std::size_t i = 0; i < fItems.size(); ++i) fItems[i]->fVisibleIndex = from.fItems[i]->fVisibleIndex;
  fSectionNames = from.fSectionNames;
}

std::unique_ptr<TTabrixFieldInfoList> TTabrixFieldInfoList::Clone() const {
  auto c = std::make_unique<TTabrixFieldInfoList>();
  c->Assign(*this);
  return c;
}

// Ownership does not change here: a RefOnly list stays RefOnly, unlike after Assign.
void TTabrixFieldInfoList::ClearData() {
  fSectionNames.clear();
  FreeFields();
}

// Section names are not part of the stream.
void TTabrixFieldInfoList::WriteAttributes(tTabrixWriter& s) const {
  s.WriteInteger(kLayoutVersion);
  s.WriteInteger(Count());
  for (const TTabrixFieldInfo* f : fItems) {
    s.WriteString(f->DisplayName());
    f->WriteAttributes(s);
  }
}

void TTabrixFieldInfoList::ReadAttributes(tTabrixReader& s, bool RaiseWhenFieldNotFound) {
  if (s.ReadInteger() > kLayoutVersion) throw tTabrixError("Versionsfehler! Es wird Version 1 benötigt");
  // A negative count reads no entry; a count larger than the entries present ends with a
  // read error at the end of the data, as nothing is allocated per announced entry.
  const std::int32_t n = s.ReadInteger();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string name = s.ReadString();
    TTabrixFieldInfo* f = ByName(name, true);
    if (!f) {
      if (RaiseWhenFieldNotFound) FieldNotFound(name);
      // The entry still has to be read to reach the next name, so its attributes go into a
      // throwaway field. A bad value in a skipped entry therefore still raises.
      TTabrixFieldInfo dummy("Dummy", TTabrixFieldTypes::aString);
      dummy.ReadAttributes(s);
      continue;
    }
    // The whole entry or nothing of it: a failure puts the field's state back.
    const TTabrixFieldInfo before = *f;
    try {
      f->ReadAttributes(s);
    } catch (...) {
      *f = before;
      throw;
    }
  }
}

}  // namespace velmora::tabrix
