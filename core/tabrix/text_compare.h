#pragma once

// Comparing and walking the UTF-8 texts of Tabrix cells and field names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::tabrix {

// Equal ignoring the case of ASCII and Latin-1 letters.
bool SameText(std::string_view a, std::string_view b);

// The case-sensitive order of texts for sorting and comparing cells: letters first by their
// base letter ("ä" beside "a", "ß" as "ss"), then by accent, then lower case before upper
// case; texts equal in all of that by their bytes. Result -1, 0 or +1.
int CompareLocaleText(std::string_view a, std::string_view b);

// Upper case of ASCII and Latin-1 letters.
std::string UpperText(std::string_view s);

// A text mask of the filter language's LIKE: "*" any sequence of characters (also none), "?"
// exactly one character, "[…]" one character of a set, in which "a-z" is a range and a
// leading "!" negates the set; every other character stands for itself. A "[" without a
// closing "]" is an ordinary character. Matching covers the whole text and ignores the case
// of ASCII and Latin-1 letters; it takes time proportional to text × mask at most and neither
// recurses nor allocates.
class tMask {
 public:
  explicit tMask(std::string_view mask);
  bool Matches(std::string_view text) const;

 private:
  enum class tItemKind : std::uint8_t { ikChar, ikAny, ikStar, ikSet };
  struct rItem {
    tItemKind Kind;
    bool Negated = false;
    char32_t C = 0;           // ikChar, lower case
    std::uint32_t First = 0;  // ikSet: its ranges in fRanges
    std::uint32_t Count = 0;
  };
  bool ItemMatches(const rItem& item, char32_t lower) const;

  std::vector<rItem> fItems;
  std::vector<std::pair<char32_t, char32_t>> fRanges;  // lower case, inclusive
};

bool MatchesMask(std::string_view text, std::string_view mask);

}  // namespace velmora::tabrix
