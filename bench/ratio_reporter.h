#pragma once

// A console reporter that keeps each run's time per iteration and prints, after all runs, a
// table of operations side by side with their floors (medians where there are repetitions).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::bench {

class tRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Pairs of run names: operation, floor.
  explicit tRatioReporter(std::vector<std::pair<std::string, std::string>> pairs = {}) : fPairs(std::move(pairs)) {}
  void Add(std::string operation, std::string floor) { fPairs.emplace_back(std::move(operation), std::move(floor)); }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) fTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\n%-24s %10s  %-24s %10s %8s\n", "operation", "time ms", "floor", "floor ms", "ratio");
    for (const auto& [op, floor] : fPairs) {
      auto find = [&](const std::string& name) {
        auto it = fTimes.find(name + "_median");
        return it != fTimes.end() ? it : fTimes.find(name);
      };
      auto a = find(op), b = find(floor);
      if (a == fTimes.end() || b == fTimes.end()) continue;
      std::printf("%-24s %10.1f  %-24s %10.1f %8.2f\n", op.c_str(), a->second, floor.c_str(), b->second,
                  a->second / b->second);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> fPairs;
  std::map<std::string, double> fTimes;
};

}  // namespace velmora::bench
