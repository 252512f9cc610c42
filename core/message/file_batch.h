#pragma once

// One job per file over many files on every processor, the results handed back in the files'
// order: what a sequential run gives, in the same order, whatever thread did the work.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "edifact/job_control.h"

namespace velmora::message {

// What the job of one item gave: its value, or the exception it threw.
template <class R>
struct tBatchResult {
  std::optional<R> Value;
  std::exception_ptr Error;

  // The value; rethrows the job's exception.
  R& Get() {
    if (Error) std::rethrow_exception(Error);
    return *Value;
  }
};

// A fixed pool of workers that takes the items in order, each worker pulling the next index
// when it is done with one; the calling thread hands the results over in index order as soon
// as each is there, and is a worker itself while the next one is not. A run of one item, or
// with one worker, starts no thread: it runs on the calling thread.
//
// Threads: job(index, worker) runs on a worker (the calling thread is worker 0), at the same
// time as the jobs of other items; worker (0 to Workers(count) - 1) names the worker, so that
// a job may keep state per worker (one job at a time uses it). deliver(index, result) runs on
// the calling thread, one item after the other in index order. At most Ahead items past the
// one delivered next are worked on, so that results do not pile up behind a slow item.
class tFileBatch {
 public:
  // threads: the workers at most; 0: one per processor the process may run on
  // (AllowedProcessors).
  explicit tFileBatch(int threads = 0);

  // The workers a run of count items uses.
  int Workers(std::size_t count) const;
  // Items worked on past the one delivered next; 0: 16 per worker.
  std::size_t Ahead = 0;
  // Borrowed, when set: a run reports the items delivered, from JobFrom thousandths at its
  // start to JobTo once all are delivered. Once the job is asked to stop, no item is started
  // or delivered any more: the run throws edifact::tJobStopped when every worker has stopped
  // (the items being worked on end first: a long item stops sooner when its work asks the
  // same job). What was delivered stays delivered; a run that delivered every item returns.
  edifact::tJobControl* Job = nullptr;
  int JobFrom = 0, JobTo = 1000;

  // Runs job for every index below count and hands each result to deliver. An exception from
  // a job is that item's result; one from deliver stops the run: the items not started are
  // left, and it is rethrown once every worker has stopped.
  template <class R>
  void Run(std::size_t count, const std::function<R(std::size_t, int)>& job,
           const std::function<void(std::size_t, tBatchResult<R>&&)>& deliver) {
    std::vector<tBatchResult<R>> results(count);
    RunIndexed(
        count,
        [&](std::size_t i, int worker) {
          try {
            results[i].Value.emplace(job(i, worker));
          } catch (...) {
            results[i].Error = std::current_exception();
          }
        },
        [&](std::size_t i) {
          tBatchResult<R> r = std::move(results[i]);
          results[i] = {};  // what it held goes now, not at the end of the run
          deliver(i, std::move(r));
        });
  }

  // The same without results: deliver(index) is called in index order once work(index) has
  // returned. An exception from work or deliver stops the run (items done may go undelivered)
  // and is rethrown once every worker has stopped.
  void RunIndexed(std::size_t count, const std::function<void(std::size_t, int)>& work,
                  const std::function<void(std::size_t)>& deliver);

 private:
  int fThreads;
};

}  // namespace velmora::message
