/*
 * Translates by trying patterns from the most exact to the loosest, and the first that fits
 * returns: a table of whole texts, two sentences with a name inside, endings that follow a quoted
 * value, then a bare prefix. Matching is byte for byte, so umlauts in the patterns are spelled as
 * their UTF-8 bytes, and a name or value is carried over unchanged.
 */
#include "english_text.h"

#include <string_view>
#include <utility>

namespace velmora::cli {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
// The size test must come first: with a longer suffix the unsigned subtraction would wrap and
// substr would throw.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
// Whether text is start, something, end; middle gets the something.
bool Between(const std::string& text, std::string_view start, std::string_view end, std::string& middle) {
  // The size test keeps start and end from sharing characters, which would make the length below
  // wrap. An empty middle still counts as a match.
  if (text.size() < start.size() + end.size() || !StartsWith(text, start) || !EndsWith(text, end)) return false;
  middle = text.substr(start.size(), text.size() - start.size() - end.size());
  return true;
}

}  // namespace

std::string EnglishText(const std::string& text) {
  // Whole texts.
  static const std::pair<std::string_view, std::string_view> kWhole[] = {
      {"Unerwartetes Ende des Ausdrucks", "unexpected end of the expression"},
      {"Ausdruck zu tief verschachtelt", "expression nested too deeply"},
      {") erwartet", "\")\" expected"},
      {"Variable oder Literal erwartet", "field or quoted text expected"},
      {"Comperator erwartet", "comparison expected (=, <>, <, <=, >, >=, LIKE)"},
      {"Ausdruck, Bedingung, Operator oder Not-Operator erwartet", "condition, AND, OR or NOT expected"},
      {"Eine Bedingung braucht 3 Symbole!", "a condition wants a field, a comparison and a value"},
      {"rVal ben\xC3\xB6tigt Variable oder Literal", "field or quoted text expected"},
      {"Row nicht zul\xC3\xA4ssig!", "no such row"},
      {"Ver 1 erwartet", "unknown data file version"},
      {"Version 1 erwartet", "unknown data file version"},
      {"Version 1 erwartet!", "unknown data file version"},
      {"Base Release erwartet", "the data file has no base release"},
  };
  for (const auto& [german, english] : kWhole)
    if (text == german) return std::string(english);
  std::string middle;
  if (Between(text, "Das Feld ", " wurde nicht gefunden!", middle)) return "no field \"" + middle + "\"";
  if (Between(text, "Segment findet das Composite ", " nicht!", middle))
    return "a segment names the unknown composite " + middle;
  // "\"TEXT\" ist keine gültige Zahl" and the other conversions.
  static const std::pair<std::string_view, std::string_view> kConversions[] = {
      {"\" ist kein g\xC3\xBCltiges Datum", "\" is no date"},
      {"\" ist keine g\xC3\xBCltige Zahl", "\" is no number"},
      {"\" ist keine g\xC3\xBCltige Ganzzahl", "\" is no whole number"},
      {"\" ist kein g\xC3\xBCltiger Wahrheitswert", "\" is neither True nor False"},
  };
  // Each German ending begins with the closing quote, so cutting it off leaves the opening quote
  // and the value: "12x" ist keine gültige Zahl becomes "12x" is no number.
  for (const auto& [german, english] : kConversions)
    if (StartsWith(text, "\"") && EndsWith(text, german))
      return text.substr(0, text.size() - german.size()) + std::string(english);
  // "Datei-Version 1 erwartet, aber N gefunden!"
  if (StartsWith(text, "Datei-Version ")) return "unknown data file version";
  return text;
}

}  // namespace velmora::cli
