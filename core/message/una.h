#pragma once

// The service string advice: the delimiters in force for one file and the operations that
// split segment texts and escape values with them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message/byte_scan.h"

namespace velmora::message {

// One token of a segment text and what ended it.
struct rToken {
  std::string Text;
  int Marker = 0;  // 1 data element separator, 2 component separator, 3 last token
};
using tTokenList = std::vector<rToken>;

class tUNA {
 public:
  // Each delimiter is one character. The decimal mark and the repetition separator are kept
  // but take no part in splitting or escaping.
  char32_t ComponentDataElementSeperator = U':';
  char32_t DataElementSeperator = U'+';
  char32_t DecimalMarc = U'.';
  char32_t ReleaseCharacter = U'?';
  char32_t RepetitionSeparator = U' ';
  char32_t SegmentTerminator = U'\'';
  bool Advised = false;  // the delimiters were read from a service string advice

  // The repetition separator in force in a syntax version: none before version 4 (the advice's
  // fifth character is reserved there), else the one the advice gives (a blank gives none) or
  // the default "*"; 0 for none.
  char32_t RepetitionSeparatorOf(int syntaxVersion) const {
    if (syntaxVersion < 4) return 0;
    if (Advised) return RepetitionSeparator == U' ' ? 0 : RepetitionSeparator;
    return U'*';
  }

  void SetDefaults() { *this = tUNA(); }

  // The value up to the first unescaped data element separator, release characters removed;
  // returns the text after that separator (a view into data, empty when there is none).
  std::string_view NextElement(std::string_view data, std::string& value) const;
  // The same with the component data element separator.
  std::string_view NextComponent(std::string_view data, std::string& value) const;
  // Appends the tokens of a whole segment text to sl; the first token is the tag. Scanning
  // stops at the first unescaped segment terminator; an empty last token is not added.
  void Splitt(std::string_view data, tTokenList& sl) const;
  // s with a release character before every delimiter that splitting would see.
  std::string EscapeStr(std::string_view s) const;
  // The first value after the tag: BY for NAD+BY+..., 137 for DTM+137:20230214:102.
  std::string SelectorText(std::string_view data) const;
  // The same into selector, whose memory it keeps.
  void SelectorText(std::string_view data, std::string& selector) const;
  // Finds the separators and the terminator when the three and the release character are
  // ASCII: made on first use and again when they changed; nullptr when they are not ASCII.
  const tByteStops* DelimiterStops() const {
    if (fStopsFor[0] == DataElementSeperator && fStopsFor[1] == ComponentDataElementSeperator &&
        fStopsFor[2] == SegmentTerminator && fStopsFor[3] == ReleaseCharacter)
      return fStops ? &*fStops : nullptr;
    return MakeDelimiterStops();
  }

 private:
  const tByteStops* MakeDelimiterStops() const;
  mutable std::optional<tByteStops> fStops;  // for the delimiters in fStopsFor
  mutable char32_t fStopsFor[4] = {0, 0, 0, 0};
  std::string_view NextToken(std::string_view data, std::string& value, char32_t separator) const;
  // Calls f(token, c) for each token of data, release characters removed, with the
  // delimiter c that ended it (a separator or the terminator; 0 at the end of the data);
  // f returns false to stop.
  template <typename F>
  void ScanTokens(std::string_view data, F&& f) const;
};

// The message type, version, release and controlling agency of a UNH segment's message
// identifier (S009).
void MessageIdentifier(const tUNA& una, std::string_view unh, std::string& type, std::string& version,
                       std::string& release, std::string* agency = nullptr, std::string* association = nullptr);

}  // namespace velmora::message
