/*
 * Groups a source list: neighbouring rows with equal keys form one tGroup. Group clears the old
 * result, lets Prepare collect key and aggregate fields and BuildFieldInfo describe the columns,
 * then walks the source once, comparing each row with the first row of the open group while
 * tAggregator gathers values. Groups copy no rows: tGroupEntryList maps its row numbers to ranges
 * of source rows, and key values are read through to the source. The source must therefore outlive
 * the grouping and keep its row order.
 */
#include "tabrix/group_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora::tabrix {

namespace {

[[noreturn]] void RowError() {
  throw std::out_of_range("Row nicht zul\xC3\xA4ssig!");
}

bool IsIntegerKind(tVariantKind k) {
  return k == tVariantKind::vkInteger || k == tVariantKind::vkInt64;
}

// Requires a kind that IsIntegerKind accepts; every other kind would be read as Int64.
std::int64_t IntegerOf(const tVariant& v) {
  return v.Kind() == tVariantKind::vkInteger ? v.AsInteger() : v.AsInt64();
}

// The aggregates of one source field over the rows of one group, gathered in one pass.
struct rAggregate {
  std::int64_t Rows = 0;
  tVariant Min, Max;       // null until a value comes
  bool AnySum = false;     // a value was added to the sum
  bool IntegerSum = true;  // all values added so far were integers and did not overflow
  std::int64_t ISum = 0;
  double DSum = 0;
  double Mean = 0, M2 = 0;  // running mean and squared deviations of all rows (nulls as 0)

  void Add(const tVariant& v, bool minMax, bool numeric, bool sd, const rLocaleInfo& li) {
    // Counts null rows too, and must come first because the running mean divides by it.
    ++Rows;
    if (!v.IsVoid()) {
      if (minMax) {
        // Strict comparison, so the first of several equal values is kept.
        if (Min.IsVoid() || CompareVariants(v, Min, li) < 0) Min = v;
        if (Max.IsVoid() || CompareVariants(v, Max, li) > 0) Max = v;
      }
      if (numeric) {
        AnySum = true;
        std::int64_t r = 0;
        // The sum goes to r first, so an overflow leaves ISum intact for the switch to double.
        if (IntegerSum && IsIntegerKind(v.Kind()) && !__builtin_add_overflow(ISum, IntegerOf(v), &r)) {
          ISum = r;
        } else {
          // Carries the integer sum over once. For 2, 3, 0.5 ISum is 5, DSum starts at 5.0 and
          // ends at 5.5; later integers also go to DSum, since IntegerSum stays false.
          if (IntegerSum) DSum = static_cast<double>(ISum);
          IntegerSum = false;
          DSum += VariantToDouble(v, li);
        }
      }
    }
    if (sd) {
      const double x = VariantToDouble(v, li);  // raises for a text that is no number
      // Running variance without storing the values: d uses the mean before the update and the
      // second factor the mean after it. For 2, 4, 6 the mean goes 2, 3, 4 and M2 goes 0, 2, 8.
      const double d = x - Mean;
      Mean += d / static_cast<double>(Rows);
      M2 += d * (x - Mean);
    }
  }
  tVariant Sum() const {
    // A group with nothing but nulls has the sum null, not 0.
    if (!AnySum) return tVariant::Null();
    return IntegerSum ? tVariant(ISum) : tVariant(DSum);
  }
};

// The aggregate columns of a grouping, gathered row by row: one accumulator per source field,
// shared by its functions.
class tAggregator {
 public:
  // Keeps references to ff, the source and its locale, so all three must outlive the aggregator.
  // Functions on the same source field share one plan, and the value is read once per row however
  // many of them there are.
  tAggregator(const tGroupFuncFields& ff, const tTabrixListBase& source)
      : fFuncs(ff), fSource(source), fLi(source.Locale()) {
    for (std::int32_t j = 0; j < ff.Count(); ++j) {
      const TTabrixFieldInfo* src = ff[j].fSourcefield;
      auto it = std::find_if(fPlans.begin(), fPlans.end(), [&](const rPlan& p) { return p.Field == src; });
      if (it == fPlans.end()) {
        const TTabrixFieldTypes type = src->FieldType();
        fPlans.push_back(
            {src, src->Col().ToIdx(), type == TTabrixFieldTypes::aInteger || type == TTabrixFieldTypes::aFloat});
        // Taken anew because push_back may have moved the vector and invalidated it.
        it = fPlans.end() - 1;
      }
      const TTabrixGroupFunction f = ff[j].GroupFunction;
      it->MinMax |= f == TTabrixGroupFunction::afMin || f == TTabrixGroupFunction::afMax;
      // A sum or average on a non-numeric field sets no flag, so it alone does not cause the field
      // to be read.
      it->Sum |= it->Numeric && (f == TTabrixGroupFunction::afSum || f == TTabrixGroupFunction::afAvg);
      it->SD |= f == TTabrixGroupFunction::afSD;
      fPlanOf.push_back(static_cast<std::size_t>(it - fPlans.begin()));
    }
    // Fields whose functions need no values (count, custom) are not read.
    fPlans.erase(
        std::remove_if(fPlans.begin(), fPlans.end(), [](const rPlan& p) { return !p.MinMax && !p.Sum && !p.SD; }),
        fPlans.end());
    for (std::int32_t j = 0; j < ff.Count(); ++j) {
      auto it =
          std::find_if(fPlans.begin(), fPlans.end(), [&](const rPlan& p) { return p.Field == ff[j].fSourcefield; });
      // Erasing plans shifted the positions stored in the first loop, so they are looked up again
      // by field. Columns whose plan is gone get kNone.
      fPlanOf[static_cast<std::size_t>(j)] = it == fPlans.end() ? kNone : static_cast<std::size_t>(it - fPlans.begin());
    }
    fAcc.resize(fPlans.size());
  }

