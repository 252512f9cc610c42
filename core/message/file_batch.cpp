#include "message/file_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "message/processors.h"

namespace velmora::message {

tFileBatch::tFileBatch(int threads) : fThreads(threads > 0 ? threads : AllowedProcessors()) {}

int tFileBatch::Workers(std::size_t count) const {
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(fThreads), std::max<std::size_t>(count, 1)));
}

void tFileBatch::RunIndexed(std::size_t count, const std::function<void(std::size_t, int)>& work,
                            const std::function<void(std::size_t)>& deliver) {
  const int workers = Workers(count);
  edifact::tJobControl* const job = Job;
  auto stopAsked = [job] { return job && job->StopAsked(); };
  auto report = [&](std::size_t delivered) {
    if (job) job->Report(delivered, count, JobFrom, JobTo);
  };
  report(0);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      if (stopAsked()) throw edifact::tJobStopped();
      work(i, 0);
      deliver(i);
      report(i + 1);
    }
    return;
  }
  const std::size_t ahead = Ahead > 0 ? Ahead : 16 * static_cast<std::size_t>(workers);
  // Items are taken and marked done without a lock; the lock and the condition variables are
  // only for a thread that has to wait: the calling thread for the item it delivers next
  // (waitingFor), a worker for room ahead (blocked). Each side sets its flag, then looks
  // again under the lock; the other side changes the state, then looks at the flag (both
  // sequentially consistent), so no wake-up is missed.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> delivered{0};  // the items before it are delivered
  std::atomic<std::size_t> waitingFor{kNone};
  std::atomic<int> blocked{0};
  std::atomic<bool> stop{false};
  const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
  for (std::size_t i = 0; i < count; ++i) done[i].store(false, std::memory_order_relaxed);
  std::mutex lock;
  std::condition_variable ready;  // an item is done, or a worker failed: the calling thread looks
  std::condition_variable room;   // an item was delivered, or the run stops: the workers look
  std::exception_ptr failure;     // the first exception of a worker, under lock

  auto hasRoom = [&](std::size_t i) { return i < delivered.load() + ahead; };
  // Works item i; false when it threw (the run stops).
  auto workOne = [&](std::size_t i, int worker) {
    try {
      work(i, worker);
    } catch (...) {
      const std::lock_guard<std::mutex> l(lock);
      if (!failure) failure = std::current_exception();
      stop.store(true);
      ready.notify_all();
      room.notify_all();
      return false;
    }
    done[i].store(true);
    if (waitingFor.load() == i) {
      const std::lock_guard<std::mutex> l(lock);
      ready.notify_all();
    }
    return true;
  };
  // A worker that sees the job asked to stop wakes the calling thread, which may be waiting
  // for the very item the worker took and leaves now.
  auto stopForJob = [&] {
    const std::lock_guard<std::mutex> l(lock);
    stop.store(true);
    ready.notify_all();
    room.notify_all();
  };
  auto loop = [&](int worker) {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      if (!hasRoom(i)) {
        std::unique_lock<std::mutex> l(lock);
        blocked.fetch_add(1);
        room.wait(l, [&] { return stop.load() || hasRoom(i); });
        blocked.fetch_sub(1);
      }
      if (stopAsked()) return stopForJob();
      if (stop.load() || !workOne(i, worker)) return;
    }
  };

  std::vector<std::jthread> pool;  // joined before the state above goes
  auto halt = [&] {
    {
      const std::lock_guard<std::mutex> l(lock);
      stop.store(true);
    }
    room.notify_all();
    pool.clear();  // joins
  };
  try {
    // The calling thread is worker 0: it works items itself while the one it delivers next
    // is not done (no thread sleeps and wakes for every item).
    pool.reserve(static_cast<std::size_t>(workers - 1));
    for (int w = 1; w < workers; ++w) pool.emplace_back(loop, w);
    for (std::size_t d = 0; d < count && !stop.load();) {
      if (stopAsked()) break;
      if (done[d].load()) {
        deliver(d);
        delivered.store(++d);
        report(d);
        if (blocked.load() > 0) {
          const std::lock_guard<std::mutex> l(lock);
          room.notify_all();
        }
        continue;
      }
      std::size_t n = next.load();
      if (n < count && n < d + ahead && next.compare_exchange_strong(n, n + 1)) {
        if (!workOne(n, 0)) break;
        continue;
      }
      if (n < count && n < d + ahead) continue;  // another worker took it: look again
      std::unique_lock<std::mutex> l(lock);
      waitingFor.store(d);
      ready.wait(l, [&] { return done[d].load() || stop.load(); });
      waitingFor.store(kNone);
    }
  } catch (...) {
    halt();
    throw;
  }
  halt();
  if (failure) std::rethrow_exception(failure);
  if (delivered.load() < count) throw edifact::tJobStopped();  // nothing else leaves items undelivered
}

}  // namespace velmora::message
