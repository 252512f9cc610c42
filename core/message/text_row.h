#pragma once

// Result rows: one per segment or record of a parsed file, and the lists of them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "message/edi_parser.h"
#include "message/finding.h"
#include "message/rare_value.h"

namespace velmora::edifact {
class tSegmentDefinition;
}

namespace velmora::message {

class tInterchange;
class tMessageBase;
class tClonedMessageEntry;
class tClonedSegmentDefinition;
class tTextRow;

// A bracket mark for one nesting level.
enum tVisualLevelInfo : std::uint8_t { visNone = 0, visLine = 1, visStart = 2, visEnd = 3, visStartEnd = 4 };

// How a segment occurrence relates to its siblings.
enum tVisualCardinality : std::uint8_t {
  carUnknown = 0,
  carStructure = 1,
  carMaster = 2,
  carSelector = 3,
  carMulti = 4
};

// A short array of per-level values held inside the row: a file of millions of rows must not
// allocate three arrays per row. Nesting in the published directories goes 9 levels deep
// (groups in groups); values beyond kCapacity levels are not kept. Byte-sized values are held
// for every level in the row; larger ones for the first kInline levels, the array moving to
// the heap for a row nested deeper (few are).
template <typename T>
class tLevelArray {
 public:
  static constexpr std::size_t kCapacity = 12;
  static constexpr std::size_t kInline = sizeof(T) == 1 ? kCapacity : 4;
  tLevelArray() = default;
  tLevelArray(std::initializer_list<T> values) {
    for (T v : values) push_back(v);
  }
  tLevelArray(const tLevelArray& other) { *this = other; }
  tLevelArray& operator=(const tLevelArray& other) {
    if (this != &other) {
      clear();
      for (T v : other) push_back(v);
    }
    return *this;
  }
  ~tLevelArray() {
    if constexpr (kInline < kCapacity)
      if (fOnHeap) delete[] fStore.Heap;
  }
  std::size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  void clear() { fSize = 0; }
  void resize(std::size_t n, T value = T()) {
    n = std::min(n, kCapacity);
    Reserve(n);
    T* items = Items();
    for (std::size_t i = fSize; i < n; ++i) items[i] = value;
    fSize = static_cast<std::uint8_t>(n);
  }
  void assign(std::size_t n, T value) {
    fSize = 0;
    resize(n, value);
  }
  void push_back(T value) {
    if (fSize >= kCapacity) return;
    Reserve(fSize + 1u);
    Items()[fSize++] = value;
  }
  T& operator[](std::size_t i) { return Items()[i]; }
  const T& operator[](std::size_t i) const { return Items()[i]; }
  const T* begin() const { return Items(); }
  const T* end() const { return Items() + fSize; }
  friend bool operator==(const tLevelArray& a, const tLevelArray& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  T* Items() {
    if constexpr (kInline < kCapacity)
      if (fOnHeap) return fStore.Heap;
    return fStore.Inline;
  }
  const T* Items() const {
    if constexpr (kInline < kCapacity)
      if (fOnHeap) return fStore.Heap;
    return fStore.Inline;
  }
  // Room for n values: on the heap (for every level) once n is beyond the inline ones.
  void Reserve(std::size_t n) {
    if constexpr (kInline < kCapacity) {
      if (n <= kInline || fOnHeap) return;
      T* heap = new T[kCapacity];
      std::copy_n(fStore.Inline, fSize, heap);
      fStore.Heap = heap;
      fOnHeap = true;
    }
  }
  union tSpilling {
    T Inline[kInline];
    T* Heap;  // owned, kCapacity values, while fOnHeap
  };
  struct tInlineOnly {
    T Inline[kInline];
    static constexpr T* Heap = nullptr;
  };
  std::conditional_t<(kInline < kCapacity), tSpilling, tInlineOnly> fStore{};
  std::uint8_t fSize = 0;
  bool fOnHeap = false;
};

// A text of a few bytes (a selection: a qualifier, a code) held in the row: up to kInline
// bytes in its 16, a longer one on the heap.
class tShortText {
 public:
  static constexpr std::size_t kInline = 15;
  tShortText() = default;
  tShortText(std::string_view s) { assign(s); }  // NOLINT: assigned as a string
  tShortText(const tShortText& other) { assign(other.view()); }
  tShortText& operator=(const tShortText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  tShortText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  ~tShortText() { Free(); }

  void assign(std::string_view s) {
    if (s.size() <= kInline) {
      Free();
      std::copy_n(s.data(), s.size(), fStore.Inline);
      fSize = static_cast<std::uint8_t>(s.size());
      return;
    }
    char* heap = new char[s.size()];
    std::copy_n(s.data(), s.size(), heap);
    Free();
    fStore.Long = {heap, static_cast<std::uint32_t>(std::min<std::size_t>(s.size(), UINT32_MAX))};
    fSize = kOnHeap;
  }
  void clear() {
    Free();
    fSize = 0;
  }
  std::string_view view() const {
    return fSize == kOnHeap ? std::string_view(fStore.Long.Chars, fStore.Long.Size)
                            : std::string_view(fStore.Inline, fSize);
  }
  operator std::string_view() const { return view(); }  // NOLINT: reads as a string
  std::string str() const { return std::string(view()); }
  bool empty() const { return fSize == 0; }
  std::size_t size() const { return view().size(); }
  friend bool operator==(const tShortText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const tShortText& a, const tShortText& b) { return a.view() == b.view(); }

 private:
  static constexpr std::uint8_t kOnHeap = 0xFF;
  void Free() {
    if (fSize == kOnHeap) delete[] fStore.Long.Chars;
    fSize = 0;
  }
  union {
    char Inline[kInline];
    struct {
      char* Chars;  // owned while on the heap
      std::uint32_t Size;
    } Long;
  } fStore{};
  std::uint8_t fSize = 0;  // kOnHeap: the text is Long
};

// Level, loop counters, brackets and selector of a row; filled by the visual analysis. Every
// row holds one: the small fields follow the bracket arrays, where they leave no gaps.
class tVisInfo {
 public:
  tLevelArray<int> Loops;                   // entry k: iteration or repetition number at nesting level k + 2
  tLevelArray<tVisualLevelInfo> Visual;     // per level: place in the bracket of one parent iteration
  tLevelArray<tVisualLevelInfo> VisualSeg;  // per level: place in the bracket over all rows of an entry
  bool IsSelector = false;
  bool IsChildSelector = false;
  bool Tag = false;  // a mark for viewers
  tVisualCardinality Cardinality = carUnknown;
  int Indent = -1;  // length of Loops - 1
  int Iteration = 0;
  int SelectorStart = 0;
  int SelectorEnd = 0;
  tShortText Selection;
  tTextRow* MasterRow = nullptr;  // borrowed

