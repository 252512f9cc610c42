/*
 * Converts between EBCDIC and ASCII one byte at a time through fixed tables, for streams, files,
 * buffers and line lists, and guesses whether bytes are EBCDIC. Streams and files share one block
 * loop that takes the direction as a function, so both directions handle input and errors alike.
 * No state is kept between calls.
 */
#include "message/ebcdic_converter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "edifact/text_codec.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

// The last read usually fails for want of a full block, yet gcount still tells how many bytes
// arrived: 1,500 bytes come as 1,024 and 476. A source of exactly 2,048 bytes needs a third read,
// which yields 0 and ends the loop.
template <class Convert>
void ConvertStream(std::istream& source, std::ostream& target, Convert convert) {
  char block[1024];
  while (source) {
    source.read(block, sizeof block);
    const std::streamsize n = source.gcount();
    if (n <= 0) break;
    for (std::streamsize i = 0; i < n; ++i) block[i] = convert(block[i]);
    target.write(block, n);
  }
}

template <class Convert>
void ConvertFile(const std::string& sourceFilename, const std::string& targetFilename, Convert convert) {
  std::ifstream in(sourceFilename, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open " + sourceFilename + ": " + std::strerror(errno));
  // Opened only after the source, so that a missing source leaves an existing target untouched.
  // Truncation empties the target before anything is read, so the two names must not mean the same
  // file.
  std::ofstream out(targetFilename, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create " + targetFilename + ": " + std::strerror(errno));
  ConvertStream(in, out, convert);
  // Buffered bytes may fail to reach the disk only now, so the stream is tested after the flush.
  out.flush();
  if (!out) throw std::runtime_error("Cannot write " + targetFilename);
}

using edifact::kAsciiToEbcdic;
using edifact::kAsciiToEbcdicAsRead;
using edifact::kEbcdicToAscii;

// The cast comes first because char may be signed, and a byte such as C1 would then be a negative
// index.
char ByteToASCII(char c) {
  return static_cast<char>(kEbcdicToAscii[static_cast<std::uint8_t>(c)]);
}
// The mask keeps the index within 0 to 127; C1 is therefore converted as 41, the letter A.
char ByteFromASCII(char c) {
  return static_cast<char>(kAsciiToEbcdic[static_cast<std::uint8_t>(c) & 0x7F]);
}

}  // namespace

void tEBCDICConverter::ToASCII(std::istream& source, std::ostream& target) {
  ConvertStream(source, target, ByteToASCII);
}

void tEBCDICConverter::FromASCII(std::istream& source, std::ostream& target) {
  ConvertStream(source, target, ByteFromASCII);
}

void tEBCDICConverter::ToASCII(const std::string& sourceFilename, const std::string& targetFilename) {
  ConvertFile(sourceFilename, targetFilename, ByteToASCII);
}

void tEBCDICConverter::FromASCII(const std::string& sourceFilename, const std::string& targetFilename) {
  ConvertFile(sourceFilename, targetFilename, ByteFromASCII);
}

char tEBCDICConverter::ToASCII(std::uint8_t bEBCDIC) {
  return static_cast<char>(kEbcdicToAscii[bEBCDIC]);
}

char tEBCDICConverter::ToASCII(char32_t cEBCDIC) {
  return cEBCDIC > 255 ? '\x1A' : static_cast<char>(kEbcdicToAscii[cEBCDIC]);
}

char tEBCDICConverter::FromASCII(char cASCII) {
  return ByteFromASCII(cASCII);
}

std::string tEBCDICConverter::ToASCII(std::string_view bytes) {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = ByteToASCII(bytes[i]);
  return out;
}

std::string tEBCDICConverter::FromASCIIAsRead(std::string_view bytes) {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = static_cast<char>(kAsciiToEbcdicAsRead[static_cast<std::uint8_t>(bytes[i]) & 0x7F]);
  return out;
}

// Both tests are needed: "UNB" in EBCDIC is E4 D5 C2, where E4 opens a three-byte UTF-8 character
// that D5 cannot continue, so it is no text, and converted it gives the tag. Other binary data
// fails the first test too, but seldom starts with a known beginning.
bool tEBCDICConverter::LooksLikeEBCDIC(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 256);
  if (head.size() < 3) return false;
  // ASCII or UTF-8 text: printable characters, blanks and line breaks, well-formed UTF-8 (the
  // head may cut the last character).
  bool text = true;
  for (std::size_t i = 0; i < head.size() && text;) {
    const auto b = static_cast<unsigned char>(head[i]);
    if (b < 0x80) {
      text = b >= 0x20 || b == '\t' || b == '\r' || b == '\n';
      ++i;
      continue;
    }
    // The lead byte gives the length, 0 for a stray continuation byte. C0 and C1 could only start
    // overlong forms, and bytes above F4 lie past the end of Unicode; the EBCDIC digits F5 to F9
    // are caught there.
    const std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || b < 0xC2 || b > 0xF4) {
      text = false;
    } else if (i + len > head.size()) {
      // Cut by the head: a lead byte, then continuation bytes only.
      for (std::size_t k = i + 1; k < head.size(); ++k)
        text = text && (static_cast<unsigned char>(head[k]) & 0xC0) == 0x80;
      break;
    } else {
      text = edifact::IsValidUtf8(head.substr(i, len));
    }
    i += std::max<std::size_t>(len, 1);
  }
  if (text) return false;
  // Converted, the start is a VDA record (three digits of its record type) or an EDIFACT tag.
  char start[3];
  // The three reads rely on the length check at the top.
  for (int k = 0; k < 3; ++k) start[k] = ByteToASCII(head[static_cast<std::size_t>(k)]);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(start[0]) && digit(start[1]) && digit(start[2])) return true;
  return start[0] == 'U' && start[1] == 'N' && (start[2] == 'A' || start[2] == 'B');
}

std::string tEBCDICConverter::FromASCII(std::string_view bytes) {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = ByteFromASCII(bytes[i]);
  return out;
}

void tEBCDICConverter::ToASCII(std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size();) {
      std::size_t len;
      // Decoding first turns a character stored as two UTF-8 bytes back into the single EBCDIC
      // byte it stands for: U+00C1 is looked up as C1.
      text.push_back(ToASCII(utf8::Decode(line, i, len)));
      i += len;
    }
    // The joining line break passes through the table like the text, so the split below goes by
    // converted characters only. A line holding NL (15) is therefore divided there.
    text.push_back(ByteToASCII('\r'));
    text.push_back(ByteToASCII('\n'));
  }
  // Every table entry is below 128, so the result is plain ASCII text.
  lines.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // CR LF counts as one break, but two line feeds in a row give an empty line between them.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text that ends in a break adds no empty last line.
  if (start < text.size()) lines.emplace_back(text, start);
}

}  // namespace velmora::message
