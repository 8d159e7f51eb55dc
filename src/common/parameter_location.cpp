// Where the shipped parameter set lies, for the programs and for library callers.
#include "parameter_location.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "init.h"

// HELIXKIT_PARAMS_FROM_BINDIR, set by the build: the installed set's directory relative
// to that of the installed programs ("../share/helixkit" in the usual layout).

namespace helixkit {

namespace {

const char kConfigName[] = "helixkit.conf";
const char kVariable[] = "HELIXKIT_PARAMS";

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Whether path names anything, a dangling link included: a set that is there but broken
// is reported by its reader, not passed over.
bool present(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The directory HELIXKIT_PARAMS names, with a trailing '/'; empty when it is not set.
std::string variable_directory() {
  const char* value = std::getenv(kVariable);
  return value != nullptr ? with_slash(value) : std::string();
}

}  // namespace

std::string executable_directory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !self.has_parent_path()) return std::string();
  return with_slash(self.parent_path().string());
}

status find_parameter_directory(std::string& directory, std::string_view explicit_dir) {
  std::string given = with_slash(std::string(explicit_dir));
  std::string named_by = "the parameter directory given";
  if (given.empty()) {
    given = variable_directory();
    named_by = std::string("the directory ") + kVariable + " names";
  }
  if (!given.empty()) {
    if (!present(given + kConfigName))
      return status::failure("No " + std::string(kConfigName) + " in " + given + ", " +
                             named_by + "\n");
    directory = given;
    return status();
  }

  const std::string bin = executable_directory();
  const std::string advice = std::string("; give the directory that holds ") + kConfigName +
                             " or set " + kVariable + " to it\n";
  if (bin.empty())
    return status::failure(
        "No parameter set found: the location of the running program (/proc/self/exe) "
        "cannot be read" + advice);
  const std::string beside[] = {
      bin + "Helixkit/params/",
      with_slash(
          std::filesystem::path(bin + HELIXKIT_PARAMS_FROM_BINDIR).lexically_normal().string()),
  };
  for (const std::string& candidate : beside) {
    if (present(candidate + kConfigName)) {
      directory = candidate;
      return status();
    }
  }
  return status::failure("No parameter set found: no " + std::string(kConfigName) + " in " +
                         beside[0] + " or " + beside[1] + advice);
}

std::string program_configuration(std::string_view invocation, std::string_view name) {
  const std::string program_directory =
      invocation.find('/') == std::string_view::npos
          ? executable_directory()
          : std::string(invocation.substr(0, invocation.find_last_of("/\\") + 1));
  const std::string own = program_directory + std::string(name);
  if (present(own)) return own;
  std::string found;
  if (find_parameter_directory(found)) return found + kConfigName;
  // A HELIXKIT_PARAMS that names no set is the one reported missing.
  const std::string variable = variable_directory();
  return variable.empty() ? own : variable + kConfigName;
}

status load_parameter_set(const std::string& configuration, int what, double temperature) {
  // try_init_data appends the file name to the directory of its first argument and writes
  // the whole path back into the buffer of the name.
  const std::size_t cut = configuration.find_last_of("/\\") + 1;
  std::vector<char> arg(configuration.begin(), configuration.begin() + cut);
  arg.push_back('\0');
  std::vector<char> config(std::max<std::size_t>(MAX_CONFIG_PATH, configuration.size()) + 1,
                           '\0');
  std::copy(configuration.begin() + cut, configuration.end(), config.begin());
  return try_init_data(arg.data(), config.data(), what, temperature);
}

}  // namespace helixkit
