#pragma once

// Reading and writing the user's files the way a careful editor does: only regular files are
// opened, each read once; a save writes through symbolic links to their target, keeps the
// file's mode, owner and group, and replaces the file atomically where it can, else writes
// it in place after a backup copy of its old bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::message {

// What a file was when it was read or written: which file (device and inode), its size and
// its modification time. Two stamps differ when someone else changed or replaced the file.
struct tFileStamp {
  bool Exists = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // nanoseconds since the epoch

  bool operator==(const tFileStamp&) const = default;
};

// The stamp of the file path names (symbolic links followed); Exists false when there is none.
tFileStamp StampOf(const std::string& path);

// A failure to read or write a user's file. what() is the English text velmora-cli prints;
// the viewer words it in its language from Kind, Path and Reason.
class tFileError : public std::runtime_error {
 public:
  enum tKind {
    fekOpen,        // "Cannot open PATH: REASON"
    fekNotRegular,  // "PATH is not a regular file"
    fekRead,        // "Cannot read PATH: REASON"
    fekCreate,      // "Cannot create PATH: REASON"
    fekWrite,       // "Cannot write PATH: REASON"
    fekBackup,      // "Cannot write a backup copy of PATH: REASON"
  };
  tFileError(tKind kind, std::string path, std::string reason);

  tKind Kind;
  std::string Path;    // the file the user named, never a temporary one
  std::string Reason;  // the system's words (strerror), empty for fekNotRegular
};

// The bytes of a regular file and its stamp as opened. The file is opened without waiting, so
// a FIFO, device or socket is refused (fekNotRegular) instead of blocking, and it is read from
// that one opening until its end, however it grows meanwhile.
struct tRegularFile {
  std::string Bytes;
  tFileStamp Stamp;
};
tRegularFile ReadRegularFile(const std::string& path);
// The same in two steps, for a reader with a buffer of its own: opens the regular file
// (blocking reads from here on) and gives its stamp; the caller closes the descriptor.
int OpenRegularFile(const std::string& path, tFileStamp& stamp);
// Appends what fd holds from where it stands up to its end to bytes; fekRead naming path.
// With maxBytes (0: no limit), bytes holding more than that fail as soon as one byte more has
// been read ("Cannot read PATH: more than the 100 MB a file may have here"), so that a device
// without end or a file that grows while it is read never fills the memory.
void ReadToEnd(int fd, const std::string& path, std::string& bytes, std::uint64_t maxBytes = 0);

// How many bytes a file read for checking may have when nobody says otherwise (velmora-cli
// --max-size): a parsed interchange takes many times its size in memory.
constexpr std::uint64_t kDefaultMaxFileBytes = 100'000'000;
// A limit only for what has no size beforehand: a regular file of any size (checking it takes
// little more memory than the file), a pipe or a device, and what a file grows by while it is
// read, up to kDefaultMaxFileBytes. What velmora-cli check and rows read when no --max-size
// is given.
constexpr std::uint64_t kAnyRegularSize = ~std::uint64_t{0};
// A size limit in words: "100 MB" for whole megabytes (10^6 bytes), else "1500 bytes".
std::string SizeLimitText(std::uint64_t bytes);
// The error for a file larger than maxBytes (size: its size when known, else 0):
// "Cannot read PATH: 200 MB, more than the 100 MB a file may have here".
tFileError TooLargeError(const std::string& path, std::uint64_t size, std::uint64_t maxBytes);

// The file a save writes: path with every symbolic link of its last part followed (relative
// links from the folder holding them). A dangling link gives the file it names.
std::string SaveTarget(const std::string& path);

