// Finding the shipped parameter set.
#include "parameter_location.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace helixkit {

namespace {

std::string with_separator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool holds_configuration(const std::string& dir) {
  return std::ifstream(dir + "helixkit.conf").good();
}

}  // namespace

std::string executable_directory() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return std::string();
  const std::string exe(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

status find_parameter_directory(std::string_view explicit_dir, std::string& directory,
                                std::string_view program_dir) {
  if (!explicit_dir.empty()) {
    directory = with_separator(std::string(explicit_dir));
    return status();
  }
  if (const char* env = std::getenv("HELIXKIT_PARAMS"); env != nullptr && *env != '\0') {
    directory = with_separator(env);
    return status();
  }
  const std::string exe =
      program_dir.empty() ? executable_directory() : with_separator(std::string(program_dir));
  std::string tried;
  for (const char* relative : {"Helixkit/params/", "../share/helixkit/"}) {
    const std::string candidate = exe + relative;
    if (!exe.empty() && holds_configuration(candidate)) {
      directory = candidate;
      return status();
    }
    tried += (tried.empty() ? "" : ", ") + candidate;
  }
  return status::failure("Cannot find the parameter set (helixkit.conf): HELIXKIT_PARAMS is not "
                         "set, and it is not in " +
                         (exe.empty() ? std::string("the program's directory") : tried) + "\n");
}

}  // namespace helixkit