  // Back to the state of a new one (every field).
  void Reset() {
    Loops.clear();
    Visual.clear();
    VisualSeg.clear();
    Indent = -1;
    Iteration = 0;
    Selection.clear();
    SelectorStart = SelectorEnd = 0;
    IsSelector = IsChildSelector = false;
    MasterRow = nullptr;
    Tag = false;
    Cardinality = carUnknown;
  }
  // True when both have at least Level loop counters and the first Level of them are equal.
  bool SameLoop(const tVisInfo* vis, int Level) const;
  // ":" + every loop counter (":1:2"), then "  #" + Iteration when asked for and above 0.
  std::string LevelStr(bool WithIterator) const;
  // "-", "1", "sel N", "<master selection> csel N", "*", or "?".
  std::string CardinalityStr() const;
};

// The first three characters of a row's text, upper-cased: at most 12 bytes of UTF-8, held in
// the row itself (a string would take twice the room for three letters).
class tRowTag {
 public:
  static constexpr std::size_t kCapacity = 15;
  tRowTag() = default;
  tRowTag(std::string_view s) { assign(s); }  // NOLINT: reads and assigns as a string
  tRowTag& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void assign(std::string_view s) {
    fSize = static_cast<std::uint8_t>(std::min(s.size(), kCapacity));
    std::copy_n(s.data(), fSize, fChars);
  }
  void clear() { fSize = 0; }
  std::size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  const char* data() const { return fChars; }
  char operator[](std::size_t i) const { return fChars[i]; }
  char& operator[](std::size_t i) { return fChars[i]; }
  char* begin() { return fChars; }
  char* end() { return fChars + fSize; }
  const char* begin() const { return fChars; }
  const char* end() const { return fChars + fSize; }
  operator std::string_view() const { return {fChars, fSize}; }  // NOLINT: reads as a string
  std::string str() const { return std::string(fChars, fSize); }
  friend bool operator==(const tRowTag& a, std::string_view b) { return std::string_view(a) == b; }
  friend std::string operator+(std::string a, const tRowTag& b) { return a.append(b.fChars, b.fSize); }
  friend std::string operator+(const char* a, const tRowTag& b) { return std::string(a).append(b.fChars, b.fSize); }
  friend std::string operator+(const tRowTag& a, std::string_view b) { return a.str().append(b); }
  template <typename O>
  friend auto operator<<(O& out, const tRowTag& a) -> decltype(out << std::string_view()) {
    return out << std::string_view(a);
  }
  friend bool operator==(const tRowTag& a, const tRowTag& b) { return std::string_view(a) == std::string_view(b); }

