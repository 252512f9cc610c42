// The folder analysis on a folder of 10,000 small interchanges (about 5 KB each: ORDERS and
// INVOIC of D.96A and D.01B by turns), side by side in one run:
// - BM_ReadFolder: reading every file once (the floor any tool pays);
// - BM_CliTable: velmora-cli table on the folder, CSV to /dev/null, as a process of its own;
// - BM_CliCheck: velmora-cli check on the same files;
// and the table building alone (after parsing) for 1,000, 10,000 and 100,000 messages, which
// should grow linearly (BM_BuildTable/N). Peak RSS of the processes is read by /usr/bin/time.
//   build/release/bench/velmora_folder_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "folder/message_tables.h"
#include "message/interchange.h"
#include "ratio_reporter.h"
#include "small_interchange.h"
#include "spawn_cli.h"

namespace {

namespace fs = std::filesystem;

// The folder that the benchmarks share: Files holds the full paths in the order they were
// generated, and Bytes is the sum of the generated sizes, which serves as the base for throughput
// and for the memory ratio.
struct tFolder {
  std::string Path;
  std::vector<std::string> Files;
  std::uint64_t Bytes = 0;
};

// The first call writes all 10,000 files and later calls return the same object. The benchmarks
// call it before their timing loops, so generation is not measured.
const tFolder& Folder() {
  static tFolder folder = [] {
    tFolder f;
    const char* keep = std::getenv("VELMORA_BENCH_FOLDER");
    // An empty variable counts as unset. The process id in the default name keeps simultaneous
    // runs apart.
    f.Path = keep && *keep ? std::string(keep)
                           : (fs::temp_directory_path() / ("velmora_folder_" + std::to_string(::getpid()))).string();
    fs::create_directories(f.Path);
    for (int i = 0; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/ic%05d.edi", i);
      const std::string data = velmora::bench::SmallInterchange(i);
      // The temporary stream closes at the end of the statement, so each file is complete before
      // the next one starts. Binary mode keeps its size equal to data.size().
      std::ofstream(f.Path + name, std::ios::binary) << data;
      f.Files.push_back(f.Path + name);
      f.Bytes += data.size();
    }
    return f;
  }();
  return folder;
}

void BM_ReadFolder(benchmark::State& state) {
  const tFolder& f = Folder();
  // 64 KiB exceeds the size of one generated file, so normally one read fetches the content and a
  // second returns 0 and ends the loop.
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const std::string& path : f.Files) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(f.Bytes) * state.iterations());
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(f.Files.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

// Runs velmora-cli with args, output to /dev/null; returns false when it failed.
bool RunCli(benchmark::State& state, std::vector<std::string> args) {
  long peakKb = 0;
  for (auto _ : state) {
    // The program path goes in front for the spawn and is taken out again afterwards; otherwise
    // the second iteration would pass it twice.
    args.insert(args.begin(), VELMORA_CLI);
    // The 1 accepts exit status 1 as success, because check exits with 1 when it finds a file
    // invalid, and that is still a complete run to time.
    const velmora::bench::tSpawned run = velmora::bench::SpawnAndWait(args, true, 1);
    args.erase(args.begin());
    // SkipWithError does not leave a range-for loop by itself, hence the explicit return.
    if (!run.Started) {
      state.SkipWithError("velmora-cli could not be started");
      return false;
    }
    state.SetIterationTime(run.Seconds);
    peakKb = std::max(peakKb, run.PeakKb);
    if (!run.Succeeded) {
      state.SkipWithError("velmora-cli failed");
      return false;
    }
  }
  const tFolder& f = Folder();
  state.SetBytesProcessed(static_cast<std::int64_t>(f.Bytes) * state.iterations());
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(f.Files.size()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  // Peak memory in bytes per byte of input: 50,000 KB against 50,000,000 bytes gives 1.024.
  state.counters["rss_per_folder"] = static_cast<double>(peakKb) * 1024.0 / static_cast<double>(f.Bytes);
  return true;
}

void BM_CliTable(benchmark::State& state) {
  RunCli(state, {"table", Folder().Path, "--format", "csv"});
}

void BM_CliCheck(benchmark::State& state) {
  std::vector<std::string> args = {"check"};
  // Every path goes on the command line, so a long folder name enlarges an argument list that the
  // system limits.
  args.insert(args.end(), Folder().Files.begin(), Folder().Files.end());
  RunCli(state, args);
}

velmora::edifact::tEDIFact& Database() {
  static velmora::edifact::tEDIFact db;
  static bool loaded = false;
  if (!loaded) {
    db.LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
    loaded = true;
  }
  return db;
}

// The table of n ORDERS D.96A messages of one interchange, parsed beforehand.
void BM_BuildTable(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+241201:1200+1'";
  for (int i = 0; i < n; ++i) {
    const std::string ref = std::to_string(i + 1);
    // Each message has ten segments including UNH and UNT, the count UNT states, so adding a
    // segment means changing that 10. For i = 123 the reference is 124, the buyer 4000000000023
    // and the quantity 23.
    text += "UNH+" + ref + "+ORDERS:D:96A:UN'BGM+220+PO" + ref + "+9'DTM+137:20241201:102'NAD+BY+" +
            std::to_string(4000000000000 + i % 100) + "::9'LIN+1++4000000000109:EN'QTY+21:" + std::to_string(i % 50) +
            ":PCE'LIN+2++4000000000116:EN'QTY+21:5:PCE'UNS+S'UNT+10+" + ref + "'";
  }
  text += "UNZ+" + std::to_string(n) + "+1'";
  velmora::message::tInterchange ic(&Database(), "bench.edi");
  ic.RowLinesInMessages = false;
  ic.ParseDecoded(text);
  ic.Validate();
  velmora::folder::tMessageDigester digester;
  std::vector<std::unique_ptr<velmora::folder::tMessageDigest>> messages;
  // The digests are made outside the timed loop and owned here. The table rows get only raw
  // pointers to them, so this vector must outlive each table.
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages) messages.push_back(digester.Digest(*m));
  velmora::folder::tFileEntry fe;
  for (auto _ : state) {
    velmora::folder::tTabrix_Messages table;
    // Rows also take the address of this table's section info, so they are built anew for each
    // table.
    for (const auto& m : messages) table.Add(new velmora::folder::tTabrix_Message(m.get(), &fe, &table.SectionInfo()));
    table.CalcFields();
    benchmark::DoNotOptimize(table.Count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n) * state.iterations());
  // The inverted rate is seconds per message: 10,000 messages in 0.05 s give 5e-6.
  state.counters["us_per_message"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The iteration count becomes part of the run name, as does manual_time below, so a change here
// must be repeated in the pairs in main.
BENCHMARK(BM_ReadFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CliTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CliCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BuildTable)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  velmora::bench::tRatioReporter reporter;
  // Names must match the reported run names exactly; PrintRatios passes over a pair if either run
  // is absent, for instance when filtered out.
  reporter.Add("BM_CliTable/iterations:3/manual_time", "BM_ReadFolder/iterations:3");
  reporter.Add("BM_CliCheck/iterations:3/manual_time", "BM_ReadFolder/iterations:3");
  reporter.Add("BM_CliTable/iterations:3/manual_time", "BM_CliCheck/iterations:3/manual_time");
  // Ten times the messages, so linear growth shows as a ratio near 10.
  reporter.Add("BM_BuildTable/10000/iterations:1", "BM_BuildTable/1000/iterations:1");
  reporter.Add("BM_BuildTable/100000/iterations:1", "BM_BuildTable/10000/iterations:1");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  // A folder named by VELMORA_BENCH_FOLDER is kept, for profiling or timing by hand.
  const char* keep = std::getenv("VELMORA_BENCH_FOLDER");
  // This test must agree with the one in Folder(), or a folder the user named would be deleted.
  if (!keep || !*keep) fs::remove_all(Folder().Path);
  return 0;
}
