// Reading and saving the user's files: regular files only and read once, stamps that tell a
// file changed by someone else, saves through links that keep mode, owner, group and hard
// links, in place with a backup where a file cannot be replaced, and errors naming the file.

#include "message/file_access.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace velmora::message;

using velmora::test::ReadFile;
using velmora::test::WriteFile;

struct TempDir : velmora::test::TempDir {
  TempDir() : velmora::test::TempDir("velmora_files_") {}
};

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// The text of the tFileError fn throws, "" when it throws none.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const tFileError& e) {
    return e.what();
  }
  return "";
}

// The user nobody to act as, when the test runs as root; null else.
const passwd* SecondUser() {
  return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

// Runs fn in a child process; what it returns ("" or what went wrong) comes back.
std::string InChild(const std::function<std::string()>& fn) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    const std::string result = fn();
    [[maybe_unused]] const ssize_t n = ::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? result : "the child died";
}

// The same as the user uid.
std::string RunAs(uid_t uid, gid_t gid, const std::function<std::string()>& fn) {
  return InChild([&]() -> std::string {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return "cannot become the user";
    return fn();
  });
}

// A folder that user nobody may enter (and, with writable, write), with the test's temporary
// folder open to it.
void OpenTo(const TempDir& dir, const std::string& folder, bool writable) {
  ::chmod(dir.Path().c_str(), 0755);
  fs::create_directories(folder);
  ::chmod(folder.c_str(), writable ? 0777 : 0755);
}

TEST(ReadRegular, OnlyRegularFilesAreOpenedAndNeverWaitedFor) {
  TempDir dir;
  const std::string file = dir.File("in.edi");
  WriteFile(file, "UNB+UNOC:3'UNZ+0+1'");
  const tRegularFile read = ReadRegularFile(file);
  EXPECT_EQ(read.Bytes, "UNB+UNOC:3'UNZ+0+1'");
  EXPECT_TRUE(read.Stamp.Exists);
  EXPECT_EQ(read.Stamp.Size, 19);
  EXPECT_EQ(read.Stamp, StampOf(file));

  // A FIFO nobody writes to would block an open for reading; it is refused at once.
  const std::string fifo = dir.File("pipe.edi");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, error;
  } failures[] = {
      {fifo, fifo + " is not a regular file"},
      {"/dev/null", "/dev/null is not a regular file"},
      {dir.Path().string(), dir.Path().string() + " is not a regular file"},
      {dir.File("missing.edi"), "Cannot open " + dir.File("missing.edi") + ": No such file or directory"},
  };
  for (const auto& f : failures) EXPECT_EQ(ErrorOf([&] { ReadRegularFile(f.path); }), f.error);
}

TEST(ReadRegular, StampsTellAFileChangedOrReplaced) {
  TempDir dir;
  const std::string file = dir.File("in.edi");
  WriteFile(file, "UNB+1'");
  const tFileStamp read = StampOf(file);
  EXPECT_EQ(StampOf(file), read);
  EXPECT_FALSE(StampOf(dir.File("missing")).Exists);

  WriteFile(file, "UNB+2'");  // the same size, written again
  timespec times[2] = {{0, UTIME_OMIT}, {read.ModifiedNs / 1000000000 + 5, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  EXPECT_NE(StampOf(file), read);

  const tFileStamp changed = StampOf(file);
  WriteFile(dir.File("other"), "UNB+2'");
  ::utimensat(AT_FDCWD, dir.File("other").c_str(), times, 0);
  fs::rename(dir.File("other"), file);  // replaced by a file alike but for its inode
  EXPECT_NE(StampOf(file), changed);
}

// Saving as root: through links, keeping mode, owner, group and the other hard links.
TEST(Save, KeepsLinksModeOwnerAndHardLinks) {
  TempDir dir;
  fs::create_directories(dir.File("data"));
  const std::string target = dir.File("data/target.edi");
  WriteFile(target, "old");
  ::chmod(target.c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }

  // A relative link in another folder, and a link to that link.
  const std::string link = dir.File("link.edi"), link2 = dir.File("link2.edi");
  fs::create_symlink("data/target.edi", link);
  fs::create_symlink("link.edi", link2);
  EXPECT_EQ(SaveTarget(link2), dir.File("data/target.edi"));
  const tFileStamp written = WriteFileKeepingItsKind(link2, "new through the links", "");
  EXPECT_TRUE(fs::is_symlink(link) && fs::is_symlink(link2));
  EXPECT_EQ(ReadFile(target), "new through the links");
  EXPECT_EQ(written, StampOf(target));
  const struct stat st = StatOf(target);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }

  // A second hard link sees the new bytes: the file is written in place, its inode kept, and
  // the backup beside it is gone.
  const std::string hard = dir.File("data/hard.edi");
  fs::create_hard_link(target, hard);
  const ino_t inode = StatOf(target).st_ino;
  WriteFileKeepingItsKind(target, "written in place", "");
  EXPECT_EQ(ReadFile(hard), "written in place");
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(Names(dir.File("data")), (std::vector<std::string>{"hard.edi", "target.edi"}));

  // A dangling link: the file it names is made.
  const std::string dangling = dir.File("dangling.edi");
  fs::create_symlink("data/new.edi", dangling);
  WriteFileKeepingItsKind(dangling, "made", "");
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadFile(dir.File("data/new.edi")), "made");

  // Unedited bytes come back byte for byte, and nothing is left beside the file.
  const std::string bytes("UNB\0+\xFC\r\n'", 10);
  WriteFileKeepingItsKind(dir.File("bytes.edi"), bytes, "");
  EXPECT_EQ(ReadFile(dir.File("bytes.edi")), bytes);
  EXPECT_EQ(Names(dir.Path()),
            (std::vector<std::string>{"bytes.edi", "dangling.edi", "data", "link.edi", "link2.edi"}));
}

