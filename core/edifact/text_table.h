#pragma once

// The program-wide table of directory texts. Every definition refers to its texts by
// index; each distinct text is stored once.
//
// The texts lie one after the other in one buffer (read from the data file, or the packed
// form compiled into the program, read in place). A text is made a std::string the first
// time someone asks for it as one; that string stays where it is until the table is cleared.

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::edifact {

class tTaggedReader;
class tTaggedWriter;

class tTextTable {
 public:
  static constexpr char kDelimiter = '\x16';

  tTextTable();
  ~tTextTable();
  tTextTable(const tTextTable&) = delete;
  tTextTable& operator=(const tTextTable&) = delete;

  // Index of text; appends it when it is not yet there.
  int GetOrCreate(const std::string& text);
  // The text at idx, or the empty string for an index outside the table (-1 included).
  // Safe to call from several threads while nobody adds texts or loads the table.
  const std::string& GetAndCheck(int idx) const;
  // The same text without making a string of it; valid until texts are added or the table
  // is loaded or cleared.
  std::string_view View(int idx) const;
  std::string Info() const;
  int Count() const { return fCount; }

  void Load(tTaggedReader& r);
  void Save(tTaggedWriter& w) const;
  // Rebuilds the look-up index from the texts; for texts present more than once the last
  // index wins. Runs by itself before the first GetOrCreate after a load.
  void RestoreIdx();
  void Clear();

  // The packed form, for compiling into the program: a header ("VTXT", the number of texts,
  // the number of releases, the size of the compressed data file and of its first record,
  // which holds the table), where each text ends, and the texts.
  std::string Pack(std::uint32_t releases, std::uint64_t dataBytes, std::uint64_t tableBytes) const;
  // Uses packed texts in place (borrowed: they must outlive the table) when they are sound
  // and belong to that data file; otherwise leaves the table as it is and returns false.
  bool UsePacked(std::span<const std::uint8_t> packed, std::uint32_t releases, std::uint64_t dataBytes,
                 std::uint64_t tableBytes);

  // The joined form: texts separated by 0x16, a text holding a double quote, 0x16 or NUL
  // enclosed in double quotes with inner quotes doubled.
  static std::string Join(const std::vector<std::string>& texts);
  static std::vector<std::string> Split(const std::string& joined);

 private:
  // Turns joined into the texts one after the other, in place; ends gets where each ends.
  static void SplitInPlace(std::string& joined, std::vector<std::uint32_t>& ends);
  std::uint32_t End(int idx) const;
  const std::string& Materialise(int idx) const;
  void MakeOwned();
  void Repoint();  // fBytes and fEnds to the owned texts, when they are owned
  void ResizeStrings(std::size_t count);
  void FreeStrings();

  // The texts: fBytes, text i from End(i - 1) (0 for the first) to End(i). They point into
  // fOwnedBytes and fOwnedEnds, or into packed texts read in place.
  const char* fBytes = nullptr;
  const unsigned char* fEnds = nullptr;  // little-endian 32-bit numbers
  int fCount = 0;
  bool fOwned = true;
  std::string fOwnedBytes;
  std::vector<std::uint32_t> fOwnedEnds;

  // The strings made so far, one slot per text (null until asked for).
  mutable const std::string** fStrings = nullptr;
  std::size_t fStringSlots = 0;
  mutable std::vector<const std::string*> fMade;  // owned: the strings made, to free them
  mutable std::mutex fMaking;

  // Sorted, case-sensitive and ordinal, without duplicates: text -> index.
  std::map<std::string, int, std::less<>> fSortList;
  bool fIndexed = true;  // false after a load until RestoreIdx ran
  std::uint64_t fFound = 0, fNew = 0;
};

// The one text table of the program.
tTextTable& TextTable();

}  // namespace velmora::edifact
