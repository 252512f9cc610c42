#include "tabrix/group_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora::tabrix {

namespace {

[[noreturn]] void RowError() { throw std::out_of_range("Row nicht zul\xC3\xA4ssig!"); }

bool IsIntegerKind(tVariantKind k) { return k == tVariantKind::vkInteger || k == tVariantKind::vkInt64; }

std::int64_t IntegerOf(const tVariant& v) { return v.Kind() == tVariantKind::vkInteger ? v.AsInteger() : v.AsInt64(); }

// The aggregates of one source field over the rows of one group, gathered in one pass.
struct rAggregate {
  std::int64_t Rows = 0;
  tVariant Min, Max;         // null until a value comes
  bool AnySum = false;       // a value was added to the sum
  bool IntegerSum = true;    // all values added so far were integers and did not overflow
  std::int64_t ISum = 0;
  double DSum = 0;
  double Mean = 0, M2 = 0;  // running mean and squared deviations of all rows (nulls as 0)

  void Add(const tVariant& v, bool numeric, bool sd, const rLocaleInfo& li) {
    ++Rows;
    if (!v.IsVoid()) {
      if (Min.IsVoid() || CompareVariants(v, Min, li) < 0) Min = v;
      if (Max.IsVoid() || CompareVariants(v, Max, li) > 0) Max = v;
      if (numeric) {
        AnySum = true;
        std::int64_t r = 0;
        if (IntegerSum && IsIntegerKind(v.Kind()) && !__builtin_add_overflow(ISum, IntegerOf(v), &r)) {
          ISum = r;
        } else {
          if (IntegerSum) DSum = static_cast<double>(ISum);
          IntegerSum = false;
          DSum += VariantToDouble(v, li);
        }
      }
    }
    if (sd) {
      const double x = VariantToDouble(v, li);  // raises for a text that is no number
      const double d = x - Mean;
      Mean += d / static_cast<double>(Rows);
      M2 += d * (x - Mean);
    }
  }
  tVariant Sum() const {
    if (!AnySum) return tVariant::Null();
    return IntegerSum ? tVariant(ISum) : tVariant(DSum);
  }
};

}  // namespace

// ---------------------------------------------------------------- tGroupEntryList

tTabrixListBase* tGroupEntryList::Source() const { return fGroupList ? fGroupList->SourceList() : nullptr; }

TTabrixFieldInfoList* tGroupEntryList::GetFieldInfo() const {
  const tTabrixListBase* s = Source();
  return s ? s->FieldInfo() : nullptr;
}

TTabrixDetailInfoList* tGroupEntryList::GetDetailInfo() const {
  const tTabrixListBase* s = Source();
  return s ? s->DetailInfo() : nullptr;
}

void tGroupEntryList::Clear() {
  fRefs.clear();
  fEinzeln = false;
  SetCount(0);
}

tVariant tGroupEntryList::GetValue(std::int64_t Row, std::int64_t idx) const {
  const tTabrixListBase* s = Source();
  if (!s || Row < 0 || Row >= Count()) return tVariant::Null();
  return s->GetValue(GetAbsIdx(Row), idx);
}

void tGroupEntryList::SetValue(std::int64_t Row, std::int64_t idx, const tVariant& Value) {
  const std::int64_t abs = GetAbsIdx(Row);
  tTabrixListBase* s = Source();
  if (!s) RowError();
  s->SetValue(abs, idx, Value);
}

tTabrixListBase* tGroupEntryList::GetDetail(std::int64_t Row, std::int16_t Detailidx) const {
  const tTabrixListBase* s = Source();
  if (!s || Row < 0 || Row >= Count()) return nullptr;
  return s->GetDetail(GetAbsIdx(Row), Detailidx);
}

void tGroupEntryList::ApplyFieldListSorting(std::int64_t) {
  throw tTabrixError("ApplyFieldListSorting is not possible for tGroupEntryList.");
}

