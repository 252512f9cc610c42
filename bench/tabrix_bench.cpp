// The table framework on one million records of the test record class, each operation side
// by side with a hand-written floor over the same values held in plain vectors:
//   sorting by Name and Menge        vs std::sort of row numbers by the two vectors
//   the filter Name = "x" AND Menge > "10"  vs a loop collecting the matching rows (and the
//                                       same two cells of each record read through GetValue)
//   grouping by Ort.Ort with count, sum and average of Preis
//                                    vs std::sort by Ort and one pass (and, on a source
//                                       already in order, grouping without sorting vs the pass)
//   building the list                vs the bytes of its values (list_MB / values_MB)
// After the runs a table gives each operation's time over its floor's (the medians with
// --benchmark_repetitions).
//   build-tabrix/bench/velmora_tabrix_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "ratio_reporter.h"
#include "tabrix/group_list.h"
#include "tabrix_test_record.h"

namespace {

using namespace velmora::tabrix;
using velmora::test::tCsvRow;
using velmora::test::tCsvTable;

constexpr std::size_t kRows = 1'000'000;

// The values of the rows, one vector per field.
struct rValues {
  std::vector<std::string> Name, Ort;
  std::vector<std::int32_t> Menge, PLZ;
  std::vector<double> Preis, Datum;
  std::vector<char> Aktiv;

  // The bytes the vectors hold for the rows, text beyond the string objects included.
  std::size_t Bytes() const {
    std::size_t n = kRows * (2 * sizeof(std::string) + 2 * sizeof(std::int32_t) + 2 * sizeof(double) + 1);
    for (const auto* v : {&Name, &Ort})
      for (const std::string& s : *v)
        if (s.capacity() > 15) n += s.capacity() + 1;
    return n;
  }
};

const rValues& Values() {
  static const rValues v = [] {
    rValues d;
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> name(0, 9999), ort(0, 49), menge(0, 99), cent(0, 99999), pct(0, 9);
    for (std::size_t i = 0; i < kRows; ++i) {
      d.Name.push_back(pct(rng) == 0 ? "x" : "n" + std::to_string(name(rng)));
      d.Ort.push_back("Stadt " + std::to_string(ort(rng)));
      d.Menge.push_back(menge(rng));
      d.PLZ.push_back(10000 + static_cast<std::int32_t>(i % 90000));
      d.Preis.push_back(cent(rng) / 100.0);
      d.Datum.push_back(45000 + static_cast<double>(i % 365));
      d.Aktiv.push_back(static_cast<char>(i % 2));
    }
    return d;
  }();
  return v;
}

void FillList(tCsvTable& t) {
  const rValues& v = Values();
  for (std::size_t i = 0; i < kRows; ++i)
    t.Add(new tCsvRow(v.Name[i], v.Menge[i], v.Preis[i], v.Datum[i], v.Aktiv[i] != 0, v.Ort[i], v.PLZ[i]));
}

// One list for all runs, and its records in the order they were made.
struct rList {
  tCsvTable List;
  std::vector<tCsvRow*> Original;
  rList() {
    FillList(List);
    Original.assign(List.begin(), List.end());
  }
  // Back to the order the records were made in.
  void Restore() {
    List.SetFilter("");
    List.Clear();
    for (tCsvRow* r : Original) List.Add(r);
  }
};

rList& Shared() {
  static rList* l = new rList;  // lives for the whole run
  return *l;
}

// ---------------------------------------------------------------- memory

void BM_ListMemory(benchmark::State& state) {
  const rValues& v = Values();
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t base = velmora::bench::HeapLive();
    velmora::bench::HeapResetPeak();
    tCsvTable t;
    FillList(t);
    peak = velmora::bench::HeapPeak() - base;
    t.ClearData();
  }
  state.counters["list_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["values_MB"] = static_cast<double>(v.Bytes()) / 1e6;
  state.counters["ratio"] = static_cast<double>(peak) / static_cast<double>(v.Bytes());
}

// ---------------------------------------------------------------- sorting

void BM_SortList(benchmark::State& state) {
  rList& l = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    l.Restore();
    l.List.FieldInfo()->SetSortnames({"Name", "Menge"});
    state.ResumeTiming();
    l.List.ApplyFieldListSorting(0);
  }
  l.Restore();
}

void BM_SortFloor(benchmark::State& state) {
  const rValues& v = Values();
  std::vector<std::uint32_t> order(kRows);
  for (auto _ : state) {
    state.PauseTiming();
    std::iota(order.begin(), order.end(), 0u);
    state.ResumeTiming();
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (int c = v.Name[a].compare(v.Name[b])) return c < 0;
      return v.Menge[a] < v.Menge[b];
    });
    benchmark::DoNotOptimize(order.data());
  }
}

// ---------------------------------------------------------------- filtering

void BM_FilterList(benchmark::State& state) {
  rList& l = Shared();
  for (auto _ : state) {
    l.List.SetFilter("Name = \"x\" AND Menge > \"10\"");
    state.PauseTiming();
    state.counters["rows"] = static_cast<double>(l.List.Count());
    l.List.SetFilter("");
    state.ResumeTiming();
  }
}

