#pragma once

// Field infos: the description of one column of a Tabrix list and the user's choices for it
// (visibility, column order, sorting, grouping, aggregates), and the field lists that hold
// them and read and write them as a field layout stream.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tabrix/col.h"
#include "tabrix/format_class.h"
#include "tabrix/tabrix_types.h"
#include "tabrix/tagged_values.h"

namespace velmora::tabrix {

class TTabrixFieldInfo {
 public:
  // A display size of 0 takes the type's default width.
  TTabrixFieldInfo(std::string aDisplayName, TTabrixFieldTypes aFieldType, bool aDefaultVisible = true,
                   bool aEditable = false, std::int32_t aDisplaySize = 0, std::int32_t aSection = 0,
                   std::int32_t aFormat = 0, std::int32_t aFieldLength = 0, std::int32_t aFieldPrecision = 2,
                   std::string aAlias = {});
  virtual ~TTabrixFieldInfo() = default;
  TTabrixFieldInfo(const TTabrixFieldInfo&) = default;
  TTabrixFieldInfo& operator=(const TTabrixFieldInfo&) = default;

  // Same name, type, visibility, editability, size, column and user choices; alias, length
  // and precision take their defaults (empty, 0, 2); no ColObj.
  std::unique_ptr<TTabrixFieldInfo> Clone() const;

  // The attributes of a field layout entry (everything but the name).
  virtual void WriteAttributes(tTabrixWriter& w) const;
  // Reads them back. The stored column gives the format only: section and field number stay
  // those the record class gave the field, so a layout saved before the record class changed
  // its fields cannot make this field show another field's values.
  virtual void ReadAttributes(tTabrixReader& r);

  const rCol& Col() const { return fCol; }
  void SetCol(const rCol& c) { fCol = c; }
  const std::string& DisplayName() const { return fDisplayName; }
  void SetDisplayName(std::string v) { fDisplayName = std::move(v); }
  std::int32_t DisplaySize() const { return fDisplaySize; }
  void SetDisplaySize(std::int32_t v) { fDisplaySize = v; }
  TTabrixFieldTypes FieldType() const { return fFieldType; }
  // Also takes the shared format class of the type.
  void SetFieldType(TTabrixFieldTypes v);
  std::int32_t FieldLength() const { return fFieldLength; }
  void SetFieldLength(std::int32_t v) { fFieldLength = v; }
  std::int32_t FieldPrecision() const { return fFieldPrecision; }
  void SetFieldPrecision(std::int32_t v) { fFieldPrecision = v; }
  std::int16_t Section() const { return fCol.Section; }
  void SetSection(std::int16_t v) { fCol.Section = v; }
  std::int16_t Format() const { return fCol.Format; }
  void SetFormat(std::int16_t v) { fCol.Format = v; }
  std::int32_t FieldIndex() const { return fCol.Field; }
  void SetFieldIndex(std::int32_t v) { fCol.Field = v; }
  const tTabrixFormatClass* FormatClass() const { return fFormatClass; }  // shared, not owned
  void SetFormatClass(const tTabrixFormatClass* v) { fFormatClass = v; }
  bool IsVisible() const { return fIsVisible; }
  std::int32_t VisibleIndex() const { return fVisibleIndex; }
  bool DefaultVisible() const { return fDefaultVisible; }
  // Also sets IsVisible to the same value.
  void SetDefaultVisible(bool v) { fDefaultVisible = fIsVisible = v; }
  std::int32_t GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(std::int32_t v) { fGroupIndex = v; }
  TTabrixGroupFunctions GroupFuncs() const { return fGroupFuncs; }
  void SetGroupFuncs(TTabrixGroupFunctions v) { fGroupFuncs = v; }
  std::int32_t SortIndex() const { return fSortIndex; }
  void SetSortIndex(std::int32_t v) { fSortIndex = v; }
  bool SortOrderdesc() const { return fSortOrderDesc; }
  void SetSortOrderdesc(bool v) { fSortOrderDesc = v; }
  bool Editable() const { return fEditable; }
  void SetEditable(bool v) { fEditable = v; }
  void* ColObj() const { return fColObj; }  // borrowed, for a view
  void SetColObj(void* v) { fColObj = v; }
  const std::string& Alias() const { return fAlias; }
  void SetAlias(std::string v) { fAlias = std::move(v); }

 private:
  friend class TTabrixFieldInfoList;  // numbers fields and sets their visibility

  std::string fDisplayName;
  std::int32_t fDisplaySize = 0;
  std::string fAlias;
  TTabrixFieldTypes fFieldType = TTabrixFieldTypes::aString;
  std::int32_t fFieldLength = 0;
  std::int32_t fFieldPrecision = 2;
  bool fDefaultVisible = true;
  bool fIsVisible = true;
  std::int32_t fVisibleIndex = 0;
  std::int32_t fGroupIndex = -1;
  TTabrixGroupFunctions fGroupFuncs;
  std::int32_t fSortIndex = -1;
  bool fSortOrderDesc = false;
  bool fEditable = false;
  void* fColObj = nullptr;
  rCol fCol;
  const tTabrixFormatClass* fFormatClass = nullptr;
};

// Display names with their fields (borrowed), as the name lists of the field list give them.
using tFieldNames = std::vector<std::pair<std::string, TTabrixFieldInfo*>>;

// A plain list of field infos; it does not own them.
class tTabrixFieldInfos {
 public:
  virtual ~tTabrixFieldInfos() = default;

