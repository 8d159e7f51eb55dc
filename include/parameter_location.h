// Where the shipped parameter set lies: the directory that holds helixkit.conf and the
// parameter files it names.
//
// The build puts the set in <bin>/Helixkit/params/ beside the programs; cmake --install
// puts it in <prefix>/share/helixkit/. The programs find it from their own location, a
// library caller passes the directory or sets HELIXKIT_PARAMS. Nothing here exits: a
// set that is not found is a status (status.h) that names every place tried.
#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace helixkit {

// The directory of the running executable's real location (/proc/self/exe, every
// symlink resolved), with a trailing '/'; empty when it cannot be read.
std::string executable_directory();

// The directory that holds helixkit.conf, with a trailing '/':
//   - explicit_dir, when it is not empty;
//   - else the directory that the environment variable HELIXKIT_PARAMS names, when it is
//     set and not empty;
//   - else beside the running executable: <bin>/Helixkit/params/ (the build tree), then
//     <bin>/../share/helixkit/ (an installed prefix), the first that holds helixkit.conf.
// A directory given (explicit_dir or HELIXKIT_PARAMS) that holds no helixkit.conf is a
// failure; it does not pass on to the next place.
status find_parameter_directory(std::string& directory, std::string_view explicit_dir = {});

// The configuration file a program reads: its program directory followed by name (for
// example "Helixkit/params/helixkit.conf"), where the program directory is invocation
// (the program's argv[0]) up to and including its last '/' or '\', or, for a program
// started by name through PATH (an invocation without '/'), the directory it was found
// in, executable_directory(), and never the working directory. When no such file
// exists: the helixkit.conf of find_parameter_directory(), or, when that finds none
// either, the program's own path, so that reading it reports the set missing as ever.
std::string program_configuration(std::string_view invocation, std::string_view name);

// Reads the parameter set of the configuration file configuration (a path; the
// parameter files lie in its directory) through try_init_data: what 0 RNA, 1 DNA,
// temperature in Celsius. For a set found by find_parameter_directory, pass
// directory + "helixkit.conf".
status load_parameter_set(const std::string& configuration, int what, double temperature);

}  // namespace helixkit
