/*
 * Stores texts back to back in one byte buffer with a list of end offsets, and hands them out by
 * index. The buffer is either the table's own or packed data read in place; the first text added
 * to packed data copies it into owned storage. Strings and the look-up map are made only on
 * demand. Whatever changes the owned buffers must call Repoint before the texts are read again,
 * and there must be a string slot for each text.
 */
#include "edifact/text_table.h"

#include "edifact/tagged_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace velmora::edifact {

tTextTable& TextTable() {
  static tTextTable table;
  return table;
}

tTextTable::tTextTable() {
  Repoint();
}

tTextTable::~tTextTable() {
  FreeStrings();
}

// Growing, moving or clearing the owned buffers can move their memory, so the pointers are taken
// anew. Packed texts keep the pointers UsePacked set.
void tTextTable::Repoint() {
  if (!fOwned) return;
  fBytes = fOwnedBytes.data();
  fEnds = reinterpret_cast<const unsigned char*>(fOwnedEnds.data());
}

// Copied byte by byte because packed data need not be aligned for 32-bit reads.
std::uint32_t tTextTable::End(int idx) const {
  std::uint32_t v;
  std::memcpy(&v, fEnds + 4 * static_cast<std::size_t>(idx), 4);
  return v;
}

// With ends 3, 3 and 7, text 0 is bytes 0 to 2, text 1 is empty and text 2 is bytes 3 to 6.
std::string_view tTextTable::View(int idx) const {
  if (idx < 0 || idx >= fCount) return {};
  const std::uint32_t from = idx ? End(idx - 1) : 0;
  return {fBytes + from, End(idx) - from};
}

const std::string& tTextTable::GetAndCheck(int idx) const {
  static const std::string empty;
  if (idx < 0 || idx >= fCount) return empty;
  // The acquire pairs with the release store in Materialise: a thread that sees the pointer also
  // sees the finished string. Texts already made need no lock.
  const std::string* made = std::atomic_ref<const std::string*>(fStrings[idx]).load(std::memory_order_acquire);
  return made ? *made : Materialise(idx);
}

const std::string& tTextTable::Materialise(int idx) const {
  const std::lock_guard<std::mutex> lock(fMaking);
  std::atomic_ref<const std::string*> slot(fStrings[idx]);
  // Looked up again under the lock, since another thread may have made the string meanwhile; the
  // lock gives the ordering, so relaxed is enough.
  const std::string* made = slot.load(std::memory_order_relaxed);
  if (!made) {
    fMade.push_back(nullptr);  // room first: a string made is always in the list
    made = new std::string(View(idx));
    fMade.back() = made;
    slot.store(made, std::memory_order_release);
  }
  return *made;
}

// Makes room for at least count slots, all null beyond those in use. Growth at least doubles the
// array, so adding texts one by one does not copy it each time. The strings themselves do not
// move, and references from GetAndCheck stay valid.
void tTextTable::ResizeStrings(std::size_t count) {
  if (count <= fStringSlots) return;
  if (!fStrings) {
    // Zeroed pages that only the texts asked for will touch.
    fStrings = static_cast<const std::string**>(std::calloc(count, sizeof(const std::string*)));
    if (!fStrings) throw std::bad_alloc();
    fStringSlots = count;
    return;
  }
  const std::size_t slots = std::max(count, 2 * fStringSlots);
  auto* grown = static_cast<const std::string**>(std::realloc(fStrings, slots * sizeof(const std::string*)));
  if (!grown) throw std::bad_alloc();
  // realloc leaves the added part undefined, and a slot that is not null would be taken for a
  // finished string.
  std::fill(grown + fStringSlots, grown + slots, nullptr);
  fStrings = grown;
  fStringSlots = slots;
}

void tTextTable::FreeStrings() {
  // Through the list of made strings: the slots of texts nobody asked for stay untouched.
  for (const std::string* made : fMade) delete made;
  fMade.clear();
  std::free(fStrings);
  fStrings = nullptr;
  fStringSlots = 0;
}

// Copies borrowed texts before the first change. The copies are made while fBytes and fEnds still
// point at the packed data; only then may fOwned and Repoint switch over.
void tTextTable::MakeOwned() {
  if (fOwned) return;
  fOwnedBytes.assign(fBytes, fCount ? End(fCount - 1) : 0);
  fOwnedEnds.resize(static_cast<std::size_t>(fCount));
  if (fCount) std::memcpy(fOwnedEnds.data(), fEnds, 4 * static_cast<std::size_t>(fCount));
  fOwned = true;
  Repoint();
}