// Writes data as the whole file path (see SaveTarget) and returns the stamp of the file
// written. A file that is there keeps its mode, owner and group:
// - replaced atomically by a new file in its folder, renamed over it, when the folder may be
//   written and the new file can be given the old one's owner and group;
// - else (other hard links to it, a folder the user may not write, an owner the user cannot
//   give) written in place, after a backup copy of its old bytes beside it, or in
//   backupFolder when its own folder may not be written. The copy is removed once the file is
//   written; should writing fail, the old bytes are written back, and where even that fails
//   the copy stays and the error names it.
// A new file gets the usual mode (0666 less the umask). A file the user may not write, or that
// is not a regular file, is refused; throws tFileError naming path.
tFileStamp WriteFileKeepingItsKind(const std::string& path, std::string_view data, const std::string& backupFolder);

class tDescriptorBuffer;

// The new content of a whole file, written beside it where nobody sees it and put in its place
// by Commit, so that several files can be written first and replaced together. The target is
// SaveTarget(path); a file that is there must be one the user may write, and its replacement
// gets its mode, and its owner and group as far as the user may give them (root always; else
// the group when the user is in it; the set-id bits only with the owner). A new file gets the
// usual mode. With straight, a FIFO, a character device and a file open elsewhere that a
// link of /proc leads to (/dev/stdout: a pipe, a terminal or a file) are written straight at
// their end, nothing replaced; without, they are refused. Anything else that is no regular
// file is refused (fekNotRegular naming path). Errors are tFileError naming path.
class tFileReplacement {
 public:
  tFileReplacement(std::string path, bool straight);
  ~tFileReplacement();  // a replacement never committed is removed
  tFileReplacement(const tFileReplacement&) = delete;
  tFileReplacement& operator=(const tFileReplacement&) = delete;

  const std::string& Path() const { return fPath; }
  bool Straight() const { return fStraight; }
  // The temporary file, there and empty, for a writer that opens it by name (SQLite); never
  // the target. Empty for a straight write.
  const std::string& TemporaryPath() const { return fTemporary; }
  // Writes the whole content through fill and finishes the file (synced and closed); a write
  // that fails throws, naming path.
  void Write(const std::function<void(std::ostream&)>& fill);
  // Writes a part of the content through fill, after the parts before; Finish ends the file.
  // A write that fails throws, naming path, in this part or a later one.
  void WritePart(const std::function<void(std::ostream&)>& fill);
  // After the content was written by name: syncs and closes the file.
  void Finish();
  // Puts the replacement in the target's place (nothing to do for a straight write).
  void Commit();

 private:
  void Open();
  std::string fPath, fTarget, fTemporary;
  int fFd = -1;
  bool fStraight = false;
  bool fCommitted = false;
  std::unique_ptr<tDescriptorBuffer> fBuffer;  // while written in parts
};

// Whether a tFileReplacement of path with straight writes it straight: a FIFO, a character
// device or an open file of /proc is there.
bool WrittenStraight(const std::string& path);

// One file of WriteFilesTogether: its path and what writes its content.
struct tFileContent {
  std::string Path;
  std::function<void(std::ostream&)> Fill;
};

// Writes several whole files, all or none (tFileReplacement, FIFOs and devices written
// straight): every target is looked at before anything is written; then every regular file's
// content goes into its replacement, then the straight ones are written, and only when all
// that went well are the replacements renamed over their targets. A failure before the
// renames leaves every file as it was and no temporary file behind.
void WriteFilesTogether(const std::vector<tFileContent>& files);

// A stream buffer that writes to a descriptor it does not own, in large pieces. The first
// failing write is kept (its error number) and ends all writing, so the stream over it fails
// as well; a descriptor that cannot take more for now (non-blocking) is waited for.
class tDescriptorBuffer : public std::streambuf {
 public:
  explicit tDescriptorBuffer(int fd);
  // Writes out what is buffered; the error number of the first failure, 0 when none.
  int Flush();
  int Error() const { return fError; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool WriteOut(const char* data, std::size_t size);
  int fFd;
  int fError = 0;
  std::vector<char> fBuffer;
};

// Where a backup copy goes when a file's folder may not be written and the caller names no
// folder: $XDG_CACHE_HOME, else ~/.cache.
std::string DefaultBackupFolder();

}  // namespace velmora::message