  void AddRow(std::int64_t row) {
    for (std::size_t p = 0; p < fPlans.size(); ++p) {
      const rPlan& plan = fPlans[p];
      fAcc[p].Add(fSource.GetValue(row, plan.Idx), plan.MinMax, plan.Sum, plan.SD, fLi);
    }
  }

  // The aggregates of the rows added since the last call, for a group of rows rows.
  std::vector<tVariant> Finish(std::int64_t rows) {
    // Everything starts as null. Custom functions, and sums or averages of non-numeric fields,
    // stay that way.
    std::vector<tVariant> out(static_cast<std::size_t>(fFuncs.Count()), tVariant::Null());
    for (std::int32_t j = 0; j < fFuncs.Count(); ++j) {
      const std::size_t p = fPlanOf[static_cast<std::size_t>(j)];
      const bool numeric = p != kNone && fPlans[p].Numeric;
      // Stands in when a column has no plan, so that agg is always bound to something; a count
      // takes its result from rows alone.
      static const rAggregate kNoValues;
      const rAggregate& agg = p != kNone ? fAcc[p] : kNoValues;
      tVariant& v = out[static_cast<std::size_t>(j)];
      switch (fFuncs[j].GroupFunction) {
        case TTabrixGroupFunction::afCount:
          v = rows;
          break;
        case TTabrixGroupFunction::afMin:
          v = agg.Min;
          break;
        case TTabrixGroupFunction::afMax:
          v = agg.Max;
          break;
        case TTabrixGroupFunction::afSum:
          if (numeric) v = agg.Sum();
          break;
        case TTabrixGroupFunction::afAvg:
          if (numeric) {
            const tVariant sum = agg.Sum();
            const double total = sum.IsNull() ? 0.0 : VariantToDouble(sum, fLi);
            // Nulls count as rows: 10, null, 20 gives 30 / 3 = 10. With only nulls the average is
            // 0.0, although the sum is null.
            v = rows > 0 ? total / static_cast<double>(rows) : 0.0;
          }
          break;
        case TTabrixGroupFunction::afSD:
          // Sample deviation, dividing by rows - 1: for 2, 4, 6 M2 is 8, so the result is sqrt(8 /
          // 2) = 2. A single row gives 0.0 and avoids dividing by zero.
          v = rows > 1 ? std::sqrt(agg.M2 / static_cast<double>(rows - 1)) : 0.0;
          break;
        case TTabrixGroupFunction::afCust:
          break;
      }
    }
    // The accumulators are shared by successive groups, so they must be empty before the next
    // group's first row is added.
    std::fill(fAcc.begin(), fAcc.end(), rAggregate{});
    return out;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct rPlan {
    const TTabrixFieldInfo* Field;
    std::int64_t Idx;
    bool Numeric;
    bool MinMax = false, Sum = false, SD = false;
  };
  const tGroupFuncFields& fFuncs;
  const tTabrixListBase& fSource;
  const rLocaleInfo& fLi;
  std::vector<rPlan> fPlans;
  std::vector<std::size_t> fPlanOf;  // the plan of each aggregate column, kNone without
  std::vector<rAggregate> fAcc;      // one per plan
};

}  // namespace

// ---------------------------------------------------------------- tGroupEntryList

tTabrixListBase* tGroupEntryList::Source() const {
  // Asked of the group list each time, not stored, so entry lists follow whatever source the group
  // list has.
  return fGroupList ? fGroupList->SourceList() : nullptr;
}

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
  // Reading outside the group gives null, whereas SetValue raises for the same row.
  if (!s || Row < 0 || Row >= Count()) return tVariant::Null();
  return s->GetValue(GetAbsIdx(Row), idx);
}

