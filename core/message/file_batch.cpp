#include "message/file_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::message {

tFileBatch::tFileBatch(int threads)
    : fThreads(threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))) {}

int tFileBatch::Workers(std::size_t count) const {
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(fThreads), std::max<std::size_t>(count, 1)));
}

void tFileBatch::RunIndexed(std::size_t count, const std::function<void(std::size_t, int)>& work,
                            const std::function<void(std::size_t)>& deliver) {
  const int workers = Workers(count);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i, 0);
      deliver(i);
    }
    return;
  }
  const std::size_t ahead = Ahead > 0 ? Ahead : 16 * static_cast<std::size_t>(workers);
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable ready;  // an item is done, or a worker failed: the calling thread looks
  std::condition_variable room;   // an item was delivered, or the run stops: the workers look
  std::vector<char> done(count, 0);
  std::size_t delivered = 0;  // the items before it are delivered
  bool stop = false;
  std::exception_ptr failure;  // the first exception of a worker

  auto loop = [&](int worker) {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      {
        std::unique_lock<std::mutex> l(lock);
        room.wait(l, [&] { return stop || i < delivered + ahead; });
        if (stop) return;
      }
      try {
        work(i, worker);
      } catch (...) {
        const std::lock_guard<std::mutex> l(lock);
        if (!failure) failure = std::current_exception();
        stop = true;
        ready.notify_all();
        room.notify_all();
        return;
      }
      const std::lock_guard<std::mutex> l(lock);
      done[i] = 1;
      ready.notify_all();
    }
  };

  std::vector<std::jthread> pool;  // joined before the state above goes
  auto halt = [&] {
    {
      const std::lock_guard<std::mutex> l(lock);
      stop = true;
    }
    room.notify_all();
    pool.clear();  // joins
  };
  try {
    pool.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w) pool.emplace_back(loop, w);
    for (std::size_t i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> l(lock);
        ready.wait(l, [&] { return done[i] || failure; });
        if (!done[i]) break;  // a worker failed
      }
      deliver(i);
      {
        const std::lock_guard<std::mutex> l(lock);
        delivered = i + 1;
      }
      room.notify_all();
    }
  } catch (...) {
    halt();
    throw;
  }
  halt();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velmora::message