std::unique_ptr<tTabrixListBase> tGroupEntryList::Clone(bool, bool) const {
  auto c = std::make_unique<tGroupEntryList>(fGroupList);
  c->fRefs = fRefs;
  c->fEinzeln = fEinzeln;
  c->SetCount(Count());
  return c;
}

void tGroupEntryList::Assign(const tGroupEntryList& From) {
  if (From.fGroupList != fGroupList) throw tTabrixError("GroupEntryList.Assign error: GroupList differs!");
  fRefs = From.fRefs;
  fEinzeln = From.fEinzeln;
  SetCount(From.Count());
}

void tGroupEntryList::AddRows(std::int64_t from, std::int64_t to) {
  if (to <= from) return;
  if (!fRefs.empty() && fRefs.back().fIdxBis == from) {
    fRefs.back().fIdxBis = to;
    fRefs.back().fRelBis += to - from;
  } else {
    const std::int64_t rel = fRefs.empty() ? 0 : fRefs.back().fRelBis;
    fRefs.push_back({from, to, rel, rel + (to - from)});
  }
  fEinzeln = fRefs.size() == 1;
  SetCount(Count() + (to - from));
}

std::int64_t tGroupEntryList::GetAbsIdx(std::int64_t Row) const {
  // Also with a single range: a row past the group must not reach the next group's rows.
  if (Row < 0 || Row >= Count() || fRefs.empty()) RowError();
  if (fEinzeln) return Row + fRefs.front().fIdxVon;
  auto it = std::upper_bound(fRefs.begin(), fRefs.end(), Row, [](std::int64_t r, const rRefsR& x) { return r < x.fRelVon; });
  if (it == fRefs.begin()) RowError();
  --it;
  if (Row >= it->fRelBis) RowError();
  return Row + it->fIdxVon - it->fRelVon;
}

// ---------------------------------------------------------------- tGroupFuncFields

tGroupFuncField& tGroupFuncFields::Add(TTabrixFieldInfo* aSourcefield, TTabrixGroupFunction f) {
  auto ff = std::make_unique<tGroupFuncField>();
  ff->fSourcefield = aSourcefield;
  ff->GroupFunction = f;
  fItems.push_back(std::move(ff));
  return *fItems.back();
}

std::int32_t tGroupFuncFields::VisibleCount() const {
  return static_cast<std::int32_t>(
      std::count_if(fItems.begin(), fItems.end(), [](const auto& ff) { return ff->visible; }));
}

// ---------------------------------------------------------------- tGroup

tGroup::tGroup(tGroupList* aGroupList) : fGroupList(aGroupList), flList(std::make_unique<tGroupEntryList>(aGroupList)) {}

void tGroup::SetDetailInfo(TTabrixDetailInfoList& aDetailInfo) {
  aDetailInfo.Add("Details", true, TTabrixDetailTypes::aMasterDetail);
}

tVariant tGroup::GetValue(std::int64_t idx) const {
  const rCol c = rCol::OfIdx(idx);
  if (!fGroupList || c.Field < 0) return tVariant::Null();
  const auto k = static_cast<std::size_t>(c.Field);
  if (c.Section == 0) {
    const auto& keys = fGroupList->GroupFieldIdx();
    if (k >= keys.size() || flList->Count() == 0 || !fGroupList->SourceList()) return tVariant::Null();
    return fGroupList->SourceList()->GetValue(flList->GetAbsIdx(0), keys[k]);
  }
  if (c.Section == 1 && k < fFuncValue.size()) return fFuncValue[k];
  return tVariant::Null();
}

tTabrixListBase* tGroup::GetDetail(std::int16_t) const { return flList.get(); }

// ---------------------------------------------------------------- tGroupList

tGroupList::tGroupList()
    : fGroupFields(std::make_unique<TTabrixFieldInfoList>(true)), fFuncFields(std::make_unique<tGroupFuncFields>()) {}

