// The ordered parallel loop: workers take the next item from a shared counter, mark it done
// under a lock, and the calling thread emits the items in order as they are marked.
#include "ordered_parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace helixkit {

int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

int threads_to_use(int asked) { return asked == 0 ? usable_cores() : std::max(1, asked); }

namespace {

// What the workers and the calling thread share: the counter of items handed out, and under
// the lock, which items of the window are done and how many have been emitted.
class ordered_pool {
 public:
  ordered_pool(std::size_t n, std::size_t window, const std::function<void(std::size_t)>& work)
      : n_(n), window_(window), work_(work), done_(window, 0) {}
  ordered_pool(const ordered_pool&) = delete;
  ordered_pool& operator=(const ordered_pool&) = delete;
  // The workers stop after the item each is on; every thread has ended on return.
  ~ordered_pool() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    slot_free_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Starts up to count workers, as many as the system gives; the number started.
  std::size_t start(std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) {
      try {
        threads_.emplace_back([this] { work_loop(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return threads_.size();
  }

  // Emits every item in order; false when emit stopped the run.
  bool emit_all(const std::function<bool(std::size_t)>& emit,
                const std::function<void()>& waiting) {
    for (std::size_t k = 0; k < n_; ++k) {
      {
        std::unique_lock<std::mutex> guard(lock_);
        while (!done_[k % window_] && !failure_) {
          if (item_done_.wait_for(guard, std::chrono::milliseconds(250)) ==
                  std::cv_status::timeout &&
              waiting) {
            guard.unlock();
            waiting();
            guard.lock();
          }
        }
        if (failure_) return false;
        done_[k % window_] = 0;
      }
      const bool go_on = !emit || emit(k);
      {
        std::lock_guard<std::mutex> guard(lock_);
        emitted_ = k + 1;
        if (!go_on) stop_ = true;
      }
      slot_free_.notify_all();
      if (!go_on) return false;
    }
    return true;
  }

 private:
  void work_loop() {
    for (;;) {
      const std::size_t k = next_.fetch_add(1);
      if (k >= n_) return;
      {
        std::unique_lock<std::mutex> guard(lock_);
        slot_free_.wait(guard, [&] { return stop_ || k < emitted_ + window_; });
        if (stop_) return;
      }
      try {
        work_(k);
      } catch (...) {
        // The first failure ends the run; the calling thread throws it again.
        {
          std::lock_guard<std::mutex> guard(lock_);
          if (!failure_) failure_ = std::current_exception();
          stop_ = true;
        }
        item_done_.notify_all();
        return;
      }
      bool awaited;
      {
        std::lock_guard<std::mutex> guard(lock_);
        done_[k % window_] = 1;
        awaited = k == emitted_;
      }
      // Only the item the calling thread waits for wakes it.
      if (awaited) item_done_.notify_one();
    }
  }

  const std::size_t n_;
  const std::size_t window_;
  const std::function<void(std::size_t)>& work_;
  std::atomic<std::size_t> next_{0};
  std::mutex lock_;
  std::condition_variable item_done_, slot_free_;
  std::vector<char> done_;   // by slot k % window, under lock_
  std::size_t emitted_ = 0;  // under lock_
  bool stop_ = false;        // under lock_
  std::exception_ptr failure_;  // the first exception of a work item, under lock_

 public:
  std::exception_ptr failure() {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

bool ordered_parallel(std::size_t n, int threads, std::size_t window,
                      const std::function<void(std::size_t)>& work,
                      const std::function<bool(std::size_t)>& emit,
                      const std::function<void()>& waiting) {
  if (n == 0) return true;
  window = std::clamp<std::size_t>(window, 1, n);
  const std::size_t workers = std::min(static_cast<std::size_t>(threads_to_use(threads)), n);
  if (workers > 1) {
    std::exception_ptr failure;
    bool ran = false, result = true;
    {
      ordered_pool pool(n, window, work);
      if (pool.start(workers) > 0) {
        ran = true;
        result = pool.emit_all(emit, waiting);
        failure = pool.failure();
      }
    }  // every worker has ended here
    if (failure) std::rethrow_exception(failure);
    if (ran) return result;
  }
  for (std::size_t k = 0; k < n; ++k) {
    work(k);
    if (emit && !emit(k)) return false;
  }
  return true;
}

}  // namespace helixkit
