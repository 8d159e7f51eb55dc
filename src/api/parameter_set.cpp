// Loading a parameter set: the shipped one, or one from a directory of the caller's.
#include "helixkit/parameter_set.h"


#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <string>

#include "common.h"
#include "init.h"
#include "parameter_data.h"
#include "parameter_location.h"
#include "salt.h"

namespace helixkit {

namespace {

// The library's message as an exception: without its final newline.
[[noreturn]] void throw_problem(const status& s) {
  // Every trailing newline is dropped, and the empty test comes first because back() on an empty
  // string is undefined.
  std::string message = s.message();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  throw error(message);
}

// 1 DNA, 0 RNA; the type check's message for anything else.
int material_code(std::string_view material) {
  // Lower-casing works on a copy, since a string_view gives no write access; "DNA", "Dna" and
  // "dna" all give 1.
  std::string lower(material);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // An unknown name becomes -1 rather than an error here, so that the later type check can refuse
  // it.
  if (lower == "dna") return 1;
  if (lower == "rna") return 0;
  return -1;
}

// Ions ion_problem refuses, named as the fields of ions.
void require_ions(const ions& salt) {
  const char* const names[3] = {"sodium", "magnesium", "dntp"};
  const std::string problem = ion_problem(salt, names);
  if (!problem.empty()) throw error(problem);
}

}  // namespace

parameter_set parameter_set::load(std::string_view material, double celsius) {
  return load(material, celsius, ions());
}

parameter_set parameter_set::load(std::string_view material, double celsius,
                                  const std::string& directory) {
  return load(material, celsius, ions(), directory);
}

parameter_set parameter_set::load(std::string_view material, double celsius, const ions& salt) {
  require_ions(salt);
  const int what = material_code(material);
  // Type and temperature are checked before the directory search, so a wrong material is reported
  // even when no parameter directory can be found.
  const status checked = check_type_and_temperature(what, celsius);
  if (!checked) throw_problem(checked);
  std::string directory;
  const status found = find_parameter_directory(directory);
  if (!found) throw_problem(found);
  return load(material, celsius, salt, directory);
}

parameter_set parameter_set::load(std::string_view material, double celsius, const ions& salt,
                                  const std::string& directory) {
  require_ions(salt);
  const int what = material_code(material);
  std::string config = directory;
  // "sets" and "sets/" both lead to "sets/helixkit.conf". An empty directory gets no slash, so the
  // path stays relative instead of pointing at the root.
  if (!config.empty() && config.back() != '/') config += '/';
  config += "helixkit.conf";
  // The nothrow form gives null when the tables do not fit in memory, and the next line turns that
  // into the library's own error.
  std::shared_ptr<detail::parameter_data> data(new (std::nothrow) detail::parameter_data);
  if (!data) throw_problem(system_failure("Cannot allocate memory", "parameter tables"));
  const status s = detail::load_parameter_data(config, what, celsius, *data);
  if (!s) throw_problem(s);
  // The ions are kept for RNA too, so ionic_conditions() returns what the caller passed even where
  // no energy depends on it.
  data->ions = salt;
  // RNA folding energies have no salt term of their own.
  if (what == 1) {
    // This has to follow load_parameter_data, because the term is added to the energies that call
    // has read into data.
    data->salt_term = salt::folding_term(celsius, salt);
    salt::add_folding_term(data->energy, data->salt_term);
  }
  return parameter_set(std::move(data));
}

// The name is rebuilt from the stored code, so a set loaded as "DNA" reports "dna".
std::string parameter_set::material() const { return data_->what == 0 ? "rna" : "dna"; }

double parameter_set::temperature() const { return data_->temperature; }

const ions& parameter_set::ionic_conditions() const { return data_->ions; }

const std::string& parameter_set::directory() const { return data_->directory; }

}  // namespace helixkit