tGroupList::~tGroupList() { ClearData(); }

void tGroupList::doCreate() {
  tTabrixObjectList<tGroup>::doCreate();
  if (!fFuncFields) fFuncFields = std::make_unique<tGroupFuncFields>();
}

std::string tGroupList::GroupFuncName(const std::string& Displayname, TTabrixGroupFunction f) {
  static const char* const kShort[] = {"Count", "Min", "Max", "Sum", "AVG", "SD", "Cust"};
  return Displayname + "_" + kShort[static_cast<std::size_t>(f)];
}

std::unique_ptr<tGroup> tGroupList::NewGroup() { return std::make_unique<tGroup>(this); }

void tGroupList::Prepare() {
  fGroupFields = std::make_unique<TTabrixFieldInfoList>(true);
  fFuncFields->ClearData();
  fGroupIdx.clear();
  TTabrixFieldInfoList* fi = fSourceList ? fSourceList->FieldInfo() : nullptr;
  if (!fi) return;
  for (TTabrixFieldInfo* f : fi->FieldsOfGroup()) {
    fGroupFields->AddRef(f);
    fGroupIdx.push_back(f->Col().ToIdx());
  }
  for (TTabrixFieldInfo* f : fi->FieldsOfVisible()) {
    for (TTabrixGroupFunction fn : kAllGroupFunctions) {
      if (f->GroupFuncs().Contains(fn)) fFuncFields->Add(f, fn);
    }
  }
  // The grouping fields become the source's sort order.
  for (TTabrixFieldInfo* f : *fi) f->SetSortIndex(-1);
  std::int32_t i = 0;
  for (TTabrixFieldInfo* f : *fGroupFields) f->SetSortIndex(i++);
}

void tGroupList::Group(tTabrixListBase* aSourceList, bool doSort) {
  ClearData();
  fSourceList = aSourceList;
  Prepare();
  BuildFieldInfo();
  if (!fSourceList || fGroupIdx.empty() || fSourceList->Count() <= 0) return;
  if (doSort) fSourceList->ApplyFieldListSorting(0);
  try {
    auto close = [&](std::int64_t from, std::int64_t to) {
      std::unique_ptr<tGroup> g = NewGroup();
      g->flList->AddRows(from, to);
      ComputeAggregates(*g);
      Add(g.get());
      g.release();  // owned by the list
    };
    const std::int64_t n = fSourceList->Count();
    std::int64_t a = 0;
    for (std::int64_t i = 1; i < n; ++i) {
      if (CompareRows(i, a) != 0) {
        close(a, i);
        a = i;
      }
    }
    close(a, n);
  } catch (...) {
    ClearData();  // no half-grouped list
    throw;
  }
}

int tGroupList::CompareRows(std::int64_t rowA, std::int64_t rowB) const {
  const rLocaleInfo& li = fSourceList->Locale();
  for (std::int64_t idx : fGroupIdx) {
    try {
      const int c = CompareVariants(fSourceList->GetValue(rowA, idx), fSourceList->GetValue(rowB, idx), li);
      if (c) return c > 0 ? 1 : -1;
    } catch (const tTabrixConvertError&) {
      // Values that do not compare do not split a group.
    }
  }
  return 0;
}

