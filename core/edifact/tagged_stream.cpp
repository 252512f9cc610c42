/*
 * Moves tagged values between memory and a compressed byte stream. On the way in, tTaggedReader
 * fills its buffer from a byte source, which may be an inflating one stacked on a file or on
 * memory; on the way out, tTaggedWriter collects small writes and hands them to a sink, which may
 * deflate into a further sink. Failures in reading are thrown as tReaderError, failures in writing
 * as std::runtime_error. The writer has to be flushed before the deflating sink is flushed or
 * finished, because its buffered bytes have not reached the sink until then.
 */
#include "edifact/tagged_stream.h"

#include "edifact/text_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velmora::edifact {

// Multi-byte values are copied straight between memory and stream without swapping bytes.
static_assert(std::endian::native == std::endian::little, "the data file's raw blocks are little-endian");

namespace {

constexpr std::size_t kInflateInput = 256 * 1024;

// Reads n values into out (resized to n): in steps that start small and double with what has
// been read, so that a damaged length fails at the end of the data before it is allocated.
template <typename tContainer>
void ReadInSteps(tTaggedReader& reader, tContainer& out, std::size_t n) {
  constexpr std::size_t kFirstStep = 64 * 1024 / sizeof(out[0]);
  out.clear();
  for (std::size_t done = 0; done < n;) {
    // For 200000 bytes the steps are 65536, 65536 and 68928: the second equals what has been read,
    // the last is cut to the rest.
    const std::size_t k = std::min(n - done, std::max(kFirstStep, done));
    out.resize(done + k);
    reader.ReadRaw(out.data() + done, k * sizeof(out[0]));
    done += k;
  }
}

}  // namespace

// ---------------------------------------------------------------- inflate

tInflateSource::tInflateSource(tByteSource& compressed) : fSource(&compressed), fIn(kInflateInput) {
  Init();
}

tInflateSource::tInflateSource(std::span<const std::uint8_t> compressed) {
  Init();
  // The input is read in place, so the memory must outlive this source; fIn stays empty.
  fZ.next_in = const_cast<Bytef*>(compressed.data());
  fZ.avail_in = static_cast<uInt>(compressed.size());
}

tInflateSource::tInflateSource(std::span<const std::uint8_t> piece, tPiece kind) : fPiece(true) {
  // Negative window bits tell zlib to expect raw deflate data, since the zlib header stands only
  // at the start of the stream, not after a full flush.
  Init(kind == pcStreamStart ? 15 : -15);
  fZ.next_in = const_cast<Bytef*>(piece.data());
  fZ.avail_in = static_cast<uInt>(piece.size());
}

void tInflateSource::Init(int windowBits) {
  if (inflateInit2(&fZ, windowBits) != Z_OK) throw tReaderError("zlib: inflateInit failed");
}

tInflateSource::~tInflateSource() {
  inflateEnd(&fZ);
}

std::size_t tInflateSource::Read(void* buf, std::size_t n) {
  if (fEnd || n == 0) return 0;
  fZ.next_out = static_cast<Bytef*>(buf);
  fZ.avail_out = static_cast<uInt>(n);
  while (fZ.avail_out > 0) {
    if (fZ.avail_in == 0 && fSource) {
      fZ.avail_in = static_cast<uInt>(fSource->Read(fIn.data(), fIn.size()));
      fZ.next_in = fIn.data();
    }
    if (fZ.avail_in == 0) {
      // A whole stream must reach its own end marker, whereas a piece has none and ends with its
      // input.
      if (!fPiece) throw tReaderError("zlib: compressed data ends early");
      fEnd = true;
      break;
    }
    int rc = inflate(&fZ, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      fEnd = true;
      break;
    }
    if (rc != Z_OK) throw tReaderError(std::string("zlib: ") + (fZ.msg ? fZ.msg : "inflate failed"));
  }
  return n - fZ.avail_out;
}

// ---------------------------------------------------------------- reader

tTaggedReader::tTaggedReader(tByteSource& src) : tTaggedReader(src, kBufferSize) {}

tTaggedReader::tTaggedReader(tByteSource& src, std::size_t bufferSize)
    : fSrc(src),
      fSize(std::max<std::size_t>(bufferSize, 16)),
      fCapacity(std::min<std::size_t>(fSize, 64 * 1024)),
      fBuf(std::make_unique_for_overwrite<std::uint8_t[]>(fCapacity)) {}

