#include "message/interchange_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "message/file_access.h"
#include "message/piecewise_check.h"
#include "message/utf8_scan.h"

namespace velmora::message {

namespace {

// Smaller files are read into a string in one read, and nobody reads their releases ahead:
// a thread would start later than checking them needs the releases.
constexpr std::size_t kSmallFile = std::size_t{1} << 20;

// Reads from fd into at until it has enough bytes (or the file ends), asking for up to room
// bytes; false on a read error.
bool ReadAll(int fd, char* at, std::size_t enough, std::size_t room, std::size_t& got) {
  got = 0;
  while (got < enough) {
    const ssize_t n = ::read(fd, at + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes of a file: opened and its size looked at first, then read. A large one is read
// into memory mapped for it on large pages where the system has them (faulting in small pages
// one by one costs more than the copy). The file is read, not mapped: a file another program
// truncates meanwhile cannot take the reader down. A small one is read into a string, asking
// for one byte more than its size, which shows in the same call whether it grew meanwhile.
// What a file grew by, and all of a pipe or device, is read on from where reading stopped, up
// to the limit: every input is read from one opening, and none without bound.
class tFileBytes {
 public:
  // Any file (a pipe or device too, read as it comes). maxBytes: 0 for no limit.
  tFileBytes(const std::string& path, std::uint64_t maxBytes) : fPath(path), fMax(maxBytes) {
    fFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fFd < 0) throw tFileError(tFileError::fekOpen, path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fFd, &st) == 0 && S_ISREG(st.st_mode)) fRegularSize = static_cast<std::size_t>(st.st_size);
    CheckSize();
  }
  // A regular file only (OpenRegularFile: anything else fails at once instead of blocking).
  tFileBytes(const std::string& path, tFileStamp& stamp, std::uint64_t maxBytes) : fPath(path), fMax(maxBytes) {
    fFd = OpenRegularFile(path, stamp);
    fRegularSize = static_cast<std::size_t>(stamp.Size);
    CheckSize();
  }
  ~tFileBytes() {
    Close();
    Release();
  }
  tFileBytes(const tFileBytes&) = delete;
  tFileBytes& operator=(const tFileBytes&) = delete;

  // A regular file of kSmallFile bytes or more.
  bool Large() const { return fRegularSize && *fRegularSize >= kSmallFile; }

  void Read() {
    const std::size_t size = fRegularSize.value_or(0);
    bool done = false;
    if (size > 0 && size < kSmallFile) {
      fRead.resize(size + 1);
      std::size_t got = 0;
      done = ReadAll(fFd, fRead.data(), size, size + 1, got) && got <= size;
      fRead.resize(got);
    } else if (size > 0) {
      done = ReadLarge(size);
    }
    // A file that grew meanwhile, a read error (told by reading on), a pipe or a device.
    if (!done)
      ReadToEnd(fFd, fPath, fRead, fMax == kAnyRegularSize ? fRegularSize.value_or(0) + kDefaultMaxFileBytes : fMax);
    Close();
  }

  std::string_view View() const { return fMap ? std::string_view(static_cast<const char*>(fMap), fSize) : fRead; }

 private:
  void CheckSize() {
    if (fMax && fMax != kAnyRegularSize && fRegularSize && *fRegularSize > fMax) {
      Close();
      throw TooLargeError(fPath, *fRegularSize, fMax);
    }
  }
  // True when the file is read whole into the mapping.
  bool ReadLarge(std::size_t size) {
    // Whole large pages: the mapping starts on one and ends with one.
    constexpr std::size_t kLarge = std::size_t{2} << 20;
    const std::size_t capacity = (size + kLarge - 1) / kLarge * kLarge;
    void* map = ::mmap(nullptr, capacity + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return false;
    char* const raw = static_cast<char*>(map);
    char* const start = raw + (kLarge - reinterpret_cast<std::uintptr_t>(raw) % kLarge) % kLarge;
    if (start != raw) ::munmap(raw, static_cast<std::size_t>(start - raw));
    if (start + capacity != raw + capacity + kLarge)
      ::munmap(start + capacity, static_cast<std::size_t>(raw + capacity + kLarge - (start + capacity)));
    ::madvise(start, capacity, MADV_HUGEPAGE);  // large pages where the system has them: few faults
    fMap = start;
    fCapacity = capacity;
    char probe;
    ssize_t more = 0;
    if (ReadAll(fFd, start, size, size, fSize) && (fSize < size || (more = ::read(fFd, &probe, 1)) <= 0)) return true;
    // It grew meanwhile, or a read failed: what came so far is kept, the rest read after it.
    fRead.assign(start, fSize);
    if (more > 0) fRead += probe;
    Release();
    return false;
  }
  void Close() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
  }
  void Release() {
    if (fMap) ::munmap(fMap, fCapacity);
    fMap = nullptr;
    fSize = fCapacity = 0;
  }

  std::string fPath;
  std::uint64_t fMax;  // 0: no limit; kAnyRegularSize
  int fFd = -1;
  std::optional<std::size_t> fRegularSize;  // of a regular file
  void* fMap = nullptr;
  std::size_t fSize = 0, fCapacity = 0;
  std::string fRead;
};

// The segment terminator as the line finder skips it: a single byte, or none.
char TerminatorByte(const tEdiParser& ic) {
  const char32_t c = ic.UNA->SegmentTerminator;
  return c < 0x80 ? static_cast<char>(c) : '\0';
}

// Reads the releases the messages at the start of the file name, so that they are there
// when checking needs them: on a thread of its own while the file is read. Whatever fails
// here fails again, and is reported, when the file is checked.
void ReadReleasesAhead(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                       const tDatabaseLoading& loading) noexcept {
  try {
    if (loading.valid()) loading.get();
    std::ifstream in(path, std::ios::binary);
    std::string head(8 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    tInterchange ic(&db, path);
    ic.Encoding_Load = encoding;
    std::string decoded;
    ic.ParseDecoded(ic.Decode(head, decoded));
    ic.ReadNamedReleases();
  } catch (...) {
  }
}

// Runs fn; whatever it throws names the file: a tFileError and a database not loaded as they
// are, anything else with the path before it (running out of memory in words).
template <typename tFn>
auto NamingPath(const std::string& path, tFn&& fn) {
  try {
    return fn();
  } catch (const edifact::tJobStopped&) {
    throw;  // no failure: called off
  } catch (const tFileError&) {
    throw;
  } catch (const tDatabaseUnavailable&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(path + ": not enough memory to read and check it");
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace

tEDIEncoding EncodingOf(const std::string& name) {
  if (name == "auto") return ediEnc_Auto;
  if (name == "ascii") return ediEnc_ASCII;
  if (name == "utf8") return ediEnc_UTF8;
  if (name == "ebcdic") return ediEnc_EBCDIC;
  throw std::invalid_argument("unknown encoding: " + name);
}

std::string EncodingName(tEDIEncoding encoding) {
  std::vector<std::string> names;
  tEdiParser::AssignEncodings(names);
  const auto i = static_cast<std::size_t>(encoding);
  return i < names.size() ? names[i] : "?";
}

void tLineFinder::Place(std::size_t at) {
  if (fCounted < fLineStart || fCounted > at) {
    fCounted = fLineStart;
    fChars = 0;
  }
  fChars += static_cast<std::int64_t>(utf8::CharCount(fText.substr(fCounted, at - fCounted)));
  fCounted = at;
  fColumn = fChars + 1;
  fOffset = at;
}

std::int64_t tLineFinder::Next(const std::string& t) {
  const std::size_t n = fText.size();
  // Between rows: the terminator of the row before, line breaks and control characters; and
  // the blanks and tabs the tokenizer skips as layout, unless the row begins with them.
  std::size_t p = fPos;
  std::int64_t breaks = 0;
  auto skip = [&](bool blanks) {
    for (; p < n; ++p) {
      const char c = fText[p];
      if (!(static_cast<unsigned char>(c) < 31 || c == fTerminator || (blanks && (c == ' ' || c == '\t')))) break;
      if (c == '\n') {
        ++breaks;
        fLineStart = p + 1;
      }
    }
  };
  skip(false);
  if (p < n && (fText[p] == ' ' || fText[p] == '\t') && !t.empty() && t[0] != fText[p]) {
    // Only when the row begins right after them; otherwise it is looked for as before.
    const std::size_t p0 = p, lineStart = fLineStart;
    const std::int64_t breaks0 = breaks;
    skip(true);
    const std::string_view start = std::string_view(t).substr(0, 16);
    if (fText.substr(p, start.size()) != start) {
      p = p0;
      fLineStart = lineStart;
      breaks = breaks0;
    }
  }
  // A row is its stretch of the text without line breaks and control characters (a released
  // control character stays): walk both.
  std::size_t q = p, k = 0;
  std::int64_t inner = 0;
  std::size_t innerStart = fLineStart;
  if (fText.substr(p, t.size()) == t) q += t.size(), k = t.size();  // the row as it stands, the usual case
  while (k < t.size() && q < n) {
    if (fText[q] == t[k]) {
      ++q, ++k;
    } else if (static_cast<unsigned char>(fText[q]) < 31) {
      if (fText[q] == '\n') {
        ++inner;
        innerStart = q + 1;
      }
      ++q;
    } else {
      break;
    }
  }
  if (k == t.size()) {
    fLine += breaks;
    const std::int64_t line = fLine;
    Place(p);
    fLine += inner;
    fLineStart = innerStart;
    fPos = q;
    // A segment the tokenizer cut (see tEdiParser::kMaxSegmentBytes): the rest of it up to its
    // terminator is no row's text.
    if (t.size() + 4 > tEdiParser::kMaxSegmentBytes) {
      const std::size_t end = std::min(fTerminator ? fText.find(fTerminator, fPos) : n, n);
      for (; fPos < end; ++fPos)
        if (fText[fPos] == '\n') {
          ++fLine;
          fLineStart = fPos + 1;
        }
    }
    return line;
  }
  // Not where it should be: looked for nearby by its start; the line of the row before when
  // it is not found.
  const std::string_view start = std::string_view(t).substr(0, 16);
  const std::size_t window = std::min<std::size_t>(n - std::min(n, fPos), 64 * 1024);
  const std::size_t at = start.empty() ? std::string_view::npos : fText.substr(fPos, window).find(start);
  if (at == std::string_view::npos) return fLine;
  for (std::size_t i = fPos; i < fPos + at; ++i)
    if (fText[i] == '\n') {
      ++fLine;
      fLineStart = i + 1;
    }
  Place(fPos + at);
  fPos += at + start.size();
  return fLine;
}

std::size_t ElementOffset(std::string_view segment, const tUNA& una, int element, int component) {
  if (element <= 0) return 0;
  int e = 0, c = 1;
  std::size_t i = 0;
  // Delimiters below U+0080 are never part of a character of several bytes: bytes will do.
  const bool bytes = una.ReleaseCharacter < 0x80 && una.SegmentTerminator < 0x80 && una.DataElementSeperator < 0x80 &&
                     una.ComponentDataElementSeperator < 0x80;
  while (i < segment.size()) {
    std::size_t len = 1;
    const char32_t ch = bytes ? static_cast<unsigned char>(segment[i]) : utf8::Decode(segment, i, len);
    if (ch == una.ReleaseCharacter) {
      i += len;
      if (i < segment.size()) i += bytes ? 1 : utf8::CharLen(segment, i);
      continue;
    }
    if (ch == una.SegmentTerminator) break;
    if (ch == una.DataElementSeperator) {
      if (e == element) return i;  // the component is not there: the end of its element
      ++e;
      c = 1;
      if (e == element && component <= 1) return i + len;
    } else if (ch == una.ComponentDataElementSeperator && e > 0) {
      ++c;
      if (e == element && c == component) return i + len;
    }
    i += len;
  }
  return i;
}

tPlace tRowLines::PlaceIn(const tTextRow& row, std::size_t at) const {
  tPlace p = PlaceOf(row);
  const std::string& t = row.Text;
  at = std::min(at, t.size());
  if (at == 0) return p;
  // Where the text does not agree: the row's own text counted on from its start.
  tPlace plain = p;
  plain.Column += static_cast<std::int64_t>(utf8::CharCount(std::string_view(t).substr(0, at)));
  plain.Offset += at;
  if (Text.empty() || p.Offset < TextOffset || p.Offset - TextOffset >= Text.size()) return plain;
  std::size_t q = p.Offset - TextOffset, k = 0;
  std::int64_t line = p.Line, column = p.Column;
  auto layout = [&](unsigned char c) { return c < 31; };  // as tLineFinder skips them
  while (q < Text.size() && (k < at || layout(static_cast<unsigned char>(Text[q])))) {
    const auto c = static_cast<unsigned char>(Text[q]);
    if (k < t.size() && Text[q] == t[k]) {
      if (k == at) break;  // a released control character that is the element's own
      if ((c & 0xC0) != 0x80) ++column;
      ++k;
    } else if (layout(c)) {
      if (c == '\n') {
        ++line;
        column = 1;
      }
    } else {
      return plain;
    }
    ++q;
  }
  if (k != at) return plain;
  p.Line = line;
  p.Column = column;
  p.Offset = TextOffset + q;
  return p;
}

tInterchangeFile ReadInterchangeFile(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                                     std::uint64_t maxBytes) {
  return NamingPath(path, [&] {
    tInterchangeFile f;
    tFileBytes file(path, maxBytes);
    file.Read();
    f.Bytes = file.View();
    f.Interchange = std::make_unique<tInterchange>(&db, path);
    f.Interchange->Encoding_Load = encoding;
    // Decoded once: parsed, and searched for the rows' lines (bytes of a single-byte set or
    // UTF-16 are their UTF-8 in the text, after the EBCDIC conversion).
    std::string decoded;
    const std::string_view text = f.Interchange->Decode(f.Bytes, decoded);
    f.Interchange->ParseDecoded(text);
    f.Interchange->Validate();
    f.Lines.Lines = RowLines(*f.Interchange, text);
    return f;
  });
}

std::vector<std::int64_t> RowLines(const tInterchange& ic, std::string_view text) {
  std::vector<std::int64_t> lines;
  lines.reserve(static_cast<std::size_t>(ic.Rows.Count()));
  tLineFinder finder(text, 1, TerminatorByte(ic));
  for (const tTextRow* row : ic.Rows) lines.push_back(finder.Next(row->Text));
  return lines;
}

tFileLines FileLines(const tInterchange& ic, std::string_view text) {
  tFileLines lines;
  lines.Rows.reserve(static_cast<std::size_t>(ic.Rows.Count()));
  tLineFinder finder(text, 1, TerminatorByte(ic));
  for (const tTextRow* row : ic.Rows) {
    lines.Rows.push_back(static_cast<int>(finder.Next(row->Text)));
    const std::string& t = row->Text;
    const std::size_t at = finder.Offset();
    if (text.substr(at, t.size()) == t) continue;  // on one line, the usual case
    // Walked as the line finder walks a row: line breaks and control characters are not its text.
    std::vector<std::size_t> breaks;
    std::size_t q = at, k = 0;
    while (k < t.size() && q < text.size()) {
      if (text[q] == t[k]) {
        ++k;
      } else if (static_cast<unsigned char>(text[q]) < 31) {
        if (text[q] == '\n') breaks.push_back(k);
      } else {
        break;
      }
      ++q;
    }
    if (!breaks.empty()) lines.Breaks.emplace(row->InterchangeIdx, std::move(breaks));
  }
  return lines;
}

tFileLines FileLinesInBytes(const tInterchange& ic, std::string_view bytes, tEDIEncoding encoding) {
  // A decoder of its own: decoding sets what the interchange read.
  struct tDecoder : tVDAParser {
    void AddRecord(std::string_view) override {}
    void AddSegment(std::string_view) override {}
  } decoder;
  decoder.Encoding_Load = encoding;
  std::string decoded;
  return FileLines(ic, decoder.Decode(bytes, decoded));
}

int tFileLines::LineOf(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < Rows.size() ? Rows[static_cast<std::size_t>(row)] : row + 1;
}

int tFileLines::LineAt(int row, std::size_t at) const {
  const auto b = Breaks.find(row);
  if (b == Breaks.end()) return LineOf(row);
  return LineOf(row) + static_cast<int>(std::upper_bound(b->second.begin(), b->second.end(), at) - b->second.begin());
}

int FindingLine(const tFileLines& lines, const tInterchange& ic, int row, const tFinding& f) {
  if (row < 0 || row >= ic.Rows.Count()) return lines.LineOf(row);
  const tTextRow& r = *ic.Rows[row];
  if (f.ElementPos <= 0 || ic.IsVDA || r.fTag == "UNA") return lines.LineOf(row);
  return lines.LineAt(row, ElementOffset(r.Text, *ic.UNA, f.ElementPos, f.ComponentPos));
}

void ReadInterchangeInto(tInterchange& ic, const std::string& path, tFileLines* lines, std::uint64_t maxBytes) {
  tFileStamp stamp;
  tFileBytes file(path, stamp, maxBytes);
  file.Read();
  ic.Filename = path;
  ic.FileStamp = stamp;
  const tEDIEncoding asked = ic.Encoding_Load;
  // Parse, not ParseDecoded: the layout of the rows is recorded from the bytes as read.
  NamingPath(path, [&] { ic.Parse(file.View()); });
  ic.Validate();
  if (lines) *lines = FileLinesInBytes(ic, file.View(), asked);
}

namespace {

// Where the head of a file is cut: after the terminator of its last UNT (the bytes of a
// text in a code where "UNT" reads as in ASCII), else after its last line break; the whole
// head when it holds neither.
std::size_t HeadCut(const tInterchange& ic, std::string_view head) {
  if (!ic.IsVDA && ic.UNA && ic.UNA->SegmentTerminator < 0x80) {
    const char terminator = static_cast<char>(ic.UNA->SegmentTerminator);
    for (std::size_t at = head.rfind("UNT"); at != std::string_view::npos && at > 0; at = head.rfind("UNT", at - 1)) {
      std::size_t before = at;
      while (before > 0 && (head[before - 1] == '\n' || head[before - 1] == '\r')) --before;
      if (before == 0 || head[before - 1] != terminator) continue;
      if (const std::size_t end = head.find(terminator, at); end != std::string_view::npos) return end + 1;
    }
  }
  const std::size_t line = head.rfind('\n');
  return line == std::string_view::npos ? head.size() : line + 1;
}

}  // namespace

void ReadInterchangeHead(tInterchange& ic, const std::string& path, std::size_t maxBytes, tFileLines* lines) {
  tFileStamp stamp;
  const int fd = OpenRegularFile(path, stamp);
  std::string head(std::min(static_cast<std::size_t>(stamp.Size), maxBytes), '\0');
  std::size_t got = 0;
  const bool read = ReadAll(fd, head.data(), head.size(), head.size(), got);
  const int error = errno;
  ::close(fd);
  if (!read) throw tFileError(tFileError::fekRead, path, std::strerror(error));
  head.resize(got);
  ic.Filename = path;
  ic.FileStamp = stamp;
  const tEDIEncoding asked = ic.Encoding_Load;
  const bool whole = static_cast<std::int64_t>(got) >= stamp.Size;
  NamingPath(path, [&] { ic.Parse(head); });
  if (!whole) {
    head.resize(HeadCut(ic, head));
    ic.Encoding_Load = asked;
    NamingPath(path, [&] { ic.Parse(head); });
  }
  ic.TrailersMayFollow = !whole;  // the interchange is the head's alone
  ic.Validate();
  if (lines) *lines = FileLinesInBytes(ic, head, asked);
}

namespace {

// Waits for the database, throwing tDatabaseUnavailable when it could not be loaded.
void AwaitDatabase(const tDatabaseLoading& loading) {
  if (!loading.valid()) return;
  try {
    loading.get();
  } catch (const std::exception& e) {
    throw tDatabaseUnavailable(e.what());
  }
}

// Reads the file (the releases it names read ahead meanwhile when it is large) and hands its
// bytes to check.
template <typename tCheck>
void WithFileBytes(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                   const tDatabaseLoading& loading, std::uint64_t maxBytes, tCheck&& check) {
  tFileBytes file(path, maxBytes);
  // Beside reading and counting; checking waits for a release being read.
  std::thread ahead;
  if (file.Large()) ahead = std::thread(ReadReleasesAhead, std::ref(db), std::cref(path), encoding, std::cref(loading));
  struct tJoin {
    std::thread& Thread;
    ~tJoin() {
      if (Thread.joinable()) Thread.join();
    }
  } join{ahead};
  file.Read();
  AwaitDatabase(loading);
  check(file.View());
}

}  // namespace

tEDIEncoding CheckInterchangeWindows(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                                     const std::function<void(int)>& onPass,
                                     const std::function<void(int, const tInterchange&, const tRowLines&)>& onWindow,
                                     const tDatabaseLoading& loading, const tCheckRules& rules,
                                     const std::function<void(const tFindings&)>& envelope, tCheckWorkspace* workspace,
                                     std::uint64_t maxBytes) {
  tPiecewiseCheck check(&db, path);
  check.Encoding_Load = encoding;
  check.Rules = rules;
  check.RowLinesInMessages = false;  // what is printed comes from the findings
  check.Workspace = workspace;
  // Per piece: the rows' lines are found in its text, on from the line it begins in.
  std::vector<std::optional<tLineFinder>> finders;
  std::vector<tRowLines> lines;
  NamingPath(path, [&] {
    WithFileBytes(db, path, encoding, loading, maxBytes, [&](std::string_view bytes) {
      check.Run(
          bytes,
          [&](int pieces) {
            finders.assign(static_cast<std::size_t>(pieces), std::nullopt);
            lines.assign(static_cast<std::size_t>(pieces), tRowLines());
            onPass(pieces);
          },
          [&](int p, const tPiecewiseCheck::tPiece& piece, const tInterchange& ic) {
            std::optional<tLineFinder>& finder = finders[static_cast<std::size_t>(p)];
            if (!finder) finder.emplace(piece.Text, piece.FirstLine, TerminatorByte(ic));
            tRowLines& l = lines[static_cast<std::size_t>(p)];
            l.Lines.clear();
            l.Places.clear();
            l.First = ic.Rows.Empty() ? 0 : ic.Rows.First()->InterchangeIdx;
            l.Text = piece.Text;
            l.TextOffset = piece.Offset;
            for (const tTextRow* row : ic.Rows) {
              l.Lines.push_back(finder->Next(row->Text));
              l.Places.push_back({l.Lines.back(), finder->Column(), piece.Offset + finder->Offset()});
            }
            onWindow(p, ic, l);
          });
    });
  });
  if (envelope) envelope(check.Findings);
  return check.Encoding_Load;
}

bool ReadRowsInOrder(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding, std::uint64_t maxBytes,
                     const std::function<void(const tInterchange&)>& onWindow) {
  tPiecewiseCheck check(&db, path);
  check.Encoding_Load = encoding;
  check.InOrder = true;
  bool valid = true;
  NamingPath(path, [&] {
    WithFileBytes(db, path, encoding, {}, maxBytes, [&](std::string_view bytes) {
      check.Run(
          bytes, [](int) {},
          [&](int, const tPiecewiseCheck::tPiece&, const tInterchange& ic) {
            valid = valid && ic.Valid;
            onWindow(ic);
          });
    });
  });
  return valid &&
         std::none_of(check.Findings.begin(), check.Findings.end(), [](const tFinding& f) { return f.IsError(); });
}

}  // namespace velmora::message
