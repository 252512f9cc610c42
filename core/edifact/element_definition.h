#pragma once

// Data elements and the code values attached to them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edifact/source_ref.h"

namespace velmora::edifact {

enum tElementTypes : std::uint8_t { etUnknown, etAN, etA, etN, etDate, etTime, etKey, etVer };

class tCodeListDefinition;

// The 40-byte element record as the data file holds it.
struct rED {
  std::int32_t fNo = -1;
  std::int32_t fNameIdx = -1;
  std::int32_t fDescriptionIdx = -1;
  std::int32_t fNoteIdx = -1;
  std::uint8_t fType = etUnknown;
  std::uint8_t fMandatory = 0;
  std::uint16_t fPadding = 0;
  std::int32_t fMin = 0;
  std::int32_t fMax = 0;
  tRef Ref;
};
static_assert(sizeof(rED) == 40);

// The 28-byte code list record as the data file holds it.
struct rCD {
  std::int32_t fElementNo = -1;
  std::int32_t fValueIdx = -1;
  std::int32_t fNameIdx = -1;
  std::int32_t fDescriptionIdx = -1;
  tRef Ref;
};
static_assert(sizeof(rCD) == 28);

class tElementDefinition {
 public:
  rED rec;
  bool Based = false;
  // Attached codes; borrowed, the code list directory owns them.
  std::vector<tCodeListDefinition*> CodeLists;

  int No() const { return rec.fNo; }
  std::string NoStr() const;
  static std::string NoStr(int no);
  bool Mandatory() const { return rec.fMandatory != 0; }
  tElementTypes DataType() const { return static_cast<tElementTypes>(rec.fType); }
  int Min() const { return rec.fMin; }
  int Max() const { return rec.fMax; }
  const tRef& Ref() const { return rec.Ref; }
  const std::string& Name() const;
  const std::string& Description() const;
  const std::string& Note() const;
  void SetName(const std::string& s);
  void SetDescription(const std::string& s);
  void SetNote(const std::string& s);

  std::string TypeStr() const;
  // A VDA field keeps what its type does not say in its note: the decimals a number implies
  // ("Implied decimals: 2") or that it only fills the record with blanks ("Filler").
  static std::string VDAFormatNote(int decimals, bool filler);
  int VDADecimals() const;
  bool VDAFiller() const;
  bool Valid() const { return rec.fNameIdx != -1 && DataType() != etUnknown; }
  bool HasCodeLists() const { return !CodeLists.empty(); }
  // The attached code with exactly this value; the last one when several match.
  tCodeListDefinition* GetCodeList(const std::string& value) const;
  void AssignCodeLists(std::vector<std::string>& s) const;
  void AssignCodeListsLookupText(std::vector<std::string>& s) const;
  std::string CodeListsAsString() const;
  bool Equal(const tElementDefinition* other) const;

 private:
  // Value look-up of code lists (some have a thousand codes and every row of a large file
  // asks); made on first use, made again when codes were attached since. Threads may look up
  // at once: the index is made under a lock and published whole. A copied element makes its
  // own. Open addressing over a power of two slots, each the position of a code in Values + 1.
  struct tCodeIndex {
    std::size_t Count = 0;                    // CodeLists.size() when made
    std::vector<std::string> Values;          // copies: text table strings may move
    std::vector<tCodeListDefinition*> Codes;  // borrowed, beside Values
    std::vector<std::uint32_t> Slots;
    static std::uint32_t Hash(std::string_view s) {
      std::uint32_t h = 2166136261u;
      for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
      return h;
    }
    void Add(std::string_view value, tCodeListDefinition* code);
    tCodeListDefinition* Find(std::string_view value) const;
  };
  class tCodeIndexSlot {
   public:
    tCodeIndexSlot() = default;
    tCodeIndexSlot(const tCodeIndexSlot&) {}
    tCodeIndexSlot& operator=(const tCodeIndexSlot&) {
      Reset(nullptr);
      return *this;
    }
    ~tCodeIndexSlot() { delete fIndex.load(std::memory_order_relaxed); }
    const tCodeIndex* Get() const { return fIndex.load(std::memory_order_acquire); }
    // Replaces the index; the caller makes sure nobody still reads the old one.
    void Reset(const tCodeIndex* index) { delete fIndex.exchange(index, std::memory_order_acq_rel); }

   private:
    std::atomic<const tCodeIndex*> fIndex{nullptr};  // owned
  };
  mutable tCodeIndexSlot fCodeIndex;
};

// About 600,000 of these are loaded at every start: keep it small.
class tCodeListDefinition {
 public:
  rCD rec;
  bool Based = false;                     // beside rec: keeps the object at 40 bytes
  tElementDefinition* Element = nullptr;  // borrowed; set when codes are linked to elements

  int ElementNo() const { return rec.fElementNo; }
  const std::string& Value() const;
  const std::string& Name() const;
  const std::string& Description() const;
  const tRef& Ref() const { return rec.Ref; }
  void SetValue(const std::string& s);
  void SetName(const std::string& s);
  void SetDescription(const std::string& s);
  // Name, or Name + "; " + Description when there is a description.
  std::string GetLookupText() const;
};

}  // namespace velmora::edifact
