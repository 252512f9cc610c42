// velmora-cli table --format jsonl on folders of 10,000 and of 100,000 small interchanges
// (about 2 KB each, bench/small_interchange.h), whose records are written a part of the files
// at a time: the peak RSS should be the same for both (flat in the number of files).
// - BM_TableJsonl/N: velmora-cli table DIR --format jsonl, output to /dev/null;
// - BM_TableJsonlWhole/10000: the same with every table built whole before it is written
//   (VELMORA_TABLE_PART=whole), the way every other format goes;
// - BM_Check/N: velmora-cli check of the same files, in runs of 10,000 files (a command line
//   holds no more): its time summed, its peak the largest.
// Counters: peak_rss_mb (of the process, from wait4), files_per_s. At the end the peaks side by
// side and the times against check.
//   build/release/bench/velmora_table_stream_bench
// VELMORA_BENCH_FOLDER=DIR keeps the folders there (DIR/10000, DIR/100000) for timing by hand.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "small_interchange.h"
#include "spawn_cli.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 2000;
constexpr std::size_t kCheckRun = 10000;

std::string Top() {
  static const std::string top = [] {
    const char* keep = std::getenv("VELMORA_BENCH_FOLDER");
    return keep && *keep
               ? std::string(keep)
               : (fs::temp_directory_path() / ("velmora_table_stream_" + std::to_string(::getpid()))).string();
  }();
  return top;
}

// The folder of n files, made when first asked for; its files' paths.
const std::vector<std::string>& Files(int n) {
  static std::map<int, std::vector<std::string>> folders;
  auto [it, added] = folders.try_emplace(n);
  if (added) {
    const std::string dir = Top() + "/" + std::to_string(n);
    fs::create_directories(dir);
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/ic%06d.edi", i);
      const std::string path = dir + name;
      if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << velmora::bench::SmallInterchange(i, kFileBytes);
      it->second.push_back(path);
    }
  }
  return it->second;
}

std::map<std::string, double> gPeakMb;  // by benchmark name

// Each run of the iteration: the arguments of one velmora-cli process. Returns false when one failed.
bool RunCli(benchmark::State& state, const std::string& name, int files,
            const std::vector<std::vector<std::string>>& runs) {
  long peakKb = 0;
  for (auto _ : state) {
    double seconds = 0;
    for (std::vector<std::string> args : runs) {
      args.insert(args.begin(), VELMORA_CLI);
      const velmora::bench::tSpawned run = velmora::bench::SpawnAndWait(args, true, 1);
      if (!run.Started || !run.Succeeded) {
        state.SkipWithError(run.Started ? "velmora-cli failed" : "velmora-cli could not be started");
        return false;
      }
      seconds += run.Seconds;
      peakKb = std::max(peakKb, run.PeakKb);
    }
    state.SetIterationTime(seconds);
  }
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(files) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  gPeakMb[name + "/" + std::to_string(files)] = static_cast<double>(peakKb) / 1024.0;
  return true;
}

void BM_TableJsonl(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Files(n);
  RunCli(state, "table --format jsonl", n, {{"table", Top() + "/" + std::to_string(n), "--format", "jsonl"}});
}

void BM_TableJsonlWhole(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Files(n);
  ::setenv("VELMORA_TABLE_PART", "whole", 1);
  RunCli(state, "table --format jsonl, tables whole", n,
         {{"table", Top() + "/" + std::to_string(n), "--format", "jsonl"}});
  ::unsetenv("VELMORA_TABLE_PART");
}

void BM_Check(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string>& files = Files(n);
  std::vector<std::vector<std::string>> runs;
  for (std::size_t i = 0; i < files.size(); i += kCheckRun) {
    runs.push_back({"check"});
    runs.back().insert(runs.back().end(), files.begin() + static_cast<std::ptrdiff_t>(i),
                       files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), i + kCheckRun)));
  }
  RunCli(state, "check", n, runs);
}

BENCHMARK(BM_TableJsonl)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_TableJsonlWhole)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Check)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velmora::bench::tRatioReporter reporter;
  for (const char* n : {"10000", "100000"})
    reporter.Add(std::string("BM_TableJsonl/") + n + "/iterations:1/manual_time",
                 std::string("BM_Check/") + n + "/iterations:1/manual_time");
  reporter.Add("BM_TableJsonl/100000/iterations:1/manual_time", "BM_TableJsonl/10000/iterations:1/manual_time");
  reporter.Add("BM_TableJsonl/10000/iterations:1/manual_time", "BM_TableJsonlWhole/10000/iterations:1/manual_time");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  std::printf("\n%-44s %12s\n", "peak RSS", "MB");
  for (const auto& [name, mb] : gPeakMb) std::printf("%-44s %12.1f\n", name.c_str(), mb);
  const char* keep = std::getenv("VELMORA_BENCH_FOLDER");
  if (!keep || !*keep) fs::remove_all(Top());
  benchmark::Shutdown();
  return 0;
}
