#include "message/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace velmora::message {

namespace {

std::string Reason(int error = errno) {
  return std::strerror(error);
}

tFileStamp StampFrom(const struct stat& st) {
  tFileStamp s;
  s.Exists = true;
  s.Device = static_cast<std::uint64_t>(st.st_dev);
  s.Inode = static_cast<std::uint64_t>(st.st_ino);
  s.Size = static_cast<std::int64_t>(st.st_size);
  s.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// Closes a descriptor on every path out.
class tFd {
 public:
  explicit tFd(int fd = -1) : fFd(fd) {}
  ~tFd() { Close(); }
  tFd(const tFd&) = delete;
  tFd& operator=(const tFd&) = delete;
  int Get() const { return fFd; }
  int Release() {
    const int fd = fFd;
    fFd = -1;
    return fd;
  }
  // The error of close (data not written after all), 0 when it succeeded.
  int Close() {
    int error = 0;
    if (fFd >= 0 && ::close(fFd) != 0) error = errno;
    fFd = -1;
    return error;
  }

 private:
  int fFd;
};

// Removes a file on every path out unless kept.
struct tRemoveUnlessKept {
  std::string Path;
  bool Keep = false;
  ~tRemoveUnlessKept() {
    if (!Keep && !Path.empty()) ::unlink(Path.c_str());
  }
};

// Writes data at offset; false with errno set.
bool WriteAt(int fd, std::string_view data, off_t offset) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Access as the effective user (the one whose rights a write has), not the real one.
bool MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

void MakeFolders(const std::string& folder) {
  for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
    ::mkdir(folder.substr(0, at).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
}

// A copy of old in folder, private to the user and synced; its path.
std::string WriteBackup(const std::string& folder, const std::string& name, std::string_view old,
                        const std::string& userPath) {
  MakeFolders(folder);
  std::string backup = folder + "/." + name + ".backup-XXXXXX";
  tFd fd(::mkstemp(backup.data()));
  if (fd.Get() < 0) throw tFileError(tFileError::fekBackup, userPath, Reason());
  tRemoveUnlessKept remove{backup};
  if (!WriteAt(fd.Get(), old, 0) || ::fsync(fd.Get()) != 0) throw tFileError(tFileError::fekBackup, userPath, Reason());
  if (const int error = fd.Close()) throw tFileError(tFileError::fekBackup, userPath, Reason(error));
  remove.Keep = true;
  return backup;
}

// The whole file as data, written over what it held; false with errno set.
bool Overwrite(int fd, std::string_view data) {
  return WriteAt(fd, data, 0) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
}

tFileStamp WriteInPlace(const std::string& path, const std::string& target, std::string_view data,
                        const std::string& backupFolder) {
  tFd fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) throw tFileError(tFileError::fekWrite, path, Reason());
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) throw tFileError(tFileError::fekWrite, path, Reason());
  if (!S_ISREG(st.st_mode)) throw tFileError(tFileError::fekNotRegular, path, std::string());
  std::string old;
  ReadToEnd(fd.Get(), path, old);
  const std::string folder = FolderOf(target);
  const std::string backup =
      WriteBackup(MayWrite(folder) ? folder : (backupFolder.empty() ? DefaultBackupFolder() : backupFolder),
                  NameOf(target), old, path);
  tRemoveUnlessKept remove{backup};
  if (!Overwrite(fd.Get(), data)) {
    const int error = errno;
    // The old bytes back where they were; where even that fails, the copy stays and is named.
    if (!Overwrite(fd.Get(), old)) {
      remove.Keep = true;
      throw tFileError(tFileError::fekWrite, path, Reason(error) + "; the old content is kept in " + backup);
    }
    throw tFileError(tFileError::fekWrite, path, Reason(error));
  }
  if (::fstat(fd.Get(), &st) != 0) throw tFileError(tFileError::fekWrite, path, Reason());
  if (const int error = fd.Close()) throw tFileError(tFileError::fekWrite, path, Reason(error));
  return StampFrom(st);
}

}  // namespace

tFileError::tFileError(tKind kind, std::string path, std::string reason)
    : std::runtime_error([&] {
        switch (kind) {
          case fekOpen:
            return "Cannot open " + path + ": " + reason;
          case fekNotRegular:
            return path + " is not a regular file";
          case fekRead:
            return "Cannot read " + path + ": " + reason;
          case fekCreate:
            return "Cannot create " + path + ": " + reason;
          case fekWrite:
            return "Cannot write " + path + ": " + reason;
          case fekBackup:
            return "Cannot write a backup copy of " + path + ": " + reason;
        }
        return path + ": " + reason;
      }()),
      Kind(kind),
      Path(std::move(path)),
      Reason(std::move(reason)) {}

tFileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampFrom(st);
}

int OpenRegularFile(const std::string& path, tFileStamp& stamp) {
  // Looked at before it is opened: opening a device may do something on its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw tFileError(tFileError::fekOpen, path, Reason());
  if (!S_ISREG(st.st_mode)) throw tFileError(tFileError::fekNotRegular, path, std::string());
  // Without waiting: what is there now may have been replaced by a FIFO meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw tFileError(tFileError::fekOpen, path, Reason());
  tFd guard(fd);
  if (::fstat(fd, &st) != 0) throw tFileError(tFileError::fekRead, path, Reason());
  if (!S_ISREG(st.st_mode)) throw tFileError(tFileError::fekNotRegular, path, std::string());
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  stamp = StampFrom(st);
  return guard.Release();
}

void ReadToEnd(int fd, const std::string& path, std::string& bytes, std::uint64_t maxBytes) {
  std::size_t got = bytes.size();
  // One byte past the limit shows that there is more.
  const std::uint64_t cap = maxBytes ? maxBytes + 1 : std::numeric_limits<std::size_t>::max();
  auto tooLarge = [&] {
    std::string().swap(bytes);
    return TooLargeError(path, 0, maxBytes);
  };
  if (got >= cap) throw tooLarge();
  for (;;) {
    if (got == bytes.size()) {
      if (got >= cap) throw tooLarge();
      const std::uint64_t grown = std::max<std::uint64_t>(bytes.size() * 2, got + (std::size_t{1} << 16));
      bytes.resize(static_cast<std::size_t>(std::min(grown, cap)));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.resize(got);
      throw tFileError(tFileError::fekRead, path, Reason());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
}

std::string SizeLimitText(std::uint64_t bytes) {
  constexpr std::uint64_t kMB = 1000000;
  return bytes % kMB == 0 ? std::to_string(bytes / kMB) + " MB" : std::to_string(bytes) + " bytes";
}

tFileError TooLargeError(const std::string& path, std::uint64_t size, std::uint64_t maxBytes) {
  // A size in whole megabytes, as a listing shows it roughly.
  const std::string of = size >= 1000000 ? std::to_string(size / 1000000) + " MB, "
                         : size          ? std::to_string(size) + " bytes, "
                                         : "";
  return tFileError(tFileError::fekRead, path,
                    of + "more than the " + SizeLimitText(maxBytes) + " a file may have here");
}

tRegularFile ReadRegularFile(const std::string& path) {
  tRegularFile file;
  tFd fd(OpenRegularFile(path, file.Stamp));
  // One byte more than its size: a file that did not grow is read in one call and one check.
  file.Bytes.reserve(static_cast<std::size_t>(file.Stamp.Size) + 1);
  ReadToEnd(fd.Get(), path, file.Bytes);
  return file;
}

namespace {

// Where the links of a path lead: the file they name (SaveTarget), and whether one of them is
// one of /proc's to an open file (/dev/stdout leads through one), which the system follows to
// the file open there, whatever name that file has now; Descriptor: the number it has there.
struct tFollowed {
  std::string Target;
  bool OpenFile = false;
  int Descriptor = -1;
};

tFollowed FollowLinks(const std::string& path) {
  tFollowed f{path};
  // As many links as the system follows; a loop of links is left to the write to report.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(f.Target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    struct statfs fs {};
    if (::statfs(FolderOf(f.Target).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
      f.OpenFile = true;
      const std::string name = NameOf(f.Target);
      f.Descriptor = !name.empty() && name.size() < 9 && name.find_first_not_of("0123456789") == std::string::npos
                         ? std::stoi(name)
                         : -1;
    }
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(f.Target.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) break;
    const std::string link(buffer.data(), static_cast<std::size_t>(n));
    f.Target = link.front() == '/' ? link : FolderOf(f.Target) + "/" + link;
  }
  return f;
}

}  // namespace

std::string SaveTarget(const std::string& path) {
  return FollowLinks(path).Target;
}

std::string DefaultBackupFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string folder;
  if (cache && cache[0] == '/') {
    folder = cache;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home && home[0] ? home : "/tmp") + "/.cache";
  }
  return folder + "/velmora";
}

namespace {

// Gives the file open as fd the extended attributes of the file at path (access control lists
// among them); false when one cannot be given (a security label, an attribute of another
// user's) or read.
bool CopyAttributes(const std::string& path, int fd) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // grown meanwhile: asked again
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (got < 0 || ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
  }
  return true;
}

