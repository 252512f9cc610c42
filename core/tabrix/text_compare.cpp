#include "tabrix/text_compare.h"

#include "edifact/text_codec.h"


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

// Primary keys of one lower-case code point: its base letter(s).
void AppendPrimary(std::u32string& out, char32_t lower) {
  if (lower == 0xDF) {
    out += U"ss";
  } else if (lower >= 0xE0 && lower <= 0xFF && kLatin1Base[lower - 0xE0] != '\0') {
    out += static_cast<char32_t>(kLatin1Base[lower - 0xE0]);
  } else {
    out += lower;
  }
}

struct tKeys {
  std::u32string primary, lower, exact;
};

tKeys KeysOf(std::string_view s) {
  tKeys k;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = NextCodePoint(s, i);
    char32_t l = LowerCp(c);
    AppendPrimary(k.primary, l);
    k.lower += l;
    k.exact += c;
  }
  return k;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 && b0 < 0xF5 ? 3 : b0 >= 0xE0 ? (b0 < 0xF0 ? 2 : -1) : b0 >= 0xC2 ? 1 : -1;
  if (extra < 0 || i + extra > s.size()) return 0xFFFD;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms and surrogates are not well-formed.
  if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0xFFFD;
  i += extra;
  return cp;
}

bool SameText(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (LowerCp(NextCodePoint(a, i)) != LowerCp(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

int CompareLocaleText(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  const tKeys ka = KeysOf(a), kb = KeysOf(b);
  if (int c = ka.primary.compare(kb.primary)) return Sign(c);
  if (int c = ka.lower.compare(kb.lower)) return Sign(c);
  // Lower case before upper case at the first difference.
  for (std::size_t i = 0; i < ka.exact.size() && i < kb.exact.size(); ++i) {
    if (ka.exact[i] != kb.exact[i]) return LowerCp(ka.exact[i]) == ka.exact[i] ? -1 : 1;
  }
  return Sign(a.compare(b));
}

std::string UpperText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t c = NextCodePoint(s, i);
    if (c == 0xFFFD && i - start == 1) {
      out += s[start];  // keep bytes that are not UTF-8 as they are
    } else {
      edifact::AppendUtf8(out, UpperCp(c));
    }
  }
  return out;
}

}  // namespace velmora::tabrix
