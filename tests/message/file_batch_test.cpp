// Running one job per item on several workers: results come in the items' order and are those
// of a sequential run, a failing item included.

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "edifact/job_control.h"
#include "message/file_batch.h"
#include "message/processors.h"

namespace {

using velmora::edifact::tJobControl;
using velmora::edifact::tJobStopped;
using velmora::message::tBatchResult;
using velmora::message::tFileBatch;

// What a run delivers, one line per item: its value or its exception's text, and the thread
// that delivered it.
struct tDelivered {
  std::vector<std::string> Lines;
  std::set<std::thread::id> DeliveredOn;
  std::set<int> Workers;
};

// Items take different times, so that they finish out of order; items 13 and 57 fail.
tDelivered RunItems(int threads, std::size_t count, std::size_t ahead = 0) {
  tFileBatch batch(threads);
  batch.Ahead = ahead;
  tDelivered d;
  std::vector<int> workerOf(count, -1);
  batch.Run<std::string>(
      count,
      [&](std::size_t i, int worker) {
        workerOf[i] = worker;
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 13 * 50));
        if (i == 13 || i == 57) throw std::runtime_error("item " + std::to_string(i) + " failed");
        return "item " + std::to_string(i) + " = " + std::to_string(i * i);
      },
      [&](std::size_t i, tBatchResult<std::string>&& r) {
        std::string line = std::to_string(i) + ": ";
        try {
          line += r.Get();
        } catch (const std::runtime_error& e) {
          line += std::string("error ") + e.what();
        }
        d.Lines.push_back(line);
        d.DeliveredOn.insert(std::this_thread::get_id());
      });
  for (int w : workerOf) d.Workers.insert(w);
  return d;
}

TEST(FileBatch, DeliversInOrderWhatASequentialRunGives) {
  const tDelivered sequential = RunItems(1, 100);
  ASSERT_EQ(sequential.Lines.size(), 100u);
  EXPECT_EQ(sequential.Lines[12], "12: item 12 = 144");
  EXPECT_EQ(sequential.Lines[13], "13: error item 13 failed");
  EXPECT_EQ(sequential.Lines[57], "57: error item 57 failed");
  EXPECT_EQ(sequential.Workers, std::set<int>{0});
  struct tCase {
    int Threads;
    std::size_t Count, Ahead;
  };
  for (const tCase& c : {tCase{2, 100, 0}, tCase{4, 100, 0}, tCase{7, 100, 1}, tCase{3, 100, 5}, tCase{8, 3, 0}}) {
    SCOPED_TRACE("threads " + std::to_string(c.Threads) + ", ahead " + std::to_string(c.Ahead));
    const tDelivered d = RunItems(c.Threads, c.Count, c.Ahead);
    EXPECT_EQ(d.Lines, std::vector<std::string>(sequential.Lines.begin(), sequential.Lines.begin() + c.Count));
    // Delivered on the calling thread alone; workers numbered from 0, no more than asked for.
    EXPECT_EQ(d.DeliveredOn, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_GE(*d.Workers.begin(), 0);
    EXPECT_LT(*d.Workers.rbegin(), std::min<int>(c.Threads, static_cast<int>(c.Count)));
  }
  EXPECT_TRUE(RunItems(4, 0).Lines.empty());
}

// A delivery that throws ends the run: nothing after it is delivered, the workers stop, and
// the exception reaches the caller. So does one thrown by the work itself.
TEST(FileBatch, StopsAtAnExceptionOfTheCaller) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    tFileBatch batch(threads);
    std::vector<std::size_t> delivered;
    EXPECT_THROW(batch.Run<int>(
                     1000, [](std::size_t i, int) { return static_cast<int>(i); },
                     [&](std::size_t i, tBatchResult<int>&& r) {
                       if (r.Get() == 20) throw std::logic_error("stop");
                       delivered.push_back(i);
                     }),
                 std::logic_error);
    EXPECT_EQ(delivered.size(), 20u);
    EXPECT_EQ(delivered.back(), 19u);

    std::vector<std::size_t> indexed;
    EXPECT_THROW(batch.RunIndexed(
                     1000,
                     [](std::size_t i, int) {
                       if (i == 500) throw std::logic_error("work");
                     },
                     [&](std::size_t i) { indexed.push_back(i); }),
                 std::logic_error);
    EXPECT_LE(indexed.size(), 500u);
    for (std::size_t k = 0; k < indexed.size(); ++k) EXPECT_EQ(indexed[k], k);
  }
}

// A job asked to stop before the run starts no item; asked while it runs, it ends within a
// few items (each takes a fraction of a millisecond) with tJobStopped, what was delivered
// being the items in order up to some point. A run left alone reports its end.
TEST(FileBatch, AJobAskedToStopEndsTheRunPromptly) {
  using namespace std::chrono;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    tFileBatch batch(threads);
    auto work = [](std::size_t i, int) {
      std::this_thread::sleep_for(microseconds(200));
      return static_cast<int>(i);
    };
    {
      tJobControl job;
      job.Stop();
      batch.Job = &job;
      std::atomic<int> started{0};
      EXPECT_THROW(batch.Run<int>(
                       100, [&](std::size_t, int) { return ++started; }, [](std::size_t, tBatchResult<int>&&) {}),
                   tJobStopped);
      EXPECT_EQ(started.load(), 0);
    }
    {
      tJobControl job;
      batch.Job = &job;
      std::vector<std::size_t> delivered;
      steady_clock::time_point stopped;
      std::jthread stopper([&] {
        std::this_thread::sleep_for(milliseconds(50));
        stopped = steady_clock::now();
        job.Stop();
      });
      EXPECT_THROW(batch.Run<int>(100000, work,
                                  [&](std::size_t i, tBatchResult<int>&& r) {
                                    EXPECT_EQ(r.Get(), static_cast<int>(i));
                                    delivered.push_back(i);
                                  }),
                   tJobStopped);
      const auto late = steady_clock::now() - stopped;
      stopper.join();
      EXPECT_LT(duration_cast<milliseconds>(late).count(), 100);
      ASSERT_FALSE(delivered.empty());
      EXPECT_LT(delivered.size(), 100000u);
      for (std::size_t k = 0; k < delivered.size(); ++k) ASSERT_EQ(delivered[k], k);
      EXPECT_GT(job.Permille(), 0);
      EXPECT_LT(job.Permille(), 1000);
    }
    {
      tJobControl job;
      batch.Job = &job;
      batch.JobFrom = 200;
      batch.JobTo = 600;
      batch.Run<int>(50, work, [&](std::size_t i, tBatchResult<int>&&) {
        EXPECT_GE(job.Permille(), 200);
        EXPECT_LE(job.Permille(), 200 + static_cast<int>(i) * 400 / 50);
      });
      EXPECT_EQ(job.Permille(), 600);
    }
  }
}

// Restricted to one processor (as under taskset -c 0), a batch left to choose runs one worker
// on the calling thread; given the processors back, it takes one worker per processor again.
TEST(FileBatch, WorkersFollowTheProcessorsAllowed) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const int allowed = CPU_COUNT(&all);
  EXPECT_EQ(velmora::message::AllowedProcessors(), allowed);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(velmora::message::AllowedProcessors(), 1);
  const tFileBatch batch;
  EXPECT_EQ(batch.Workers(1000), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(velmora::message::AllowedProcessors(), allowed);
  EXPECT_EQ(tFileBatch().Workers(1000), allowed);
}

}  // namespace
