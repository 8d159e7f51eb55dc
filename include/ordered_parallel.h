// A loop over items 0 .. n-1 spread over threads whose results come out in input order, so
// that what a program prints is byte for byte the same for any number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace helixkit {

// The cores this process may run on (its affinity mask), at least 1.
int usable_cores();

// The threads a run asked for by a count: 0 for every usable core, below 0 for one.
int threads_to_use(int asked);

// Runs work(k) for every k in [0, n) on up to `threads` threads (as threads_to_use reads it)
// and emit(k) on the calling thread for k = 0, 1, ..., n-1 in turn, each as soon as work(k)
// has returned. work is called from several threads at once; emit only from the calling
// thread, which may write the output there, and which works on no item while there are
// workers. An empty emit leaves the results where work put them.
//
// work(k) starts only once emit(k - window) has returned (window at least 1), so a caller can
// keep the results in a ring of `window` slots, slot k % window, and hold no more than that at
// once; a window of n or more holds every result.
//
// emit returns false to stop: no emit follows, no new work starts, and the threads have ended
// when the call returns false. While the calling thread waits for a result, `waiting` (when
// given) is called on it about every 250 ms, for a progress line. With one thread, or when no
// thread can be started, everything runs on the calling thread: work(k), then emit(k).
// An exception thrown by work(k) ends the run in the same way (no emit follows, no new work
// starts) and is thrown again on the calling thread once every worker has ended: it never
// ends the process from a worker.
bool ordered_parallel(std::size_t n, int threads, std::size_t window,
                      const std::function<void(std::size_t)>& work,
                      const std::function<bool(std::size_t)>& emit,
                      const std::function<void()>& waiting = nullptr);

}  // namespace helixkit
