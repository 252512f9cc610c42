/*
 * Parses a JSON text by recursive descent into a tree of values that tests look into by key.
 * Document() reads one value and whatever is nested in it, moving a single shared position through
 * the text. An error doesn't throw: it sets a flag and the tree built so far is returned, so check
 * Failed() after Document().
 */
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora::test {

// Just enough JSON for what velmora-cli check prints: objects, arrays, strings, numbers, true, false,
// null.
struct tJson {
  enum { Null, Bool, Number, String, Array, Object } Kind = Null;
  bool B = false;
  long long N = 0;
  std::string S;
  std::vector<tJson> Items;
  // An object's members: Keys[i] names Items[i]. (A vector of pairs of this incomplete type
  // does not build with every standard library.)
  std::vector<std::string> Keys;

  // A missing key, or a value that is no object, gives a shared Null value, so lookups can be
  // chained without checks. With duplicate keys the first one wins.
  const tJson& operator[](const std::string& key) const {
    static const tJson none;
    for (size_t i = 0; i < Keys.size(); ++i)
      if (Keys[i] == key) return Items[i];
    return none;
  }
};

class tJsonReader {
 public:
  // Keeps a reference, not a copy: the text must outlive the reader.
  explicit tJsonReader(const std::string& s) : fS(s) {}
  tJson Document() {
    tJson v = Value();
    Blanks();
    // Text left after the value is an error, as in "{} x".
    if (fAt != fS.size()) Fail();
    return v;
  }
  bool Failed() const { return fFailed; }

 private:
  // Jumping to the end makes later Take() calls return false, so the loops and open recursions
  // finish by themselves.
  void Fail() { fFailed = true, fAt = fS.size(); }
  void Blanks() {
    while (fAt < fS.size() && std::isspace(static_cast<unsigned char>(fS[fAt]))) ++fAt;
  }
  bool Take(char c) {
    Blanks();
    if (fAt < fS.size() && fS[fAt] == c) return ++fAt, true;
    return false;
  }
  bool Word(const std::string& w) {
    if (fS.compare(fAt, w.size(), w) != 0) return false;
    fAt += w.size();
    return true;
  }
  std::string Str() {
    std::string s;
    if (!Take('"')) return Fail(), s;
    while (fAt < fS.size() && fS[fAt] != '"') {
      char c = fS[fAt++];
      if (c == '\\' && fAt < fS.size()) {
        c = fS[fAt++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
        else if (c == 'r')
          c = '\r';
        else if (c == 'u') {  // our texts: ASCII control characters only
          c = static_cast<char>(std::stoi(fS.substr(fAt, 4), nullptr, 16));
          fAt += 4;
        }
      }
      s += c;
    }
    if (!Take('"')) Fail();
    return s;
  }
  tJson Value() {
    tJson v;
    Blanks();
    if (fAt >= fS.size()) return Fail(), v;
    const char c = fS[fAt];
    if (c == '{') {
      v.Kind = tJson::Object;
      ++fAt;
      // Empty objects are handled here because the loop below expects a member at once, also after
      // a comma.
      if (Take('}')) return v;
      do {
        std::string key = Str();
        if (!Take(':')) return Fail(), v;
        v.Keys.push_back(std::move(key));
        v.Items.push_back(Value());
      } while (Take(','));
      if (!Take('}')) Fail();
    } else if (c == '[') {
      v.Kind = tJson::Array;
      ++fAt;
      if (Take(']')) return v;
      do v.Items.push_back(Value());
      while (Take(','));
      if (!Take(']')) Fail();
    } else if (c == '"') {
      v.Kind = tJson::String;
      v.S = Str();
    } else if (Word("true") || Word("false")) {
      v.Kind = tJson::Bool;
      v.B = c == 't';
    } else if (Word("null")) {
    } else {
      v.Kind = tJson::Number;
      std::size_t used = 0;
      try {
        // Reads whole numbers only: "12.5" gives 12 and leaves ".5", which the caller then
        // rejects.
        v.N = std::stoll(fS.substr(fAt, 24), &used);
      } catch (...) {
        Fail();
      }
      // After a failed conversion used is still 0, so the position stays at the end where Fail()
      // put it.
      fAt += used;
    }
    return v;
  }

  const std::string& fS;
  std::size_t fAt = 0;
  bool fFailed = false;
};

}  // namespace velmora::test
