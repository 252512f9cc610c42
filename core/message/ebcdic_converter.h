#pragma once

// The two fixed code tables between EBCDIC and ASCII. They are not inverse to each other for
// every character and are used exactly as they stand; a line feed is NL (15) both ways, so
// that records written a line each are read a line each and written back alike.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::message {

class tEBCDICConverter {
 public:
  // From the source's current position to its end, in blocks of up to 1,024 bytes.
  static void ToASCII(std::istream& source, std::ostream& target);
  static void FromASCII(std::istream& source, std::ostream& target);
  // Creates (or overwrites) the target file; throws when a file cannot be opened.
  static void ToASCII(const std::string& sourceFilename, const std::string& targetFilename);
  static void FromASCII(const std::string& sourceFilename, const std::string& targetFilename);

  static char ToASCII(std::uint8_t bEBCDIC);
  // A character above 255 is outside the table and yields the substitute character 1A.
  static char ToASCII(char32_t cEBCDIC);
  // Clears the highest bit first.
  static char FromASCII(char cASCII);

  // True when bytes are EBCDIC: they are no plausible ASCII or UTF-8 text (printable
  // characters, blanks, line breaks), and converted they begin with a VDA record's type (three
  // digits) or with UNA or UNB.
  static bool LooksLikeEBCDIC(std::string_view bytes);

  // Whole byte buffers, converted in memory.
  static std::string ToASCII(std::string_view bytes);
  static std::string FromASCII(std::string_view bytes);
  // The EBCDIC bytes that ToASCII reads as these bytes, so that a file read from EBCDIC is
  // written back as it was: the reading table turned round where one byte reads as the
  // character (every ASCII byte but 1A, which many read as, and "/", which none does), the
  // writing table elsewhere.
  static std::string FromASCIIAsRead(std::string_view bytes);
  // The text of a line list (lines joined with CR LF), each character taken as one byte;
  // the list receives the converted text split into lines again.
  static void ToASCII(std::vector<std::string>& lines);
};

}  // namespace velmora::message
