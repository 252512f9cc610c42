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

// NL (15) is a line feed: records written a line each end in it.
constexpr std::array<std::uint8_t, 256> kToASCII = {
    0x00, 0x01, 0x02, 0x03, 0x1A, 0x09, 0x1A, 0x7F, 0x1A, 0x1A, 0x1A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0_
    0x10, 0x11, 0x12, 0x13, 0x1A, 0x0A, 0x08, 0x1A, 0x18, 0x19, 0x1A, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F,  // 1_
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x0A, 0x17, 0x1B, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x05, 0x06, 0x07,  // 2_
    0x1A, 0x1A, 0x16, 0x1A, 0x1A, 0x1A, 0x1A, 0x04, 0x1A, 0x1A, 0x1A, 0x1A, 0x14, 0x15, 0x1A, 0x1A,  // 3_
    0x20, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 4_
    0x26, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x5D, 0x24, 0x2A, 0x29, 0x3B, 0x5E,  // 5_
    0x2D, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 6_
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,  // 7_
    0x1A, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // 8_
    0x1A, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // 9_
    0x1A, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // A_
    0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // B_
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // C_
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // D_
    0x5C, 0x1A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // E_
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A, 0x1A,  // F_
};

// A line feed is written as NL (15), as it is read.
constexpr std::array<std::uint8_t, 128> kFromASCII = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x15, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0_
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,  // 1_
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,  // 2_
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,  // 3_
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,  // 4_
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBB, 0xBC, 0xBD, 0x6A, 0x6D,  // 5_
    0x4A, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,  // 6_
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xFB, 0x4F, 0xFD, 0xFF, 0x07,  // 7_
};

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
  std::ofstream out(targetFilename, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create " + targetFilename + ": " + std::strerror(errno));
  ConvertStream(in, out, convert);
  out.flush();
  if (!out) throw std::runtime_error("Cannot write " + targetFilename);
}

// The reading table turned round where it can be, the writing table elsewhere.
constexpr std::array<std::uint8_t, 128> kFromASCIIAsRead = [] {
  std::array<std::uint8_t, 128> t{};
  for (std::size_t a = 0; a < t.size(); ++a) t[a] = kFromASCII[a];
  for (std::size_t b = 0; b < kToASCII.size(); ++b)
    if (kToASCII[b] != 0x1A) t[kToASCII[b]] = static_cast<std::uint8_t>(b);
  t['\n'] = 0x15;  // LF (25) reads as a line feed too; NL is the one records end in
  return t;
}();

char ByteToASCII(char c) {
  return static_cast<char>(kToASCII[static_cast<std::uint8_t>(c)]);
}
char ByteFromASCII(char c) {
  return static_cast<char>(kFromASCII[static_cast<std::uint8_t>(c) & 0x7F]);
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
  return static_cast<char>(kToASCII[bEBCDIC]);
}

char tEBCDICConverter::ToASCII(char32_t cEBCDIC) {
  return cEBCDIC > 255 ? '\x1A' : static_cast<char>(kToASCII[cEBCDIC]);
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
    out[i] = static_cast<char>(kFromASCIIAsRead[static_cast<std::uint8_t>(bytes[i]) & 0x7F]);
  return out;
}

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
      text.push_back(ToASCII(utf8::Decode(line, i, len)));
      i += len;
    }
    text.push_back(ByteToASCII('\r'));
    text.push_back(ByteToASCII('\n'));
  }
  // Every table entry is below 128, so the result is plain ASCII text.
  lines.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start);
}

}  // namespace velmora::message
