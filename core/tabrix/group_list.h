#pragma once

// Grouping a Tabrix list: the group list with one record per group (the grouping fields'
// values followed by the chosen aggregates), its groups, and each group's member rows as a
// list that refers to ranges of rows of the sorted source list. No source record is copied.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tabrix/field_info.h"
#include "tabrix/object_base.h"
#include "tabrix/object_list.h"

namespace velmora::tabrix {

class tGroupList;

// One range of source rows and where it stands in its entry list.
struct rRefsR {
  std::int64_t fIdxVon = 0;  // first source row
  std::int64_t fIdxBis = 0;  // source row after the last one
  std::int64_t fRelVon = 0;  // entry list row of the first row
  std::int64_t fRelBis = 0;  // entry list row after the last one
};

// The member rows of one group. Its fields and details are those of the group list's source
// list; values are read from and written to the source.
class tGroupEntryList : public tTabrixListBase {
 public:
  // aGroupList is borrowed (it owns the group that owns this list).
  explicit tGroupEntryList(tGroupList* aGroupList) : fGroupList(aGroupList) {}

  std::string ClassName() const override { return "tGroupEntryList"; }
  TTabrixFieldInfoList* GetFieldInfo() const override;
  TTabrixDetailInfoList* GetDetailInfo() const override;
  // No lists of its own.
  void CreateDetailInfo() override {}
  void FreeDetailInfo() override {}
  void CreateFieldInfo() override {}
  void FreeFieldInfo() override {}

  // Empty the ranges.
  void Clear() override;
  void ClearData() override { Clear(); }
  // Null for a row outside the list.
  tVariant GetValue(std::int64_t Row, std::int64_t idx) const override;
  // Raises "Row nicht zulässig!" for a row outside the list.
  void SetValue(std::int64_t Row, std::int64_t idx, const tVariant& Value) override;
  tTabrixListBase* GetDetail(std::int64_t Row, std::int16_t Detailidx) const override;
  // Raises "ApplyFieldListSorting is not possible for tGroupEntryList."
  void ApplyFieldListSorting(std::int64_t SkipFields) override;
  // Does nothing: the rows keep the source's order.
  void Sort() override {}
  // Ranges and single-range flag copied; the clone belongs to the same group list.
  std::unique_ptr<tTabrixListBase> Clone(bool reUseFieldInfo, bool reUseDetailInfo) const override;
  // Copies ranges and count of another entry list of the same group list; raises
  // "GroupEntryList.Assign error: GroupList differs!" for another group list.
  void Assign(const tGroupEntryList& From);

  // Appends the source rows [from, to): extends the last range when it ends at from.
  void AddRows(std::int64_t from, std::int64_t to);
  // The source row of member row Row; raises "Row nicht zulässig!" for a row outside the list.
  std::int64_t GetAbsIdx(std::int64_t Row) const;

  const std::vector<rRefsR>& Refs() const { return fRefs; }
  tGroupList* GroupList() const { return fGroupList; }
  bool Einzeln() const { return fEinzeln; }

 private:
  tTabrixListBase* Source() const;

  std::vector<rRefsR> fRefs;  // ascending
  tGroupList* fGroupList;     // borrowed
  bool fEinzeln = false;      // exactly one range
};

// One aggregate column of a group list.
struct tGroupFuncField {
  TTabrixFieldInfo* fSourcefield = nullptr;  // of the source list (borrowed)
  TTabrixFieldInfo* GroupField = nullptr;    // of the group list, showing the aggregate (borrowed)
  TTabrixGroupFunction GroupFunction = TTabrixGroupFunction::afCount;
  bool visible = true;

  std::string Caption() const { return GroupField ? GroupField->DisplayName() : std::string(); }
};

// The aggregate columns of a group list (owned).
class tGroupFuncFields {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(fItems.size()); }
  tGroupFuncField& operator[](std::int32_t i) const { return *fItems.at(static_cast<std::size_t>(i)); }
  tGroupFuncField& Add(TTabrixFieldInfo* aSourcefield, TTabrixGroupFunction f);
  void ClearData() { fItems.clear(); }
  std::int32_t VisibleCount() const;
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

 private:
  std::vector<std::unique_ptr<tGroupFuncField>> fItems;
};

// One group: its key values are those of its first member row, its aggregates are computed
// once when the list is grouped.
class tGroup : public tTabrixObjectBase {
 public:
  explicit tGroup(tGroupList* aGroupList = nullptr);

  static std::string ClassName() { return "tGroup"; }
  // One detail "Details" (master-detail, default).
  static void SetDetailInfo(TTabrixDetailInfoList& aDetailInfo);
  // Section 0, field k: grouping field k in the first member row; section 1, field k:
  // aggregate k; null for anything else.
  tVariant GetValue(std::int64_t idx) const override;
  // The member rows, for every detail number.
  tTabrixListBase* GetDetail(std::int16_t Detailidx) const override;

  tGroupEntryList& List() const { return *flList; }
  const std::vector<tVariant>& FuncValues() const { return fFuncValue; }

 private:
  friend class tGroupList;
  tGroupList* fGroupList;                   // borrowed
  std::vector<tVariant> fFuncValue;         // one per aggregate column
  std::unique_ptr<tGroupEntryList> flList;  // owned
};

class tGroupList : public tTabrixObjectList<tGroup> {
 public:
  tGroupList();
  // Frees the groups.
  ~tGroupList() override;

  std::string ClassName() const override { return "tGroupList"; }
  void doCreate() override;

  // Groups aSourceList (borrowed; must outlive the groups) by its grouping fields: the
  // aggregate columns are taken from its visible fields, its sort order is replaced by the
  // grouping fields, it is sorted when doSort, and every run of rows with equal keys becomes
  // one group. The group list's field list is rebuilt.
  void Group(tTabrixListBase* aSourceList, bool doSort);
  // Display name, "_" and the function's short name ("Amount_Sum").
  static std::string GroupFuncName(const std::string& Displayname, TTabrixGroupFunction f);

  // A new group of this list (owned by the caller).
  virtual std::unique_ptr<tGroup> NewGroup();
  // Section 0: the grouping fields; section 1: the aggregate columns.
  virtual void BuildFieldInfo();
  // The first differing grouping field decides (-1/+1); a comparison that raises counts as
  // equal; 0 when all are equal.
  virtual int CompareRows(std::int64_t rowA, std::int64_t rowB) const;

  tTabrixListBase* SourceList() const { return fSourceList; }
  // The source's grouping fields in group order (refer to the source's fields).
  const TTabrixFieldInfoList& GroupFields() const { return *fGroupFields; }
  tGroupFuncFields& FuncFields() const { return *fFuncFields; }
  // The column indexes of the grouping fields in the source list, in group order.
  const std::vector<std::int64_t>& GroupFieldIdx() const { return fGroupIdx; }

 private:
  void Prepare();

  tTabrixListBase* fSourceList = nullptr;              // borrowed
  std::unique_ptr<TTabrixFieldInfoList> fGroupFields;  // RefOnly, made per grouping
  std::unique_ptr<tGroupFuncFields> fFuncFields;       // owned
  std::vector<std::int64_t> fGroupIdx;                 // column indexes of the grouping fields
  // The keys of one row, kept by CompareRows while Group runs (the source does not change then).
  struct rKeptKeys {
    bool Active = false;
    std::int64_t Row = -1;
    std::vector<tVariant> Values;
  };
  mutable rKeptKeys fKeys;
};

}  // namespace velmora::tabrix
