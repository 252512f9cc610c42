/*
 * Implements the element and code definitions, whose texts live in the shared text table while the
 * records hold only indexes: setters find or create a text, getters resolve the index. Codes are
 * looked up by value through a hash index that GetCodeList builds on first use and rebuilds when
 * the number of codes has changed. The rest packs references into one integer and renders or
 * parses short format texts.
 */
#include "edifact/element_definition.h"

#include <mutex>

#include "edifact/text_table.h"

#include <algorithm>

namespace velmora::edifact {

// Layout from the top: 8 bits file, 16 bits start row, 8 bits row span. File 2, rows 100 to 103
// give 0x02006403. Values out of range are clamped, not rejected, so a span above 255 comes back
// shortened.
std::int32_t tRef::Pack() const {
  std::uint32_t file = static_cast<std::uint32_t>(std::clamp(FileIdx, 0, 255));
  std::uint32_t start = static_cast<std::uint32_t>(std::clamp(StartRow, 0, 65535));
  std::uint32_t span = static_cast<std::uint32_t>(std::clamp(EndRow - StartRow, 0, 255));
  return static_cast<std::int32_t>((file << 24) | (start << 8) | span);
}

tRef tRef::Unpack(std::int32_t packed) {
  // Made unsigned first, since a file index from 128 up makes the packed number negative and a
  // signed shift would drag the sign bit along.
  auto u = static_cast<std::uint32_t>(packed);
  tRef r;
  r.FileIdx = static_cast<std::int32_t>(u >> 24);
  r.StartRow = static_cast<std::int32_t>((u >> 8) & 0xFFFF);
  r.EndRow = r.StartRow + static_cast<std::int32_t>(u & 0xFF);
  return r;
}

// Pads to four digits: 65 gives 0065. Longer and negative numbers stay as they are.
std::string tElementDefinition::NoStr(int no) {
  std::string s = std::to_string(no);
  if (s.size() < 4 && no >= 0) s.insert(0, 4 - s.size(), '0');
  return s;
}

std::string tElementDefinition::NoStr() const {
  return NoStr(rec.fNo);
}

const std::string& tElementDefinition::Name() const {
  return TextTable().GetAndCheck(rec.fNameIdx);
}
const std::string& tElementDefinition::Description() const {
  return TextTable().GetAndCheck(rec.fDescriptionIdx);
}
const std::string& tElementDefinition::Note() const {
  return TextTable().GetAndCheck(rec.fNoteIdx);
}
void tElementDefinition::SetName(const std::string& s) {
  rec.fNameIdx = TextTable().GetOrCreate(s);
}
void tElementDefinition::SetDescription(const std::string& s) {
  rec.fDescriptionIdx = TextTable().GetOrCreate(s);
}
void tElementDefinition::SetNote(const std::string& s) {
  rec.fNoteIdx = TextTable().GetOrCreate(s);
}

// A minimum of 0 is left out: type 1 with 0 and 35 gives AN..35, with 1 and 3 it gives AN1..3. The
// bound check keeps types from 8 up out of the prefix table.
std::string tElementDefinition::TypeStr() const {
  static const char* const kPrefix[] = {"?", "AN", "A", "N", "", "", "", ""};
  std::string s = rec.fType < 8 ? kPrefix[rec.fType] : "?";
  if (rec.fMin == 0) return s + ".." + std::to_string(rec.fMax);
  return s + std::to_string(rec.fMin) + ".." + std::to_string(rec.fMax);
}

namespace {
constexpr std::string_view kImpliedDecimals = "Implied decimals: ";
constexpr std::string_view kFiller = "Filler";
}  // namespace

// Filler takes precedence over decimals. Only 1 to 9 are written, because VDADecimals reads back
// exactly one digit; other counts give an empty note.
std::string tElementDefinition::VDAFormatNote(int decimals, bool filler) {
  if (filler) return std::string(kFiller);
  if (decimals > 0 && decimals < 10) return std::string(kImpliedDecimals) + std::to_string(decimals);
  return {};
}

// The note must be the prefix plus one character: "Implied decimals: 2" gives 2, and any other
// text gives 0.
int tElementDefinition::VDADecimals() const {
  const std::string& note = Note();
  if (note.size() != kImpliedDecimals.size() + 1 || note.compare(0, kImpliedDecimals.size(), kImpliedDecimals) != 0)
    return 0;
  const char d = note.back();
  return d >= '0' && d <= '9' ? d - '0' : 0;
}

bool tElementDefinition::VDAFiller() const {
  return Note() == kFiller;
}

// Open addressing with linear probing. A slot holds the position in Values and Codes plus one, so
// 0 can mean free. The mask needs a power of two as slot count, and the loop ends only because a
// free slot always remains; GetCodeList sizes the table for both.
void tElementDefinition::tCodeIndex::Add(std::string_view value, tCodeListDefinition* code) {
  const std::size_t mask = Slots.size() - 1;
  for (std::size_t i = Hash(value) & mask;; i = (i + 1) & mask) {
    std::uint32_t& slot = Slots[i];
    if (slot == 0) {
      Values.emplace_back(value);
      Codes.push_back(code);
      slot = static_cast<std::uint32_t>(Values.size());
      return;
    }
    if (Values[slot - 1] == value) {
      Codes[slot - 1] = code;  // the last one wins
      return;
    }
  }
}

tCodeListDefinition* tElementDefinition::tCodeIndex::Find(std::string_view value) const {
  const std::size_t mask = Slots.size() - 1;
  for (std::size_t i = Hash(value) & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = Slots[i];
    // Nothing is ever removed from the index, so the first free slot proves that the value is
    // absent.
    if (slot == 0) return nullptr;
    if (Values[slot - 1] == value) return Codes[slot - 1];
  }
}

// CodeLists must not change while other threads look up, as its size is read outside the lock.
// Staleness is judged by the count alone: exchanging a code for another, or altering a value,
// without changing the count goes unnoticed.
tCodeListDefinition* tElementDefinition::GetCodeList(const std::string& value) const {
  if (CodeLists.empty()) return nullptr;
  const tCodeIndex* index = fCodeIndex.Get();
  if (!index || index->Count != CodeLists.size()) {
    // Codes are attached while releases are read, before their elements are looked up.
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    // Checked again under the lock, since another thread may have built the index while this one
    // waited. The mutex is shared by all elements.
    index = fCodeIndex.Get();
    if (!index || index->Count != CodeLists.size()) {
      auto made = std::make_unique<tCodeIndex>();
      made->Count = CodeLists.size();
      // Doubling from 8 keeps a power of two: 5 codes need at least 10 slots and get 16.
      std::size_t slots = 8;
      while (slots < 2 * CodeLists.size()) slots *= 2;  // at most half full
      made->Slots.assign(slots, 0);
      made->Values.reserve(CodeLists.size());
      made->Codes.reserve(CodeLists.size());
      // Added in list order, which decides that the later of two codes with the same value is
      // found.
      for (tCodeListDefinition* c : CodeLists) made->Add(TextTable().View(c->rec.fValueIdx), c);
      index = made.get();
      fCodeIndex.Reset(made.release());
    }
  }
  return index->Find(value);
}

// Appends to s without clearing it, as does the look-up text variant.
void tElementDefinition::AssignCodeLists(std::vector<std::string>& s) const {
  for (const auto* c : CodeLists) s.push_back(c->Value());
}

void tElementDefinition::AssignCodeListsLookupText(std::vector<std::string>& s) const {
  for (const auto* c : CodeLists) s.push_back(c->GetLookupText());
}

// Gives Name=Value; for each code, including a semicolon after the last. Separators inside names
// or values are not escaped.
std::string tElementDefinition::CodeListsAsString() const {
  std::string s;
  for (const auto* c : CodeLists) s += c->Name() + "=" + c->Value() + ";";
  return s;
}

// Compares number, type, mandatory flag and lengths; differing texts or codes do not count. A null
// other is unequal.
bool tElementDefinition::Equal(const tElementDefinition* other) const {
  return other && other->rec.fNo == rec.fNo && other->rec.fType == rec.fType &&
         other->rec.fMandatory == rec.fMandatory && other->rec.fMin == rec.fMin && other->rec.fMax == rec.fMax;
}

const std::string& tCodeListDefinition::Value() const {
  return TextTable().GetAndCheck(rec.fValueIdx);
}
const std::string& tCodeListDefinition::Name() const {
  return TextTable().GetAndCheck(rec.fNameIdx);
}
const std::string& tCodeListDefinition::Description() const {
  return TextTable().GetAndCheck(rec.fDescriptionIdx);
}
void tCodeListDefinition::SetValue(const std::string& s) {
  rec.fValueIdx = TextTable().GetOrCreate(s);
}
void tCodeListDefinition::SetName(const std::string& s) {
  rec.fNameIdx = TextTable().GetOrCreate(s);
}
void tCodeListDefinition::SetDescription(const std::string& s) {
  rec.fDescriptionIdx = TextTable().GetOrCreate(s);
}

std::string tCodeListDefinition::GetLookupText() const {
  const std::string& d = Description();
  return d.empty() ? Name() : Name() + "; " + d;
}

}  // namespace velmora::edifact
