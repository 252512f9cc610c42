#pragma once

// What a long job (reading and checking a large file, a folder scan) shares with whoever
// waits for it on another thread: how far it has come, and whether it is to stop. The job
// reports and asks now and then; the one waiting reads Permille when it likes and calls Stop.
//
// Every job that takes one ends the same way when asked to stop: soon (within a fraction of a
// second), by throwing tJobStopped once the threads it started have joined, its inputs as they
// were and no half-made result left where a finished one would be. A job that finished before
// it looked again returns normally.

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace velmora::edifact {

// Thrown by a job that was asked to stop; what it had made is incomplete and thrown away.
class tJobStopped : public std::runtime_error {
 public:
  tJobStopped() : std::runtime_error("stopped") {}
};

class tJobControl {
 public:
  tJobControl() = default;
  // A step of another job (borrowed; it must outlive this one): it stops when that job is
  // asked to, and its progress is its own, for a job that hands parts of its work to parts
  // that report in their own terms.
  explicit tJobControl(const tJobControl* stopsWith) : fStopsWith(stopsWith) {}
  tJobControl(const tJobControl&) = delete;
  tJobControl& operator=(const tJobControl&) = delete;

  // Asks the job to stop at its next check. May be called from any thread, more than once.
  void Stop() { fStop.store(true, std::memory_order_relaxed); }
  bool StopAsked() const { return fStop.load(std::memory_order_relaxed) || (fStopsWith && fStopsWith->StopAsked()); }
  // Throws tJobStopped when Stop was called: for the job, at the places where it may stop.
  void ThrowIfStopped() const {
    if (StopAsked()) throw tJobStopped();
  }
  // The job's part of the whole, in thousandths (0 to 1000); a job of several steps maps
  // each into its own range.
  void Report(int permille) {
    fPermille.store(permille < 0 ? 0 : permille > 1000 ? 1000 : permille, std::memory_order_relaxed);
  }
  // done of total, mapped into [from, to] thousandths.
  void Report(std::uint64_t done, std::uint64_t total, int from = 0, int to = 1000) {
    const std::uint64_t part = total == 0 ? 0 : (done >= total ? 1000 : done * 1000 / total);
    Report(from + static_cast<int>(part * static_cast<std::uint64_t>(to - from) / 1000));
  }
  int Permille() const { return fPermille.load(std::memory_order_relaxed); }

 private:
  const tJobControl* fStopsWith = nullptr;  // borrowed
  std::atomic<bool> fStop{false};
  std::atomic<int> fPermille{0};
};

}  // namespace velmora::edifact
