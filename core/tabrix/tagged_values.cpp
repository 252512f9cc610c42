/*
 * Encodes integers, texts, Booleans and dates as tagged bytes and decodes them again. Reads
 * advance through Take, which checks the length, except that ReadInt64 steps over a tag it has
 * already peeked at. Values carry no name or position, so a caller must read them in the order
 * they were written, with the matching method. The writer appends to one string and picks the form
 * by the value, so the reader accepts several tags for integers and texts.
 */
#include "tabrix/tagged_values.h"

#include "edifact/text_codec.h"
#include "tabrix/text_compare.h"

#include <bit>
#include <cstring>
#include <limits>

namespace velmora::tabrix {

// ReadLE and PutLE copy values in the machine's own byte order, which is the stream's order only
// under this condition.
static_assert(std::endian::native == std::endian::little, "tagged values are little-endian");

// ---------------------------------------------------------------- reader

void tTabrixReader::Fail(const std::string& what, std::size_t at) const {
  throw tTabrixReadError(what + " (offset " + std::to_string(at) + ")");
}

// The callers have already consumed the tag, so its own offset is fPos - 1.
void tTabrixReader::WrongTag(const char* expected, std::uint8_t tag) const {
  Fail(std::string(expected) + " expected, found tag " + std::to_string(tag), fPos - 1);
}

std::string_view tTabrixReader::Take(std::size_t n) {
  // fPos never exceeds the size, so this subtraction can't wrap, whereas fPos + n could overflow.
  if (n > fData.size() - fPos) Fail("Unexpected end of data", fData.size());
  std::string_view v = fData.substr(fPos, n);
  fPos += n;
  return v;
}

std::uint8_t tTabrixReader::ReadByte() {
  return static_cast<std::uint8_t>(Take(1)[0]);
}

std::uint8_t tTabrixReader::PeekTag() const {
  if (AtEnd()) Fail("Unexpected end of data", fData.size());
  return static_cast<std::uint8_t>(fData[fPos]);
}

template <class T>
T tTabrixReader::ReadLE() {
  T v;
  std::memcpy(&v, Take(sizeof(T)).data(), sizeof(T));
  return v;
}

void tTabrixReader::ReadRaw(void* dest, std::size_t n) {
  // memcpy must not get a null pointer even for zero bytes; the test lets dest be null when n is
  // 0.
  if (n) std::memcpy(dest, Take(n).data(), n);
}

std::int32_t tTabrixReader::ReadInteger() {
  const std::uint8_t tag = ReadByte();
  switch (tag) {
    case vtInt8:
      return ReadLE<std::int8_t>();
    case vtInt16:
      return ReadLE<std::int16_t>();
    case vtInt32:
      return ReadLE<std::int32_t>();
    default:
      WrongTag("Integer", tag);
  }
}

std::int64_t tTabrixReader::ReadInt64() {
  // Only peeks, so that a narrower tag is still there for ReadInteger to consume and check.
  if (PeekTag() == vtInt64) {
    ++fPos;
    return ReadLE<std::int64_t>();
  }
  return ReadInteger();
}

bool tTabrixReader::ReadBoolean() {
  const std::uint8_t tag = ReadByte();
  if (tag != vtFalse && tag != vtTrue) WrongTag("Boolean", tag);
  return tag == vtTrue;
}

double tTabrixReader::ReadDate() {
  const std::uint8_t tag = ReadByte();
  if (tag != vtDate) WrongTag("Date", tag);
  return ReadLE<double>();
}

std::string tTabrixReader::ReadString() {
  const std::uint8_t tag = ReadByte();
  switch (tag) {
    case vtString:
      return edifact::DecodeCp1252(Take(ReadByte()));
    case vtLString:
      return edifact::DecodeCp1252(Take(ReadLE<std::uint32_t>()));
    case vtUtf8String:
      return std::string(Take(ReadLE<std::uint32_t>()));
    case vtWString: {
      const std::uint32_t units = ReadLE<std::uint32_t>();
      // The count is in 16-bit units. Dividing avoids an overflow of units * 2: with 5 bytes left,
      // 2 units pass and 3 fail.
      if (units > (fData.size() - fPos) / 2) Fail("Unexpected end of data", fData.size());
      std::string_view bytes = Take(std::size_t{units} * 2);
      std::string s;
      s.reserve(units);
      auto unit = [&](std::size_t k) -> char32_t {
        return static_cast<std::uint8_t>(bytes[2 * k]) | (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8);
      };
      for (std::size_t k = 0; k < units; ++k) {
        char32_t cp = unit(k);
        if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) < 0xE000) {
          // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
          ++k;
        } else if (cp >= 0xD800 && cp < 0xE000) {
          cp = 0xFFFD;  // a lone surrogate
        }
        edifact::AppendUtf8(s, cp);
      }
      return s;
    }
    default:
      WrongTag("String", tag);
  }
}

// ---------------------------------------------------------------- writer

template <class T>
void tTabrixWriter::PutLE(std::uint8_t tag, T v) {
  char buf[1 + sizeof(T)];
  buf[0] = static_cast<char>(tag);
  std::memcpy(buf + 1, &v, sizeof(T));
  fData.append(buf, sizeof buf);
}

void tTabrixWriter::WriteInteger(std::int32_t v) {
  if (v >= -128 && v <= 127) {
    PutLE(vtInt8, static_cast<std::int8_t>(v));
  } else if (v >= -32768 && v <= 32767) {
    PutLE(vtInt16, static_cast<std::int16_t>(v));
  } else {
    PutLE(vtInt32, v);
  }
}

void tTabrixWriter::WriteInt64(std::int64_t v) {
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
    WriteInteger(static_cast<std::int32_t>(v));
  } else {
    PutLE(vtInt64, v);
  }
}

void tTabrixWriter::WriteString(std::string_view s) {
  std::u16string utf16;
  bool high = false;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<std::uint8_t>(s[i]) >= 0x80) high = true;
    char32_t cp = edifact::NextUtf8(s, i);
    if (cp >= 0x10000) {
      utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      utf16 += static_cast<char16_t>(cp);
    }
  }
  // UTF-8 must be strictly shorter: "abc" takes 3 bytes against 6, but "é" takes 2 against 2 and
  // becomes a WString.
  if (s.size() < 2 * utf16.size() && s.size() <= std::numeric_limits<std::uint32_t>::max()) {
    // ReadString decodes String and LString as Windows-1252, which agrees with UTF-8 only for
    // bytes below 0x80.
    if (high) {
      PutLE(vtUtf8String, static_cast<std::uint32_t>(s.size()));
    } else if (s.size() <= 255) {
      PutLE(vtString, static_cast<std::uint8_t>(s.size()));
    } else {
      PutLE(vtLString, static_cast<std::uint32_t>(s.size()));
    }
    fData.append(s);
    return;
  }
  PutLE(vtWString, static_cast<std::uint32_t>(utf16.size()));
  for (char16_t u : utf16) {
    fData += static_cast<char>(u & 0xFF);
    fData += static_cast<char>(u >> 8);
  }
}

void tTabrixWriter::WriteBoolean(bool b) {
  // The tag is the whole value; no payload follows.
  fData += static_cast<char>(b ? vtTrue : vtFalse);
}

void tTabrixWriter::WriteDate(double v) {
  PutLE(vtDate, v);
}

// Adds neither tag nor length, so ReadRaw must be given the same n.
void tTabrixWriter::WriteRaw(const void* src, std::size_t n) {
  fData.append(static_cast<const char*>(src), n);
}

}  // namespace velmora::tabrix
