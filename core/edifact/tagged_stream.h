#pragma once

// The tagged value encoding of the directory data file, read through zlib inflate and
// written through zlib deflate. Every value is a tag byte and its payload, little-endian;
// raw blocks are runs of fixed-size records without tags.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace velmora::edifact {

// Failure of the reader itself: a wrong tag, a file that ends early, damaged compressed data.
class tReaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum tValueTag : std::uint8_t {
  vtInt8 = 0x02,
  vtInt16 = 0x03,
  vtInt32 = 0x04,
  vtFalse = 0x08,
  vtTrue = 0x09,
  vtString8 = 0x06,
  vtLString = 0x0C,
  vtWString = 0x12,
  vtUtf8String = 0x14,
};

// Where the reader takes its bytes from.
class tByteSource {
 public:
  virtual ~tByteSource() = default;
  // Reads up to n bytes; returns the number read, 0 at the end.
  virtual std::size_t Read(void* buf, std::size_t n) = 0;
};

// Inflates zlib data (standard header) from another source or from memory.
class tInflateSource : public tByteSource {
 public:
  explicit tInflateSource(tByteSource& compressed);  // borrowed
  explicit tInflateSource(std::span<const std::uint8_t> compressed);
  // A piece of a compressed stream that ends at a full flush (tDeflateSink::FullFlush): the
  // stream's start with its header, or the piece after a full flush. The data end with the
  // piece's bytes.
  enum tPiece { pcStreamStart, pcAfterFullFlush };
  tInflateSource(std::span<const std::uint8_t> piece, tPiece kind);
  ~tInflateSource() override;
  tInflateSource(const tInflateSource&) = delete;
  tInflateSource& operator=(const tInflateSource&) = delete;
  std::size_t Read(void* buf, std::size_t n) override;

 private:
  void Init(int windowBits = 15);
  tByteSource* fSource = nullptr;  // borrowed; nullptr when reading from memory
  bool fPiece = false;             // the input may end before the stream does
  std::vector<std::uint8_t> fIn;
  z_stream fZ{};
  bool fEnd = false;
};

class tFileSource : public tByteSource {
 public:
  explicit tFileSource(std::FILE* f) : fFile(f) {}  // borrowed
  std::size_t Read(void* buf, std::size_t n) override { return std::fread(buf, 1, n, fFile); }

 private:
  std::FILE* fFile;
};

// Buffered reader of tagged values.
class tTaggedReader {
 public:
  static constexpr std::size_t kBufferSize = 4 * 1024 * 1024;
  explicit tTaggedReader(tByteSource& src);  // borrowed
  // With a buffer of bufferSize bytes (at least 16): for reading the start of a stream only.
  tTaggedReader(tByteSource& src, std::size_t bufferSize);

  std::int32_t ReadInteger() {
    // Fast path while the buffer holds the longest form.
    if (fLen - fPos >= 5) {
      const std::uint8_t* p = fBuf.get() + fPos;
      switch (p[0]) {
        case vtInt8:
          fPos += 2;
          return static_cast<std::int8_t>(p[1]);
        case vtInt16: {
          std::int16_t v;
          std::memcpy(&v, p + 1, 2);
          fPos += 3;
          return v;
        }
        case vtInt32: {
          std::int32_t v;
          std::memcpy(&v, p + 1, 4);
          fPos += 5;
          return v;
        }
        default:
          break;
      }
    }
    return ReadIntegerSlow();
  }
  std::string ReadString();  // UTF-8
  // True for 0x09, false for any other tag.
  bool ReadBoolean() { return ReadByte() == vtTrue; }
  void ReadRaw(void* dest, std::size_t n);
  std::uint64_t Position() const { return fConsumed + fPos; }

 private:
  std::uint8_t ReadByte() {
    if (fPos >= fLen) Fill();
    return fBuf[fPos++];
  }
  std::int32_t ReadIntegerSlow();
  void Fill();
  [[noreturn]] void Fail(const std::string& what) const;

  tByteSource& fSrc;
  std::size_t fSize;      // the most the buffer grows to
  std::size_t fCapacity;  // what it holds now: it starts small and grows with each fill, so that a
                          // short stream does not cost megabytes
  // Left uninitialised: only the bytes a Read filled are looked at, and zeroing megabytes for
  // a short stream costs more than reading it.
  std::unique_ptr<std::uint8_t[]> fBuf;
  std::size_t fPos = 0, fLen = 0;
  std::uint64_t fConsumed = 0;
};

// Where the writer puts its bytes.
class tByteSink {
 public:
  virtual ~tByteSink() = default;
  virtual void Write(const void* buf, std::size_t n) = 0;
};

class tFileSink : public tByteSink {
 public:
  explicit tFileSink(std::FILE* f) : fFile(f) {}  // borrowed
  void Write(const void* buf, std::size_t n) override;
  std::uint64_t Size() const { return fSize; }

 private:
  std::FILE* fFile;
  std::uint64_t fSize = 0;
};

// Deflates with the fastest level and the standard zlib header into another sink.
class tDeflateSink : public tByteSink {
 public:
  explicit tDeflateSink(tByteSink& dest);  // borrowed
  ~tDeflateSink() override;
  tDeflateSink(const tDeflateSink&) = delete;
  tDeflateSink& operator=(const tDeflateSink&) = delete;
  void Write(const void* buf, std::size_t n) override;
  // Writes out everything so far and resets the compression state, so that inflating can
  // start at the next byte of the destination (tInflateSource::pcAfterFullFlush).
  void FullFlush();
  void Finish();
  std::uint64_t TotalIn() const { return fTotalIn; }

 private:
  void Pump(int flush);
  tByteSink& fDest;
  z_stream fZ{};
  std::vector<std::uint8_t> fOut;
  std::uint64_t fTotalIn = 0;
  bool fFinished = false;
};

// Buffered writer of tagged values; always uses the smallest integer form.
class tTaggedWriter {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024 * 1024;
  explicit tTaggedWriter(tByteSink& dest);  // borrowed
  ~tTaggedWriter();
  tTaggedWriter(const tTaggedWriter&) = delete;
  tTaggedWriter& operator=(const tTaggedWriter&) = delete;

  void WriteInteger(std::int32_t v);
  // Pure ASCII up to 255 bytes as 0x06, the empty string as 0x12 with length 0, else UTF-8 (0x14).
  void WriteString(const std::string& s);
  void WriteUtf8String(const std::string& s);
  void WriteBoolean(bool b);
  void WriteRaw(const void* src, std::size_t n);
  void Flush();

 private:
  void Put(const void* p, std::size_t n);
  tByteSink& fDest;
  std::vector<std::uint8_t> fBuf;
};

}  // namespace velmora::edifact