// What the list interface costs alone: the two cells of every record read through GetValue
// and compared by hand (the floor of any filter over a Tabrix list).
void BM_FilterCellReads(benchmark::State& state) {
  rList& l = Shared();
  const std::int64_t name = velmora::test::CsvCol(tCsvRow::fiName), menge = velmora::test::CsvCol(tCsvRow::fiMenge);
  for (auto _ : state) {
    std::vector<tCsvRow*> view;
    for (tCsvRow* r : l.List) {
      const tVariant n = r->GetValue(name), m = r->GetValue(menge);
      if (n.IsString() && n.AsString() == "x" && !m.IsVoid() && m.AsInteger() > 10) view.push_back(r);
    }
    state.counters["rows"] = static_cast<double>(view.size());
    benchmark::DoNotOptimize(view.data());
  }
}

// The same comparison written by hand over the list's own records: the floor of any filter
// that reads records where they live.
void BM_FilterRecordLoop(benchmark::State& state) {
  rList& l = Shared();
  for (auto _ : state) {
    std::vector<tCsvRow*> view;
    for (tCsvRow* r : l.List) {
      if (r->Name == "x" && r->Menge > 10) view.push_back(r);
    }
    state.counters["rows"] = static_cast<double>(view.size());
    benchmark::DoNotOptimize(view.data());
  }
  state.counters["record_bytes"] = static_cast<double>(sizeof(tCsvRow));
}

void BM_FilterFloor(benchmark::State& state) {
  const rValues& v = Values();
  for (auto _ : state) {
    std::vector<std::uint32_t> view;
    for (std::uint32_t i = 0; i < kRows; ++i) {
      if (v.Name[i] == "x" && v.Menge[i] > 10) view.push_back(i);
    }
    state.counters["rows"] = static_cast<double>(view.size());
    benchmark::DoNotOptimize(view.data());
  }
}

// ---------------------------------------------------------------- grouping

void PrepareGrouping(tCsvTable& t) {
  TTabrixFieldInfoList& fi = *t.FieldInfo();
  fi.SetGroupNames({"Ort.Ort"});
  fi.ByName("Preis", true)
      ->SetGroupFuncs({TTabrixGroupFunction::afCount, TTabrixGroupFunction::afSum, TTabrixGroupFunction::afAvg});
}

struct rGroupTotals {
  std::string Ort;
  std::int64_t Count = 0;
  double Sum = 0, Avg = 0;
};

// One pass over rows in key order.
std::vector<rGroupTotals> Pass(const rValues& v, const std::vector<std::uint32_t>& order) {
  std::vector<rGroupTotals> out;
  std::size_t a = 0;
  for (std::size_t i = 0; i <= order.size(); ++i) {
    if (i < order.size() && v.Ort[order[i]] == v.Ort[order[a]]) continue;
    rGroupTotals g{v.Ort[order[a]]};
    for (std::size_t k = a; k < i; ++k) g.Sum += v.Preis[order[k]];
    g.Count = static_cast<std::int64_t>(i - a);
    g.Avg = g.Sum / static_cast<double>(g.Count);
    out.push_back(std::move(g));
    a = i;
  }
  return out;
}

void BM_GroupList(benchmark::State& state) {
  rList& l = Shared();
  tGroupList groups;
  for (auto _ : state) {
    state.PauseTiming();
    l.Restore();
    PrepareGrouping(l.List);
    state.ResumeTiming();
    groups.Group(&l.List, true);
  }
  state.counters["groups"] = static_cast<double>(groups.Count());
  groups.ClearData();
}

void BM_GroupFloor(benchmark::State& state) {
  const rValues& v = Values();
  std::vector<std::uint32_t> order(kRows);
  std::size_t groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::iota(order.begin(), order.end(), 0u);
    state.ResumeTiming();
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return v.Ort[a] < v.Ort[b]; });
    auto out = Pass(v, order);
    groups = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_GroupSortedList(benchmark::State& state) {
  rList& l = Shared();
  l.Restore();
  l.List.FieldInfo()->SetSortnames({"Ort.Ort"});
  l.List.ApplyFieldListSorting(0);
  PrepareGrouping(l.List);
  tGroupList groups;
  for (auto _ : state) groups.Group(&l.List, false);
  state.counters["groups"] = static_cast<double>(groups.Count());
  groups.ClearData();
  l.Restore();
}

void BM_GroupSortedFloor(benchmark::State& state) {
  const rValues& v = Values();
  std::vector<std::uint32_t> order(kRows);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return v.Ort[a] < v.Ort[b]; });
  std::size_t groups = 0;
  for (auto _ : state) {
    auto out = Pass(v, order);
    groups = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["groups"] = static_cast<double>(groups);
}

BENCHMARK(BM_SortList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCellReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRecordLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupSortedList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupSortedFloor)->Unit(benchmark::kMillisecond);
// Last: the records it frees would otherwise be where the shared list's records are made.
BENCHMARK(BM_ListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Values();
  velmora::bench::tRatioReporter reporter({{"BM_SortList", "BM_SortFloor"},
                                           {"BM_FilterList", "BM_FilterFloor"},
                                           {"BM_FilterCellReads", "BM_FilterFloor"},
                                           {"BM_FilterRecordLoop", "BM_FilterFloor"},
                                           {"BM_FilterList", "BM_FilterRecordLoop"},
                                           {"BM_GroupList", "BM_GroupFloor"},
                                           {"BM_GroupSortedList", "BM_GroupSortedFloor"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  return 0;
}
