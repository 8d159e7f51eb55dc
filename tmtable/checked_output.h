// Standard output of tmscan and tmtable, checked: a result lost on the way is an error.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace checked_output {

// Ends the run when standard output cannot be written: the results are lost.
[[noreturn]] inline void output_failed(const char* program, int error) {
  std::cerr << program << ": cannot write standard output: "
            << (error != 0 ? std::strerror(error) : "write error") << '\n';
  std::exit(1);
}

// After every line of results: a failed write ends the run at once.
inline void check_output(const char* program) {
  if (!std::cout || std::ferror(stdout)) output_failed(program, errno);
}

// Flushes and closes standard output, so that a result lost on the way is reported.
// A descriptor that was never open held no results.
inline void finish_output(const char* program) {
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed(program, errno);
  if (close(STDOUT_FILENO) != 0 && errno != EBADF) output_failed(program, errno);
}

}  // namespace checked_output
