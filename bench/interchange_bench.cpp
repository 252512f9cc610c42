// Checking interchanges side by side with the floor every checker pays (reading a file and
// finding each segment terminator once), on generated ORDERS D.96A interchanges of 10 MB
// and 100 MB:
// - BM_CliCheck runs velmora-cli check on the file as a process of its own: read, decode,
//   parse and validate (with the visual analysis) a window of messages at a time, the release
//   database loaded from the binary; its time and peak RSS are the process's.
// - BM_CheckFile does the same in this process, the release database loaded once beforehand.
//   Both cut the file into pieces checked on all processors.
// - BM_ValidateWhole parses and validates the whole file at once, as the viewer does.
// peak_rss_mb of the in-process runs is this process's resident peak so far; the table at
// the end sets each against the floor.
//   build/release/bench/velmora_interchange_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "interchange_file.h"
#include "interchange_generator.h"
#include "message/interchange.h"
#include "ratio_reporter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The generated file of the given size in MB, written once per run.
const std::string& GeneratedFile(int mb) {
  static std::map<int, std::string> files;
  auto it = files.find(mb);
  if (it != files.end()) return it->second;
  fs::path p =
      fs::temp_directory_path() / ("velmora_orders_" + std::to_string(::getpid()) + "_" + std::to_string(mb) + ".edi");
  std::string data = velmora::bench::GenerateOrdersInterchange(static_cast<std::size_t>(mb) * 1000000);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return files.emplace(mb, p.string()).first->second;
}

// The floor: the file read a megabyte at a time into one buffer (no memory to fault in for the
// whole file), every terminator found with memchr.
void BM_FloorReadAndSplit(benchmark::State& state) {
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  std::size_t bytes = 0, segments = 0;
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::setvbuf(f, nullptr, _IONBF, 0);
    bytes = segments = 0;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
      bytes += n;
      const char* end = buffer.data() + n;
      for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\'', end - p))); ++p)
        ++segments;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(segments);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["segments"] = static_cast<double>(segments);
}

velmora::edifact::tEDIFact& Database() {
  static velmora::edifact::tEDIFact db;
  if (db.Releases.Count() == 0) db.LoadFromMemory(velmora::EmbeddedDataFile());
  return db;
}

void SetFileCounters(benchmark::State& state, const std::string& file) {
  const auto bytes = static_cast<std::int64_t>(fs::file_size(file));
  state.SetBytesProcessed(bytes * state.iterations());
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// A child process inherits the peak resident size of this one until it runs its program, so
// the peak of velmora-cli is taken by /usr/bin/time (itself small) where there is one.
void BM_CliCheck(benchmark::State& state) {
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  const bool timed = ::access("/usr/bin/time", X_OK) == 0;
  const std::string peakFile = file + ".peak";
  long peakKb = 0;
  int status = 0;
  for (auto _ : state) {
    std::vector<std::string> args;
    if (timed) args = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    args.insert(args.end(), {VELMORA_CLI, "check", file});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("velmora-cli could not be started");
      return;
    }
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    long kb = ru.ru_maxrss;
    if (timed) {
      std::FILE* f = std::fopen(peakFile.c_str(), "r");
      if (f && std::fscanf(f, "%ld", &kb) != 1) kb = ru.ru_maxrss;
      if (f) std::fclose(f);
    }
    peakKb = std::max(peakKb, kb);
  }
  std::remove(peakFile.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    state.SkipWithError("velmora-cli check did not find the file valid");
  const auto bytes = static_cast<double>(fs::file_size(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  state.counters["rss_per_file_size"] = static_cast<double>(peakKb) * 1024.0 / bytes;
}

void BM_CheckFile(benchmark::State& state) {
  velmora::edifact::tEDIFact& db = Database();
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  std::atomic<bool> valid = false;
  for (auto _ : state) {
    valid = true;
    velmora::cli::CheckInterchangeWindows(
        db, file, velmora::message::ediEnc_Auto, [](int) {},
        [&](int, const velmora::message::tInterchange& ic, const velmora::cli::tRowLines&) {
          if (!ic.Valid) valid = false;
        });
  }
  if (!valid) state.SkipWithError("the generated interchange is not valid");
  SetFileCounters(state, file);
}

void BM_ValidateWhole(benchmark::State& state) {
  velmora::edifact::tEDIFact& db = Database();
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  bool valid = false;
  for (auto _ : state) {
    velmora::message::tInterchange ic(&db, file);
    ic.LoadFromFile(file);
    ic.Validate();
    valid = ic.Valid;
  }
  if (!valid) state.SkipWithError("the generated interchange is not valid");
  SetFileCounters(state, file);
}

}  // namespace

BENCHMARK(BM_FloorReadAndSplit)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCheck)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFile)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
// Last: its peak is the process's from then on.
BENCHMARK(BM_ValidateWhole)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velmora::bench::tRatioReporter reporter;
  for (const char* size : {"/10", "/100"})
    for (const char* op : {"BM_CliCheck", "BM_CheckFile", "BM_ValidateWhole"})
      reporter.Add(std::string(op) + size + (std::string(op) == "BM_CliCheck" ? "/manual_time" : ""),
                   std::string("BM_FloorReadAndSplit") + size);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  for (int mb : {10, 100}) std::remove(GeneratedFile(mb).c_str());
  return 0;
}
