#pragma once

// tTabrixObjectList<T>: the one typed record list. It stores records of one record class T
// and implements the Tabrix list interface on them: row operations, sorting by the field
// list, binary search with a reusable search record, and a filtered view.
//
// Ownership: the list owns its records. ClearData and DeleteRecord free them; Clear, Delete,
// SetCount and the filter only drop references; the destructor frees none (call ClearData
// first). A list filled with records of another list (AddByRef, Add) must therefore be
// emptied with Clear. While a filter is set, fList is the view and fListBeforeFilter the full
// list; every record of the view is also in the full list, so records added to the view stay
// in the list when the filter ends and records freed through the view leave the full list too.

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "tabrix/list_base.h"
#include "tabrix/object_base.h"
#include "tabrix/text_compare.h"

namespace velmora::tabrix {

// An entry of a sort by the field list: the first two keys and the row (see
// ApplyFieldListSorting); without a second key, Key2 takes no room.
struct tNoSortKey {};
template <class TKey, class TKey2>
struct tSortEntry {
  TKey Key;
  [[no_unique_address]] TKey2 Key2;
  std::size_t Row;
};

template <class T>
class tTabrixObjectList : public tTabrixListRep {
  static_assert(std::is_base_of_v<tTabrixObjectBase, T>, "records derive from tTabrixObjectBase");

 public:
  // Negative, zero or positive as a sorts before, equal to or after b.
  using tComparer = std::function<int(const T* a, const T* b)>;

  tTabrixObjectList() { doCreate(); }
  explicit tTabrixObjectList(tComparer AComparer) : fComparer(std::move(AComparer)) { doCreate(); }
  // Holds the references of the collection (which keeps its records).
  explicit tTabrixObjectList(const std::vector<T*>& Collection) : fList(Collection) {
    doCreate();
    SyncCount();
  }
  ~tTabrixObjectList() override {
    fSearchee.reset();
    DropFilterView();
  }

  std::string ClassName() const override { return "tTabrixObjectList<" + T::ClassName() + ">"; }

  // ---- list interface

  // Stores the text and drops the previous view. A non-empty text is parsed by the filter
  // factory (parse errors propagate, the list then shows all records and Filter holds the
  // text); the view holds the records, in list order, that the filter accepts.
  void SetFilter(const std::string& Value) override {
    tTabrixListRep::SetFilter(Value);
    DropFilterView();
    SyncCount();
    if (Value.empty()) return;
    const tTabrixFilterFactory& factory = FilterFactory();
    if (!factory) throw tTabrixError("Kein Auswerter f\xC3\xBCr Filter vorhanden");
    std::unique_ptr<tTabrixRecordFilter> filter = factory(*this, Value);
    std::vector<T*> view;
    constexpr std::size_t kBatch = 128;
    const tTabrixObjectBase* batch[kBatch];
    char accepted[kBatch];
    for (std::size_t i = 0; i < fList.size(); i += kBatch) {
      const std::size_t m = std::min(kBatch, fList.size() - i);
      for (std::size_t k = 0; k < m; ++k) batch[k] = fList[i + k];
      filter->EvaluateMany(batch, m, accepted);
      for (std::size_t k = 0; k < m; ++k)
        if (accepted[k]) view.push_back(fList[i + k]);
    }
    fListBeforeFilter = std::move(fList);
    fList = std::move(view);
    SyncCount();
  }
  bool Filtered() const { return fListBeforeFilter.has_value(); }

  void CreateDetailInfo() override {
    tTabrixListRep::CreateDetailInfo();
    T::SetDetailInfo(*GetDetailInfo());
  }
  void CreateFieldInfo() override {
    tTabrixListRep::CreateFieldInfo();
    T::SetFieldInfo(*GetFieldInfo(), 0, "");
  }

  // Cuts the list to n entries (records not freed) or grows it with empty entries (nullptr,
  // whose cells are null).
  void SetCount(std::int64_t n) override {
    if (n < 0) throw std::out_of_range("Row nicht zul\xC3\xA4ssig!");
    const auto size = static_cast<std::size_t>(n);
    if (size < fList.size()) {
      ForgetInFull(fList.begin() + static_cast<std::ptrdiff_t>(size), fList.end());
      fList.resize(size);
    } else {
      fList.resize(size, nullptr);
    }
    tTabrixListRep::SetCount(n);
  }

