#include "tabrix/text_compare.h"

#include "edifact/text_codec.h"

#include <algorithm>

namespace velmora::tabrix {

namespace {

// Base letters of U+00E0..U+00FF ('\0' where the character stays itself).
constexpr char kLatin1Base[33] = "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";

char32_t LowerCp(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

char32_t UpperCp(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

char32_t BaseLetter(char32_t lower) {
  if (lower >= 0xE0 && lower <= 0xFF && kLatin1Base[lower - 0xE0] != '\0')
    return static_cast<char32_t>(kLatin1Base[lower - 0xE0]);
  return lower;
}

// Walks a text as a sequence of keys of one strength, without allocating.
class tKeyCursor {
 public:
  enum tStrength { ksBase, ksLower, ksExact };
  tKeyCursor(std::string_view s, tStrength strength) : fS(s), fStrength(strength) {}
  bool Next(char32_t& out) {
    if (fPending) {
      out = fPending;
      fPending = 0;
      return true;
    }
    if (fI >= fS.size()) return false;
    const char32_t c = edifact::NextUtf8(fS, fI);
    if (fStrength == ksExact) {
      out = c;
      return true;
    }
    const char32_t l = LowerCp(c);
    if (fStrength == ksLower) {
      out = l;
    } else if (l == 0xDF) {  // "ß" as "ss"
      out = fPending = 's';
    } else {
      out = BaseLetter(l);
    }
    return true;
  }

 private:
  std::string_view fS;
  tStrength fStrength;
  std::size_t fI = 0;
  char32_t fPending = 0;
};

// Compares the key sequences of one strength; at ksExact only the first difference counts,
// lower case first.
int CompareKeys(std::string_view a, std::string_view b, tKeyCursor::tStrength strength) {
  tKeyCursor ca(a, strength), cb(b, strength);
  for (;;) {
    char32_t x = 0, y = 0;
    const bool hx = ca.Next(x), hy = cb.Next(y);
    if (!hx || !hy) return hx ? 1 : hy ? -1 : 0;
    if (x == y) continue;
    if (strength == tKeyCursor::ksExact) return LowerCp(x) == x ? -1 : 1;
    return x < y ? -1 : 1;
  }
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (LowerCp(edifact::NextUtf8(a, i)) != LowerCp(edifact::NextUtf8(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

int CompareLocaleText(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  // Texts of ASCII characters, the common case, in one pass: their base and lower-case keys
  // are the lower-case characters, so the first case-insensitive difference decides, then the
  // shorter text, then the first case difference (lower case first).
  const std::size_t n = std::min(a.size(), b.size());
  int caseOrder = 0;
  bool ascii = true;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) {
      ascii = false;
      break;
    }
    if (x == y) continue;
    const unsigned char lx = x >= 'A' && x <= 'Z' ? x + 32 : x, ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (lx != ly) return lx < ly ? -1 : 1;
    if (!caseOrder) caseOrder = lx == x ? -1 : 1;
  }
  if (ascii) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return caseOrder;  // not 0: the texts differ
  }
  for (auto strength : {tKeyCursor::ksBase, tKeyCursor::ksLower, tKeyCursor::ksExact}) {
    if (int c = CompareKeys(a, b, strength)) return c;
  }
  return Sign(a.compare(b));
}

std::string UpperText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t c = edifact::NextUtf8(s, i);
    if (c == 0xFFFD && i - start == 1) {
      out += s[start];  // keep bytes that are not UTF-8 as they are
    } else {
      edifact::AppendUtf8(out, UpperCp(c));
    }
  }
  return out;
}

// ---------------------------------------------------------------- tMask

tMask::tMask(std::string_view mask) {
  std::size_t i = 0;
  while (i < mask.size()) {
    const std::size_t start = i;
    const char32_t c = edifact::NextUtf8(mask, i);
    if (c == '*') {
      if (fItems.empty() || fItems.back().Kind != tItemKind::ikStar) fItems.push_back({tItemKind::ikStar});
      continue;
    }
    if (c == '?') {
      fItems.push_back({tItemKind::ikAny});
      continue;
    }
    if (c == '[') {
      // The set runs to the first "]" after its first member.
      std::size_t j = i;
      rItem set{tItemKind::ikSet};
      set.First = static_cast<std::uint32_t>(fRanges.size());
      if (j < mask.size() && mask[j] == '!') {
        set.Negated = true;
        ++j;
      }
      bool closed = false;
      while (j < mask.size()) {
        char32_t lo = edifact::NextUtf8(mask, j);
        if (lo == ']') {
          closed = true;
          break;
        }
        char32_t hi = lo;
        if (j + 1 < mask.size() && mask[j] == '-' && mask[j + 1] != ']') {
          ++j;
          hi = edifact::NextUtf8(mask, j);
        }
        lo = LowerCp(lo);
        hi = LowerCp(hi);
        fRanges.emplace_back(std::min(lo, hi), std::max(lo, hi));
      }
      if (closed) {
        set.Count = static_cast<std::uint32_t>(fRanges.size()) - set.First;
        fItems.push_back(set);
        i = j;
        continue;
      }
      fRanges.resize(set.First);  // no closing "]": the "[" stands for itself
      i = start + 1;
    }
    rItem item{tItemKind::ikChar};
    item.C = LowerCp(c);
    fItems.push_back(item);
  }
}

bool tMask::ItemMatches(const rItem& item, char32_t lower) const {
  switch (item.Kind) {
    case tItemKind::ikChar:
      return item.C == lower;
    case tItemKind::ikAny:
      return true;
    case tItemKind::ikSet: {
      bool in = false;
      for (std::uint32_t k = item.First; k < item.First + item.Count && !in; ++k)
        in = fRanges[k].first <= lower && lower <= fRanges[k].second;
      return in != item.Negated;
    }
    case tItemKind::ikStar:
      break;
  }
  return false;
}

bool tMask::Matches(std::string_view text) const {
  const std::size_t n = fItems.size();
  std::size_t ti = 0, mi = 0;
  std::size_t starMi = n, starTi = 0;  // the last star passed and where its run ends
  while (ti < text.size()) {
    if (mi < n && fItems[mi].Kind == tItemKind::ikStar) {
      starMi = mi++;
      starTi = ti;
      continue;
    }
    if (mi < n) {
      std::size_t next = ti;
      if (ItemMatches(fItems[mi], LowerCp(edifact::NextUtf8(text, next)))) {
        ti = next;
        ++mi;
        continue;
      }
    }
    if (starMi == n) return false;
    // Let the last star take one more character and try again after it.
    edifact::NextUtf8(text, starTi);
    ti = starTi;
    mi = starMi + 1;
  }
  while (mi < n && fItems[mi].Kind == tItemKind::ikStar) ++mi;
  return mi == n;
}

bool MatchesMask(std::string_view text, std::string_view mask) {
  return tMask(mask).Matches(text);
}

}  // namespace velmora::tabrix