void tGroupEntryList::SetValue(std::int64_t Row, std::int64_t idx, const tVariant& Value) {
  // Range check and translation in one; raises before anything is written. The value lands in the
  // source row, and nothing here regroups if it was a key.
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
  // Both flags are ignored. The copy has its own ranges but reads through the same group list and
  // source.
  auto c = std::make_unique<tGroupEntryList>(fGroupList);
  c->fRefs = fRefs;
  c->fEinzeln = fEinzeln;
  c->SetCount(Count());
  return c;
}

void tGroupEntryList::Assign(const tGroupEntryList& From) {
  // Ranges are row numbers of one source and would point to unrelated rows under another group
  // list.
  if (From.fGroupList != fGroupList) throw tTabrixError("GroupEntryList.Assign error: GroupList differs!");
  fRefs = From.fRefs;
  fEinzeln = From.fEinzeln;
  SetCount(From.Count());
}

// Appends the half-open source range [from, to); an empty one is ignored. A range that starts
// where the last one ended extends it. Adding (10, 13) and (20, 22) stores {10, 13, 0, 3} and {20,
// 22, 3, 5} and gives a count of 5.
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
  // AddRows appends ranges in rising fRelVon, which this search relies on. It finds the first
  // range starting after Row and steps back one. With {10, 13, 0, 3} and {20, 22, 3, 5}, row 4
  // falls in the second: 4 + 20 - 3 = 21.
  auto it =
      std::upper_bound(fRefs.begin(), fRefs.end(), Row, [](std::int64_t r, const rRefsR& x) { return r < x.fRelVon; });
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

tGroup::tGroup(tGroupList* aGroupList)
    : fGroupList(aGroupList), flList(std::make_unique<tGroupEntryList>(aGroupList)) {}

void tGroup::SetDetailInfo(TTabrixDetailInfoList& aDetailInfo) {
  aDetailInfo.Add("Details", true, TTabrixDetailTypes::aMasterDetail);
}

// Section 0 addresses the keys, section 1 the aggregates, and Field is the position within the
// section. Anything outside gives null.
tVariant tGroup::GetValue(std::int64_t idx) const {
  const rCol c = rCol::OfIdx(idx);
  if (!fGroupList || c.Field < 0) return tVariant::Null();
  const auto k = static_cast<std::size_t>(c.Field);
  if (c.Section == 0) {
    const auto& keys = fGroupList->GroupFieldIdx();
    if (k >= keys.size() || flList->Count() == 0 || !fGroupList->SourceList()) return tVariant::Null();
    // The first row speaks for the group, as all its rows were compared with it.
    return fGroupList->SourceList()->GetValue(flList->GetAbsIdx(0), keys[k]);
  }
  if (c.Section == 1 && k < fFuncValue.size()) return fFuncValue[k];
  return tVariant::Null();
}

tTabrixListBase* tGroup::GetDetail(std::int16_t) const {
  // The group keeps ownership; the pointer is valid only as long as the group lives.
  return flList.get();
}

// ---------------------------------------------------------------- tGroupList

tGroupList::tGroupList()
    : fGroupFields(std::make_unique<TTabrixFieldInfoList>(true)), fFuncFields(std::make_unique<tGroupFuncFields>()) {}

tGroupList::~tGroupList() {
  // Done here and not left to the base class, because the groups point back to this list, whose
  // own members are gone once this destructor has ended.
  ClearData();
}

void tGroupList::doCreate() {
  tTabrixObjectList<tGroup>::doCreate();
  if (!fFuncFields) fFuncFields = std::make_unique<tGroupFuncFields>();
}

std::string tGroupList::GroupFuncName(const std::string& Displayname, TTabrixGroupFunction f) {
  // Indexed by the enum's numeric value, so the order must follow TTabrixGroupFunction.
  static const char* const kShort[] = {"Count", "Min", "Max", "Sum", "AVG", "SD", "Cust"};
  return Displayname + "_" + kShort[static_cast<std::size_t>(f)];
}

std::unique_ptr<tGroup> tGroupList::NewGroup() {
  return std::make_unique<tGroup>(this);
}

// Also changes the source: its previous sort indexes are lost, even when there are no grouping
// fields.
void tGroupList::Prepare() {
  fGroupFields = std::make_unique<TTabrixFieldInfoList>(true);
  fFuncFields->ClearData();
  fGroupIdx.clear();
  TTabrixFieldInfoList* fi = fSourceList ? fSourceList->FieldInfo() : nullptr;
  if (!fi) return;
  for (TTabrixFieldInfo* f : fi->FieldsOfGroup()) {
    // Refers to the source's own field object, so the sort index set below takes effect in the
    // source. fGroupIdx gets the matching column in the same order, which tGroup::GetValue uses
    // for the keys.
    fGroupFields->AddRef(f);
    fGroupIdx.push_back(f->Col().ToIdx());
  }
  for (TTabrixFieldInfo* f : fi->FieldsOfVisible()) {
    for (TTabrixGroupFunction fn : kAllGroupFunctions) {
      // The order of these entries is the order of fFuncValue in each group and of the aggregate
      // columns in BuildFieldInfo.
      if (f->GroupFuncs().Contains(fn)) fFuncFields->Add(f, fn);
    }
  }
  // The grouping fields become the source's sort order.
  for (TTabrixFieldInfo* f : *fi) f->SetSortIndex(-1);
  std::int32_t i = 0;
  for (TTabrixFieldInfo* f : *fGroupFields) f->SetSortIndex(i++);
}