  void Clear() override {
    fList.clear();
    if (fListBeforeFilter) fListBeforeFilter->clear();
    SyncCount();
  }
  // Frees every record once (also one referenced twice), then Clear.
  void ClearData() override {
    std::unordered_set<T*> freed;
    for (T* r : fListBeforeFilter ? *fListBeforeFilter : fList) {
      if (r && freed.insert(r).second) delete r;
    }
    Clear();
  }

  // Raises "Row nicht zulässig!" where there is no record.
  void SetValue(std::int64_t Row, std::int64_t idx, const tVariant& Value) override {
    T* r = GetItem(Row);
    if (!r) RowError();
    r->SetValue(idx, Value);
  }
  // Null where there is no record.
  tVariant GetValue(std::int64_t Row, std::int64_t idx) const override {
    const T* r = GetItem(Row);
    return r ? r->GetValue(idx) : tVariant::Null();
  }
  const tTabrixObjectBase* ObjectAt(std::int64_t Row) const override { return GetItem(Row); }
  tTabrixListBase* GetDetail(std::int64_t Row, std::int16_t Detailidx) const override {
    const T* r = GetItem(Row);
    return r ? r->GetDetail(Detailidx) : nullptr;
  }

  // Sorts by the fields whose SortIndex runs SkipFields, SkipFields + 1, … (up to the first
  // number no field carries), each ascending or descending, comparing cell values with
  // CompareVariants. Each record's values are read once. A comparison that raises leaves
  // the order as it was.
  void ApplyFieldListSorting(std::int64_t SkipFields) override {
    fSortFieldIdx.clear();
    fSortFieldDesc.clear();
    if (const TTabrixFieldInfoList* fi = GetFieldInfo()) {
      for (std::int64_t s = SkipFields;; ++s) {
        auto it = std::find_if(fi->begin(), fi->end(), [&](const TTabrixFieldInfo* f) { return f->SortIndex() == s; });
        if (it == fi->end()) break;
        fSortFieldIdx.push_back((*it)->Col().ToIdx());
        fSortFieldDesc.push_back((*it)->SortOrderdesc());
      }
    }
    if (fSortFieldIdx.empty()) return;
    const std::size_t n = fList.size(), k = fSortFieldIdx.size();
    const std::size_t m = k > 2 ? k - 2 : 0;      // keys looked up on ties
    std::vector<tVariant> firsts, seconds, more;  // more: keys 3..k of row i at (i * m)
    firsts.reserve(n);
    if (k > 1) seconds.reserve(n);
    more.reserve(n * m);
    for (const T* r : fList) {
      auto key = [&](std::size_t j) { return r ? r->GetValue(fSortFieldIdx[j]) : tVariant::Null(); };
      firsts.push_back(key(0));
      if (k > 1) seconds.push_back(key(1));
      for (std::size_t j = 2; j < k; ++j) more.push_back(key(j));
    }
    const rLocaleInfo& li = Locale();
    const bool desc = fSortFieldDesc[0];
    std::vector<T*> sorted;
    sorted.reserve(n);
    // The first two keys travel with their row through the sort, so that comparing reads the
    // entries in the order the sort walks them. Key is the first key's type, Key2 tVariant
    // or tNoSortKey.
    auto run = [&]<class Key, class Key2>(auto keyOf, auto compareFirst) {
      std::vector<tSortEntry<Key, Key2>> es;
      es.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<Key2, tVariant>) {
          es.push_back({keyOf(firsts[i]), std::move(seconds[i]), i});
        } else {
          es.push_back({keyOf(firsts[i]), {}, i});
        }
      }
      std::vector<tVariant>().swap(firsts);
      std::vector<tVariant>().swap(seconds);
      std::stable_sort(es.begin(), es.end(), [&](const auto& a, const auto& b) {
        int c = compareFirst(a.Key, b.Key);
        if (c) return desc ? c > 0 : c < 0;
        if constexpr (std::is_same_v<Key2, tVariant>) {
          c = CompareVariants(a.Key2, b.Key2, li);
          if (c) return fSortFieldDesc[1] ? c > 0 : c < 0;
        }
        for (std::size_t j = 2; j < k; ++j) {
          c = CompareVariants(more[a.Row * m + j - 2], more[b.Row * m + j - 2], li);
          if (c) return fSortFieldDesc[j] ? c > 0 : c < 0;
        }
        return false;
      });
      for (const auto& e : es) sorted.push_back(fList[e.Row]);
    };
    auto asVariant = [](tVariant& v) -> tVariant&& { return std::move(v); };
    auto compareVariants = [&](const tVariant& a, const tVariant& b) { return CompareVariants(a, b, li); };
    // Texts only, the common first key: sorted as texts, which CompareVariants compares with
    // CompareLocaleText, without a variant to look into and move at every step.
    auto asText = [](tVariant& v) { return v.AsString(); };
    auto compareTexts = [](const std::string& a, const std::string& b) { return CompareLocaleText(a, b); };
    const bool texts = std::all_of(firsts.begin(), firsts.end(), [](const tVariant& v) { return v.IsString(); });
    if (texts && k > 1) {
      run.template operator()<std::string, tVariant>(asText, compareTexts);
    } else if (texts) {
      run.template operator()<std::string, tNoSortKey>(asText, compareTexts);
    } else if (k > 1) {
      run.template operator()<tVariant, tVariant>(asVariant, compareVariants);
    } else {
      run.template operator()<tVariant, tNoSortKey>(asVariant, compareVariants);
    }
    fList = std::move(sorted);
  }
  void Sort() override { SortComp(fComparer); }
  // Sorts with the comparer (by address without one). Stable, and the list stays as it was
  // when the comparer raises.
  virtual void SortComp(const tComparer& AComparer) {
    std::vector<T*> sorted = fList;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const T* a, const T* b) { return Compare(AComparer, a, b) < 0; });
    fList = std::move(sorted);
  }

  std::unique_ptr<tTabrixListBase> Clone(bool reUseFieldInfo, bool reUseDetailInfo) const override {
    return CloneList(reUseFieldInfo, reUseDetailInfo);
  }
  // The same, typed. A shared field or detail list stays owned by this list.
  std::unique_ptr<tTabrixObjectList<T>> CloneList(bool reUseFieldInfo, bool reUseDetailInfo) const {
    auto c = std::make_unique<tTabrixObjectList<T>>(fComparer);
    c->TakeInfosFrom(*this, reUseFieldInfo, reUseDetailInfo);
    return c;
  }

  void AppendRecord() override { InsertNew(fList.size()); }
  void InsertRecord(std::int64_t row) override { InsertNew(CheckInsertRow(row)); }
  void DeleteRecord(std::int64_t row) override {
    T* r = GetItem(row);
    if (row < 0 || static_cast<std::size_t>(row) >= fList.size()) RowError();
    fList.erase(fList.begin() + row);
    ForgetInFull(&r, &r + 1);
    delete r;
    SyncCount();
  }
  // The source must be a tTabrixObjectList of the same record class.
  void AddByRef(tTabrixListRep& source, std::int64_t row) override {
    auto* src = dynamic_cast<tTabrixObjectList<T>*>(&source);
    if (!src) throw tTabrixError("AddByRef: " + source.ClassName() + " holds no records of " + T::ClassName());
    if (row < 0 || static_cast<std::size_t>(row) >= src->fList.size()) RowError();
    Add(src->fList[static_cast<std::size_t>(row)]);
  }

  // ---- hooks around every insertion of a record
  virtual void BeforeAdd(T*) {}
  virtual void AfterAdd(T*) {}

  // ---- typed access

  // nullptr where there is no record.
  T* GetItem(std::int64_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < fList.size() ? fList[static_cast<std::size_t>(index)]
                                                                        : nullptr;
  }
  // Replaces the entry (the old record is not freed), then AfterAdd.
  void SetItem(std::int64_t index, T* value) {
    if (index < 0 || static_cast<std::size_t>(index) >= fList.size()) RowError();
    T*& slot = fList[static_cast<std::size_t>(index)];
    if (fListBeforeFilter) {
      auto it = std::find(fListBeforeFilter->begin(), fListBeforeFilter->end(), slot);
      if (it != fListBeforeFilter->end())
        *it = value;
      else
        fListBeforeFilter->push_back(value);
    }
    slot = value;
    AfterAdd(value);
  }
  T* First() const { return fList.empty() ? nullptr : fList.front(); }
  T* Last() const { return fList.empty() ? nullptr : fList.back(); }
  void Add(T* Value) { InsertAt(fList.size(), Value); }
  void Insert(std::int64_t Index, T* Value) { InsertAt(CheckInsertRow(Index), Value); }
  // Removes the entry; the record is not freed and no longer belongs to the list.
  void Delete(std::int64_t Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= fList.size()) RowError();
    T* r = fList[static_cast<std::size_t>(Index)];
    fList.erase(fList.begin() + Index);
    ForgetInFull(&r, &r + 1);
    SyncCount();
  }
  void AddRange(const tTabrixObjectList<T>& Collection) {
    const std::vector<T*> items = Collection.fList;  // Collection may be this list
    for (T* r : items) Add(r);
  }

  // Whether a record equal to aSearchee exists; Index is the first equal record or where
  // aSearchee would be inserted. fList must be sorted by the comparer.
  bool BinarySearch(const T* aSearchee, std::int64_t& Index) const { return Search(aSearchee, Index, fComparer); }
  bool BinarySearch(std::int64_t& Index) { return Search(&Searchee(), Index, fComparer); }
  bool BinarySearch(std::int64_t& Index, const tComparer& AComparer) { return Search(&Searchee(), Index, AComparer); }
  // Scratch record for BinarySearch, created on first use, owned by the list.
  T& Searchee() {
    if (!fSearchee) fSearchee = std::make_unique<T>();
    return *fSearchee;
  }

  auto begin() const { return fList.begin(); }
  auto end() const { return fList.end(); }
  const std::vector<std::int64_t>& SortFieldIdx() const { return fSortFieldIdx; }
  const std::vector<bool>& SortFieldDesc() const { return fSortFieldDesc; }

 protected:
  std::vector<T*> fList;                             // the rows (the view while filtered)
  std::optional<std::vector<T*>> fListBeforeFilter;  // the full list while filtered
  std::unique_ptr<T> fSearchee;                      // owned
  std::vector<std::int64_t> fSortFieldIdx;
  std::vector<bool> fSortFieldDesc;
  tComparer fComparer;

 private:
  [[noreturn]] static void RowError() { throw std::out_of_range("Row nicht zul\xC3\xA4ssig!"); }

  void SyncCount() { tTabrixListRep::SetCount(static_cast<std::int64_t>(fList.size())); }

  std::size_t CheckInsertRow(std::int64_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) > fList.size()) RowError();
    return static_cast<std::size_t>(row);
  }

  void DropFilterView() {
    if (!fListBeforeFilter) return;
    fList = std::move(*fListBeforeFilter);
    fListBeforeFilter.reset();
  }

  // Inserts into the view before position pos and into the full list before the view's
  // record there (at the end when pos is the end).
  void InsertAt(std::size_t pos, T* Value) {
    if (fListBeforeFilter) {
      auto& full = *fListBeforeFilter;
      auto at = pos < fList.size() ? std::find(full.begin(), full.end(), fList[pos]) : full.end();
      full.insert(at, Value);
    }
    fList.insert(fList.begin() + static_cast<std::ptrdiff_t>(pos), Value);
    AfterAdd(Value);
    SyncCount();
  }

  void InsertNew(std::size_t pos) {
    auto r = std::make_unique<T>();
    BeforeAdd(r.get());
    // Room for one more, so that inserting cannot fail once the record is released; growing
    // geometrically keeps appending a million records linear.
    ReserveOneMore(fList);
    if (fListBeforeFilter) ReserveOneMore(*fListBeforeFilter);
    InsertAt(pos, r.release());  // owned by the list from here on
  }

  static void ReserveOneMore(std::vector<T*>& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(16, v.capacity() * 2));
  }

  // Removes one reference to each of the records from the full list while filtered.
  template <class It>
  void ForgetInFull(It first, It last) {
    if (!fListBeforeFilter) return;
    auto& full = *fListBeforeFilter;
    for (It i = first; i != last; ++i) {
      if (!*i) continue;
      auto it = std::find(full.begin(), full.end(), *i);
      if (it != full.end()) full.erase(it);
    }
  }

  static int Compare(const tComparer& c, const T* a, const T* b) {
    if (c) return c(a, b);
    return std::less<const T*>()(a, b) ? -1 : std::less<const T*>()(b, a) ? 1 : 0;
  }

  bool Search(const T* s, std::int64_t& Index, const tComparer& c) const {
    auto it =
        std::lower_bound(fList.begin(), fList.end(), s, [&](const T* a, const T* b) { return Compare(c, a, b) < 0; });
    Index = it - fList.begin();
    return it != fList.end() && Compare(c, *it, s) == 0;
  }
};

}  // namespace velmora::tabrix