 private:
  char fChars[kCapacity];  // the first fSize are the tag
  std::uint8_t fSize = 0;
};

class tTextRow {
 public:
  std::string Text;                     // the segment text as read (release characters kept, no terminator)
  tRowTag fTag;                         // first three characters of Text, upper-cased, as the row was created
  tRare<std::string> Error;             // error lines; empty means valid
  tRare<tFindings> Findings;            // what validation found, the errors also in Error
  tInterchange* Interchange = nullptr;  // borrowed: the owner
  const edifact::tSegmentDefinition* Segment = nullptr;  // borrowed: found by validation
  tClonedMessageEntry* ClonedMessageEntry = nullptr;     // borrowed: node of the message's working tree
  int MessageIdx = -1;                                   // position within its message's rows; -1 outside messages
  int InterchangeIdx = 0;                                // position within the interchange's rows
  tMessageBase* MessageBase = nullptr;                   // borrowed: the message it was filed into
  tVisInfo VisInfo;                                      // owned
  tDroppedControls Controls;  // the control characters the segment held as read, no part of Text

  tTextRow();
  ~tTextRow();
  tTextRow(const tTextRow&) = delete;
  tTextRow& operator=(const tTextRow&) = delete;

  // Back to a new row's state, keeping the memory of its texts. Sets every field: a field
  // added to the row is reset there too.
  void Reset();

  bool Valid() const { return Error.empty(); }
  // Records a finding about this row; an error also appends its text to Error.
  void AddFinding(tFinding f);
  // The row's element values: created from Segment on first access and kept; made anew
  // when Segment has changed since.
  tClonedSegmentDefinition* ClonedSegmentDefinition();
  // True when the working copy exists for the current Segment.
  bool HasClonedSegmentDefinition() const;
  // Shows an empty segment of aSD: Segment := aSD, Text := its tag, a new working copy.
  void InitDummy(const edifact::tSegmentDefinition* aSD);
  // The tag of Segment when set, else the tag read from the text.
  std::string Tag() const;
  // Whether the tag is the three characters of tag ("UNB"): cheaper than comparing strings, for
  // the passes over every row.
  bool TagIs(const char (&tag)[4]) const {
    return fTag.size() == 3 && fTag[0] == tag[0] && fTag[1] == tag[1] && fTag[2] == tag[2];
  }
  // Empty unless a selector row: its Selection; for a child selector the master's
  // MessageSelector + "," + its own Selection.
  std::string MessageSelector() const;
  // Index of the definition entry of the row's node (0 without node); with FollowSelector,
  // a child selector answers its master's.
  int ME_Index(bool FollowSelector) const;

