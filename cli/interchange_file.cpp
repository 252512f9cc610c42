/*
 * Reads interchange files, has them parsed and validated, and works out the line on which each
 * row's text starts. ReadInterchangeFile keeps the whole file and returns it with the parsed
 * result, while CheckInterchangeWindows maps the file and hands its rows on window by window. Both
 * find lines with a tLineFinder that only moves forward, so rows must be passed to it in file
 * order. A parse failure leaves either one as a std::runtime_error that begins with the path.
 */
#include "interchange_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edifact/text_codec.h"
#include "message/ebcdic_converter.h"
#include "message/piecewise_check.h"

namespace velmora::cli {

using namespace velmora::message;

namespace {

// The text the tokenizer read: bytes that were not UTF-8 are Windows-1252 characters (after
// the EBCDIC conversion), so rows are found in it as they stand. Empty when that is the bytes.
std::string DecodedText(const std::string& bytes, const tVDAParser& ic) {
  // Call this after the parse, when both fields tell how the bytes were read. EBCDIC is tested
  // first because its text takes two conversions.
  if (ic.IsEBCDIC) return edifact::DecodeCp1252(tEBCDICConverter::ToASCII(bytes));
  if (ic.Encoding_Load == ediEnc_ASCII) return edifact::DecodeCp1252(bytes);
  return {};
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  // A regular file in one read of its size; then whatever it grew by, or a pipe's bytes.
  std::error_code ec;
  // For anything but a regular file the size is 0 and the sized read is skipped.
  const std::uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // If the file shrank meanwhile, the read stops early: the buffer is cut to what arrived, and
    // the failed stream state skips the append below.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (in) bytes.append(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

// The bytes of a file: a regular file's pages mapped as the page cache holds them (no copy,
// no fresh memory to fault in), anything else read.
class tFileBytes {
 public:
  explicit tFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A mapping of length zero is an error, so an empty file goes to ReadBytes, as does a path
    // that could not be opened; ReadBytes then throws the "cannot read" error.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (map != MAP_FAILED) {
        fMap = map;
        fSize = static_cast<std::size_t>(st.st_size);
      }
    }
    // The mapping stays valid after its descriptor is closed.
    if (fd >= 0) ::close(fd);
    if (!fMap) fRead = ReadBytes(path);
  }
  ~tFileBytes() {
    if (fMap) ::munmap(fMap, fSize);
  }
  // A copy would unmap the same pages a second time.
  tFileBytes(const tFileBytes&) = delete;
  tFileBytes& operator=(const tFileBytes&) = delete;

  // The view points into this object and must not outlive it.
  std::string_view View() const { return fMap ? std::string_view(static_cast<const char*>(fMap), fSize) : fRead; }

 private:
  void* fMap = nullptr;
  std::size_t fSize = 0;
  std::string fRead;
};

