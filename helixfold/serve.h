// helixfold serve: a local web page and a JSON API over the commands of helixfold.
//
// Every API request runs the command as a child process of this program, with its records
// on standard input and --format json: each result is exactly the object that the command
// prints for its record, each refused record its message. The child gets its arguments as
// an argument vector (no shell); only the command's own options that read or write no file
// are accepted, and a job past its time is killed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace helixfold {

// A command the API serves, and the options it accepts by their long names.
struct served_option {
  std::string name;  // without the dashes; "n" and "e" stand for subopt's -n and -e
  std::string flag;  // as the command line writes it: "--name" or "-n"
  bool takes_value;
};
struct served_command {
  std::string name;
  std::vector<served_option> options;
};

// What one server accepts; every limit is checked before any work starts.
struct serve_limits {
  std::size_t max_request = 1 << 20;  // bytes of a request body
  int max_records = 1000;             // records of one request
  int max_length = 500;               // bases of one record, all its strands together
  int max_jobs = 2;                   // jobs at once; further requests get 503
  double job_seconds = 60;            // time of one job before it is stopped (503)
  int job_threads = 1;                // threads of one job
};

// Serves until the process is stopped. Binds host:port (port 0: any free port) and prints
// "helixfold: serving on http://HOST:PORT/" on standard error. Returns an exit status:
// 1 when it cannot bind.
int serve(const std::string& host, int port, const serve_limits& limits,
          const std::vector<served_command>& commands, const std::string& program);

}  // namespace helixfold