void tTaggedReader::Fail(const std::string& what) const {
  throw tReaderError(what + " (offset " + std::to_string(Position()) + ")");
}

void tTaggedReader::Fill() {
  // Called when the buffer is used up, so its full length counts as consumed and the old buffer
  // can be replaced without copying. With the default size the capacity goes 64 KB, 256 KB, 1 MB,
  // 4 MB.
  fConsumed += fLen;
  fPos = 0;
  if (fConsumed > 0 && fCapacity < fSize) {
    fCapacity = std::min(fSize, fCapacity * 4);
    fBuf = std::make_unique_for_overwrite<std::uint8_t[]>(fCapacity);
  }
  fLen = fSrc.Read(fBuf.get(), fCapacity);
  if (fLen == 0) Fail("Unexpected end of the data file");
}

void tTaggedReader::ReadRaw(void* dest, std::size_t n) {
  auto* d = static_cast<std::uint8_t*>(dest);
  while (n > 0) {
    if (fPos >= fLen) Fill();
    std::size_t k = std::min(n, fLen - fPos);
    std::memcpy(d, fBuf.get() + fPos, k);
    fPos += k;
    d += k;
    n -= k;
  }
}

std::int32_t tTaggedReader::ReadIntegerSlow() {
  // Reached when fewer than five bytes are buffered or the tag is no integer. ReadByte and ReadRaw
  // refill as needed, so a value may straddle two fills.
  std::uint8_t tag = ReadByte();
  switch (tag) {
    case vtInt8: {
      std::int8_t v;
      ReadRaw(&v, 1);
      return v;
    }
    case vtInt16: {
      std::int16_t v;
      ReadRaw(&v, 2);
      return v;
    }
    case vtInt32: {
      std::int32_t v;
      ReadRaw(&v, 4);
      return v;
    }
    default:
      Fail("Integer expected, found tag " + std::to_string(tag));
  }
}

std::string tTaggedReader::ReadString() {
  std::uint8_t tag = ReadByte();
  std::uint32_t n = 0;
  std::string s;
  switch (tag) {
    case vtString8:
    case vtLString: {
      if (tag == vtString8) {
        n = ReadByte();
      } else {
        ReadRaw(&n, 4);
      }
      if (n > 0x40000000u) Fail("String length out of range");
      std::string raw;
      ReadInSteps(*this, raw, n);
      // 8-bit characters: Latin-1.
      s.reserve(n);
      // A Latin-1 byte equals its Unicode code point, so it can be appended as a character
      // directly.
      for (char c : raw) AppendUtf8(s, static_cast<std::uint8_t>(c));
      return s;
    }
    case vtWString: {
      ReadRaw(&n, 4);
      // The length counts 16-bit units, not bytes.
      if (n > 0x10000000u) Fail("String length out of range");
      std::vector<char16_t> w;
      ReadInSteps(*this, w, n);
      s.reserve(n);
      for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t cp = w[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
          // surrogate without its partner is passed on as it is.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
          ++i;
        }
        AppendUtf8(s, cp);
      }
      return s;
    }
    case vtUtf8String: {
      ReadRaw(&n, 4);
      if (n > 0x40000000u) Fail("String length out of range");
      ReadInSteps(*this, s, n);
      return s;
    }
    default:
      Fail("String expected, found tag " + std::to_string(tag));
  }
}

// ---------------------------------------------------------------- sinks

void tFileSink::Write(const void* buf, std::size_t n) {
  if (n && std::fwrite(buf, 1, n, fFile) != n) throw std::runtime_error("Write error");
  fSize += n;
}

