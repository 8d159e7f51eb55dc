// What the benchmarks share: the shipped DNA parameter set at 37 degrees, loaded once,
// random DNA strands drawn from std::rand, and a program run as a whole process.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "parameter_location.h"

namespace bench_common {

inline void load_dna() {
  static bool loaded = false;
  if (loaded) return;
  std::string directory;
  exit_on_failure(helixkit::find_parameter_directory(directory));
  exit_on_failure(helixkit::load_parameter_set(directory + "helixkit.conf", 1, 37.0));
  loaded = true;
}

inline std::string random_dna(int length) {
  std::string s;
  for (int k = 0; k < length; ++k) s += "ACGT"[std::rand() % 4];
  return s;
}

// Runs program with the arguments, its standard output discarded; gives the wall seconds
// and the peak memory in MB, or false when it did not exit with 0.
inline bool run_program(const std::string& program, const std::vector<std::string>& args,
                        double& seconds, double& peak_mb) {
  std::string path = program;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peak_mb = usage.ru_maxrss / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench_common