// The attributes of the file (an access control list naming another user, a user attribute)
// stay with it, as its mode does.
TEST(Save, KeepsAccessControlListsAndAttributes) {
  TempDir dir;
  const std::string file = dir.File("acl.edi");
  WriteFile(file, "old");
  ::chmod(file.c_str(), 0660);
  // Owner rw, user 1000 rw, group r, mask rw, others nothing: version 2, then tag, permissions, id.
  const unsigned char acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xFF, 0xFF, 0xFF, 0xFF, 2,    0,    6,
                               0, 0xE8, 3,    0,    0,    4,    0,    4, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,
                               6, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  if (::setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0 ||
      ::setxattr(file.c_str(), "user.velmora.partner", "ACME", 4, 0) != 0)
    GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
  const auto Attributes = [&] {
    std::vector<std::string> found;
    for (const char* name : {"system.posix_acl_access", "user.velmora.partner"}) {
      char value[256];
      const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
      found.push_back(n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n)));
    }
    return found;
  };
  const std::vector<std::string> before = Attributes();
  const ino_t inode = StatOf(file).st_ino;
  WriteFileKeepingItsKind(file, "new", "");
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_NE(StatOf(file).st_ino, inode);  // replaced, not written in place
  EXPECT_EQ(Attributes(), before);
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0660u);
}

// As a user who is not root: what the user may not write stays as it is, a file the user may
// write in a folder the user may not is written in place with its backup in the cache folder,
// and every error names the user's file.
TEST(Save, AsASecondUser) {
  TempDir dir;
  const std::string closed = dir.File("closed"), cache = dir.File("cache"), open = dir.File("open");
  OpenTo(dir, closed, false);
  OpenTo(dir, cache, true);
  OpenTo(dir, open, true);
  const std::string mine = closed + "/mine.edi", theirs = open + "/theirs.edi", readOnly = open + "/ro.edi";
  WriteFile(mine, "old bytes");
  ::chown(mine.c_str(), 65534, 65534);
  ::chmod(mine.c_str(), 0604);
  WriteFile(theirs, "root's");
  ::chmod(theirs.c_str(), 0644);
  WriteFile(readOnly, "read only");
  ::chmod(readOnly.c_str(), 0444);
  ::chown(readOnly.c_str(), 65534, 65534);
  const std::string group = open + "/group.edi";  // root's, written by its group
  WriteFile(group, "group's");
  ::chown(group.c_str(), 0, 65534);
  ::chmod(group.c_str(), 0664);
  const passwd* user = SecondUser();
  if (!user) GTEST_SKIP() << "needs root and the user nobody to act as a second user";
  EXPECT_EQ(RunAs(user->pw_uid, user->pw_gid,
                  [&]() -> std::string {
                    WriteFileKeepingItsKind(mine, "new bytes", cache);
                    if (ReadFile(mine) != "new bytes") return "not written in place";
                    if (!Names(cache).empty()) return "the backup is left in the cache";
                    const struct {
                      std::string path, error;
                    } refused[] = {
                        {theirs, "Cannot write " + theirs + ": Permission denied"},
                        {readOnly, "Cannot write " + readOnly + ": Permission denied"},
                        {closed + "/new.edi", "Cannot create " + closed + "/new.edi: Permission denied"},
                    };
                    for (const auto& r : refused) {
                      const std::string error = ErrorOf([&] { WriteFileKeepingItsKind(r.path, "lost", cache); });
                      if (error != r.error) return "got \"" + error + "\" for " + r.path;
                    }
                    // Root's file keeps its owner: it cannot be replaced by one of nobody's.
                    WriteFileKeepingItsKind(group, "written by the group", cache);
                    if (StatOf(group).st_uid != 0 || ReadFile(group) != "written by the group")
                      return "the group's file";
                    return "";
                  }),
            "");
  EXPECT_EQ(ReadFile(theirs), "root's");
  EXPECT_EQ(ReadFile(readOnly), "read only");
  EXPECT_EQ(Names(closed), std::vector<std::string>{"mine.edi"});
  EXPECT_EQ(Names(open), (std::vector<std::string>{"group.edi", "ro.edi", "theirs.edi"}));
}

