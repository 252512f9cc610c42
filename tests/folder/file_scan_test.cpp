// The folder scan: what it reads, what it skips and why, and how it shows a path that is not
// UTF-8.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "edifact/text_codec.h"
#include "folder/file_cache.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace velmora::folder;
using velmora::test::TempDir;
using velmora::test::WriteFile;

namespace {

// ---- shown paths

void ExpectRoundTrip(const std::string& path, int line) {
  SCOPED_TRACE("from line " + std::to_string(line));
  const std::string shown = ShownPath(path);
  EXPECT_TRUE(velmora::edifact::IsValidUtf8(shown)) << shown;
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](char c) { return c >= 0 && (c < 0x20 || c == 0x7F); }))
      << shown;
  EXPECT_EQ(PathFromShown(shown), path) << shown;
}

TEST(ShownPath, EveryByteComesBack) {
  // Each byte alone, each pair (so every lead byte before every continuation byte), and each
  // byte inside well-formed characters of two, three and four bytes.
  for (int a = 0; a < 256; ++a) {
    const char ca = static_cast<char>(a);
    ExpectRoundTrip(std::string(1, ca), __LINE__);
    ExpectRoundTrip("\xC3\xA4" + std::string(1, ca) + "\xE2\x82\xAC" + std::string(1, ca) + "\xF0\x9F\x98\x80",
                    __LINE__);
    for (int b = 0; b < 256; ++b) {
      const std::string pair{ca, static_cast<char>(b)};
      if (PathFromShown(ShownPath(pair)) != pair) ExpectRoundTrip(pair, __LINE__);
    }
  }
}

TEST(ShownPath, EscapesWhatIsNoPrintableCharacter) {
  const struct {
    std::string path, shown;
  } cases[] = {
      {"/in/orders.edi", "/in/orders.edi"},
      {"/in/M\xC3\xBCller \xE2\x82\xAC.edi", "/in/M\xC3\xBCller \xE2\x82\xAC.edi"},  // UTF-8 as it is
      {"n\xFF.edi", "n\\xFF.edi"},
      {"latin\xE9.edi", "latin\\xE9.edi"},                  // CP1252, not guessed
      {"a\\b", "a\\\\b"},                                   // a backslash doubled
      {"a\\xFF", "a\\\\xFF"},                               // so a name that looks escaped is not
      {"new\nline\t\x1B[2J", "new\\x0Aline\\x09\\x1B[2J"},  // control characters, an escape sequence
      {"del\x7F", "del\\x7F"},
      {"c1\xC2\x9B", "c1\\xC2\\x9B"},       // a C1 control: both of its bytes
      {"\xC0\xAF", "\\xC0\\xAF"},           // an overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xE2\x82", "\\xE2\\x82"},           // a character cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownPath(c.path), c.shown);
    EXPECT_EQ(PathFromShown(c.shown), c.path) << c.shown;
  }
  EXPECT_EQ(PathFromShown("n\\xff.edi"), "n\xFF.edi");  // either case of hex digits
  for (const char* bad : {"a\\", "a\\b", "\\x", "\\x4", "\\xG0", "\\X41"})
    EXPECT_EQ(PathFromShown(bad), std::nullopt) << bad;
}

// ---- skips

using tSkip = std::tuple<std::string, bool, tSkippedPath::tWhy>;  // path below the folder, folder?, why

