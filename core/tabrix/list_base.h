#pragma once

// The abstract Tabrix list that every view of a table works through, and tTabrixListRep,
// the base of the typed record lists.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tabrix/detail_info.h"
#include "tabrix/field_info.h"
#include "tabrix/list_filter.h"
#include "tabrix/locale_info.h"
#include "tabrix/tabrix_types.h"
#include "tabrix/variant.h"

namespace velmora::tabrix {

class tTabrixListBase {
 public:
  // Concrete lists call doCreate at the end of their constructor (virtual calls reach only
  // the classes constructed so far).
  tTabrixListBase() = default;
  // Frees the field list, then the detail list (unless shared with the list cloned from).
  virtual ~tTabrixListBase();
  tTabrixListBase(const tTabrixListBase&) = delete;
  tTabrixListBase& operator=(const tTabrixListBase&) = delete;

  // Stores the filter text (the typed lists parse and apply it).
  virtual void SetFilter(const std::string& Value);
  // Makes the detail list, then the field list.
  virtual void doCreate();
  // The field and detail lists (owned, or borrowed from the list this one was cloned from).
  virtual TTabrixFieldInfoList* GetFieldInfo() const { return fFieldInfo; }
  virtual TTabrixDetailInfoList* GetDetailInfo() const { return fDetailInfo; }
  // Makes an empty detail list; frees it.
  virtual void CreateDetailInfo();
  virtual void FreeDetailInfo();
  // Empties an existing field list or makes an empty one; frees it.
  virtual void CreateFieldInfo();
  virtual void FreeFieldInfo();
  // The number of records the list reports.
  virtual void SetCount(std::int64_t n) { fRecordCount = n; }
  virtual std::int64_t GetCount() const { return fRecordCount; }
  // The base ignores a name; its name is the class name without its first letter.
  virtual void SetListName(const std::string& Value);
  virtual std::string GetListName() const;
  // Clear forgets all rows without freeing the records; ClearData frees them, then clears.
  virtual void Clear() = 0;
  virtual void ClearData() = 0;
  // Writes and reads field idx of the record at Row.
  virtual void SetValue(std::int64_t Row, std::int64_t idx, const tVariant& Value) = 0;
  virtual tVariant GetValue(std::int64_t Row, std::int64_t idx) const = 0;
  // The record shown at Row, for lists of record objects (tTabrixObjectList); else nullptr.
  virtual const tTabrixObjectBase* ObjectAt(std::int64_t) const { return nullptr; }
  // The detail list Detailidx of the record at Row (owned by the record), or nullptr.
  virtual tTabrixListBase* GetDetail(std::int64_t Row, std::int16_t Detailidx) const = 0;
  // Sorts by the sort fields of the field list from sort position SkipFields on.
  virtual void ApplyFieldListSorting(std::int64_t SkipFields) = 0;
  // Sorts with the list's own comparer (object lists: by address without one).
  virtual void Sort() = 0;
  // A new empty list of the same kind whose field and detail lists are the same objects
  // (shared: the clone does not free them, and must not outlive this list) or clones.
  virtual std::unique_ptr<tTabrixListBase> Clone(bool reUseFieldInfo, bool reUseDetailInfo) const;

  // The class name, as the list's default name is made from it ("tFileEntries").
  virtual std::string ClassName() const { return "tTabrixListBase"; }

  // Properties.
  const std::string& Filter() const { return fFilter; }
  std::int64_t Count() const { return GetCount(); }
  TTabrixFieldInfoList* FieldInfo() const { return GetFieldInfo(); }
  TTabrixDetailInfoList* DetailInfo() const { return GetDetailInfo(); }
  std::string ListName() const { return GetListName(); }
  const tOnLog& OnLog() const { return fOnLog; }
  void SetOnLog(tOnLog v) { fOnLog = std::move(v); }
  std::int32_t Tag() const { return fTag; }
  void SetTag(std::int32_t v) { fTag = v; }
  void log(const std::string& s) const;

  // The locale that value comparisons (sorting, filtering) convert texts with.
  const rLocaleInfo& Locale() const { return fLocale ? *fLocale : rLocaleInfo::Default(); }
  void SetLocale(const rLocaleInfo* li) { fLocale = li; }  // borrowed; nullptr for the default
  // The factory SetFilter parses expressions with: the list's own, else the default.
  void SetFilterFactory(tTabrixFilterFactory f) { fFilterFactory = std::move(f); }
  const tTabrixFilterFactory& FilterFactory() const;

  tTabrixModifyOptions ModOpt;

 protected:
  // For Clone: use another list's field and detail lists (borrowed) or clones of them.
  void TakeInfosFrom(const tTabrixListBase& from, bool reUseFieldInfo, bool reUseDetailInfo);

  tOnLog fOnLog;
  std::int32_t fTag = 0;
  std::int64_t fRecordCount = 0;
  TTabrixDetailInfoList* fDetailInfo = nullptr;  // points to fOwnedDetailInfo, or borrowed
  TTabrixFieldInfoList* fFieldInfo = nullptr;    // points to fOwnedFieldInfo, or borrowed
  std::string fFilter;

 private:
  std::unique_ptr<TTabrixDetailInfoList> fOwnedDetailInfo;
  std::unique_ptr<TTabrixFieldInfoList> fOwnedFieldInfo;
  const rLocaleInfo* fLocale = nullptr;
  tTabrixFilterFactory fFilterFactory;
};

class tTabrixListRep : public tTabrixListBase {
 public:
  static constexpr std::size_t kMaxListName = 100;

  void SetCount(std::int64_t n) override;
  // Stores the name, cut to 100 characters.
  void SetListName(const std::string& Value) override;
  // The stored name; until one is set, the class name without its first letter, cut to 100.
  std::string GetListName() const override;
  std::string ClassName() const override { return "tTabrixListRep"; }
  // The number of records last set through SetCount.
  std::int64_t LastSetCount() const { return fLastSetCount; }

  // Appends a new empty record; inserts one before row; removes the record at row and frees it.
  virtual void AppendRecord() = 0;
  virtual void InsertRecord(std::int64_t row) = 0;
  virtual void DeleteRecord(std::int64_t row) = 0;
  // Appends the record row of another list of the same record class by reference.
  virtual void AddByRef(tTabrixListRep& source, std::int64_t row);

 private:
  std::optional<std::string> fListName;
  std::int64_t fLastSetCount = 0;
};

// The first max characters (code points) of the UTF-8 text s.
std::string CutChars(const std::string& s, std::size_t max);

}  // namespace velmora::tabrix
