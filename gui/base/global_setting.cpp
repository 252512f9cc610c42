/*
 * Keeps typed settings as a tree and reads and writes them through QSettings. Each entry sits in
 * the store's flat list, which owns it, and entries with a parent are also in that parent's child
 * list, which only borrows. Load and Save walk the flat list and use the path of names from the
 * root as the key. Entries must therefore be registered before Load; one added later holds its
 * default until the next Load.
 */
#include "base/global_setting.h"

#include <QDateTime>
#include <QSettings>
#include <algorithm>
#include <stdexcept>

namespace velmora::gui {

tGlobalSetting* tGlobalSetting::fInstance = nullptr;

// ---- lists

tSettingEntry* tSettingEntries::ByName(const QString& aName) const {
  for (tSettingEntry* e : fItems)
    if (e->Settingname() == aName) return e;
  return nullptr;
}

int tSettingEntries::ChildCount() const {
  // For a list holding one category with 10 values and one with 2, the result is 1 + 11 + 3 = 15;
  // an empty category still takes one row.
  int n = 1;
  for (const tSettingEntry* e : fItems) n += e->SettingType() == setCategory ? e->Childs().ChildCount() : 1;
  return n;
}

tSettingEntry* tOwnedSettingEntries::AddEntry(const QString& aName, tSettingType aType, tSettingEntry* aParent,
                                              const QVariant& aDefault) {
  // Checked before anything is created, so a failure leaves the lists unchanged.
  if (aParent && std::find(fItems.begin(), fItems.end(), aParent) == fItems.end())
    throw std::runtime_error("Parent not found");
  auto e = std::make_unique<tSettingEntry>(aName, aType, aDefault);
  tSettingEntry* p = e.get();
  // Each entry is allocated on its own, so the raw pointers in the lists and in parents stay valid
  // when the vectors grow.
  fOwned.push_back(std::move(e));
  fItems.push_back(p);
  if (aParent) {
    p->fParent = aParent;
    aParent->fChilds.Add(p);
  }
  return p;
}

// ---- one entry

tSettingEntry::tSettingEntry(QString aName, tSettingType aType, QVariant aDefault)
    : fSettingname(std::move(aName)), fType(aType), fValue(aDefault), fDefaultValue(std::move(aDefault)) {}

QColor tSettingEntry::ColorValue() const {
  // A null value falls back to the default. As an example of the byte order, 255 is pure red and
  // 16711680 pure blue.
  const int v = (fValue.isNull() ? fDefaultValue : fValue).toInt();
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

tSettingEntry* tSettingEntry::AddChild(const QString& aName, const QVariant& aDefault, tSettingType aType) {
  // Goes through the process-wide store, so this entry must belong to it, otherwise AddEntry
  // throws.
  return tGlobalSetting::Setting().Entries().AddEntry(aName, aType, this, aDefault);
}

void tSettingEntry::ResetToDefault() {
  fValue = fDefaultValue;
  // Grandchildren keep their values, and nothing reaches the user's settings until Save.
  for (tSettingEntry* c : fChilds) c->fValue = c->fDefaultValue;
}

// ---- the store

tGlobalSetting::tGlobalSetting() {
  if (fInstance) throw std::runtime_error("Singleton! Please use TGlobalSetting.Setting");
  fInstance = this;
}

tGlobalSetting::~tGlobalSetting() {
  // Clearing the pointer allows a new store to be created after this one.
  if (fInstance == this) fInstance = nullptr;
}

tGlobalSetting& tGlobalSetting::Setting() {
  if (!fInstance) new tGlobalSetting();  // registers itself; lives for the process
  return *fInstance;
}

// The root's name is the first part of every path below it. Set it before Load, because values
// saved under another root name are not found.
void tGlobalSetting::SetRootName(const QString& aName) {
  if (tSettingEntry* root = Root())
    root->SetSettingname(aName);
  else
    fEntries.AddEntry(aName, setCategory, nullptr);
}

tSettingEntry* tGlobalSetting::AddEntry(const QString& aName) {
  // The root is simply the first entry of the flat list, so it has to exist before any other entry
  // is added.
  if (!Root()) fEntries.AddEntry("Velmora", setCategory, nullptr);
  return fEntries.AddEntry(aName, setCategory, Root());
}

// Rebuilds every path by walking up the parents, for example "Velmora/Checks/structure". Load and
// Save both call it first, so renamed and newly added entries get their current key.
void tGlobalSetting::AssignPaths() {
  for (int i = 0; i < fEntries.Count(); ++i) {
    tSettingEntry* e = fEntries[i];
    e->fidx = i;
    QString path;
    for (tSettingEntry* a = e->Parent(); a; a = a->Parent()) path = a->Settingname() + "/" + path;
    e->fPathName = path + e->Settingname();
  }
}

void tGlobalSetting::Load() {
  AssignPaths();
  QSettings s;
  s.beginGroup("settings");
  for (tSettingEntry* e : fEntries) {
    if (e->SettingType() == setCategory) continue;
    // A missing key gives an invalid value and leads to the default. A key that exists but can't
    // be converted does not: text stored for an integer setting reads as 0.
    const QVariant v = s.value(e->PathName());
    switch (e->SettingType()) {
      case setString:
      case setFont:
        e->fValue = v.isValid() ? v.toString() : e->fDefaultValue.toString();
        break;
      case setInteger:
      case setColor:
        e->fValue = v.isValid() ? v.toInt() : e->fDefaultValue.toInt();
        break;
      case setFloat:
        e->fValue = v.isValid() ? v.toDouble() : e->fDefaultValue.toDouble();
        break;
      case setDatetime:
        e->fValue = v.isValid() ? v.toDateTime() : e->fDefaultValue.toDateTime();
        break;
      default:
        break;
    }
  }
}

void tGlobalSetting::Save() {
  AssignPaths();
  QSettings s;
  s.beginGroup("settings");
  for (tSettingEntry* e : fEntries) {
    if (e->SettingType() == setCategory) continue;
    // An entry whose value is null is written with its default, which from then on is a stored
    // value like any other.
    const QVariant v = e->fValue.isNull() ? e->fDefaultValue : e->fValue;
    switch (e->SettingType()) {
      case setString:
      case setFont:
        s.setValue(e->PathName(), v.toString());
        break;
      case setInteger:
      case setColor:
        s.setValue(e->PathName(), v.toInt());
        break;
      case setFloat:
        s.setValue(e->PathName(), v.toDouble());
        break;
      case setDatetime:
        s.setValue(e->PathName(), v.toDateTime());
        break;
      default:
        break;
    }
  }
}

// The lookup by name makes repeated calls return the same category instead of adding a second one.
// That name and the child names are also part of the stored paths, so changing one loses touch
// with the values users have saved.
tSettingEntry* RowColorSettings() {
  tGlobalSetting& store = tGlobalSetting::Setting();
  if (store.Root())
    if (tSettingEntry* c = store.Root()->Childs().ByName("Color of message rows")) return c;
  tSettingEntry* colors = store.AddEntry("Color of message rows");
  static const std::pair<const char*, int> kColors[] = {
      {"structure", 15724527}, {"structure_odd", 15395562}, {"master", 16248289}, {"master_odd", 15984600},
      {"selector", 16777184},  {"selector_odd", 16777200},  {"multi", 14745568},  {"multi_odd", 15859697},
      {"unknown", 15263999},   {"unknown_odd", 16316671},
  };
  for (const auto& [name, value] : kColors) colors->AddChild(name, value, setColor);
  return colors;
}

tSettingEntry* CheckSettings() {
  tGlobalSetting& store = tGlobalSetting::Setting();
  if (store.Root())
    if (tSettingEntry* c = store.Root()->Childs().ByName("Checks")) return c;
  tSettingEntry* checks = store.AddEntry("Checks");
  // Both checks start switched on, also when the settings have not been loaded yet.
  checks->AddChild("structure", 1, setInteger);
  checks->AddChild("envelope", 1, setInteger);
  return checks;
}

message::tCheckRules CheckRulesFromSettings() {
  message::tCheckRules rules;
  const tSettingEntry* checks = CheckSettings();
  auto on = [&](const char* name) {
    const tSettingEntry* e = checks->Childs().ByName(name);
    // A check without an entry counts as on, and so does any number other than 0.
    return !e || e->Value().toInt() != 0;
  };
  rules.Structure = on("structure");
  rules.Envelope = on("envelope");
  return rules;
}

}  // namespace velmora::gui
