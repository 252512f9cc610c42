#pragma once

// Runs a program as a benchmark step: its wall time and its peak memory (from the kernel's
// account of the child, wait4), with its standard output thrown away when asked.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace velmora::bench {

struct tSpawned {
  bool Started = false;
  bool Succeeded = false;  // exited with a status of at most MaxStatus
  double Seconds = 0;
  long PeakKb = 0;
};

inline tSpawned SpawnAndWait(std::vector<std::string> args, bool quietStdout = true, int MaxStatus = 0) {
  tSpawned r;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quietStdout) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  r.Started = true;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.PeakKb = usage.ru_maxrss;
  r.Succeeded = WIFEXITED(status) && WEXITSTATUS(status) <= MaxStatus;
  return r;
}

}  // namespace velmora::bench