  std::int32_t Count() const { return static_cast<std::int32_t>(fItems.size()); }
  TTabrixFieldInfo* operator[](std::int32_t i) const { return fItems.at(static_cast<std::size_t>(i)); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  void AddRef(TTabrixFieldInfo* f) { fItems.push_back(f); }  // borrowed

  // Position of the first field named name ignoring case, -1 if none.
  std::int32_t IdxByName(const std::string& name) const;
  // Position of the first field whose Col().ToIdx() is c, -1 if none.
  std::int32_t IdxByColIdx(std::int64_t c) const;

 protected:
  std::vector<TTabrixFieldInfo*> fItems;
};

// The field list of a Tabrix list. It owns its fields unless RefOnly; fields added to an
// owning list are numbered (section, field number, visible position).
class TTabrixFieldInfoList : public tTabrixFieldInfos {
 public:
  TTabrixFieldInfoList() = default;
  explicit TTabrixFieldInfoList(bool aRefOnly) : fRefOnly(aRefOnly) {}
  ~TTabrixFieldInfoList() override;
  TTabrixFieldInfoList(const TTabrixFieldInfoList&) = delete;
  TTabrixFieldInfoList& operator=(const TTabrixFieldInfoList&) = delete;

  bool RefOnly() const { return fRefOnly; }

  // Takes the field and numbers it: its section becomes the largest section in the list
  // (fields are added section by section), its field number one more than the largest of
  // its section, its visible position one after the last visible field (-1 when hidden).
  // Returns it (owned by the list). A RefOnly list takes fields only through AddRef, unnumbered;
  // Add on it raises.
  TTabrixFieldInfo* Add(std::unique_ptr<TTabrixFieldInfo> f);

  // Adds fields as Add does, the list's largest section, field numbers and visible position
  // taken once and then kept up to date: Add looks at every field, so building a list of
  // many thousand fields with it takes quadratic time. Nothing else may change the list while
  // an appender adds to it.
  class tAppender {
   public:
    explicit tAppender(TTabrixFieldInfoList& list);
    TTabrixFieldInfo* Add(std::unique_ptr<TTabrixFieldInfo> f);

   private:
    TTabrixFieldInfoList& fList;
    std::int32_t fMaxSection = 0;
    std::int32_t fMaxVisible = 0;
    std::vector<std::int32_t> fMaxField;  // by section; -1 for none
  };

  TTabrixFieldInfo* ByName(const std::string& name, bool CaseSensitive) const;
  std::int32_t MaxSection() const;
  std::int32_t MaxFieldOfSection(const TTabrixFieldInfo& Me) const;
  std::int32_t MaxVisibleIndex() const;
  std::int32_t LastVisibleIndex() const;

  void DefineSectionNames(const std::vector<std::string>& SecNames) { fSectionNames = SecNames; }
  void SetSectionName(std::int32_t Section, const std::string& SecName);
  void AddSectionName(const std::string& secname) { SetSectionName(MaxSection(), secname); }
  std::string SectionName(std::int32_t Section) const;
  void GetSectionNames(std::vector<std::pair<std::string, std::int32_t>>& s) const;

  tTabrixFieldInfos FieldsOfSection(std::int32_t Sec) const;
  void GetAllNames(tFieldNames& sl) const;
  // All fields hidden; the named ones (exact case) visible at positions 1, 2, … in the
  // order given; unknown names and repeated names skipped; then the hidden fields get the
  // following positions in list order. RaiseWhenNotFound has no effect.
  void SetVisibleNames(const std::vector<std::string>& sl, bool RaiseWhenNotFound = false);
  void GetVisibleNames(tFieldNames& sl) const;
  // Visible fields by VisibleIndex, then Section, then Field.
  tTabrixFieldInfos FieldsOfVisible() const;
  // All SortIndex -1, then the i-th name's field gets SortIndex i; directions stay. An
  // unknown name raises "Das Feld <name> wurde nicht gefunden!" after the earlier names
  // took their indexes.
  void SetSortnames(const std::vector<std::string>& sl);
  void GetSortNames(tFieldNames& sl) const;
  tTabrixFieldInfos FieldsOfSort() const;
  void SetGroupNames(const std::vector<std::string>& sl);
  void GetGroupNames(std::vector<std::string>& sl) const;
  tTabrixFieldInfos FieldsOfGroup() const;
  bool HasGroupd() const;

  // Frees the own fields, adds a clone of each field of from, copies each VisibleIndex by
  // position and the section names. The list owns the clones afterwards (RefOnly ends).
  void Assign(const TTabrixFieldInfoList& from);
  // A new owning list equal to Assign(*this): the column order and section names are kept.
  std::unique_ptr<TTabrixFieldInfoList> Clone() const;
  // Empties the section names, frees the fields (forgets them when RefOnly), empties the list.
  void ClearData();

  // The field layout stream.
  virtual void WriteAttributes(tTabrixWriter& s) const;
  // Raises "Versionsfehler! Es wird Version 1 benötigt" for a later version before changing
  // anything, and "Das Feld <name> wurde nicht gefunden!" for an unknown field when
  // RaiseWhenFieldNotFound (else that entry is skipped). Each entry is applied whole or not
  // at all; entries before a failure stay applied; unmentioned fields keep their state.
  virtual void ReadAttributes(tTabrixReader& s, bool RaiseWhenFieldNotFound);

 private:
  void FreeFields();
  // All fields' index -1, then the i-th name's field i; raises for an unknown name.
  void NumberByNames(const std::vector<std::string>& sl, std::int32_t TTabrixFieldInfo::*index);
  [[noreturn]] static void FieldNotFound(const std::string& name);

  std::vector<std::string> fSectionNames;
  bool fRefOnly = false;
};

}  // namespace velmora::tabrix
