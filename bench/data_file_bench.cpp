// Loading the directory data file at program start, against a bare inflate of the same bytes.
//   build/release/bench/velmora_bench
// The counters: inflated_MB is the size of the inflated file, peak_heap_MB the most heap the
// load held at once, peak_ratio the quotient of the two.

#include <benchmark/benchmark.h>

#include <vector>

#include <zlib.h>

#include "edifact/edifact.h"
#include "edifact/text_table.h"
#include "embedded_data.h"
#include "heap_counter.h"

namespace {

std::size_t InflateAll(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::size_t total = 0;
  int rc;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  } while (rc == Z_OK);
  inflateEnd(&z);
  return total;
}

void BM_BareInflate(benchmark::State& state) {
  auto data = velmora::EmbeddedDataFile();
  std::vector<std::uint8_t> buf(4 * 1024 * 1024);  // the same buffer size as the reader's
  std::size_t total = 0;
  for (auto _ : state) {
    total = InflateAll(data, buf);
    benchmark::DoNotOptimize(total);
  }
  state.counters["inflated_MB"] = static_cast<double>(total) / 1e6;
  state.counters["compressed_MB"] = static_cast<double>(data.size()) / 1e6;
}

void BM_LoadFromStream(benchmark::State& state) {
  auto data = velmora::EmbeddedDataFile();
  std::vector<std::uint8_t> buf(4 * 1024 * 1024);
  double inflated = static_cast<double>(InflateAll(data, buf));
  buf = {};
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::size_t base = velmora::bench::HeapLive();
    velmora::bench::HeapResetPeak();
    state.ResumeTiming();
    {
      velmora::edifact::tEDIFact db;
      db.LoadFromMemory(data);
      benchmark::DoNotOptimize(db.Release);
      state.PauseTiming();
      peak = std::max(peak, velmora::bench::HeapPeak() - base);
      db.Clear();
    }
    state.ResumeTiming();
  }
  state.counters["inflated_MB"] = inflated / 1e6;
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_ratio"] = static_cast<double>(peak) / inflated;
}

}  // namespace

BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadFromStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
