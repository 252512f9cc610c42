#pragma once

// The settings store: a tree of named, typed settings with defaults, kept in the user's
// settings under "settings", each value named by its path ("Velmora/Color of message
// rows/structure"). There is one store per process.

#include <QColor>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "message/finding.h"

class QTreeWidgetItem;

namespace velmora::gui {

enum tSettingType { setCategory, setString, setInteger, setFloat, setDatetime, setColor, setFont };

class tSettingEntry;

// A list of entries; does not own them.
class tSettingEntries {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tSettingEntry* operator[](int i) const { return fItems[static_cast<std::size_t>(i)]; }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  void Add(tSettingEntry* e) { fItems.push_back(e); }
  // The first entry named exactly aName, else nullptr.
  tSettingEntry* ByName(const QString& aName) const;
  // Rows the entries take in the settings dialog: 1 for the title, plus 1 per value entry and
  // the ChildCount of each category's children.
  int ChildCount() const;

 protected:
  std::vector<tSettingEntry*> fItems;
};

class tSettingEntry {
 public:
  tSettingEntry(QString aName, tSettingType aType, QVariant aDefault = {});

  const QString& Settingname() const { return fSettingname; }
  void SetSettingname(const QString& s) { fSettingname = s; }
  tSettingType SettingType() const { return fType; }
  tSettingEntry* Parent() const { return fParent; }
  const tSettingEntries& Childs() const { return fChilds; }
  QVariant Value() const { return fValue; }
  void SetValue(const QVariant& v) { fValue = v; }
  QVariant DefaultValue() const { return fDefaultValue; }
  const QString& PathName() const { return fPathName; }
  int Idx() const { return fidx; }
  QTreeWidgetItem* Node() const { return fNode; }
  void SetNode(QTreeWidgetItem* n) { fNode = n; }
  // The value as a colour (red in the low byte, then green, then blue).
  QColor ColorValue() const;

  // Creates a child of this entry, appended to the store's flat list as well.
  tSettingEntry* AddChild(const QString& aName, const QVariant& aDefault, tSettingType aType);
  // Value := default, for this entry and its direct children.
  void ResetToDefault();

 private:
  friend class tGlobalSetting;
  friend class tOwnedSettingEntries;
  QString fSettingname;
  tSettingType fType;
  tSettingEntry* fParent = nullptr;
  QTreeWidgetItem* fNode = nullptr;  // borrowed: the dialog's node
  tSettingEntries fChilds;
  QVariant fValue;
  QVariant fDefaultValue;
  QString fPathName;
  int fidx = 0;
};

// The store's flat list, owning every entry.
class tOwnedSettingEntries : public tSettingEntries {
 public:
  // Creates an entry and appends it; with a parent (which must be in this list, else
  // "Parent not found") the two are linked.
  tSettingEntry* AddEntry(const QString& aName, tSettingType aType, tSettingEntry* aParent,
                          const QVariant& aDefault = {});

 private:
  std::vector<std::unique_ptr<tSettingEntry>> fOwned;
};

class tGlobalSetting {
 public:
  // Fails with "Singleton! Please use TGlobalSetting.Setting" when a store exists.
  tGlobalSetting();
  ~tGlobalSetting();
  tGlobalSetting(const tGlobalSetting&) = delete;
  tGlobalSetting& operator=(const tGlobalSetting&) = delete;

  // The store of the process, created on first use.
  static tGlobalSetting& Setting();

  tOwnedSettingEntries& Entries() { return fEntries; }
  tSettingEntry* Root() const { return fEntries.Count() ? fEntries[0] : nullptr; }
  // Names the root after the product; creates it when missing.
  void SetRootName(const QString& aName);
  // A category under the root (the root is created first when the store is empty).
  tSettingEntry* AddEntry(const QString& aName);
  void AssignPaths();
  void Load();
  void Save();

 private:
  tOwnedSettingEntries fEntries;
  static tGlobalSetting* fInstance;
};

// The category of the file viewer's row colours, registered on first use.
tSettingEntry* RowColorSettings();
// The category of the checks validation runs beyond the classic ones ("structure",
// "envelope": 1 on, 0 off), registered on first use.
tSettingEntry* CheckSettings();
// The rules those settings give.
message::tCheckRules CheckRulesFromSettings();

}  // namespace velmora::gui
