#pragma once

// The five directories of a release: sorted lists of definitions with binary search.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "edifact/message_definition.h"

namespace velmora::edifact {

class tTaggedReader;
class tTaggedWriter;

// A sorted list of definitions. It owns the definitions it created or adopted; the
// definitions it took over from the base release are borrowed (the base owns them).
// Traits::Compare(a, b) gives the key order (<0, 0, >0). Save(w, all) sorts the list and
// writes all definitions (the base release) or only those not taken over from the base.
template <class T, class Traits>
class TMergeList {
 public:
  TMergeList() = default;
  TMergeList(const TMergeList&) = delete;
  TMergeList& operator=(const TMergeList&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  T* operator[](int i) const { return fItems[static_cast<std::size_t>(i)]; }
  const std::vector<T*>& Items() const { return fItems; }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

  // Binary search: true when found, idx then is the first of the equal entries;
  // otherwise idx is the insertion point (the first entry with a greater key).
  bool Find(const T& key, int& idx) const {
    auto it = std::lower_bound(fItems.begin(), fItems.end(), &key,
                               [](const T* a, const T* b) { return Traits::Compare(*a, *b) < 0; });
    idx = static_cast<int>(it - fItems.begin());
    return it != fItems.end() && Traits::Compare(**it, key) == 0;
  }

  // Binary search by a key of the definitions (keyOf(T) ordered as Traits orders them): the
  // first entry with that key, nullptr when there is none. Keeps no state: look-ups may run
  // on several threads at once.
  template <class K, class KeyOf>
  T* FindKey(const K& key, KeyOf keyOf) const {
    auto it =
        std::lower_bound(fItems.begin(), fItems.end(), key, [&](const T* a, const K& k) { return keyOf(*a) < k; });
    return it != fItems.end() && keyOf(**it) == key ? *it : nullptr;
  }

  // A new owned definition that is not yet in the list (bulk loading).
  T& NewOwned() {
    if (fBlockUsed == fBlockSize) NewBlock(std::max<std::size_t>(16, fBlockSize * 2));
    return fBlocks.back()[fBlockUsed++];
  }
  // Makes room for n more owned definitions in one allocation.
  void ReserveOwned(std::size_t n) {
    if (fBlockSize - fBlockUsed < n) NewBlock(n);
  }
  void Reserve(std::size_t n) { fItems.reserve(n); }
  // Appends without keeping the order (loading already sorted records, custom codes).
  void Append(T* item) { fItems.push_back(item); }
  void Append(std::unique_ptr<T> item) {
    fItems.push_back(item.get());
    fSingles.push_back(std::move(item));
  }
  // Inserts at the sorted position unless an entry with the same key exists.
  bool AddIfNotExists(std::unique_ptr<T> item) {
    int idx;
    if (Find(*item, idx)) return false;
    fItems.insert(fItems.begin() + idx, item.get());
    fSingles.push_back(std::move(item));
    return true;
  }
  void Sort() {
    std::stable_sort(fItems.begin(), fItems.end(), [](const T* a, const T* b) { return Traits::Compare(*a, *b) < 0; });
  }
  // Adds every definition of base whose key is not yet present, at its sorted position,
  // as a borrowed object. The same as searching and inserting one by one in base order.
  void TakeOver(const TMergeList& base) {
    if (base.fItems.empty()) return;
    std::vector<T*> merged;
    merged.reserve(fItems.size() + base.fItems.size());
    std::size_t i = 0;
    const T* lastAdded = nullptr;
    for (T* b : base.fItems) {
      while (i < fItems.size() && Traits::Compare(*fItems[i], *b) < 0) merged.push_back(fItems[i++]);
      bool exists = (i < fItems.size() && Traits::Compare(*fItems[i], *b) == 0) ||
                    (lastAdded && Traits::Compare(*lastAdded, *b) == 0);
      if (!exists) {
        merged.push_back(b);
        lastAdded = b;
      }
    }
    while (i < fItems.size()) merged.push_back(fItems[i++]);
    fItems = std::move(merged);
  }
  // Frees the owned definitions and empties the list.
  void ClearData() {
    fItems.clear();
    fSingles.clear();
    fBlocks.clear();
    fBlockSize = fBlockUsed = 0;
  }

 protected:
  std::vector<T*> fItems;
  std::vector<std::unique_ptr<T[]>> fBlocks;   // owned, created in bulk
  std::size_t fBlockSize = 0, fBlockUsed = 0;  // of the last block
  std::vector<std::unique_ptr<T>> fSingles;    // owned, added one by one

 private:
  void NewBlock(std::size_t n) {
    fBlocks.push_back(std::make_unique<T[]>(n));
    fBlockSize = n;
    fBlockUsed = 0;
  }
};

struct tElementOrder {
  static int Compare(const tElementDefinition& a, const tElementDefinition& b) {
    return a.No() < b.No() ? -1 : a.No() > b.No() ? 1 : 0;
  }
};
struct tCodeListOrder {
  static int Compare(const tCodeListDefinition& a, const tCodeListDefinition& b);
};
struct tCompositeOrder {
  // Integer codes sort like their texts: C before E before S, three digits each.
  static int Compare(const tCompositeDefinition& a, const tCompositeDefinition& b) {
    return a.fCode < b.fCode ? -1 : a.fCode > b.fCode ? 1 : 0;
  }
};
struct tSegmentOrder {
  // Packed tags sort like their three-character texts.
  static int Compare(const tSegmentDefinition& a, const tSegmentDefinition& b) {
    return a.fTag < b.fTag ? -1 : a.fTag > b.fTag ? 1 : 0;
  }
};
struct tMessageOrder {
  static int Compare(const tMessageDefinition& a, const tMessageDefinition& b);
};

class tElementDirectory : public TMergeList<tElementDefinition, tElementOrder> {
 public:
  // Remembers the last successful look-up and answers a repeat of it without searching.
  tElementDefinition* GetElementNo(int no) const;
  // Leading zeros removed, the rest read as a decimal number (a conversion error otherwise).
  tElementDefinition* GetElementNoStr(const std::string& noStr) const;
  void Load(tTaggedReader& r);
  void Save(tTaggedWriter& w, bool all);