// What a save finds at path: the file it writes (SaveTarget), and whether one is there (st).
// Refuses what is no regular file, a file the user may not write, and a file open elsewhere
// that a link of /proc leads to: replacing it would take it from under whoever has it open.
bool LookAtTarget(const std::string& path, std::string& target, struct stat& st) {
  const tFollowed followed = FollowLinks(path);
  target = followed.Target;
  if (followed.OpenFile) {
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw tFileError(tFileError::fekNotRegular, path, std::string());
    throw tFileError(tFileError::fekWrite, path, "a link to an open file is not replaced");
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw tFileError(tFileError::fekWrite, path, Reason());
  if (exists) {
    if (!S_ISREG(st.st_mode)) throw tFileError(tFileError::fekNotRegular, path, std::string());
    // Renaming over a file needs only the folder's permission; the file's own is what counts.
    if (!MayWrite(target)) throw tFileError(tFileError::fekWrite, path, Reason(EACCES));
  }
  return exists;
}

// How a replacement's owner is kept: exactly (else none is made and the file is written in
// place), or as far as the user may give it.
enum class tOwnerRule { Exact, AsAllowed };

// A temporary file beside target for its new content (temp its path), with the mode, owner and
// group and extended attributes (access control lists) of the file st describes when one
// exists, else the usual mode of a new file. Returns its descriptor, or -1 where the file is to
// be written in place instead (only with Exact: a folder the user may not write, an owner or
// attribute the user cannot give).
int MakeReplacement(const std::string& path, const std::string& target, bool exists, const struct stat& st,
                    tOwnerRule rule, std::string& temp) {
  temp = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
  tFd fd(::mkstemp(temp.data()));
  if (fd.Get() < 0) {
    const int error = errno;
    temp.clear();
    // A file the user may write in a folder the user may not.
    if (rule == tOwnerRule::Exact && exists && (error == EACCES || error == EPERM)) return -1;
    throw tFileError(exists ? tFileError::fekWrite : tFileError::fekCreate, path, Reason(error));
  }
  tRemoveUnlessKept remove{temp};
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd.Get(), st.st_uid, st.st_gid) != 0) {
      if (rule == tOwnerRule::Exact) {
        temp.clear();
        return -1;
      }
      // The user's file then, in the old group where the user may give it; no set-id bits
      // for an owner they were not meant for.
      if (st.st_gid != ::getegid() && ::fchown(fd.Get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // not in that group: the user's own group, then
      }
      mode &= 0777;
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // After the owner: changing it clears the set-id bits.
  if (::fchmod(fd.Get(), mode) != 0) throw tFileError(tFileError::fekWrite, path, Reason());
  // Its access control lists and other attributes: as far as allowed, or (with Exact) one the
  // new file cannot be given makes the file be written in place instead.
  if (exists && !CopyAttributes(target, fd.Get()) && rule == tOwnerRule::Exact) {
    temp.clear();
    return -1;
  }
  remove.Keep = true;
  return fd.Release();
}

// Syncs and closes fd (the stamp of what it holds in written, when asked for).
void FinishReplacement(tFd& fd, const std::string& path, struct stat* written) {
  if (::fsync(fd.Get()) != 0) throw tFileError(tFileError::fekWrite, path, Reason());
  if (written && ::fstat(fd.Get(), written) != 0) throw tFileError(tFileError::fekWrite, path, Reason());
  if (const int error = fd.Close()) throw tFileError(tFileError::fekWrite, path, Reason(error));
}

void RenameOver(const std::string& temp, const std::string& target, const std::string& path) {
  if (::rename(temp.c_str(), target.c_str()) != 0) throw tFileError(tFileError::fekWrite, path, Reason());
  // The rename made durable as well.
  if (tFd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.Get() >= 0) ::fsync(dir.Get());
}

}  // namespace

tFileStamp WriteFileKeepingItsKind(const std::string& path, std::string_view data, const std::string& backupFolder) {
  std::string target;
  struct stat st {};
  const bool exists = LookAtTarget(path, target, st);
  // Replacing a file with other hard links would split them.
  if (exists && st.st_nlink > 1) return WriteInPlace(path, target, data, backupFolder);
  std::string temp;
  tFd fd(MakeReplacement(path, target, exists, st, tOwnerRule::Exact, temp));
  if (fd.Get() < 0) return WriteInPlace(path, target, data, backupFolder);
  tRemoveUnlessKept remove{temp};
  if (!WriteAt(fd.Get(), data, 0)) throw tFileError(tFileError::fekWrite, path, Reason());
  struct stat written {};
  FinishReplacement(fd, path, &written);
  RenameOver(temp, target, path);
  remove.Keep = true;
  return StampFrom(written);
}

