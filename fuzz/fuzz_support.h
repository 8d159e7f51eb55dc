// What every fuzz target shares: a scratch file for the readers that take a path, the
// property check that ends the run as a finding, and a reader of the input's bytes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A broken property: libFuzzer records the input that led here as a crash.
[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void check(bool holds, const std::string& what) {
  if (!holds) finding(what);
}

// A file of this process for readers that open a path; each worker of a parallel run
// has its own.
class scratch_file {
 public:
  explicit scratch_file(const char* tag) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(dir) + "/helixkit-fuzz-" + std::to_string(getpid()) + "-" + tag;
  }
  ~scratch_file() { std::remove(path_.c_str()); }
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;

  // Replaces the file's content; the path to pass to a reader.
  const char* write(const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) finding("cannot write the scratch file " + path_);
    if (size > 0 && std::fwrite(data, 1, size, f) != size) finding("short write of " + path_);
    std::fclose(f);
    return path_.c_str();
  }
  const char* write(const std::string& text) { return write(text.data(), text.size()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The input as a stream of choices: bytes taken from the front, the rest as text.
class input {
 public:
  input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next byte, 0 once the input is used up.
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The bytes not taken yet.
  std::string rest() {
    std::string text(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return text;
  }
  std::size_t left() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz
