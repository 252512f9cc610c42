#pragma once

// Reading and writing the user's files the way a careful editor does: only regular files are
// opened, each read once; a save writes through symbolic links to their target, keeps the
// file's mode, owner and group, and replaces the file atomically where it can, else writes
// it in place after a backup copy of its old bytes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Where a backup copy goes when a file's folder may not be written and the caller names no
// folder: $XDG_CACHE_HOME, else ~/.cache.
std::string DefaultBackupFolder();

}  // namespace velmora::message