void tGroupList::ComputeAggregates(tGroup& g) const {
  const tGroupFuncFields& ff = *fFuncFields;
  g.fFuncValue.assign(static_cast<std::size_t>(ff.Count()), tVariant::Null());
  if (ff.Count() == 0) return;
  const rLocaleInfo& li = fSourceList->Locale();
  const std::int64_t rows = g.flList->Count();
  // One pass over the rows per source field, shared by its functions.
  std::vector<bool> done(static_cast<std::size_t>(ff.Count()), false);
  for (std::int32_t j = 0; j < ff.Count(); ++j) {
    if (done[static_cast<std::size_t>(j)]) continue;
    const TTabrixFieldInfo* src = ff[j].fSourcefield;
    const TTabrixFieldTypes type = src->FieldType();
    const bool numeric = type == TTabrixFieldTypes::aInteger || type == TTabrixFieldTypes::aFloat;
    bool needValues = false, sd = false;
    for (std::int32_t m = j; m < ff.Count(); ++m) {
      if (ff[m].fSourcefield != src) continue;
      const TTabrixGroupFunction f = ff[m].GroupFunction;
      needValues |= f == TTabrixGroupFunction::afMin || f == TTabrixGroupFunction::afMax ||
                    f == TTabrixGroupFunction::afSum || f == TTabrixGroupFunction::afAvg ||
                    f == TTabrixGroupFunction::afSD;
      sd |= f == TTabrixGroupFunction::afSD;
    }
    rAggregate agg;
    if (needValues) {
      const std::int64_t idx = src->Col().ToIdx();
      for (const rRefsR& r : g.flList->Refs()) {
        for (std::int64_t i = r.fIdxVon; i < r.fIdxBis; ++i) agg.Add(fSourceList->GetValue(i, idx), numeric, sd, li);
      }
    }
    for (std::int32_t m = j; m < ff.Count(); ++m) {
      if (ff[m].fSourcefield != src) continue;
      done[static_cast<std::size_t>(m)] = true;
      tVariant& out = g.fFuncValue[static_cast<std::size_t>(m)];
      switch (ff[m].GroupFunction) {
        case TTabrixGroupFunction::afCount:
          out = rows;
          break;
        case TTabrixGroupFunction::afMin:
          out = agg.Min;
          break;
        case TTabrixGroupFunction::afMax:
          out = agg.Max;
          break;
        case TTabrixGroupFunction::afSum:
          if (numeric) out = agg.Sum();
          break;
        case TTabrixGroupFunction::afAvg:
          if (numeric) {
            const tVariant sum = agg.Sum();
            const double total = sum.IsNull() ? 0.0 : VariantToDouble(sum, li);
            out = rows > 0 ? total / static_cast<double>(rows) : 0.0;
          }
          break;
        case TTabrixGroupFunction::afSD:
          out = rows > 1 ? std::sqrt(agg.M2 / static_cast<double>(rows - 1)) : 0.0;
          break;
        case TTabrixGroupFunction::afCust:
          break;
      }
    }
  }
}

void tGroupList::BuildFieldInfo() {
  TTabrixFieldInfoList& fl = *FieldInfo();
  fl.ClearData();
  auto cloneOf = [](const TTabrixFieldInfo& f, std::int16_t section) {
    std::unique_ptr<TTabrixFieldInfo> c = f.Clone();
    c->SetSortIndex(-1);
    c->SetGroupIndex(-1);
    c->SetGroupFuncs({});
    c->SetSection(section);
    return c;
  };
  for (const TTabrixFieldInfo* f : *fGroupFields) {
    std::unique_ptr<TTabrixFieldInfo> c = cloneOf(*f, 0);
    c->SetDefaultVisible(true);  // a key hidden in the source still tells the groups apart here
    fl.Add(std::move(c));
  }
  for (const auto& ff : *fFuncFields) {
    std::unique_ptr<TTabrixFieldInfo> c = cloneOf(*ff->fSourcefield, 1);
    c->SetDisplayName(GroupFuncName(ff->fSourcefield->DisplayName(), ff->GroupFunction));
    if (ff->GroupFunction == TTabrixGroupFunction::afCount) {
      c->SetFieldType(TTabrixFieldTypes::aInteger);
      c->SetFormat(1);
    } else if (ff->GroupFunction == TTabrixGroupFunction::afSD) {
      c->SetFieldType(TTabrixFieldTypes::aFloat);
      c->SetFormat(1);
    }
    ff->GroupField = fl.Add(std::move(c));
  }
}

}  // namespace velmora::tabrix
