/*
 * Measures the processor time of this process, user plus system, as the difference between two
 * times() readings. A stopped timer uses the end saved by stop(), a running one takes a fresh
 * reading; clock ticks become seconds only in elapsed().
 */
#include "timer.h"

#include <unistd.h>

namespace mosaic {

timer stpw;

void timer::start() {
  tms now;
  times(&now);
  t_start_u = now.tms_utime;
  t_start_s = now.tms_stime;
  st = RUNNING;
}

void timer::stop() {
  tms now;
  times(&now);
  t_stop_u = now.tms_utime;
  t_stop_s = now.tms_stime;
  st = STOPPED;
}

void timer::reset() {
  tms now;
  times(&now);
  t_start_u = now.tms_utime;
  t_start_s = now.tms_stime;
}

float timer::elapsed() const {
  clock_t end_u = t_stop_u, end_s = t_stop_s;
  if (st == RUNNING) {
    tms now;
    times(&now);
    end_u = now.tms_utime;
    end_s = now.tms_stime;
  }
  const double ticks = static_cast<double>(end_u + end_s - t_start_u - t_start_s);
  return static_cast<float>(ticks / static_cast<double>(sysconf(_SC_CLK_TCK)));
}

}  // namespace mosaic
