// Running one job per item on several workers: results come in the items' order and are those
// of a sequential run, a failing item included.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "message/file_batch.h"

namespace {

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

}  // namespace