bool WrittenStraight(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || (S_ISREG(st.st_mode) && FollowLinks(path).OpenFile);
}

tFileReplacement::tFileReplacement(std::string path, bool straight) : fPath(std::move(path)) {
  if (straight && WrittenStraight(fPath)) {
    fStraight = true;  // opened when written: a FIFO's open waits for its reader
    return;
  }
  struct stat st {};
  const bool exists = LookAtTarget(fPath, fTarget, st);
  fFd = MakeReplacement(fPath, fTarget, exists, st, tOwnerRule::AsAllowed, fTemporary);
}

tFileReplacement::~tFileReplacement() {
  tFd fd(fFd);
  tRemoveUnlessKept remove{fTemporary, fCommitted};
}

void tFileReplacement::Write(const std::function<void(std::ostream&)>& fill) {
  WritePart(fill);
  Finish();
}

void tFileReplacement::WritePart(const std::function<void(std::ostream&)>& fill) {
  if (!fBuffer) Open();
  std::ostream out(fBuffer.get());
  fill(out);
  out.flush();
  if (const int error = fBuffer->Error()) throw tFileError(tFileError::fekWrite, fPath, Reason(error));
}

void tFileReplacement::Open() {
  if (fStraight) {
    // One of this program's descriptors (/dev/stdout, /dev/fd/3) is written through itself, so
    // that it goes on where it stands and its writers after this one go on after it; another
    // open file is written at its end.
    const int own = FollowLinks(fPath).Descriptor;
    struct stat mine {};
    struct stat there {};
    if (own >= 0 && ::fstat(own, &mine) == 0 && ::stat(fPath.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
      fFd = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    else
      fFd = ::open(fPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fFd < 0) throw tFileError(tFileError::fekWrite, fPath, Reason());
  }
  fBuffer = std::make_unique<tDescriptorBuffer>(fFd);
}

void tFileReplacement::Finish() {
  if (fBuffer) {
    const int error = fBuffer->Flush();
    fBuffer.reset();
    if (error) {
      tFd fd(fFd);
      fFd = -1;
      throw tFileError(tFileError::fekWrite, fPath, Reason(error));
    }
  }
  tFd fd(fFd);
  fFd = -1;
  if (!fStraight) {
    FinishReplacement(fd, fPath, nullptr);
  } else if (const int error = fd.Close()) {
    throw tFileError(tFileError::fekWrite, fPath, Reason(error));
  }
}

void tFileReplacement::Commit() {
  if (fStraight) return;
  RenameOver(fTemporary, fTarget, fPath);
  fCommitted = true;
}

void WriteFilesTogether(const std::vector<tFileContent>& files) {
  std::vector<std::unique_ptr<tFileReplacement>> replacements;
  for (const tFileContent& f : files) replacements.push_back(std::make_unique<tFileReplacement>(f.Path, true));
  // The straight writes last: what cannot be taken back is written once the rest is ready.
  for (const bool straight : {false, true})
    for (std::size_t i = 0; i < files.size(); ++i)
      if (replacements[i]->Straight() == straight) replacements[i]->Write(files[i].Fill);
  for (const auto& r : replacements) r->Commit();
}

tDescriptorBuffer::tDescriptorBuffer(int fd) : fFd(fd), fBuffer(std::size_t{1} << 16) {
  setp(fBuffer.data(), fBuffer.data() + fBuffer.size());
}

bool tDescriptorBuffer::WriteOut(const char* data, std::size_t size) {
  while (size > 0 && fError == 0) {
    const ssize_t n = ::write(fFd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fFd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else if (n == 0 || errno != EINTR) {
      fError = n == 0 ? EIO : errno;
    }
  }
  return fError == 0;
}

int tDescriptorBuffer::Flush() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  if (n > 0) WriteOut(pbase(), n);
  setp(fBuffer.data(), fBuffer.data() + fBuffer.size());
  return fError;
}

tDescriptorBuffer::int_type tDescriptorBuffer::overflow(int_type c) {
  if (Flush() != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize tDescriptorBuffer::xsputn(const char* s, std::streamsize n) {
  if (fError != 0) return 0;
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
  }
  // More than fits: what is buffered, then this piece straight.
  if (Flush() != 0 || !WriteOut(s, size)) return 0;
  return n;
}

int tDescriptorBuffer::sync() {
  return Flush() == 0 ? 0 : -1;
}

}  // namespace velmora::message