std::vector<tSkip> Relative(const std::vector<tSkippedPath>& skipped, const std::string& root) {
  std::vector<tSkip> out;
  for (const auto& s : skipped) out.emplace_back(s.Path.substr(root.size() + 1), s.IsFolder, s.Why);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ReadNames(const tCache& cache, const std::string& root) {
  std::vector<std::string> out;
  for (const tFileEntry* e : cache.Items()) out.push_back(e->PathFilename().substr(root.size() + 1));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FolderScan, SkipsEachKindOnceAndSaysWhy) {
  TempDir dir;
  const std::string root = dir.Path().string();
  const std::string order = "UNA:+.? 'UNB+UNOC:3+A+B+240318:1200+1'";
  fs::create_directories(dir.Path() / "sub");
  WriteFile(dir.File("good.edi"), order);
  WriteFile(dir.File("sub/a.edi"), order);
  WriteFile(dir.File("exact.edi"), std::string(1000, 'x'));
  WriteFile(dir.File("big.edi"), std::string(1001, 'x'));
  fs::create_hard_link(dir.File("good.edi"), dir.File("hard.edi"));
  fs::create_symlink("sub/a.edi", dir.File("alias.edi"));  // read as sub/a.edi, which no link leads to
  fs::create_symlink("..", dir.File("sub/loop"));
  fs::create_symlink("sub", dir.File("linked"));
  fs::create_symlink("nowhere", dir.File("dangling.edi"));
  fs::create_symlink("self.edi", dir.File("self.edi"));
  ASSERT_EQ(::mkfifo(dir.File("pipe.edi").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe.txt").c_str(), 0600), 0);  // not of the mask: no concern of the scan
  WriteFile(dir.File("n\xFF.edi"), order);

  tCache cache;
  cache.MaxFileSize = 1000;
  std::vector<tSkippedPath> told;
  cache.OnSkipped = [&](const tSkippedPath& s) { told.push_back(s); };
  cache.ScanDirectory(root, "*.edi", true, 0, "", 0);
  using W = tSkippedPath;
  const std::vector<tSkip> expected = {
      {"alias.edi", false, W::swSameFile},        {"big.edi", false, W::swTooLarge},
      {"dangling.edi", false, W::swDanglingLink}, {"hard.edi", false, W::swSameFile},
      {"linked", true, W::swSameFolder},          {"pipe.edi", false, W::swNotRegular},
      {"self.edi", false, W::swLinkLoop},         {"sub/loop", true, W::swLinkLoop},
  };
  EXPECT_EQ(Relative(cache.Skipped(), root), expected);
  EXPECT_EQ(Relative(told, root), expected);
  EXPECT_TRUE(std::is_sorted(cache.Skipped().begin(), cache.Skipped().end(),
                             [](const W& a, const W& b) { return a.Path < b.Path; }));
  EXPECT_EQ(ReadNames(cache, root), (std::vector<std::string>{"exact.edi", "good.edi", "n\xFF.edi", "sub/a.edi"}));
  std::map<std::string, std::string> texts;
  for (const auto& s : cache.Skipped()) texts[s.Path.substr(root.size() + 1)] = s.Text();
  EXPECT_EQ(texts["big.edi"], root + "/big.edi: 1001 bytes, more than the 1000 bytes a file may have here");
  EXPECT_EQ(texts["sub/loop"], "folder " + root + "/sub/loop: a link loop (back to " + root + ")");
  EXPECT_EQ(texts["alias.edi"], root + "/alias.edi: the same file as " + root + "/sub/a.edi, read there");
  EXPECT_EQ(texts["dangling.edi"], root + "/dangling.edi: a dangling link (to nowhere)");
  EXPECT_EQ(texts["pipe.edi"], root + "/pipe.edi: not a regular file but a FIFO");

  // The file columns show the escaped name; the entry keeps the bytes, and a shown path set
  // back gives them again.
  for (tFileEntry* e : cache.Items()) {
    if (e->Filename() != "n\xFF.edi") continue;
    EXPECT_EQ(velmora::tabrix::VariantToText(e->GetValue(tFileEntry::fiFilename)), "n\\xFF.edi");
    const auto shown = e->GetValue(tFileEntry::fiPath);
    EXPECT_EQ(velmora::tabrix::VariantToText(shown), root + "/n\\xFF.edi");
    tFileEntry copy;
    copy.SetValue(tFileEntry::fiPath, shown);
    EXPECT_EQ(copy.PathFilename(), e->PathFilename());
  }

  // Without sub-folders the links to folders and the folders are no part of the scan, and a
  // link to a file below is read under its own name. (A folder given with a slash at its end
  // makes the same paths.)
  cache.ScanDirectory(root + "/", "*.edi", false, 0, "", 0);
  EXPECT_EQ(Relative(cache.Skipped(), root), (std::vector<tSkip>{{"big.edi", false, W::swTooLarge},
                                                                 {"dangling.edi", false, W::swDanglingLink},
                                                                 {"hard.edi", false, W::swSameFile},
                                                                 {"pipe.edi", false, W::swNotRegular},
                                                                 {"self.edi", false, W::swLinkLoop}}));
  EXPECT_EQ(ReadNames(cache, root), (std::vector<std::string>{"alias.edi", "exact.edi", "good.edi", "n\xFF.edi"}));

  // Without OnSkipped the first skip ends the scan, saying what it was.
  cache.OnSkipped = nullptr;
  try {
    cache.ScanDirectory(root, "*.edi", true, 0, "", 0);
    ADD_FAILURE() << "no error";
  } catch (const tFolderError& e) {
    ASSERT_EQ(cache.Skipped().size(), 1u);
    EXPECT_EQ(e.what(), cache.Skipped().front().Text());
  }
}

// Runs fn as the user nobody when the test runs as root (root reads whatever it likes), in a
// child process; as itself otherwise. Returns what fn returns ("" or what went wrong).
std::string AsAUserWithoutPrivileges(const std::function<std::string()>& fn, bool& skipped) {
  skipped = false;
  if (::geteuid() != 0) return fn();
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) {
    skipped = true;
    return "";
  }
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string result = "cannot become nobody";
    if (::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0) result = fn();
    [[maybe_unused]] const ssize_t n = ::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? result : "the child did not end";
}

TEST(FolderScan, WhatCannotBeReadIsNamed) {
  TempDir dir;
  const std::string root = dir.Path().string();
  fs::create_directories(dir.Path() / "closed");
  fs::create_directories(dir.Path() / "open");
  WriteFile(dir.File("closed/a.edi"), "UNA:+.? '");
  WriteFile(dir.File("open/b.edi"), "UNA:+.? '");
  WriteFile(dir.File("open/private.edi"), "UNA:+.? '");
  ::chmod(root.c_str(), 0755);
  ::chmod(dir.File("closed").c_str(), 0);
  ::chmod(dir.File("open/private.edi").c_str(), 0);
  bool skipped = false;
  const std::string result = AsAUserWithoutPrivileges(
      [&]() -> std::string {
        tCache cache;
        cache.OnSkipped = [](const tSkippedPath&) {};
        cache.ScanDirectory(root, "*", true, 0, "", 0);
        using W = tSkippedPath;
        if (Relative(cache.Skipped(), root) != std::vector<tSkip>{{"closed", true, W::swPermissionDenied},
                                                                  {"open/private.edi", false, W::swPermissionDenied}})
          return "skipped: " + std::to_string(cache.Skipped().size());
        if (ReadNames(cache, root) != std::vector<std::string>{"open/b.edi"}) return "read the wrong files";
        if (cache.Skipped().front().Text() != "folder " + root + "/closed: permission denied")
          return cache.Skipped().front().Text();
        // A top folder that cannot be read is an error of its own, whatever OnSkipped.
        const struct {
          std::string folder, error;
        } failures[] = {
            {root + "/closed", "Cannot read the folder " + root + "/closed: permission denied"},
            {root + "/missing", "Folder not found: " + root + "/missing"},
            {root + "/open/b.edi", root + "/open/b.edi is not a folder"},
        };
        for (const auto& f : failures) {
          try {
            cache.ScanDirectory(f.folder, "*", true, 0, "", 0);
            return "no error for " + f.folder;
          } catch (const tFolderError& e) {
            if (e.what() != f.error) return e.what();
          }
        }
        return "";
      },
      skipped);
  ::chmod(dir.File("closed").c_str(), 0755);
  if (skipped) GTEST_SKIP() << "needs the user nobody to act as one without privileges";
  EXPECT_EQ(result, "");
}

}  // namespace