tDeflateSink::tDeflateSink(tByteSink& dest) : fDest(dest), fOut(256 * 1024) {
  if (deflateInit(&fZ, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("zlib: deflateInit failed");
}

tDeflateSink::~tDeflateSink() {
  // Releases zlib's state without ending the stream; Finish must have been called for the data to
  // be complete.
  deflateEnd(&fZ);
}

void tDeflateSink::Pump(int flush) {
  for (;;) {
    fZ.next_out = fOut.data();
    fZ.avail_out = static_cast<uInt>(fOut.size());
    int rc = deflate(&fZ, flush);
    if (rc == Z_STREAM_ERROR) throw std::runtime_error("zlib: deflate failed");
    fDest.Write(fOut.data(), fOut.size() - fZ.avail_out);
    // Finishing runs until zlib reports the end of the stream. Otherwise the loop stops once the
    // input is taken and output space is left over; a full output buffer may mean that more is
    // waiting.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (fZ.avail_out != 0 && fZ.avail_in == 0)) break;
  }
}

void tDeflateSink::Write(const void* buf, std::size_t n) {
  fZ.next_in = static_cast<Bytef*>(const_cast<void*>(buf));
  fZ.avail_in = static_cast<uInt>(n);
  fTotalIn += n;
  Pump(Z_NO_FLUSH);
}

void tDeflateSink::FullFlush() {
  fZ.avail_in = 0;
  Pump(Z_FULL_FLUSH);
}

void tDeflateSink::Finish() {
  if (fFinished) return;
  // Set before pumping, so a second call does nothing even if the first one threw.
  fFinished = true;
  fZ.avail_in = 0;
  Pump(Z_FINISH);
}

// ---------------------------------------------------------------- writer

tTaggedWriter::tTaggedWriter(tByteSink& dest) : fDest(dest) {
  fBuf.reserve(kBufferSize);
}

tTaggedWriter::~tTaggedWriter() {
  // A destructor must not throw, so a write error is dropped here; call Flush beforehand to learn
  // of it.
  try {
    Flush();
  } catch (...) {
  }
}

void tTaggedWriter::Put(const void* p, std::size_t n) {
  // Flushing first keeps the byte order when a block larger than the buffer goes straight to the
  // sink below.
  if (fBuf.size() + n > kBufferSize) Flush();
  if (n > kBufferSize) {
    fDest.Write(p, n);
    return;
  }
  auto* b = static_cast<const std::uint8_t*>(p);
  fBuf.insert(fBuf.end(), b, b + n);
}

void tTaggedWriter::Flush() {
  if (!fBuf.empty()) fDest.Write(fBuf.data(), fBuf.size());
  fBuf.clear();
}

void tTaggedWriter::WriteInteger(std::int32_t v) {
  // 127 takes two bytes with its tag, 128 takes three and 40000 takes five.
  if (v >= -128 && v <= 127) {
    std::uint8_t b[2] = {vtInt8, static_cast<std::uint8_t>(static_cast<std::int8_t>(v))};
    Put(b, 2);
  } else if (v >= -32768 && v <= 32767) {
    std::uint8_t t = vtInt16;
    auto s = static_cast<std::int16_t>(v);
    Put(&t, 1);
    Put(&s, 2);
  } else {
    std::uint8_t t = vtInt32;
    Put(&t, 1);
    Put(&v, 4);
  }
}

void tTaggedWriter::WriteString(const std::string& s) {
  if (s.empty()) {
    std::uint8_t t = vtWString;
    std::uint32_t n = 0;
    Put(&t, 1);
    Put(&n, 4);
    return;
  }
  // The short form has a one-byte length, hence the limit of 255. Its bytes are read back as
  // Latin-1, so UTF-8 bytes from 0x80 up would come back as separate characters; such text takes
  // the UTF-8 form.
  bool ascii = s.size() <= 255;
  for (char c : s) {
    if (static_cast<std::uint8_t>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) {
    WriteUtf8String(s);
    return;
  }
  std::uint8_t h[2] = {vtString8, static_cast<std::uint8_t>(s.size())};
  Put(h, 2);
  Put(s.data(), s.size());
}

void tTaggedWriter::WriteUtf8String(const std::string& s) {
  std::uint8_t t = vtUtf8String;
  auto n = static_cast<std::uint32_t>(s.size());
  Put(&t, 1);
  Put(&n, 4);
  Put(s.data(), s.size());
}

void tTaggedWriter::WriteBoolean(bool b) {
  std::uint8_t t = b ? vtTrue : vtFalse;
  Put(&t, 1);
}

void tTaggedWriter::WriteRaw(const void* src, std::size_t n) {
  // Neither tag nor length is written, so whoever reads the block must already know its size.
  Put(src, n);
}

}  // namespace velmora::edifact