 private:
  std::unique_ptr<tClonedSegmentDefinition> fClonedSegmentDefinition;  // owned
};

// An ordered list of rows it does not own.
class tTextRows {
 public:
  tTextRows() = default;
  virtual ~tTextRows() = default;
  tTextRows(const tTextRows&) = delete;
  tTextRows& operator=(const tTextRows&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  tTextRow* operator[](int i) const { return fItems[static_cast<std::size_t>(i)]; }
  tTextRow* First() const { return fItems.empty() ? nullptr : fItems.front(); }
  tTextRow* Last() const { return fItems.empty() ? nullptr : fItems.back(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  tTextRow* const* Data() const { return fItems.data(); }
  void Reserve(std::size_t n) { fItems.reserve(n); }

  void Add(tTextRow* row) { fItems.push_back(row); }
  // Forgets the rows.
  virtual void Clear() { fItems.clear(); }
  // Frees the rows when the list owns them, and empties the list.
  virtual void ClearData() { fItems.clear(); }

  // Smallest and largest InterchangeIdx; -1 for an empty list.
  int FirstIndex() const;
  int LastIndex() const;
  // True when the text of some row contains aContent (case-sensitive).
  bool HasContent(std::string_view aContent) const;
  // Appends to NewList, in order, the rows attached to cme.
  void Filter(const tClonedMessageEntry* cme, tTextRows& NewList) const;
  // True when two rows have the same non-empty Selection.
  bool HasDuplicateSelector() const;

 protected:
  std::vector<tTextRow*> fItems;
};

// The interchange's list: owns its rows. Rows made by New live in blocks of many rows, so
// that a file of millions of segments does not allocate every row on its own. Blocks grow
// from a few rows to 2 MiB; the large ones ask the system for huge pages, since touching
// fresh memory page by page is what reading a large file mostly costs.
class tOwnedTextRows : public tTextRows {
 public:
  tOwnedTextRows() = default;
  ~tOwnedTextRows() override { ClearData(); }
  // Appends a new empty row.
  tTextRow* New();
  // Takes the row over and appends it.
  tTextRow* Add(std::unique_ptr<tTextRow> row);
  void Clear() override { ClearData(); }
  void ClearData() override;
  // Forgets every row but keeps them, and their blocks, for the rows made next.
  void Recycle();
  // A new empty row at position index (0 to Count()); the rows from there on move up by one.
  tTextRow* NewAt(int index);
  // Takes count rows from index on out of the list; they stay owned (and unused) until the
  // list is cleared or recycled.
  void Remove(int index, int count);

 private:
  struct tBlock {
    void* Memory = nullptr;  // owned; room for Capacity rows
    std::size_t Capacity = 0;
    std::size_t Used = 0;  // rows handed out from the start
    std::size_t Made = 0;  // rows constructed from the start (Used or recycled)
  };
  std::vector<tBlock> fBlocks;
  std::size_t fFill = 0;                          // the block New fills; those before it are full
  std::vector<std::unique_ptr<tTextRow>> fOwned;  // rows added one by one
};

// A stretch of a row list, viewed in place.
class tTextRowsSpan {
 public:
  tTextRowsSpan(tTextRow* const* b, tTextRow* const* e) : fBegin(b), fEnd(e) {}
  int Count() const { return static_cast<int>(fEnd - fBegin); }
  tTextRow* operator[](int i) const { return fBegin[i]; }
  tTextRow* First() const { return fBegin == fEnd ? nullptr : *fBegin; }
  tTextRow* Last() const { return fBegin == fEnd ? nullptr : *(fEnd - 1); }
  tTextRow* const* begin() const { return fBegin; }
  tTextRow* const* end() const { return fEnd; }

 private:
  tTextRow* const* fBegin;
  tTextRow* const* fEnd;
};

// The rows of one node per iteration of the node's parent: a list of sublists, owning the
// sublists, not the rows. The sublists lie one after the other in one array.
class tTextRowsPerLoop {
 public:
  int Count() const { return static_cast<int>(fStarts.size()); }
  bool Empty() const { return fStarts.empty(); }
  tTextRowsSpan operator[](int i) const {
    const std::size_t k = static_cast<std::size_t>(i);
    const std::size_t e = k + 1 < fStarts.size() ? static_cast<std::size_t>(fStarts[k + 1]) : fRows.size();
    return tTextRowsSpan(fRows.data() + fStarts[k], fRows.data() + e);
  }

  // Adds NewRow to the first sublist whose last row is in the same loop at Level (only the
  // last sublist is asked with CheckLastOnly); else to a new sublist.
  void AppendOrCreateNew(tTextRow* NewRow, int Level, bool CheckLastOnly);
  int MaxChildCount() const;
  int TotalCount() const { return static_cast<int>(fRows.size()); }
  tTextRow* FirstRow() const { return fRows.empty() ? nullptr : fRows.front(); }
  tTextRow* LastRow() const { return fRows.empty() ? nullptr : fRows.back(); }
  void ClearData() {
    fRows.clear();
    fStarts.clear();
  }

 private:
  std::vector<tTextRow*> fRows;  // every sublist's rows, sublist after sublist
  std::vector<int> fStarts;      // where each sublist begins in fRows
};

enum tChangeType { TextChange, TextDelete, TextNew };

struct tChange {
  tChangeType ChangeType = TextChange;
  std::string OldValue;
  std::string NewValue;
  int RowPos = 0;  // row index in the interchange
  // The rows after RowPos that the edit made: NewValue held more than one segment and was
  // split, its first segment staying in RowPos. Undo takes them out again.
  int RowsAdded = 0;
  bool Undoed = false;
};

// The edit history of an interchange; owns its changes.
class tChanges {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  tChange* operator[](int i) const { return fItems[static_cast<std::size_t>(i)].get(); }
  tChange* Add(std::unique_ptr<tChange> change);
  tChange* Last() const { return fItems.empty() ? nullptr : fItems.back().get(); }
  void ClearData() { fItems.clear(); }
  // Frees and removes every change marked undone.
  void ClearUndoEd();
  // Number of changes marked undone.
  int ReDoCount() const;
  // Number of changes in force (not undone): what saving would write.
  int Pending() const { return Count() - ReDoCount(); }

 private:
  std::vector<std::unique_ptr<tChange>> fItems;
};

}  // namespace velmora::message