void tGroupList::Group(tTabrixListBase* aSourceList, bool doSort) {
  // Comes before the source changes, since the old groups read their rows through fSourceList.
  ClearData();
  fSourceList = aSourceList;
  Prepare();
  BuildFieldInfo();
  // Tested only after the columns are built, so an empty source still yields a described, empty
  // list.
  if (!fSourceList || fGroupIdx.empty() || fSourceList->Count() <= 0) return;
  // Only neighbouring rows are joined, so without sorting the caller must supply rows in key
  // order: keys A, B, A would give three groups.
  if (doSort) fSourceList->ApplyFieldListSorting(0);
  // Turns on the key cache of CompareRows, with -1 for no row yet. Set after sorting, which
  // changes what a row number refers to.
  fKeys = {true, -1, {}};
  try {
    // Each row's aggregate values are read right after its keys, while its record is in
    // the cache (the rows of a sorted source lie anywhere in memory).
    tAggregator agg(*fFuncFields, *fSourceList);
    auto close = [&](std::int64_t from, std::int64_t to) {
      std::unique_ptr<tGroup> g = NewGroup();
      g->flList->AddRows(from, to);
      g->fFuncValue = agg.Finish(to - from);
      // Ownership is given up only after Add returns; if Add throws, g still frees the group.
      Add(g.get());
      g.release();  // owned by the list
    };
    const std::int64_t n = fSourceList->Count();
    std::int64_t a = 0;
    agg.AddRow(0);
    for (std::int64_t i = 1; i < n; ++i) {
      // Compared before row i is added, so a closing group gets its own values only. For keys A,
      // A, B row 2 closes (0, 2) and opens the next group.
      if (CompareRows(i, a) != 0) {
        close(a, i);
        a = i;
      }
      agg.AddRow(i);
    }
    // No later row closes the last group, so it is done here.
    close(a, n);
  } catch (...) {
    fKeys = {};
    ClearData();  // no half-grouped list
    throw;
  }
  fKeys = {};
}

// Returns -1, 0 or 1 by the first key that differs. Needs fSourceList to be set. Outside grouping
// both rows are read fresh on each call.
int tGroupList::CompareRows(std::int64_t rowA, std::int64_t rowB) const {
  const rLocaleInfo& li = fSourceList->Locale();
  // While grouping, rowB is the first row of the current group for many rows in a row: its
  // keys are read once.
  const bool keep = fKeys.Active;
  if (keep && fKeys.Row != rowB) {
    fKeys.Values.clear();
    for (std::int64_t idx : fGroupIdx) fKeys.Values.push_back(fSourceList->GetValue(rowB, idx));
    // Set last, so a read that throws does not leave a half-filled cache marked as valid.
    fKeys.Row = rowB;
  }
  for (std::size_t j = 0; j < fGroupIdx.size(); ++j) {
    try {
      const tVariant a = fSourceList->GetValue(rowA, fGroupIdx[j]);
      const int c = keep ? CompareVariants(a, fKeys.Values[j], li)
                         : CompareVariants(a, fSourceList->GetValue(rowB, fGroupIdx[j]), li);
      if (c) return c > 0 ? 1 : -1;
    } catch (const tTabrixConvertError&) {
      // Values that do not compare do not split a group.
    }
  }
  return 0;
}

void tGroupList::BuildFieldInfo() {
  TTabrixFieldInfoList& fl = *FieldInfo();
  fl.ClearData();
  auto cloneOf = [](const TTabrixFieldInfo& f, std::int16_t section) {
    // Works on a clone because the source still needs its own sort and group settings; the copy
    // starts without them.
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
    // A count is an integer whatever the source field holds, even text.
    if (ff->GroupFunction == TTabrixGroupFunction::afCount) {
      c->SetFieldType(TTabrixFieldTypes::aInteger);
      c->SetFormat(1);
    } else if (ff->GroupFunction == TTabrixGroupFunction::afSD) {
      c->SetFieldType(TTabrixFieldTypes::aFloat);
      c->SetFormat(1);
    }
    // The field list takes ownership of the column; the entry keeps only a link to it.
    ff->GroupField = fl.Add(std::move(c));
  }
}

}  // namespace velmora::tabrix
