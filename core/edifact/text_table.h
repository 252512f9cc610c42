#pragma once

// The program-wide table of directory texts. Every definition refers to its texts by
// index; each distinct text is stored once.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::edifact {

class tTaggedReader;
class tTaggedWriter;

class tTextTable {
 public:
  static constexpr char kDelimiter = '\x16';

  tTextTable();

  // Index of text; appends it when it is not yet there.
  int GetOrCreate(const std::string& text);
  // The text at idx, or the empty string for an index outside the table (-1 included).
  const std::string& GetAndCheck(int idx) const;
  std::string Info() const;
  int Count() const { return static_cast<int>(Strings.size()); }

  void Load(tTaggedReader& r);
  void Save(tTaggedWriter& w) const;
  // Rebuilds the look-up index from Strings; for texts present more than once the last
  // index wins. Runs by itself before the first GetOrCreate after a load.
  void RestoreIdx();
  void Clear();

  // The joined form: texts separated by 0x16, a text holding a double quote, 0x16 or NUL
  // enclosed in double quotes with inner quotes doubled.
  static std::string Join(const std::vector<std::string>& texts);
  static std::vector<std::string> Split(const std::string& joined);

  std::vector<std::string> Strings;

 private:
  // Sorted, case-sensitive and ordinal, without duplicates: text -> index in Strings.
  std::map<std::string, int, std::less<>> fSortList;
  bool fIndexed = true;  // false after a load until RestoreIdx ran
  std::uint64_t fFound = 0, fNew = 0;
};

// The one text table of the program.
tTextTable& TextTable();

}  // namespace velmora::edifact
