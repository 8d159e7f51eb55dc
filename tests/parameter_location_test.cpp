// Where the parameter set is found: a directory given, HELIXKIT_PARAMS, beside the
// running program; and the configuration a program reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "parameter_location.h"

namespace {

namespace fs = std::filesystem;

// HELIXKIT_PARAMS set to a value (or unset) for the life of the object.
class variable_setting {
 public:
  explicit variable_setting(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("HELIXKIT_PARAMS")) old_ = old;
    if (value)
      setenv("HELIXKIT_PARAMS", value->c_str(), 1);
    else
      unsetenv("HELIXKIT_PARAMS");
  }
  ~variable_setting() {
    if (old_)
      setenv("HELIXKIT_PARAMS", old_->c_str(), 1);
    else
      unsetenv("HELIXKIT_PARAMS");
  }
  variable_setting(const variable_setting&) = delete;
  variable_setting& operator=(const variable_setting&) = delete;

 private:
  std::optional<std::string> old_;
};

// A scratch directory with two sets (a/ and b/, each a helixkit.conf), an empty
// directory, and a program directory holding a set of its own; removed at the end.
class ParameterLocation : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) / ("helixkit_location_" + std::to_string(getpid()));
    for (const char* set : {"a", "b", "program/Helixkit/params"}) {
      fs::create_directories(root_ / set);
      std::ofstream(root_ / set / "helixkit.conf") << "# a set\n";
    }
    fs::create_directories(root_ / "empty");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string dir(const std::string& name) const { return (root_ / name).string(); }

  fs::path root_;
};

TEST_F(ParameterLocation, GivenDirectoryThenVariableThenBesideTheProgram) {
  // The test programs lie beside the build's programs, and so beside the shipped set.
  const std::string beside = helixkit::executable_directory() + "Helixkit/params/";
  ASSERT_TRUE(fs::exists(beside + "helixkit.conf")) << beside;
  const struct {
    std::optional<std::string> variable;
    std::string given;
    std::string found;
  } cases[] = {
      {std::nullopt, dir("a"), dir("a") + "/"},  // a trailing '/' is added
      {dir("b"), dir("a") + "/", dir("a") + "/"},  // the directory given comes first
      {dir("b"), "", dir("b") + "/"},
      {std::string(), "", beside},  // an empty variable counts as unset
      {std::nullopt, "", beside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + " / " + c.given);
    variable_setting setting(c.variable);
    std::string found = "unchanged";
    const status s = helixkit::find_parameter_directory(found, c.given);
    EXPECT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(found, c.found);
  }
}

// A directory given that holds no set is the answer, refused: the search does not go on
// to a set elsewhere, and the message names the directory and who named it.
TEST_F(ParameterLocation, ADirectoryWithoutASetIsRefusedByName) {
  const std::string empty = dir("empty") + "/";
  const struct {
    std::optional<std::string> variable;
    std::string given;
    std::string message;
  } cases[] = {
      {std::nullopt, empty, "No helixkit.conf in " + empty + ", the parameter directory given\n"},
      {dir("a"), empty, "No helixkit.conf in " + empty + ", the parameter directory given\n"},
      {dir("empty"), "", "No helixkit.conf in " + empty + ", the directory HELIXKIT_PARAMS names\n"},
      {dir("nowhere"), "",
       "No helixkit.conf in " + dir("nowhere") + "/, the directory HELIXKIT_PARAMS names\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + " / " + c.given);
    variable_setting setting(c.variable);
    std::string found = "unchanged";
    const status s = helixkit::find_parameter_directory(found, c.given);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), c.message);
    EXPECT_EQ(found, "unchanged");
  }
}

// A program's own configuration first: beside its invocation path, or, started by name
// through PATH, beside its real location and never in the working directory; then the set
// found elsewhere; a HELIXKIT_PARAMS that names no set is the path reported missing.
TEST_F(ParameterLocation, ProgramConfigurationBesideTheProgramThenTheSetFound) {
  const std::string name = "Helixkit/params/helixkit.conf";
  const std::string shipped = helixkit::executable_directory() + name;
  // The working directory holds a set of its own, which a run by name must not take.
  const fs::path cwd = fs::current_path();
  fs::current_path(root_ / "program");
  const struct {
    std::optional<std::string> variable;
    std::string invocation;
    std::string configuration;
  } cases[] = {
      {std::nullopt, "wordenergy", shipped},
      {dir("a"), "wordenergy", shipped},
      {dir("a"), dir("program") + "/wordenergy", dir("program") + "/" + name},
      {dir("a"), "./wordenergy", "./" + name},
      {std::nullopt, dir("empty") + "/wordenergy", shipped},
      {dir("a"), dir("empty") + "/wordenergy", dir("a") + "/helixkit.conf"},
      {dir("nowhere"), dir("empty") + "/wordenergy", dir("nowhere") + "/helixkit.conf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + " / " + c.invocation);
    variable_setting setting(c.variable);
    EXPECT_EQ(helixkit::program_configuration(c.invocation, name), c.configuration);
  }
  fs::current_path(cwd);
}

// The set is read as init_data reads it, with its messages.
TEST_F(ParameterLocation, LoadReportsAMissingConfigurationAsInitDataDoes) {
  const std::string missing = dir("empty") + "/helixkit.conf";
  const status s = helixkit::load_parameter_set(missing, 1, 37.0);
  EXPECT_EQ(s.message(), "Cannot open file " + missing + ": No such file or directory\n");
}

}  // namespace