int tTextTable::GetOrCreate(const std::string& text) {
  if (!fIndexed) RestoreIdx();
  auto it = fSortList.find(text);
  if (it != fSortList.end()) {
    ++fFound;
    return it->second;
  }
  MakeOwned();
  // Ends are stored as 32-bit offsets, so all texts together must stay within that range.
  if (fOwnedBytes.size() + text.size() > 0xFFFFFFFFu) throw std::length_error("Text table full");
  fOwnedBytes += text;
  fOwnedEnds.push_back(static_cast<std::uint32_t>(fOwnedBytes.size()));
  Repoint();
  // The slot must exist before fCount admits the new index, because GetAndCheck checks only
  // against fCount.
  ResizeStrings(fOwnedEnds.size());
  int idx = fCount++;
  fSortList.emplace(text, idx);
  ++fNew;
  return idx;
}

std::string tTextTable::Info() const {
  return "Found " + std::to_string(fFound) + " New " + std::to_string(fNew);
}

void tTextTable::RestoreIdx() {
  fSortList.clear();
  for (int i = 0; i < fCount; ++i) fSortList.insert_or_assign(std::string(View(i)), i);
  fIndexed = true;
}

void tTextTable::Clear() {
  FreeStrings();
  fOwnedBytes.clear();
  fOwnedEnds.clear();
  // Must be set before Repoint, which does nothing for borrowed texts.
  fOwned = true;
  fCount = 0;
  Repoint();
  fSortList.clear();
  fIndexed = true;
}

namespace {

bool NeedsQuotes(std::string_view t) {
  // The explicit length 3 keeps the NUL in the set; without it the literal would end there.
  return t.find_first_of(std::string_view("\"\x16\0", 3)) != std::string::npos;
}

void AppendJoined(std::string& out, std::string_view t) {
  if (!NeedsQuotes(t)) {
    out += t;
    return;
  }
  out += '"';
  for (char c : t) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Where the next c is from p on, or end.
const char* Next(const char* p, const char* end, char c) {
  const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return hit ? static_cast<const char*>(hit) : end;
}

constexpr char kPackedMagic[4] = {'V', 'T', 'X', 'T'};
constexpr std::size_t kPackedHeader = 32;

}  // namespace

std::string tTextTable::Join(const std::vector<std::string>& texts) {
  std::string out;
  std::size_t total = 0;
  for (const auto& t : texts) total += t.size() + 1;
  out.reserve(total);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += kDelimiter;
    AppendJoined(out, texts[i]);
  }
  return out;
}

// Compacts s while scanning it: r reads, w writes and never passes r, since quotes and delimiters
// are dropped and nothing is added. The joined form "a""b" with its outer quotes becomes a"b, with
// one end at 3. A quote left open runs to the end of the input, and an empty input gives no texts.
void tTextTable::SplitInPlace(std::string& s, std::vector<std::uint32_t>& ends) {
  ends.clear();
  if (s.empty()) return;
  char* const d = s.data();
  const char* const end = d + s.size();
  std::size_t delimiters = 0;
  // Delimiters inside quotes are counted too, so this is an upper bound used only to reserve
  // space.
  for (const char* q = Next(d, end, kDelimiter); q != end; q = Next(q + 1, end, kDelimiter)) ++delimiters;
  ends.reserve(delimiters + 1);
  const char* r = d;  // reads ahead of w: the texts never grow
  char* w = d;
  auto move = [&](const char* to) {
    if (w != r) std::memmove(w, r, static_cast<std::size_t>(to - r));
    w += to - r;
    r = to;
  };
  for (;;) {
    if (*r == '"') {
      ++r;
      while (r != end) {
        move(Next(r, end, '"'));
        if (r == end) break;
        if (r + 1 != end && r[1] == '"') {  // a doubled quote stands for one
          *w++ = '"';
          r += 2;
          continue;
        }
        ++r;
        break;
      }
    }
    // Up to the next delimiter; after a closing quote, anything before it belongs to the text.
    move(Next(r, end, kDelimiter));
    ends.push_back(static_cast<std::uint32_t>(w - d));
    if (r == end) break;
    ++r;  // the delimiter
    if (r == end) {
      ends.push_back(static_cast<std::uint32_t>(w - d));  // a trailing delimiter adds one empty text
      break;
    }
  }
  s.resize(static_cast<std::size_t>(w - d));
}

