// Runs a program of the build on files in a scratch directory and collects its standard
// output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct program_result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the program did not exit normally
};

inline std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch directory for one test, removed with its files afterwards.
class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = ::testing::TempDir() + "helixkit_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    EXPECT_NE(made, nullptr) << "cannot create a scratch directory from " << pattern;
    path_ = made != nullptr ? made : ".";
  }
  ~scratch_dir() {
    for (const auto& f : files_) unlink(f.c_str());
    rmdir(path_.c_str());
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  // Writes a file of the given content and returns its full path.
  std::string file(const std::string& name, const std::string& content) {
    const std::string full = path(name);
    std::ofstream(full, std::ios::binary) << content;
    files_.push_back(full);
    return full;
  }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Runs program with the arguments (no shell involved) and waits for it. With stdout_path
// (for example "/dev/full") its standard output goes to that file instead, and out stays empty;
// with stdin_path its standard input comes from that file.
inline program_result run_program(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& stdout_path = "",
                                  const std::string& stdin_path = "") {
  scratch_dir capture;
  const std::string out_path = capture.file("stdout", "");
  const std::string err_path = capture.file("stderr", "");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  program_result result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out =
        open(stdout_path.empty() ? out_path.c_str() : stdout_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    if (out < 0 || err < 0) _exit(126);
    if (!stdin_path.empty()) {
      const int in = open(stdin_path.c_str(), O_RDONLY);
      if (in < 0) _exit(126);
      dup2(in, STDIN_FILENO);
    }
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  result.out = read_whole_file(out_path);
  result.err = read_whole_file(err_path);
  return result;
}
