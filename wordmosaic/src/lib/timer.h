// CPU stopwatch: user and system time of the process.
#pragma once

#include <sys/times.h>

namespace mosaic {

class timer {
 public:
  enum state { RUNNING = 0, STOPPED = 1 };
  timer() = default;
  void start();
  void stop();
  void reset();
  // CPU seconds between start and stop, or since start while running.
  float elapsed() const;

  clock_t t_start_u = 0, t_start_s = 0;
  clock_t t_stop_u = 0, t_stop_s = 0;
  state st = STOPPED;
};

// The stopwatch of the search, started when it begins.
extern timer stpw;

}  // namespace mosaic
