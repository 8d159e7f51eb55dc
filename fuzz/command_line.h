// A command line from fuzz input: arguments separated by NUL bytes, after the program name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

class command_line {
 public:
  command_line(const char* program, const std::uint8_t* data, std::size_t size,
               std::size_t max_arguments = 64) {
    words_.emplace_back(program);
    std::string word;
    for (std::size_t k = 0; k < size && words_.size() <= max_arguments; k++) {
      if (data[k] == 0) {
        words_.push_back(word);
        word.clear();
      } else {
        word.push_back(static_cast<char>(data[k]));
      }
    }
    if (!word.empty() && words_.size() <= max_arguments) words_.push_back(word);
    reset();
  }
  // Fresh copies of the arguments, as a program gets them (getopt permutes them).
  void reset() {
    buffers_.assign(words_.begin(), words_.end());
    argv_.clear();
    for (auto& b : buffers_) argv_.push_back(&b[0]);
    argv_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return argv_.data(); }
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
  std::vector<std::string> buffers_;
  std::vector<char*> argv_;
};

}  // namespace fuzz
