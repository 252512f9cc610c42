// Checking interchanges side by side with the floor every checker pays (reading a file and
// finding each segment terminator once), on generated ORDERS D.96A interchanges of 10 MB
// and 100 MB:
// - BM_CliCheck runs velmora-cli check on the file as a process of its own: read, decode,
//   parse and validate (with the visual analysis) a window of messages at a time, the release
//   database loaded from the binary; its time and peak RSS are the process's.
// - BM_CheckFile does the same in this process, the release database loaded once beforehand.
//   Both cut the file into pieces checked on all processors.
// - BM_ValidateWhole parses and validates the whole file at once, as the viewer does.
// - BM_CliCheck/*/1 and BM_CheckFile/*/1 run the classic checks only (--rules classic), beside
//   /*/0 with every check (envelope, structure, repertoire).
// - BM_CliFindings runs velmora-cli check on one message of 10,000 line items whose
//   quantities all name an unknown qualifier (10,000 findings), /1 on the same file repaired.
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

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "interchange_generator.h"
#include "message/interchange.h"
#include "message/interchange_file.h"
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
    args.insert(args.end(), {VELMORA_CLI, "check", "--max-size", "0", file});  // "about" 100 MB may be more
    if (state.range(1)) args.insert(args.end(), {"--rules", "classic"});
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError("velmora-cli check did not find the file valid");
    return;
  }
  const auto bytes = static_cast<double>(fs::file_size(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  state.counters["rss_per_file_size"] = static_cast<double>(peakKb) * 1024.0 / bytes;
}

void BM_CheckFile(benchmark::State& state) {
  velmora::edifact::tEDIFact& db = Database();
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  const velmora::message::tCheckRules rules =
      state.range(1) ? velmora::message::tCheckRules::ClassicRules() : velmora::message::tCheckRules{};
  std::atomic<bool> valid = false;
  for (auto _ : state) {
    valid = true;
    velmora::message::CheckInterchangeWindows(
        db, file, velmora::message::ediEnc_Auto, [](int) {},
        [&](int, const velmora::message::tInterchange& ic, const velmora::message::tRowLines&) {
          if (!ic.Valid) valid = false;
        },
        {}, rules,
        [&](const velmora::message::tFindings& envelope) {
          for (const auto& f : envelope)
            if (f.IsError()) valid = false;
        },
        nullptr, 0);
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

// One ORDERS message of 10,000 line items; broken: every quantity names the qualifier "2X",
// which no code list holds (one finding each), else "21".
const std::string& FindingsFile(bool broken) {
  static std::map<bool, std::string> files;
  auto it = files.find(broken);
  if (it != files.end()) return it->second;
  std::string data =
      "UNA:+.? '\nUNB+UNOC:3+4012345000009:14+4098765000002:14+261215:1200+IC1'\n"
      "UNH+1+ORDERS:D:96A:UN'\nBGM+220+PO1+9'\nDTM+137:20261215:102'\n";
  int segments = 3;
  for (int i = 1; i <= 10000; ++i) {
    data += "LIN+" + std::to_string(i) + "++40000000" + std::to_string(10000 + i) + ":EN'\n";
    data += std::string("QTY+") + (broken ? "2X" : "21") + ":" + std::to_string(i % 90 + 1) + "'\n";
    segments += 2;
  }
  data += "UNS+S'\nCNT+2:10000'\n";
  segments += 3;
  data += "UNT+" + std::to_string(segments) + "+1'\nUNZ+1+IC1'\n";
  const fs::path p = fs::temp_directory_path() /
                     ("velmora_findings_" + std::to_string(::getpid()) + (broken ? "_broken" : "_repaired") + ".edi");
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return files.emplace(broken, p.string()).first->second;
}

void BM_CliFindings(benchmark::State& state) {
  const bool broken = state.range(0) == 0;
  const std::string& file = FindingsFile(broken);
  int status = 0;
  for (auto _ : state) {
    std::string cli = VELMORA_CLI, check = "check", out = "/dev/null";
    std::vector<char*> argv = {cli.data(), check.data(), const_cast<char*>(file.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("velmora-cli could not be started");
      return;
    }
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != (broken ? 1 : 0))
    state.SkipWithError(broken ? "the broken file was not found invalid" : "the repaired file was not found valid");
  state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(file)) * state.iterations());
}

}  // namespace

BENCHMARK(BM_FloorReadAndSplit)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCheck)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFile)->Args({10, 0})->Args({10, 1})->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliFindings)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Last: its peak is the process's from then on.
BENCHMARK(BM_ValidateWhole)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velmora::bench::tRatioReporter reporter;
  for (const std::string size : {"/10", "/100"}) {
    reporter.Add("BM_CliCheck" + size + "/0/manual_time", "BM_FloorReadAndSplit" + size);
    reporter.Add("BM_CheckFile" + size + "/0", "BM_FloorReadAndSplit" + size);
    reporter.Add("BM_ValidateWhole" + size, "BM_FloorReadAndSplit" + size);
    // What the envelope, structure and repertoire checks cost over the classic ones.
    reporter.Add("BM_CliCheck" + size + "/0/manual_time", "BM_CliCheck" + size + "/1/manual_time");
    reporter.Add("BM_CheckFile" + size + "/0", "BM_CheckFile" + size + "/1");
  }
  // 10,000 findings against none.
  reporter.Add("BM_CliFindings/0/manual_time", "BM_CliFindings/1/manual_time");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  for (int mb : {10, 100}) std::remove(GeneratedFile(mb).c_str());
  for (bool broken : {true, false}) std::remove(FindingsFile(broken).c_str());
  return 0;
}