void ParseOrThrow(tInterchange& ic, const std::string& path, const std::string& bytes) {
  try {
    ic.Parse(bytes);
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

// The enum value serves as index into the list the parser fills, so both must keep the same order.
// A value beyond the list gives "?".
std::string EncodingName(tEDIEncoding encoding) {
  std::vector<std::string> names;
  tEdiParser::AssignEncodings(names);
  const auto i = static_cast<std::size_t>(encoding);
  return i < names.size() ? names[i] : "?";
}

int tLineFinder::Next(const std::string& t) {
  std::size_t at = std::string::npos, matched = 0;
  // Usually the text follows at once, after line breaks perhaps.
  std::size_t p = fPos;
  int breaks = 0;
  // Only LF is counted, so CR LF is one break. The count is added to fLine only on a match;
  // otherwise the search below starts again from fPos.
  for (; p < fText.size() && (fText[p] == '\r' || fText[p] == '\n'); ++p) breaks += fText[p] == '\n';
  if (!t.empty() && fText.compare(p, t.size(), t) == 0) {
    // A row's text holds no line break: the row ends on the line it starts.
    fLine += breaks;
    fPos = p + t.size();
    return fLine;
  }
  if (!t.empty()) {
    at = fText.find(t, fPos);
    matched = t.size();
    // When the full text is not found, ever shorter beginnings are tried and the first hit wins. A
    // text of 40 characters skips 64 and tries 32, 16, 8 and 3; one of three or fewer has no
    // shorter beginning to try.
    for (std::size_t k : {std::size_t{64}, std::size_t{32}, std::size_t{16}, std::size_t{8}, std::size_t{3}}) {
      if (at != std::string::npos || k >= t.size()) continue;
      at = fText.find(std::string_view(t).substr(0, k), fPos);
      matched = k;
    }
  }
  // Nothing has moved yet, so a row that is not found gets the current line and the next row is
  // searched from the same place.
  if (at == std::string::npos) return fLine;
  auto lineBreaks = [&](std::size_t from, std::size_t to) {
    return static_cast<int>(std::count(fText.begin() + static_cast<std::ptrdiff_t>(from),
                                       fText.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  };
  // The breaks before the match give the row's line; those inside it are added only after that
  // line is saved, which keeps fLine in step with the new fPos.
  fLine += lineBreaks(fPos, at);
  const int line = fLine;
  fLine += lineBreaks(at, at + matched);
  fPos = at + matched;
  return line;
}

tInterchangeFile ReadInterchangeFile(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding) {
  tInterchangeFile f;
  f.Bytes = ReadBytes(path);
  f.Interchange = std::make_unique<tInterchange>(&db, path);
  f.Interchange->Encoding_Load = encoding;
  ParseOrThrow(*f.Interchange, path, f.Bytes);
  f.Interchange->Validate();
  const std::string decoded = DecodedText(f.Bytes, *f.Interchange);
  tLineFinder finder(decoded.empty() ? f.Bytes : decoded);
  // Each row gets an entry, even one whose text is not found, so the entries stay in step with
  // Rows.
  for (const tTextRow* row : f.Interchange->Rows) f.Lines.Lines.push_back(finder.Next(row->Text));
  return f;
}

tEDIEncoding CheckInterchangeWindows(edifact::tEDIFact& db, const std::string& path, tEDIEncoding encoding,
                                     const std::function<void(int)>& onPass,
                                     const std::function<void(int, const tInterchange&, const tRowLines&)>& onWindow) {
  const tFileBytes file(path);
  const std::string_view bytes = file.View();
  tPiecewiseCheck check(&db, path);
  check.Encoding_Load = encoding;
  // Per piece: the rows' lines are found in its text, on from the line it begins in.
  std::vector<std::optional<tLineFinder>> finders;
  std::vector<tRowLines> lines;
  try {
    check.Run(
        bytes,
        [&](int pieces) {
          // Each pass starts with fresh finders and line lists, one per piece, so p is a valid
          // index into both.
          finders.assign(static_cast<std::size_t>(pieces), std::nullopt);
          lines.assign(static_cast<std::size_t>(pieces), tRowLines());
          onPass(pieces);
        },
        [&](int p, const tPiecewiseCheck::tPiece& piece, const tInterchange& ic) {
          std::optional<tLineFinder>& finder = finders[static_cast<std::size_t>(p)];
          // Made at the piece's first window and kept for its later ones, so the search goes on
          // where the last window ended.
          if (!finder) finder.emplace(piece.Text, piece.FirstLine);
          tRowLines& l = lines[static_cast<std::size_t>(p)];
          // The list is reused for the piece's next window, so onWindow must copy what it wants to
          // keep.
          l.Lines.clear();
          // Lines holds this window's rows only; First is the index of the row that Lines[0]
          // belongs to.
          l.First = ic.Rows.Empty() ? 0 : ic.Rows.First()->InterchangeIdx;
          for (const tTextRow* row : ic.Rows) l.Lines.push_back(finder->Next(row->Text));
          onWindow(p, ic, l);
        });
  } catch (const std::exception& e) {
    // Exceptions thrown by onPass or onWindow and passed on by Run get the path too, and lose
    // their own type.
    throw std::runtime_error(path + ": " + e.what());
  }
  return check.Encoding_Load;
}

// Empty lines are dropped: "A\r\n\r\nB\r\n" gives "A" and "B", and an empty text gives no lines. A
// lone CR or LF does not split.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= s.size()) {
    std::size_t p = s.find("\r\n", from);
    if (p == std::string::npos) p = s.size();
    if (p > from) out.push_back(s.substr(from, p - from));
    from = p + 2;
  }
  return out;
}

std::string TabsToBlanks(std::string s) {
  for (char& c : s)
    if (c == '\t') c = ' ';
  return s;
}

// The index is checked at both ends before use, and the slot must hold this very row: an index in
// range is not enough.
bool InMessage(const tTextRow& row) {
  const tMessageBase* m = row.MessageBase;
  return m && row.MessageIdx >= 0 && row.MessageIdx < m->Rows.Count() && m->Rows[row.MessageIdx] == &row;
}

}  // namespace velmora::cli
