// Checking many small files side by side with the floor of reading them: 10,000 generated
// interchanges of one ORDERS D.96A message with 40 line items (about 2 KB each) in a folder of
// their own.
// - BM_FloorReadFiles reads every file whole (open, read, close), one after the other.
// - BM_CheckFiles checks all of them in this process through what velmora-cli check runs
//   (cli::CheckFiles, the output to a string), the release database loaded once beforehand;
//   /0 on every processor, /1 on one thread.
// - BM_CliCheckFiles runs velmora-cli check on all of them as a process of its own, the
//   database loaded from the binary on demand (VELMORA_CLI in the environment: that binary
//   instead of the one built beside, to set another build against this one).
// The table at the end sets each against the floor.
//   build/release/bench/velmora_many_files_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "check_command.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "interchange_generator.h"
#include "ratio_reporter.h"
#include "spawn_cli.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kLineItems = 40;

// The folder of generated files, written once per run; the files in name order.
const std::vector<std::string>& GeneratedFiles() {
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  const fs::path dir = fs::temp_directory_path() / ("velmora_many_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "orders_%05d.edi", i);
    const std::string data = velmora::bench::GenerateSmallOrdersInterchange(kLineItems, static_cast<unsigned>(i + 1));
    const std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    files.push_back(path);
  }
  return files;
}

std::int64_t TotalBytes() {
  std::int64_t bytes = 0;
  for (const std::string& f : GeneratedFiles()) bytes += static_cast<std::int64_t>(fs::file_size(f));
  return bytes;
}

void SetCounters(benchmark::State& state) {
  state.SetBytesProcessed(TotalBytes() * state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(kFiles) * state.iterations());
}

// The floor: every file opened, read whole into one buffer and closed.
void BM_FloorReadFiles(benchmark::State& state) {
  const std::vector<std::string>& files = GeneratedFiles();
  std::vector<char> buffer(1 << 16);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::size_t>(n);
      ::close(fd);
    }
    benchmark::DoNotOptimize(bytes);
  }
  SetCounters(state);
}

velmora::edifact::tEDIFact& Database() {
  static velmora::edifact::tEDIFact db;
  if (db.Releases.Count() == 0)
    db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
  return db;
}

void BM_CheckFiles(benchmark::State& state) {
  velmora::edifact::tEDIFact& db = Database();
  const std::vector<std::string>& files = GeneratedFiles();
  velmora::cli::tCheckOptions options;
  options.Threads = state.range(0) == 1 ? 1 : 0;
  int result = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    result = velmora::cli::CheckFiles(db, files, options, out, err);
    benchmark::DoNotOptimize(out);
  }
  if (result != 0) state.SkipWithError("the generated files are not all valid");
  SetCounters(state);
}

void BM_CliCheckFiles(benchmark::State& state) {
  const std::vector<std::string>& files = GeneratedFiles();
  const char* other = std::getenv("VELMORA_CLI");
  std::vector<std::string> args = {other && *other ? other : VELMORA_CLI, "check"};
  args.insert(args.end(), files.begin(), files.end());
  long peakKb = 0;
  for (auto _ : state) {
    const velmora::bench::tSpawned run = velmora::bench::SpawnAndWait(args);
    if (!run.Started) {
      state.SkipWithError("velmora-cli could not be started");
      return;
    }
    state.SetIterationTime(run.Seconds);
    peakKb = std::max(peakKb, run.PeakKb);
    if (!run.Succeeded) {
      state.SkipWithError("velmora-cli check found a file invalid");
      return;
    }
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  SetCounters(state);
}

}  // namespace

BENCHMARK(BM_FloorReadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCheckFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velmora::bench::tRatioReporter reporter;
  reporter.Add("BM_CheckFiles/0", "BM_FloorReadFiles");
  reporter.Add("BM_CheckFiles/1", "BM_FloorReadFiles");
  reporter.Add("BM_CliCheckFiles/manual_time", "BM_FloorReadFiles");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  if (!GeneratedFiles().empty()) fs::remove_all(fs::path(GeneratedFiles().front()).parent_path());
  return 0;
}
