#pragma once

// The tagged value encoding of field layouts and stored records: a one-byte tag, then the
// payload, little-endian. The reader works on a borrowed byte buffer and checks every length
// against the bytes that are left before it allocates, so damaged input fails with
// tTabrixReadError instead of reading past the end or allocating without bound.

#include <cstdint>
#include <string>
#include <string_view>

#include "tabrix/tabrix_types.h"

namespace velmora::tabrix {

class tTabrixReadError : public tTabrixError {
 public:
  using tTabrixError::tTabrixError;
};

enum tTabrixValueTag : std::uint8_t {
  vtInt8 = 2,
  vtInt16 = 3,
  vtInt32 = 4,
  vtString = 6,
  vtFalse = 8,
  vtTrue = 9,
  vtLString = 12,
  vtDate = 17,
  vtWString = 18,
  vtInt64 = 19,
  vtUtf8String = 20,
};

class tTabrixReader {
 public:
  explicit tTabrixReader(std::string_view data) : fData(data) {}  // borrowed

  std::int32_t ReadInteger();  // Int8, Int16, Int32
  std::int64_t ReadInt64();    // also Int64
  // UTF-8; String and LString are read as Windows-1252, WString as UTF-16LE.
  std::string ReadString();
  bool ReadBoolean();  // False or True
  double ReadDate();   // Date
  void ReadRaw(void* dest, std::size_t n);
  std::uint8_t PeekTag() const;

  std::size_t Position() const { return fPos; }
  bool AtEnd() const { return fPos >= fData.size(); }

 private:
  std::uint8_t ReadByte();
  template <class T>
  T ReadLE();
  std::string_view Take(std::size_t n);
  [[noreturn]] void Fail(const std::string& what, std::size_t at) const;
  [[noreturn]] void WrongTag(const char* expected, std::uint8_t tag) const;

  std::string_view fData;
  std::size_t fPos = 0;
};

class tTabrixWriter {
 public:
  // Int8, Int16 or Int32, whichever is the smallest that holds v.
  void WriteInteger(std::int32_t v);
  // As WriteInteger when v fits in 32 bits, else Int64.
  void WriteInt64(std::int64_t v);
  // s is UTF-8. When the UTF-8 form is shorter than twice the UTF-16 units: UTF8String if a
  // byte is 0x80 or above, else String (up to 255 bytes) or LString; otherwise, the empty
  // string included, WString.
  void WriteString(std::string_view s);
  void WriteBoolean(bool b);
  void WriteDate(double v);
  void WriteRaw(const void* src, std::size_t n);

  const std::string& Data() const { return fData; }
  std::string TakeData() { return std::move(fData); }

 private:
  template <class T>
  void PutLE(std::uint8_t tag, T v);
  std::string fData;
};

}  // namespace velmora::tabrix
