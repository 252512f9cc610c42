// Checking interchanges side by side with the floor every checker pays (reading a file and
// finding each segment terminator once), on generated ORDERS D.96A interchanges of 10 MB
// and 100 MB. The check reads, decodes, parses and validates (with the visual analysis) as
// velmora-cli check does; the release database is loaded once beforehand, and its load is
// measured by velmora_bench. peak_rss_mb is the process's resident peak so far (the release
// database included); velmora-cli check under /usr/bin/time gives the same per file.
//   build/release/bench/velmora_interchange_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "interchange_generator.h"
#include "message/interchange.h"

namespace {

namespace fs = std::filesystem;

// The generated file of the given size in MB, written once per run.
const std::string& GeneratedFile(int mb) {
  static std::map<int, std::string> files;
  auto it = files.find(mb);
  if (it != files.end()) return it->second;
  fs::path p = fs::temp_directory_path() / ("velmora_orders_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(mb) + ".edi");
  std::string data = velmora::bench::GenerateOrdersInterchange(static_cast<std::size_t>(mb) * 1000000);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return files.emplace(mb, p.string()).first->second;
}

void BM_FloorReadAndSplit(benchmark::State& state) {
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  std::size_t bytes = 0, segments = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::string data(fs::file_size(file), '\0');
    bytes = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    segments = 0;
    for (const char* p = data.data(); (p = static_cast<const char*>(std::memchr(p, '\'', data.data() + bytes - p)));
         ++p) {
      ++segments;
    }
    benchmark::DoNotOptimize(segments);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["segments"] = static_cast<double>(segments);
}

void BM_CheckFile(benchmark::State& state) {
  static velmora::edifact::tEDIFact db;
  if (db.Releases.Count() == 0) db.LoadFromMemory(velmora::EmbeddedDataFile());
  const std::string& file = GeneratedFile(static_cast<int>(state.range(0)));
  bool valid = false;
  for (auto _ : state) {
    velmora::message::tInterchange ic(&db, file);
    ic.LoadFromFile(file);
    ic.Validate();
    valid = ic.Valid;
  }
  if (!valid) state.SkipWithError("the generated interchange is not valid");
  const auto bytes = static_cast<std::int64_t>(fs::file_size(file));
  state.SetBytesProcessed(bytes * state.iterations());
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_FloorReadAndSplit)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFile)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (int mb : {10, 100}) std::remove(GeneratedFile(mb).c_str());
  return 0;
}
