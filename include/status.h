// The outcome of a check, a reader or a parser that can meet bad input.
//
// Each of them is built as a core that returns what went wrong, and a thin wrapper
// that prints the message and ends the process with exit status 1: the wrappers are
// what the library and the programs call (giveup, check_sequence, the readers,
// init_data), the cores serve callers that must go on after bad input. The library
// throws no exceptions.
#pragma once

#include <string>
#include <utility>

// The stream a message belongs to.
enum class message_stream { standard_output, standard_error };

class status {
 public:
  // Nothing wrong.
  status() = default;
  // A problem: its message exactly as the exiting wrapper prints it, newlines included.
  static status failure(std::string message,
                        message_stream stream = message_stream::standard_error) {
    status s;
    s.failed_ = true;
    s.message_ = std::move(message);
    s.stream_ = stream;
    return s;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  const std::string& message() const { return message_; }
  message_stream stream() const { return stream_; }

 private:
  bool failed_ = false;
  std::string message_;
  message_stream stream_ = message_stream::standard_error;
};

// Prints the problem's message on its stream and ends the process with exit status 1.
[[noreturn]] void exit_with(const status& problem);
// Returns when s is ok; ends the process as exit_with does otherwise.
inline void exit_on_failure(const status& s) {
  if (!s.ok()) exit_with(s);
}