// Files the program makes (velmora-cli table --out) as a user who is not root: every target is
// looked at before anything is written, so one the user cannot replace (in a folder the user
// may not write) leaves the others unwritten; a file of root's that the user's group may write
// is replaced keeping its group and mode, the user its owner now.
TEST(WriteTogether, AsASecondUser) {
  TempDir dir;
  const std::string closed = dir.File("closed"), open = dir.File("open");
  OpenTo(dir, closed, false);
  OpenTo(dir, open, true);
  const std::string inClosed = closed + "/t.csv", group = open + "/group.csv", mine = open + "/mine.csv";
  WriteFile(inClosed, "old");
  ::chown(inClosed.c_str(), 65534, 65534);
  WriteFile(group, "old");
  ::chown(group.c_str(), 0, 65534);
  ::chmod(group.c_str(), 0664);
  const passwd* user = SecondUser();
  if (!user || user->pw_gid != 65534) GTEST_SKIP() << "needs root and the user nobody of group 65534";
  const auto fill = [](std::string text) { return [text](std::ostream& out) { out << text; }; };
  EXPECT_EQ(RunAs(user->pw_uid, user->pw_gid,
                  [&]() -> std::string {
                    const std::string error = ErrorOf([&] {
                      WriteFilesTogether({{mine, fill("mine")}, {inClosed, fill("lost")}});
                    });
                    if (error != "Cannot write " + inClosed + ": Permission denied") return "got \"" + error + "\"";
                    if (fs::exists(mine)) return "written although another file could not be";
                    WriteFilesTogether({{mine, fill("mine")}, {group, fill("the group's")}});
                    const struct stat st = StatOf(group);
                    if (ReadFile(group) != "the group's" || ReadFile(mine) != "mine") return "not written";
                    if (st.st_uid != 65534 || st.st_gid != 65534 || (st.st_mode & 07777) != 0664)
                      return "the group's file lost its group or mode";
                    return "";
                  }),
            "");
  EXPECT_EQ(ReadFile(inClosed), "old");
  EXPECT_EQ(Names(closed), std::vector<std::string>{"t.csv"});
  EXPECT_EQ(Names(open), (std::vector<std::string>{"group.csv", "mine.csv"}));
}

// A write that fails half way (the file size limit standing in for a full disk) leaves the
// file as it was, both when it is replaced and when it is written in place.
TEST(Save, AFailedWriteLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string replaced = dir.File("replaced.edi"), inPlace = dir.File("in_place.edi");
  WriteFile(replaced, "old");
  WriteFile(inPlace, "old in place");
  fs::create_hard_link(inPlace, dir.File("second.edi"));
  const std::string errors = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(200, 'x');
    return ErrorOf([&] { WriteFileKeepingItsKind(replaced, big, ""); }) + "|" +
           ErrorOf([&] { WriteFileKeepingItsKind(inPlace, big, ""); });
  });
  EXPECT_EQ(errors, "Cannot write " + replaced + ": File too large|Cannot write " + inPlace + ": File too large");
  EXPECT_EQ(ReadFile(replaced), "old");
  EXPECT_EQ(ReadFile(inPlace), "old in place");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"in_place.edi", "replaced.edi", "second.edi"}));
}

}  // namespace