 private:
  mutable std::atomic<int> fLastIdx{-1};  // a hint only: any thread may replace it
};

class tCodeListDirectory : public TMergeList<tCodeListDefinition, tCodeListOrder> {
 public:
  // Links every entry to its element; appends it to the element's codes when isBase is
  // true or the element is the release's own.
  void CodeListToElements(const tElementDirectory& ed, bool isBase);
  void Load(tTaggedReader& r);
  void Save(tTaggedWriter& w, bool all);
};

class tCompositeDirectory : public TMergeList<tCompositeDefinition, tCompositeOrder> {
 public:
  tCompositeDefinition* GetComposite(int code) const;
  void Load(tTaggedReader& r, const tElementDirectory& ed);
  void Save(tTaggedWriter& w, bool all);
};

class tSegmentDirectory : public TMergeList<tSegmentDefinition, tSegmentOrder> {
 public:
  tSegmentDefinition* GetSegment(int tag) const;
  tSegmentDefinition* GetSegmentByTag(std::string_view tag) const;
  void Load(tTaggedReader& r, const tElementDirectory& ed, const tCompositeDirectory& cd);
  void Save(tTaggedWriter& w, bool all);
};

class tMessageDirectory : public TMergeList<tMessageDefinition, tMessageOrder> {
 public:
  // The first message with exactly this name, searching in order.
  tMessageDefinition* LookupMessageName(const std::string& name) const;
  void Load(tTaggedReader& r, const tSegmentDirectory& sd);
  // Messages are written whole.
  void Save(tTaggedWriter& w);
};

}  // namespace velmora::edifact
