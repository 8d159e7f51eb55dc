// A matrix of a fold that cannot be allocated: thrown so that the search can stop with the
// combinations found so far; the first fold reports it and exits.
#pragma once

#include <cerrno>
#include <new>

namespace mosaic {

struct allocation_failure : std::bad_alloc {
  allocation_failure(const char* what_failed, int error) : message(what_failed), saved_errno(error) {}
  const char* what() const noexcept override { return message; }
  const char* message;
  int saved_errno;
};

[[noreturn]] inline void allocation_failed(const char* what_failed) {
  throw allocation_failure(what_failed, errno);
}

}  // namespace mosaic
