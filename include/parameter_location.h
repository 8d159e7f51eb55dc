// Where the shipped parameter set lies, found the same way by every program, the Python
// package, the tests and the tools.
#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace helixkit {

// The directory of the real location of the running executable (symbolic links
// resolved), with its final '/'; empty when it cannot be told.
std::string executable_directory();

// The directory that holds helixkit.conf, with its final '/': explicit_dir when given;
// else the HELIXKIT_PARAMS environment variable; else beside the programs' directory dir
// (that of the running executable's real location unless program_dir names another, as
// the Python package does), <dir>/Helixkit/params/ (the build tree) or
// <dir>/../share/helixkit/ (an installed prefix). The problem names every place looked at.
status find_parameter_directory(std::string_view explicit_dir, std::string& directory,
                                std::string_view program_dir = {});

}  // namespace helixkit