std::vector<std::string> tTextTable::Split(const std::string& joined) {
  std::string bytes = joined;
  std::vector<std::uint32_t> ends;
  SplitInPlace(bytes, ends);
  std::vector<std::string> texts;
  texts.reserve(ends.size());
  std::uint32_t from = 0;
  for (std::uint32_t e : ends) {
    texts.emplace_back(bytes, from, e - from);
    from = e;
  }
  return texts;
}

// Reads and splits into local variables first, so a wrong version or a reader error leaves the old
// texts in place. After that, references handed out by GetAndCheck become invalid.
void tTextTable::Load(tTaggedReader& r) {
  if (r.ReadInteger() != 1) throw std::runtime_error("Version 1 erwartet");
  std::string joined = r.ReadString();
  std::vector<std::uint32_t> ends;
  SplitInPlace(joined, ends);
  FreeStrings();
  fOwnedBytes = std::move(joined);
  fOwnedEnds = std::move(ends);
  fOwned = true;
  fCount = static_cast<int>(fOwnedEnds.size());
  Repoint();
  ResizeStrings(fOwnedEnds.size());
  fSortList.clear();
  fIndexed = false;
}

void tTextTable::Save(tTaggedWriter& w) const {
  std::string joined;
  // Room for the texts and their delimiters; added quotes may make the string grow further.
  joined.reserve(fCount ? End(fCount - 1) + static_cast<std::size_t>(fCount) : 0);
  for (int i = 0; i < fCount; ++i) {
    if (i) joined += kDelimiter;
    AppendJoined(joined, View(i));
  }
  w.WriteInteger(1);
  w.WriteUtf8String(joined);
}

std::string tTextTable::Pack(std::uint32_t releases, std::uint64_t dataBytes, std::uint64_t tableBytes) const {
  const std::uint32_t count = static_cast<std::uint32_t>(fCount);
  const std::uint32_t bytes = fCount ? End(fCount - 1) : 0;
  // Starting from zeros leaves bytes 12 to 15 at 0, which puts the two 64-bit sizes at offsets 16
  // and 24.
  std::string out(kPackedHeader, '\0');
  std::memcpy(out.data(), kPackedMagic, 4);
  std::memcpy(out.data() + 4, &count, 4);
  std::memcpy(out.data() + 8, &releases, 4);
  std::memcpy(out.data() + 16, &dataBytes, 8);
  std::memcpy(out.data() + 24, &tableBytes, 8);
  out.append(reinterpret_cast<const char*>(fEnds), 4 * static_cast<std::size_t>(count));
  out.append(fBytes, bytes);
  return out;
}

// Makes every check before touching the table, so a refusal changes nothing. Three texts of 7
// bytes in total need exactly 32 + 12 + 7 = 51 bytes.
bool tTextTable::UsePacked(std::span<const std::uint8_t> packed, std::uint32_t releases, std::uint64_t dataBytes,
                           std::uint64_t tableBytes) {
  if (packed.size() < kPackedHeader || std::memcmp(packed.data(), kPackedMagic, 4) != 0) return false;
  std::uint32_t count, rel;
  std::uint64_t data, table;
  std::memcpy(&count, packed.data() + 4, 4);
  std::memcpy(&rel, packed.data() + 8, 4);
  std::memcpy(&data, packed.data() + 16, 8);
  std::memcpy(&table, packed.data() + 24, 8);
  // The count must also fit the int fCount.
  if (rel != releases || data != dataBytes || table != tableBytes || count > 0x7FFFFFFFu) return false;
  const std::size_t endsBytes = 4 * static_cast<std::size_t>(count);
  if (packed.size() - kPackedHeader < endsBytes) return false;
  const unsigned char* ends = packed.data() + kPackedHeader;
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t e;
    std::memcpy(&e, ends + 4 * static_cast<std::size_t>(i), 4);
    // View subtracts neighbouring ends, so a falling end would give a huge length.
    if (e < last) return false;
    last = e;
  }
  // The last end must match the bytes that remain, which keeps each text inside packed.
  if (packed.size() - kPackedHeader - endsBytes != last) return false;
  FreeStrings();
  fOwnedBytes.clear();
  fOwnedEnds.clear();
  fOwned = false;
  fBytes = reinterpret_cast<const char*>(ends + endsBytes);
  fEnds = ends;
  fCount = static_cast<int>(count);
  ResizeStrings(count);
  fSortList.clear();
  fIndexed = false;
  return true;
}

}  // namespace velmora::edifact
